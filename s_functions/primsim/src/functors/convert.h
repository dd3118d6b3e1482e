// The conversion between numeric representations: fixed point to float,
// float to fixed point and float to float, each with a power-of-two scaling
// of the operand before and of the result after the engine's conversion.
//
// The description's integers are, in order: the output shift, the input
// shift and the output width (+w an unsigned or boolean field of w bits, -w
// a signed one). A fixed-point result is saturated to that field; an
// infinite or NaN operand gives the field's limit (the engine's conversion
// says which). A float result is never limited.
#pragma once

#include <simulation/amath_dataimpl.h>
#include <simulation/execution_ops.h>

#include <type_traits>

template <class To, class From>
class PConvertWithShift : public simulation::PBaseOp<To> {
public:
    explicit PConvertWithShift(simulation::OperatorInfo& d)
        : mTemp(d.vtIn(0)),
          mInputShift(simulation::detail::param(d, 1)),
          mOutputShift(simulation::detail::param(d, 0)),
          mOutputWidth(simulation::detail::param(d, 2)) {}

    void apply1Op(To& r, From& x) {
        From* source = &x;
        if (mInputShift != 0) {
            mTemp.setLdExp(x, mInputShift);
            source = &mTemp;
        }
        const int s = r.setValue(*source);
        if (s != 0)
            r.setError(s, mOutputWidth);
        else if (mOutputShift != 0)
            r.setLdExp(r, mOutputShift);
        if constexpr (std::is_same<To, simulation::FixedRef>::value) r.saturate(mOutputWidth);
    }

private:
    From mTemp;
    int mInputShift;
    int mOutputShift;
    int mOutputWidth;
};
