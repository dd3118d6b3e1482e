// The primitive cells: the small set of units with exact bit semantics into
// which every signal operation and generator lowers. The evaluator, the
// scheduler and the writers of execution models and HDL all read the same
// cells, so each kind is defined here once, on bit patterns.
//
// Every value is the bit pattern of its net: a non-negative integer below
// 2^w for a net of w bits. Where a cell reads an operand "signed" it takes
// the pattern in two's complement. Each cell has one output, on output
// port 0, of width w; inputs are on input ports 0, 1, ... in the order
// listed:
//
//   Const       none                 the pattern of entries[0]
//   Slice       x                    output bit k is x's bit low + k: 0 where
//                                    that is below 0, and above x's top bit
//                                    x's top bit (signExtend) or 0
//   Concat      x0, x1, ...          x0 in the lowest bits, each next one
//                                    above; the widths add up to w
//   Not         x (w bits)           every bit inverted
//   And, Or,    two or more inputs   bitwise
//   Xor         of w bits
//   ReduceAnd,  x                    one bit: all bits of x set, any bit set
//   ReduceOr
//   Add         a, b (w bits),       (a + b + carry) mod 2^w
//               optional carry (1)
//   Sub         a, b (w bits)        (a - b) mod 2^w
//   AddSub      a, b (w bits),       (a + b) mod 2^w when add is 1, else
//               add (1 bit)          (a - b) mod 2^w
//   Mul         a, b                 floor(A * B / 2^drop) mod 2^w, A and B
//                                    signed as signedA and signedB say; a
//                                    negative drop appends zeros
//   Compare     a, b (one width)     one bit: a <op> b, both signed or not
//   Mux         select, d0 .. dn-1   d[select], 0 when select >= n
//               (d of w bits)
//   Table       address              entries[address], 0 beyond the entries
//   Lzc         x                    the number of leading zero bits of x;
//                                    the width of x when x is 0
//   ShiftLeft   x (w bits), amount   (x * 2^amount) mod 2^w: 0 for an
//                                    amount of w or more
//   ShiftRight  x (w bits), amount   floor(X / 2^amount) mod 2^w, X signed
//                                    when arithmetic
//   Register    d (w bits)           state: entries[0] after reset; takes d
//                                    at the clock edge when its enable is 1
//                                    (always without an enable)
//   FPAdd       a, b                 a + b (a - b with negate)
//   FPMul       a, b                 a * b
//   FPFma       a, b, c              a * b + c (a * b - c with negate),
//                                    rounded once
//   Watch       x (1 bit)            x; the first cycle in which x is 1, the
//                                    running model reports the warning
//                                    `warning` naming `path` (see below)
//
// Floating-point cells read and write IEEE patterns of the formats in
// `floats` (the operands' in order, then the result's; they may differ) and
// round the exact result once into the result format: to nearest, ties to
// even, or away from zero with tiesAway. Without subnormals a subnormal
// operand counts as a zero of its sign, and a result whose rounded
// magnitude lies below the smallest normal becomes a zero of its sign: the
// magnitude rounded with the exponent unbounded, or with subnormalGrid
// rounded onto the subnormal grid below the normal range, as the host's
// single and double arithmetic rounds before the simulation flushes its
// subnormal results (a magnitude just below the smallest normal rounds up
// to it then; the signal operations set it for single and double results
// where the model's options ask for the host's underflow). With
// subnormals, results underflow gradually.
// A rounded magnitude beyond the largest finite value gives infinity. An
// exact zero sum is +0 unless both terms are -0. A NaN operand and the
// invalid cases (inf - inf, 0 * inf) give the NaN of sign 0 and fraction 1.
//
// A watch checks a condition the hardware must never meet, such as a write
// into a full queue. It is evaluated every cycle like the other
// combinational cells and kept although nothing reads its output. Its
// execution step reports through the engine (simulation::reportMessage, a
// warning with the parameters "path" and "time", the cycles run since the
// page's reset) once per execution model: as with the engine's own
// operators, neither a reset nor another page reports again. In VHDL it is
// a clocked assertion of severity warning, reported "<warning>: <path>".
//
// Amounts, selects and addresses are read as unsigned patterns. Every
// combinational cell ignores its enable: that net is the clock enable of the
// registers that scheduling places in the cell's path, so that a stall holds
// the pipeline. A register's own enable is such a clock enable too:
// scheduling never delays it, so a data-dependent load is a multiplexer in
// front of the register.
#pragma once

#include <string>
#include <vector>

