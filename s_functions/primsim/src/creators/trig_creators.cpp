// The conversion with a float port and the trigonometric primitives.
#include "arith_creators.h"
#include "arith_support.h"
#include "creator_support.h"

#include "../delegates/kinds_impl.h"
#include "../functors/convert.h"
#include "../functors/trig.h"

using simulation::FixedRef;
using simulation::VarFloatRef;

using namespace arith;

namespace {

// ------------------------------------------------------------ conversion

template <class To, class From>
PWorkPtr convertWork(SimStruct* S, PBlockPortInfo& b, POperatorInfo& d) {
    if constexpr (isFixed<To> && isFixed<From>) {
        return nullptr;  // the legacy conversion's
    } else {
        using F = PConvertWithShift<To, From>;
        return creators::vectorWork<PVectorMap>(S, b, creators::perPart<CxDUnary<F, To, From>>(d, complexOut(b, 0)));
    }
}

// ------------------------------------------------------------ functions of pi * x

// Single and double outputs compute at their own precision in MPFR: their
// variable-precision forms, then the reference type.
POperatorInfo piXFloatDescription(const PBlockPortInfo& b) {
    POperatorInfo d = outputDescription(b, POperatorInfo::kVariablePrecision);
    d.addVtOutReference();
    return d;
}

POperatorInfo piXTemporaryDescription(const simulation::VarFloatType& temporary) {
    POperatorInfo::initializeClass();
    POperatorInfo h;
    h.m_outTypes.push_back(&temporary);
    h.addVtOutReference();
    return h;
}

// A fixed-point result is rounded and saturated to the output's own range,
// signed or not.
POperatorInfo piXFixedDescription(const PBlockPortInfo& b, const POperatorInfo& h) {
    return liftedDescription(alignedFraction(inType(b, 0)), outType(b, 0).fractionBits, widthCode(outType(b, 0)), h);
}

// A fixed-point result needs a fixed-point operand.
bool fixedPiX(const PBlockPortInfo& b) { return !outType(b, 0).isFloat() && !inType(b, 0).isFloat(); }

template <template <class> class F>
PWorkPtr piXFunctionWork(SimStruct* S, PBlockPortInfo& b) {
    if (!ports(b, 1, 1) || complexOut(b, 0)) return nullptr;
    if (outType(b, 0).isFloat()) {
        POperatorInfo d = piXFloatDescription(b);
        return work<PVectorMap>(S, b, std::make_unique<CxDUnary<F<VarFloatRef>, VarFloatRef, VarFloatRef>>(d));
    }
    if (!fixedPiX(b)) return nullptr;
    const auto temporary = temporaryFloat(inType(b, 0).width, outType(b, 0).width);
    POperatorInfo h = piXTemporaryDescription(*temporary);
    POperatorInfo d = piXFixedDescription(b, h);
    return work<PVectorMap>(S, b, std::make_unique<CxDUnary<PUnaryFixed<F<VarFloatRef>>, FixedRef, FixedRef>>(d));
}

// The two results of the sine-cosine pairs go to outputs 0 and 1, both in
// output 0's type.
void pairOutputs(POperatorInfo& first, POperatorInfo& second, const PBlockPortInfo& b) {
    const simulation::VarType* t = POperatorInfo::vTypeFor(outType(b, 0), POperatorInfo::kFixedLegacy);
    first.dataPortOut(0, t);
    second.dataPortOut(1, t);
}

bool pairPorts(const PBlockPortInfo& b) { return ports(b, 1, 2) && !complexOut(b, 0); }

}  // namespace

PWorkPtr createConvertWork(SimStruct* S, PBlockPortInfo& b) {
    if (!b.hasFloatPort() || !ports(b, 1, 1)) return nullptr;
    POperatorInfo d = outputDescription(b);
    d.addVtIn(inType(b, 0), POperatorInfo::kFixedLegacy);
    const PDataType& in = inType(b, 0);
    const PDataType& out = outType(b, 0);
    // Output shift, input shift, output width. A fixed-point input arrives
    // aligned: a negative fraction length has been multiplied away already.
    if (!in.isFloat())
        d.m_params = {-alignedFraction(in), 0, out.width};
    else if (!out.isFloat())
        d.m_params = {0, out.fractionBits, widthCode(out)};
    else
        d.m_params = {0, 0, out.width};
    return withRep(repOf(out), [&](auto to) {
        return withRep(repOf(in), [&](auto from) {
            return convertWork<typename decltype(to)::type, typename decltype(from)::type>(S, b, d);
        });
    });
}

