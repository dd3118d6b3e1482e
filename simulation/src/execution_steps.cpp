#include "simulation/execution_steps.h"

#include <typeinfo>

#include "ops_util.h"
#include "simulation/execution_model.h"
#include "simulation/messages.h"

namespace simulation {

namespace {
const char kRestrictionSource[] = "simulation/execution_steps";
}  // namespace

ExecutionStep::~ExecutionStep() = default;

void ExecutionStep::enabledExecute(ExecutionModel& model) { execute(model); }

std::atomic<unsigned long> ExecStepNode::s_locationEdits(0);

ExecStepNode::~ExecStepNode() = default;

void ExecStepNode::enabledExecute(ExecutionModel& model) {
  if (enabledNow(model)) execute(model);
}

void ExecStepNode::transcribe(TranscriptionStep& sink) {
  transcribeOp(sink);
  transcribeAddresses(sink);
}

void ExecStepNode::transcribeAddresses(TranscriptionStep& sink) {
  for (int location : m_inAddr) sink.putAddressIn(location);
  for (int location : m_outAddr) sink.putAddressOut(location);
}

int ExecStepNode::modifyOutput(unsigned index, int location) {
  if (!SIMULATION_REQUIRE(index < m_outAddr.size(), "index < m_outAddr.size()", nullptr))
    return kNoLocation;
  const int old = m_outAddr[index];
  m_outAddr[index] = location;
  edited();
  return old;
}

ExecStepConst::~ExecStepConst() = default;

void ExecStepConst::execute(ExecutionModel& model) {
  model.bindToStorage(model.outputRef(), outLoc(0));
  mpz_set(model.outputRef().getRef(), m_value.value);
}

void ExecStepConst::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_constant);
  sink.putParam("value", m_value);
}

void ExecStepShift::execute(ExecutionModel& model) {
  bindOperands(model);
  detail::shiftLeft(model.outputRef().getRef(), model.inputRef().getRef(),
                    -static_cast<long>(m_shift));
}

void ExecStepShift::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_shift);
  sink.putParam("shift", m_shift);
}

void ExecStepMask::execute(ExecutionModel& model) {
  bindOperands(model);
  model.outputRef().maskLower(model.inputRef(), m_width);
}

TableForm ExecStepMask::tableForm() const {
  TableForm form;
  if (m_inAddr.empty() || m_outAddr.empty() || m_width > static_cast<unsigned>(INT_MAX) ||
      typeid(*this) != typeid(ExecStepMask))
    return form;
  form.op = TableOp::Mask;
  form.width = static_cast<int>(m_width);
  form.word = m_width <= 64;
  form.out = m_outAddr[0];
  form.in0 = form.in1 = form.in2 = m_inAddr[0];
  form.enabled = m_hasEnable;
  form.enable = m_enableAddr;
  return form;
}

void ExecStepMask::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_mask);
  sink.putParam("width", static_cast<int>(m_width));
}

void ExecStepReduce::execute(ExecutionModel& model) {
  bindOperands(model);
  mpz_ptr out = model.outputRef().getRef();
  // The empty field reads 0; bit w-1 of it would not exist.
  if (m_width == 0) {
    mpz_set_ui(out, 0);
    return;
  }
  long long w;
  if (detail::wordOf(model.inputRef().getRef(), w)) {
    // A word's field of 64 bits or more is the word itself.
    const unsigned drop = m_width < 64 ? 64 - m_width : 0;
    detail::setWord(out,
                    static_cast<long long>(static_cast<unsigned long long>(w) << drop) >> drop);
    return;
  }
  const mp_bitcnt_t top = m_width - 1;
  const bool negative = mpz_tstbit(model.inputRef().getRef(), top) != 0;
  mpz_fdiv_r_2exp(out, model.inputRef().getRef(), top);
  if (negative) {
    // The scratch reference may still point into storage.
    FixedRef& scratch = model.scratchRef();
    scratch.bindReset();
    mpz_set_ui(scratch.getRef(), 0);
    mpz_setbit(scratch.getRef(), top);
    mpz_sub(out, out, scratch.getRef());
  }
}

void ExecStepReduce::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_reduce);
  sink.putParam("width", static_cast<int>(m_width));
}

void ExecStepSetBit::execute(ExecutionModel& model) {
  bindOperands(model);
  const bool set = mpz_sgn(model.inputRef().getRef()) != 0;
  if (set)
    mpz_setbit(model.outputRef().getRef(), m_pos);
  else
    mpz_clrbit(model.outputRef().getRef(), m_pos);
}

void ExecStepSetBit::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_setBit);
  sink.putParam("pos", static_cast<int>(m_pos));
}

void ExecStepTestBit::execute(ExecutionModel& model) {
  bindOperands(model);
  const int bit = mpz_tstbit(model.inputRef().getRef(), m_pos);
  mpz_set_ui(model.outputRef().getRef(), static_cast<unsigned long>(bit));
}

void ExecStepTestBit::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_testBit);
  sink.putParam("pos", static_cast<int>(m_pos));
}

ExecStepLookupMap::~ExecStepLookupMap() = default;

