// Type handlers of the comparisons, the logical reductions and the bit-level
// kinds: joins, field selection, leading-bit counts, shifts and the address
// decoder.
#include "fsdk/primblocks_names.h"
#include "primblocks_support.h"
#include "primblocks_typing.h"

namespace fsdk {
namespace internal {

using namespace prim;

// -------------------------------------------------------------- comparisons

namespace {

// One boolean per element of the two operands; complex operands allowed
// unless realOnly.
void compare(TypeInferAPI& api, bool realOnly) {
    NumTypeSpec a = specOf(api.getConnectedType(api.getPort(number(0))));
    NumTypeSpec b = specOf(api.getConnectedType(api.getPort(number(1))));
    if (realOnly) {
        a.requireReal();
        b.requireReal();
    }
    NumTypeSpec result = boolType();
    result.mergeVectors(a);
    result.mergeVectors(b);
    reportUnconnected(api, A_PRIM_WIRE_OUT, {number(0), number(1)});
    api.setType(api.getWire(A_PRIM_WIRE_OUT), valueOf(result));
}

}  // namespace

void EqualityTypeHandler::inferTypes(TypeInferAPI& api) const { compare(api, false); }

void CompareTypeHandler::inferTypes(TypeInferAPI& api) const { compare(api, true); }

void CompareCtrlTypeHandler::inferTypes(TypeInferAPI& api) const { compare(api, false); }

void LogicalReduceTypeHandler::inferTypes(TypeInferAPI& api) const {
    NumTypeSpec result = specOf(api.getConnectedType(api.getPort(number(0))));
    result.requireFixed();
    result.setFixedBits(1, 0);
    reportUnconnected(api, A_PRIM_WIRE_OUT, {number(0)});
    api.setType(api.getWire(A_PRIM_WIRE_OUT), valueOf(result));
}

// -------------------------------------------------------- joins and fields

void BitJoinReduceTypeHandler::inferTypes(TypeInferAPI& api) const {
    const PureValueRef type = api.getConnectedType(api.getPort(number(0)));
    PureValueRef element;
    const VectorDecorSpec shape(type, element, current());
    reportUnconnected(api, A_PRIM_WIRE_OUT, {number(0)});
    if (!shape.isVector()) {
        api.setType(api.getWire(A_PRIM_WIRE_OUT), type);
        return;
    }
    // Every bit of every element above the one before: one integer bit each.
    NumTypeSpec word = specOf(element);
    const std::int64_t bits = word.fixedBits(), count = shape.elementCount();
    if (bits != 0 && count > INT32_MAX / (bits < 0 ? -bits : bits))
        word.invalidate();
    else
        setFixedBitsChecked(word, bits * count, 0);
    api.setType(api.getWire(A_PRIM_WIRE_OUT), valueOf(word));
}

void BitSelectTypeHandler::inferStatic(TypeInferAPI2& api) const {
    api.setOutputType(A_PRIM_WIRE_OUT, PureValueRef(api.getParam(A_BIT_SELECT_OUTPUT_TYPE)));
}

void BitSelectTypeHandler::inferForward(TypeInferAPI2& api) const {
    const NumTypeSpec data = specOf(api.getInputType(number(0)));
    NumTypeSpec field = specOf(api.getParam(A_BIT_SELECT_OUTPUT_TYPE));
    if (field.valid()) {
        field.mergeVectors(data);
    } else if (data.valid()) {
        // Bits b and up keep their weights; a negative b counts from the top.
        const NumberValue* offset = dynamic_cast<const NumberValue*>(api.getParam(A_BIT_SELECT_BIT_OFFSET).get_ptr());
        std::int64_t b = offset ? offset->toInt() : 0;
        if (b < 0) b += data.fixedBits();
        const std::int64_t fraction = std::max<std::int64_t>(data.fracBits() - b, 0);
        const std::int64_t width = std::max<std::int64_t>(data.fixedBits() - b, 1);
        field = data;
        field.setToFixed(data.isSigned(), 0, 0);
        setFixedBitsChecked(field, width - fraction, fraction);
    } else {
        reportUnconnected(api, A_PRIM_WIRE_OUT, {number(0)});
    }
    api.setOutputType(A_PRIM_WIRE_OUT, valueOf(field));
}

void ChooseBitsTypeHandler::inferForward(TypeInferAPI2& api) const {
    const NumTypeSpec data = specOf(api.getInputType(number(0)));
    const ValueRefBase<const Value> given = api.getParam(A_CHOOSE_BITS_OUTPUT_TYPE);
    NumTypeSpec result = specOf(given);
    if (!data.valid()) {
        reportUnconnected(api, A_PRIM_WIRE_OUT, {number(0)});
        return;
    }
    if (!result.valid()) reportUntyped(api, A_PRIM_WIRE_OUT, invalidParameter(A_CHOOSE_BITS_OUTPUT_TYPE, given));
    result.mergeDecors(data);
    api.setOutputType(A_PRIM_WIRE_OUT, valueOf(result));
}

void BitCountTypeHandler::inferTypes(TypeInferAPI& api) const {
    NumTypeSpec count = specOf(api.getConnectedType(api.getPort(number(0))));
    count.requireReal();
    count.requireFixed();
    // Counts from 0 to the word width. The count keeps the input's
    // signedness, so a signed count takes one bit more to hold the width
    // itself (all 8 leading zeros of an s(8,0) word would read as -8 in s(4,0)).
    const int countBits = static_cast<int>(util::bitWidthU(static_cast<std::uint32_t>(count.fixedBits())));
    count.setFixedBits(countBits + (count.isSigned() ? 1 : 0), 0);
    reportUnconnected(api, A_PRIM_WIRE_OUT, {number(0)});
    api.setType(api.getWire(A_PRIM_WIRE_OUT), valueOf(count));
}

// ------------------------------------------------------------------ shifts

void RawShiftTypeHandler::inferTypes(TypeInferAPI& api) const {
    const ValueRefBase<const Value> distance = api.getParam(A_RAW_SHIFT_VALUE);
    // A rolled vector of distances shapes the result; no setting shifts by 0.
    VectorDecorSpec distanceShape(0);
    if (distance.valid()) distanceShape.fromRolledValue(distance);

    PureValueRef element;
    VectorDecorSpec shape(api.getConnectedType(api.getPort(number(0))), element, current());
    NumTypeSpec shifted = specOf(element);
    reportUnconnected(api, A_PRIM_WIRE_OUT, {number(0)});
    if (!shifted.valid()) return;

    const NumberValue* single = dynamic_cast<const NumberValue*>(distance.get_ptr());
    const bool specialRight = api.getParam(A_RAW_SHIFT_MODE) == A_RAW_SHIFT_MODE_SPECIAL_RIGHT;
    const std::int64_t s = single && !specialRight ? single->toInt() : 0;
    const std::int64_t intBits = std::int64_t(shifted.intBits()) + s;
    if (intBits >= 0) {
        setFixedBitsChecked(shifted, intBits, shifted.fracBits());
    } else {
        // Shifted below the binary point: every bit becomes a fraction bit.
        const std::int64_t width = std::max(shifted.fixedBits(), 0);
        setFixedBitsChecked(shifted, 0, std::int64_t(shifted.fracBits()) + width);
    }
    shape.mergeVectors(distanceShape);
    // Shapes that disagree leave no shape to put the element back into.
    if (!shifted.valid() || !shape.valid()) return;
    api.setType(api.getWire(A_PRIM_WIRE_OUT), shape.toValue(valueOf(shifted), current()));
}

void BarrelTypeHandler::inferForward(TypeInferAPI2& api) const {
    const NumTypeSpec distance = specOf(api.getInputType(A_BARREL_PORT_SHIFT));
    NumTypeSpec data = specOf(api.getInputType(number(0)));
    data.requireFixed();
    NumTypeSpec result = specOf(api.getParam(A_BARREL_OUTPUT_TYPE));
    if (!result.valid()) result = data;
    reportUnconnected(api, A_PRIM_WIRE_OUT, {number(0), A_BARREL_PORT_SHIFT});
    if (!data.valid()) return;
    result.mergeDecors(distance);
    result.mergeDecors(data);
    api.setOutputType(A_PRIM_WIRE_OUT, valueOf(result));
}

void DecodeTypeHandler::inferForward(TypeInferAPI2& api) const {
    const bool relaxed = isTrue(api.getParam(A_PRIM_RELAX_BOOLS));
    NumTypeSpec address = specOf(api.getInputType(A_DECODE_PORT_ADDR));
    address.requireFixed();
    address.requireReal();
    NumTypeSpec enable = specOf(api.getInputType(A_DECODE_PORT_WREN));
    enable.requireBool(relaxed);
    enable.requireReal();
    NumTypeSpec result = boolType();
    result.mergeVectors(address);
    result.mergeVectors(enable);
    reportUnconnected(api, A_DECODE_WIRE_WREN, {A_DECODE_PORT_ADDR, A_DECODE_PORT_WREN});
    api.setOutputType(A_DECODE_WIRE_WREN, valueOf(result));
    api.setOutputType(A_DECODE_WIRE_MATCH, valueOf(result));
}

}  // namespace internal
}  // namespace fsdk
