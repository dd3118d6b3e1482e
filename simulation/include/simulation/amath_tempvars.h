// Process-wide store of the scratch values that references take as their
// own temporaries, and the value stacks that operators save intermediate
// results on. Elements are allocated in blocks and only ever handed out
// again after a reset, so building and running references allocates nothing
// in steady state. Single-threaded, like the whole engine.
#ifndef SIMULATION_AMATH_TEMPVARS_H
#define SIMULATION_AMATH_TEMPVARS_H

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "simulation/amath.h"

namespace simulation {

// Hands out elements of blocks of N; elements are released with the pool.
template <class T, std::size_t N>
class BlockPool {
 public:
  T* request() {
    if (m_used == N) {
      m_blocks.emplace_back(new T[N]);
      m_used = 0;
    }
    return &m_blocks.back()[m_used++];
  }

 private:
  std::vector<std::unique_ptr<T[]>> m_blocks;
  std::size_t m_used = N;
};

typedef BlockPool<float, 40> SinglePool;
typedef BlockPool<double, 20> DoublePool;
typedef BlockPool<MPZ, 5> FixedPool;

// MPFR values of one precision (wF + 1 bits), each made NaN on request.
class VarFloatPool {
 public:
  explicit VarFloatPool(mpfr_prec_t precision) : m_precision(precision) {}
  MPFR* request() {
    m_values.emplace_back(new MPFR(m_precision));
    return m_values.back().get();
  }
  mpfr_prec_t precision() const { return m_precision; }

 private:
  mpfr_prec_t m_precision;
  std::vector<std::unique_ptr<MPFR>> m_values;
};

// Temporaries handed to references plus a value stack, both drawn from one
// pool. After a reset the same elements are handed out again in order.
template <class T, class Pool>
class StackTempVar {
 public:
  explicit StackTempVar(Pool* pool) : m_pool(pool) {}

  T* takeTemporary() {
    if (m_nextFree >= m_temporaries.size()) m_temporaries.push_back(m_pool->request());
    return m_temporaries[m_nextFree++];
  }
  // The slot of a push; the caller copies the value into it.
  T* pushSlot() {
    if (m_depth == m_stack.size()) m_stack.push_back(m_pool->request());
    return m_stack[m_depth++];
  }
  T* pop() { return m_depth == 0 ? nullptr : m_stack[--m_depth]; }
  // top(0) is the most recent push.
  T* top(int i) const {
    return (i < 0 || static_cast<std::size_t>(i) >= m_depth) ? nullptr : m_stack[m_depth - 1 - i];
  }
  void resetTemporaries() {
    m_nextFree = 0;
    m_depth = 0;
  }
  void resetStack() { m_depth = 0; }

 private:
  Pool* m_pool;
  std::vector<T*> m_temporaries;
  std::size_t m_nextFree = 0;
  std::vector<T*> m_stack;
  std::size_t m_depth = 0;
};

typedef StackTempVar<MPFR, VarFloatPool> VarFloatStack;

// The value stack of one MPFR precision as variable-precision references
// see it; pushes round to nearest into the stack's precision.
class VFStackHandler {
 public:
  explicit VFStackHandler(VarFloatStack* stack) : m_stack(stack) {}
  MPFR* top(int i) const { return m_stack->top(i); }
  MPFR* pop() { return m_stack->pop(); }
  void push(const MPFR& v) { mpfr_set(m_stack->pushSlot()->value, v.value, MPFR_RNDN); }

 private:
  VarFloatStack* m_stack;
};

class TempVarStacks {
 public:
  // Everything one MPFR precision needs, made on the first request.
  struct Precision {
    explicit Precision(mpfr_prec_t bits) : pool(bits), stack(&pool), handler(&stack) {}
    VarFloatPool pool;
    VarFloatStack stack;
    VFStackHandler handler;
  };

  TempVarStacks() : fixedStack(&fixedPool), singleStack(&singlePool), doubleStack(&doublePool) {}
  TempVarStacks(const TempVarStacks&) = delete;
  TempVarStacks& operator=(const TempVarStacks&) = delete;

  // Precision key wF: values of wF + 1 bits.
  Precision& precision(int wF);
  void resetTemporaries();
  void resetStacks();

  SinglePool singlePool;
  DoublePool doublePool;
  FixedPool fixedPool;
  StackTempVar<MPZ, FixedPool> fixedStack;
  StackTempVar<float, SinglePool> singleStack;
  StackTempVar<double, DoublePool> doubleStack;

 private:
  std::unordered_map<int, std::unique_ptr<Precision>> m_precisions;
};

// The store, created on first use when allocateTempVarStacks has not run.
TempVarStacks& tempVarStacks();

void allocateTempVarStacks();
void deallocateTempVarStacks();
void resetAvailabilityTempVariables();
void resetLocalStacks();

}  // namespace simulation

#endif
