// Type handlers of the elementary-function kinds: floating-point functions,
// the polynomial, power-of-two scaling, exponent extraction, classification,
// the multifunction units, sine and cosine of pi times x, and the CORDIC.
#include "fsdk/primblocks_names.h"
#include "primblocks_support.h"
#include "primblocks_typing.h"

namespace fsdk {
namespace internal {

using namespace prim;

namespace {

// The operand's type, or, while it is unknown, the one the result's
// consumers gave it.
PureValueRef operandOrResult(TypeInferAPI& api) {
    const PureValueRef type = api.getConnectedType(api.getPort(number(0)));
    return type.valid() ? type : api.getConnectedType(api.getWire(A_PRIM_WIRE_OUT));
}

// Applies requireFixed to the port's connected type and writes the narrowed type back, so the spec
// the caller computes with is the one the port was given.
NumTypeSpec fixedInput(TypeInferAPI& api, const Port* port) {
    NumTypeSpec spec = specOf(api.getConnectedType(port));
    spec.requireFixed();
    api.setType(port, valueOf(spec));
    return spec;
}

}  // namespace

// One type serves the operand and both outputs, so a float type known on either side of the block
// settles the other. The report is made before the float test, so it is not lost when the type is
// still unknown and nothing can be set.
void UnaryFloatTypeHandler::inferTypes(TypeInferAPI& api) const {
    const PureValueRef type = operandOrResult(api);
    reportUnconnected(api, A_PRIM_WIRE_OUT, {number(0)});
    if (!specOf(type).isFloat()) return;
    api.setType(api.getPort(number(0)), type);
    api.setType(api.getWire(A_PRIM_WIRE_OUT), type);
    api.setType(api.getWire(A_PRIM_WIRE_AUX), type);
}

// The selector's port gets its type before the float test, so input 1 is typed even while the
// operand's type is unknown.
void UnaryFloatSelectTypeHandler::inferTypes(TypeInferAPI& api) const {
    const PureValueRef type = operandOrResult(api);
    const Port* selector = api.getPort(number(1));
    const PureValueRef selectorType = api.getConnectedType(selector);
    api.setType(selector, selectorType);
    reportUnconnected(api, A_PRIM_WIRE_OUT, {number(0)});
    NumTypeSpec result = specOf(type);
    if (!result.isFloat()) return;
    // The operand gets its type as it was before the merge below; the selector's vector widths
    // reach only the output.
    api.setType(api.getPort(number(0)), type);
    // A block without input 1 skips the merge, and its result keeps the operand's own vector
    // shape.
    if (selector) result.mergeVectors(specOf(selectorType));
    api.setType(api.getWire(A_PRIM_WIRE_OUT), valueOf(result));
}

// The output keeps the number format of input 0 and takes only vector widths from the exponent.
// The operand's type comes from its own connection alone, with no fallback to what the consumers
// of the result ask for.
void LdExpFloatTypeHandler::inferTypes(TypeInferAPI& api) const {
    const Port* operand = api.getPort(number(0));
    const Port* exponentPort = api.getPort(number(1));
    const PureValueRef type = api.getConnectedType(operand);
    const PureValueRef exponentType = api.getConnectedType(exponentPort);
    const NumTypeSpec exponent = specOf(exponentType);
    api.setType(operand, type);
    reportUnconnected(api, A_PRIM_WIRE_OUT, {number(0), number(1)});
    if (exponent.valid()) {
        NumTypeSpec result = specOf(type);
        result.mergeVectors(exponent);
        api.setType(api.getWire(A_PRIM_WIRE_OUT), valueOf(result));
    }
    // An exponent that is not fixed point still shapes the output above, but its own port is left
    // without a type here.
    if (exponent.isFixed()) api.setType(exponentPort, exponentType);
}

void ILogBTypeHandler::inferTypes(TypeInferAPI& api) const {
    const Port* input = api.getPort(number(0));
    const PureValueRef type = api.getConnectedType(input);
    NumTypeSpec result = specOf(type);
    reportUnconnected(api, A_PRIM_WIRE_OUT, {number(0)});
    if (!result.isFloat()) return;
    api.setType(input, type);
    // The exponent of a float fits a signed integer as wide as its exponent field. Single
    // precision has 8 exponent bits, which gives -128 to 127 and covers the -126 to 127 of its
    // normal numbers.
    result.setToFixed(true, result.exponentWidth(), 0);
    api.setType(api.getWire(A_PRIM_WIRE_OUT), valueOf(result));
}

// Types flow from the input to the outputs only. The validity test follows the merge, so it also
// covers what the operand's decorations did to the flag; when it fails, neither the input nor an
// output gets a type.
void FloatClassifierTypeHandler::inferForward(TypeInferAPI2& api) const {
    const PureValueRef type = api.getInputType(number(0));
    NumTypeSpec flag = boolType();
    flag.mergeDecors(specOf(type));
    reportUnconnected(api, A_FPCLASS_WIRE_ZERO, {number(0)});
    if (!flag.valid()) return;
    api.setInputType(number(0), type);
    for (const StaticString* wire :
         {&A_FPCLASS_WIRE_ZERO, &A_FPCLASS_WIRE_SIGN, &A_FPCLASS_WIRE_INF, &A_FPCLASS_WIRE_NAN})
        api.setOutputType(*wire, valueOf(flag));
}

namespace {

// The keys of a multifunction unit and the class of its data operands.
struct MFuncUnit {
    // The opcode and s are keys of inputs that are fixed point in both units, while out and flag
    // are keys of outputs. The members are references, so the names they refer to must outlive the
    // unit.
    const StaticString& opcode;
    const StaticString& s;
    const StaticString& out;
    const StaticString& flag;
    // Selects floating point or fixed point for inputs 0 to 2 alone.
    bool floatData;
};

// Shared by the fixed-point and the floating-point unit. There is no early return: the five inputs
// are narrowed and written back, and both outputs are set from whatever spec results.
void inferMFunc(TypeInferAPI2& api, const MFuncUnit& unit) {
    // Reading an input through this lambda also sets its type, so a call matters even where only
    // the decorations of the returned spec are used.
    const auto realInput = [&api](const PureValueRef& key, bool isFloat) {
        NumTypeSpec spec = specOf(api.getInputType(key));
        spec.requireReal();
        if (isFloat)
            spec.requireFloat();
        else
            spec.requireFixed();
        api.setInputType(key, valueOf(spec));
        return spec;
    };
    const NumTypeSpec opcode = realInput(unit.opcode, false);
    NumTypeSpec result = realInput(number(0), unit.floatData);
    result.applyOp(realInput(number(1), unit.floatData), NumTypeSpec::Widest);
    result.applyOp(realInput(number(2), unit.floatData), NumTypeSpec::Widest);
    result.mergeDecors(opcode);
    result.mergeDecors(realInput(unit.s, false));
    reportUnconnected(api, unit.out, {unit.opcode, number(0), number(1), number(2), unit.s});
    api.setOutputType(unit.out, valueOf(result));
    // Derived from the finished result, so it has to come after the widening and both merges.
    api.setOutputType(unit.flag, valueOf(flagOf(result)));
}

}  // namespace

void FixedMFuncTypeHandler::inferForward(TypeInferAPI2& api) const {
    inferMFunc(
        api, {A_FIXED_MFUNC_PORT_OPCODE, A_FIXED_MFUNC_PORT_S, A_FIXED_MFUNC_WIRE_OUT, A_FIXED_MFUNC_WIRE_FLAG, false});
}

void FloatMFuncTypeHandler::inferForward(TypeInferAPI2& api) const {
    inferMFunc(
        api, {A_FLOAT_MFUNC_PORT_OPCODE, A_FLOAT_MFUNC_PORT_S, A_FLOAT_MFUNC_WIRE_OUT, A_FLOAT_MFUNC_WIRE_FLAG, true});
}

void SinCosTypeHandler::inferTypes(TypeInferAPI& api) const {
    const Port* input = api.getPort(number(0));
    const PureValueRef type = api.getConnectedType(input);
    reportUnconnected(api, A_PRIM_WIRE_OUT, {number(0)});
    // An unknown type has to leave here, because the branch below treats whatever is not floating
    // point as fixed point.
    if (!type.valid()) return;
    api.setType(input, type);
    const NumTypeSpec operand = specOf(type);
    NumTypeSpec result = operand;
    if (!operand.isFloat()) {
        // sin and cos of pi x lie in [-1, 1]; 2 integer bits hold them signed.
        result = NumTypeSpec::sfixed(2, operand.fracBits());
        // The fixed-point spec is built afresh and lacks the operand's vector widths, so they are
        // copied over; a float result is a copy of the operand and has them already.
        result.setVectors(operand);
    }
    api.setType(api.getWire(A_PRIM_WIRE_OUT), valueOf(result));
    api.setType(api.getWire(A_PRIM_WIRE_AUX), valueOf(result));
}

// Both vector outputs share one type, made from x and y together, while the angle keeps its own
// number format.
void CordicTypeHandler::inferTypes(TypeInferAPI& api) const {
    const NumTypeSpec x = fixedInput(api, api.getPort(A_CORDIC_PORT_X));
    const NumTypeSpec y = fixedInput(api, api.getPort(A_CORDIC_PORT_Y));
    NumTypeSpec angle = fixedInput(api, api.getPort(A_CORDIC_PORT_ANGLE));
    fixedInput(api, api.getPort(A_CORDIC_PORT_MODE));
    // The rotated vector grows by the CORDIC gain (about 1.65) and by the
    // sqrt(2) of a diagonal input: two integer bits.
    NumTypeSpec xy = NumTypeSpec::typeOp(x, y, NumTypeSpec::Widest);
    // The sum is formed in 64 bits so that it cannot overflow before the checked setter sees it.
    // Inputs with 2 integer and 16 fraction bits give 4 and 16: growth of about 1.65 · 1.41 = 2.33
    // exceeds the factor 2 of one extra bit but stays below the 4 of two.
    setFixedBitsChecked(xy, std::int64_t(xy.intBits()) + 2, xy.fracBits());
    // The order matters: xy first takes in the angle's decorations, then the angle receives the
    // merged vector widths and complexity, so the outputs agree in shape.
    xy.mergeDecors(angle);
    angle.setVectors(xy);
    angle.setComplex(xy.isComplex());
    reportUnconnected(api, A_CORDIC_WIRE_X, {A_CORDIC_PORT_X, A_CORDIC_PORT_Y, A_CORDIC_PORT_ANGLE});
    api.setType(api.getWire(A_CORDIC_WIRE_X), valueOf(xy));
    api.setType(api.getWire(A_CORDIC_WIRE_Y), valueOf(xy));
    api.setType(api.getWire(A_CORDIC_WIRE_ANGLE), valueOf(angle));
}

}  // namespace internal
}  // namespace fsdk