PWorkPtr createSinWork(SimStruct* S, PBlockPortInfo& b) { return createFloatUnaryWork<PSin>(S, b); }
PWorkPtr createCosWork(SimStruct* S, PBlockPortInfo& b) { return createFloatUnaryWork<PCos>(S, b); }
PWorkPtr createTanWork(SimStruct* S, PBlockPortInfo& b) { return createFloatUnaryWork<PTan>(S, b); }
PWorkPtr createCotWork(SimStruct* S, PBlockPortInfo& b) { return createFloatUnaryWork<PCot>(S, b); }
PWorkPtr createASinWork(SimStruct* S, PBlockPortInfo& b) { return createFloatUnaryWork<PASin>(S, b); }
PWorkPtr createACosWork(SimStruct* S, PBlockPortInfo& b) { return createFloatUnaryWork<PACos>(S, b); }
PWorkPtr createATanWork(SimStruct* S, PBlockPortInfo& b) { return createFloatUnaryWork<PATan>(S, b); }
PWorkPtr createASinPiWork(SimStruct* S, PBlockPortInfo& b) { return createFloatUnaryWork<PASinPi>(S, b); }
PWorkPtr createACosPiWork(SimStruct* S, PBlockPortInfo& b) { return createFloatUnaryWork<PACosPi>(S, b); }
PWorkPtr createATanPiWork(SimStruct* S, PBlockPortInfo& b) { return createFloatUnaryWork<PATanPi>(S, b); }
PWorkPtr createSinPiXWork(SimStruct* S, PBlockPortInfo& b) { return piXFunctionWork<PSinPiX>(S, b); }
PWorkPtr createCosPiXWork(SimStruct* S, PBlockPortInfo& b) { return piXFunctionWork<PCosPiX>(S, b); }
PWorkPtr createTanPiXWork(SimStruct* S, PBlockPortInfo& b) { return piXFunctionWork<PTanPiX>(S, b); }
PWorkPtr createCotPiXWork(SimStruct* S, PBlockPortInfo& b) { return piXFunctionWork<PCotPiX>(S, b); }

PWorkPtr createSinCosWork(SimStruct* S, PBlockPortInfo& b) {
    if (!pairPorts(b)) return nullptr;
    POperatorInfo first = outputDescription(b);
    POperatorInfo second = first;
    pairOutputs(first, second, b);
    return withRep(repOf(outType(b, 0)), [&](auto tag) -> PWorkPtr {
        using T = typename decltype(tag)::type;
        if constexpr (isFixed<T>)
            return nullptr;
        else
            return work<PVectorMap>(S, b, std::make_unique<CxDFusedUnaryPair<PSin<T>, PCos<T>, T, T>>(first, second));
    });
}

PWorkPtr createSinCosPiXWork(SimStruct* S, PBlockPortInfo& b) {
    if (!pairPorts(b)) return nullptr;
    if (outType(b, 0).isFloat()) {
        POperatorInfo first = piXFloatDescription(b);
        POperatorInfo second = first;
        pairOutputs(first, second, b);
        using D = CxDFusedUnaryPair<PSinPiX<VarFloatRef>, PCosPiX<VarFloatRef>, VarFloatRef, VarFloatRef>;
        return work<PVectorMap>(S, b, std::make_unique<D>(first, second));
    }
    if (!fixedPiX(b)) return nullptr;
    const auto temporary = temporaryFloat(inType(b, 0).width, outType(b, 0).width);
    POperatorInfo h = piXTemporaryDescription(*temporary);
    POperatorInfo first = piXFixedDescription(b, h);
    POperatorInfo second = first;
    pairOutputs(first, second, b);
    using D =
        CxDFusedUnaryPair<PUnaryFixed<PSinPiX<VarFloatRef>>, PUnaryFixed<PCosPiX<VarFloatRef>>, FixedRef, FixedRef>;
    return work<PVectorMap>(S, b, std::make_unique<D>(first, second));
}
