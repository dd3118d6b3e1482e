// Dual-port RAM with ports A and B, optionally of different word widths
// (each port word a whole number of storage pieces). The contents are the
// operator's state vector, so the same operator serves the execution model
// (contents in model storage) and the primitive S-function (contents in the
// description's operation state). One applyOp is one clock cycle.
#ifndef SIMULATION_DUALMEM_OPS_H
#define SIMULATION_DUALMEM_OPS_H

#include <vector>

#include "simulation/execution_model.h"
#include "simulation/execution_ops.h"

namespace simulation {

// The word a read outside the memory gives, 0xCDCDCDCD as a signed 32-bit
// integer, which the output port then holds in its own width.
constexpr long kOutsideMemory = -842150451;

class PDualMemory : public PStateOp<FixedRef> {
 public:
  // Inputs; the number is also the bit of the presence flags.
  enum InputPort {
    I_DATA_A = 0,
    I_ADDR_A = 1,
    I_WREN_A = 2,
    I_EN_A = 3,
    I_DATA_B = 4,
    I_ADDR_B = 5,
    I_WREN_B = 6,
    I_EN_B = 7
  };

  PDualMemory();
  // Parameters: storage words, pieces A, pieces B, piece width, separate
  // enable B (1), frame location (for the step).
  explicit PDualMemory(OperatorInfo& d);
  PDualMemory(const PDualMemory&) = default;
  PDualMemory& operator=(const PDualMemory&) = default;
  ~PDualMemory();

  // Input control operands: the present control inputs in port order; data
  // operands: data A then data B, each if present. Output data 0 and 1: the
  // read data of A and B. Both ports read, then write, then deliver.
  void applyOp(POperands<FixedRef>& out, POperands<FixedRef>& in);
  bool hasInputPort(InputPort port) const {
    return static_cast<std::size_t>(port) < m_inPortsPresent.size() && m_inPortsPresent[port];
  }

 protected:
  bool isAddressValid(int address) const { return address >= 0 && address < m_storageWords; }
  int getDataPortIndex(InputPort port) const;
  int getCtrlPortIndex(InputPort port) const;
  // An invalid word reads kOutsideMemory and is never written.
  void GetWord(MPZ& result, int address, int pieces);
  void PutWord(const MPZ& value, int address, int pieces);

 private:
  // Address arithmetic is 64-bit: no product of address and pieces wraps.
  bool wordValid(int address, int pieces) const;
  long long entryOffset(int address, int pieces, int piece) const;
  bool controlInput(const POperands<FixedRef>& in, InputPort port, int& value) const;

  int m_storageWords;
  int m_piecesA;
  int m_piecesB;
  int m_pieceWidth;
  bool m_separateEnableB;
  std::vector<bool> m_inPortsPresent;
  MPZ m_wordA;  // the cycle's read data, reused
  MPZ m_wordB;
};

class ExecStepDualMemory : public ExecStepNode {
 public:
  // Inputs: the present inputs in port order; outputs: read data A, B.
  ExecStepDualMemory(OperatorInfo& d, const std::vector<int>& outputs,
                     const std::vector<int>& inputs);
  ~ExecStepDualMemory() override;

  void execute(ExecutionModel& model) override;
  void transcribeOp(TranscriptionStep& sink) override;

 private:
  PDualMemory m_memory;
  POperands<FixedRef> m_in;
  POperands<FixedRef> m_out;
  int m_frameLocation;
};

ExecStepDualMemory* createExecStepDualMemory(OperatorInfo& d, const std::vector<int>& outputs,
                                             const std::vector<int>& inputs);

}  // namespace simulation

#endif
