// The positive difference.
#include "opmath/fparith/hw_fp_dim.h"

#include <unitcore/signalops.h>

#include "fparith/ieee_inputs.h"
#include "framework/check.h"
#include "framework/frame.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fp_dim";

}  // namespace

DMFUniqueId DMFloatDim::m_classId;

DMFloatDim::DMFloatDim(unsigned wE, unsigned wF) : m_wE(wE), m_wF(wF) {}

void DMFloatDim::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                          std::vector<mpfr_rnd_t> roundings) {
    NumValue r(precisions[0]);
    mpfr_dim(r.mpfr(), in[0].mpfr(), in[1].mpfr(), roundings[0]);
    out.push_back(std::move(r));
}

bool DMFloatDim::decompose(CMathFunc* unit) {
    const opmath::IEEEPair in = opmath::takeIEEEPair(unit, "DMFloatDim", kSourceFile, m_wE, m_wF);
    const int wE = in.wE, wF = in.wF;
    Signal* en = in.take(unit, 2, Boolean(), "enableSignal");
    Signal* oneIsNaN =
        Or(getExceptions(in.x, en, true, false).nan, getExceptions(in.y, en, true, false).nan, en, "oneIsNaN");
    Signal* difference = fpSub(in.x, in.y, en, "dimC", false);
    // inf - inf of one sign is a NaN of the subtraction, not of an input.
    Signal* infMinf = And(getExceptions(difference, en, true, false).nan, inv(oneIsNaN, en), en, "infMinf");
    // +0 for a negative difference and for inf - inf; an input NaN passes,
    // whatever its sign.
    Signal* toZero = And(Or(difference->sign(), infMinf, en, "sRComp"), inv(oneIsNaN, en), en, "sRCompNotNaN");
    Signal* posZero = reinterpret(constant(in.model, Unsigned(wE + wF + 1), 0, "zeros", in.base),
                                  FloatingPoint::get(wE, wF), "posZero");
    opmath::driveOutput(unit, 0, mux(difference, posZero, toZero, en, "rDim"), "dimR");
    return true;
}
