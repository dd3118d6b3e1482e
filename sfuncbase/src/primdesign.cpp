// A primitive block's design attributes. The type attribute takes the
// output's compiled type: its element type, except where the kind's type
// inference records the attribute as it stands (a conversion, a bit field),
// where it carries the signal's shape too, so that a vector stays a vector.
// Dialog values become numbers, rolled vectors (one element per signal
// element, which vector unrolling hands out) or tables (one entry per
// address).
#include "primdesign.h"

#include "sfuncbase/primblock.h"

#include <fsdk/block.h>
#include <fsdk/corevalues.h>
#include <fsdk/globals.h>
#include <fsdk/primblocks_names.h>

#include <simulation/amath.h>
#include <simulation/rounding_ops.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace fsdk;

namespace {

PureValueRef number(double v, Context* ctx) { return NumberValue::get(v, ctx); }

// Element k of the value: a number, or a rolled complex pair.
PureValueRef elementOf(const MatrixParam& value, std::size_t k, Context* ctx) {
    const PureValueRef re = number(value.realData()[k], ctx);
    if (!value.isComplex()) return re;
    return PureTupleValue::get(A_COMPLEX_ROLL_TAG.get(ctx), re, number(value.imagData()[k], ctx), ctx);
}

// A number for one element, else a rolled vector of them all.
PureValueRef rolledOf(const MatrixParam& value, Context* ctx) {
    if (value.count() == 1) return elementOf(value, 0, ctx);
    PureTupleValue::Elements elements{A_VECTOR_ROLL_TAG.get(ctx)};
    for (std::size_t k = 0; k < value.count(); ++k) elements.push_back(elementOf(value, k, ctx));
    return PureTupleValue::get(elements, ctx);
}

// The entries of a table or memory, one per address: a row vector or a
// vector is one column, a matrix has a column per row entry (column-major),
// and an entry of several columns is a rolled vector of them. The addresses
// from the value's depth up to `size` hold `filler` in every column and
// part.
PureValueRef tableOf(const MatrixParam& value, Context* ctx, std::size_t size = 0, double filler = 0) {
    const std::size_t count = value.count();
    const bool oneColumn = value.dims().size() < 2 || value.cols() == count;
    const std::size_t depth = oneColumn ? count : value.rows();
    const std::size_t columns = depth ? count / depth : 0;
    const auto entryOf = [&](const auto& element) -> PureValueRef {
        if (columns == 1) return element(0);
        PureTupleValue::Elements row{A_VECTOR_ROLL_TAG.get(ctx)};
        for (std::size_t c = 0; c < columns; ++c) row.push_back(element(c * depth));
        return PureTupleValue::get(row, ctx);
    };
    PureTupleValue::Elements entries;
    for (std::size_t a = 0; a < depth; ++a)
        entries.push_back(entryOf([&](std::size_t k) { return elementOf(value, a + k, ctx); }));
    const PureValueRef fill = value.isComplex() ? PureTupleValue::get(A_COMPLEX_ROLL_TAG.get(ctx), number(filler, ctx),
                                                                      number(filler, ctx), ctx)
                                                : number(filler, ctx);
    for (std::size_t a = depth; a < size; ++a) entries.push_back(entryOf([&](std::size_t) { return fill; }));
    return PureTupleValue::get(entries, ctx);
}

// The unsigned integer addresses of at most this many bits that a table is
// given an entry for, each of them: the generated table reads such an
// address over its whole range.
constexpr int kFilledAddressBits = 12;

// How many entries a look-up table gives: one for every address of an
// unsigned integer address of up to kFilledAddressBits bits into a
// fixed-point output, else none beyond its value.
std::size_t filledSize(const TPrimBlock& block) {
    if (block.inputs().empty() || block.outputs().empty()) return 0;
    const NumTypeSpec address = block.inputs()[0]->elementType();
    if (!address.isFixed() || address.isSigned() || address.fracBits() != 0 ||
        address.fixedBits() > kFilledAddressBits || !block.outputs()[0]->elementType().isFixed())
        return 0;
    return std::size_t{1} << address.fixedBits();
}

// The number a look-up table gives at an address it has no entry for: the
// raw word of a read outside the table as the simulation's output port of
// the fixed-point type holds it.
double fillerOf(const NumTypeSpec& type) {
    const auto word =
        static_cast<std::int64_t>(simulation::fitWidth(simulation::kOutsideTable, type.fixedBits(), type.isSigned()));
    return std::ldexp(static_cast<double>(word), -type.fracBits());
}

// A plain tuple of the values, for a list the kind reads as one setting.
PureValueRef listOf(const MatrixParam& value, Context* ctx) {
    PureTupleValue::Elements elements;
    for (std::size_t k = 0; k < value.count(); ++k) elements.push_back(elementOf(value, k, ctx));
    return PureTupleValue::get(elements, ctx);
}

// Row r of a matrix, a plain tuple of its columns.
PureValueRef rowOf(const MatrixParam& value, std::size_t r, Context* ctx) {
    PureTupleValue::Elements columns;
    for (std::size_t c = 0; c < value.cols(); ++c)
        columns.push_back(number(value.realData()[r + c * value.rows()], ctx));
    return PureTupleValue::get(columns, ctx);
}

// The coefficient banks of a polynomial: consecutive groups of rows, one
// bank each; a row holds a polynomial's coefficients from the constant
// term up. With one row a bank, every element evaluates the banks' rows;
// with a row per element, element e takes row e of each bank, and the banks
// become a rolled vector of the elements' own.
void setPolynomialBanks(const TPrimBlock& block, Block& design, Context* ctx) {
    const MatrixParam& value = block.getValue();
    const int banks = block.getBankCount();
    design.setParam(A_POLYNOMIAL_BANKS.get(ctx), number(banks, ctx));
    if (banks < 1 || value.count() == 0) return;  // no banks: the simulation refuses the block
    const std::size_t perBank = value.rows() / static_cast<std::size_t>(banks);
    const auto banksOf = [&](std::size_t element) {
        PureTupleValue::Elements rows;
        for (std::size_t m = 0; m < static_cast<std::size_t>(banks); ++m)
            rows.push_back(rowOf(value, m * perBank + element, ctx));
        return PureTupleValue::get(rows, ctx);
    };
    if (perBank == 1) {
        design.setParam(A_POLYNOMIAL_DATA.get(ctx), banksOf(0));
        return;
    }
    PureTupleValue::Elements elements{A_VECTOR_ROLL_TAG.get(ctx)};
    for (std::size_t e = 0; e < perBank; ++e) elements.push_back(banksOf(e));
    design.setParam(A_POLYNOMIAL_DATA.get(ctx), PureTupleValue::get(elements, ctx));
}

// The column of a FIFO's settings, one row per element (a number for one
// row, else a rolled vector).
PureValueRef settingsColumn(const MatrixParam& settings, std::size_t column, Context* ctx) {
    const std::size_t rows = settings.rows();
    if (rows == 1) return number(settings.realData()[column], ctx);
    PureTupleValue::Elements elements{A_VECTOR_ROLL_TAG.get(ctx)};
    for (std::size_t r = 0; r < rows; ++r) elements.push_back(number(settings.realData()[r + column * rows], ctx));
    return PureTupleValue::get(elements, ctx);
}

// A FIFO's settings, a row per element: its depth, the count from which the
// low fill indication is set and the count from which the high one is; a
// fourth input is the flush.
void setFifoSettings(const TPrimBlock& block, Block& design, Context* ctx) {
    const MatrixParam& settings = block.getValue();
    if (settings.rows() == 0) return;  // refused as the block was read
    design.setParam(A_FIFO_DEPTH.get(ctx), settingsColumn(settings, 0, ctx));
    design.setParam(A_FIFO_LOW_THRESHOLD.get(ctx), settingsColumn(settings, 1, ctx));
    design.setParam(A_FIFO_HIGH_THRESHOLD.get(ctx), settingsColumn(settings, 2, ctx));
    design.setParam(A_FIFO_USE_FLUSH.get(ctx), (block.inputs().size() == 4 ? A_TRUE : A_FALSE).get(ctx));
}

bool typedWithShape(PRIM_TYPE type) { return type == P_CONVERT || type == P_WRAP || type == P_BITEXTRACT; }

// The type setting of a kind from its first output.
NumTypeSpec typeSettingOf(const TPrimBlock& block) {
    const TPort& out = *block.outputs()[0];
    if (typedWithShape(block.getPrimType())) return out.signalType();
    NumTypeSpec type = out.elementType();
    // A table read at a vector of addresses gives a vector, but the kit may
    // type its result before its address and keep that first type: the
    // setting carries the width (the contents give the complex flag).
    if (block.getPrimType() == P_LUT && type.valid() && out.getWidth() > 1) type.addVector(out.getWidth());
    return type;
}

void setTypeAndValue(const TPrimBlock& block, Block& design, Context* ctx) {
    const PrimTypeInfo& info = block.info();
    if (info.typeAttribute && !block.outputs().empty()) {
        const PureValueRef type = typeSettingOf(block).toValue(ctx);
        if (type.valid()) design.setParam(info.typeAttribute->get(ctx), type);
    }
    if (!info.valueAttribute || block.getValue().count() == 0) return;
    if (block.getPrimType() == P_LUT) {
        const std::size_t size = filledSize(block);
        design.setParam(info.valueAttribute->get(ctx),
                        tableOf(block.getValue(), ctx, size, size ? fillerOf(block.outputs()[0]->elementType()) : 0));
        return;
    }
    design.setParam(info.valueAttribute->get(ctx), block.getPrimType() == P_DUALMEM ? tableOf(block.getValue(), ctx)
                                                                                    : rolledOf(block.getValue(), ctx));
}

// Three settings, in the order of the kind's value (a counter's, an
// accumulator's exponent bounds); the primitive's check has made sure
// there are three.
void setCounts(const TPrimBlock& block, Block& design, Context* ctx, const StaticString& first,
               const StaticString& second, const StaticString& third) {
    const std::vector<double>& values = block.getValue().realData();
    if (values.size() != 3) return;
    design.setParam(first.get(ctx), number(values[0], ctx));
    design.setParam(second.get(ctx), number(values[1], ctx));
    design.setParam(third.get(ctx), number(values[2], ctx));
}

// The fraction bits of a number's exact binary value (at most the 1074 of
// the smallest double).
int fractionBitsOf(double value) {
    int bits = 0;
    while (bits < 1074 && std::ldexp(value, bits) != std::floor(std::ldexp(value, bits))) ++bits;
    return bits;
}

// A fixed-point product by one constant is made wide enough to hold its
// exact value: the input's fraction bits and the constant's (of both parts
// of a complex one, whose partial products the unrolling gives this type,
// so that their sum is exact too).
void setExactProduct(const TPrimBlock& block, Block& design, Context* ctx) {
    const MatrixParam& value = block.getValue();
    if (block.inputs().empty() || block.outputs().empty() || value.count() != 1) return;
    const NumTypeSpec input = block.inputs()[0]->elementType();
    if (!input.isFixed() || !block.outputs()[0]->elementType().isFixed()) return;
    int constantFraction = fractionBitsOf(value.realData()[0]);
    if (value.isComplex()) constantFraction = std::max(constantFraction, fractionBitsOf(value.imagData()[0]));
    const int fraction = input.fracBits() + constantFraction;
    design.setParam(
        A_OUTPUT_PRECISION.get(ctx),
        PureTupleValue::get(A_FRACTION_SPECIFIED.get(ctx), NumTypeSpec::ufixed(1, fraction).toValue(ctx), ctx));
}

}  // namespace

