// The multiply, the divide and the multiplication by dialog constants.
#include "arith_creators.h"
#include "arith_support.h"
#include "creator_support.h"

#include "../block_info.h"
#include "../delegates/kinds_impl.h"
#include "../functors/multiply.h"

#include <sfuncbase/control.h>
#include <sfuncbase/modelcache.h>
#include <simulation/combinational_ops.h>
#include <simulation/constmult_ops.h>
#include <unitcore/messages.h>

#include <algorithm>
#include <climits>
#include <cmath>

using simulation::FixedRef;
using simulation::PConstMult;
using simulation::PConstMultReIm;
using simulation::PMultOp;
using simulation::VarFloatRef;

using namespace arith;

namespace {

// Real output: the product of the real parts. Complex output: the complex
// product of complex inputs, or part by part where an input is real (its
// real part then serves both parts).
template <class Real, class Complex, class T>
PWorkPtr multWork(SimStruct* S, PBlockPortInfo& b, POperatorInfo& d) {
    std::unique_ptr<CxDReduce> op;
    if (!complexOut(b, 0)) {
        op = std::make_unique<CxDReduce2Op<Real, T>>(d);
    } else if (complexIn(b, 0) && complexIn(b, 1)) {
        op = std::make_unique<CxD2InputsReIm<Complex, T>>(d);
    } else {
        op = std::make_unique<CxD2InputsElementwise<Real, T>>(d);
        op->realIfNoImag = true;
    }
    return std::make_unique<PVectorMap2Input>(S, b, std::move(op));
}

// ------------------------------------------------------------ constants

// The delegate of one case of the constant multiply over the float
// description(s): F<T> of T for a float signal, the lifting wrappers over
// F<VarFloatRef> for fixed point.
template <class T>
struct ConstantForms {
    using Unary = CxDUnary<PConstMult<T>, T, T>;
    using ReIm = CxDUnaryReIm<PConstMultReIm<T>, T>;
};
template <>
struct ConstantForms<FixedRef> {
    using Unary = CxDUnary<PUnaryFixed<PConstMult<VarFloatRef>>, FixedRef, FixedRef>;
    using ReIm = CxDUnaryReIm<PUnaryFixedReIm<PConstMultReIm<VarFloatRef>>, FixedRef>;
};

enum class ConstantCase { kReal, kComplexTimesComplex, kComplexTimesReal, kRealTimesComplex };

template <class T>
std::unique_ptr<ComplexDelegate> constantDelegate(ConstantCase c, POperatorInfo& re, POperatorInfo& im) {
    using Forms = ConstantForms<T>;
    switch (c) {
        case ConstantCase::kReal:
            return std::make_unique<typename Forms::Unary>(re);
        case ConstantCase::kComplexTimesComplex:
            return std::make_unique<typename Forms::ReIm>(re);
        case ConstantCase::kComplexTimesReal:
            return std::make_unique<CxDComponentwise<typename Forms::Unary>>(re);
        case ConstantCase::kRealTimesComplex:
            break;
    }
    // x Re c and x Im c: the imaginary part reads the real input.
    auto op = std::make_unique<CxDComponentwise<typename Forms::Unary>>(PartDescriptions{re, im});
    op->realIfNoImag = true;
    return op;
}

// The most bits from the highest to the lowest set bit of a constant's
// parts together (a double's exact binary value), at least one.
int spanOf(const MatrixParam& constants) {
    int span = 1;
    for (std::size_t k = 0; k < constants.count(); ++k) {
        int highest = INT_MIN, lowest = INT_MAX;
        for (const std::vector<double>* part : {&constants.realData(), &constants.imagData()}) {
            if (part->size() <= k || !std::isfinite((*part)[k]) || (*part)[k] == 0) continue;
            int exponent;
            const double mantissa = std::frexp(std::fabs((*part)[k]), &exponent);
            const auto bits = static_cast<unsigned long long>(std::ldexp(mantissa, 53));
            highest = std::max(highest, exponent);
            lowest = std::min(lowest, exponent - 53 + __builtin_ctzll(bits));
        }
        if (highest > lowest) span = std::max(span, highest - lowest);
    }
    return span;
}

}  // namespace

