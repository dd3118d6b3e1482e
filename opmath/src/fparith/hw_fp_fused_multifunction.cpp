// The multifunction unit.
#include "opmath/fparith/hw_fp_fused_multifunction.h"

#include <cmath>

#include <unitcore/signalops.h>

#include "fparith/fp_ordering.h"
#include "fparith/ieee_inputs.h"
#include "framework/check.h"
#include "framework/frame.h"

namespace {

// One unit serves minimum, maximum, six comparisons, a three-way selection and a saturation,
// chosen by a four-bit operation code. Output 0 carries the floating-point results and output 1
// the comparison bit; the output a code does not use is zero. The circuit computes all the
// operations in parallel, the saturation reusing the first stage's maximum, and two tables indexed
// by the code select what leaves. Function follows the same code map, so a change to the codes
// must reach the enum, the tables and the bit tests on opSel together.
constexpr const char* kSourceFile = "opmath/hw_fp_fused_multifunction";

// Code 2, the minimum by magnitude, has no name here. Among codes 0 to 3, bit 0 asks for the
// maximum and bit 1 for magnitudes.
enum Code { kMin = 0, kMax = 1, kMagMax = 3, kFirstCompare = 4, kLastCompare = 9, kMux = 10, kSaturate = 11 };

// +0, marked don't-care or not.
NumValue positiveZero(unsigned precision, bool dontCare) {
    NumValue v(precision);
    mpfr_set_zero(v.mpfr(), 1);
    v.dontCare = dontCare ? 1 : 0;
    return v;
}

// The saturation's second step: the smaller of r and z, NaNs ignored as
// by the minimum.
void saturated(mpfr_ptr out, mpfr_srcptr r, mpfr_srcptr z, mpfr_rnd_t rounding) {
    // out may be the same variable as r, as in Function's call, so out is written only after the
    // last read of r.
    if (mpfr_nan_p(r)) {
        if (mpfr_nan_p(z))
            mpfr_set_nan(out);
        else
            mpfr_set(out, z, MPFR_RNDN);
        return;
    }
    if (mpfr_nan_p(z)) {
        mpfr_set(out, r, MPFR_RNDN);
        return;
    }
    // -0 counts as smaller than +0, so one negative zero is enough to give -0.
    if (mpfr_zero_p(r) && mpfr_zero_p(z)) {
        mpfr_set_zero(out, mpfr_signbit(r) || mpfr_signbit(z) ? -1 : 1);
        return;
    }
    mpfr_t t;
    mpfr_init2(t, 100);
    // Only the sign of the difference is used, and rounding to 100 bits cannot flip it. The
    // difference is NaN just for two infinities of one sign, where r and z are equal and keeping r
    // is right.
    mpfr_sub(t, r, z, rounding);
    if (mpfr_nan_p(t)) mpfr_set_erangeflag();
    const bool takeZ = !mpfr_nan_p(t) && (mpfr_sgn(t) > 0 || (mpfr_zero_p(t) && !mpfr_signbit(t)));
    mpfr_clear(t);
    mpfr_set(out, takeZ ? z : r, MPFR_RNDN);
}

}  // namespace

DMFUniqueId DMFloatFusedMultiFunction::m_classId;

DMFloatFusedMultiFunction::DMFloatFusedMultiFunction(unsigned wE, unsigned wF) : m_wE(wE), m_wF(wF) {}

