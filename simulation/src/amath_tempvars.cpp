/*
 * Holds one process-wide set of temporaries and stacks for fixed, single, double and MPFR values,
 * built on first use; both reset functions do nothing while it is absent.
 */
#include "simulation/amath_tempvars.h"

#include <algorithm>

namespace simulation {

namespace {
TempVarStacks* g_store = nullptr;
}

// Entries are keyed by fraction length and made on first request, with one extra bit for the
// hidden one: wF 52 gives 53 bits.
TempVarStacks::Precision& TempVarStacks::precision(int wF) {
  std::unique_ptr<Precision>& entry = m_precisions[wF];
  if (!entry) entry.reset(new Precision(std::max<mpfr_prec_t>(wF + 1, MPFR_PREC_MIN)));
  return *entry;
}

void TempVarStacks::resetTemporaries() {
  fixedStack.resetTemporaries();
  singleStack.resetTemporaries();
  doubleStack.resetTemporaries();
  for (auto& p : m_precisions) p.second->stack.resetTemporaries();
}

void TempVarStacks::resetStacks() {
  fixedStack.resetStack();
  singleStack.resetStack();
  doubleStack.resetStack();
  for (auto& p : m_precisions) p.second->stack.resetStack();
}

TempVarStacks& tempVarStacks() {
  allocateTempVarStacks();
  return *g_store;
}

void allocateTempVarStacks() {
  if (!g_store) g_store = new TempVarStacks;
}

void deallocateTempVarStacks() {
  // References handed out by tempVarStacks() or precision() end here.
  delete g_store;
  g_store = nullptr;
}

void resetAvailabilityTempVariables() {
  if (g_store) g_store->resetTemporaries();
}

void resetLocalStacks() {
  if (g_store) g_store->resetStacks();
}

}  // namespace simulation
