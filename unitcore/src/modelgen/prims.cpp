// Native builders of the accumulator, add-with-load, bit-gathering, decode,
// selected-comparison, constant-product, shift, ready and enable kinds. As
// in the other builders, each works out the block's exact value and leaves
// the fit into the output wire's type to Instance::drive.
#include <climits>

#include "fsdk/corevalues.h"
#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"
#include "modelgen/modelgen.h"
#include "netlist/owned.h"
#include "signalops/fixedconvert.h"
#include "unitcore/cells.h"
#include "unitcore/messages.h"
#include "unitcore/model.h"
#include "unitcore/signalops.h"
#include "unitcore/units.h"

namespace unitcore {
namespace modelgen {

using fsdk::Block;
using fsdk::PureValueRef;
using fsdk::StaticString;

namespace {

PureValueRef number(const Block& block, int n) { return fsdk::NumberValue::get(n, block.getContext()); }

// The exact signed constant of a finite number parameter.
Signal* numberConstant(CModel& model, const Block& block, const StaticString& name) {
    const fsdk::NumberValue* value = numberParam(block, name);
    if (!value || value->isSpecial()) badParameter(block, name);
    simulation::MPZ units;
    const int fraction = value->toUpscaledMPZ(units.value, true);
    const int width = static_cast<int>(mpz_sizeinbase(units.value, 2)) + 1;
    return constant(&model, FixedPoint::get(width, fraction, true), units);
}

// The sum of a and b, or the load value while the load control is non-zero.
// The floating-point decomposition rewrites a floating-point block into an
// adder and a multiplexer, moves its readers onto them and leaves the block
// behind with none: it has no hardware of its own.
void buildAddSLoad(Instance& instance, const Block& block) {
    if (instance.input(block, number(block, 0))->fp()) {
        const fsdk::Wire* out = block.getWire(key(block, fsdk::A_PRIM_WIRE_OUT));
        if (out && out->port_size() > 0) unsupportedBlock(block);
        return;
    }
    Signal* sum = add(instance.input(block, number(block, 0)), instance.input(block, number(block, 1)));
    Signal* load = OrR(instance.input(block, key(block, fsdk::A_ADD_SLOAD_PORT_LOAD_CTRL)));
    instance.drive(block, key(block, fsdk::A_PRIM_WIRE_OUT),
                   mux(sum, instance.input(block, key(block, fsdk::A_ADD_SLOAD_PORT_LOAD_VALUE)), load));
}

// Bit j of the result is the input's bit at the j-th listed position; a
// negative position counts from the top of the input word.
void buildChooseBits(Instance& instance, const Block& block) {
    Signal* x = integerView(instance.input(block, 0));
    const fsdk::ValueRefBase<const fsdk::Value> listed = block.getParam(key(block, fsdk::A_CHOOSE_BITS_BIT_OFFSETS));
    std::vector<const fsdk::NumberValue*> positions;
    if (const auto* tuple = dynamic_cast<const fsdk::TupleValue*>(listed.get_ptr())) {
        for (const auto& entry : *tuple) positions.push_back(dynamic_cast<const fsdk::NumberValue*>(entry.get_ptr()));
    } else {
        positions.push_back(dynamic_cast<const fsdk::NumberValue*>(listed.get_ptr()));
    }
    std::vector<Signal*> bits;
    for (const fsdk::NumberValue* position : positions) {
        if (!position || position->isSpecial()) badParameter(block, fsdk::A_CHOOSE_BITS_BIT_OFFSETS);
        int at = position->toInt();
        if (at < 0) at += x->width();
        if (at < 0 || at >= x->width()) badParameter(block, fsdk::A_CHOOSE_BITS_BIT_OFFSETS);
        bits.push_back(of(x, at));
    }
    if (bits.empty()) badParameter(block, fsdk::A_CHOOSE_BITS_BIT_OFFSETS);
    instance.drive(block, key(block, fsdk::A_PRIM_WIRE_OUT), bits.size() == 1 ? bits[0] : conc(bits), true);
}

// The input times the constant, exactly.
// A floating-point input times the constant as given, rounded once into
// the output's format: the layer's constant multiplier.
void buildConstMult(Instance& instance, const Block& block) {
    Signal* x = instance.input(block, 0);
    if (!x->fp()) {
        Signal* c = numberConstant(instance.model(), block, fsdk::A_CONST_VALUE);
        instance.drive(block, key(block, fsdk::A_PRIM_WIRE_OUT), mult(x, c));
        return;
    }
    const fsdk::NumberValue* value = numberParam(block, fsdk::A_CONST_VALUE);
    const fsdk::Wire* out = block.getWire(key(block, fsdk::A_PRIM_WIRE_OUT));
    if (!value) badParameter(block, fsdk::A_CONST_VALUE);
    if (!out) return;
    Signal* target = instance.signalOf(*out);
    const FloatingPoint* format = target->fp();
    if (!format) badParameter(block, fsdk::A_BLOCK_TYPE);
    CModel& model = instance.model();
    auto* unit = new CFPConstMult(&model, model.CreateLocalName("constMult", Instance::pathOf(block)),
                                  static_cast<unsigned>(format->exp()), static_cast<unsigned>(format->frac()),
                                  exactValue(*value));
    unit->getInPort(CFPConstMult::I_X).connect(x->net());
    unit->getInPort(CFPConstMult::I_X).setType(x->type());
    unit->getOutPort(CFPConstMult::O_R).connect(target->net());
    unit->getOutPort(CFPConstMult::O_R).setType(target->type());
}

// Match: the address bits from "decodeLowBit" to "decodeHighBit" (the whole
// word without them) equal "decodeAddress". The write enable passes while
// the address matches.
void buildDecode(Instance& instance, const Block& block) {
    Signal* address = integerView(instance.input(block, key(block, fsdk::A_DECODE_PORT_ADDR)));
    const auto bitOr = [&](const StaticString& name, int absent) {
        return block.getParam(key(block, name)).valid() ? wholeParam(block, name, INT_MIN) : absent;
    };
    const int low = bitOr(fsdk::A_DECODE_LOW_BIT, 0);
    const int high = bitOr(fsdk::A_DECODE_HIGH_BIT, address->width() - 1);
    if (low < 0 || low >= address->width()) badParameter(block, fsdk::A_DECODE_LOW_BIT);
    if (high < low || high >= address->width()) badParameter(block, fsdk::A_DECODE_HIGH_BIT);
    Signal* field = range(address, high, low, Unsigned(high - low + 1));
    Signal* match =
        compareEQ(field, constant(&instance.model(), Signed(64), wholeParam(block, fsdk::A_DECODE_ADDRESS, INT_MIN)));
    Signal* enable = OrR(instance.input(block, key(block, fsdk::A_DECODE_PORT_WREN)));
    if (block.getWire(key(block, fsdk::A_DECODE_WIRE_MATCH)))
        instance.drive(block, key(block, fsdk::A_DECODE_WIRE_MATCH), match);
    if (block.getWire(key(block, fsdk::A_DECODE_WIRE_WREN)))
        instance.drive(block, key(block, fsdk::A_DECODE_WIRE_WREN), And(match, enable));
}

// The sum of the products of inputs 2k and 2k + 1.
void buildScalarProduct(Instance& instance, const Block& block) {
    const int count = Instance::inputCount(block);
    if (count < 2 || count % 2 != 0) badParameter(block, fsdk::A_MULT_TYPE);
    std::vector<Signal*> products;
    for (int k = 0; k < count; k += 2)
        products.push_back(mult(instance.input(block, number(block, k)), instance.input(block, number(block, k + 1))));
    instance.drive(block, key(block, fsdk::A_PRIM_WIRE_OUT), products.size() == 1 ? products[0] : add(products));
}

// A comparison chosen by the select: 0 a < b, 1 a <= b, 2 a = b, 3 a >= b,
// 4 a > b, any other value a != b.
void buildCompareCtrl(Instance& instance, const Block& block) {
    Signal* select = instance.input(block, key(block, fsdk::A_COMPARE_PORT_SELECT));
    Signal* a = instance.input(block, number(block, 0));
    Signal* b = instance.input(block, number(block, 1));
    Signal* const relations[] = {compareLT(a, b), compareLTE(a, b), compareEQ(a, b), compareGTE(a, b), compareGT(a, b)};
    Signal* result = compareNE(a, b);
    for (int k = 4; k >= 0; --k)
        result = mux(result, relations[k], compareEQ(select, constant(&instance.model(), Signed(64), k)));
    instance.drive(block, key(block, fsdk::A_PRIM_WIRE_OUT), result);
}

// The input times 2 to the power of the distance (left) or divided by it
// (right, and the sign-shifting special right): the same pattern with the
// binary point moved. A negative distance shifts the other way.
void buildRawShift(Instance& instance, const Block& block) {
    Signal* x = instance.input(block, 0);
    const FixedPoint* format = x->fxp();
    const int distance = wholeParam(block, fsdk::A_RAW_SHIFT_VALUE, INT_MIN);
    if (!format) badParameter(block, fsdk::A_RAW_SHIFT_MODE);
    const bool left = block.getParam(key(block, fsdk::A_RAW_SHIFT_MODE)) == key(block, fsdk::A_RAW_SHIFT_MODE_LEFT);
    const int up = left ? distance : -distance;
    instance.drive(block, key(block, fsdk::A_PRIM_WIRE_OUT),
                   reinterpret(x, FixedPoint::get(format->width(), format->fraction() - up, format->sign())));
}

// A register of `type` reset to 0 whose next state is driven later, once
// the logic that feeds it back exists.
struct Feedback {
    Signal* next;
    Signal* held;
};
Feedback feedback(CModel& model, const Type* type, const std::string& what, const std::string& base) {
    Signal* next = new Signal(type, new CNet(&model), model.CreateLocalName(what + "_next", base), "");
    CellParams params;
    params.entries.emplace_back();
    auto* cell = new CCell(&model, model.CreateLocalName(what, base), CellKind::Register, std::move(params),
                           {next->net()}, type, nullptr);
    return {next, new Signal(type, cell->getOutput(), cell->GetName(), "")};
}

// Whether the base-2 exponent of an IEEE pattern (floor of log2 of its
// magnitude, exact for subnormals) lies above `bound` and below `bound`;
// zero and not-a-number count as the lowest exponent, infinities as the
// highest.
struct ExponentTest {
    Signal* above;
    Signal* below;
};
ExponentTest exponentTest(CModel& model, Signal* x, const FloatingPoint& format, int bound) {
    const int wE = format.exp(), wF = format.frac();
    const SINT bias = (SINT(1) << (wE - 1)) - 1;
    Signal* bits = integerView(x);
    Signal* exponent = range(bits, wE + wF - 1, wF, Unsigned(wE));
    Signal* fraction = range(bits, wF - 1, 0, Unsigned(wF));
    Signal* special = AndR(exponent);
    Signal* subnormal = NOrR(exponent);
    Signal* fractionZero = NOrR(fraction);
    // Normal: e - bias; subnormal: -bias - (leading zeros of the fraction).
    Signal* normalExp = sub(exponent, constant(&model, Signed(64), bias));
    Signal* subnormalExp = sub(constant(&model, Signed(64), -bias), lzc(fraction));
    Signal* value = mux(normalExp, subnormalExp, subnormal);
    Signal* limit = constant(&model, Signed(64), bound);
    Signal* infinite = And(special, fractionZero);
    Signal* lowest = Or(And(subnormal, fractionZero), And(special, inv(fractionZero)));
    return {Or(infinite, And(inv(Or(special, lowest)), compareGT(value, limit))),
            Or(lowest, And(inv(special), compareLT(value, limit)))};
}

// A floating-point accumulator: a non-zero load control starts the running
// sum from the input, otherwise the input is added to it; the output and
// the flags include this cycle's input. The flags are sticky and a load
// clears them: input overflow (an input exponent above "accMSB", which
// freezes the accumulator overflow), input underflow (below "accLSB"),
// accumulator overflow (the sum's exponent above "accMaxMSB"). The output
// is written as the simulation writes a float result.
void buildAccumulator(Instance& instance, const Block& block) {
    Signal* x = instance.input(block, number(block, 0));
    const FloatingPoint* format = x->fp();
    if (!format) unsupportedBlock(block);
    const int lsb = wholeParam(block, fsdk::A_ACC_LSB, INT_MIN), msb = wholeParam(block, fsdk::A_ACC_MSB, INT_MIN),
              maxMsb = wholeParam(block, fsdk::A_ACC_MAXMSB, INT_MIN);
    if (!(lsb < msb)) badParameter(block, fsdk::A_ACC_LSB);
    if (!(msb <= maxMsb)) badParameter(block, fsdk::A_ACC_MAXMSB);

    CModel& model = instance.model();
    const std::string base = Instance::pathOf(block);
    Signal* load = OrR(instance.input(block, number(block, 1)));
    const Feedback acc = feedback(model, x->type(), "acc", base);
    const Feedback inOver = feedback(model, Boolean(), "xoverflow", base);
    const Feedback inUnder = feedback(model, Boolean(), "xunderflow", base);
    const Feedback accOver = feedback(model, Boolean(), "overflow", base);

    Signal* sum = mux(fpAdd(x, acc.held), x, load);
    const ExponentTest input = exponentTest(model, x, *format, msb);
    Signal* over = mux(Or(inOver.held, input.above), input.above, load);
    Signal* under = Or(And(inUnder.held, inv(load)), exponentTest(model, x, *format, lsb).below);
    Signal* accAbove = exponentTest(model, sum, *format, maxMsb).above;
    Signal* accFlag = mux(mux(Or(accOver.held, accAbove), accOver.held, over), zero(&model), load);
    instance.drive(acc.next, sum, true);
    instance.drive(inOver.next, over);
    instance.drive(inUnder.next, under);
    instance.drive(accOver.next, accFlag);

    instance.drive(block, key(block, fsdk::A_PRIM_WIRE_OUT), withFlushedSubnormal(sum), true);
    const std::pair<const StaticString*, Signal*> flags[] = {{&fsdk::A_ACC_WIRE_XOVERFLOW, over},
                                                             {&fsdk::A_ACC_WIRE_XUNDERFLOW, under},
                                                             {&fsdk::A_ACC_WIRE_OVERFLOW, accFlag}};
    for (const auto& flag : flags)
        if (block.getWire(key(block, *flag.first))) instance.drive(block, key(block, *flag.first), flag.second);
}

// The enable blocks. Generated models run every cycle: their registers
// have no clock enable and the models no global enable input, so the
// source gives the model's enable, its constant one (VCC). The sink gives
// input 0 as a flag: 1 for any non-zero pattern, for a floating-point
// input any non-zero value (so -0 gives 0, NaN 1), and 1 without an input.
// The sink is built whether or not anything reads it, as the kit keeps it
// alive while it has that input.
void buildEnableSource(Instance& instance, const Block& block) {
    CModel& model = instance.model();
    instance.drive(block, key(block, fsdk::A_PRIM_WIRE_OUT), makeOwned<Signal>(Boolean(), model.GetVCC(), "VCC", ""));
}

void buildEnableSink(Instance& instance, const Block& block) {
    Signal* flag = one(&instance.model());
    if (block.getPort(number(block, 0))) {
        Signal* x = instance.input(block, number(block, 0));
        flag = OrR(x->fp() ? range(x, x->width() - 2, 0) : x);
    }
    instance.drive(block, key(block, fsdk::A_PRIM_WIRE_OUT), flag);
}

}  // namespace

void addPrimitiveNatives(NativeTable& table) {
    table.add(fsdk::A_ACC_BLOCK, buildAccumulator, Ports::FloatToo);
    table.add(fsdk::A_ADD_SLOAD_BLOCK, buildAddSLoad, Ports::FloatToo);
    table.add(fsdk::A_CHOOSE_BITS_BLOCK, buildChooseBits, Ports::FixedOnly);
    table.add(fsdk::A_COMPARECTRL_BLOCK, buildCompareCtrl, Ports::FixedOnly);
    table.add(fsdk::A_CONSTMULT_BLOCK, buildConstMult, Ports::FloatToo);
    table.add(fsdk::A_DECODE_BLOCK, buildDecode, Ports::FixedOnly);
    table.add(fsdk::A_RAW_SHIFT_BLOCK, buildRawShift, Ports::FixedOnly);
    table.add(fsdk::A_SCALAR_PRODUCT_BLOCK, buildScalarProduct, Ports::FixedOnly);
    // A scalar joins into itself; the kit unrolls vector joins first.
    table.add(
        fsdk::A_BIT_JOIN_REDUCE_BLOCK, [](Instance& i, const Block& b) { i.drive(b, 0, i.input(b, 0)); },
        Ports::FixedOnly);
    // A constant one, as the kit makes every ready signal before generation.
    table.add(
        fsdk::A_READY_BLOCK, [](Instance& i, const Block& b) { i.drive(b, 0, one(&i.model())); }, Ports::FixedOnly);
    table.add(fsdk::A_ENABLE_SRC_BLOCK, buildEnableSource, Ports::FixedOnly);
    table.add(fsdk::A_ENABLE_SINK_BLOCK, buildEnableSink, Ports::FloatToo);
}

}  // namespace modelgen
}  // namespace unitcore
