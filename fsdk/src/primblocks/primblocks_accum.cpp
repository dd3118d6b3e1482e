// The operand accumulation shared by the arithmetic kinds, and the kinds
// that are nothing but one accumulation.
#include "fsdk/assertion.h"
#include "fsdk/primblocks_names.h"
#include "primblocks_support.h"
#include "primblocks_typing.h"

namespace fsdk {
namespace internal {

using namespace prim;

namespace {

// Concatenation: s above a, or, when s has fraction bits, a below s's
// binary point. The highest-numbered operand gives the signedness.
void joinBits(NumTypeSpec& a, const NumTypeSpec& s, bool highest) {
    a.mergeDecors(s);
    if (!a.valid()) return;
    const std::int64_t ia = a.intBits(), fa = a.fracBits(), is = s.intBits(), fs = s.fracBits();
    if (fs <= 0)
        setFixedBitsChecked(a, ia + is, fa);
    else
        setFixedBitsChecked(a, is, ia + fa + fs);
    if (highest) a.setSigned(s.isSigned());
}

void combine(NumTypeSpec& a, const NumTypeSpec& s, AbstractPrimTypeHandler::AccumMode mode, bool highest) {
    switch (mode) {
        case AbstractPrimTypeHandler::AccumWidest:
        case AbstractPrimTypeHandler::AccumFloat:
            a.applyOp(s, NumTypeSpec::Widest);
            return;
        case AbstractPrimTypeHandler::AccumLogical:
            a.applyOp(s, NumTypeSpec::FieldMax);
            return;
        case AbstractPrimTypeHandler::AccumCarrySigned:
            // Signed at every step, not only at the end: an unsigned partial
            // result would spend its carry bit on the sign, and the next
            // operand at least as wide would leave no room for the growth.
            a.applyOp(s, NumTypeSpec::WidestCarry);
            a.setSigned(true);
            return;
        case AbstractPrimTypeHandler::AccumProduct:
            a.applyOp(s, NumTypeSpec::Product);
            return;
        case AbstractPrimTypeHandler::AccumBitJoin:
            joinBits(a, s, highest);
            return;
    }
    FSDK_ASSERT(0);
    a.invalidate();
}

}  // namespace

NumTypeSpec AbstractPrimTypeHandler::accumInputs(TypeInferAPI& api, AccumMode mode, int* maxPort) const {
    NumTypeSpec acc;
    // A combination that fails (fixed with floating point, shapes that
    // disagree) ends the accumulation like an unusable operand: a later
    // operand must not start it afresh.
    bool accumulating = true;
    bool first = true;
    int maximum = -1;
    for (const Port& port : api.getBlock().ports()) {
        int k;
        if (!numberKey(port.getName(), k)) continue;
        const PureValueRef type = api.getConnectedType(port);
        NumTypeSpec s = specOf(type);
        if (mode == AccumFloat) s.requireFloat();
        if (mode == AccumBitJoin) s.requireFixed();
        if (!s.valid()) {
            acc.invalidate();
            accumulating = false;
        } else {
            api.setType(port, type);
            if (accumulating && first)
                acc = s;
            else if (accumulating)
                combine(acc, s, mode, k > maximum);
            first = false;
            accumulating = accumulating && acc.valid();
        }
        if (k > maximum) maximum = k;
    }
    if (mode == AccumCarrySigned) acc.setSigned(true);
    if (maxPort) *maxPort = maximum;
    return acc;
}

NumTypeSpec AbstractPrimTypeHandler::accumOperands(TypeInferAPI& api, AccumMode mode) const {
    int maxPort;
    const NumTypeSpec result = accumInputs(api, mode, &maxPort);
    if (maxPort < 0) reportUntyped(api, A_PRIM_WIRE_OUT, unconnectedInput(number(0)));
    return result;
}

void WidestTypeHandler::inferTypes(TypeInferAPI& api) const {
    api.setType(api.getWire(A_PRIM_WIRE_OUT), valueOf(accumOperands(api, AccumWidest)));
}

void LogicalTypeHandler::inferTypes(TypeInferAPI& api) const {
    api.setType(api.getWire(A_PRIM_WIRE_OUT), valueOf(accumOperands(api, AccumLogical)));
}

void NAryFloatTypeHandler::inferTypes(TypeInferAPI& api) const {
    const PureValueRef result = valueOf(accumOperands(api, AccumFloat));
    api.setType(api.getWire(A_PRIM_WIRE_OUT), result);
    api.setType(api.getWire(A_PRIM_WIRE_AUX), result);
}

void BitJoinTypeHandler::inferTypes(TypeInferAPI& api) const {
    api.setType(api.getWire(A_PRIM_WIRE_OUT), valueOf(accumOperands(api, AccumBitJoin)));
}

void MuxTypeHandler::inferTypes(TypeInferAPI& api) const {
    int maxPort;
    NumTypeSpec data = accumInputs(api, AccumWidest, &maxPort);
    const Port* select = api.getPort(A_MUX_PORT_SELECT);
    NumTypeSpec control = specOf(api.getConnectedType(select));
    control.requireReal();
    control.requireFixed();
    api.setType(select, valueOf(control));
    data.mergeVectors(control);
    if (maxPort < 0)
        reportUntyped(api, A_PRIM_WIRE_OUT, unconnectedInput(number(0)));
    else if (!select)
        reportUntyped(api, A_PRIM_WIRE_OUT, unconnectedInput(A_MUX_PORT_SELECT));
    api.setType(api.getWire(A_PRIM_WIRE_OUT), valueOf(data));
}

}  // namespace internal
}  // namespace fsdk
