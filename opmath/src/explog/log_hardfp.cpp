// The hard floating-point natural logarithm datapath.
#include "explog/log_hardfp.h"

#include <string>
#include <vector>

#include <unitcore/model.h>
#include <unitcore/numeric.h>

namespace opmath {
namespace explog {

namespace {

// Builds the circuit for ln x from lookup tables, a fixed-point multiplier and a chain of
// floating-point cells. exponentTerms and reciprocals compute the table contents with MPFR when
// the generator runs; hardLogarithm reads them by the exponent and by the top nine bits of y, then
// adds the pieces. The table sizes and the bit positions in hardLogarithm are fixed for an (8, 23)
// operand and have to change together.
constexpr int kWE = 8, kWF = 23;

const FloatingPoint* single() { return FloatingPoint::get(kWE, kWF); }

// bits is the whole 32-bit pattern in base 2, sign first. A set sign bit makes the value at least
// 2^31, which stoll holds and a 32-bit int would not.
Signal* floatConstant(const Operand& s, const char* bits, const char* name) {
    return constant(s.model, single(), std::stoll(bits, nullptr, 2), name, s.base);
}

simulation::MPZ singlePattern(mpfr_srcptr v) {
    simulation::MPFR rounded(kWF + 1);
    mpfr_set(rounded, v, MPFR_RNDN);
    return unitcore::packFloatingPointToMPZ(rounded, kWE, kWF, false, false);
}

// (i - 127) ln 2 at index i.
std::vector<simulation::MPZ> exponentTerms() {
    std::vector<simulation::MPZ> entries;
    simulation::MPFR ln2(250), product(kWF + 1);
    mpfr_const_log2(ln2, MPFR_RNDN);
    // Each value of the exponent field gets an entry. Index 255 serves ordinary numbers too: a
    // field of 254 with a significand of 1.5 or more moves up to 255 and needs 128 ln 2.
    for (long i = 0; i < 256; ++i) {
        mpfr_mul_si(product, ln2, i - 127, MPFR_RNDN);
        entries.push_back(singlePattern(product));
    }
    return entries;
}

// ln(r_i), r_i = 256 / i, and r_i as (36, 34, unsigned) nudged above 1/y
// below i = 256 and below it from there on; 1.0 and 1 below i = 128.
struct Reciprocals {
    std::vector<simulation::MPZ> logs;
    std::vector<simulation::MPZ> raws;
};

Reciprocals reciprocals() {
    Reciprocals t;
    simulation::MPFR point(200), r(200), lnR(200), r36(36), scaled(200);
    simulation::MPFR oneValue(kWF + 1);
    mpfr_set_ui(oneValue, 1, MPFR_RNDN);
    for (long i = 0; i < 512; ++i) {
        simulation::MPZ raw;
        // Index 0 would divide by zero. These entries are filler: with y in [0.75, 1.5),
        // hardLogarithm reads only i = 192 to 383.
        if (i < 128) {
            t.logs.push_back(singlePattern(oneValue));
            mpz_set_ui(raw, 1);
            t.raws.push_back(raw);
            continue;
        }
        mpfr_set_si_2exp(point, i, -8, MPFR_RNDN);
        mpfr_ui_div(r, 1, point, MPFR_RNDN);
        mpfr_log(lnR, r, MPFR_RNDN);
        t.logs.push_back(singlePattern(lnR));
        mpfr_set(r36, r, MPFR_RNDN);
        mpfr_mul_2si(scaled, r36, 34, MPFR_RNDN);
        mpfr_get_z(raw, scaled, MPFR_RNDN);
        if (i < 256)
            mpz_add_ui(raw, raw, 1);
        else
            mpz_sub_ui(raw, raw, 1);
        t.raws.push_back(raw);
    }
    return t;
}

}  // namespace

Signal* hardLogarithm(const Operand& s) {
    Signal* en = s.en;
    CModel* model = s.model;
    Signal* o = s.cst(1, 1, "o");
    Signal* cstBias = s.cst(kWE, s.bias, "cstBias");
    Signal* cstBiasMO = s.cst(kWE, s.bias - 1, "cstBiasMO");

    // x = 2^E y, y in [0.75, 1.5): a significand of 1.5 or more is halved.
    Signal* m = s.fracX;
    Signal* branchCondition = range(m, kWF - 1, kWF - 1, Unsigned(1), "branchCondition");
    // x = 3 has field 128 and significand 1.5, so e becomes 129 and y becomes 0.75: 3 = 2^2 *
    // 0.75.
    Signal* e = range(add(s.expX, branchCondition, en, "eExt"), kWE - 1, 0, Unsigned(kWE), "e");
    Signal* elog2FP = table(e, exponentTerms(), single(), en, "elog2FP", true);
    const FixedPoint* yFormat = FixedPoint::get(25, 24, false);
    Signal* zeroOneM = conc(zero(model, s.base), o, m, "zeroOneM", yFormat);
    Signal* oneMZero = conc(o, m, zero(model, s.base), "oneMZero", yFormat);
    Signal* yFxp = mux(oneMZero, zeroOneM, branchCondition, en, "yFxp");
    Signal* yPFxp = range(yFxp, 24, 16, Unsigned(9), "yPFxp");
    Signal* expY = mux(cstBias, cstBiasMO, branchCondition, en, "expY");
    Signal* y = conc(zero(model, s.base), expY, m, "y", single());

    // x in [1 - 2^-10, 1 + 2^-9): the polynomial on x - 1 itself.
    Signal* eIsZero = compareEQ(e, cstBias, en, "eIsZero");
    Signal* trm9 = range(m, kWF - 1, kWF - 9, Unsigned(9), "trm9");
    Signal* mIsOneA = And(inv(OrR(trm9, en, "msb9BitsOfFracMZeroInv"), en), inv(branchCondition, en), en, "mIsOneA");
    Signal* mIsOneB = And(AndR(trm9, en, "msb9BitsOfFracMOne"), branchCondition, en, "mIsOneB");
    // e already includes the halving, so one comparison with the bias serves both sides of 1. Just
    // below 1 the table path would subtract ln(256/255) from a nearly equal ln(1 + z) and lose
    // leading bits.
    Signal* taylor = And(eIsZero, Or(mIsOneB, mIsOneA, en, "cond2MInT"), en, "inputMIntoTaylor");

    // z = y rp - 1 from the 46 fraction bits of the product.
    const Reciprocals t = reciprocals();
    Signal* logrp = table(yPFxp, t.logs, single(), en, "logrp", true);
    Signal* rpfxp = table(yPFxp, t.raws, FixedPoint::get(36, 34, false), en, "rpfxp", true);
    Signal* product = mult(yFxp, rpfxp, en, "yFxpTrpFXP");
    // This is the inverted integer bit of the product. At y = 1 the index is 256 and rp = 1 -
    // 2^-34, so the product is below 1 and yIsZero is high.
    Signal* yIsZero = inv(rangeS(product, Unsigned(1), "yIsZeroInv", false), en, "yIsZero");
    Signal* pHigh = rangeS(product, FixedPoint::get(23, 23, false), "pHigh", false);
    Signal* pLow = rangeS(product, FixedPoint::get(23, 46, false), "pLow", false);
    Signal* pHighFP = conc(zero(model, s.base), cstBias, pHigh, "pHighFP", single());
    // With exponent 104 this is 2^-23 + pLow. The extra 2^-23 comes from the implicit leading one,
    // and fpOnePulp = 1 + 2^-23 takes it off in advance: (1 + pHigh) - (1 + 2^-23) + (2^-23 +
    // pLow) = pHigh + pLow. The two constants depend on each other.
    Signal* pLowFP = conc(zero(model, s.base), s.cst(kWE, 104, "expPLowFP"), pLow, "pLowFP", single());
    Signal* fpOnePulp = floatConstant(s, "00111111100000000000000000000001", "fpOnePulp");
    Signal* pHighFPPostM1PUlp = fpSub(pHighFP, fpOnePulp, en, "pHighFPPostM1PUlp", true);
    Signal* faddArg1 = mux(pHighFPPostM1PUlp, y, taylor, en, "faddArg1");
    Signal* faddArg2 =
        mux(pLowFP, floatConstant(s, "10111111100000000000000000000000", "MoneFP"), taylor, en, "faddArg2");
    Signal* z = fpAdd(faddArg1, faddArg2, en, "z", true);
    // A product below 1 (y = i/256 from i = 256 on) leaves no y rp - 1 in
    // its bits: z's exponent is forced to 0.
    Signal* cstZeroFP = floatConstant(s, "00000000000000000000000000000000", "cstZeroFP");
    Signal* zExp = mux(z->exponent(), cstZeroFP->exponent(), yIsZero, en, "zPostZeroExp");
    Signal* zPostZero = conc(z->sign(), zExp, z->fraction(), "zPostZero", single());

    Signal* oneFP = floatConstant(s, "00111111100000000000000000000000", "oneFP");
    Signal* s0 = fpMultAdd(zPostZero, floatConstant(s, "00111110101010101010101010101011", "cstOneThirdFP"),
                           floatConstant(s, "10111111000000000000000000000001", "cstMHalfFP"), en, "s0", true, false);
    Signal* s1 = fpMultAdd(zPostZero, s0, oneFP, en, "s1", true, false);
    // In the polynomial case z is x - 1 itself, so no ln rp may be subtracted; e equals the bias
    // there, so the exponent term is 0 as well.
    Signal* logrpPostZero = mux(logrp, cstZeroFP, taylor, en, "logrpPostZero");
    Signal* s2 = fpMultSub(zPostZero, s1, logrpPostZero, en, "s2", true);
    // For x = 3, z is about 0 and the sum is 2 ln 2 - ln(4/3) = 1.3863 - 0.2877 = 1.0986. The sign
    // of x is never read, so a negative x yields ln|x| here.
    return fpAdd(elog2FP, s2, en, "s3", true);
}

}  // namespace explog
}  // namespace opmath
