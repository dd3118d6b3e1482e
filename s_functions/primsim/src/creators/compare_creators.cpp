// The comparisons, the controlled add or subtract and minimum or maximum,
// and the identity and conjugate.
#include "arith_creators.h"
#include "arith_support.h"
#include "creator_support.h"

#include "../delegates/kinds_impl.h"
#include "../functors/compare.h"
#include "../functors/controlled.h"

#include <simulation/combinational_ops.h>

using simulation::FixedRef;

using namespace arith;

namespace {

// A boolean of a fixed relation F of inputs 0 and 1; complex operands
// compare part by part, merged by M (both parts hold, or either does).
template <template <class> class F, int AnyPart>
PWorkPtr createCompareWork(SimStruct* S, PBlockPortInfo& b) {
    if (!ports(b, 2, 1) || outType(b, 0).isFloat()) return nullptr;
    POperatorInfo d = outputDescription(b);
    d.addVtIn(inType(b, 0), POperatorInfo::kFixedLegacy);
    d.addVtIn(inType(b, 1), POperatorInfo::kFixedLegacy);
    const bool realOperands = !complexIn(b, 0) && !complexIn(b, 1);
    // Merging the two parts leaves a single boolean, so complex operands have no complex result to
    // give.
    if (!realOperands && complexOut(b, 0)) return nullptr;
    // The merge keeps its one-bit result as it is (width 1, no masking).
    POperatorInfo merge = outputDescription(b);
    merge.m_params = {1, 0};
    // The representation is chosen at run time from input 0 and reaches the templates as the type
    // of the tag. Both operands are then handled as that T.
    return withRep(repOf(inType(b, 0)), [&](auto tag) -> PWorkPtr {
        using T = typename decltype(tag)::type;
        if (realOperands) return work<PVectorMap>(S, b, std::make_unique<CxDBinary<F<T>, FixedRef, T>>(d));
        using M = std::conditional_t<AnyPart != 0, simulation::POr<0>, simulation::PAnd<0>>;
        // For 3+4i against 3+5i the real parts are equal and the imaginary parts are not: equality
        // merges 1 and 0 with and, giving 0, while inequality merges 0 and 1 with or, giving 1.
        return work<PVectorMap>(S, b, std::make_unique<CxDBinaryCompMerge<F<T>, M, FixedRef, T>>(d, merge));
    });
}

template <template <class> class F>
PWorkPtr createControlledWork(SimStruct* S, PBlockPortInfo& b) {
    if (!ports(b, 3, 1)) return nullptr;
    // The control input is an integer, never aligned to the data's binary
    // point.
    b.inputFlags[0] = 1;
    POperatorInfo d = outputDescription(b);
    // The output type decides the representation, as the result is a data value. The comparisons
    // above go by an input instead, since their output is a mere boolean.
    return withRep(repOf(outType(b, 0)), [&](auto tag) -> PWorkPtr {
        using T = typename decltype(tag)::type;
        if (complexOut(b, 0))
            return work<PVectorMap2Input>(S, b, std::make_unique<CxDCtrl2InputsElementwise<F<T>, T>>(d));
        return work<PVectorMap2Input>(S, b, std::make_unique<CxDCtrl2Inputs<F<T>, T>>(d));
    });
}

}  // namespace

// With 0 the relation must hold for both parts of complex operands. So 1+5i is not less than 2+4i,
// and it is not greater or equal either: the two relations are not opposites there.
PWorkPtr createCompareLTWork(SimStruct* S, PBlockPortInfo& b) { return createCompareWork<PCompareLT, 0>(S, b); }
PWorkPtr createCompareGEWork(SimStruct* S, PBlockPortInfo& b) { return createCompareWork<PCompareGTE, 0>(S, b); }
PWorkPtr createCompareEQWork(SimStruct* S, PBlockPortInfo& b) {
    return createCompareWork<simulation::PCompareEQ, 0>(S, b);
}
// The 1 asks for a difference in either part, which keeps this the exact negation of the equality
// above.
PWorkPtr createCompareNEWork(SimStruct* S, PBlockPortInfo& b) {
    return createCompareWork<simulation::PCompareNE, 1>(S, b);
}

// Input 0 is the control and inputs 1 and 2 are the operands, so the types and the representation
// start from input 1. Complex operands are not merged here as in createCompareWork.
PWorkPtr createCompareCtrlWork(SimStruct* S, PBlockPortInfo& b) {
    if (!ports(b, 3, 1) || complexOut(b, 0) || outType(b, 0).isFloat()) return nullptr;
    b.inputFlags[0] = 1;
    POperatorInfo::initializeClass();
    POperatorInfo d;
    // The description holds a pointer to a shared static type; it does not own it.
    d.m_outTypes.push_back(&simulation::WideFixedType::legacy);
    d.addVtIn(inType(b, 1), POperatorInfo::kFixedLegacy);
    d.addVtIn(inType(b, 2), POperatorInfo::kFixedLegacy);
    return withRep(repOf(inType(b, 1)), [&](auto tag) -> PWorkPtr {
        using T = typename decltype(tag)::type;
        return work<PVectorMap>(S, b, std::make_unique<CxDCtrlBinary<PCompareCtrl<T>, FixedRef, T>>(d));
    });
}

PWorkPtr createAddSubWork(SimStruct* S, PBlockPortInfo& b) {
    return createControlledWork<simulation::PAddSubCtrl>(S, b);
}
PWorkPtr createMinMaxCtrlWork(SimStruct* S, PBlockPortInfo& b) { return createControlledWork<PMinMaxCtrl>(S, b); }

PWorkPtr createConjugateWork(SimStruct* S, PBlockPortInfo& b) {
    if (!ports(b, 1, 1)) return nullptr;
    POperatorInfo d = outputDescription(b);
    return withRep(repOf(outType(b, 0)), [&](auto tag) -> PWorkPtr {
        using T = typename decltype(tag)::type;
        if (complexOut(b, 0)) return work<PVectorMap>(S, b, std::make_unique<CxDUnaryReIm<PComplexConjugate<T>, T>>(d));
        // A real value is its own conjugate, so it passes through the identity.
        return work<PVectorMap>(S, b, std::make_unique<CxDUnary<simulation::PIdentity<T>, T, T>>(d));
    });
}
