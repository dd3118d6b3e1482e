/*
 * Computes the integer on a wire of a bus design by walking back from it through the blocks that
 * feed it, so a test can check behaviour without generated hardware. Results are cached until an
 * input is driven or the clock ticks, since either can change any wire. Delays, registers and
 * memories hold state between ticks, and clock() collects every next value before storing one.
 * BusMaster sits on top and turns bus reads and writes into driven inputs, a tick and sampled
 * outputs. A feedback loop has to pass through stored state, or the walk back would not end.
 */
#include "busview.h"

#include <gtest/gtest.h>

#include "fsdk/busblocks_names.h"
#include "fsdk/corridorblocks.h"
#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"
#include "fsdk/types.h"

namespace fsdk {
namespace test {

namespace {

// With scale 0 the number is taken as an integer; memory() passes the fraction bits of the word
// type instead, to get the raw stored bits. A value that is not a number fails the test and counts
// as 0, so evaluation can go on.
mpz_class numberBits(const ValueRefBase<const Value>& value, int scale) {
    mpz_class bits;
    if (const NumberValue* number = dynamic_cast<const NumberValue*>(value.get_ptr()))
        number->toScaledMPZ(bits.get_mpz_t(), scale);
    else
        ADD_FAILURE() << "not a number: " << (value.valid() ? value->toString() : "-");
    return bits;
}

// The low `width` bits of a two's complement value; all of it for width 0.
mpz_class lowBits(const mpz_class& value, int width) {
    if (width <= 0) return value;
    mpz_class bits;
    // The floor remainder is never negative, which gives the two's complement pattern: -1 with
    // width 8 becomes 255. A truncating remainder would leave -1.
    mpz_fdiv_r_2exp(bits.get_mpz_t(), value.get_mpz_t(), static_cast<mp_bitcnt_t>(width));
    return bits;
}

int widthOf(const NumTypeSpec& type) { return type.isFloat() ? type.floatBits() : type.fixedBits(); }

std::string kindText(const Block& block) {
    const ValueRefBase<const Value> kind = block.getParam(A_BLOCK_TYPE.get(block.getContext()));
    return kind.valid() ? kind->toString() : "-";
}

}  // namespace

BusView::BusView(Model& top, const ModelTreePass& tree) : mTop(top), mTree(tree), mCtx(top.getContext()) {}

// A driven value stays until it is driven again, also across clock ticks. The whole cache is
// dropped because any wire may depend on this input.
void BusView::drive(const PureValueRef& input, const mpz_class& value) {
    mDriven[input] = value;
    mKnown.clear();
}

// The output block receives the model's outputs as inputs, so reading an output means reading its
// port of that name.
mpz_class BusView::output(const PureValueRef& output) {
    const Block* boundary = mTop.getOutputBlock();
    if (!boundary) {
        ADD_FAILURE() << "the top model has no output block";
        return 0;
    }
    return input(*boundary, output);
}

// Without the cache, a wire with several readers would be computed again along every path that
// reaches it.
mpz_class BusView::value(const Wire& wire) {
    const auto known = mKnown.find(&wire);
    if (known != mKnown.end()) return known->second;
    const mpz_class result = compute(wire);
    mKnown[&wire] = result;
    return result;
}

mpz_class BusView::input(const Block& block, const PureValueRef& key) {
    const Port* port = block.getPort(key);
    // An unconnected input reads as 0. The callers lean on this: a register without a write signal
    // is never written, and a mux selection with no matching port gives 0.
    return port ? value(port->getWire()) : mpz_class(0);
}

mpz_class BusView::input(const Block& block, int number) { return input(block, NumberValue::get(number, mCtx)); }

mpz_class BusView::param(const Block& block, const StaticString& key) const {
    const ValueRefBase<const Value> value = block.getParam(key.get(mCtx));
    return value.valid() ? numberBits(value, 0) : mpz_class(0);
}

// Works on unbounded integers, and most operators do not cut their result to the wire's type: 3 -
// 5 stays -2, and a following comparison sees it as negative.
mpz_class BusView::compute(const Wire& wire) {
    const Block& block = wire.getBlock();
    const ValueRefBase<const Value> kind = block.getParam(A_BLOCK_TYPE.get(mCtx));
    const PureValueRef name = wire.getName();
    const auto is = [&](const StaticString& k) { return kind == k; };
    const auto bit = [](bool b) { return mpz_class(b ? 1 : 0); };

    if (is(A_INPUT_BLOCK)) {
        // Inputs of the top model come from drive(), 0 when never driven. Inputs of a lower model
        // are looked up on the block that instantiates it, which works only if there is exactly
        // one such block; otherwise the value would be ambiguous and the test fails.
        const Model& model = block.getModel();
        if (&model == &mTop) {
            const auto driven = mDriven.find(name);
            return driven == mDriven.end() ? mpz_class(0) : driven->second;
        }
        const Block* ref = mTree.getSingleRefBlock(model);
        if (!ref) ADD_FAILURE() << "no single instance of " << model.getName()->toString();
        return ref ? input(*ref, name) : mpz_class(0);
    }
    if (is(A_MODEL_BLOCK)) {
        // The way down: an output of a model block is the input of the same name on the output
        // block inside the referenced model.
        const Model* below = nodeValueToNode<Model>(block.getParam(A_MODEL_NODE.get(mCtx)));
        const Block* boundary = below ? below->getOutputBlock() : nullptr;
        return boundary ? input(*boundary, name) : mpz_class(0);
    }
    // These blocks pass signals through unchanged, and each output wire has the name of the input
    // port it repeats.
    if (is(A_UNSCHED_BLOCK) || is(A_BOUNDARY_BLOCK) || is(A_SHARED_MEM_PLACEHOLDER_BLOCK) || is(A_BUS_IN_BLOCK) ||
        is(A_BUS_OUT_BLOCK) || is(A_CORRIDOR_MM_MASTER_IN_BLOCK) || is(A_CORRIDOR_MM_MASTER_OUT_BLOCK))
        return input(block, name);
    if (is(A_FROM_BLOCK)) return fromTag(block);
    if (is(A_CONST_BLOCK)) return param(block, A_CONST_VALUE);
    if (is(A_SUB_BLOCK)) return input(block, 0) - input(block, 1);
    if (is(A_CMP_GE_BLOCK)) return bit(input(block, 0) >= input(block, 1));
    if (is(A_CMP_LT_BLOCK)) return bit(input(block, 0) < input(block, 1));
    if (is(A_AND_BLOCK)) return input(block, 0) & input(block, 1);
    if (is(A_XOR_BLOCK)) return input(block, 0) ^ input(block, 1);
    // Unlike the bitwise AND and XOR above, this asks only whether both inputs are nonzero and
    // gives a single bit: inputs 2 and 1 give 0.
    if (is(A_NAND_BLOCK)) return bit(!(input(block, 0) != 0 && input(block, 1) != 0));
    if (is(A_MUX_BLOCK)) {
        const mpz_class select = input(block, A_MUX_PORT_SELECT.get(mCtx));
        return input(block, static_cast<int>(select.get_si()));
    }
    // Returns the stored value without looking at the input, which is what ends the walk in a
    // feedback loop. A delay that has not been clocked yet reads 0.
    if (is(A_DELAY_BLOCK)) return mState[&block];
    if (is(A_BIT_JOIN_BLOCK)) {
        // The low part comes from a constant whose type gives its width.
        const Port* low = block.getPort(NumberValue::get(0, mCtx));
        const ValueRefBase<const Value> lowType =
            low ? low->getWire().getBlock().getParam(A_CONST_TYPE.get(mCtx)) : ValueRefBase<const Value>();
        const int lowWidth = widthOf(NumTypeSpec(lowType, mCtx));
        EXPECT_TRUE(lowType.valid()) << "bit join without a typed constant below";
        // The upper input is shifted up by the width of the lower one and the low bits are added:
        // upper 5, lower 1 and a low width of 2 give 5 * 4 + 1 = 21.
        mpz_class joined = input(block, 1);
        mpz_mul_2exp(joined.get_mpz_t(), joined.get_mpz_t(), static_cast<mp_bitcnt_t>(lowWidth));
        return joined + lowBits(input(block, 0), lowWidth);
    }
    if (is(A_SELECT_BLOCK)) return selected(block, name == A_SELECT_WIRE_VALID);
    if (is(A_LUT_BLOCK)) return lookup(block, wire);
    if (is(A_DUAL_MEM_BLOCK)) {
        // Reads follow the address in the same cycle, with no edge between. Any wire other than
        // the first data output is treated as port 2.
        const bool first = name == A_DUAL_MEM_WIRE_DATA1;
        return readWord(block, first ? 1 : 2,
                        input(block, (first ? A_DUAL_MEM_PORT_ADDR1 : A_DUAL_MEM_PORT_ADDR2).get(mCtx)));
    }
    if (is(A_REGISTER_BLOCK)) return registerOutput(block, wire);
    ADD_FAILURE() << "the bus view has no model of " << kindText(block);
    return 0;
}

// Inputs are tried from number 0 up and the first nonzero control wins: controls 0, 1, 1 select
// data 1. The scan ends at the first missing number, so controls have to be numbered without gaps.
// With none set, the valid output is 0 and the data output is the default.
mpz_class BusView::selected(const Block& block, bool valid) {
    for (int n = 0;; ++n) {
        const PureValueRef ctrl = PureTupleValue::get(A_SELECT_PORTKEY_CTRL.get(mCtx), NumberValue::get(n, mCtx), mCtx);
        if (!block.getPort(ctrl)) break;
        if (input(block, ctrl) == 0) continue;
        if (valid) return 1;
        return input(block, PureTupleValue::get(A_SELECT_PORTKEY_DATA.get(mCtx), NumberValue::get(n, mCtx), mCtx));
    }
    return valid ? mpz_class(0) : input(block, A_SELECT_PORT_DEFAULT_DATA.get(mCtx));
}

mpz_class BusView::lookup(const Block& block, const Wire& wire) {
    const ValueRefBase<const TupleValue> addresses =
        valueAs<const TupleValue>(block.getParam(A_LUT_ADDRESSES.get(mCtx)));
    const ValueRefBase<const TupleValue> data = valueAs<const TupleValue>(block.getParam(A_LUT_DATA.get(mCtx)));
    const mpz_class address = input(block, A_LUT_PORT_ADDR.get(mCtx));
    bool hit = false;
    mpz_class word = 0;
    // Addresses and data are parallel lists, so there has to be a data word for every address. The
    // first match ends the loop; a miss, or a block without addresses, leaves the word at 0.
    for (std::size_t i = 0; addresses.valid() && i < addresses->size() && !hit; ++i) {
        if (numberBits(addresses->at(i), 0) != address) continue;
        hit = true;
        word = numberBits(data->at(i), 0);
    }
    const PureValueRef name = wire.getName();
    if (name == A_LUT_WIRE_PURE_HIT) return hit ? 1 : 0;
    if (name == A_LUT_WIRE_EN_HIT) return hit && input(block, A_LUT_PORT_HIT_EN.get(mCtx)) != 0 ? 1 : 0;
    return word;
}

// The interface name is read from the register block itself, so each register answers on the
// interface it was given.
PureValueRef BusView::registerKey(const Block& block, const StaticString& role) const {
    const ValueRefBase<StringValue> iface =
        valueAs<StringValue>(PureValueRef(block.getParam(A_CORRIDOR_MM_SLAVE_INTERFACE_NAME.get(mCtx))));
    return getCorridorMMPortName(role.get(mCtx), iface);
}

mpz_class& BusView::registerValue(const Block& block) {
    // The initial value is loaded on first use. The count test has to come first, because indexing
    // the map would already insert a 0 and hide it.
    if (!mState.count(&block)) mState[&block] = param(block, A_REGISTER_INITIAL_VALUE);
    return mState[&block];
}

bool BusView::registerAddressed(const Block& block) {
    return input(block, registerKey(block, A_CORRIDOR_MM_ADDRESS)) == param(block, A_BUS_BASE_ADDR);
}

mpz_class BusView::registerOutput(const Block& block, const Wire& wire) {
    // Each wire except the data-valid one shows the stored value, whether or not the register is
    // addressed.
    if (wire.getName() != registerKey(block, A_CORRIDOR_MM_READDATAVALID)) return registerValue(block);
    const PureValueRef read = registerKey(block, A_CORRIDOR_MM_READ);
    // A register without a read port answers whenever its address matches; with one, the read
    // signal must be set too. Both are seen in the same cycle.
    return registerAddressed(block) && (!block.getPort(read) || input(block, read) != 0) ? 1 : 0;
}

mpz_class BusView::fromTag(const Block& from) {
    const ValueRefBase<const Value> tag = from.getParam(A_GOTO_TAG.get(mCtx));
    // Searches all models of the design, not only the one holding the from block, and takes the
    // first goto with the tag, so tags are expected to be unique in the design.
    for (const Model& model : mTop.getDesign())
        for (const Block& block : model)
            if (block.getParam(A_BLOCK_TYPE.get(mCtx)) == A_GOTO_BLOCK && block.getParam(A_GOTO_TAG.get(mCtx)) == tag)
                return input(block, A_GOTO_PORT_IN.get(mCtx));
    ADD_FAILURE() << "no goto block for the tag " << (tag.valid() ? tag->toString() : "-");
    return 0;
}

// Built from the block's parameters on first use and kept from then on. clock() stores pointers to
// the result while more memories may be added, so the container must not move its entries.
BusView::Memory& BusView::memory(const Block& mem) {
    const auto found = mMemories.find(&mem);
    if (found != mMemories.end()) return found->second;
    Memory& memory = mMemories[&mem];
    const int width1 = static_cast<int>(param(mem, A_DUAL_MEM_PHYSICAL_WIDTH1).get_si());
    const int width2 = static_cast<int>(param(mem, A_DUAL_MEM_PHYSICAL_WIDTH2).get_si());
    const NumTypeSpec type2(mem.getParam(A_DUAL_MEM_TYPE_DATA2.get(mCtx)), mCtx);
    if (width1 > 0 && width2 > 0) {
        // Both ports share one store cut into pieces of the narrower width. Widths 32 and 8 give
        // 8-bit pieces, four per word on port 1 and one on port 2. The wider width has to be a
        // multiple of the narrower one for the pieces to cover a word.
        memory.pieceWidth = std::min(width1, width2);
        memory.pieces[0] = width1 / memory.pieceWidth;
        memory.pieces[1] = width2 / memory.pieceWidth;
    } else {
        memory.pieceWidth = widthOf(type2);
    }
    // The initial words are port 2's, in its type.
    const ValueRefBase<const TupleValue> data = valueAs<const TupleValue>(mem.getParam(A_DUAL_MEM_DATA.get(mCtx)));
    for (std::size_t i = 0; data.valid() && i < data->size(); ++i) {
        const mpz_class word = numberBits(data->at(i), type2.fracBits());
        for (int piece = 0; piece < memory.pieces[1]; ++piece) {
            mpz_class part;
            // Piece 0 holds the lowest bits: 0x1234 in 8-bit pieces is stored as 0x34, then 0x12.
            // Floor division keeps negative words right, so -2 becomes 254 and 255.
            mpz_fdiv_q_2exp(part.get_mpz_t(), word.get_mpz_t(), static_cast<mp_bitcnt_t>(piece * memory.pieceWidth));
            memory.contents[pieceIndex(memory, 2, static_cast<long>(i), piece)] = lowBits(part, memory.pieceWidth);
        }
    }
    return memory;
}

// Maps a port's word address to the shared store. With four pieces per word on port 1, piece 2 of
// address 3 is 3 * 4 + 2 = 14, which a port 2 with one piece per word reaches at address 14.
long BusView::pieceIndex(const Memory& memory, int port, const mpz_class& address, int piece) {
    return address.get_si() * memory.pieces[port - 1] + piece;
}

mpz_class BusView::readWord(const Block& mem, int port, const mpz_class& address) {
    Memory& m = memory(mem);
    // Each port counts depth in its own words: port 1 is bounded by the write depth, port 2 by the
    // read depth. Addresses outside the range read 0.
    const long depth = param(mem, port == 1 ? A_DUAL_MEM_WRITE_DEPTH : A_DUAL_MEM_READ_DEPTH).get_si();
    if (address < 0 || address >= depth) return 0;
    mpz_class word = 0;
    // Goes from the highest piece down, shifting what it has so far, so piece 0 ends up in the
    // lowest bits: 0x12, then 0x34 gives 0x1234.
    for (int piece = m.pieces[port - 1] - 1; piece >= 0; --piece) {
        mpz_mul_2exp(word.get_mpz_t(), word.get_mpz_t(), static_cast<mp_bitcnt_t>(m.pieceWidth));
        word += m.contents[pieceIndex(m, port, address, piece)];
    }
    return word;
}

// Two phases stand in for a clock edge. If states were stored while blocks are visited, the second
// of two chained delays could pick up the new value of the first, and the result would depend on
// block order.
void BusView::clock() {
    // Every next state from the values before the edge, then the edge.
    std::map<const Block*, mpz_class> next;
    // A memory write held back until all blocks were visited. Address and data are copied values,
    // so later state changes cannot alter them.
    struct Write {
        Memory* memory;
        int port;
        mpz_class address;
        mpz_class data;
        long depth;
    };
    std::vector<Write> writes;
    for (const Model& model : mTop.getDesign()) {
        for (const Block& block : model) {
            const ValueRefBase<const Value> kind = block.getParam(A_BLOCK_TYPE.get(mCtx));
            if (kind == A_DELAY_BLOCK) {
                next[&block] = input(block, 0);
            } else if (kind == A_REGISTER_BLOCK) {
                registerValue(block);
                // A register that is not written gets no entry in next and so keeps its value.
                if (input(block, registerKey(block, A_CORRIDOR_MM_WRITE)) != 0 && registerAddressed(block))
                    next[&block] = input(block, registerKey(block, A_CORRIDOR_MM_WRITEDATA));
            } else if (kind == A_DUAL_MEM_BLOCK) {
                Memory& m = memory(block);
                // Row port - 1 holds the enable, address and data inputs of that port, in this
                // order.
                const StaticString* keys[2][3] = {
                    {&A_DUAL_MEM_PORT_WRITE1_EN, &A_DUAL_MEM_PORT_ADDR1, &A_DUAL_MEM_PORT_DATA1},
                    {&A_DUAL_MEM_PORT_WRITE2_EN, &A_DUAL_MEM_PORT_ADDR2, &A_DUAL_MEM_PORT_DATA2}};
                for (int port = 1; port <= 2; ++port) {
                    if (input(block, keys[port - 1][0]->get(mCtx)) == 0) continue;
                    const long depth =
                        param(block, port == 1 ? A_DUAL_MEM_WRITE_DEPTH : A_DUAL_MEM_READ_DEPTH).get_si();
                    writes.push_back({&m, port, input(block, keys[port - 1][1]->get(mCtx)),
                                      input(block, keys[port - 1][2]->get(mCtx)), depth});
                }
            }
        }
    }
    for (const auto& entry : next) mState[entry.first] = entry.second;
    // Writes land in the order they were collected, so if both ports of a memory hit the same
    // piece in one tick, port 2's data stays. A write outside the port's depth is dropped.
    for (const Write& write : writes) {
        if (write.address < 0 || write.address >= write.depth) continue;
        for (int piece = 0; piece < write.memory->pieces[write.port - 1]; ++piece) {
            mpz_class part;
            mpz_fdiv_q_2exp(part.get_mpz_t(), write.data.get_mpz_t(),
                            static_cast<mp_bitcnt_t>(piece * write.memory->pieceWidth));
            write.memory->contents[pieceIndex(*write.memory, write.port, write.address, piece)] =
                lowBits(part, write.memory->pieceWidth);
        }
    }
    // Cached wires still show the values from before the edge and have to be computed anew.
    mKnown.clear();
}

// Looks at the stored word directly, whatever the address inputs carry; the address counts in
// words of the given port.
mpz_class BusView::memoryWord(const Block& mem, int port, int address) { return readWord(mem, port, address); }

BusMaster::BusMaster(BusView& view, const std::string& interfaceName, Context* ctx)
    : mView(view), mInterfaceName(StringValue::get(interfaceName, ctx)), mCtx(ctx) {}

PureValueRef BusMaster::key(const StaticString& role) const {
    return getCorridorMMPortName(role.get(mCtx), mInterfaceName);
}

// Sets all four signals together, so no strobe of an earlier access is left over.
void BusMaster::set(int address, const mpz_class& data, int write, int read) {
    mView.drive(key(A_CORRIDOR_MM_ADDRESS), address);
    mView.drive(key(A_CORRIDOR_MM_WRITEDATA), data);
    mView.drive(key(A_CORRIDOR_MM_WRITE), write);
    mView.drive(key(A_CORRIDOR_MM_READ), read);
}

void BusMaster::write(int address, const mpz_class& data) {
    set(address, data, 1, 0);
    // The tick performs the write. The signals go idle only afterwards, and have to, or the next
    // tick would write again.
    mView.clock();
    set(address, 0, 0, 0);
}

mpz_class BusMaster::read(int address) {
    set(address, 0, 0, 1);
    // Both outputs are sampled while address and read are still driven and without a tick, so the
    // path has to answer in the same cycle.
    const bool valid = mView.output(key(A_CORRIDOR_MM_READDATAVALID)) != 0;
    const mpz_class data = mView.output(key(A_CORRIDOR_MM_READDATA));
    set(address, 0, 0, 0);
    // -1 means that nothing answered, which keeps an unmapped address apart from one that holds 0.
    return valid ? data : mpz_class(-1);
}

}  // namespace test
}  // namespace fsdk
