// What a bus master sees of a wired design: a functional, clocked evaluation
// of the blocks the bus passes and the shared-memory decomposition leave
// (boundaries and model references, pass-through, unscheduled, bus and
// master interface blocks, tagged goto/from blocks, constants, comparisons, logic, multiplexers, priority
// selectors, look-up tables, one-clock delays and dual-port memories), each
// by the definition of its kind. Signals are integers of unlimited width:
// sums and differences never wrap, memory words are bit patterns of their
// port's width. Memories read at once and write at the clock.
//
// Registers stand for what model generation makes of them: a register
// answers reads at its "busBaseAddr" with the value it holds
// ("registerInitValue" to begin with) and takes the write data when written
// there; "registerWireData" shows the held value.
#pragma once

#include <gmpxx.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fsdk/design.h"
#include "fsdk/modeltreepass.h"

namespace fsdk {
namespace test {

class BusView {
public:
    // The design's model instances are named through the tree; every model
    // must have a single instance.
    BusView(Model& top, const ModelTreePass& tree);

    // The top model's input (a wire of its input block); 0 until driven.
    void drive(const PureValueRef& input, const mpz_class& value);
    // The top model's output (a port of its output block).
    mpz_class output(const PureValueRef& output);
    // The value of any wire of the design.
    mpz_class value(const Wire& wire);
    // One clock edge: memories, registers and delays take their inputs.
    void clock();

    // A memory word at the address of its port 1 or 2, as that port sees it.
    mpz_class memoryWord(const Block& mem, int port, int address);

private:
    struct Memory {
        int pieceWidth = 0;
        // Pieces per word at ports 1 and 2.
        int pieces[2] = {1, 1};
        std::map<long, mpz_class> contents;
    };

    mpz_class compute(const Wire& wire);
    // The value on the block's input; 0 when it is not connected.
    mpz_class input(const Block& block, const PureValueRef& key);
    mpz_class input(const Block& block, int number);
    mpz_class param(const Block& block, const StaticString& key) const;
    mpz_class selected(const Block& block, bool valid);
    mpz_class lookup(const Block& block, const Wire& wire);
    PureValueRef registerKey(const Block& block, const StaticString& role) const;
    mpz_class& registerValue(const Block& block);
    bool registerAddressed(const Block& block);
    mpz_class registerOutput(const Block& block, const Wire& wire);
    mpz_class fromTag(const Block& from);
    Memory& memory(const Block& mem);
    static long pieceIndex(const Memory& memory, int port, const mpz_class& address, int piece);
    mpz_class readWord(const Block& mem, int port, const mpz_class& address);

    Model& mTop;
    const ModelTreePass& mTree;
    Context* mCtx;
    std::map<PureValueRef, mpz_class, DeepValueCmp> mDriven;
    std::map<const Wire*, mpz_class> mKnown;
    std::map<const Block*, mpz_class> mState;
    std::map<const Block*, Memory> mMemories;
};

// A bus master on the top model's slave interface: one clock per write,
// reads answered at once.
class BusMaster {
public:
    BusMaster(BusView& view, const std::string& interfaceName, Context* ctx);

    void write(int address, const mpz_class& data);
    // The read data, or -1 when no block answers.
    mpz_class read(int address);

private:
    void set(int address, const mpz_class& data, int write, int read);
    PureValueRef key(const StaticString& role) const;

    BusView& mView;
    ValueRefBase<StringValue> mInterfaceName;
    Context* mCtx;
};

}  // namespace test
}  // namespace fsdk
