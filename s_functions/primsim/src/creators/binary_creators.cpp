// The two-operand math primitives, the hypotenuse of three, and subtract,
// the selections, the positive difference, absolute value and negate.
#include "arith_creators.h"
#include "arith_support.h"
#include "creator_support.h"

#include "../delegates/kinds_impl.h"
#include "../functors/binary_math.h"
#include "../functors/minmax.h"

#include <simulation/combinational_ops.h>

using simulation::VarFloatRef;

using namespace arith;

namespace {

// output = F (input 0, input 1) on real float signals; none for fixed point.
template <template <class> class F>
PWorkPtr createFloatBinaryWork(SimStruct* S, PBlockPortInfo& b) {
    // A null result means the layout is not simulated. Only the output's complexity is tested
    // here, not that of the inputs.
    if (!ports(b, 2, 1) || complexOut(b, 0)) return nullptr;
    POperatorInfo d = outputDescription(b);
    return withRep(repOf(outType(b, 0)), [&](auto tag) -> PWorkPtr {
        using T = typename decltype(tag)::type;
        // The lambda is compiled for all four reference kinds. Discarding this branch at compile
        // time means that F need not compile for fixed point, and a fixed-point output gives no
        // work.
        if constexpr (isFixed<T>)
            return nullptr;
        else
            return work<PVectorMap2Input>(S, b, std::make_unique<CxDReduce2Op<F<T>, T>>(d));
    });
}

// output = F (input 0, input 1) in every representation, a complex output
// part by part.
template <template <class> class F>
PWorkPtr createElementwiseBinaryWork(SimStruct* S, PBlockPortInfo& b) {
    if (!ports(b, 2, 1)) return nullptr;
    // The representation can differ from the output's own: two single inputs under a double output
    // are computed as variable-precision floats. The lambda holds the description by reference,
    // which is sound because withRep calls it before this function returns.
    Operation op = operationOf(b);
    POperatorInfo& d = op.description;
    return withRep(op.rep, [&](auto tag) -> PWorkPtr {
        using T = typename decltype(tag)::type;
        // An ordinary run-time test, so both delegates are compiled for every reference kind, and
        // F has to support fixed point as well as the floats.
        if (complexOut(b, 0)) return work<PVectorMap2Input>(S, b, std::make_unique<CxD2InputsElementwise<F<T>, T>>(d));
        return work<PVectorMap2Input>(S, b, std::make_unique<CxDReduce2Op<F<T>, T>>(d));
    });
}

template <template <class> class F>
PWorkPtr createElementwiseUnaryWork(SimStruct* S, PBlockPortInfo& b) {
    if (!ports(b, 1, 1)) return nullptr;
    Operation op = operationOf(b);
    return withRep(op.rep, [&](auto tag) {
        using T = typename decltype(tag)::type;
        // F is applied to one real value at a time. For a complex output the real and imaginary
        // parts go through it separately, so it cannot combine them.
        return creators::vectorWork<PVectorMap>(
            S, b, creators::perPart<CxDUnary<F<T>, T, T>>(op.description, complexOut(b, 0)));
    });
}

}  // namespace

// These five work in the output's float format alone and give no work for a fixed-point or complex
// output.
PWorkPtr createATan2Work(SimStruct* S, PBlockPortInfo& b) { return createFloatBinaryWork<PATan2>(S, b); }
PWorkPtr createHypotWork(SimStruct* S, PBlockPortInfo& b) { return createFloatBinaryWork<PHypot>(S, b); }
PWorkPtr createPowWork(SimStruct* S, PBlockPortInfo& b) { return createFloatBinaryWork<PPow>(S, b); }
PWorkPtr createPowrWork(SimStruct* S, PBlockPortInfo& b) { return createFloatBinaryWork<PPowr>(S, b); }
PWorkPtr createModWork(SimStruct* S, PBlockPortInfo& b) { return createFloatBinaryWork<PModOp>(S, b); }

PWorkPtr createHypot3dWork(SimStruct* S, PBlockPortInfo& b) {
    // The float test is made here because this creator does not go through withRep, where the
    // other float primitives turn fixed point away.
    if (!ports(b, 3, 1) || complexOut(b, 0) || !outType(b, 0).isFloat()) return nullptr;
    POperatorInfo::initializeClass();
    POperatorInfo d;
    const simulation::VarType* t = outType(b, 0).floatType;
    // All three inputs are described with the output's float format, and their own types are not
    // consulted. Built-in single and double outputs also take this variable-precision path.
    for (unsigned k = 0; k < 3; ++k) d.dataPortIn(k, t);
    d.dataPortOut(0, t);
    using D = CxDGeneralScalar<PHypot3d<VarFloatRef>, VarFloatRef, VarFloatRef>;
    return work<PVectorMap>(S, b, std::make_unique<D>(d));
}

// Unlike the float-only primitives above, subtract and the selections below accept fixed point,
// complex outputs and float inputs whose format differs from the output's.
PWorkPtr createSubWork(SimStruct* S, PBlockPortInfo& b) {
    return createElementwiseBinaryWork<simulation::PSubOp>(S, b);
}
PWorkPtr createMaxWork(SimStruct* S, PBlockPortInfo& b) { return createElementwiseBinaryWork<PMax>(S, b); }
PWorkPtr createMinWork(SimStruct* S, PBlockPortInfo& b) { return createElementwiseBinaryWork<PMin>(S, b); }
PWorkPtr createMagMaxWork(SimStruct* S, PBlockPortInfo& b) { return createElementwiseBinaryWork<PMagMax>(S, b); }
PWorkPtr createMagMinWork(SimStruct* S, PBlockPortInfo& b) { return createElementwiseBinaryWork<PMagMin>(S, b); }
PWorkPtr createDimWork(SimStruct* S, PBlockPortInfo& b) { return createElementwiseBinaryWork<PDim>(S, b); }
// Absolute value and negate follow the same representation rules as the selections, but with a
// single input.
PWorkPtr createAbsWork(SimStruct* S, PBlockPortInfo& b) { return createElementwiseUnaryWork<PAbs>(S, b); }
PWorkPtr createNegWork(SimStruct* S, PBlockPortInfo& b) { return createElementwiseUnaryWork<PNeg>(S, b); }
