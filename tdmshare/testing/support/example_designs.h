// Example designs of the folder's tests and benchmarks: a top model whose
// input block feeds a subsystem "filt" marked for folding, built as the
// control block front end builds one: the subsystem's inputs enter through a
// Channel In block (valid, channel, data) and leave through a Channel Out
// block to its output block.
#pragma once

#include <string>
#include <vector>

#include "support/design_fixture.h"

namespace foldertest {

struct Subsystem {
    Model* top = nullptr;
    Model* filt = nullptr;
    Block* channelIn = nullptr;
    Block* channelOut = nullptr;
    std::vector<Wire*> data;   // the Channel In block's data outputs
    int outputs = 0;           // data outputs given to the Channel Out block so far
    bool packetBegin = false;  // the channel blocks carry a packet begin, after the data

    // Feeds the next data input of the Channel Out block.
    void result(Kit& kit, Wire& wire) { kit.connect(wire, *channelOut, outputs++); }
};

// The top model and the marked subsystem with `inputs` data inputs of the
// type (and a packet begin after them when asked); the Channel Out block's
// data inputs are fed with `result`, and `finish` wires the outputs through
// once they are.
inline Subsystem makeSubsystem(Kit& kit, int inputs, const NumTypeSpec& type, bool packetBegin = false) {
    Subsystem s;
    s.packetBegin = packetBegin;
    s.top = &kit.model("top");
    s.filt = &kit.model("filt");
    kit.mark(*s.filt);
    (*s.top)[A_SYNTH_OUTPUT_MODE] = A_SYNTH_OUTPUT_HDL_ROOT.get(kit.ctx);
    Block& topIn = kit.block(*s.top, "in", A_INPUT_BLOCK);
    Block& ref = kit.block(*s.top, "filtRef", A_MODEL_BLOCK);
    ref.setParam(kit.key(A_MODEL_NODE), *s.filt);
    Block& in = kit.block(*s.filt, "in", A_INPUT_BLOCK);
    s.channelIn = &kit.block(*s.filt, "cin", A_CHANNEL_IN_BLOCK);
    s.channelOut = &kit.block(*s.filt, "cout", A_CHANNEL_OUT_BLOCK);
    const std::vector<NumTypeSpec> control = {NumTypeSpec::ufixed(1, 0), NumTypeSpec::ufixed(8, 0)};
    const int ports = inputs + 2 + (packetBegin ? 1 : 0);
    for (int k = 0; k < ports; ++k) {
        const bool begin = k == inputs + 2;
        Wire& outer = kit.wire(topIn, kit.num(k));
        kit.pin(*s.top, outer, k < 2 || begin ? control[begin ? 0 : static_cast<size_t>(k)] : type,
                "pin" + std::to_string(k));
        kit.connect(outer, ref, k);
        Wire& inner = kit.wire(in, kit.num(k));
        const PureValueRef port = k == 0   ? kit.key(A_PORT_VALID)
                                  : k == 1 ? kit.key(A_PORT_CHANNEL)
                                  : begin  ? kit.key(A_PORT_PACKET_BEGIN)
                                           : kit.num(k - 2);
        kit.connect(inner, *s.channelIn, port);
    }
    kit.connect(kit.wire(*s.channelIn, kit.key(A_WIRE_VALID)), *s.channelOut, kit.key(A_PORT_VALID));
    kit.connect(kit.wire(*s.channelIn, kit.key(A_WIRE_CHANNEL)), *s.channelOut, kit.key(A_PORT_CHANNEL));
    if (packetBegin)
        kit.connect(kit.wire(*s.channelIn, kit.key(A_WIRE_PACKET_BEGIN)), *s.channelOut, kit.key(A_PORT_PACKET_BEGIN));
    for (int k = 0; k < inputs; ++k) s.data.push_back(&kit.wire(*s.channelIn, kit.num(k)));
    return s;
}

// The Channel Out block's outputs through the subsystem's and the top
// model's output blocks.
inline void finish(Kit& kit, Subsystem& s) {
    Block& out = kit.block(*s.filt, "out", A_OUTPUT_BLOCK);
    Block* ref = s.top->getBlock(kit.str("filtRef"));
    Block& topOut = kit.block(*s.top, "out", A_OUTPUT_BLOCK);
    std::vector<PureValueRef> keys = {kit.key(A_WIRE_VALID), kit.key(A_WIRE_CHANNEL)};
    for (int k = 0; k < s.outputs; ++k) keys.push_back(kit.num(k));
    if (s.packetBegin) keys.push_back(kit.key(A_WIRE_PACKET_BEGIN));
    for (size_t k = 0; k < keys.size(); ++k) {
        kit.connect(kit.wire(*s.channelOut, keys[k]), out, static_cast<int>(k));
        kit.connect(kit.wire(*ref, kit.num(static_cast<int>(k))), topOut, static_cast<int>(k));
    }
}

// Another instance of the finished subsystem in the top model, on inputs
// and outputs of the top model's own after those already there: its inputs
// pinned to the types of the first instance's, its data inputs to `data`
// when given.
inline Block& addInstance(Kit& kit, Subsystem& s, const std::string& name, const NumTypeSpec* data = nullptr) {
    Block& topIn = *s.top->getBlock(kit.str("in"));
    Block& topOut = *s.top->getBlock(kit.str("out"));
    const Block& first = *s.top->getBlock(kit.str("filtRef"));
    Block& ref = kit.block(*s.top, name, A_MODEL_BLOCK);
    ref.setParam(kit.key(A_MODEL_NODE), *s.filt);
    const int in = static_cast<int>(topIn.size()), out = static_cast<int>(topOut.port_size());
    for (int k = 0; k < static_cast<int>(first.port_size()); ++k) {
        const bool isData = k >= 2 && k < 2 + static_cast<int>(s.data.size());
        const Block& firstPin = *s.top->getBlock(kit.str("pin" + std::to_string(k)));
        const NumTypeSpec type =
            data && isData ? *data : NumTypeSpec(firstPin.getParam(kit.key(A_TYPE_PIN_TYPE)), kit.ctx);
        Wire& outer = kit.wire(topIn, kit.num(in + k));
        kit.pin(*s.top, outer, type, "pin" + std::to_string(in + k));
        kit.connect(outer, ref, k);
    }
    for (int k = 0; k < static_cast<int>(first.size()); ++k) kit.connect(kit.wire(ref, kit.num(k)), topOut, out + k);
    return ref;
}

inline Block& constant(Kit& kit, Model& m, const std::string& name, const PureValueRef& value,
                       const NumTypeSpec& type) {
    Block& c = kit.block(m, name, A_CONST_BLOCK);
    c.setParam(kit.key(A_CONST_VALUE), value);
    c.setParam(kit.key(A_CONST_TYPE), kit.type(type));
    return c;
}

inline Block& binary(Kit& kit, Model& m, const std::string& name, const StaticString& kind, Wire& a, Wire& b) {
    Block& op = kit.block(m, name, kind);
    kit.connect(a, op, 0);
    kit.connect(b, op, 1);
    return op;
}

// A FIR filter of `taps` taps over one s(4,12) input: a delay line, one
// constant coefficient and product per tap, and one adder of all products.
inline Subsystem buildFir(Kit& kit, int taps, bool packetBegin = false) {
    Subsystem s = makeSubsystem(kit, 1, NumTypeSpec::sfixed(4, 12), packetBegin);
    Model& m = *s.filt;
    Wire* tap = s.data[0];
    Block& sum = kit.block(m, "sum", A_ADD_BLOCK);
    for (int k = 0; k < taps; ++k) {
        const std::string n = std::to_string(k);
        if (k > 0) {
            Block& delay = kit.block(m, "z" + n, A_DELAY_BLOCK);
            delay.setParam(kit.key(A_DELAY_LENGTH), kit.num(1));
            kit.connect(*tap, delay, 0);
            tap = &kit.out(delay);
        }
        // Coefficients k - taps/2 in units of 2^-6.
        Block& c =
            constant(kit, m, "c" + n, NumberValue::fromInt64(k - taps / 2, 6, kit.ctx), NumTypeSpec::sfixed(4, 6));
        Block& product = binary(kit, m, "p" + n, A_MULT_BLOCK, *tap, kit.out(c));
        kit.connect(kit.out(product), sum, k);
    }
    s.result(kit, kit.out(sum));
    finish(kit, s);
    return s;
}

// Small operations of all kinds over inputs a, b (s(6,2)), c (u(5,0)) and
// d (s(10,3)): comparisons (of operands of different and of unsigned
// types), minimum and maximum, a multiplexer, an and-reduction, logic, a
// saturating cast, a bit selection and a table.
inline Subsystem buildMixed(Kit& kit) {
    Subsystem s = makeSubsystem(kit, 4, NumTypeSpec::sfixed(6, 2));
    Model& m = *s.filt;
    Block& cin = *s.channelIn;
    // c and d retyped behind the Channel In block.
    Wire& a = *s.data[0];
    Wire& b = *s.data[1];
    const auto retyped = [&](Wire& w, const std::string& name, const NumTypeSpec& type) -> Wire& {
        Block& cast = kit.block(m, name, A_CAST_BLOCK);
        cast.setParam(kit.key(A_CAST_OUTPUT_TYPE), kit.type(type));
        cast.setParam(kit.key(A_CAST_MODE), A_CAST_MODE_REINTERP.get(kit.ctx));
        kit.connect(w, cast, 0);
        return kit.out(cast);
    };
    (void)cin;
    Wire& c = retyped(*s.data[2], "asC", NumTypeSpec::ufixed(8, 0));
    Wire& d = retyped(*s.data[3], "asD", NumTypeSpec::sfixed(5, 3));
    Wire& c5 = kit.out(constant(kit, m, "k20", kit.num(200), NumTypeSpec::ufixed(8, 0)));
    Wire& c17 = kit.out(constant(kit, m, "k17", kit.num(170), NumTypeSpec::ufixed(8, 0)));
    Block& lt = binary(kit, m, "lt", A_CMP_LT_BLOCK, a, d);
    s.result(kit, kit.out(lt));
    s.result(kit, kit.out(binary(kit, m, "ge", A_CMP_GE_BLOCK, c, c5)));
    Block& mx = binary(kit, m, "mx", A_MAX_BLOCK, a, b);
    s.result(kit, kit.out(mx));
    s.result(kit, kit.out(binary(kit, m, "mn", A_MIN_BLOCK, c, c17)));
    Block& sel = kit.block(m, "sel", A_MUX_BLOCK);
    kit.connect(kit.out(lt), sel, kit.key(A_MUX_PORT_SELECT));
    kit.connect(kit.out(mx), sel, 0);
    kit.connect(b, sel, 1);
    s.result(kit, kit.out(sel));
    Block& andr = kit.block(m, "andr", A_AND_REDUCE_BLOCK);
    kit.connect(c, andr, 0);
    s.result(kit, kit.out(andr));
    s.result(kit, kit.out(binary(kit, m, "x", A_XOR_BLOCK, a, b)));
    Block& sum = binary(kit, m, "sum", A_ADD_BLOCK, a, d);
    Block& narrow = kit.block(m, "narrow", A_CAST_BLOCK);
    narrow.setParam(kit.key(A_CAST_OUTPUT_TYPE), kit.type(NumTypeSpec::sfixed(3, 1)));
    narrow.setParam(kit.key(A_CAST_MODE), A_CAST_MODE_CONVERT.get(kit.ctx));
    narrow.setParam(kit.key(A_CAST_SATURATE_MODE), A_SATURATE_SYM.get(kit.ctx));
    kit.connect(kit.out(sum), narrow, 0);
    s.result(kit, kit.out(narrow));
    Block& bits = kit.block(m, "bits", A_BIT_SELECT_BLOCK);
    bits.setParam(kit.key(A_BIT_SELECT_BIT_OFFSET), kit.num(2));
    bits.setParam(kit.key(A_BIT_SELECT_OUTPUT_TYPE), kit.type(NumTypeSpec::ufixed(3, 0)));
    kit.connect(c, bits, 0);
    s.result(kit, kit.out(bits));
    Block& table = kit.block(m, "table", A_LUT_BLOCK);
    TupleValue::Elements entries;
    for (int k = 0; k < 256; ++k) entries.push_back(NumberValue::get((k * 37) % 101 - 50, kit.ctx));
    table.setParam(kit.key(A_LUT_DATA), TupleValue::get(entries, kit.ctx));
    kit.connect(c, table, kit.key(A_LUT_PORT_ADDR));
    s.result(kit, kit.out(table));
    finish(kit, s);
    return s;
}

}  // namespace foldertest