PWorkPtr createMultWork(SimStruct* S, PBlockPortInfo& b) {
    if (!ports(b, 2, 1)) return nullptr;
    POperatorInfo a = outputDescription(b);
    const CControl* control = findControlForBlock(S);
    const bool shift = !(control && control->reinterpretCastMult());
    // The raw product has the sum of the inputs' fraction lengths.
    if (shift && !outType(b, 0).isFloat())
        a.m_params = {outType(b, 0).fractionBits - inType(b, 1).fractionBits - inType(b, 0).fractionBits};
    b.setAllInputFlags();
    if (outType(b, 0).isFloat()) {
        // Single and double inputs under the other's output type: the
        // product is rounded once, at the output's precision.
        Operation op = operationOf(b);
        return withRep(op.rep, [&](auto tag) -> PWorkPtr {
            using T = typename decltype(tag)::type;
            if constexpr (isFixed<T>)
                return nullptr;
            else
                return multWork<PMultOp<T>, PComplexMultOp<T>, T>(S, b, op.description);
        });
    }
    if (shift) return multWork<PMultWithShift<FixedRef>, PComplexMultWithShift<FixedRef>, FixedRef>(S, b, a);
    return multWork<PMultOp<FixedRef>, PComplexMultOp<FixedRef>, FixedRef>(S, b, a);
}

PWorkPtr createDivWork(SimStruct* S, PBlockPortInfo& b) {
    if (!ports(b, 2, 1) || complexOut(b, 0)) return nullptr;
    POperatorInfo d = outputDescription(b);
    const PDataType& out = outType(b, 0);
    const PDataType& dividend = inType(b, 0);
    const PDataType& divisor = inType(b, 1);
    b.setAllInputFlags();
    return withRep(repOf(out), [&](auto tag) -> PWorkPtr {
        using T = typename decltype(tag)::type;
        if constexpr (isFixed<T>) {
            // The quotient scaled by the word lengths, its sign bits and the
            // output's magnitude bits.
            const int so = out.isSigned ? 1 : 0;
            d.m_params = {out.width - so - dividend.width, dividend.isSigned ? dividend.width - 1 : -1,
                          divisor.isSigned ? divisor.width - 1 : -1, out.width - so};
            return work<PVectorMap2Input>(S, b, std::make_unique<CxDReduce2Op<PDivWithShift<T>, T>>(d));
        } else {
            return work<PVectorMap2Input>(S, b, std::make_unique<CxDReduce2Op<PDivOp<T>, T>>(d));
        }
    });
}

PWorkPtr createConstMultWork(SimStruct* S, PBlockPortInfo& b) {
    if (!ports(b, 1, 1)) return nullptr;
    MatrixParam constants = readMatrixParam(S, kValueParam);
    // Every element needs a constant.
    if (constants.count() == 0) FENBA_showErrorMessage("TYPE_UNSUPPORTED_ARRAY_INITIALIZE", {{"block", ssGetPath(S)}});
    const PDataType& out = outType(b, 0);
    const bool complexConstant = constants.isComplex();
    const int n = static_cast<int>(constants.count());
    ConstantCase c = ConstantCase::kReal;
    int part = 0;
    if (complexOut(b, 0) && complexIn(b, 0) && complexConstant) {
        c = ConstantCase::kComplexTimesComplex;
        part = 2;
    } else if (complexOut(b, 0)) {
        c = complexIn(b, 0) ? ConstantCase::kComplexTimesReal : ConstantCase::kRealTimesComplex;
    }
    // A fixed-point signal is multiplied in a float that holds the exact
    // product (and sum of products), so that the one rounding is the
    // output's; single and double take their MPFR forms, which round the
    // exact product once.
    const auto temporary = out.isFloat() ? nullptr
                                         : std::make_unique<simulation::VarFloatType>(
                                               "tmpFloat", 11, inType(b, 0).width + spanOf(constants) + 1, true);
    POperatorInfo::initializeClass();
    POperatorArrayInit re(constants, out, ssGetPath(S));
    if (temporary)
        re.m_outTypes.push_back(temporary.get());
    else
        re.addVtOut(out, POperatorInfo::kFixedLegacy | POperatorInfo::kVariablePrecision);
    re.m_params = {n, part};
    POperatorArrayInit im(re);
    im.m_params = {n, 1};
    return withRep(out.isFloat() ? Rep::kVarFloat : repOf(out), [&](auto tag) {
        using T = typename decltype(tag)::type;
        if constexpr (isFixed<T>) {
            const PDataType& in = inType(b, 0);
            POperatorInfo fixedRe = liftedDescription(alignedFraction(in), out.fractionBits, widthCode(out), re);
            POperatorInfo fixedIm = liftedDescription(alignedFraction(in), out.fractionBits, widthCode(out), im);
            return creators::vectorWork<PVectorMap>(S, b, constantDelegate<T>(c, fixedRe, fixedIm));
        } else {
            return creators::vectorWork<PVectorMap>(S, b, constantDelegate<T>(c, re, im));
        }
    });
}
