// Execution steps: the abstract step, the node step with its enable and its
// input and output locations, the one-input step, the primitive steps
// (constant, shift, mask, reduce, bit set and test, value map) and the steps
// that reach a nested execution model. Steps work on model locations
// through the model's three shared fixed-point references, so running a
// step allocates nothing.
#ifndef SIMULATION_EXECUTION_STEPS_H
#define SIMULATION_EXECUTION_STEPS_H

#include <atomic>
#include <climits>
#include <cstddef>
#include <map>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "simulation/amath.h"
#include "simulation/transcription.h"

namespace simulation {

class ExecutionModel;
class InOutLocations;

// Operations the model runs from a table of its own instead of calling the
// step: single-precision add, subtract and multiply of one location with
// another into a third, copies, masks and the pattern operations (see
// pattern_steps.h). A datapath of such steps would otherwise spend most of
// its time calling steps and finding their locations.
enum class TableOp : unsigned char {
  None,
  SingleAdd,
  SingleSub,
  SingleMult,
  Copy,
  Mask,
  Add,
  Sub,
  AddSub,
  And,
  Or,
  Xor,
  Not,
  Slice,
  Compare,
  Mux,
  Mul,
  ShiftLeft,
  ShiftRight,
  Lzc,
  Concat,
  ReduceAnd,
  ReduceOr
};

// A step as the model's table records it: the operation, its locations
// (output 0, inputs 0 to 2, input 0 again for one an operation lacks, the
// enable when `enabled`), and for the pattern
// operations the result's width, whether it computes on machine words and
// the parameters a to d. TableOp::None: the step runs through itself.
struct TableForm {
  TableOp op = TableOp::None;
  bool word = false;
  bool enabled = false;
  unsigned char c = 0;  // flags
  unsigned char d = 0;
  int out = 0;
  int in0 = 0;
  int in1 = 0;
  int in2 = 0;
  int enable = 0;
  int width = 0;
  int a = 0;
  int b = 0;
};

class ExecutionStep {
 public:
  ExecutionStep() = default;
  ExecutionStep(const ExecutionStep&) = default;
  ExecutionStep& operator=(const ExecutionStep&) = default;

  virtual void execute(ExecutionModel& model) = 0;
  // What the step loop calls.
  virtual void enabledExecute(ExecutionModel& model);
  // What enabledExecute does, as a table operation, while the step is as it
  // is now; a change of its locations or enable is counted by
  // ExecStepNode::locationEdits.
  virtual TableForm tableForm() const { return TableForm(); }
  virtual void transcribe(TranscriptionStep& sink) = 0;
  virtual ~ExecutionStep();
};

class ExecStepNode : public ExecutionStep {
 public:
  // Most steps have one or two inputs and one output: those live in the
  // step itself, which keeps the step loop's memory compact.
  typedef boost::container::small_vector<int, 2> LocationList;

  // Stands for a location that a step lacks; it lies outside every storage,
  // so binding it is reported instead of touching memory.
  static constexpr int kNoLocation = INT_MIN;

  ExecStepNode() : m_hasEnable(false), m_enableAddr(-1) {}
  ExecStepNode(const ExecStepNode&) = default;
  ExecStepNode& operator=(const ExecStepNode& o) {
    m_hasEnable = o.m_hasEnable;
    m_enableAddr = o.m_enableAddr;
    m_inAddr = o.m_inAddr;
    m_outAddr = o.m_outAddr;
    edited();
    return *this;
  }

  // Runs execute only while bit 0 of the enable location is set.
  void enabledExecute(ExecutionModel& model) override;
  // transcribeOp, then the input and then the output locations.
  void transcribe(TranscriptionStep& sink) override;
  ~ExecStepNode() override;
  // The operation name and its parameters.
  virtual void transcribeOp(TranscriptionStep& sink) = 0;

  unsigned long long addInput(int location) {
    m_inAddr.push_back(location);
    edited();
    return m_inAddr.size() - 1;
  }
  unsigned long long addOutput(int location) {
    m_outAddr.push_back(location);
    edited();
    return m_outAddr.size() - 1;
  }
  // Replaces output `index` and returns the location it replaced. An index
  // outside the list is a restriction and gives kNoLocation.
  int modifyOutput(unsigned index, int location);
  void setEnable(int location) {
    m_hasEnable = true;
    m_enableAddr = location;
    edited();
  }
  bool isEnabled() const { return m_hasEnable; }
  int getEnable() const { return m_enableAddr; }

