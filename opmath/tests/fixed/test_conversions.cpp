// The conversions between fixed point and floating point and between
// floating-point formats, at every fixed-point width from 1 to 64, on edge
// values (0, +-1 ulp, the extremes, halfway cases, values that saturate,
// infinities, NaNs, subnormals) against MPFR and, for single and double,
// against the host's own conversions; fixed -> float -> fixed round trips
// through both netlists.
//
// The rounding rules, from their definitions: fixed -> float rounds the
// magnitude to nearest with ties away from zero on the bit below the kept
// fraction only (MPFR: toward zero at p + 1 bits, then away from zero at p
// bits) or, when asked, to nearest with ties to even; float -> float rounds
// to nearest with ties to even; both flush results below the normal range
// to a zero of the sign and give infinity from an exponent of all ones;
// float -> fixed
// rounds x 2^f to nearest with ties away (mode 1) or toward zero (mode 0)
// and clamps into the format, a NaN following its sign bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <testsupport/random.h>

#include "fixed/fixed_harness.h"
#include "fp_unit_harness.h"
#include "opmath/fixed/hw_fp_to_fxp.h"
#include "opmath/fixed/hw_fxp_to_fp.h"
#include "opmath/fixed/hw_ieee_to_ieee.h"

namespace {

using optest::FixedUnit;
using optest::IeeeFormat;
using optest::PortFormat;

const IeeeFormat kTiny{4, 3}, kHalf{5, 10}, kSingle{8, 23}, kDouble{11, 52};

// v rounded as the conversions round: toward zero at p + 1 significant
// bits, then away from zero at p bits.
void roundRoundBitAway(mpfr_ptr out, mpfr_srcptr v, mpfr_prec_t p) {
    optest::Mpfr t(p + 1);
    mpfr_set(t, v, MPFR_RNDZ);
    mpfr_set(out, t, MPFR_RNDA);
}

// The IEEE pattern a conversion gives for v: rounded as above at wF + 1 bits
// (or to nearest with ties to even), packed without subnormals.
mpz_class convertedPattern(mpfr_srcptr v, IeeeFormat f, bool tiesToEven = false) {
    optest::Mpfr r(f.wF + 1);
    if (mpfr_regular_p(v) && !tiesToEven)
        roundRoundBitAway(r, v, f.wF + 1);
    else
        mpfr_set(r, v, MPFR_RNDN);
    mpz_class out;
    optest::packIeee(out.get_mpz_t(), r, f);
    return out;
}

// --- Fixed point to floating point.

// Edge values of a fixed-point format, as raw integers: 0, +-1, +-2, the
// extremes and their neighbours, the powers of two and their neighbours,
// and for every rounding position of `f` a tie, a tie with a carry and
// values just around the tie.
std::vector<mpz_class> fixedEdges(int w, bool isSigned, IeeeFormat f, unsigned long seed) {
    const mpz_class low = isSigned ? -(mpz_class(1) << (w - 1)) : mpz_class(0);
    const mpz_class high = isSigned ? (mpz_class(1) << (w - 1)) - 1 : (mpz_class(1) << w) - 1;
    std::vector<mpz_class> raw{0, 1, 2, -1, -2, low, low + 1, high, high - 1};
    for (int k = 0; k < w; ++k)
        for (int d : {-1, 0, 1}) raw.push_back((mpz_class(1) << k) + d);
    testsupport::RandomOperands random(seed);
    const int magnitudeBits = w - (isSigned ? 1 : 0);
    for (int j = 0; j + f.wF + 2 <= magnitudeBits; ++j) {
        // Kept bits (leading one, wF below), the round bit at position j.
        for (int kind = 0; kind < 4; ++kind) {
            mpz_class kept;
            if (kind == 0) {
                kept = (mpz_class(1) << (f.wF + 1)) - 1;  // all ones: the carry
            } else {
                optest::Mpz v;
                random.signedOperand(v, static_cast<unsigned>(f.wF + 1));
                kept = optest::patternOf(mpz_class(v.value), f.wF);
                kept += mpz_class(1) << f.wF;
            }
            const mpz_class tie = ((kept << 1) + 1) << j;
            raw.push_back(tie);
            raw.push_back(tie - 1);
            if (j > 0) raw.push_back(tie + 1);
        }
    }
    std::vector<mpz_class> out;
    for (const mpz_class& v : raw) {
        for (const mpz_class& s : {v, mpz_class(-v)})
            if (s >= low && s <= high) out.push_back(s);
    }
    return out;
}

// Converts every edge value of (w, f, signed) into `fmt` and compares with
// the rounding rule; with a double or single output and f = 0 also with the
// host's conversion of the integer wherever the value is not a tie (with
// ties to even, everywhere: the host rounds so).
void checkFixedToFloat(int w, int f, bool isSigned, IeeeFormat fmt, bool tiesToEven = false) {
    SCOPED_TRACE("fixed (" + std::to_string(w) + "," + std::to_string(f) + (isSigned ? ",s" : ",u") + ") -> (" +
                 std::to_string(fmt.wE) + "," + std::to_string(fmt.wF) + ")" + (tiesToEven ? " ties to even" : ""));
    FixedUnit u(new DMFxPToFP(8, 23, tiesToEven), {PortFormat::fixed(w, f, isSigned)},
                PortFormat::ieee(fmt.wE, fmt.wF));
    u.decompose();
    optest::Mpfr v(80);
    int failures = 0;
    for (const mpz_class& n : fixedEdges(w, isSigned, fmt, static_cast<unsigned long>(w * 7 + f))) {
        const mpz_class got = u.run({optest::patternOf(n, w)});
        mpfr_set_z_2exp(v, n.get_mpz_t(), -f, MPFR_RNDN);
        const mpz_class expected = convertedPattern(v, fmt, tiesToEven);
        if (got != expected && ++failures <= 5)
            ADD_FAILURE() << "x = " << n << ": " << got.get_str(16) << " instead of " << expected.get_str(16);
        // The host rounds ties to even; elsewhere it agrees.
        if (f != 0 || (fmt.wF != 23 && fmt.wF != 52) || n == 0) continue;
        const bool tie = mpz_sizeinbase(mpz_class(abs(n)).get_mpz_t(), 2) > static_cast<size_t>(fmt.wF + 1) &&
                         mpz_scan1(mpz_class(abs(n)).get_mpz_t(), 0) ==
                             mpz_sizeinbase(mpz_class(abs(n)).get_mpz_t(), 2) - fmt.wF - 2;
        if (tie && !tiesToEven) continue;
        mpz_class host;
        if (fmt.wF == 52) {
            const double d = isSigned ? static_cast<double>(mpz_get_si(n.get_mpz_t()))
                                      : static_cast<double>(static_cast<std::uint64_t>(mpz_get_ui(n.get_mpz_t())));
            std::uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            host = mpz_class(std::to_string(bits));
        } else {
            const float d = isSigned ? static_cast<float>(mpz_get_si(n.get_mpz_t()))
                                     : static_cast<float>(static_cast<std::uint64_t>(mpz_get_ui(n.get_mpz_t())));
            std::uint32_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            host = bits;
        }
        if (got != host && ++failures <= 5)
            ADD_FAILURE() << "x = " << n << ": " << got.get_str(16) << ", the host " << host.get_str(16);
    }
    EXPECT_EQ(failures, 0);
}

TEST(FixedToFloat, EveryWidthIntoSingleAndDouble) {
    for (int w = 3; w <= 64; ++w)
        for (bool isSigned : {false, true})
            for (bool tiesToEven : {false, true}) {
                checkFixedToFloat(w, 0, isSigned, kSingle, tiesToEven);
                checkFixedToFloat(w, 0, isSigned, kDouble, tiesToEven);
                checkFixedToFloat(w, w / 2 + 1, isSigned, kSingle, tiesToEven);
            }
}

TEST(FixedToFloat, SmallFormatsOverflowAndUnderflow) {
    // (4, 3) holds magnitudes from 2^-6 to 15: wide integers overflow to
    // infinity (also where the rounding carries into the exponent), deep
    // fractions flush to a zero of their sign.
    for (int w : {3, 5, 8, 12, 20, 33})
        for (int f : {0, 3, w, w + 6, -4})
            for (bool isSigned : {false, true})
                for (bool tiesToEven : {false, true}) {
                    checkFixedToFloat(w, f, isSigned, kTiny, tiesToEven);
                    checkFixedToFloat(w, f, isSigned, kHalf, tiesToEven);
                }
}

// One- and two-bit inputs: each code's value by the rule of the wider
// inputs (exact here: at most two significant bits), flushed to a zero of
// its sign below the normal range and an infinity from an exponent of all
// ones, never a NaN; on an FPLib output the class of the value on top.
TEST(FixedToFloat, NarrowInputsByTable) {
    struct Row {
        int w, f;
        bool isSigned;
        IeeeFormat fmt;
    };
    for (const Row& r :
         {Row{1, 0, false, kSingle}, Row{1, 0, true, kSingle}, Row{2, 0, false, kSingle}, Row{2, 1, true, kHalf},
          Row{2, 0, false, kTiny}, Row{2, 9, false, kTiny}, Row{2, -10, true, kTiny}, Row{1, 3, true, kDouble},
          Row{2, -20, false, kHalf}, Row{2, 20, false, kHalf}, Row{2, -15, true, kHalf}, Row{2, 15, true, kHalf},
          Row{1, -16, false, kHalf}, Row{1, 15, true, kHalf}, Row{2, -7, false, kTiny}, Row{2, 7, false, kTiny}})
        for (bool fplib : {false, true}) {
            SCOPED_TRACE(std::to_string(r.w) + "," + std::to_string(r.f) + (r.isSigned ? ",s" : ",u") +
                         (fplib ? " FPLib" : " IEEE") + " wE " + std::to_string(r.fmt.wE));
            FixedUnit u(new DMFxPToFP(), {PortFormat::fixed(r.w, r.f, r.isSigned)},
                        fplib ? PortFormat::fplib(r.fmt.wE, r.fmt.wF) : PortFormat::ieee(r.fmt.wE, r.fmt.wF));
            u.decompose();
            optest::Mpfr v(8);
            for (unsigned long code = 0; code < (1ul << r.w); ++code) {
                const mpz_class n = optest::patternValue(mpz_class(code), r.w, r.isSigned);
                mpfr_set_z_2exp(v, n.get_mpz_t(), -r.f, MPFR_RNDN);
                mpz_class expected = convertedPattern(v, r.fmt);
                if (fplib) {
                    const long field = mpz_class(expected >> r.fmt.wF).get_si() & ((1L << r.fmt.wE) - 1);
                    const long cls = field == 0 ? 0 : field == (1L << r.fmt.wE) - 1 ? 2 : 1;
                    expected += mpz_class(cls) << (r.fmt.wE + r.fmt.wF + 1);
                }
                EXPECT_EQ(u.run({mpz_class(code)}), expected) << "code " << code;
            }
        }
}

TEST(FixedToFloat, RefusesWhatItCannotBuild) {
    {
        FixedUnit u(new DMFxPToFP(), {PortFormat::ieee(8, 23)}, PortFormat::ieee(8, 23));
        optest::expectRefusal(u, "DMFxPToFP: input format unsupported");
    }
    {
        FixedUnit u(new DMFxPToFP(), {PortFormat::fixed(8, 0, true)}, PortFormat::fixed(8, 0, true));
        optest::expectRefusal(u, "DMFxPToFP: output format unsupported");
    }
    FixedUnit u(new DMFxPToFP(), {PortFormat::fixed(8, 0, true)}, PortFormat::fplib(8, 23));
    optest::expectRefusal(u,
                          "Error in fixed-to-floating point; output type of FPLib is not yet supported for the "
                          "general branch",
                          "portR.isIEEE()");
}

// --- Floating point to fixed point.

// The fixed-point pattern for the value v (mode 1 nearest with ties away,
// 2 nearest with ties to even, 0 toward zero), clamped; a NaN of sign s as
// an infinity of that sign, or the NaN result asked for.
mpz_class fixedPattern(mpfr_srcptr v, int w, int f, bool isSigned, int mode, bool negativeNaN,
                       DMFPToFxP::NaNResult nan = DMFPToFxP::NaNResult::BySign) {
    const mpz_class high = isSigned ? (mpz_class(1) << (w - 1)) - 1 : (mpz_class(1) << w) - 1;
    const mpz_class low = isSigned ? -(mpz_class(1) << (w - 1)) : mpz_class(0);
    mpz_class n;
    if (mpfr_nan_p(v)) {
        n = nan == DMFPToFxP::NaNResult::Zero                      ? mpz_class(0)
            : nan == DMFPToFxP::NaNResult::Largest || !negativeNaN ? high
                                                                   : low;
    } else if (mpfr_inf_p(v)) {
        n = mpfr_sgn(v) < 0 ? low : high;
    } else {
        optest::Mpfr t(mpfr_get_prec(v) + 2);
        mpfr_mul_2si(t, v, f, MPFR_RNDN);
        if (mode == 0)
            mpfr_trunc(t, t);
        else if (mode == 2)
            mpfr_rint(t, t, MPFR_RNDN);
        else
            mpfr_round(t, t);
        mpfr_get_z(n.get_mpz_t(), t, MPFR_RNDN);
        n = n > high ? high : n < low ? low : n;
    }
    return optest::patternOf(n, w);
}

// Edge inputs of a floating-point format for a fixed format (w, f): the
// grid values k 2^-f for edge k, the halfway and quarter points between
// them, values beyond the range, zeros, infinities, NaNs, subnormals and the
// smallest normals, each of both signs, wherever the format holds them.
std::vector<mpz_class> floatEdges(IeeeFormat fmt, int w, int f, bool isSigned) {
    std::vector<mpz_class> out;
    const unsigned long ones = (1ul << fmt.wE) - 1;
    mpz_class bits;
    for (bool negative : {false, true}) {
        for (unsigned long e : {0ul, 1ul, ones}) {
            for (long fraction : {0L, 1L, 3L}) {
                mpz_class fr(fraction);
                optest::encodeIeee(bits.get_mpz_t(), negative, e, fr.get_mpz_t(), fmt);
                out.push_back(bits);
            }
        }
    }
    const mpz_class high = isSigned ? (mpz_class(1) << (w - 1)) - 1 : (mpz_class(1) << w) - 1;
    std::vector<mpz_class> ks{0, 1, 2, 3, high, high - 1, high + 1, high * 2};
    for (int k = 0; k <= w; ++k) ks.push_back(mpz_class(1) << k);
    optest::Mpfr v(200), r(fmt.wF + 1);
    for (const mpz_class& k : ks)
        for (int quarter : {0, 1, 2, 3, -1, -2})
            for (int sign : {1, -1}) {
                // (k + quarter/4) 2^-f, kept when the format holds it exactly.
                mpz_class q = sign * (4 * k + quarter);
                mpfr_set_z_2exp(v, q.get_mpz_t(), -f - 2, MPFR_RNDN);
                if (mpfr_set(r, v, MPFR_RNDN) != 0) continue;
                optest::packIeee(bits.get_mpz_t(), r, fmt);
                optest::Mpfr back(fmt.wF + 1);
                optest::decodeIeee(back, bits.get_mpz_t(), fmt);
                if (mpfr_equal_p(back, r)) out.push_back(bits);
            }
    return out;
}

struct ToFixedCase {
    int w, f;
    bool isSigned;
    int rounding;
    DMFPToFxP::NaNResult nan = DMFPToFxP::NaNResult::BySign;
};

// Converts every edge input of `fmt` with the mode (both selections for mode
// -1) and compares with the definition; an IEEE and an FPLib input port.
void checkFloatToFixed(IeeeFormat fmt, const ToFixedCase& c, bool fplib) {
    SCOPED_TRACE("(" + std::to_string(fmt.wE) + "," + std::to_string(fmt.wF) + (fplib ? " FPLib" : "") +
                 ") -> fixed (" + std::to_string(c.w) + "," + std::to_string(c.f) + (c.isSigned ? ",s" : ",u") +
                 ") mode " + std::to_string(c.rounding));
    std::vector<PortFormat> inputs{fplib ? PortFormat::fplib(fmt.wE, fmt.wF) : PortFormat::ieee(fmt.wE, fmt.wF)};
    if (c.rounding == -1) inputs.push_back(PortFormat::fixed(1, 0, false));
    FixedUnit u(new DMFPToFxP(8, 23, 1, 0, 0, c.rounding, c.nan), inputs, PortFormat::fixed(c.w, c.f, c.isSigned));
    u.decompose();
    optest::Mpfr v(fmt.wF + 1);
    int failures = 0;
    for (const mpz_class& bits : floatEdges(fmt, c.w, c.f, c.isSigned)) {
        optest::decodeIeee(v, bits.get_mpz_t(), fmt);
        const bool negative = mpz_tstbit(bits.get_mpz_t(), static_cast<mp_bitcnt_t>(fmt.wE + fmt.wF)) != 0;
        // Subnormals count as zero.
        if (optest::isSubnormal(bits.get_mpz_t(), fmt)) mpfr_set_zero(v, negative ? -1 : 1);
        mpz_class port = bits;
        if (fplib) {
            const long cls = mpfr_nan_p(v) ? 3 : mpfr_inf_p(v) ? 2 : mpfr_zero_p(v) ? 0 : 1;
            port += mpz_class(cls) << (fmt.wE + fmt.wF + 1);
        }
        for (int selection : c.rounding == -1 ? std::vector<int>{0, 1} : std::vector<int>{-1}) {
            const int mode = c.rounding == -1 ? selection : c.rounding;
            mpz_class expected;
            if (c.rounding == -2)
                expected = mpfr_zero_p(v) ? 0 : 1;
            else
                expected = fixedPattern(v, c.w, c.f, c.isSigned, mode, negative, c.nan);
            const mpz_class got = c.rounding == -1 ? u.run({port, mpz_class(selection)}) : u.run({port});
            if (got != expected && ++failures <= 5)
                ADD_FAILURE() << "x = " << mpfr_get_d(v, MPFR_RNDN) << " (" << bits.get_str(16) << ") mode " << mode
                              << ": " << got << " instead of " << expected;
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(FloatToFixed, EveryWidthAndMode) {
    for (int w = 1; w <= 64; ++w)
        for (bool isSigned : {false, true})
            for (int rounding : {0, 1, -1, 2}) {
                checkFloatToFixed(kDouble, {w, 0, isSigned, rounding}, false);
                checkFloatToFixed(kSingle, {w, w / 2, isSigned, rounding}, w % 8 == 0);
            }
}

TEST(FloatToFixed, HalfAndTinyFormats) {
    for (int w : {1, 2, 3, 5, 8, 12, 16, 24})
        for (int f : {0, 2, w, w + 3, -3})
            for (bool isSigned : {false, true})
                for (int rounding : {0, 1, -1, 2}) {
                    checkFloatToFixed(kHalf, {w, f, isSigned, rounding}, rounding == 1);
                    checkFloatToFixed(kTiny, {w, f, isSigned, rounding}, false);
                }
}

TEST(FloatToFixed, NaNGivesTheResultAskedFor) {
    // Either sign of NaN: the largest value, or 0, in every rounding.
    for (DMFPToFxP::NaNResult nan : {DMFPToFxP::NaNResult::Largest, DMFPToFxP::NaNResult::Zero})
        for (bool isSigned : {false, true})
            for (int rounding : {0, 1, 2}) {
                checkFloatToFixed(kHalf, {12, 4, isSigned, rounding, nan}, false);
                checkFloatToFixed(kSingle, {16, 3, isSigned, rounding, nan}, false);
            }
}

TEST(FloatToFixed, CastToBool) {
    for (IeeeFormat fmt : {kHalf, kSingle, kDouble})
        for (bool fplib : {false, true}) checkFloatToFixed(fmt, {1, 0, false, -2}, fplib);
}

// Halfway cases named by the conversion's contract, in output ulps.
TEST(FloatToFixed, HalfwayCasesRoundAwayFromZero) {
    struct Row {
        double x;
        int rounding;
        long expected;
    };
    const Row rows[] = {{2.5, 1, 3},    {-2.5, 1, -3}, {0.5, 1, 1},  {-0.75, 1, -1},  {0.49, 1, 0},
                        {-1.75, 0, -1}, {0.9, 0, 0},   {-0.6, 0, 0}, {126.5, 1, 127}, {127.6, 1, 127}};
    FixedUnit u(new DMFPToFxP(11, 52, 8, 0, 1, 1), {PortFormat::ieee(11, 52)}, PortFormat::fixed(8, 0, true));
    u.decompose();
    FixedUnit t(new DMFPToFxP(11, 52, 8, 0, 1, 0), {PortFormat::ieee(11, 52)}, PortFormat::fixed(8, 0, true));
    t.decompose();
    for (const Row& r : rows) {
        std::uint64_t bits;
        std::memcpy(&bits, &r.x, sizeof bits);
        const mpz_class got = (r.rounding == 1 ? u : t).run({mpz_class(std::to_string(bits))});
        EXPECT_EQ(optest::patternValue(got, 8, true), r.expected) << r.x;
        // The host agrees: lround rounds half away from zero, the cast
        // truncates.
        EXPECT_EQ(r.rounding == 1 ? std::min(127L, std::lround(r.x)) : static_cast<long>(r.x), r.expected) << r.x;
    }
}

// A negative value truncated to zero by the run-time selection gives 0, not
// a saturated result.
TEST(FloatToFixed, RunTimeTruncationOfSmallNegativeValuesGivesZero) {
    FixedUnit u(new DMFPToFxP(11, 52, 8, 4, 1, -1), {PortFormat::ieee(11, 52), PortFormat::fixed(1, 0, false)},
                PortFormat::fixed(8, 4, true));
    u.decompose();
    for (double x : {-0.04, -0.0624, -0.03125}) {
        std::uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        EXPECT_EQ(u.run({mpz_class(std::to_string(bits)), mpz_class(0)}), 0) << x;
        EXPECT_EQ(optest::patternValue(u.run({mpz_class(std::to_string(bits)), mpz_class(1)}), 8, true),
                  std::lround(x * 16))
            << x;
    }
}

TEST(FloatToFixed, RefusesBadModesAndFormats) {
    {
        FixedUnit u(new DMFPToFxP(8, 23, 2, 0, 0, -2), {PortFormat::ieee(8, 23)}, PortFormat::fixed(2, 0, false));
        optest::expectRefusal(u, "cast to bool requires output to have a width of 1 bit",
                              "( m_rounding==-2 && m_w==1) || (m_rounding >= -1)");
    }
    for (int mode : {-3, 3, 5}) {
        FixedUnit u(new DMFPToFxP(8, 23, 8, 0, 0, mode), {PortFormat::ieee(8, 23)}, PortFormat::fixed(8, 0, false));
        optest::expectRefusal(u, mode < -2 ? "cast to bool requires output to have a width of 1 bit"
                                           : "DMFPToFxP: the rounding mode must be -2, -1, 0, 1 or 2");
    }
    {
        FixedUnit u(new DMFPToFxP(), {PortFormat::fixed(8, 0, false)}, PortFormat::fixed(1, 0, false));
        optest::expectRefusal(u, "DMFPToFxP: input format unsupported");
    }
    FixedUnit u(new DMFPToFxP(), {PortFormat::ieee(8, 23)}, PortFormat::ieee(8, 23));
    optest::expectRefusal(u, "DMFPToFxP: output format unsupported");
}

TEST(FloatToFixed, InputCountFollowsTheMode) {
    for (int mode : {-2, -1, 0, 1, 2}) EXPECT_EQ(DMFPToFxP(8, 23, 1, 0, 0, mode).countInputs(), mode == -1 ? 3 : 2);
}

// --- Round trips.

TEST(FixedFloatFixed, RoundTripsAtEveryWidth) {
    for (int w = 1; w <= 64; ++w)
        for (bool isSigned : {false, true}) {
            SCOPED_TRACE(std::to_string(w) + (isSigned ? " signed" : " unsigned"));
            const int f = w / 3;
            FixedUnit toFloat(new DMFxPToFP(), {PortFormat::fixed(w, f, isSigned)}, PortFormat::ieee(11, 52));
            toFloat.decompose();
            FixedUnit toFixed(new DMFPToFxP(11, 52, w, f, isSigned, 1), {PortFormat::ieee(11, 52)},
                              PortFormat::fixed(w, f, isSigned));
            toFixed.decompose();
            for (const mpz_class& n : fixedEdges(w, isSigned, kDouble, static_cast<unsigned long>(w))) {
                // Values of at most 53 significant bits come back unchanged.
                const mpz_class mag = abs(n);
                if (mag != 0 && mpz_sizeinbase(mag.get_mpz_t(), 2) - mpz_scan1(mag.get_mpz_t(), 0) > 53) continue;
                const mpz_class pattern = optest::patternOf(n, w);
                EXPECT_EQ(toFixed.run({toFloat.run({pattern})}), pattern) << n;
            }
        }
}

// --- Between floating-point formats.

std::vector<mpz_class> ieeeEdges(IeeeFormat f, int count) {
    std::vector<mpz_class> out;
    for (const optest::Mpz& v : optest::ieeeOperands(f, count, static_cast<unsigned long>(f.wE * 100 + f.wF)))
        out.push_back(mpz_class(v.value));
    return out;
}

void checkFloatToFloat(IeeeFormat in, IeeeFormat out) {
    SCOPED_TRACE("(" + std::to_string(in.wE) + "," + std::to_string(in.wF) + ") -> (" + std::to_string(out.wE) + "," +
                 std::to_string(out.wF) + ")");
    FixedUnit u(new DMFPIEEEToFPIEEE(), {PortFormat::ieee(in.wE, in.wF)}, PortFormat::ieee(out.wE, out.wF));
    u.decompose();
    optest::Mpfr v(in.wF + 1);
    int failures = 0;
    for (const mpz_class& bits : ieeeEdges(in, 3000)) {
        const mpz_class got = u.run({bits});
        optest::decodeFlushed(v, bits.get_mpz_t(), in);
        mpz_class expected = convertedPattern(v, out, true);
        // A NaN keeps its sign bit.
        if (mpfr_nan_p(v) && mpz_tstbit(bits.get_mpz_t(), static_cast<mp_bitcnt_t>(in.wE + in.wF)))
            mpz_setbit(expected.get_mpz_t(), static_cast<mp_bitcnt_t>(out.wE + out.wF));
        if (got != expected && ++failures <= 5)
            ADD_FAILURE() << bits.get_str(16) << ": " << got.get_str(16) << " instead of " << expected.get_str(16);
        // The host: single to double exactly; double to single wherever the
        // result is normal or infinite.
        if (in.wF == 23 && out.wF == 52 && !mpfr_nan_p(v) && !optest::isSubnormal(bits.get_mpz_t(), in)) {
            const std::uint32_t s = static_cast<std::uint32_t>(mpz_get_ui(bits.get_mpz_t()));
            float x;
            std::memcpy(&x, &s, sizeof x);
            const double d = x;
            std::uint64_t h;
            std::memcpy(&h, &d, sizeof h);
            EXPECT_EQ(got, mpz_class(std::to_string(h))) << x;
        }
        if (in.wF == 52 && out.wF == 23 && !mpfr_nan_p(v)) {
            const std::uint64_t s = std::stoull(bits.get_str());
            double x;
            std::memcpy(&x, &s, sizeof x);
            const float r = static_cast<float>(x);
            if ((std::isinf(r) || std::fpclassify(r) == FP_NORMAL || r == 0) &&
                !optest::isSubnormal(bits.get_mpz_t(), in) && std::fpclassify(r) != FP_SUBNORMAL &&
                !(r == 0 && x != 0)) {
                std::uint32_t h;
                std::memcpy(&h, &r, sizeof h);
                EXPECT_EQ(got, h) << x;
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(FloatToFloat, WideningNarrowingAndSpecials) {
    for (const auto& [a, b] : std::vector<std::pair<IeeeFormat, IeeeFormat>>{{kSingle, kDouble},
                                                                             {kDouble, kSingle},
                                                                             {kHalf, kSingle},
                                                                             {kSingle, kHalf},
                                                                             {kTiny, kHalf},
                                                                             {kDouble, kTiny},
                                                                             {IeeeFormat{8, 10}, IeeeFormat{5, 23}}})
        checkFloatToFloat(a, b);
}

// Exact ties and their neighbours, each held to MPFR's rounding to nearest
// with ties to even (then the format's range): both signs, an even and an
// odd last kept bit, ties that carry into infinity or up to the smallest
// normal, ties that stay below it (a zero), and no bit below the round bit.
TEST(FloatToFloat, ExactTiesGoToEven) {
    const IeeeFormat kF26{8, 17}, kF12{5, 11};
    struct Row {
        const char* label;
        IeeeFormat in, out;
        const char* value;  // exact in `in`
        bool tie;           // exactly halfway between two neighbours in `out`
    };
    const std::vector<Row> rows{
        {"even last bit stays", kF26, kHalf, "10.97265625", true},
        {"even last bit stays, negative", kF26, kHalf, "-10.97265625", true},
        {"odd last bit rises", kF26, kHalf, "10.98046875", true},
        {"odd last bit rises, negative", kF26, kHalf, "-10.98046875", true},
        {"above a tie rises", kF26, kHalf, "10.97271728515625", false},
        {"below a tie stays", kF26, kHalf, "10.98040771484375", false},
        {"odd tie carries into the exponent", kF26, kHalf, "15.99609375", true},
        {"tie above the largest finite: infinity", kF26, kHalf, "65520", true},
        {"tie above the largest finite: infinity, negative", kSingle, kHalf, "-65520", true},
        {"below that tie: the largest finite", kF26, kHalf, "65519.5", false},
        {"tie below the smallest normal rises to it", kF26, kHalf, "0x1.ffep-15", true},
        {"tie below the smallest normal rises to it, negative", kDouble, kHalf, "-0x1.ffep-15", true},
        {"even tie below the smallest normal: zero", kF26, kHalf, "0x1.ffap-15", true},
        {"even tie above the smallest normal stays", kSingle, kHalf, "0x1.002p-14", true},
        {"double to single, even", kDouble, kSingle, "0x1.000001p0", true},
        {"double to single, odd", kDouble, kSingle, "-0x1.000003p0", true},
        {"no bit below the round bit, even", kF12, kHalf, "0x1.002p0", true},
        {"no bit below the round bit, odd", kF12, kHalf, "-0x1.006p0", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.label) + ": " + row.value);
        optest::Mpfr x(row.in.wF + 1);
        ASSERT_EQ(mpfr_set_str(x, row.value, 0, MPFR_RNDN), 0);
        // The row is the tie it says it is: exact at one more bit, not at
        // the result's precision.
        optest::Mpfr finer(row.out.wF + 2), result(row.out.wF + 1);
        const bool exactFiner = mpfr_set(finer, x, MPFR_RNDN) == 0;
        const bool inexact = mpfr_set(result, x, MPFR_RNDN) != 0;
        EXPECT_EQ(exactFiner && inexact, row.tie);
        mpz_class bits, expected;
        optest::packIeee(bits.get_mpz_t(), x, row.in);
        optest::packIeee(expected.get_mpz_t(), result, row.out);
        FixedUnit u(new DMFPIEEEToFPIEEE(), {PortFormat::ieee(row.in.wE, row.in.wF)},
                    PortFormat::ieee(row.out.wE, row.out.wF));
        u.decompose();
        EXPECT_EQ(u.run({bits}).get_str(16), expected.get_str(16));
    }
}

TEST(FloatToFloat, EqualFormatsAreAWire) {
    FixedUnit u(new DMFPIEEEToFPIEEE(), {PortFormat::ieee(8, 23)}, PortFormat::ieee(8, 23));
    u.decompose();
    // The unit holds its output select and nothing else.
    int cells = 0;
    for (const auto& unit : u.fx.model.getUnits())
        if (unit->GetName().compare(0, 2, "u/") == 0) ++cells;
    EXPECT_EQ(cells, 1);
    EXPECT_TRUE(optest::hasOutputUnit(u.fx.model, "u", "outR"));
    for (const mpz_class& bits : ieeeEdges(kSingle, 200)) EXPECT_EQ(u.run({bits}), bits);
}

TEST(FloatToFloat, RefusesNonIeeePorts) {
    {
        FixedUnit u(new DMFPIEEEToFPIEEE(), {PortFormat::fplib(8, 23)}, PortFormat::ieee(11, 52));
        optest::expectRefusal(u, "DMFPIEEEToFPIEEE: input format unsupported");
    }
    FixedUnit u(new DMFPIEEEToFPIEEE(), {PortFormat::ieee(8, 23)}, PortFormat::fixed(8, 0, false));
    optest::expectRefusal(u, "DMFPIEEEToFPIEEE: output unsupported");
}

}  // namespace
