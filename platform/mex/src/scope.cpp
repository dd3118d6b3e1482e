// MEX call scopes and the memory that belongs to them.
#include "mex.h"

#include "array_impl.hpp"
#include "scope_impl.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace mexhost {
namespace detail {
namespace {

// MATLAB calls a module on one thread; a second thread gets its own stack.
thread_local Scope* t_innermost = nullptr;
std::atomic<size_t> g_liveBlocks{0};

BlockHeader* headerOf(void* pointer) { return static_cast<BlockHeader*>(pointer) - 1; }

}  // namespace

void raise(std::string message, std::string identifier) {
  throw MexError{std::move(message), std::move(identifier)};
}

Scope::Scope() { enter(); }

Scope::~Scope() {
  if (open_) leave();
}

void Scope::enter() {
  outer_ = t_innermost;
  t_innermost = this;
  trap = false;
  open_ = true;
}

void Scope::leave() {
  t_innermost = outer_;
  open_ = false;
  // clear() wipes every bucket even of an empty set; most calls make nothing.
  if (!arrays_.empty()) {
    for (mxArray* array : arrays_) {
      array->scope = nullptr;
      delete array;
    }
    arrays_.clear();
  }
  if (!blocks_.empty()) {
    for (BlockHeader* block : blocks_) {
      std::free(block);
      --g_liveBlocks;
    }
    blocks_.clear();
  }
}

void Scope::track(mxArray* array) {
  array->scope = this;
  arrays_.insert(array);
}

bool Scope::untrack(mxArray* array) {
  if (array->scope != this) return false;
  array->scope = nullptr;
  arrays_.erase(array);
  return true;
}

void Scope::track(BlockHeader* block) {
  block->scope = this;
  blocks_.insert(block);
}

void Scope::untrack(BlockHeader* block) {
  blocks_.erase(block);
  block->scope = nullptr;
}

Scope* currentScope() { return t_innermost; }

}  // namespace detail

CallScope::CallScope() : scope_(new detail::Scope) {}

CallScope::~CallScope() { delete scope_; }

bool CallScope::release(mxArray* array) { return array && scope_->untrack(array); }

CallbackScope::CallbackScope() : scope_(new detail::Scope(detail::Scope::Idle{})) {}

CallbackScope::~CallbackScope() { delete scope_; }

size_t liveBlocks() { return detail::g_liveBlocks; }

}  // namespace mexhost

using namespace mexhost::detail;

extern "C" {

void* mxMalloc(size_t size) {
  if (size > std::numeric_limits<size_t>::max() - sizeof(BlockHeader)) raise("Out of memory.");
  auto* block = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (!block) raise("Out of memory.");
  ++g_liveBlocks;
  block->size = size;
  block->scope = nullptr;
  if (Scope* scope = currentScope()) scope->track(block);
  return block + 1;
}

void* mxCalloc(size_t count, size_t size) {
  if (size != 0 && count > std::numeric_limits<size_t>::max() / size) raise("Out of memory.");
  void* p = mxMalloc(count * size);
  std::memset(p, 0, count * size);
  return p;
}

void* mxRealloc(void* pointer, size_t size) {
  if (!pointer) return mxMalloc(size);
  if (size > std::numeric_limits<size_t>::max() - sizeof(BlockHeader)) raise("Out of memory.");
  BlockHeader* old = headerOf(pointer);
  Scope* scope = old->scope;
  if (scope) scope->untrack(old);
  auto* block = static_cast<BlockHeader*>(std::realloc(old, sizeof(BlockHeader) + size));
  if (!block) {
    if (scope) scope->track(old);
    raise("Out of memory.");
  }
  block->size = size;
  if (scope) scope->track(block);
  return block + 1;
}

void mxFree(void* pointer) {
  if (!pointer) return;
  BlockHeader* block = headerOf(pointer);
  if (block->scope) block->scope->untrack(block);
  std::free(block);
  --g_liveBlocks;
}

void mexMakeArrayPersistent(mxArray* array) {
  if (array && array->scope) array->scope->untrack(array);
}

void mexMakeMemoryPersistent(void* pointer) {
  if (!pointer) return;
  BlockHeader* block = headerOf(pointer);
  if (block->scope) block->scope->untrack(block);
}

}  // extern "C"
