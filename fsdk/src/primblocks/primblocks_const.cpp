// Type handlers of the kinds whose output type is chosen rather than grown:
// the constant, the type conversion and the roundings.
#include <algorithm>

#include "fsdk/primblocks_names.h"
#include "primblocks_support.h"
#include "primblocks_typing.h"

namespace fsdk {
namespace internal {

using namespace prim;

void ConstTypeHandler::inferTypes(TypeInferAPI& api) const {
    PureValueRef type(api.getParam(A_CONST_TYPE));
    const ValueRefBase<const Value> constant = api.getParam(A_CONST_VALUE);
    NumTypeSpec held;
    held.fromFixedValue(constant, false);
    if (!type.valid() && held.valid()) {
        // The exact widths of 0.25 or 1024 are (-1, 2) and (11, -10); no
        // width of the constant's own type goes below zero.
        NumTypeSpec clamped = held;
        clamped.setFixedBits(std::max(held.intBits(), 0), std::max(held.fracBits(), 0));
        type = valueOf(clamped);
    }
    NumTypeSpec given = specOf(type);
    if (type.valid() && !given.valid()) {
        // A setting that is no type types nothing: recorded, it would fail
        // every block it reaches in the constant's place.
        reportUntyped(api, A_PRIM_WIRE_OUT, invalidTypeSetting(A_CONST_TYPE, type));
        return;
    }
    if (given.valid() && held.valid()) {
        given.mergeDecors(held);
        type = valueOf(given);
    }
    if (!type.valid()) reportUntyped(api, A_PRIM_WIRE_OUT, invalidParameter(A_CONST_VALUE, constant));
    api.setType(api.getWire(A_PRIM_WIRE_OUT), type);
}

void CastTypeHandler::inferStatic(TypeInferAPI2& api) const {
    const NumTypeSpec output = specOf(api.getParam(A_CAST_OUTPUT_TYPE));
    if (!output.valid()) return;
    api.setOutputType(A_PRIM_WIRE_OUT, valueOf(output));
    api.setOutputType(A_CAST_WIRE_CLIP, valueOf(flagOf(output)));
}

void CastTypeHandler::inferForward(TypeInferAPI2& api) const {
    const ValueRefBase<const Value> output = api.getParam(A_CAST_OUTPUT_TYPE);
    if (output.valid()) {
        // The static step typed the output, unless the setting is no type.
        if (!specOf(output).valid())
            reportUntyped(api, A_PRIM_WIRE_OUT, invalidTypeSetting(A_CAST_OUTPUT_TYPE, output));
        return;
    }
    const PureValueRef input = api.getInputType(number(0));
    reportUnconnected(api, A_PRIM_WIRE_OUT, {number(0)});
    api.setOutputType(A_PRIM_WIRE_OUT, input);
    api.setOutputType(A_CAST_WIRE_CLIP, valueOf(flagOf(specOf(input))));
}

void RoundTypeHandler::inferTypes(TypeInferAPI& api) const {
    const Port* input = api.getPort(number(0));
    const PureValueRef type = api.getConnectedType(input);
    NumTypeSpec result = specOf(type);
    result.requireFixed();
    reportUnconnected(api, A_PRIM_WIRE_OUT, {number(0)});
    if (!result.valid()) return;
    api.setType(input, type);

    const ValueRefBase<const Value> bitsParam = api.getParam(A_ROUND_BITS);
    const NumberValue* bits = dynamic_cast<const NumberValue*>(bitsParam.get_ptr());
    if (!bits) {
        reportUntyped(api, A_PRIM_WIRE_OUT, invalidParameter(A_ROUND_BITS, bitsParam));
        return;
    }
    const int removed = bits->toInt();
    const bool rounds = api.getParam(A_BLOCK_TYPE) != A_TRUNCATE_BLOCK && removed > 0;
    setFixedBitsChecked(result, std::int64_t(result.intBits()) + (rounds ? 1 : 0),
                        std::int64_t(result.fracBits()) - removed);
    api.setType(api.getWire(A_PRIM_WIRE_OUT), valueOf(result));
}

}  // namespace internal
}  // namespace fsdk