void DMFloatFusedMultiFunction::Function(std::vector<NumValue>& out, std::vector<NumValue> in,
                                         std::vector<unsigned> precisions, std::vector<mpfr_rnd_t> roundings) {
    const auto code = static_cast<long>(std::trunc(mpfr_get_d(in[4].mpfr(), MPFR_RNDN)));
    const auto select = static_cast<long>(std::trunc(mpfr_get_d(in[3].mpfr(), MPFR_RNDN)));
    mpfr_srcptr x = in[0].mpfr(), y = in[1].mpfr(), z = in[2].mpfr();
    // Codes 12 to 15 reach this branch too, and the circuit's tables likewise give them a zero on
    // both outputs.
    if (code < kMin || code > kSaturate) {
        out.push_back(positiveZero(precisions[0], false));
        out.push_back(positiveZero(precisions[1], false));
        return;
    }
    if (code >= kFirstCompare && code <= kLastCompare) {
        out.push_back(positiveZero(precisions[0], true));
        NumValue r(precisions[1]);
        // The offset from kFirstCompare is cast straight to a Comparison, so the enumerators must
        // keep the order of the list in decompose for the two to agree.
        if (opmath::compareValues(static_cast<opmath::Comparison>(code - kFirstCompare), x, y))
            mpfr_set_ui(r.mpfr(), 1, MPFR_RNDN);
        else
            mpfr_set_zero(r.mpfr(), 1);
        out.push_back(std::move(r));
        return;
    }
    NumValue r(precisions[0]);
    if (code <= kMagMax) {
        opmath::minMaxReference(r.mpfr(), x, y, code % 2 == 1, code >= 2, roundings[0]);
    } else if (code == kMux) {
        // A select above 2 yields a don't-care zero, a negative one an exact zero.
        if (select >= 0 && select <= 2)
            mpfr_set(r.mpfr(), in[static_cast<std::size_t>(select)].mpfr(), MPFR_RNDN);
        else
            r = positiveZero(precisions[0], select > 2);
    } else {
        // The result is min(max(x, y), z): 5, 2 and 3 give 5 and then 3.
        opmath::minMaxReference(r.mpfr(), x, y, true, false, roundings[0]);
        saturated(r.mpfr(), r.mpfr(), z, roundings[0]);
    }
    out.push_back(std::move(r));
    out.push_back(positiveZero(precisions[1], true));
}

