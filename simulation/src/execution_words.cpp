// The step loop's inner loop: a stretch of word operations. Most of a
// netlist's cells are word operations, so the dispatch of an operation and
// the reading of its operands are most of what the model costs.
//
// Each operation jumps straight to the code of the next one (threaded
// dispatch): every handler ends in a jump of its own, which the processor
// predicts from the operation it ends, where a loop around a switch gives
// all operations one jump that a mix of them makes unpredictable. An input
// that the operation before computed is taken from the register it is still
// in (the handler's forward variant): read back from m_words it would wait
// for the store before it, and a chain of cells would run at the speed of
// memory.
#include "simulation/execution_model.h"
#include "simulation/pattern_steps.h"
#include "simulation/rounding_ops.h"

namespace simulation {

void ExecutionModel::runWords(const WordOp* op, const TableForm* forms, std::uint64_t* words,
                              MPZ* page) {
// The handlers of an operation: its inputs from m_words, then with x, y or
// z the result of the operation before (WordForward order).
#define FENBA_WORD_HANDLERS(name) &&name, &&name##X, &&name##Y, &&name##Z
  // In the order of WordCode.
  static const void* const kHandlers[] = {
      FENBA_WORD_HANDLERS(load),         FENBA_WORD_HANDLERS(other),
      FENBA_WORD_HANDLERS(end),          FENBA_WORD_HANDLERS(mask),
      FENBA_WORD_HANDLERS(add),          FENBA_WORD_HANDLERS(addCarry),
      FENBA_WORD_HANDLERS(sub),          FENBA_WORD_HANDLERS(addSub),
      FENBA_WORD_HANDLERS(bitAnd),       FENBA_WORD_HANDLERS(bitOr),
      FENBA_WORD_HANDLERS(bitXor),       FENBA_WORD_HANDLERS(bitNot),
      FENBA_WORD_HANDLERS(shiftDown),    FENBA_WORD_HANDLERS(equal),
      FENBA_WORD_HANDLERS(notEqual),     FENBA_WORD_HANDLERS(less),
      FENBA_WORD_HANDLERS(lessEqual),    FENBA_WORD_HANDLERS(greater),
      FENBA_WORD_HANDLERS(greaterEqual), FENBA_WORD_HANDLERS(selectOne),
      FENBA_WORD_HANDLERS(selectTwo),    FENBA_WORD_HANDLERS(singleAdd),
      FENBA_WORD_HANDLERS(singleSub),    FENBA_WORD_HANDLERS(singleMult)};
#undef FENBA_WORD_HANDLERS
  static_assert(sizeof kHandlers / sizeof kHandlers[0] ==
                    static_cast<std::size_t>(WordCode::Count) * kForwards,
                "the handlers of every code");
  // r: the result of the last operation, cut to its width.
  std::uint64_t x, y, z, r = 0;
  // No operation of a stretch changes the subnormal flag: one read for all.
  const bool flush = IEEE_Single::subnormalsToZero;

#define FENBA_WORD_NEXT goto* kHandlers[op->handler]
// Stores r, cut to the operation's width (a shift of 64 - w bits, w >= 1),
// as the word and the stored value of its output, and goes on to the next
// operation.
#define FENBA_WORD_STORE                           \
  r &= ~std::uint64_t(0) >> op->drop;              \
  words[op->out] = r;                              \
  detail::setUnsignedWord(page[op->out].value, r); \
  ++op;                                            \
  FENBA_WORD_NEXT
// An operation's four handlers, each computing `result` from x, y and z.
// clang-format off
#define FENBA_WORD_OPERATION(name, result)                                               \
  name:                                                                                  \
    x = words[op->in0]; y = words[op->in1]; z = words[op->in2]; r = (result);            \
    FENBA_WORD_STORE;                                                                    \
  name##X:                                                                               \
    x = r; y = words[op->in1]; z = words[op->in2]; r = (result);                         \
    FENBA_WORD_STORE;                                                                    \
  name##Y:                                                                               \
    x = words[op->in0]; y = r; z = words[op->in2]; r = (result);                         \
    FENBA_WORD_STORE;                                                                    \
  name##Z:                                                                               \
    x = words[op->in0]; y = words[op->in1]; z = r; r = (result);                         \
    FENBA_WORD_STORE
  // clang-format on

  FENBA_WORD_NEXT;
  // Loads, the other operations and the end have no forward variants.
load:
loadX:
loadY:
loadZ:
  words[op->in0] = detail::wordAt(page[op->in0].value);
  ++op;
  FENBA_WORD_NEXT;
other:
otherX:
otherY:
otherZ : {
  // Its locations and width in its form.
  const TableForm& f = forms[op->in0];
  x = words[f.in0];
  y = words[f.in1];
  z = words[f.in2];
  detail::dispatchWord(
      f.op, [&](auto code) { r = detail::wordResult<decltype(code)::value>(f, x, y, z); });
  r &= detail::lowMask(f.width);
  words[f.out] = r;
  detail::setUnsignedWord(page[f.out].value, r);
  ++op;
  FENBA_WORD_NEXT;
}
end:
endX:
endY:
endZ:
  return;
  FENBA_WORD_OPERATION(mask, x);
  FENBA_WORD_OPERATION(add, x + y);
  FENBA_WORD_OPERATION(addCarry, x + y + z);
  FENBA_WORD_OPERATION(sub, x - y);
  FENBA_WORD_OPERATION(addSub, z != 0 ? x + y : x - y);
  FENBA_WORD_OPERATION(bitAnd, x & y);
  FENBA_WORD_OPERATION(bitOr, x | y);
  FENBA_WORD_OPERATION(bitXor, x ^ y);
  FENBA_WORD_OPERATION(bitNot, ~x);
  FENBA_WORD_OPERATION(shiftDown, x >> op->shift);
  FENBA_WORD_OPERATION(equal, x == y);
  FENBA_WORD_OPERATION(notEqual, x != y);
  FENBA_WORD_OPERATION(less, x < y);
  FENBA_WORD_OPERATION(lessEqual, x <= y);
  FENBA_WORD_OPERATION(greater, x > y);
  FENBA_WORD_OPERATION(greaterEqual, x >= y);
  // A select of 0 picks the first data input, 1 the second; anything else
  // gives 0.
  FENBA_WORD_OPERATION(selectOne, x == 0 ? y : 0);
  FENBA_WORD_OPERATION(selectTwo, x == 0 ? y : x == 1 ? z : 0);
  FENBA_WORD_OPERATION(singleAdd, FloatAddFlush::applyWords(static_cast<std::uint32_t>(x),
                                                            static_cast<std::uint32_t>(y), flush));
  FENBA_WORD_OPERATION(singleSub, FloatSubFlush::applyWords(static_cast<std::uint32_t>(x),
                                                            static_cast<std::uint32_t>(y), flush));
  FENBA_WORD_OPERATION(singleMult,
                       FloatMultFlush::applyWords(static_cast<std::uint32_t>(x),
                                                  static_cast<std::uint32_t>(y), flush));
#undef FENBA_WORD_OPERATION
#undef FENBA_WORD_STORE
#undef FENBA_WORD_NEXT
}

}  // namespace simulation