  // Grows with every change of a built step's locations or enable, in any
  // model, so a model knows when its step tables are out of date.
  static unsigned long locationEdits() { return s_locationEdits.load(std::memory_order_relaxed); }

 protected:
  // Whether the step runs this time: no enable, or bit 0 of the enable
  // location set.
  inline bool enabledNow(ExecutionModel& model);
  void transcribeAddresses(TranscriptionStep& sink);
  // Location i of a list, kNoLocation when the list is shorter.
  int inLoc(std::size_t i) const { return i < m_inAddr.size() ? m_inAddr[i] : kNoLocation; }
  int outLoc(std::size_t i) const { return i < m_outAddr.size() ? m_outAddr[i] : kNoLocation; }

  // Counts a change of the lists or the enable; kinds that change their
  // lists after construction call it.
  static void edited() { s_locationEdits.fetch_add(1, std::memory_order_relaxed); }

  bool m_hasEnable;
  int m_enableAddr;
  LocationList m_inAddr;
  LocationList m_outAddr;

 private:
  static std::atomic<unsigned long> s_locationEdits;
};

class ExecStep1Op : public ExecStepNode {
 public:
  ExecStep1Op() = default;
  // Output first.
  ExecStep1Op(int out, int in) {
    m_inAddr.push_back(in);
    m_outAddr.push_back(out);
  }
  ExecStep1Op(const ExecStep1Op&) = default;
  ExecStep1Op& operator=(const ExecStep1Op&) = default;

  // The model's input reference to input 0, its output reference to output 0.
  inline void bindOperands(ExecutionModel& model);
};

class ExecStepConst : public ExecStepNode {
 public:
  ExecStepConst() = default;
  ExecStepConst(const MPZ& value, int out) : m_value(value) { m_outAddr.push_back(out); }
  ExecStepConst(const ExecStepConst&) = default;
  ExecStepConst& operator=(const ExecStepConst&) = default;
  ~ExecStepConst() override;

  void execute(ExecutionModel& model) override;
  void transcribeOp(TranscriptionStep& sink) override;

 private:
  MPZ m_value;
};

// shift > 0: floor(in / 2^shift); otherwise in * 2^-shift.
class ExecStepShift : public ExecStep1Op {
 public:
  ExecStepShift() : m_shift(0) {}
  ExecStepShift(int shift, int out, int in) : ExecStep1Op(out, in), m_shift(shift) {}

  void execute(ExecutionModel& model) override;
  void transcribeOp(TranscriptionStep& sink) override;

 private:
  int m_shift;
};

// The low `width` bits, non-negative.
class ExecStepMask : public ExecStep1Op {
 public:
  ExecStepMask() : m_width(0) {}
  ExecStepMask(unsigned width, int out, int in) : ExecStep1Op(out, in), m_width(width) {}

  void execute(ExecutionModel& model) override;
  TableForm tableForm() const override;
  void transcribeOp(TranscriptionStep& sink) override;

 private:
  unsigned m_width;
};

// The low `width` bits read as a two's complement number; the empty field
// (width 0) reads 0.
class ExecStepReduce : public ExecStep1Op {
 public:
  ExecStepReduce() : m_width(1) {}
  ExecStepReduce(unsigned width, int out, int in) : ExecStep1Op(out, in), m_width(width) {}

  void execute(ExecutionModel& model) override;
  void transcribeOp(TranscriptionStep& sink) override;

 private:
  unsigned m_width;
};

// Sets bit `pos` of the output location when the input is non-zero, clears
// it otherwise; the other output bits stay.
class ExecStepSetBit : public ExecStep1Op {
 public:
  ExecStepSetBit() : m_pos(0) {}
  ExecStepSetBit(unsigned pos, int out, int in) : ExecStep1Op(out, in), m_pos(pos) {}

  void execute(ExecutionModel& model) override;
  void transcribeOp(TranscriptionStep& sink) override;

 private:
  unsigned m_pos;
};

class ExecStepTestBit : public ExecStep1Op {
 public:
  ExecStepTestBit() : m_pos(0) {}
  ExecStepTestBit(unsigned pos, int out, int in) : ExecStep1Op(out, in), m_pos(pos) {}

