/*
 * Runs one table operation as a step of its own and can hand the same operation back as a table
 * row. createExecStepPattern checks input count and widths and gives null for a combination
 * without a step; otherwise the settings are kept in a TableForm. execute looks up the locations
 * in the model on each run and leaves the arithmetic to applyPattern, while tableForm writes the
 * locations into a copy of the form. Both must treat absent inputs alike, or step and row would
 * compute different results.
 */
#include "simulation/pattern_steps.h"

#include <algorithm>

#include "simulation/execution_model.h"

namespace simulation {

namespace {

// Transcription names: the operation and its parameters a to d, null where
// the operation has none.
struct PatternName {
  TableOp op;
  const char* name;
  // Matched by position: params[0] to params[3] label the form's a, b, c and d in transcribeOp.
  const char* params[4];
};

// patternSupports refuses an operation without a row here, so a new TableOp needs one before a
// step can be built for it.
const PatternName kNames[] = {
    {TableOp::Copy, "Copy", {nullptr, nullptr, nullptr, nullptr}},
    {TableOp::Mask, "Mask", {nullptr, nullptr, nullptr, nullptr}},
    {TableOp::Add, "Add", {"carry", nullptr, nullptr, nullptr}},
    {TableOp::Sub, "Sub", {nullptr, nullptr, nullptr, nullptr}},
    {TableOp::AddSub, "AddSub", {nullptr, nullptr, nullptr, nullptr}},
    {TableOp::And, "And", {nullptr, nullptr, nullptr, nullptr}},
    {TableOp::Or, "Or", {nullptr, nullptr, nullptr, nullptr}},
    {TableOp::Xor, "Xor", {nullptr, nullptr, nullptr, nullptr}},
    {TableOp::Not, "Not", {nullptr, nullptr, nullptr, nullptr}},
    {TableOp::Slice, "Slice", {"low", "input_width", "signed", nullptr}},
    {TableOp::Compare, "Compare", {"compare", "input_width", "signed", nullptr}},
    {TableOp::Mux, "Mux", {"data", nullptr, nullptr, nullptr}},
    {TableOp::Mul, "Mul", {"drop", "width_a", "width_b", "signed"}},
    {TableOp::ShiftLeft, "ShiftLeft", {nullptr, nullptr, nullptr, nullptr}},
    {TableOp::ShiftRight, "ShiftRight", {nullptr, nullptr, "arithmetic", nullptr}},
    {TableOp::Lzc, "Lzc", {nullptr, "input_width", nullptr, nullptr}},
    {TableOp::Concat, "Concat", {nullptr, "low_width", nullptr, nullptr}},
    {TableOp::ReduceAnd, "ReduceAnd", {nullptr, "input_width", nullptr, nullptr}},
    {TableOp::ReduceOr, "ReduceOr", {nullptr, nullptr, nullptr, nullptr}},
};

const PatternName* nameOf(TableOp op) {
  for (const PatternName& n : kNames)
    if (n.op == op) return &n;
  return nullptr;
}

// Whether the operation reads an operand signed, which only words do.
bool readsSigned(const TableForm& f) {
  switch (f.op) {
    case TableOp::Slice:
    case TableOp::Compare:
    case TableOp::ShiftRight:
      return f.c != 0;
    case TableOp::Mul:
      // Mul keeps its sign flag in d because a to c are taken by its other parameters.
      return f.d != 0;
    default:
      return false;
  }
}

// Operations listed here also exist for values wider than a word; the others are limited to words.
bool wideForm(TableOp op) {
  switch (op) {
    case TableOp::Copy:
    case TableOp::Mask:
    case TableOp::Add:
    case TableOp::Sub:
    case TableOp::And:
    case TableOp::Or:
    case TableOp::Xor:
    case TableOp::Slice:
    case TableOp::Compare:
    case TableOp::Mux:
      return true;
    default:
      return false;
  }
}

// Whether a step of `op` exists for a result of `width` bits and inputs of
// at most `inputBits` bits, reading an operand signed when `signedRead`.
bool patternSupports(TableOp op, int width, int inputBits, bool signedRead) {
  if (!nameOf(op) || width < 1) return false;
  // Result and inputs must both fit for the word form. A Compare with a 1-bit result but inputs
  // wider than a word needs the wide form, and is refused if it reads them signed.
  return (width <= detail::kWordBits && inputBits <= detail::kWordBits) ||
         (wideForm(op) && !signedRead);
}

}  // namespace

ExecStepPattern::ExecStepPattern(const TableForm& form, int out, const std::vector<int>& inputs)
    : m_form(form) {
  m_outAddr.push_back(out);
  for (int location : inputs) m_inAddr.push_back(location);
}

void ExecStepPattern::execute(ExecutionModel& model) {
  // As in the table: inputs the operation lacks read input 0, a step
  // without inputs reads kNoLocation, which the model reports.
  const std::size_t inputs = m_inAddr.size();
  const int first = inLoc(0);
  MPZ& out = model.storageAt(outLoc(0));
  MPZ& in0 = model.storageAt(first);
  MPZ& in1 = model.storageAt(inputs > 1 ? m_inAddr[1] : first);
  MPZ& in2 = model.storageAt(inputs > 2 ? m_inAddr[2] : first);
  detail::applyPattern(m_form, out.value, in0.value, in1.value, in2.value);
}

// execute ignores the enable, so it is tested here; a disabled step leaves its output storage as
// it was.
void ExecStepPattern::enabledExecute(ExecutionModel& model) {
  if (enabledNow(model)) execute(model);
}

TableForm ExecStepPattern::tableForm() const {
  TableForm form = m_form;
  // TableOp::None marks a step that no table row can express: one without output or inputs, or
  // with more inputs than the operation reads. The locations are not filled in then, so callers
  // must check op first.
  if (m_outAddr.empty() || m_inAddr.empty() ||
      m_inAddr.size() > static_cast<std::size_t>(detail::patternInputs(m_form.op))) {
    form.op = TableOp::None;
    return form;
  }
  form.out = m_outAddr[0];
  form.in0 = m_inAddr[0];
  // Falls back to input 0 exactly as execute does.
  form.in1 = m_inAddr.size() > 1 ? m_inAddr[1] : form.in0;
  form.in2 = m_inAddr.size() > 2 ? m_inAddr[2] : form.in0;
  form.enabled = m_hasEnable;
  form.enable = m_enableAddr;
  return form;
}

void ExecStepPattern::transcribeOp(TranscriptionStep& sink) {
  const PatternName* name = nameOf(m_form.op);
  sink.putName(std::string("Cell:") + (name ? name->name : "?"));
  // Copy is written without a width. An 8-bit Add with carry gives Cell:Add, width 8 and carry 1;
  // an operation missing from kNames gives Cell:? and its width alone.
  if (m_form.op != TableOp::Copy) sink.putParam("width", m_form.width);
  if (!name) return;
  const int values[4] = {m_form.a, m_form.b, m_form.c, m_form.d};
  for (int i = 0; i < 4; ++i)
    if (name->params[i]) sink.putParam(name->params[i], values[i]);
}

ExecStepPattern* createExecStepPattern(TableOp op, int width, int inputBits, int out,
                                       const std::vector<int>& inputs, int a, int b, int c, int d) {
  TableForm form;
  form.op = op;
  form.width = width;
  // The same width test as in patternSupports; the two must agree, or a form could be accepted for
  // one kind of value and run on the other.
  form.word = width <= detail::kWordBits && inputBits <= detail::kWordBits;
  form.a = a;
  form.b = b;
  form.c = static_cast<unsigned char>(c);
  form.d = static_cast<unsigned char>(d);
  // The carry and the data inputs follow from the inputs given.
  if (op == TableOp::Add) form.a = inputs.size() > 2 ? 1 : 0;
  // Three inputs give a = 2, as the select is not counted. The max keeps an empty list at 0; the
  // unsigned size would otherwise wrap around, since the input count is checked only further down.
  if (op == TableOp::Mux) form.a = static_cast<int>(std::max<std::size_t>(inputs.size(), 1) - 1);
  // Add and Mux take one input fewer than they can read.
  const auto most = static_cast<std::size_t>(detail::patternInputs(op));
  const std::size_t fewest = op == TableOp::Add || op == TableOp::Mux ? most - 1 : most;
  // Null is an ordinary answer here, with no restriction reported, so callers have to test for it.
  if (inputs.size() < fewest || inputs.size() > most ||
      !patternSupports(op, width, inputBits, readsSigned(form)))
    return nullptr;
  return new ExecStepPattern(form, out, inputs);
}

}  // namespace simulation