#include <simulation/amath.h>

#include "unitcore/netlist.h"

namespace unitcore {

enum class CellKind {
    Const,
    Slice,
    Concat,
    Not,
    And,
    Or,
    Xor,
    ReduceAnd,
    ReduceOr,
    Add,
    Sub,
    AddSub,
    Mul,
    Compare,
    Mux,
    Table,
    Lzc,
    ShiftLeft,
    ShiftRight,
    Register,
    FPAdd,
    FPMul,
    FPFma,
    Watch
};

// The kind's name ("Slice", "Add", ...).
const char* cellKindName(CellKind kind);

enum class CompareOp { EQ, NE, LT, LE, GT, GE };

// An IEEE layout: sign, wE exponent bits, wF fraction bits.
struct FloatFormat {
    int wE = 0;
    int wF = 0;
    int width() const { return wE + wF + 1; }
};

struct CellParams {
    int low = 0;              // Slice
    bool signExtend = false;  // Slice
    bool signedA = false;     // Mul
    bool signedB = false;     // Mul
    int drop = 0;             // Mul
    CompareOp compare = CompareOp::EQ;
    bool signedCompare = false;            // Compare
    bool arithmetic = false;               // ShiftRight
    int maxShift = 0;                      // shifts: the largest amount the hardware must cover (0: the full range)
    bool memoryBlock = false;              // Table: a memory-block ROM rather than logic
    std::vector<simulation::MPZ> entries;  // Const, Table, Register (the reset pattern)
    std::vector<FloatFormat> floats;       // floating-point kinds: operands, then the result
    bool subnormals = false;               // floating-point kinds
    bool subnormalGrid = false;            // floating-point kinds without subnormals
    bool tiesAway = false;                 // floating-point kinds
    bool negate = false;                   // FPAdd, FPFma
    std::string warning;                   // Watch: the message key
    std::string path;                      // Watch: the path the message names
};

}  // namespace unitcore

class CCell : public CFuncUnit {
public:
    // A cell with a new output net of the width of `outputType` (which also
    // types output port 0), its inputs connected to `inputs`. `enable` may be
    // null. Entries are taken modulo 2^w. An arity or width that the kind
    // does not allow is a failed check.
    CCell(CModel* model, const std::string& name, unitcore::CellKind kind, unitcore::CellParams params,
          const std::vector<CNet*>& inputs, const Type* outputType, CNet* enable);

    unitcore::CellKind getKind() const { return mKind; }
    const unitcore::CellParams& getParams() const { return mParams; }
    CNet* getEnable() const { return mEnable; }
    // Puts the cell under another clock enable (null: always enabled).
    void setEnable(CNet* enable) { mEnable = enable; }
    CNet* getOutput() const { return getOutPort(0).getNet(); }
    int getOutputWidth() const { return mOutputWidth; }

    // Checks arity and widths against the connected nets, whose widths must
    // be known.
    void validate() const;

    // Marks the cell as part of a netlist whose cycle timing is its function
    // (a multi-cycle unit with its own control): scheduling gives it no delay
    // and no latency, so it never registers inside such a netlist.
    void keepCycleTiming() { mKeepsTiming = true; }
    bool keepsCycleTiming() const { return mKeepsTiming; }

protected:
    // A cell whose ports its subclass connects.
    CCell(CModel* model, const std::string& name, unitcore::CellKind kind, unitcore::CellParams params, int inputs,
          const Type* outputType);

private:
    unitcore::CellKind mKind;
    unitcore::CellParams mParams;
    int mOutputWidth;
    CNet* mEnable = nullptr;
    bool mKeepsTiming = false;
};

// Bits hi..lo of the input net onto the output net, raw (input bits above
// the input's top read as 0). The format of O_DATA0 is a label and must keep
// the width hi - lo + 1.
class CBitSelect : public CCell {
public:
    enum { I_A = 0 };
    enum { O_DATA0 = 0 };

    // hi >= lo >= 0.
    CBitSelect(CModel* model, const std::string& name, int hi, int lo);

    void Connect(CNet* output, CNet* input);
    // Marks input I_A as read unsigned by the hardware description; no
    // effect on the bits.
    void SetUnsignedInput(int port, bool isUnsigned);
    bool isUnsignedInput() const { return mUnsignedInput; }

private:
    bool mUnsignedInput = false;
};

namespace unitcore {

// The cell that drives the net; null for no net, an undriven one, or one
// that a unit of another kind drives.
const CCell* driverCell(const CNet* net);

}  // namespace unitcore
