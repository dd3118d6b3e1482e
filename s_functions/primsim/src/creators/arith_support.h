// What the creators of the arithmetic, conversion, comparison and
// elementary-function primitives share: the representation a port's type
// asks for, a dispatch over the four reference kinds, the descriptions of
// the fixed-point lifting wrappers, and the port tests.
#pragma once

#include "creator_support.h"
#include "creators.h"

#include "../delegates/kinds.h"
#include "../delegates/unary_fixed.h"
#include "../work/operator_info.h"
#include "../work/vector_works.h"

#include <simulation/amath_dataimpl.h>

#include <memory>
#include <utility>

namespace arith {

extern const char kSource[];

// Built-in single, built-in double, any other float format, else fixed
// point (boolean included), tested in that order.
enum class Rep { kSingle, kDouble, kVarFloat, kFixed };
Rep repOf(const PDataType& type);

template <class T>
struct Tag {
    using type = T;
};

// fn (Tag<T>) for the reference kind T of r.
template <class Fn>
PWorkPtr withRep(Rep r, Fn&& fn) {
    switch (r) {
        case Rep::kSingle:
            return fn(Tag<simulation::SingleRef>());
        case Rep::kDouble:
            return fn(Tag<simulation::DoubleRef>());
        case Rep::kVarFloat:
            return fn(Tag<simulation::VarFloatRef>());
        case Rep::kFixed:
            break;
    }
    return fn(Tag<simulation::FixedRef>());
}

template <class T>
constexpr bool isFixed = std::is_same<T, simulation::FixedRef>::value;

inline const PDataType& inType(const PBlockPortInfo& b, std::size_t k) { return b.inputs[k].dataType; }
inline const PDataType& outType(const PBlockPortInfo& b, std::size_t k) { return b.outputs[k].dataType; }
inline bool complexOut(const PBlockPortInfo& b, std::size_t k) { return b.outputs[k].complexity != 1; }
inline bool complexIn(const PBlockPortInfo& b, std::size_t k) { return b.inputs[k].complexity != 1; }
inline bool ports(const PBlockPortInfo& b, std::size_t inputs, std::size_t outputs) {
    return b.inputs.size() == inputs && b.outputs.size() == outputs;
}

// A description whose output types are output 0's (vTypeFor with `flags`).
POperatorInfo outputDescription(const PBlockPortInfo& b, int flags = POperatorInfo::kFixedLegacy);

// An operation computed in output 0's format: its representation and
// description. With a float input of another format than a float output
// (single inputs under a double output type, the dialog's, say) it
// computes on the variable-precision forms of the ports, each input read in
// its own format and the result rounded once into the output's.
struct Operation {
    Rep rep;
    POperatorInfo description;
};
Operation operationOf(const PBlockPortInfo& b);

// The range of a fixed-point result: +w for an unsigned or boolean word of
// w bits, -w for a signed one.
int widthCode(const PDataType& type);

// The fraction length at which a fixed-point input that takes part in the
// binary-point alignment, alone, reaches the operator: the alignment has
// already multiplied a negative fraction length away.
int alignedFraction(const PDataType& type);

// The float format of the fixed-point forms: exponent width 11 and a
// fraction of the larger word length, so that any integer of either port
// converts exactly. Needed only while the delegate is built.
std::unique_ptr<simulation::VarFloatType> temporaryFloat(int inWidth, int outWidth);

// The fixed-point description of a lifting wrapper: the raw-word output
// type, the integers (input fraction, output fraction, output width code)
// and the float description.
POperatorInfo liftedDescription(int inFraction, int outFraction, int outWidth, const POperatorInfo& floatDescription);

template <class Work, class D>
PWorkPtr work(SimStruct* S, PBlockPortInfo& b, std::unique_ptr<D> op) {
    return std::make_unique<Work>(S, b, std::move(op));
}

// F over output 0's float format on one input, the input read in that
// format; a complex output part by part where `complexParts`, else none;
// none for fixed point.
template <template <class> class F>
PWorkPtr createFloatUnaryWork(SimStruct* S, PBlockPortInfo& b, bool complexParts = false) {
    if (!ports(b, 1, 1) || (complexOut(b, 0) && !complexParts)) return nullptr;
    POperatorInfo d = outputDescription(b);
    return withRep(repOf(outType(b, 0)), [&](auto tag) -> PWorkPtr {
        using T = typename decltype(tag)::type;
        if constexpr (isFixed<T>)
            return nullptr;
        else
            return creators::vectorWork<PVectorMap>(S, b, creators::perPart<CxDUnary<F<T>, T, T>>(d, complexOut(b, 0)));
    });
}

}  // namespace arith