  void execute(ExecutionModel& model) override;
  void transcribeOp(TranscriptionStep& sink) override;

 private:
  unsigned m_pos;
};

// Value map keyed by signed value: output 0 the stored value (0 when
// absent), optional output 1 the hit flag.
class ExecStepLookupMap : public ExecStepNode {
 public:
  // Signed order; also compares stored keys with values in place.
  struct KeyLess {
    typedef void is_transparent;
    bool operator()(const MPZ& a, const MPZ& b) const { return mpz_cmp(a.value, b.value) < 0; }
    bool operator()(const MPZ& a, mpz_srcptr b) const { return mpz_cmp(a.value, b) < 0; }
    bool operator()(mpz_srcptr a, const MPZ& b) const { return mpz_cmp(a, b.value) < 0; }
  };

  ExecStepLookupMap() = default;
  ExecStepLookupMap(int out, int in) {
    m_inAddr.push_back(in);
    m_outAddr.push_back(out);
  }
  ExecStepLookupMap(const ExecStepLookupMap&) = default;
  ExecStepLookupMap& operator=(const ExecStepLookupMap&) = default;
  ~ExecStepLookupMap() override;

  void execute(ExecutionModel& model) override;
  void transcribeOp(TranscriptionStep& sink) override;

  // Overwrites an existing entry of the same key.
  void addToMap(const MPZ& key, const MPZ& value) { m_map[key] = value; }
  // Makes location the hit-flag output (output 1).
  void hitOutput(int location);

 private:
  std::map<MPZ, MPZ, KeyLess> m_map;
};

ExecStepConst* createExecStepConst(const MPZ& value, int out);
ExecStepShift* createExecStepShift(int shift, int out, int in);
ExecStepMask* createExecStepMask(unsigned width, int out, int in);
ExecStepReduce* createExecStepReduce(unsigned width, int out, int in);
ExecStepSetBit* createExecStepSetBit(unsigned pos, int out, int in);
ExecStepTestBit* createExecStepTestBit(unsigned pos, int out, int in);
ExecStepLookupMap* createExecStepLookupMap(int out, int in);

// Reaches a group of a nested model (not owned) on the nested page keyed by
// the parent's page key followed by the block index.
class ExecStepModelInOut : public ExecStepNode {
 public:
  ExecStepModelInOut() : m_model(nullptr), m_group(nullptr), m_blockIndex(0) {}
  ExecStepModelInOut(ExecutionModel* model, InOutLocations* group, unsigned blockIndex)
      : m_model(model), m_group(group), m_blockIndex(blockIndex) {}
  ExecStepModelInOut(const ExecStepModelInOut&) = default;
  ExecStepModelInOut& operator=(const ExecStepModelInOut&) = default;

 protected:
  // Selects the nested page of the parent's current instance; false (and
  // nothing selected) for a step without a live nested model.
  bool selectNestedPage(ExecutionModel& parent);
  void transcribeIO(TranscriptionStep& sink);

  ExecutionModel* m_model;
  InOutLocations* m_group;
  unsigned m_blockIndex;
};

// Runs the nested model for its output group, then copies element i of the
// group into the i-th output location.
class ExecStepModelRead : public ExecStepModelInOut {
 public:
  ExecStepModelRead() = default;
  ExecStepModelRead(int parentLocation, ExecutionModel* model, InOutLocations* group,
                    unsigned blockIndex);
  ExecStepModelRead(const std::vector<int>& parentLocations, ExecutionModel* model,
                    InOutLocations* group, unsigned blockIndex);

  void execute(ExecutionModel& parent) override;
  void transcribeOp(TranscriptionStep& sink) override;
};

// Copies the i-th input location into element i of the nested input group,
// then runs the nested model for that group.
class ExecStepModelWrite : public ExecStepModelInOut {
 public:
  ExecStepModelWrite() = default;
  ExecStepModelWrite(int parentLocation, ExecutionModel* model, InOutLocations* group,
                     unsigned blockIndex);
  ExecStepModelWrite(const std::vector<int>& parentLocations, ExecutionModel* model,
                     InOutLocations* group, unsigned blockIndex);

  void execute(ExecutionModel& parent) override;
  void transcribeOp(TranscriptionStep& sink) override;
};

}  // namespace simulation

#endif