bool DMFloatFusedMultiFunction::decompose(CMathFunc* unit) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    CFuncUnit::Port& portZ = unit->getInPort(2);
    // z is ordered against the others' words and passed as theirs: it must
    // have x's widths.
    if (portX.isIEEE() && portZ.isIEEE())
        OPMATH_REQUIRE(portZ.getWE() == portX.getWE() && portZ.getWF() == portX.getWF(),
                       "portZ.getWE() == (int)m_wE && portZ.getWF() == (int)m_wF", nullptr);
    const opmath::IEEEPair in =
        opmath::takeIEEEPair(unit, "DMFloatFusedMultiFunction", kSourceFile, m_wE, m_wF, portZ.isIEEE());
    const int wE = in.wE, wF = in.wF;
    CModel* model = in.model;
    const std::string& base = in.base;
    Signal *x = in.x, *y = in.y;
    Signal* z = in.take(unit, 2, FloatingPoint::get(wE, wF), "z");
    Signal* sel = opmath::takeControl(unit, 3, 2, "sel");
    Signal* opSel = opmath::takeControl(unit, 4, 4, "opSel");
    Signal* en = in.take(unit, 5, Boolean(), "enableSignal");
    // The comparisons' zeros are exact ones: subnormals order by their bits.
    const opmath::CompareOperands c = opmath::compareOperands(in, en, false);
    // The pair's operands cover x and y only, so z has its NaN flag decoded separately.
    Signal* nZ = getExceptions(z, en, true, false).nan;
    Signal* eq = compareEQ(c.efx, c.efy, en, "efxEQefy");

    // The comparisons: codes 4 to 9 pick entries 0 to 5.
    Signal* cmpMuxSel = sub(opSel, constant(model, Unsigned(3), kFirstCompare, "f4", base), en, "cmpMuxSel");
    // Code 7 less 4 is 3, which picks kGE. Other codes also land on some entry, but bitChoice
    // discards it.
    Signal* resCmpPreExc =
        mux(opmath::comparisons(c, {opmath::kLT, opmath::kLE, opmath::kEQ, opmath::kGE, opmath::kGT, opmath::kNEQ}),
            range(cmpMuxSel, 2, 0, Unsigned(3), "opSelCmpRange"), en, "resCmpPreExc");
    // A NaN operand clears the bit for all six comparisons, kNEQ included.
    Signal* resCmp = mux(resCmpPreExc, zero(model, base), Or(c.nX, c.nY, en, "oneIsNaN"), en, "resCmp");

    // Minimum and maximum by value and by magnitude; bit 0 of the code
    // chooses the maximum.
    Signal* sMinOrMax = of(opSel, 0, "sMinOrMax");
    Signal* selX = opmath::ranksAbove(c.sx, c.sy, c.gt, en);
    Signal* rMinMax = mux(mux(x, y, sMinOrMax, en, "d0"), mux(y, x, sMinOrMax, en, "d1"), selX, en, "rMinMax");
    Signal* selXMag = mux(opmath::magnitudeMinSelectsX(c.lt, eq, c.sx, en, "selXMinAbs"),
                          opmath::magnitudeMaxSelectsX(c.gt, eq, c.sx, en, "selXMaxAbs"), sMinOrMax, en, "selXMag");
    Signal* rMinMaxAbs = mux(y, x, selXMag, en, "rMinMaxAbs");
    // The test of bit 3 is there for the saturation: code 11 is 1011 in binary, and bit 1 alone
    // would send it the maximum by magnitude, turning x = -5 and y = 2 into -5 instead of 2.
    Signal* selMagOrReg = And(inv(of(opSel, 3, "opSel_idx3"), en), of(opSel, 1, "opSel_idx1"), en, "selMagOrReg");
    const opmath::NaNRule first = opmath::minMaxNaNRule(
        model, base, wE, wF, mux(rMinMax, rMinMaxAbs, selMagOrReg, en, "rMinMaxBoth"), x, c.nX, y, c.nY, en);
    Signal* r1 = first.result;

    // Saturation: the smaller of the first stage's maximum and z.
    Signal* above =
        inv(compareLTE(opmath::magnitudeOf(r1, wE, wF, "XX"), opmath::magnitudeOf(z, wE, wF, "Z"), en, "efxxLTEefz"),
            en, "GT2");
    Signal* selX2 = opmath::ranksAbove(r1->sign(), z->sign(), above, en, "_stage2");
    // The mux takes z when the first result ranks above it. That first result is NaN only if both
    // x and y are, so first.bothNaN serves as its NaN flag.
    Signal* rSaturate = opmath::minMaxNaNRule(model, base, wE, wF, mux(r1, z, selX2, en, "rSaturatePreExc"), r1,
                                              first.bothNaN, z, nZ, en, "_stage2")
                            .result;

    Signal* fpZero =
        reinterpret(constant(model, Unsigned(wE + wF + 1), 0, "zeroFP", base), FloatingPoint::get(wE, wF), "fpZero");
    // The fourth input makes a select of 3 give +0.
    Signal* rMux = mux(x, y, z, fpZero, sel, en, "rMux");

    // The outputs by code.
    Signal* fpChoice = table(opSel, std::vector<SINT>{0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 3, 2, 1, 1, 1, 1}, Unsigned(2), en,
                             "outMuxSelFP", false);
    Signal* bitChoice = table(opSel, std::vector<SINT>{0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}, Unsigned(1), en,
                              "outMuxSelFxP", false);
    // Code 10 reads 3 from the table and takes rMux, code 11 reads 2 and takes rSaturate, and
    // codes 0 to 3 read 0 and take the first stage.
    Signal* sRfp = mux(r1, fpZero, rSaturate, rMux, fpChoice, en, "sRfp");
    Signal* sRfxp = mux(constant(model, Unsigned(1), 0, "zO", base), resCmp, bitChoice, en, "sRfxp");
    opmath::driveOutput(unit, 0, sRfp, "RFP");
    opmath::driveOutput(unit, 1, sRfxp, "RFXP");
    return true;
}
