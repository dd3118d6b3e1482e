// Type handlers of the adding, negating, multiplying, dividing and
// accumulating kinds.
#include <mpfr.h>
#include <simulation/amath.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"
#include "primblocks_support.h"
#include "primblocks_typing.h"

namespace fsdk {
namespace internal {

using namespace prim;

namespace {

NumTypeSpec carry(const NumTypeSpec& a, const NumTypeSpec& b) {
    return NumTypeSpec::typeOp(a, b, NumTypeSpec::WidestCarry);
}

// An output-type parameter replaces a valid inferred type: its own
// decorations give way to the inferred type's.
void applyOverride(NumTypeSpec& inferred, const ValueRefBase<const Value>& parameter) {
    NumTypeSpec given = specOf(parameter);
    if (!inferred.valid() || !given.valid()) return;
    given.stripVectors();
    given.setComplex(false);
    given.mergeDecors(inferred);
    inferred = given;
}

bool noGrowth(const TypeInferAPI& api) { return isTrue(api.getBlock().getParam(A_ADD_NO_GROWTH)); }

// What the inputs of a block are, once every one is typed.
struct InputKinds {
    bool anyFloat = false;
    bool anySigned = false;
    int operands = 0;  // number-keyed
};

// Whether every input (every number-keyed one when `operandsOnly`) has
// its type. A block is visited as each input's type arrives, and reading
// every typed input on each visit made a wide block's inference quadratic in
// its inputs: the store's count of inputs still untyped decides where it
// can, and the inputs are read only where it cannot.
bool inputsTyped(TypeInferAPI& api, bool operandsOnly) {
    if (api.inputsKnown()) return true;
    const Block& block = api.getBlock();
    int k;
    // Keys sort by kind, the numbers together: with a number first and
    // last, every input is an operand, and one is untyped.
    if (!operandsOnly ||
        (numberKey(block.port_begin()->getName(), k) && numberKey(std::prev(block.port_end())->getName(), k)))
        return false;
    for (const Port& port : block.ports())
        if (numberKey(port.getName(), k) && !api.getConnectedType(port).valid()) return false;
    return true;
}

// Records every input's type, in port order, as long as each is typed;
// false at the first untyped one.
bool recordAllInputs(TypeInferAPI& api, InputKinds& kinds) {
    if (!inputsTyped(api, false)) return false;
    for (const Port& port : api.getBlock().ports()) {
        const PureValueRef type = api.getConnectedType(port);
        const NumTypeSpec spec = specOf(type);
        if (!spec.valid()) return false;
        api.setType(port, type);
        kinds.anyFloat = kinds.anyFloat || spec.isFloat();
        kinds.anySigned = kinds.anySigned || spec.isSigned();
        int k;
        if (numberKey(port.getName(), k)) ++kinds.operands;
    }
    return true;
}

// A result that carries both the sum and the difference of two operands:
// the carry rule, signed. Of unsigned operands the sum needs every bit of
// the carry rule, so the sign takes one more.
void holdSumAndDifference(NumTypeSpec& carried, bool unsignedOperands) {
    if (!carried.isFixed()) return;
    if (unsignedOperands) setFixedBitsChecked(carried, std::int64_t(carried.intBits()) + 1, carried.fracBits());
    carried.setSigned(true);
}

// The carry rule over two operands under a select input, shaped by it; the
// select is checked only for its write-back.
void selectable(TypeInferAPI& api, const StaticString& selectKey, bool sumAndDifference) {
    const Port* a = api.getPort(number(0));
    const Port* b = api.getPort(number(1));
    const Port* select = api.getPort(selectKey);
    const NumTypeSpec sa = specOf(api.getConnectedType(a)), sb = specOf(api.getConnectedType(b));
    NumTypeSpec control = specOf(api.getConnectedType(select));
    NumTypeSpec result = carry(sa, sb);
    if (sumAndDifference) holdSumAndDifference(result, !result.isSigned());
    result.mergeVectors(control);
    control.requireReal();
    control.requireFixed();
    api.setType(a, valueOf(sa));
    api.setType(b, valueOf(sb));
    api.setType(select, valueOf(control));
    reportUnconnected(api, A_PRIM_WIRE_OUT, {number(0), number(1), selectKey});
    api.setType(api.getWire(A_PRIM_WIRE_OUT), valueOf(result));
}

}  // namespace

// ------------------------------------------------------------------ adders

void AddTypeHandler::inferTypes(TypeInferAPI& api) const {
    if (!inputsTyped(api, true)) return;
    std::vector<NumTypeSpec> operands;
    bool anyFloat = false;
    for (const Port& port : api.getBlock().ports()) {
        int k;
        if (!numberKey(port.getName(), k)) continue;
        const PureValueRef type = api.getConnectedType(port);
        const NumTypeSpec spec = specOf(type);
        if (!spec.valid()) return;
        api.setType(port, type);
        anyFloat = anyFloat || spec.isFloat();
        operands.push_back(spec);
    }
    if (operands.empty()) {
        reportUntyped(api, A_PRIM_WIRE_OUT, unconnectedInput(number(0)));
        return;
    }

    NumTypeSpec result;
    if (anyFloat) {
        result = accumInputs(api, AccumFloat, nullptr);
    } else if (noGrowth(api)) {
        result = accumInputs(api, AccumWidest, nullptr);
    } else {
        // A balanced tree over the operands sorted by integer width: one
        // carry bit per level, the narrow operands meeting first.
        std::stable_sort(operands.begin(), operands.end(),
                         [](const NumTypeSpec& x, const NumTypeSpec& y) { return x.intBits() < y.intBits(); });
        while (operands.size() > 1) {
            std::vector<NumTypeSpec> level;
            for (std::size_t i = 0; i + 1 < operands.size(); i += 2)
                level.push_back(carry(operands[i], operands[i + 1]));
            if (operands.size() % 2) level.push_back(operands.back());
            operands.swap(level);
        }
        result = operands.front();
    }
    applyOverride(result, api.getParam(A_ADD_TYPE));
    api.setType(api.getWire(A_PRIM_WIRE_OUT), valueOf(result));
}

void SubtractTypeHandler::inferTypes(TypeInferAPI& api) const {
    InputKinds kinds;
    if (!recordAllInputs(api, kinds)) return;
    NumTypeSpec result = accumOperands(api, kinds.anyFloat  ? AccumFloat
                                            : noGrowth(api) ? AccumWidest
                                                            : AccumCarrySigned);
    applyOverride(result, api.getParam(A_ADD_TYPE));
    api.setType(api.getWire(A_PRIM_WIRE_OUT), valueOf(result));
}

void AddSubFusedTypeHandler::inferTypes(TypeInferAPI& api) const {
    InputKinds kinds;
    if (!recordAllInputs(api, kinds)) return;
    NumTypeSpec sum = accumOperands(api, kinds.anyFloat ? AccumFloat : AccumCarrySigned);
    if (kinds.operands > 1) holdSumAndDifference(sum, !kinds.anySigned);
    const PureValueRef result = valueOf(sum);
    api.setType(api.getWire(A_PRIM_WIRE_OUT), result);
    api.setType(api.getWire(A_PRIM_WIRE_AUX), result);
}

void AddSubTypeHandler::inferTypes(TypeInferAPI& api) const { selectable(api, A_ADDSUB_PORT_SELECT, true); }

void MinMaxTypeHandler::inferTypes(TypeInferAPI& api) const { selectable(api, A_MINMAX_PORT_SELECT, false); }

void AddSloadTypeHandler::inferTypes(TypeInferAPI& api) const {
    const Port* a = api.getPort(number(0));
    const Port* b = api.getPort(number(1));
    const Port* load = api.getPort(A_ADD_SLOAD_PORT_LOAD_CTRL);
    const Port* loaded = api.getPort(A_ADD_SLOAD_PORT_LOAD_VALUE);
    const NumTypeSpec sa = specOf(api.getConnectedType(a)), sb = specOf(api.getConnectedType(b));
    const NumTypeSpec value = specOf(api.getConnectedType(loaded));
    NumTypeSpec control = specOf(api.getConnectedType(load));
    NumTypeSpec result = carry(sa, sb);
    result.mergeVectors(control);
    control.requireReal();
    control.requireFixed();
    result.applyOp(value, NumTypeSpec::Widest);
    api.setType(a, valueOf(sa));
    api.setType(b, valueOf(sb));
    api.setType(load, valueOf(control));
    api.setType(loaded, valueOf(value));
    reportUnconnected(api, A_PRIM_WIRE_OUT,
                      {number(0), number(1), A_ADD_SLOAD_PORT_LOAD_CTRL, A_ADD_SLOAD_PORT_LOAD_VALUE});
    api.setType(api.getWire(A_PRIM_WIRE_OUT), valueOf(result));
}

void AddReduceTypeHandler::inferTypes(TypeInferAPI& api) const {
    const Port* input = api.getPort(number(0));
    const PureValueRef type = api.getConnectedType(input);
    NumTypeSpec sum = specOf(type);
    if (sum.isVector()) {
        // One carry bit per binary digit of the element count.
        for (int bits = sum.removeVector(); bits > 0; bits /= 2) sum = carry(sum, sum);
    }
    reportUnconnected(api, A_PRIM_WIRE_OUT, {number(0)});
    if (!sum.valid()) return;
    api.setType(input, type);
    api.setType(api.getWire(A_PRIM_WIRE_OUT), valueOf(sum));
}

// ------------------------------------------------------------- one operand

void UnaryIdentityTypeHandler::inferTypes(TypeInferAPI& api) const {
    const Port* input = api.getPort(number(0));
    const Wire* output = api.getWire(A_PRIM_WIRE_OUT);
    PureValueRef type = api.getConnectedType(input);
    if (!type.valid()) type = api.getConnectedType(output);
    reportUnconnected(api, A_PRIM_WIRE_OUT, {number(0)});
    api.setType(input, type);
    api.setType(output, type);
}

void NegateTypeHandler::inferTypes(TypeInferAPI& api) const {
    const Port* input = api.getPort(number(0));
    const PureValueRef type = api.getConnectedType(input);
    const NumTypeSpec operand = specOf(type);
    api.setType(input, type);
    reportUnconnected(api, A_PRIM_WIRE_OUT, {number(0)});
    if (operand.isFloat()) {
        api.setType(api.getWire(A_PRIM_WIRE_OUT), type);
        return;
    }
    // -x of an unsigned x is not above zero: signed, one bit wider. A signed
    // x needs that bit for the negated most negative value.
    NumTypeSpec negated = carry(operand, operand);
    negated.setSigned(true);
    api.setType(api.getWire(A_PRIM_WIRE_OUT), valueOf(negated));
}

void AbsTypeHandler::inferTypes(TypeInferAPI& api) const {
    const Port* input = api.getPort(number(0));
    const PureValueRef type = api.getConnectedType(input);
    NumTypeSpec result = specOf(type);
    if (result.isFixed()) setFixedBitsChecked(result, std::int64_t(result.intBits()) + 1, result.fracBits());
    reportUnconnected(api, A_PRIM_WIRE_OUT, {number(0)});
    if (!result.valid()) return;
    api.setType(input, type);
    api.setType(api.getWire(A_PRIM_WIRE_OUT), valueOf(result));
}

// --------------------------------------------------------------- products

void MultiplyTypeHandler::inferTypes(TypeInferAPI& api) const {
    NumTypeSpec result = accumOperands(api, AccumProduct);
    applyOverride(result, api.getParam(A_MULT_TYPE));
    api.setType(api.getWire(A_PRIM_WIRE_OUT), valueOf(result));
}

void DivideTypeHandler::inferTypes(TypeInferAPI& api) const {
    const Port* dividendPort = api.getPort(number(0));
    const Port* divisorPort = api.getPort(number(1));
    const NumTypeSpec dividend = specOf(api.getConnectedType(dividendPort));
    const NumTypeSpec divisor = specOf(api.getConnectedType(divisorPort));
    reportUnconnected(api, A_PRIM_WIRE_OUT, {number(0), number(1)});
    if (!dividend.valid() || !divisor.valid()) return;

    NumTypeSpec result;
    if (dividend.isFixed() && divisor.isFixed()) {
        // The quotient's range: the dividend's integer bits over the
        // divisor's smallest step, a sign bit when either is signed.
        const int s = dividend.isSigned() || divisor.isSigned() ? 1 : 0;
        result = NumTypeSpec::fixed(s == 1, 0, 0);
        setFixedBitsChecked(result, std::int64_t(dividend.intBits()) + divisor.fracBits() + s,
                            std::int64_t(dividend.fracBits()) + divisor.intBits());
        const NumTypeSpec given = specOf(api.getParam(A_DIVIDE_TYPE));
        if (given.isFixed()) result = given;
        result.mergeVectors(dividend);
        result.mergeVectors(divisor);
    } else {
        result = accumInputs(api, AccumFloat, nullptr);
    }
    api.setType(api.getWire(A_PRIM_WIRE_OUT), valueOf(result));
}

void ScalarProductTypeHandler::inferForward(TypeInferAPI2& api) const {
    NumTypeSpec sum;
    int terms = 0;
    int k = 0;
    for (;; ++k) {
        const PureValueRef a = api.getInputType(number(2 * k));
        const PureValueRef b = api.getInputType(number(2 * k + 1));
        if (!a.valid() && !b.valid()) {
            terms = k;
            break;
        }
        const NumTypeSpec product = NumTypeSpec::typeOp(specOf(a), specOf(b), NumTypeSpec::Product);
        if (!product.valid() || (k > 0 && valueOf(product) != valueOf(sum))) {
            sum.invalidate();
            break;
        }
        if (k == 0) sum = product;
        if (sum.isVector()) {
            terms = sum.removeVector();
            break;
        }
    }
    // No operand at all, or the partner of an odd one.
    if (!sum.valid()) reportUnconnected(api, A_PRIM_WIRE_OUT, {number(2 * k), number(2 * k + 1)});
    if (terms >= 2)
        for (std::uint32_t bit = util::addrWidth(static_cast<std::uint32_t>(terms)); bit > 0; --bit)
            sum = carry(sum, sum);
    NumTypeSpec given = specOf(api.getParam(A_MULT_TYPE));
    if (given.valid()) {
        given.mergeDecors(sum);
        sum = given;
    }
    api.setOutputType(A_PRIM_WIRE_OUT, valueOf(sum));
}

namespace {

// The constant factor as the nearest double, in MPFR: one rounding to 53
// bits, the exact scaling, and the trip through a double for its range (too
// large a factor is an infinity).
simulation::MPFR nearestDouble(const NumberValue& constant) {
    simulation::MPZ scaled;
    const int fraction = constant.toUpscaledMPZ(scaled, true);
    simulation::MPFR factor(53);
    mpfr_set_z(factor, scaled, MPFR_RNDN);
    mpfr_mul_2si(factor, factor, -static_cast<long>(fraction), MPFR_RNDN);
    mpfr_set_d(factor, mpfr_get_d(factor, MPFR_RNDN), MPFR_RNDN);
    return factor;
}

}  // namespace

void UnaryConstMultTypeHandler::inferTypes(TypeInferAPI& api) const {
    const ValueRefBase<const Value> constant = api.getParam(A_CONST_VALUE);
    NumTypeSpec constantType;
    constantType.fromFixedValue(constant, false);
    const Port* input = api.getPort(number(0));
    const PureValueRef type = api.getConnectedType(input);
    NumTypeSpec result = specOf(type);

    const NumberValue* factor = dynamic_cast<const NumberValue*>(constant.get_ptr());
    if (result.isFixed() && factor) {
        const TupleValue* precision = dynamic_cast<const TupleValue*>(api.getParam(A_OUTPUT_PRECISION).get_ptr());
        if (precision && precision->size() > 1) {
            const ValueRefBase<Value> mode = precision->at(0);
            NumTypeSpec given = specOf(precision->at(1));
            if (mode == A_TYPE_SPECIFIED) {
                given.mergeDecors(result);
                result = given;
            } else if (mode == A_FRACTION_SPECIFIED) {
                result = result.multiplyByConstant(nearestDouble(*factor), given.fracBits(), 1);
            }
        }
    }
    if (input && !constantType.valid()) reportUntyped(api, A_PRIM_WIRE_OUT, invalidParameter(A_CONST_VALUE, constant));
    reportUnconnected(api, A_PRIM_WIRE_OUT, {number(0)});
    if (!constantType.valid() || !result.valid()) return;
    result.mergeDecors(constantType);
    api.setType(input, type);
    api.setType(api.getWire(A_PRIM_WIRE_OUT), valueOf(result));
}

// ------------------------------------------- floating-point accumulators

namespace {

NumTypeSpec strictBool(TypeInferAPI2& api, const PureValueRef& key) {
    NumTypeSpec spec = specOf(api.getInputType(key));
    spec.requireBool(false);
    return spec;
}

}  // namespace

void FloatMultAddTypeHandler::inferStatic(TypeInferAPI2& api) const {
    const PureValueRef single = valueOf(NumTypeSpec::sfloatIEEE(23, 8));
    for (int k = 0; k < 3; ++k) api.setInputType(number(k), single);
    api.setOutputType(A_PRIM_WIRE_OUT, single);
}

void FloatMultAccTypeHandler::inferForward(TypeInferAPI2& api) const {
    const NumTypeSpec control = strictBool(api, number(0));
    const NumTypeSpec a = specOf(api.getInputType(number(1))), b = specOf(api.getInputType(number(2)));
    NumTypeSpec result = a;
    result.mergeVectors(control);
    result.mergeDecors(b);
    reportUnconnected(api, A_PRIM_WIRE_OUT, {number(0), number(1), number(2)});
    if (!result.valid()) return;
    api.setInputType(number(0), valueOf(control));
    api.setInputType(number(1), valueOf(a));
    api.setInputType(number(2), valueOf(b));
    api.setOutputType(A_PRIM_WIRE_OUT, valueOf(result));
}

void FloatAccTypeHandler::inferForward(TypeInferAPI2& api) const {
    const NumTypeSpec control = strictBool(api, number(0));
    const NumTypeSpec data = specOf(api.getInputType(number(1)));
    NumTypeSpec result = data;
    result.mergeDecors(control);
    reportUnconnected(api, A_PRIM_WIRE_OUT, {number(0), number(1)});
    if (!result.valid()) return;
    api.setInputType(number(0), valueOf(control));
    api.setInputType(number(1), valueOf(data));
    api.setOutputType(A_PRIM_WIRE_OUT, valueOf(result));
}

void AccTypeHandler::inferForward(TypeInferAPI2& api) const {
    const NumTypeSpec data = specOf(api.getInputType(number(0)));
    const NumTypeSpec control = strictBool(api, number(1));
    NumTypeSpec result = data;
    result.mergeDecors(control);
    reportUnconnected(api, A_PRIM_WIRE_OUT, {number(0), number(1)});
    if (result.valid()) {
        api.setInputType(number(0), valueOf(data));
        api.setInputType(number(1), valueOf(control));
        api.setOutputType(A_PRIM_WIRE_OUT, valueOf(result));
    }
    const PureValueRef flag = valueOf(flagOf(result));
    for (const StaticString* wire : {&A_ACC_WIRE_XOVERFLOW, &A_ACC_WIRE_XUNDERFLOW, &A_ACC_WIRE_OVERFLOW})
        api.setOutputType(*wire, flag);
}

}  // namespace internal
}  // namespace fsdk
