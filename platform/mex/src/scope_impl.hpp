// The scope stack behind CallScope and the error that ends a MEX call.
#pragma once

#include "matrix.h"

#include <cstddef>
#include <string>
#include <unordered_set>

namespace mexhost::detail {

// Thrown by mexErrMsgTxt and by every MATLAB error inside the layer. It is
// deliberately not a std::exception, so a module's own catch (std::exception&)
// cannot swallow it: it ends the MEX call as it does in MATLAB.
struct MexError {
  std::string message;
  std::string identifier;  // empty unless raised with one (mexErrMsgIdAndTxt)
};

[[noreturn]] void raise(std::string message, std::string identifier = {});

// Header in front of every mxMalloc block; 16 bytes keep the block aligned.
struct alignas(16) BlockHeader {
  class Scope* scope;
  std::size_t size;
};

class Scope {
 public:
  // Open from construction to destruction.
  Scope();
  // Open only between enter() and leave(), as often as needed: one scope
  // serves call after call without being made again.
  struct Idle {};
  explicit Scope(Idle) {}
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

  void track(mxArray* array);
  bool untrack(mxArray* array);
  void track(BlockHeader* block);
  void untrack(BlockHeader* block);

  // Makes the scope the innermost one, with its trap flag clear.
  void enter();
  // Frees what the scope holds and makes the outer scope innermost again.
  void leave();
  bool isOpen() const { return open_; }

  bool trap = false;

 private:
  std::unordered_set<mxArray*> arrays_;
  std::unordered_set<BlockHeader*> blocks_;
  Scope* outer_ = nullptr;
  bool open_ = false;
};

// The innermost open scope, or nullptr outside any MEX call.
Scope* currentScope();

}  // namespace mexhost::detail
