// The cycle evaluator of an elaborated netlist.
//
// Every net used by a cell gets a slot: a machine word when it has at most
// 64 bits, a GMP integer beyond. Cells whose operands and result all fit in
// words run on a word instruction; the others run on GMP integers through
// working values allocated once, so a cycle allocates nothing.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <simulation/amath.h>

#include "fpcell.h"

class CCell;
class CInOutBase;
class CModel;
class CNet;

namespace unitcore {

class Evaluator {
public:
    // Orders the model's cells; a combinational loop is an error naming one
    // of its nets.
    explicit Evaluator(const CModel& model);
    ~Evaluator();
    Evaluator(const Evaluator&) = delete;
    Evaluator& operator=(const Evaluator&) = delete;

    unsigned long getRevision() const { return mRevision; }
    void setRevision(unsigned long revision) { mRevision = revision; }

    void reset();
    void step();
    void setInput(const CNet* net, mpz_srcptr value);
    void get(const CNet* net, mpz_ptr value) const;

    struct Slot {
        int index;  // into the words or the wide values
        int width;
        bool wide;
    };
    struct Instr;
    struct WideCell;
    struct Reg;
    struct Boundary;

private:
    const Slot& slotOf(const CNet* net) const;
    void bind(CInOutBase& unit);
    void checkNarrow(const Boundary& b) const;
    void allocate(const std::vector<const CCell*>& cells);
    std::vector<const CCell*> order(const std::vector<const CCell*>& combinational) const;
    void compile(const CCell& cell);
    bool compileWord(const CCell& cell);
    void evalWide(const WideCell& cell);
    void write(const Slot& slot, mpz_ptr value);
    mpz_srcptr read(const Slot& slot, mpz_ptr scratch) const;
    mpz_srcptr readSigned(const Slot& slot, mpz_ptr scratch) const;

    const CModel& mModel;
    unsigned long mRevision = 0;
    bool mReset = false;
    std::unordered_map<const CNet*, Slot> mSlots;
    std::vector<Boundary> mInputUnits;
    std::vector<Boundary> mOutputUnits;
    std::vector<std::uint64_t> mWords;
    std::vector<simulation::MPZ> mWide;
    std::vector<Instr> mProgram;
    std::vector<std::int32_t> mArgs;           // operand lists of word instructions
    std::vector<std::uint64_t> mTableWords;    // entries of word tables
    std::vector<WideCell> mWideCells;
    std::vector<simulation::MPZ> mScratch;     // working values of wide cells
    std::vector<Reg> mRegs;
    std::vector<std::uint64_t> mNextWords;     // register inputs latched at the clock edge
    std::vector<simulation::MPZ> mNextWide;
    FloatCellArithmetic mFloats;               // working values of the floating-point cells
    simulation::MPZ mInputValue;               // a value being set
};

}  // namespace unitcore
