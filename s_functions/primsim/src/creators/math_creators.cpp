// The one-operand math primitives: cube root, logarithms and exponentials,
// rounding, reciprocal and roots, the binary exponent and the scaling by a
// power of two.
#include "arith_creators.h"
#include "arith_support.h"
#include "creator_support.h"

#include "../delegates/kinds_impl.h"
#include "../functors/explog.h"
#include "../functors/rounding.h"

#include <simulation/combinational_ops.h>

using simulation::FixedRef;
using simulation::VarFloatRef;

using namespace arith;

namespace {

// The reciprocal square root rounds twice in single and double.
template <class T>
using RecipSqrtOf =
    std::conditional_t<std::is_same<T, VarFloatRef>::value, PRecipSqrt<VarFloatRef>, PRecipSqrtLegacy<T>>;

// Rounding of a real or complex float signal, part by part.
template <template <class> class F>
PWorkPtr createRoundingWork(SimStruct* S, PBlockPortInfo& b) {
    return createFloatUnaryWork<F>(S, b, true);
}

// Fixed-point ports compute on a float of the larger word length through
// the lifting wrapper; float ports by `floatWork`.
template <template <class> class F>
PWorkPtr createRootWork(SimStruct* S, PBlockPortInfo& b, PWorkPtr (*floatWork)(SimStruct*, PBlockPortInfo&)) {
    if (!ports(b, 1, 1) || complexOut(b, 0)) return nullptr;
    if (outType(b, 0).isFloat()) return floatWork(S, b);
    if (inType(b, 0).isFloat()) return nullptr;
    const auto temporary = temporaryFloat(inType(b, 0).width, outType(b, 0).width);
    POperatorInfo::initializeClass();
    POperatorInfo h;
    h.m_outTypes.push_back(temporary.get());
    POperatorInfo d =
        liftedDescription(alignedFraction(inType(b, 0)), outType(b, 0).fractionBits, widthCode(outType(b, 0)), h);
    return work<PVectorMap>(S, b, std::make_unique<CxDUnary<PUnaryFixed<F<VarFloatRef>>, FixedRef, FixedRef>>(d));
}

PWorkPtr createFloatReciprocalWork(SimStruct* S, PBlockPortInfo& b) { return createFloatUnaryWork<PReciprocal>(S, b); }
PWorkPtr createFloatSqrtWork(SimStruct* S, PBlockPortInfo& b) { return createFloatUnaryWork<PSqrt>(S, b); }
PWorkPtr createFloatRecipSqrtWork(SimStruct* S, PBlockPortInfo& b) { return createFloatUnaryWork<RecipSqrtOf>(S, b); }

}  // namespace

PWorkPtr createCbrtWork(SimStruct* S, PBlockPortInfo& b) { return createFloatUnaryWork<PCbrt>(S, b); }
PWorkPtr createLogWork(SimStruct* S, PBlockPortInfo& b) { return createFloatUnaryWork<PLog>(S, b); }
PWorkPtr createLog2Work(SimStruct* S, PBlockPortInfo& b) { return createFloatUnaryWork<PLog2>(S, b); }
PWorkPtr createLog10Work(SimStruct* S, PBlockPortInfo& b) { return createFloatUnaryWork<PLog10>(S, b); }
PWorkPtr createLog1pWork(SimStruct* S, PBlockPortInfo& b) { return createFloatUnaryWork<PLog1p>(S, b); }
PWorkPtr createExpWork(SimStruct* S, PBlockPortInfo& b) { return createFloatUnaryWork<PExp>(S, b); }
PWorkPtr createExp2Work(SimStruct* S, PBlockPortInfo& b) { return createFloatUnaryWork<PExp2>(S, b); }
PWorkPtr createExp10Work(SimStruct* S, PBlockPortInfo& b) { return createFloatUnaryWork<PExp10>(S, b); }
PWorkPtr createExpm1Work(SimStruct* S, PBlockPortInfo& b) { return createFloatUnaryWork<PExpm1>(S, b); }

PWorkPtr createRintWork(SimStruct* S, PBlockPortInfo& b) { return createRoundingWork<PRint>(S, b); }
PWorkPtr createRoundWork(SimStruct* S, PBlockPortInfo& b) { return createRoundingWork<PRound>(S, b); }
PWorkPtr createFloorWork(SimStruct* S, PBlockPortInfo& b) { return createRoundingWork<PFloor>(S, b); }
PWorkPtr createCeilWork(SimStruct* S, PBlockPortInfo& b) { return createRoundingWork<PCeil>(S, b); }
PWorkPtr createFracWork(SimStruct* S, PBlockPortInfo& b) { return createRoundingWork<PFrac>(S, b); }

PWorkPtr createReciprocalWork(SimStruct* S, PBlockPortInfo& b) {
    return createRootWork<PReciprocal>(S, b, createFloatReciprocalWork);
}
PWorkPtr createSqrtWork(SimStruct* S, PBlockPortInfo& b) { return createRootWork<PSqrt>(S, b, createFloatSqrtWork); }
PWorkPtr createRecipSqrtWork(SimStruct* S, PBlockPortInfo& b) {
    return createRootWork<PRecipSqrt>(S, b, createFloatRecipSqrtWork);
}

PWorkPtr createILogBWork(SimStruct* S, PBlockPortInfo& b) {
    if (!ports(b, 1, 1) || complexOut(b, 0) || outType(b, 0).isFloat()) return nullptr;
    const simulation::VarType* t = POperatorInfo::vTypeFor(inType(b, 0), POperatorInfo::kFixedLegacy);
    if (t->getImpl() == simulation::TR_MPZ) return nullptr;
    POperatorInfo::initializeClass();
    POperatorInfo d;
    d.addVtIn(inType(b, 0), POperatorInfo::kFixedLegacy);
    d.addVtOut(outType(b, 0), POperatorInfo::kFixedLegacy);
    // The exponents of the format's normal numbers, one binade wider.
    const int wE = static_cast<const simulation::VarFloatType*>(t)->getWE();
    d.m_params = {-(1 << (wE - 1)), (1 << (wE - 1)) - 1};
    return withRep(repOf(inType(b, 0)), [&](auto tag) -> PWorkPtr {
        using T = typename decltype(tag)::type;
        if constexpr (isFixed<T>)
            return nullptr;
        else
            return work<PVectorMap>(S, b, std::make_unique<CxDUnary<PILogB<T>, FixedRef, T>>(d));
    });
}

PWorkPtr createLdExpWork(SimStruct* S, PBlockPortInfo& b) {
    if (!ports(b, 2, 1) || complexOut(b, 0)) return nullptr;
    // The exponent is an integer, never aligned to the data's binary point.
    b.inputFlags[1] = 1;
    POperatorInfo d = outputDescription(b);
    d.m_params = {0};
    return withRep(repOf(outType(b, 0)), [&](auto tag) -> PWorkPtr {
        using T = typename decltype(tag)::type;
        return work<PVectorMap>(S, b, std::make_unique<CxDCtrlUnary<simulation::PLdExp<T>, T, T>>(d));
    });
}