void describePrimitive(const TPrimBlock& block, Block& design) {
    Context* ctx = design.getContext();
    setTypeAndValue(block, design, ctx);
    switch (block.getPrimType()) {
        case P_CONVERT:
            // The rounding and the saturation are the dialog's, which the
            // block records with the control object as it starts.
            design.setParam(A_CAST_MODE.get(ctx), A_CAST_MODE_CONVERT.get(ctx));
            break;
        case P_WRAP:
            // The low bits of the input's pattern, read in the output's type.
            design.setParam(A_CAST_MODE.get(ctx), A_CAST_MODE_REINTERP.get(ctx));
            break;
        case P_BITEXTRACT:
            if (block.getValue().count() > 0)
                design.setParam(A_BIT_SELECT_BIT_OFFSET.get(ctx), rolledOf(block.getValue(), ctx));
            break;
        case P_CHOOSEBITS:
            if (block.getValue().count() > 0)
                design.setParam(A_CHOOSE_BITS_BIT_OFFSETS.get(ctx), listOf(block.getValue(), ctx));
            break;
        case P_COUNTLEADING: {
            static const StaticString* const modes[] = {&A_BIT_COUNT_MODE_LEAD_ZEROS, &A_BIT_COUNT_MODE_LEAD_ONES,
                                                        &A_BIT_COUNT_MODE_LEAD_DIGITS};
            design.setParam(A_BIT_COUNT_MODE.get(ctx), modes[block.getCountingMode()]->get(ctx));
            break;
        }
        case P_COUNTER:
            setCounts(block, design, ctx, A_COUNTER_INITIAL, A_COUNTER_LIMIT, A_COUNTER_STEP);
            break;
        case P_SEQUENCER:
            setCounts(block, design, ctx, A_SEQUENCE_PHASE, A_SEQUENCE_STEP, A_SEQUENCE_PERIOD);
            break;
        case P_LOADABLECOUNTER:
            setCounts(block, design, ctx, A_LD_COUNTER_INITIAL, A_LD_COUNTER_LIMIT, A_LD_COUNTER_STEP);
            break;
        case P_CONSTMULT:
            setExactProduct(block, design, ctx);
            break;
        case P_ACCUMULATOR:
            // The lowest input exponent, the highest sum exponent, the
            // highest input exponent.
            setCounts(block, design, ctx, A_ACC_LSB, A_ACC_MAXMSB, A_ACC_MSB);
            break;
        case P_POLYNOMIAL:
            setPolynomialBanks(block, design, ctx);
            break;
        case P_DEMUX:
            design.setParam(A_DEMUX_CHANNEL_COUNT.get(ctx), number(block.getChannelCount(), ctx));
            break;
        case P_FIFO:
            setFifoSettings(block, design, ctx);
            break;
        default:
            break;
    }
}
