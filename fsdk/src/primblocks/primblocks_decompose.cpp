// Composite primitives rebuilt from plainer ones: demultiplexer registers,
// fused add-subtract, saturation, positive difference, multiplication by a
// power of two, magnitude minimum and maximum, the floating-point
// classifier, absolute value, minimum and maximum.
#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"
#include "primblocks_network.h"
#include "primblocks_rewrite.h"

namespace fsdk {

using internal::prim::bitSelect;
using internal::prim::boolType;
using internal::prim::constant;
using internal::prim::current;
using internal::prim::Network;
using internal::prim::number;
using internal::prim::numberKey;
namespace prim = internal::prim;
using internal::prim::resultOf;
using internal::prim::valueOf;

namespace {

// A block of the kind under the rewritten block's own name with inputs 0,
// 1, ... on the wires.
Block& operation(Network& network, const StaticString& kind, std::initializer_list<Wire*> inputs) {
    Block& made = network.add(kind);
    int n = 0;
    // Ports are numbered in list order, so the order matters for the comparisons and subtractions
    // built here: {y, x} on a less-than block asks y < x, and {x, y} on a subtraction gives x - y.
    for (Wire* input : inputs) made.setParam(number(n++), *input);
    return made;
}

// A select of 0 passes in0 and a select of 1 passes in1, so callers put the value for a false
// condition first. The block is handed in already added, which lets the caller choose whether it
// has a name.
Block& multiplexer(Block& made, Wire& select, Wire& in0, Wire& in1) {
    made[A_MUX_PORT_SELECT] = select;
    made.setParam(number(0), in0);
    made.setParam(number(1), in1);
    return made;
}

// The low bits are dropped, so shifting a value of k bits by k - 1 leaves just its top bit. The
// distance is 64 bits wide because the power-of-two rewrite passes a bias as large as 2^30.
Block& rawShiftRight(Block& made, std::int64_t distance, Wire& source) {
    made[A_RAW_SHIFT_MODE] = A_RAW_SHIFT_MODE_SPECIAL_RIGHT;
    made[A_RAW_SHIFT_VALUE] = prim::integer(distance);
    made.setParam(number(0), source);
    return made;
}

// The bits are kept and only read as another type, with no rounding or saturation. This is how a
// one-bit field becomes a boolean that logic blocks can take.
Block& reinterpret(Block& made, const NumTypeSpec& type, Wire& source) {
    made[A_CAST_MODE] = A_CAST_MODE_REINTERP;
    made[A_CAST_OUTPUT_TYPE] = valueOf(type);
    made.setParam(number(0), source);
    return made;
}

}  // namespace

// ------------------------------------------------------- demultiplexer

void DemuxDecomposeHandler::decompose(Block& block, GlobalTypePass& types, const RefChain& refChain) const {
    Network network(block, types, refChain);
    // The returned wires are not needed, since the ports are read from the block itself further
    // down. The calls make the three inputs part of what complete() answers for.
    network.input(A_PORT_CHANNEL);
    network.input(A_PORT_VALID);
    network.input(A_DEMUX_PORT_DATA);
    // Only numbered outputs are rebuilt: another output that feeds anything
    // would lose its driver with the block.
    std::vector<std::pair<int, Wire*>> outputs;
    // All outputs are examined before the first block is added, so a refusal on the last wire
    // cannot leave some outputs rebuilt and others not.
    for (Wire& wire : block) {
        int n;
        if (numberKey(wire.getName(), n))
            outputs.emplace_back(n, &wire);
        else if (wire.port_size() != 0)
            network.refuse(prim::unexpectedOutput(wire.getName()));
    }
    if (!network.complete()) return;

    // The type is read while the old block still holds its data port, and is shared by the pins of
    // all outputs.
    const PureValueRef dataType = types.getType(block.getPort(A_DEMUX_PORT_DATA), refChain);
    for (const auto& output : outputs) {
        // The output's own name is part of the tuple, because each output gets its own decoder,
        // multiplexer, delay and pin, and the role alone would repeat from one output to the next.
        const auto name = [&](const char* role) {
            return PureTupleValue::get(block.getName(), output.second->getName(), StringValue::get(role, current()),
                                       current());
        };
        Block& decoder = network.add(A_DECODE_BLOCK, name("decoder"));
        Block& mux = network.add(A_MUX_BLOCK, name("mux"));
        Block& feedback = network.add(A_DELAY_BLOCK, name("feedback"));
        // The decoder compares the channel with this output's number and is gated by valid. With
        // channel 2 and valid set, only output 2 takes new data and the others hold theirs.
        decoder[A_DECODE_ADDRESS] = number(output.first);
        decoder[A_DECODE_PORT_ADDR] = block[A_PORT_CHANNEL];
        decoder[A_DECODE_PORT_WREN] = block[A_PORT_VALID];
        mux[A_MUX_PORT_SELECT] = *Wire::create(decoder, A_DECODE_WIRE_WREN);
        // Multiplexer and delay form a loop: input 0 is the multiplexer's own result one step
        // earlier, input 1 the new data. Both blocks must therefore exist before either is wired.
        mux.setParam(number(0), resultOf(feedback));
        mux[number(1)] = block[A_DEMUX_PORT_DATA];
        feedback[A_DELAY_LENGTH] = number(1);
        Wire& held = resultOf(mux);
        feedback.setParam(number(0), held);
        // Readers get the multiplexer's result, not the delay's, so new data shows on the output
        // in the same step in which it is accepted.
        output.second->replace(held);
        // The held wire depends on itself through the delay, so its type is stated outright as
        // that of the data input.
        Block& pin = network.add(A_TYPE_PIN_BLOCK, name("typePin"));
        pin[A_TYPE_PIN_TYPE] = dataType;
        pin.setParam(number(0), held);
    }
    // This must come after the loop, since each pass reads the channel, valid and data ports from
    // the block. A block without numbered outputs arrives here with nothing built and is just
    // removed.
    delete &block;
}

// ------------------------------------------- sums, clamps and differences

void AddSubFusedDecomposeHandler::decompose(Block& block, GlobalTypePass& types, const RefChain& refChain) const {
    Network network(block, types, refChain);
    Wire* sum = network.output(A_PRIM_WIRE_OUT);
    Wire* difference = network.output(A_PRIM_WIRE_AUX);
    Wire* in0 = network.input(0);
    Wire* in1 = network.input(1);
    // Floating-point sums keep the fused block. The test comes before anything is added, so the
    // block is left as it was.
    if (!network.complete() || network.typeOf(*sum).isFloat()) return;
    Wire& added = resultOf(operation(network, A_ADD_BLOCK, {in0, in1}));
    Wire& subtracted = resultOf(operation(network, A_SUB_BLOCK, {in0, in1}));
    sum->replace(added);
    difference->replace(subtracted);
    delete &block;
}

void SaturateDecomposeHandler::decompose(Block& block, GlobalTypePass& types, const RefChain& refChain) const {
    Network network(block, types, refChain);
    Wire* out = network.output(A_PRIM_WIRE_OUT);
    Wire* in0 = network.input(0);
    Wire* in1 = network.input(1);
    Wire* in2 = network.input(2);
    if (!network.complete()) return;
    // Input 1 is the upper limit and input 2 the lower. With limits 7 and 0, an input of 9 becomes
    // 7 and then stays 7, while -3 stays -3 and then becomes 0. The lower limit is applied last,
    // so it wins if the limits cross.
    Wire& below = resultOf(operation(network, A_MIN_BLOCK, {in0, in1}));
    out->replace(resultOf(operation(network, A_MAX_BLOCK, {&below, in2})));
    delete &block;
}

void DimDecomposeHandler::decompose(Block& block, GlobalTypePass& types, const RefChain& refChain) const {
    Network network(block, types, refChain);
    Wire* out = network.output(A_PRIM_WIRE_OUT);
    Wire* x = network.input(0);
    Wire* y = network.input(1);
    if (!network.complete() || !network.typeOf(*out).isFixed()) return;
    // The operands are swapped to ask x > y. For x = 5, y = 3 the select is 1 and the difference 2
    // passes; for x = 3, y = 5, or for equal inputs, it is 0 and the constant zero passes.
    Wire& positive = resultOf(operation(network, A_CMP_LT_BLOCK, {y, x}));
    Wire& zero = resultOf(constant(network.add(A_CONST_BLOCK), boolType(), number(0)));
    Wire& difference = resultOf(operation(network, A_SUB_BLOCK, {x, y}));
    out->replace(resultOf(multiplexer(network.add(A_MUX_BLOCK), positive, zero, difference)));
    delete &block;
}

// ------------------------------------------- multiplication by 2^n

void MultPow2DecomposeHandler::decompose(Block& block, GlobalTypePass& types, const RefChain& refChain) const {
    Network network(block, types, refChain);
    Wire* out = network.output(A_PRIM_WIRE_OUT);
    Wire* x = network.input(0);
    Wire* n = network.input(1);
    if (!network.complete()) return;
    const NumTypeSpec result = network.typeOf(*out);
    if (result.isFloat()) return;
    const NumTypeSpec amount = network.typeOf(*n);
    const NumTypeSpec data = network.typeOf(*x);
    const std::int64_t k = amount.fixedBits();
    // A signed amount is biased by 2^(k-1) and the data widened by as many
    // integer bits, which must stay a 32-bit width.
    NumTypeSpec widened = data;
    if (amount.isSigned()) {
        // Checked before any shift by k - 1, which would be undefined for k = 0. At k = 31 the
        // bias is 2^30, the largest that is allowed.
        const bool usable = k >= 1 && k <= 31;
        if (usable)
            prim::setFixedBitsChecked(widened, std::int64_t(data.intBits()) + (std::int64_t(1) << (k - 1)),
                                      data.fracBits());
        // Each rejection names the input at fault: the amount when its width is out of range, the
        // data when adding the bias to its integer bits gives no valid fixed-point type.
        if (!usable)
            network.reject(number(1), amount);
        else if (!widened.isFixed())
            network.reject(number(0), data);
        if (!network.complete()) return;
    }

    // Added only after the last early return for an unsuitable type, so a rejected block leaves no
    // stray shifter behind.
    Block& shifter = network.add(A_BARREL_LEFT_BLOCK);
    // An unsigned amount can only shift left, so the barrel shifter alone does the work, without
    // bias or widening.
    if (!amount.isSigned()) {
        shifter.setParam(number(0), *x);
        shifter[A_BARREL_PORT_SHIFT] = *n;
        out->replace(resultOf(shifter));
        delete &block;
        return;
    }
    // Adding 2^(k-1) turns the signed range into one that starts at 0, so a left shifter can serve
    // both directions. For k = 4, amounts -8 to 7 become 0 to 15.
    const std::int64_t bias = std::int64_t(1) << (k - 1);
    Wire& signBit = resultOf(rawShiftRight(network.add(A_RAW_SHIFT_BLOCK), k - 1, *n));
    Wire& sign = resultOf(reinterpret(network.add(A_CAST_BLOCK), boolType(), signBit));
    Wire& notNegative = resultOf(operation(network, A_NOT_BLOCK, {&sign}));
    Wire& lowBits =
        resultOf(reinterpret(network.add(A_CAST_BLOCK), NumTypeSpec::ufixed(static_cast<int>(k - 1), 0), *n));
    // Inverting the sign bit adds the bias without an adder. The low bits come first in the join
    // and the inverted sign goes on top: -3 in four bits is 1101, which becomes 0101, or 5, and
    // that is -3 + 8.
    Wire& biased = resultOf(operation(network, A_BIT_JOIN_BLOCK, {&lowBits, &notNegative}));
    Wire& wide = resultOf(reinterpret(network.add(A_CAST_BLOCK), widened, *x));
    shifter.setParam(number(0), wide);
    shifter[A_BARREL_PORT_SHIFT] = biased;
    Wire& shifted = resultOf(shifter);
    // Takes the bias back out. For an amount of -3 with k = 4, the data goes 5 places left and
    // then 8 right, a net 3 to the right; for 2 it goes 10 left and 8 right, a net 2 to the left.
    Wire& unbiased = resultOf(rawShiftRight(network.add(A_RAW_SHIFT_BLOCK), bias, shifted));
    out->replace(resultOf(reinterpret(network.add(A_CAST_BLOCK), result, unbiased)));
    delete &block;
}

// ----------------------------------------------- magnitude min and max

namespace {

// The input of smaller (magnitude minimum) or larger magnitude: the
// multiplexer passes b when |b| < |a| or, on a tie, when the tie-break
// input (b, or a for the maximum) is negative.
void decomposeMagnitude(Block& block, GlobalTypePass& types, const RefChain& refChain, bool maximum) {
    Network network(block, types, refChain);
    Wire* out = network.output(A_PRIM_WIRE_OUT);
    Wire* a = network.input(0);
    Wire* b = network.input(1);
    if (!network.complete() || !network.typeOf(*out).isFixed()) return;
    // The choice makes ties follow the signed order. With 3 and -3 in either order, the minimum
    // gives -3 and the maximum gives 3.
    Wire* tieBreak = maximum ? a : b;
    const NumTypeSpec tieType = network.typeOf(*tieBreak);

    Wire& magnitudeA = resultOf(operation(network, A_ABS_BLOCK, {a}));
    Wire& magnitudeB = resultOf(operation(network, A_ABS_BLOCK, {b}));
    // The comparison is strict, so equal magnitudes alone leave the select at 0 and pass a.
    Wire* passB = &resultOf(maximum ? operation(network, A_CMP_LT_BLOCK, {&magnitudeA, &magnitudeB})
                                    : operation(network, A_CMP_LT_BLOCK, {&magnitudeB, &magnitudeA}));
    // An unsigned tie-break input is never negative, so the strict comparison is already the full
    // answer and the extra logic is left out.
    if (tieType.isSigned()) {
        Wire& tie = resultOf(operation(network, A_CMP_EQ_BLOCK, {&magnitudeA, &magnitudeB}));
        // In a signed fixed-point value the top bit, at offset width - 1, is the sign: bit 7 of an
        // 8-bit input.
        Wire& negative =
            resultOf(bitSelect(network.add(A_BIT_SELECT_BLOCK), tieType.fixedBits() - 1, boolType(), *tieBreak));
        Wire& negativeTie = resultOf(operation(network, A_AND_BLOCK, {&tie, &negative}));
        passB = &resultOf(operation(network, A_OR_BLOCK, {passB, &negativeTie}));
    }
    out->replace(resultOf(multiplexer(network.add(A_MUX_BLOCK), *passB, *a, *b)));
    delete &block;
}

}  // namespace

void MagMinDecomposeHandler::decompose(Block& block, GlobalTypePass& types, const RefChain& refChain) const {
    decomposeMagnitude(block, types, refChain, false);
}

void MagMaxDecomposeHandler::decompose(Block& block, GlobalTypePass& types, const RefChain& refChain) const {
    decomposeMagnitude(block, types, refChain, true);
}

// -------------------------------------------- floating-point classifier

void FloatClassifierDecomposeHandler::decompose(Block& block, GlobalTypePass& types, const RefChain& refChain) const {
    Network network(block, types, refChain);
    Wire* x = network.input(0);
    Wire* zeroOut = network.output(A_FPCLASS_WIRE_ZERO);
    Wire* signOut = network.output(A_FPCLASS_WIRE_SIGN);
    Wire* infOut = network.output(A_FPCLASS_WIRE_INF);
    Wire* nanOut = network.output(A_FPCLASS_WIRE_NAN);
    if (!network.complete()) return;
    // The fields of a floating-point input, the all-ones exponent formed in
    // 64 bits.
    const NumTypeSpec value = network.typeOf(number(0));
    const int wE = value.exponentWidth(), wF = value.significandWidth();
    // The exponent limit of 62 keeps 2^wE within a signed 64-bit integer when the all-ones pattern
    // is formed below.
    if (!value.isFloat() || wE < 1 || wE > 62 || wF < 1) network.reject(number(0), value);
    if (!network.complete()) return;

    const NumTypeSpec exponentField = NumTypeSpec::ufixed(wE, 0), significandField = NumTypeSpec::ufixed(wF, 0);
    // The layout from the low end is significand, exponent, sign. For wE = 8 and wF = 23 the
    // exponent starts at bit 23 and the sign is bit 31.
    Wire& exponent = resultOf(bitSelect(network.add(A_BIT_SELECT_BLOCK), wF, exponentField, *x));
    Wire& significand = resultOf(bitSelect(network.add(A_BIT_SELECT_BLOCK), 0, significandField, *x));
    Wire& sign = resultOf(bitSelect(network.add(A_BIT_SELECT_BLOCK), std::int64_t(wF) + wE, boolType(), *x));
    Wire& zeroExponent = resultOf(constant(network.add(A_CONST_BLOCK), exponentField, number(0)));
    Wire& exponentZero = resultOf(operation(network, A_CMP_EQ_BLOCK, {&exponent, &zeroExponent}));
    Wire& zeroSignificand = resultOf(constant(network.add(A_CONST_BLOCK), significandField, number(0)));
    Wire& significandZero = resultOf(operation(network, A_CMP_EQ_BLOCK, {&significand, &zeroSignificand}));
    // For wE = 8 this is 2^8 - 1 = 255. This exponent marks both infinity and NaN, and the
    // significand tells them apart: zero for infinity, anything else for NaN.
    Wire& onesExponent =
        resultOf(constant(network.add(A_CONST_BLOCK), exponentField, prim::integer((std::int64_t(1) << wE) - 1)));
    Wire& exponentOnes = resultOf(operation(network, A_CMP_EQ_BLOCK, {&exponent, &onesExponent}));
    Wire& infinity = resultOf(operation(network, A_AND_BLOCK, {&exponentOnes, &significandZero}));
    Wire& significandSet = resultOf(operation(network, A_NOT_BLOCK, {&significandZero}));
    Wire& notANumber = resultOf(operation(network, A_AND_BLOCK, {&exponentOnes, &significandSet}));
    // The zero output looks at the exponent alone, so subnormal inputs, whose significand is not
    // zero, are reported as zero too.
    zeroOut->replace(exponentZero);
    signOut->replace(sign);
    infOut->replace(infinity);
    nanOut->replace(notANumber);
    delete &block;
}

// ---------------------------------------- absolute value, min and max

void AbsDecomposeHandler::decompose(Block& block, GlobalTypePass& types, const RefChain& refChain) const {
    Network network(block, types, refChain);
    Wire* out = network.output(A_PRIM_WIRE_OUT);
    Wire* x = network.input(0);
    if (!network.complete()) return;
    const NumTypeSpec input = network.typeOf(*x);
    // Floating-point inputs, and those whose type is not a known fixed-point one, keep their
    // block.
    if (!input.isFixed()) return;
    if (!input.isSigned()) {
        // Its own magnitude; the block stays behind, feeding nothing.
        out->replace(*x);
        return;
    }
    Block& signBit = network.add(A_BIT_SELECT_BLOCK, network.role("signBit"));
    Wire& sign = resultOf(bitSelect(signBit, input.fixedBits() - 1, boolType(), *x));
    Block& negation = network.add(A_NEG_BLOCK, network.role("neg"));
    Wire& negated = resultOf(negation);
    negation.setParam(number(0), *x);
    Block& mux = network.add(A_MUX_BLOCK, network.role("mux"));
    out->replace(resultOf(mux));
    // The sign selects the negated input: -5 has its top bit set and gives 5, while 5 passes
    // unchanged.
    multiplexer(mux, sign, *x, negated);
    delete &block;
}

namespace {

// A multiplexer that passes b when the comparison of a with b holds; the
// block stays behind, feeding nothing.
void decomposeChoice(Block& block, GlobalTypePass& types, const RefChain& refChain, const StaticString& passB) {
    // The kind passed in decides between minimum and maximum; the wiring is the same for both,
    // with a on port 0 of the comparison and of the multiplexer.
    Network network(block, types, refChain);
    Wire* out = network.output(A_PRIM_WIRE_OUT);
    Wire* a = network.input(0);
    Wire* b = network.input(1);
    if (!network.complete() || !network.typeOf(*out).isFixed()) return;
    // Despite its role name, this block's result is the whole comparison of a with b, not a bit
    // taken from a value.
    Block& comparison = network.add(passB, network.role("signBit"));
    Wire& select = resultOf(comparison);
    comparison.setParam(number(0), *a);
    comparison.setParam(number(1), *b);
    Block& mux = network.add(A_MUX_BLOCK, network.role("mux"));
    out->replace(resultOf(mux));
    multiplexer(mux, select, *a, *b);
}

}  // namespace

void MinDecomposeHandler::decompose(Block& block, GlobalTypePass& types, const RefChain& refChain) const {
    // a >= b passes b: for 2 and 5 the select is 0 and 2 passes, for 5 and 2 it is 1 and again 2
    // passes.
    decomposeChoice(block, types, refChain, A_CMP_GE_BLOCK);
}

void MaxDecomposeHandler::decompose(Block& block, GlobalTypePass& types, const RefChain& refChain) const {
    // a < b passes b, so 2 and 5 give 5; on a tie a passes, which is the same value.
    decomposeChoice(block, types, refChain, A_CMP_LT_BLOCK);
}

}  // namespace fsdk