void ExecStepLookupMap::execute(ExecutionModel& model) {
  FixedRef& out = model.outputRef();
  FixedRef& in = model.inputRef();
  model.bindToStorage(out, outLoc(0));
  model.bindToStorage(in, inLoc(0));
  // Looked up in place: the key is read before the output is written.
  const auto it = m_map.find(static_cast<mpz_srcptr>(in.getRef()));
  const bool hit = it != m_map.end();
  if (hit)
    mpz_set(out.getRef(), it->second.value);
  else
    mpz_set_ui(out.getRef(), 0);
  if (m_outAddr.size() > 1) {
    model.bindToStorage(out, m_outAddr[1]);
    mpz_set_ui(out.getRef(), hit ? 1 : 0);
  }
}

void ExecStepLookupMap::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_lookUpTable);
  for (const auto& entry : m_map) sink.putParam(entry.first, entry.second);
}

void ExecStepLookupMap::hitOutput(int location) {
  if (!SIMULATION_REQUIRE(!m_outAddr.empty(), "m_outAddr.size() >= 1",
                          "The hit flag follows the value output"))
    return;
  if (m_outAddr.size() == 1)
    m_outAddr.push_back(location);
  else
    m_outAddr[1] = location;
  edited();
}

ExecStepConst* createExecStepConst(const MPZ& value, int out) {
  return new ExecStepConst(value, out);
}
ExecStepShift* createExecStepShift(int shift, int out, int in) {
  return new ExecStepShift(shift, out, in);
}
ExecStepMask* createExecStepMask(unsigned width, int out, int in) {
  return new ExecStepMask(width, out, in);
}
ExecStepReduce* createExecStepReduce(unsigned width, int out, int in) {
  return new ExecStepReduce(width, out, in);
}
ExecStepSetBit* createExecStepSetBit(unsigned pos, int out, int in) {
  return new ExecStepSetBit(pos, out, in);
}
ExecStepTestBit* createExecStepTestBit(unsigned pos, int out, int in) {
  return new ExecStepTestBit(pos, out, in);
}
ExecStepLookupMap* createExecStepLookupMap(int out, int in) {
  return new ExecStepLookupMap(out, in);
}

bool ExecStepModelInOut::selectNestedPage(ExecutionModel& parent) {
  if (!m_model || !m_group) return false;
  if (!SIMULATION_REQUIRE(ExecutionModel::stillExists(m_model),
                          "ExecutionModel::stillExists(model)",
                          "The nested model of a black box no longer exists"))
    return false;
  std::vector<std::uint32_t> key;
  parent.extendBlackBoxPath(key, m_blockIndex);
  m_model->selectStoragePage(key, parent.currentUniqueSimLabel());
  return true;
}

void ExecStepModelInOut::transcribeIO(TranscriptionStep& sink) {
  sink.putParam("model", m_model ? m_model->getId() : -1);
  if (m_group)
    for (int location : m_group->locations) sink.putParam("port_loc", location);
  sink.putParam("bb_index", static_cast<int>(m_blockIndex));
}

ExecStepModelRead::ExecStepModelRead(int parentLocation, ExecutionModel* model,
                                     InOutLocations* group, unsigned blockIndex)
    : ExecStepModelRead(std::vector<int>{parentLocation}, model, group, blockIndex) {}

ExecStepModelRead::ExecStepModelRead(const std::vector<int>& parentLocations, ExecutionModel* model,
                                     InOutLocations* group, unsigned blockIndex)
    : ExecStepModelInOut(model, group, blockIndex) {
  m_outAddr.assign(parentLocations.begin(), parentLocations.end());
}

void ExecStepModelRead::execute(ExecutionModel& parent) {
  if (!selectNestedPage(parent)) return;
  m_model->executeSteps(m_group);
  FixedRef& out = parent.outputRef();
  for (std::size_t i = 0; i < m_outAddr.size(); ++i) {
    parent.bindToStorage(out, m_outAddr[i]);
    m_model->read(m_group, static_cast<std::uint32_t>(i), out.getRef());
  }
}

void ExecStepModelRead::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_modelRead);
  transcribeIO(sink);
}

ExecStepModelWrite::ExecStepModelWrite(int parentLocation, ExecutionModel* model,
                                       InOutLocations* group, unsigned blockIndex)
    : ExecStepModelWrite(std::vector<int>{parentLocation}, model, group, blockIndex) {}

ExecStepModelWrite::ExecStepModelWrite(const std::vector<int>& parentLocations,
                                       ExecutionModel* model, InOutLocations* group,
                                       unsigned blockIndex)
    : ExecStepModelInOut(model, group, blockIndex) {
  m_inAddr.assign(parentLocations.begin(), parentLocations.end());
}

void ExecStepModelWrite::execute(ExecutionModel& parent) {
  if (!selectNestedPage(parent)) return;
  FixedRef& in = parent.inputRef();
  for (std::size_t i = 0; i < m_inAddr.size(); ++i) {
    parent.bindToStorage(in, m_inAddr[i]);
    m_model->write(m_group, static_cast<std::uint32_t>(i), in.getRef());
  }
  m_model->executeSteps(m_group);
}

void ExecStepModelWrite::transcribeOp(TranscriptionStep& sink) {
  sink.putName(TranscriptionStep::s_modelWrite);
  transcribeIO(sink);
}

}  // namespace simulation
