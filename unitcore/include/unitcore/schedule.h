// Scheduling: how CModel::Make pipelines a netlist, the constraints a
// caller puts on its latency, and the resources it is estimated to take.
//
// Make places pipeline registers so that a chain of logic between two
// registers fits the clock period, and so that every output of the model
// sees its inputs after the same number of cycles, its latency L: from then
// on, the output of cycle n + L is the unpipelined netlist's output of
// cycle n. Registers and state in the netlist itself (the design's own
// sample delays, accumulators) are function, not latency; loops through
// them keep their cycle and are never pipelined inside. Such a register,
// placed at stage s, keeps its reset value (the delay's initial value) for
// the first s enabled cycles after reset, until the stages in front of it
// carry the model's first samples.
//
// The timing model, cell by cell:
//   - wiring (slices, concatenations, constants) takes no time;
//   - logic (bitwise operations, reductions, multiplexers, small tables,
//     leading-zero counts, shifters) takes 0.4 ns per level of 4-input
//     functions of the input bits an output bit depends on;
//   - adders, subtracters and comparators take 0.3 ns + 0.02 ns per bit;
//   - multipliers take 3 cycles up to 27 x 27 bits and one more for each
//     further 27 bits of the wider operand; memory-block tables take 2
//     cycles; floating-point adders and multipliers 3, fused multiply-adds 4.
// Chains of logic are cut by a register where their delay would exceed
// 0.9 of the clock period (CModelOptions::clockMHz, else the device's
// clock; without either only the fixed latencies count). A cell whose
// unit keeps its own cycle timing (CCell::keepCycleTiming) takes neither
// time nor cycles. A register placed after or in front of a cell has that
// cell's clock enable (for a cell without one, that of its neighbours), so
// that a stall holds the whole pipeline.
//
// Options: CModelOptions::combinatorial, or the feature "SchedulerMethod"
// set to 0, gives L = 0 and no pipelining. The forced-register mask adds
// stages: bit 0 one register stage at the outputs, every higher set bit one
// at the inputs. With split output ports each output unit keeps its own
// latency instead of the largest.
#pragma once

#include <map>
#include <string>

class CModel;

class ModelSchedulerConstraints {
public:
    enum Relation {
        S_NONE,  // the latency is what scheduling gives
        S_EQ     // the latency equals the limit: shorter paths are padded
    };

    void setConstraintRelation(Relation relation) { mRelation = relation; }
    Relation getConstraintRelation() const { return mRelation; }
    // In cycles.
    void setConstraintLimit(int cycles) { mLimit = cycles; }
    int getConstraintLimit() const { return mLimit; }
    // A limit that cannot be met is an error when the user asked for it
    // (the message LATENCY_CONSTRAINT_UNSATISFIABLE), else a warning with
    // that message, the latency then staying at its minimum.
    void setLatencyIsUserConstrained(bool user) { mUser = user; }
    bool isLatencyUserConstrained() const { return mUser; }
    // The limit holds for each output unit on its own rather than for the
    // model's latency (the two differ only with split output ports).
    void setEveryPair(bool everyPair) { mEveryPair = everyPair; }
    bool isEveryPair() const { return mEveryPair; }
    // The cycles a slack group of flexible sample delays grows by, which
    // Make sets for a scheduled model (CModel::addFlexibleDelay); negative
    // when the group has no variable.
    void setSlackLatencyVariable(const std::string& group, int cycles) { mSlack[group] = cycles; }
    int getSlackLatencyVariable(const std::string& group) const {
        const auto found = mSlack.find(group);
        return found == mSlack.end() ? -1 : found->second;
    }

private:
    Relation mRelation = S_NONE;
    int mLimit = 0;
    bool mUser = false;
    bool mEveryPair = false;
    std::map<std::string, int> mSlack;
};

// The estimate of a netlist's resources (CModel::GetResourceUsage).
//   - LUTs: one per result bit of logic, adder, multiplexer and shifter
//     cells (per operand bit for comparisons and reductions); a logic table
//     takes one per result bit and 64 entries; floating-point cells without
//     hard blocks about four (adders), two (multipliers) or five (fused
//     multiply-adds) per bit of their result.
//   - DSPs: a multiplier takes one per 27 x 27 tile of its operands; a
//     floating-point cell one hard block in single precision on a device
//     with hard floating point, else its significand product's tiles.
//   - RAM bits and blocks: memory-block tables, each in blocks of 20 kbit.
class ResourceUsage {
public:
    ResourceUsage(int luts, int dsps, int ramBits, int ramBlocks, int registers = 0)
        : mLUTs(luts), mDSPs(dsps), mRAMBits(ramBits), mRAMBlocks(ramBlocks), mRegisters(registers) {}

    int GetLUTs() const { return mLUTs; }
    // Flip-flops: the bits of the registers.
    int GetRegisters() const { return mRegisters; }
    int GetDSPs() const { return mDSPs; }
    int GetRAMBits() const { return mRAMBits; }
    int GetRAMBlockUsage() const { return mRAMBlocks; }

private:
    int mLUTs;
    int mDSPs;
    int mRAMBits;
    int mRAMBlocks;
    int mRegisters;
};
