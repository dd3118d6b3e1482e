// Show-ahead FIFO with read acknowledge, a configurable write latency, fill
// and full flags and an optional synchronous clear. Its whole state, the
// outputs included, lives in the state vector: in an execution model the
// update step only updates it and downstream steps read the outputs from
// storage; the S-function calls feedOutput, then updateState, per cycle.
#ifndef SIMULATION_FIFO_OPS_H
#define SIMULATION_FIFO_OPS_H

#include <vector>

#include "simulation/execution_ops.h"
#include "simulation/operand_steps.h"

namespace simulation {

class PFIFO : public PStateOp<FixedRef> {
 public:
  // One FIFO per element. Its region of depth + write_latency + 7 entries
  // from base_index holds valid, fill, full, head data, the data ring, the
  // read pointer, the write pointer and its delay line, and a spare entry.
  struct Record {
    int depth;
    int fillThreshold;
    int fullThreshold;
    int writeLatency;
    int userSclr;
    int baseIndex;
  };

  // Six parameters per record. A depth below 1 (or beyond what 32-bit
  // pointers modulo twice the depth can count) or a negative write latency
  // is refused; such a record then does nothing.
  explicit PFIFO(OperatorInfo& d);
  PFIFO(const PFIFO&) = default;
  PFIFO& operator=(const PFIFO&) = default;
  ~PFIFO();

  // Output control 0..2: valid, fill, full; output data 0: head data.
  bool feedOutput(POperands<FixedRef>& out);
  // Input control 0: write request, 1: read acknowledge, 2: synchronous
  // clear (when user_sclr); input data 0: write data. One clock cycle.
  void updateState(POperands<FixedRef>& in);
  void applyOp(POperands<FixedRef>&, POperands<FixedRef>&) {}
  void transcribeOp(TranscriptionStep& sink);

 private:
  const Record* currentRecord();
  int readEntry(const Record& r, long long k);
  void writeEntry(const Record& r, long long k, long long value);
  void copyEntry(const Record& r, long long to, long long from);
  void warnOnce(bool& warned, const char* key);

  std::vector<Record> m_records;
  bool m_warnedReadAck;
  bool m_warnedFull;
  FixedRef m_source;
  FixedRef m_target;
};

// The FIFO of record 0 at the frame location; its outputs are the storage
// locations frame + base_index + 0..3.
ExecStepUpdate<PFIFO>* createExecStepFIFO(OperatorInfo& d, const std::vector<int>& inputs,
                                          int frameLocation);

}  // namespace simulation

#endif
