// The arithmetic on the internal FPC format: the multipliers, the
// adder-subtracters and the normaliser, through their builders and the
// casts around them, against MPFR at half, single and double precision in
// every rounding type; the FPC/IEEE chain of a dot product bit for bit and
// the chains of products and sums of the explicit form within their error
// bound; special values and signs of zeros; the
// builders' names, enables, ports, widths and checks; the generators'
// refusals and reference models.
//
// The default run draws a few thousand operands per case; with
// OPMATH_FPC_FULL set (the "full." tests, labelled slow) 10^5.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <random>

#include <unitcore/messages.h>
#include <unitcore/signalops.h>

#include "fp_unit_harness.h"
#include "fparith/fpc_patterns.h"
#include "horner_check.h"
#include "opmath/fparith/hw_fpc_alu.h"
#include "opmath/fparith/hw_fpc_ieee_alu.h"
#include "opmath/fparith/hw_fpc_ieee_mul.h"
#include "opmath/fparith/hw_fpc_mul.h"
#include "opmath/fparith/hw_fpc_norm.h"
#include "opmath/framework/builder_fp.h"
#include "support.h"

namespace {

using optest::biasedExponent;
using optest::Draw;
using optest::failureOf;
using optest::generatorUnits;
using optest::IeeeFormat;
using optest::ModelFixture;
using optest::Mpfr;
using optest::Mpz;
using optest::readIeee;
using optest::specials;
using optest::verdict;

const IeeeFormat kHalf{5, 10}, kSingle{8, 23}, kDouble{11, 52};
const IeeeFormat kFormats[] = {kHalf, kSingle, kDouble};
// The rounding types 0 to 3 as MPFR modes.
const mpfr_rnd_t kModes[] = {MPFR_RNDN, MPFR_RNDD, MPFR_RNDU, MPFR_RNDZ};

// An unset or empty variable gives the short run. Any other text, "0" included, gives the long
// one.
long randomCount() {
    const char* full = std::getenv("OPMATH_FPC_FULL");
    return full && *full ? 100000 : 3000;
}

std::string hex(mpz_srcptr v) { return optest::hexPattern(v); }

// --- The multipliers and the FPC/IEEE adder: correctly rounded, against
// MPFR at the precision of the format

TEST(FPCArith, MultipliersRoundTheProductInEveryRoundingType) {
    // The format, the form and the rounding type are fixed when a netlist is built, so each
    // combination gets a model of its own, and the vectors then run through that one netlist.
    for (const IeeeFormat f : kFormats)
        for (bool explicitOne : {true, false})
            for (int type = 0; type < 4; ++type) {
                ModelFixture fx;
                Signal* x = fx.input(FloatingPoint::get(f.wE, f.wF), "x");
                Signal* y = fx.input(FloatingPoint::get(f.wE, f.wF), "y");
                // The explicit form carries wF + 1 mantissa bits with the leading one among them,
                // the FPC/IEEE form only the wF fraction bits. Each needs its own cast back, but
                // both paths have to end in the same IEEE pattern, so one check serves for both.
                Signal* r = explicitOne ? castFPCToIEEE(fpcMul(x, y, nullptr, "", type), nullptr, "")
                                        : castFPCIEEEToIEEE(fpcIEEEMul(x, y, nullptr, "", type), nullptr, "");
                fx.model.Reset();
                const std::vector<Mpz> special = specials(f);
                std::vector<std::pair<Mpz, Mpz>> pairs;
                for (const Mpz& a : special)
                    for (const Mpz& b : special) pairs.emplace_back(a, b);
                Draw draw(600 + static_cast<unsigned long>(type));
                const long ones = (1L << f.wE) - 1;
                for (long i = 0; i < randomCount(); ++i) {
                    // Products across the whole range, over- and underflows
                    // included, and many in the middle.
                    std::pair<Mpz, Mpz> p;
                    // Odd samples use the whole normal range. Even ones stay between half and one
                    // and a half times the bias, 63 to 190 at single precision, where the product
                    // mostly remains a normal number and the check falls on its rounding.
                    const long lo = i % 2 ? 1 : f.bias() / 2, hi = i % 2 ? ones - 1 : f.bias() + f.bias() / 2;
                    draw.ieee(p.first, f, lo, hi);
                    draw.ieee(p.second, f, lo, hi);
                    pairs.push_back(std::move(p));
                }
                Mpfr a(f.wF + 1), b(f.wF + 1), product(f.wF + 1);
                Mpz got;
                for (const auto& [va, vb] : pairs) {
                    fx.set(x, va);
                    fx.set(y, vb);
                    fx.model.Execute();
                    fx.get(r, got);
                    readIeee(a, va, f);
                    readIeee(b, vb, f);
                    // The product is rounded once, straight to wF + 1 bits in the mode under test.
                    // A unit that rounded in two steps would differ from this near ties.
                    mpfr_mul(product, a, b, kModes[type]);
                    const std::string why = verdict(got, product, f);
                    ASSERT_EQ(why, "") << "(" << f.wE << ", " << f.wF << ")" << (explicitOne ? " FPC" : " FPC/IEEE")
                                       << " type " << type << ": " << hex(va) << " * " << hex(vb);
                }
            }
}

TEST(FPCArith, IEEEFormAdderRoundsSumsAndDifferencesInEveryRoundingType) {
    // With wF = 12 the alignment distance needs as many bits as 2 wF + 8.
    for (const IeeeFormat f : {kHalf, IeeeFormat{5, 12}, kSingle, kDouble})
        for (int type = 0; type < 4; ++type) {
            ModelFixture fx;
            Signal* x = fx.input(FloatingPoint::get(f.wE, f.wF), "x");
            Signal* y = fx.input(FloatingPoint::get(f.wE, f.wF), "y");
            Signal* s = fx.input(Unsigned(1), "s");
            // The adder works between two casts, so the test covers the way in, the sum and the
            // way back to IEEE together. The select s is a live input, and one netlist therefore
            // does both sums and differences.
            Signal* r = castFPCIEEEToIEEE(
                fpcIEEEAdd(castIEEEToFPCIEEE(x, nullptr, ""), castIEEEToFPCIEEE(y, nullptr, ""), s, nullptr, "", type),
                nullptr, "");
            fx.model.Reset();
            struct Operands {
                Mpz x, y;
                bool subtract;
            };
            std::vector<Operands> cases;
            const std::vector<Mpz> special = specials(f);
            for (const Mpz& a : special)
                for (const Mpz& b : special)
                    for (bool subtract : {false, true}) cases.push_back({a, b, subtract});
            Draw draw(700 + static_cast<unsigned long>(type));
            const long ones = (1L << f.wE) - 1;
            for (long i = 0; i < randomCount(); ++i) {
                // y's exponent near x's (cancellations, alignments around
                // the guard, round and sticky bits, operands beyond them),
                // x anywhere in the range.
                Operands c;
                c.subtract = draw.uniform(0, 1) == 1;
                draw.ieee(c.x, f, 1, ones - 1);
                const long ex = static_cast<long>(optest::ieeeFields(c.x, f).exponent);
                // Three samples in four take a distance of 0 to 3 binades, where subtraction
                // cancels leading bits. The fourth takes up to 4 wF, 92 at single precision, so
                // that one operand may lie wholly below the other's last place.
                const long distance = draw.uniform(0, 3) == 0 ? draw.uniform(0, 4 * f.wF) : draw.uniform(0, 3);
                // Clamping keeps y a normal number. At half precision an x of exponent 5 with a
                // distance of 20 downwards would ask for -15 and gets 1, and 31, the exponent of
                // infinities and NaNs, is not reached.
                const long ey = std::min(ones - 1, std::max(1L, ex + (draw.uniform(0, 1) ? distance : -distance)));
                // Equal limits pin the exponent and leave the rest of the pattern to the draw.
                draw.ieee(c.y, f, ey, ey);
                cases.push_back(std::move(c));
            }
            Mpfr a(f.wF + 1), b(f.wF + 1), sum(f.wF + 1);
            Mpz got;
            for (const Operands& c : cases) {
                fx.set(x, c.x);
                fx.set(y, c.y);
                fx.set(s, c.subtract ? 1 : 0);
                fx.model.Execute();
                fx.get(r, got);
                readIeee(a, c.x, f);
                readIeee(b, c.y, f);
                if (c.subtract)
                    mpfr_sub(sum, a, b, kModes[type]);
                else
                    mpfr_add(sum, a, b, kModes[type]);
                const std::string why = verdict(got, sum, f);
                ASSERT_EQ(why, "") << "(" << f.wE << ", " << f.wF << ") type " << type << ": " << hex(c.x)
                                   << (c.subtract ? " - " : " + ") << hex(c.y);
            }
        }
}

// --- FPC patterns

// An FPC value pattern: sign, exponent (two's complement, e bits), mantissa
// (m bits).
void fpcPattern(mpz_ptr out, bool negative, long exponent, mpz_srcptr mantissa, int e, int m) {
    // Builds the word from the top by shifting and adding. The mantissa must be below 2^m, since a
    // larger one would carry into the exponent field.
    Mpz field;
    mpz_set_si(field, exponent);
    // The floor remainder gives the two's complement field for negative exponents too: -3 in 7
    // bits becomes 125.
    mpz_fdiv_r_2exp(field, field, static_cast<mp_bitcnt_t>(e));
    mpz_set_ui(out, negative ? 1 : 0);
    mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(e));
    mpz_add(out, out, field);
    mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(m));
    mpz_add(out, out, mantissa);
}

// The fields of an FPC value as plain numbers, the form in which the tests draw operands and judge
// results. fpcPattern() and fpcFields() convert to and from the bit pattern.
struct FPCFields {
    bool negative;
    // Signed, but still offset by the bias of the IEEE format the value came from. With two bits
    // more than that format's exponent it can be negative or exceed the IEEE range.
    long exponent;
    // The whole mantissa as an integer. No leading one is implied, so 0 is a possible value and
    // the top bit need not be set.
    Mpz mantissa;
};

// The inverse of fpcPattern() for the same e and m.
FPCFields fpcFields(mpz_srcptr bits, int e, int m) {
    FPCFields f;
    Mpz field;
    mpz_fdiv_r_2exp(f.mantissa, bits, static_cast<mp_bitcnt_t>(m));
    mpz_fdiv_q_2exp(field, bits, static_cast<mp_bitcnt_t>(m));
    mpz_fdiv_r_2exp(field, field, static_cast<mp_bitcnt_t>(e));
    f.exponent = static_cast<long>(mpz_get_ui(field));
    // Undoes the two's complement: with e = 7, a field of 125 is at least 64 and turns back into
    // 125 - 128 = -3.
    if (f.exponent >= 1L << (e - 1)) f.exponent -= 1L << e;
    f.negative = mpz_tstbit(bits, static_cast<mp_bitcnt_t>(e + m)) != 0;
    return f;
}

// The number of an explicit-mantissa FPC value with headroom h, from the
// IEEE format `from`: mantissa 2^(exponent - bias - wF - h), exactly.
void fpcNumber(mpfr_ptr out, const FPCFields& v, int h, IeeeFormat from) {
    // The precision follows the mantissa, so the conversion below cannot round. MPFR's
    // mpfr_set_prec drops the old value, and callers may therefore declare the target with any
    // small precision. The floor of 2 covers mantissas of 0 and 1, for which mpz_sizeinbase
    // answers 1.
    mpfr_set_prec(out, static_cast<mpfr_prec_t>(std::max<std::size_t>(2, mpz_sizeinbase(v.mantissa, 2))));
    // Each unit of headroom lowers the weight of the last bit by one binade. At single precision
    // with h = 1, the mantissa 2^24 at exponent 127 stands for 2^24 * 2^(127 - 127 - 23 - 1) = 1.
    mpfr_set_z_2exp(out, v.mantissa, v.exponent - from.bias() - from.wF - h, MPFR_RNDN);
    if (v.negative) mpfr_neg(out, out, MPFR_RNDN);
}

// An unnormalised mantissa of m bits: its leading one anywhere (or none),
// random bits below it.
void unnormalisedMantissa(mpz_ptr out, Draw& draw, int m) {
    // The position -1 stands for a mantissa of 0, which is what a cancelled sum leaves behind. It
    // comes up as often as any single bit position.
    const long top = draw.uniform(-1, m - 1);
    mpz_set_ui(out, 0);
    if (top < 0) return;
    Mpz below;
    // The random part stays below 2^top, so adding it to the set bit cannot move the leading one.
    // For top = 5 the result lies between 32 and 63.
    draw.fraction(below, static_cast<int>(top));
    mpz_setbit(out, static_cast<mp_bitcnt_t>(top));
    mpz_add(out, out, below);
}

TEST(FPCArith, NormaliserRoundsAnyLeadingOnePositionAndFlagsCancelledZeros) {
    for (const IeeeFormat f : kFormats)
        for (int h : {1, 2})
            for (int type = 0; type < 4; ++type) {
                // The headroom h widens the mantissa by h bits at the top and h at the bottom. At
                // half precision h = 1 gives 13 bits and h = 2 gives 15, both to be narrowed to
                // 11; the difference 2 h is even, as the generator demands.
                const int e = f.wE + 2, m = f.wF + 1 + 2 * h;
                ModelFixture fx;
                // The floating-point type is only a container for the widths here: one sign bit, e
                // exponent bits and m mantissa bits, without the implied one of IEEE.
                Signal* value = fx.input(FloatingPoint::get(e, m), "v");
                Signal* code = fx.input(Unsigned(3), "c");
                const opmath::FPCPair r = fpcNorm({value, code}, nullptr, "", FloatingPoint::get(f.wE, f.wF), type);
                ASSERT_EQ(r.first->fp()->frac(), f.wF + 1);
                fx.model.Reset();
                Draw draw(800 + static_cast<unsigned long>(4 * h + type));
                Mpfr exact(2), rounded(f.wF + 1), got(2);
                Mpz in, out;
                for (long i = 0; i < randomCount(); ++i) {
                    // Thirteen samples in sixteen are ordinary numbers with code 0. The codes 1, 2
                    // and 4 get one sixteenth each.
                    const unsigned long kind = static_cast<unsigned long>(draw.uniform(0, 15));
                    const unsigned long exc = kind == 0 ? 1 : kind == 1 ? 2 : kind == 2 ? 4 : 0;
                    // Any exponent whose result stays within the e bits.
                    const long limit = 1L << (e - 1);
                    // A leading one on top raises the exponent by h and a rounding carry by one
                    // more; one at bit 0 lowers it by wF + h. At half precision with h = 1 the
                    // draw runs from -51 to 61, so results run from -62 to 63, within the -64 to
                    // 63 of 7 bits.
                    FPCFields v{draw.uniform(0, 1) == 1, draw.uniform(-limit + m, limit - 2 - h), Mpz()};
                    unnormalisedMantissa(v.mantissa, draw, m);
                    fpcPattern(in, v.negative, v.exponent, v.mantissa, e, m);
                    fx.set(value, in);
                    fx.set(code, exc);
                    fx.model.Execute();
                    fx.get(r.first, out);
                    const FPCFields o = fpcFields(out, e, f.wF + 1);
                    const std::string what = "(" + std::to_string(e) + ", " + std::to_string(m) + ") type " +
                                             std::to_string(type) + ": " + hex(in) + " code " + std::to_string(exc);
                    // A number is cancelled when its code still says number but its mantissa is 0.
                    // The adder does not notice this, so the normaliser has to turn it into a
                    // proper zero.
                    const bool cancelled = exc == 0 && mpz_sgn(v.mantissa.value) == 0;
                    // A cancelled number is +0, -0 toward minus infinity.
                    ASSERT_EQ(o.negative, cancelled ? type == 1 : v.negative) << what;
                    // Code 2 marks a zero, and a cancelled number has to leave with it. The other
                    // codes pass through unchanged.
                    ASSERT_EQ(fx.get(r.second), cancelled ? 2 : exc) << what;
                    // For special values and zeros the test pins down only the sign and the code,
                    // not the exponent and mantissa bits.
                    if (exc != 0 || cancelled) continue;
                    fpcNumber(exact, v, h, f);
                    // One rounding from the exact value to wF + 1 bits, wherever the leading one
                    // was, so the bits shifted out must all have counted.
                    mpfr_set(rounded, exact, kModes[type]);
                    // The leading one has to sit in the top bit of the wF + 1 bit result.
                    // Comparing values alone would accept the same number with a smaller mantissa
                    // and a larger exponent.
                    ASSERT_TRUE(mpz_tstbit(o.mantissa, static_cast<mp_bitcnt_t>(f.wF)))
                        << what << " gives " << hex(out);
                    // Normalised values have no headroom, hence h = 0.
                    fpcNumber(got, o, 0, f);
                    ASSERT_TRUE(mpfr_equal_p(got, rounded)) << what << " gives " << hex(out);
                }
            }
}

TEST(FPCArith, ExplicitFormAdderKeepsTheLargerExponentAndTruncatesBelowTwoExtraBits) {
    for (const IeeeFormat f : kFormats)
        for (int h : {0, 1}) {
            // h = 0 is the width of a freshly cast operand, and h = 1 that of the result of one
            // addition. At half precision these are 11 and 13 bits, with results of 13 and 15.
            const int e = f.wE + 2, m = f.wF + 1 + 2 * h;
            ModelFixture fx;
            Signal* xv = fx.input(FloatingPoint::get(e, m), "xv");
            Signal* yv = fx.input(FloatingPoint::get(e, m), "yv");
            Signal* xc = fx.input(Unsigned(3), "xc");
            Signal* yc = fx.input(Unsigned(3), "yc");
            Signal* s = fx.input(Unsigned(1), "s");
            const opmath::FPCPair r = fpcAdd({xv, xc}, {yv, yc}, s, nullptr, "", 0);
            ASSERT_EQ(r.first->fp()->frac(), m + 2);
            fx.model.Reset();
            // Both codes stay at 0 for the whole loop, so each vector below is an addition of two
            // numbers.
            fx.set(xc, 0ul);
            fx.set(yc, 0ul);
            Draw draw(900 + static_cast<unsigned long>(h));
            // The exact sum spans at most 2 m + 7 bits, as the exponents drawn below differ by no
            // more than m + 6. With 4 m + 8 bits neither the sum nor the error is rounded, and the
            // strict comparison at the end can be trusted to the last bit.
            Mpfr a(2), b(2), exact(4 * m + 8), got(2), error(4 * m + 8), unit(2);
            Mpz xb, yb, out;
            for (long i = 0; i < randomCount(); ++i) {
                // Freshly cast operands have their leading one on top; sums
                // (h = 1) anywhere.
                FPCFields x{draw.uniform(0, 1) == 1, draw.uniform(1, 2 * f.bias()), Mpz()};
                // Past a distance of m the smaller operand lies wholly below the last place of the
                // larger one. The range goes a little beyond that on both sides, and y's exponent
                // may turn negative, which the signed field can hold.
                FPCFields y{draw.uniform(0, 1) == 1, x.exponent + draw.uniform(-m - 6, m + 6), Mpz()};
                for (FPCFields* v : {&x, &y})
                    if (h == 0) {
                        // wF random bits under a set bit wF: a mantissa with its leading one on
                        // top, as a cast from a normal IEEE number yields.
                        draw.fraction(v->mantissa, f.wF);
                        mpz_setbit(v->mantissa, static_cast<mp_bitcnt_t>(f.wF));
                    } else {
                        unnormalisedMantissa(v->mantissa, draw, m);
                    }
                const bool subtract = draw.uniform(0, 1) == 1;
                fpcPattern(xb, x.negative, x.exponent, x.mantissa, e, m);
                fpcPattern(yb, y.negative, y.exponent, y.mantissa, e, m);
                fx.set(xv, xb);
                fx.set(yv, yb);
                fx.set(s, subtract ? 1 : 0);
                fx.model.Execute();
                fx.get(r.first, out);
                const std::string what = "(" + std::to_string(e) + ", " + std::to_string(m) + "): " + hex(xb) +
                                         (subtract ? " - " : " + ") + hex(yb);
                // The code remains 0 even when the mantissas cancel completely. Spotting that zero
                // is left to the normaliser.
                ASSERT_EQ(fx.get(r.second), 0u) << what;
                const FPCFields o = fpcFields(out, e, m + 2);
                // The adder does not renormalise: the result keeps the larger exponent even after
                // a cancellation, and the leading one may then be anywhere in the mantissa.
                ASSERT_EQ(o.exponent, std::max(x.exponent, y.exponent)) << what;
                fpcNumber(a, x, h, f);
                fpcNumber(b, y, h, f);
                if (subtract)
                    mpfr_sub(exact, a, b, MPFR_RNDN);
                else
                    mpfr_add(exact, a, b, MPFR_RNDN);
                // The result has one bit more above and one more below than its operands, so it is
                // read with headroom h + 1.
                fpcNumber(got, o, h + 1, f);
                // Less than one unit of the result's last place.
                mpfr_sub(error, got, exact, MPFR_RNDN);
                // The weight of the result's last bit is half that of the operands' last bit at
                // the larger exponent: 2^-24 at single precision for h = 0 and exponent 127.
                mpfr_set_ui_2exp(unit, 1, o.exponent - f.bias() - f.wF - (h + 1), MPFR_RNDN);
                ASSERT_LT(mpfr_cmpabs(error, unit), 0) << what << " gives " << hex(out);
            }
        }
}

// The FPC/IEEE chain of a dot product: fpcIEEEMul per pair, fpcIEEEAdd
// levels and castFPCIEEEToIEEE. Every step rounds once within the spare
// exponent range, which MPFR's unbounded exponent models bit for bit.
TEST(FPCArith, IEEEFormDotProductRoundsEveryStepAsMPFRDoes) {
    for (const IeeeFormat f : kFormats)
        for (int type = 0; type < 4; ++type) {
            ModelFixture fx;
            std::vector<Signal*> a, b;
            std::vector<opmath::FPCPair> products;
            for (int j = 0; j < 4; ++j) {
                a.push_back(fx.input(FloatingPoint::get(f.wE, f.wF), "a" + std::to_string(j)));
                b.push_back(fx.input(FloatingPoint::get(f.wE, f.wF), "b" + std::to_string(j)));
                products.push_back(fpcIEEEMul(a.back(), b.back(), nullptr, "", type));
            }
            // A null select makes these adders plain sums. The tree is (p0 + p1) + (p2 + p3), and
            // the reference below has to follow the same grouping.
            const opmath::FPCPair left = fpcIEEEAdd(products[0], products[1], nullptr, nullptr, "", type);
            const opmath::FPCPair right = fpcIEEEAdd(products[2], products[3], nullptr, nullptr, "", type);
            Signal* r = castFPCIEEEToIEEE(fpcIEEEAdd(left, right, nullptr, nullptr, "", type), nullptr, "");
            fx.model.Reset();
            Draw draw(1100 + static_cast<unsigned long>(type));
            const long ones = (1L << f.wE) - 1;
            // The reference variables have the width of the hardware values, so each MPFR step
            // rounds where the matching unit does.
            Mpfr x(f.wF + 1), y(f.wF + 1), p[4] = {Mpfr(f.wF + 1), Mpfr(f.wF + 1), Mpfr(f.wF + 1), Mpfr(f.wF + 1)},
                                           sum(f.wF + 1), other(f.wF + 1);
            Mpz va, vb, got;
            const std::vector<Mpz> special = specials(f);
            for (long i = 0; i < randomCount(); ++i) {
                std::string what;
                for (int j = 0; j < 4; ++j) {
                    // Now and then a special operand; exponents across the
                    // range, so that products leave it and come back.
                    if (draw.uniform(0, 15) == 0)
                        mpz_set(va, special[static_cast<std::size_t>(draw.uniform(0, 17))]);
                    else
                        draw.ieee(va, f, 1, ones - 1);
                    // Factors near 1 keep the products close to the exponent of a. At half
                    // precision the largest exponents, 30 and 19, give 30 + 19 - 15 = 34: beyond
                    // the IEEE limit of 30, but well inside the signed 7-bit range.
                    draw.ieee(vb, f, f.bias() - 4, f.bias() + 4);
                    fx.set(a[static_cast<std::size_t>(j)], va);
                    fx.set(b[static_cast<std::size_t>(j)], vb);
                    readIeee(x, va, f);
                    readIeee(y, vb, f);
                    mpfr_mul(p[j], x, y, kModes[type]);
                    what += " " + hex(va) + "*" + hex(vb);
                }
                // Rounded addition is not associative, so summing from left to right would give
                // other last bits than the tree.
                mpfr_add(sum, p[0], p[1], kModes[type]);
                mpfr_add(other, p[2], p[3], kModes[type]);
                mpfr_add(sum, sum, other, kModes[type]);
                fx.model.Execute();
                fx.get(r, got);
                // The IEEE range is applied only here, to the final value. An intermediate product
                // beyond it is no overflow as long as the sum comes back.
                const std::string why = verdict(got, sum, f);
                ASSERT_EQ(why, "") << "(" << f.wE << ", " << f.wF << ") type " << type << ":" << what;
            }
        }
}

// --- Chains of the explicit form: leaves entering by castIEEEToFPC or
// fpcMul, pairwise fpcAdd levels (an odd one carried up and widened with
// castFPCToFPC), fpcNorm to the IEEE target and castFPCToIEEE

struct ChainNode {
    // Indices into Chain::nodes. The test reads them only for sums, and there both are valid.
    int left = -1, right = -1;  // the operands of a sum; none for a leaf
    // A node with headroom h has a mantissa of wF + 1 + 2 h bits; leaves have h = 0.
    int h = 0;                  // the headroom of its mantissa
};

struct Chain {
    // For products the order is a0, b0, a1, b1 and so on, so leaf j reads inputs 2 j and 2 j + 1;
    // otherwise it reads input j.
    std::vector<Signal*> inputs;   // two per leaf for products
    // Because of this order one forward pass can work out each sum from operands already done.
    std::vector<ChainNode> nodes;  // leaves first, each sum after its operands
    Signal* result;
};

// Needs at least two leaves. With one there would be no addition and so no widening, and the
// normaliser refuses a mantissa that does not narrow.
Chain buildChain(ModelFixture& fx, IeeeFormat f, int leaves, bool products, int type) {
    Chain c;
    std::vector<std::pair<opmath::FPCPair, int>> level;  // the pair and its node
    for (int i = 0; i < leaves; ++i) {
        Signal* a = fx.input(FloatingPoint::get(f.wE, f.wF), "a" + std::to_string(i));
        c.inputs.push_back(a);
        opmath::FPCPair leaf;
        if (products) {
            Signal* b = fx.input(FloatingPoint::get(f.wE, f.wF), "b" + std::to_string(i));
            c.inputs.push_back(b);
            leaf = fpcMul(a, b, nullptr, "", type);
        } else {
            // The mantissa width wF + 1 matches what fpcMul delivers, so both kinds of leaves
            // enter the tree in one format.
            leaf = castIEEEToFPC(a, nullptr, "", f.wF + 1);
        }
        EXPECT_EQ(leaf.first->fp()->exp(), f.wE + 2);
        EXPECT_EQ(leaf.first->fp()->frac(), f.wF + 1);
        c.nodes.push_back({});
        level.push_back({leaf, i});
    }
    // Five leaves become sums 5 = (0, 1) and 6 = (2, 3), then 7 = (5, 6), then 8 = (7, 4). Leaf 4
    // waits through two levels before it is used, and the headrooms of the sums are 1, 1, 2 and 3.
    while (level.size() > 1) {
        std::vector<std::pair<opmath::FPCPair, int>> next;
        for (std::size_t k = 0; k + 1 < level.size(); k += 2) {
            auto [x, nx] = level[k];
            auto [y, ny] = level[k + 1];
            const int mx = x.first->fp()->frac(), my = y.first->fp()->frac();
            // The adder takes both operands in one format, so the narrower one, a leaf or sum
            // carried up from a lower level, is widened first. At half precision leaf 4 of the
            // five grows from 11 to 15 bits.
            if (mx < my) x = castFPCToFPC(x, nullptr, "", my);
            if (my < mx) y = castFPCToFPC(y, nullptr, "", mx);
            const opmath::FPCPair sum = fpcAdd(x, y, nullptr, nullptr, "", type);
            EXPECT_EQ(sum.first->fp()->frac(), std::max(mx, my) + 2);
            // Recovers the wider operand's headroom from its width and adds the one this addition
            // brings. For a 15-bit operand at half precision that is (15 - 10 - 1) / 2 + 1 = 3.
            c.nodes.push_back({nx, ny, (std::max(mx, my) - f.wF - 1) / 2 + 1});
            next.push_back({sum, static_cast<int>(c.nodes.size()) - 1});
        }
        // The odd one keeps its old width and its node index, so no node is recorded for merely
        // passing a level.
        if (level.size() % 2 == 1) next.push_back(level.back());
        level = std::move(next);
    }
    // All the headroom gathered in the tree is removed here in one step, which is also the only
    // rounding after the leaves.
    const opmath::FPCPair normalised = fpcNorm(level[0].first, nullptr, "", FloatingPoint::get(f.wE, f.wF), type);
    EXPECT_EQ(normalised.first->fp()->exp(), f.wE + 2);
    EXPECT_EQ(normalised.first->fp()->frac(), f.wF + 1);
    c.result = castFPCToIEEE(normalised, nullptr, "");
    EXPECT_EQ(c.result->fp()->exp(), f.wE);
    EXPECT_EQ(c.result->fp()->frac(), f.wF);
    return c;
}

// 2^k as an exact MPFR number added to `bound`.
void addPowerOfTwo(mpfr_ptr bound, long k, bool half) {
    Mpfr term(2);
    // Rounding to nearest errs by at most half a unit and the directed types by less than a whole
    // one. For k = -23 the term is 2^-24 or 2^-23.
    mpfr_set_ui_2exp(term, 1, half ? k - 1 : k, MPFR_RNDN);
    // Rounded up, so the sum of the terms cannot come out smaller than the true bound.
    mpfr_add(bound, bound, term, MPFR_RNDU);
}

TEST(FPCArith, ChainsOfProductsAndSumsStayWithinTheirTruncationBound) {
    struct Shape {
        int leaves;
        bool products;
    } shapes[] = {{2, false}, {3, false}, {4, false}, {2, true}, {5, true}};
    for (const IeeeFormat f : kFormats)
        for (const Shape& shape : shapes)
            for (int type = 0; type < 4; ++type) {
                ModelFixture fx;
                const Chain chain = buildChain(fx, f, shape.leaves, shape.products, type);
                fx.model.Reset();
                Draw draw(1000 + static_cast<unsigned long>(type));
                const std::size_t n = chain.nodes.size();
                // Wide enough to hold the products and sums of these few binades without rounding,
                // so exact really is the mathematical result.
                const mpfr_prec_t wide = 4 * f.wF + 256;
                Mpfr a(f.wF + 1), b(f.wF + 1), leaf(f.wF + 1), exact(wide), term(wide), error(wide), bound(wide),
                    sums(wide), result(f.wF + 1);
                Mpz va, vb, got;
                // Every shape, format and type builds its own netlist, so each takes only a
                // quarter of the usual count: 750 samples, or 25000 in the long run.
                const long samples = std::max(1L, randomCount() / 4);
                for (long i = 0; i < samples; ++i) {
                    // Leaves of a few binades either side of 1, in both signs,
                    // so that sums cancel and align at every distance.
                    std::vector<long> emax(n, LONG_MIN);
                    // bound gathers all permitted errors, sums only those of the adders'
                    // truncations. They are kept apart because the check on the directed types
                    // needs the second alone.
                    mpfr_set_zero(exact, 1);
                    mpfr_set_zero(bound, 1);
                    mpfr_set_zero(sums, 1);
                    std::string what = "(" + std::to_string(f.wE) + ", " + std::to_string(f.wF) + ") type " +
                                       std::to_string(type) + ":";
                    for (int j = 0; j < shape.leaves; ++j) {
                        draw.ieee(va, f, f.bias() - 6, f.bias() + 6);
                        fx.set(chain.inputs[shape.products ? 2 * j : j], va);
                        readIeee(a, va, f);
                        what += " " + hex(va);
                        if (shape.products) {
                            draw.ieee(vb, f, f.bias() - 3, f.bias() + 3);
                            fx.set(chain.inputs[2 * j + 1], vb);
                            readIeee(b, vb, f);
                            what += "*" + hex(vb);
                            // term is the product in full, leaf the same product rounded as the
                            // unit rounds it. The first feeds the exact sum, the second is only
                            // there for its exponent.
                            mpfr_mul(term, a, b, MPFR_RNDN);
                            mpfr_mul(leaf, a, b, kModes[type]);
                        } else {
                            mpfr_set(term, a, MPFR_RNDN);
                            mpfr_set(leaf, a, MPFR_RNDN);
                        }
                        mpfr_add(exact, exact, term, MPFR_RNDN);
                        // Taken after rounding, because a product just below a power of two may
                        // round up into the next binade and the adder then sees the larger
                        // exponent.
                        emax[static_cast<std::size_t>(j)] = biasedExponent(leaf, f);
                        // The product's rounding.
                        if (shape.products)
                            addPowerOfTwo(bound, emax[static_cast<std::size_t>(j)] - f.bias() - f.wF, type == 0);
                    }
                    // Each sum is off by less than one unit of its last place,
                    // at the exponent of its larger operand.
                    for (std::size_t k = static_cast<std::size_t>(shape.leaves); k < n; ++k) {
                        const ChainNode& node = chain.nodes[k];
                        // Follows the adder, which keeps the larger exponent whatever cancels. The
                        // true sum may be far smaller, so an exponent taken from it would make the
                        // bound too tight.
                        emax[k] = std::max(emax[static_cast<std::size_t>(node.left)],
                                           emax[static_cast<std::size_t>(node.right)]);
                        // The last place of a sum shrinks with its headroom: at half precision
                        // with exponent 15 it is 2^-11 for h = 1 and 2^-12 for h = 2.
                        addPowerOfTwo(sums, emax[k] - f.bias() - f.wF - node.h, false);
                    }
                    mpfr_add(bound, bound, sums, MPFR_RNDU);
                    fx.model.Execute();
                    fx.get(chain.result, got);
                    readIeee(result, got, f);
                    // The leaves are small enough that no chain can overflow, so an infinity or
                    // NaN here is an error in itself.
                    ASSERT_TRUE(mpfr_number_p(result)) << what << " gives " << hex(got);
                    // Then rounded once, or flushed to zero below the
                    // normal range.
                    if (mpfr_zero_p(result))
                        addPowerOfTwo(bound, 1 - f.bias(), false);
                    else
                        addPowerOfTwo(bound, biasedExponent(result, f) - f.bias() - f.wF, type == 0);
                    mpfr_sub(error, result, exact, MPFR_RNDN);
                    ASSERT_LE(mpfr_cmpabs(error, bound), 0)
                        << what << " gives " << hex(got) << ", " << mpfr_get_d(result, MPFR_RNDN) << " for "
                        << mpfr_get_d(exact, MPFR_RNDN);
                    // The directed types round the products and the
                    // approximate sum their way: only the sums' truncations
                    // lie on the other side (a flush to zero may as well).
                    if ((type == 1 || type == 2) && !mpfr_zero_p(result)) {
                        mpfr_sub(error, result, exact, MPFR_RNDN);
                        // After this flip a positive error means the result lies on the side its
                        // mode should not round to: above the exact value for type 1, below it for
                        // type 2.
                        if (type == 2) mpfr_neg(error, error, MPFR_RNDN);
                        // A signed comparison, unlike the one before it. An error on the proper
                        // side is negative and passes here, having been limited by bound already.
                        ASSERT_LE(mpfr_cmp(error, sums), 0) << what << " gives " << hex(got) << " on the wrong side";
                    }
                }
            }
}

// --- One addition of the explicit form, normalised to nearest

// What the adder's header states: the operand of the smaller exponent (y at
// equal ones) cut at a quarter of the larger's last place u, the sum's
// magnitude at half of it, then rounded to nearest, ties to even, at wF + 1
// bits by the normaliser; r that value (x, y numbers, not both zero).
void cutSum(mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr y, IeeeFormat f) {
    // Generous precision, so that the only bits lost are those the two truncations remove on
    // purpose.
    const mpfr_prec_t wide = 4 * f.wF + 256;
    // The zero tests come first because mpfr_get_exp has no meaning for a zero. With equal
    // exponents x counts as the larger.
    const bool yLarger = mpfr_zero_p(x) || (!mpfr_zero_p(y) && mpfr_get_exp(y) > mpfr_get_exp(x));
    mpfr_srcptr larger = yLarger ? y : x;
    mpfr_srcptr smaller = yLarger ? x : y;
    // MPFR scales its significand to between 1/2 and 1, so 1.0 has exponent 1 there. Taking off 1
    // and wF gives the last place of the format: -23 for 1.0 at single precision.
    const long lsb = mpfr_get_exp(larger) - 1 - f.wF;  // of u
    Mpfr cut(wide), sum(wide);
    // Scaling by a power of two turns the cut position into the units place, truncation drops what
    // lies below, and the second scaling undoes the first. Truncating toward zero cuts the
    // magnitude alike for both signs.
    mpfr_mul_2si(cut, smaller, -(lsb - 2), MPFR_RNDN);
    mpfr_trunc(cut, cut);
    mpfr_mul_2si(cut, cut, lsb - 2, MPFR_RNDN);
    mpfr_add(sum, larger, cut, MPFR_RNDN);
    // The same cut one place higher, on the sum. It can create a tie where there was none: with u
    // as the unit, 1025 + 65.75 = 1090.75 becomes 1090.5.
    mpfr_mul_2si(sum, sum, -(lsb - 1), MPFR_RNDN);
    mpfr_trunc(sum, sum);
    mpfr_mul_2si(sum, sum, lsb - 1, MPFR_RNDN);
    // Rounds to whatever precision r has. The caller below passes a wide r and so gets the cut sum
    // itself, still unrounded.
    mpfr_set(r, sum, MPFR_RNDN);
}

// fpcAdd of two cast IEEE values, fpcNorm to nearest and the cast back: the
// result is the cut sum rounded, bit for bit, and so within one unit in the
// last place of the exact sum but not always within half of it (the pairs
// outside checks found, and random pairs of nearby exponents, where the cut
// matters).
TEST(FPCArith, OneExplicitAdditionToNearestIsTheCutSumRounded) {
    // In the half pair the last place of y is the unit: x is 65.875 and y 1025. The cuts give
    // 65.75, then 1090.5, and the tie goes to the even 1090, 0x1c42, although the exact 1090.875
    // is nearer to 1091. In the single pair x is about 184.89 units, cut to 184.5, and again the
    // tie falls to the even side, ending in b8.
    struct Known {
        IeeeFormat f;
        unsigned long x, y, result;
    } known[] = {{kHalf, 0x0c1e, 0x1c01, 0x1c42}, {kSingle, 0xd7b8e3f9, 0xdf800000, 0xdf8000b8}};
    for (const IeeeFormat f : kFormats) {
        ModelFixture fx;
        Signal* x = fx.input(FloatingPoint::get(f.wE, f.wF), "x");
        Signal* y = fx.input(FloatingPoint::get(f.wE, f.wF), "y");
        Signal* r = castFPCToIEEE(fpcNorm(fpcAdd(castIEEEToFPC(x, nullptr, "", f.wF + 1),
                                                 castIEEEToFPC(y, nullptr, "", f.wF + 1), nullptr, nullptr, "", 0),
                                          nullptr, "", FloatingPoint::get(f.wE, f.wF), 0),
                                  nullptr, "");
        fx.model.Reset();
        Draw draw(1300 + static_cast<unsigned long>(f.wF));
        const mpfr_prec_t wide = 4 * f.wF + 256;
        Mpfr a(f.wF + 1), b(f.wF + 1), exact(wide), cut(wide), rounded(f.wF + 1), got(f.wF + 1), error(wide);
        Mpz va, vb, result, expected;
        double worst = 0;
        const long count = 10 * randomCount();
        // The two negative indices select the known pairs, so they run through the same checks as
        // the random ones.
        for (long i = -2; i < count; ++i) {
            if (i < 0) {
                const Known& k = known[i + 2];
                // A known pair belongs to one format and is skipped in the others. Double
                // precision has none.
                if (k.f.wF != f.wF) continue;
                mpz_set_ui(va, k.x);
                mpz_set_ui(vb, k.y);
            } else {
                // Exponents a few binades apart, within the reach of the cut.
                draw.ieee(va, f, f.bias() - 4, f.bias() + 4);
                draw.ieee(vb, f, f.bias() - 4 - draw.uniform(0, f.wF + 4), f.bias() + 4);
            }
            fx.set(x, va);
            fx.set(y, vb);
            fx.model.Execute();
            fx.get(r, result);
            readIeee(a, va, f);
            readIeee(b, vb, f);
            // cutSum() needs at least one operand that is not zero.
            if (mpfr_zero_p(a) && mpfr_zero_p(b)) continue;
            cutSum(cut, a, b, f);
            // The step the normaliser performs: a single rounding of the cut sum to wF + 1 bits,
            // ties to even.
            mpfr_set(rounded, cut, MPFR_RNDN);
            readIeee(got, result, f);
            if (mpfr_zero_p(rounded)) {
                // An exact cancellation: +0 to nearest.
                ASSERT_TRUE(mpfr_zero_p(got) && !mpfr_signbit(got))
                    << hex(va) << " + " << hex(vb) << " gives " << hex(result);
                continue;
            }
            ASSERT_EQ(verdict(result, rounded, f), "") << hex(va) << " + " << hex(vb) << " gives " << hex(result);
            if (i < 0) {
                EXPECT_EQ(mpz_get_ui(result), known[i + 2].result) << hex(va) << " + " << hex(vb);
            }
            // Against the exact sum: below one unit of its binade's last place.
            mpfr_add(exact, a, b, MPFR_RNDN);
            // A distance in units of the last place needs a non-zero exact sum and a finite,
            // non-zero result, so cancellations, overflows and flushed results are left out.
            if (mpfr_zero_p(exact) || !mpfr_number_p(got) || mpfr_zero_p(got)) continue;
            mpfr_sub(error, got, exact, MPFR_RNDN);
            // Shifts the error so that 1 means one last place in the binade of the exact sum. The
            // known half pair comes out at 0.875.
            mpfr_mul_2si(error, error, -(mpfr_get_exp(exact) - 1 - f.wF), MPFR_RNDN);
            const double ulps = std::abs(mpfr_get_d(error, MPFR_RNDN));
            ASSERT_LT(ulps, 1.0) << hex(va) << " + " << hex(vb);
            worst = std::max(worst, ulps);
        }
        RecordProperty("worstUlps" + std::to_string(f.wF), std::to_string(worst));
        // Shows that the samples reach the cut. If the adder rounded the exact sum correctly, no
        // error would pass 0.5, and neither would it if the operands drawn never lost bits that
        // matter.
        EXPECT_GT(worst, 0.5) << "the cut shows beyond half a unit at (" << f.wE << ", " << f.wF << ")";
    }
}

// --- Special values and the signs of zeros, through both adders

// The single-precision pattern of an MPFR text ("-0", "1.5", "@Inf@").
void singlePattern(mpz_ptr out, const char* text) {
    // The text is rounded to nearest at 24 bits, so a decimal with no exact single value still
    // gives the closest one.
    Mpfr v(kSingle.wF + 1);
    mpfr_set_str(v, text, 10, MPFR_RNDN);
    // Where resultPattern() reports that it has no pattern for the value, the NaN pattern is used.
    if (!optest::resultPattern(out, v, kSingle)) optest::nanPattern(out, kSingle);
}

// x + y (x - y while s is 1; a null s adds) through one adder of the
// FPC/IEEE form (form 0) or of the explicit form and its normaliser (form
// 1), cast back to IEEE.
Signal* throughOneAdder(int form, Signal* x, Signal* y, Signal* s, IeeeFormat f, int type) {
    // The select and the rounding type mean the same in both forms, so the two tests that call
    // this can run one set of operands through either.
    if (form == 0)
        return castFPCIEEEToIEEE(
            fpcIEEEAdd(castIEEEToFPCIEEE(x, nullptr, ""), castIEEEToFPCIEEE(y, nullptr, ""), s, nullptr, "", type),
            nullptr, "");
    // The type goes to the adder and the normaliser alike. The normaliser needs it for the sign of
    // a cancelled zero as well as for rounding.
    return castFPCToIEEE(fpcNorm(fpcAdd(castIEEEToFPC(x, nullptr, "", f.wF + 1),
                                        castIEEEToFPC(y, nullptr, "", f.wF + 1), s, nullptr, "", type),
                                 nullptr, "", FloatingPoint::get(f.wE, f.wF), type),
                         nullptr, "");
}

TEST(FPCArith, AddersGiveSpecialValuesAndSignedZerosOfBothForms) {
    // Subtraction acts as addition with y's sign turned. So 0 - 0 adds zeros of opposite signs and
    // its result depends on the rounding type, while -0 - 0 adds two negative zeros and stays -0
    // in both types.
    struct Case {
        const char* x;
        bool subtract;
        const char* y;
        // The result of the FPC/IEEE form for rounding types 0 and 1, then of
        // the explicit form (through the normaliser) for types 0 and 1.
        const char* expected[4];
    } cases[] = {
        {"0", false, "0", {"0", "0", "0", "0"}},
        {"0", true, "0", {"0", "-0", "0", "-0"}},
        {"-0", false, "-0", {"-0", "-0", "-0", "-0"}},
        {"-0", true, "-0", {"0", "-0", "0", "-0"}},
        {"0", false, "-0", {"0", "-0", "0", "-0"}},
        {"-0", true, "0", {"-0", "-0", "-0", "-0"}},
        {"0", false, "1.5", {"1.5", "1.5", "1.5", "1.5"}},
        {"0", true, "1.5", {"-1.5", "-1.5", "-1.5", "-1.5"}},
        {"-1.5", true, "0", {"-1.5", "-1.5", "-1.5", "-1.5"}},
        {"@Inf@", false, "1.5", {"@Inf@", "@Inf@", "@Inf@", "@Inf@"}},
        {"1.5", true, "@Inf@", {"-@Inf@", "-@Inf@", "-@Inf@", "-@Inf@"}},
        {"-@Inf@", false, "-@Inf@", {"-@Inf@", "-@Inf@", "-@Inf@", "-@Inf@"}},
        {"@Inf@", true, "-@Inf@", {"@Inf@", "@Inf@", "@Inf@", "@Inf@"}},
        {"@Inf@", true, "@Inf@", {"@NaN@", "@NaN@", "@NaN@", "@NaN@"}},
        {"-@Inf@", false, "@Inf@", {"@NaN@", "@NaN@", "@NaN@", "@NaN@"}},
        {"@NaN@", false, "1.5", {"@NaN@", "@NaN@", "@NaN@", "@NaN@"}},
        {"0", true, "@NaN@", {"@NaN@", "@NaN@", "@NaN@", "@NaN@"}},
        // An exact cancellation of numbers: +0, -0 toward minus infinity,
        // in both forms.
        {"1.5", true, "1.5", {"0", "-0", "0", "-0"}},
        {"-3", false, "3", {"0", "-0", "0", "-0"}},
        {"-1.5", true, "-1.5", {"0", "-0", "0", "-0"}},
    };
    for (int form = 0; form < 2; ++form)
        for (int type = 0; type < 2; ++type) {
            ModelFixture fx;
            Signal* x = fx.input(FloatingPoint::get(kSingle.wE, kSingle.wF), "x");
            Signal* y = fx.input(FloatingPoint::get(kSingle.wE, kSingle.wF), "y");
            Signal* s = fx.input(Unsigned(1), "s");
            Signal* r = throughOneAdder(form, x, y, s, kSingle, type);
            fx.model.Reset();
            for (const Case& c : cases) {
                Mpz xb, yb, got;
                singlePattern(xb, c.x);
                singlePattern(yb, c.y);
                fx.set(x, xb);
                fx.set(y, yb);
                fx.set(s, c.subtract ? 1 : 0);
                fx.model.Execute();
                fx.get(r, got);
                Mpfr expected(kSingle.wF + 1);
                // The column is 2 * form + type, so the explicit form with type 1 reads
                // expected[3]. The table has columns for types 0 and 1 only, and the loop must not
                // go further.
                mpfr_set_str(expected, c.expected[2 * form + type], 10, MPFR_RNDN);
                EXPECT_EQ(verdict(got, expected, kSingle), "") << (form == 0 ? "FPC/IEEE" : "FPC") << " type " << type
                                                               << ": " << c.x << (c.subtract ? " - " : " + ") << c.y;
            }
        }
}

// Every exact cancellation of half precision, x + (-x) for each finite
// non-zero x (0x8400 + 0x0400 among them), through the explicit adder and
// its normaliser and through the FPC/IEEE adder, in each rounding type:
// +0, and -0 toward minus infinity, as IEEE 754 gives an exact zero sum.
TEST(FPCArith, ExactCancellationsGiveTheZeroOfTheRoundingType) {
    const IeeeFormat f = kHalf;
    for (int form = 0; form < 2; ++form)
        for (int type = 0; type < 4; ++type) {
            ModelFixture fx;
            Signal* x = fx.input(FloatingPoint::get(f.wE, f.wF), "x");
            Signal* y = fx.input(FloatingPoint::get(f.wE, f.wF), "y");
            Signal* r = throughOneAdder(form, x, y, nullptr, f, type);
            fx.model.Reset();
            // 0x8000 is the half-precision -0: the sign bit alone.
            const unsigned long expected = type == 1 ? 0x8000 : 0;
            Mpz xb, yb, got;
            // From the smallest normal number to the largest finite one, 0x7bff, which is 30
            // exponents of 1024 fractions, or 30720 values.
            for (unsigned long v = 0x0400; v < 0x7c00; ++v) {
                mpz_set_ui(xb, v);
                mpz_set_ui(yb, v | 0x8000);
                // With equal exponents and opposite signs the sign of the zero must not come from
                // either operand, so both orders have to give the same pattern.
                for (int order = 0; order < 2; ++order) {
                    fx.set(x, order == 0 ? xb : yb);
                    fx.set(y, order == 0 ? yb : xb);
                    fx.model.Execute();
                    fx.get(r, got);
                    ASSERT_EQ(mpz_get_ui(got), expected)
                        << (form == 0 ? "FPC/IEEE" : "FPC") << " type " << type << ": " << hex(order == 0 ? xb : yb)
                        << " + " << hex(order == 0 ? yb : xb);
                }
            }
        }
}

// --- Builders

std::string format(const CFuncUnit::Port& port) {
    // FPC values travel in floating-point types too, so their ports also print as IEEE, for
    // example IEEE(10, 24). A signed fixed-point port falls through to "other".
    if (port.isIEEE()) return "IEEE(" + std::to_string(port.getWE()) + ", " + std::to_string(port.getWF()) + ")";
    if (port.isFixedPoint() && !port.isSigned()) return "U(" + std::to_string(port.getW()) + ")";
    return "other";
}

TEST(FPCBuilders, NameTheirUnitsAndTypeTheirPortsAndResults) {
    ModelFixture fx;
    Signal* en = fx.input(Boolean(), "en");
    Signal* select = fx.input(Unsigned(1), "sel");
    Signal* x = fx.input(FloatingPoint::get(8, 23), "x");
    Signal* y = fx.input(FloatingPoint::get(8, 23), "y");
    // Operands as they arise from single precision: 8 + 2 exponent bits and a mantissa of 24 bits
    // (explicit form), 23 bits (FPC/IEEE form) or 30 bits (explicit form with headroom 3).
    const opmath::FPCPair p24{fx.input(FloatingPoint::get(10, 24), "p"), fx.input(Unsigned(3), "pe")};
    const opmath::FPCPair p23{fx.input(FloatingPoint::get(10, 23), "q"), fx.input(Unsigned(3), "qe")};
    const opmath::FPCPair p30{fx.input(FloatingPoint::get(10, 30), "w"), fx.input(Unsigned(3), "we")};
    struct Case {
        const char* builder;
        std::function<opmath::FPCPair(Signal* enable, const std::string& name)> call;
        int e, m;                         // the value result's widths
        std::vector<const char*> inputs;  // the unit's input port formats
    } cases[] = {
        {"fpcMul",
         [&](Signal* e, const std::string& n) { return fpcMul(x, y, e, n, 0); },
         10,
         24,
         {"IEEE(8, 23)", "IEEE(8, 23)"}},
        {"fpcIEEEMul",
         [&](Signal* e, const std::string& n) { return fpcIEEEMul(x, y, e, n, 1); },
         10,
         23,
         {"IEEE(8, 23)", "IEEE(8, 23)"}},
        {"fpcAdd",
         [&](Signal* e, const std::string& n) { return fpcAdd(p24, p24, select, e, n, 2); },
         10,
         26,
         {"IEEE(10, 24)", "U(3)", "IEEE(10, 24)", "U(3)", "U(1)"}},
        {"fpcIEEEAdd",
         [&](Signal* e, const std::string& n) { return fpcIEEEAdd(p23, p23, nullptr, e, n, 3); },
         10,
         23,
         {"IEEE(10, 23)", "U(3)", "IEEE(10, 23)", "U(3)", "U(1)"}},
        {"fpcNorm",
         [&](Signal* e, const std::string& n) { return fpcNorm(p30, e, n, FloatingPoint::get(8, 23), 0); },
         10,
         24,
         {"IEEE(10, 30)", "U(3)"}},
        // The target's exponent width is not used.
        {"fpcNorm",
         [&](Signal* e, const std::string& n) { return fpcNorm(p30, e, n, FloatingPoint::get(11, 52), 0); },
         10,
         53,
         {"IEEE(10, 30)", "U(3)"}},
    };
    while (fx.model.getUnitCounter() < 41) zero(&fx.model, "pad");
    // Each builder runs first with an enable and a name, then without either. Every call adds one
    // unit, so the units of case c are found at 2 c and 2 c + 1.
    for (const Case& c : cases)
        for (bool named : {true, false}) {
            const std::size_t before = generatorUnits(fx.model).size();
            // Read before the call, because the builder itself advances the counter. At a count of
            // 41 the named unit is acc_uid42, and the unnamed one uses the builder's own name as
            // its prefix.
            const std::string n = std::to_string(fx.model.getUnitCounter() + 1);
            const opmath::FPCPair r = c.call(named ? en : nullptr, named ? "acc" : "");
            const std::string expected = (named ? std::string("acc") : std::string(c.builder)) + "_uid" + n;
            EXPECT_EQ(r.first->name(), expected) << c.builder << (named ? " named" : "");
            EXPECT_EQ(r.second->name(), expected + "_exc") << c.builder;
            EXPECT_EQ(r.first->fp()->exp(), c.e) << c.builder;
            EXPECT_EQ(r.first->fp()->frac(), c.m) << c.builder;
            EXPECT_EQ(r.second->width(), 3) << c.builder;
            const std::vector<CMathFunc*> units = generatorUnits(fx.model);
            // Exactly one generator unit per call, so the last in the list is the one just made.
            ASSERT_EQ(units.size(), before + 1) << c.builder;
            CMathFunc* unit = units.back();
            // Behind the data inputs comes one more port, the enable. The loop below stops short
            // of it, and it is checked on its own.
            const int count = unit->getDecompose()->countInputs();
            ASSERT_EQ(count, static_cast<int>(c.inputs.size()) + 1) << c.builder;
            for (int i = 0; i + 1 < count; ++i)
                EXPECT_EQ(format(unit->getInPort(i)), c.inputs[static_cast<std::size_t>(i)])
                    << c.builder << " in " << i;
            // Without an enable the port is tied to constant one, so the unit runs all the time.
            EXPECT_EQ(unit->getInPort(count - 1).getNet(), named ? en->net() : fx.model.GetVCC()) << c.builder;
            EXPECT_EQ(format(unit->getOutPort(0)), "IEEE(" + std::to_string(c.e) + ", " + std::to_string(c.m) + ")");
            EXPECT_EQ(format(unit->getOutPort(1)), "U(3)") << c.builder;
            EXPECT_EQ(unit->getOutPort(0).getNet(), r.first->net()) << c.builder;
            EXPECT_EQ(unit->getOutPort(1).getNet(), r.second->net()) << c.builder;
        }
    // The adders' select: the given signal, else constant zero.
    const std::vector<CMathFunc*> units = generatorUnits(fx.model);
    // Index 4 is the named fpcAdd, which was given a select, and index 6 the named fpcIEEEAdd,
    // which was given none. Reordering or inserting cases above would shift these indices.
    EXPECT_EQ(units[4]->getInPort(4).getNet(), select->net());
    EXPECT_EQ(units[6]->getInPort(4).getNet(), fx.model.GetGND());
}

TEST(FPCBuilders, RefuseOperandsWithoutFloatingPointFormatBeforeNamingAnything) {
    ModelFixture fx;
    Signal* fixed = fx.input(FixedPoint::get(16, 8, true), "f");
    Signal* x = fx.input(FloatingPoint::get(8, 23), "x");
    // Only the value signal has the wrong type; the code is a proper 3-bit one, so the refusal
    // must come from the value.
    const opmath::FPCPair bad{fixed, fx.input(Unsigned(3), "e")};
    const opmath::FPCPair good{fx.input(FloatingPoint::get(10, 24), "v"), fx.input(Unsigned(3), "c")};
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* condition;
        const char* message;
    } cases[] = {
        {"fpcMul", [&] { fpcMul(x, fixed, nullptr, "", 0); }, "x->fp()!=NULL && y->fp()!=NULL",
         "fpcMul: The input signal must have floating-point semantics"},
        {"fpcIEEEMul", [&] { fpcIEEEMul(fixed, x, nullptr, "", 0); }, "x->fp()!=NULL && y->fp()!=NULL",
         "fpcIEEEMul: The input signal must have floating-point semantics"},
        {"fpcAdd", [&] { fpcAdd(good, bad, nullptr, nullptr, "", 0); }, "x.first->fp()!=NULL && y.first->fp()!=NULL",
         "fpcAdd: one of the input signals is not fpc floating point format"},
        {"fpcIEEEAdd, both", [&] { fpcIEEEAdd(bad, bad, nullptr, nullptr, "", 0); }, "x.first->fp()!=NULL",
         "fpcIEEEAdd: input signal x is not fpc floating point format"},
        {"fpcIEEEAdd, y", [&] { fpcIEEEAdd(good, bad, nullptr, nullptr, "", 0); }, "y.first->fp()!=NULL",
         "fpcIEEEAdd: input signal y is not fpc floating point format"},
        {"fpcNorm", [&] { fpcNorm(bad, nullptr, "", FloatingPoint::get(8, 23), 0); }, "x.first->fp()!=NULL",
         "fpcNorm: The input signal must have floating-point semantics"},
        {"fpcNorm without target", [&] { fpcNorm(good, nullptr, "", nullptr, 0); }, "target!=NULL",
         "fpcNorm: a target format is required"},
        // A rounding type the generator refuses.
        {"fpcAdd, rounding 4", [&] { fpcAdd(good, good, nullptr, nullptr, "", 4); }, "",
         "DMFloatFPCALU: Unsupported rounding type"},
    };
    // When both operands are wrong the message names x, which shows that x is checked first. The
    // rounding-type case has an empty condition, since the generator raises that failure and not
    // the builder.
    for (const Case& c : cases) {
        // The counter goes into unit names. Had a refused call advanced it, the names of units
        // built afterwards would change.
        const int counter = fx.model.getUnitCounter();
        const std::size_t units = fx.model.getUnits().size();
        try {
            c.call();
            ADD_FAILURE() << c.what << " accepted";
        } catch (const unitcore::AssertionFailure& failure) {
            // The failure's parameters are compared one by one, without the source location.
            EXPECT_EQ(failure.getParams().at("cond"), c.condition) << c.what;
            EXPECT_EQ(failure.getParams().at("msg"), c.message) << c.what;
        }
        EXPECT_EQ(fx.model.getUnitCounter(), counter) << c.what;
        EXPECT_EQ(fx.model.getUnits().size(), units) << c.what << " made a unit";
    }
}

// --- The generators

TEST(FPCGenerators, RefuseRoundingTypesOutsideTheFour) {
    struct Case {
        const char* name;
        std::function<void(int)> make;
        const char* source;
    } cases[] = {
        {"DMFloatFPCNorm", [](int t) { DMFloatFPCNorm(10, 26, 24, t); }, "opmath/hw_fpc_norm"},
        {"DMFloatFPCALU", [](int t) { DMFloatFPCALU(10, 24, t); }, "opmath/hw_fpc_alu"},
        {"DMFloatFPCIEEEALU", [](int t) { DMFloatFPCIEEEALU(10, 23, t); }, "opmath/hw_fpc_ieee_alu"},
        {"DMFloatFPCMul", [](int t) { DMFloatFPCMul(8, 23, t); }, "opmath/hw_fpc_mul"},
        {"DMFloatFPCIEEEMul", [](int t) { DMFloatFPCIEEEMul(8, 23, t); }, "opmath/hw_fpc_ieee_mul"},
    };
    for (const Case& c : cases) {
        // The values 0 and 3 are the ends of the accepted range, -1 and 4 the first ones outside.
        // The constructor itself must refuse, as no unit or model is involved here.
        for (int t : {0, 3}) EXPECT_EQ(failureOf([&] { c.make(t); }), "accepted") << c.name;
        for (int t : {-1, 4})
            EXPECT_EQ(failureOf([&] { c.make(t); }),
                      std::string(" | ") + c.name + ": Unsupported rounding type | " + c.source)
                << c.name << " " << t;
    }
}

TEST(FPCGenerators, DefaultsCountsAndIdentities) {
    const DMFloatFPCNorm norm;
    const DMFloatFPCALU alu;
    const DMFloatFPCIEEEALU ieeeAlu;
    const DMFloatFPCMul mul;
    const DMFloatFPCIEEEMul ieeeMul;
    const DecomposeMathFunc* all[] = {&norm, &alu, &ieeeAlu, &mul, &ieeeMul};
    // The enable is counted in: value, code and enable for the normaliser; two pairs, select and
    // enable for the adders; two operands and enable for the multipliers.
    const int inputs[] = {3, 6, 6, 3, 3};
    const int ids[] = {DMFloatFPCNorm::getClassId(), DMFloatFPCALU::getClassId(), DMFloatFPCIEEEALU::getClassId(),
                       DMFloatFPCMul::getClassId(), DMFloatFPCIEEEMul::getClassId()};
    // The three arrays run in parallel with all[]. The inner loop compares each id with those
    // before it, which covers all the pairs.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(all[i]->countInputs(), inputs[i]) << i;
        EXPECT_EQ(all[i]->countOutputs(), 2) << i;
        EXPECT_EQ(all[i]->getTypeId(), ids[i]) << i;
        for (int j = 0; j < i; ++j) EXPECT_NE(ids[i], ids[j]) << i << " " << j;
    }
    const DMFloatFPCALU copy(alu);
    EXPECT_EQ(copy.getTypeId(), DMFloatFPCALU::getClassId());
}

// A unit of `generator` on inputs of the given port types (the value output
// typed `output`), decomposed: "accepted" or the failure.
std::string decomposition(DecomposeMathFunc* generator, const std::vector<const Type*>& inputs,
                          const Type* output = nullptr) {
    // Connects the unit by hand instead of through a builder, so port types reach the generator
    // that the builders would have refused earlier.
    ModelFixture fx;
    auto* unit = new CMathFunc(&fx.model, "u", generator, true);
    std::vector<CNet*> nets;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        nets.push_back(fx.input(inputs[i], "i" + std::to_string(i))->net());
        unit->getInPort(static_cast<int>(i)).setType(inputs[i]);
    }
    // Two outputs, the value and its code, and no enable.
    unit->Connect({new CNet(&fx.model), new CNet(&fx.model)}, nets, nullptr);
    // The normaliser learns its target width from this port. Left untyped, the output is itself a
    // reason for refusal.
    if (output) unit->getOutPort(0).setType(output);
    return failureOf([&] { fx.model.Reset(); });
}

TEST(FPCGenerators, RefusePortsOfOtherFormatsWhenDecomposing) {
    // 35 bits, as many as the FPC format (10, 24) takes with its sign, so in the adder cases only
    // the kind of the type is wrong and not its size.
    const Type* fixed = FixedPoint::get(35, 0, false);
    const Type* e3 = Unsigned(3);
    const Type* s1 = Unsigned(1);
    const Type* single = FloatingPoint::get(8, 23);
    const Type* wider = FloatingPoint::get(8, 24);
    const Type* fpc = FloatingPoint::get(10, 24);
    const Type* fpcWider = FloatingPoint::get(10, 26);
    // The condition text that the width check reports. Its message is empty, which leaves two
    // separators in a row in the expected strings.
    const std::string widths = "portY.getWE() == (int)m_wE && portY.getWF() == (int)m_wF | ";
    struct Case {
        const char* what;
        // A factory and not an object, so that each decomposition gets a generator of its own.
        std::function<DecomposeMathFunc*()> make;
        std::vector<const Type*> inputs;
        const Type* output;
        std::string expected;
    } cases[] = {
        {"FPCMul, x fixed",
         [] { return new DMFloatFPCMul(); },
         {fixed, single},
         nullptr,
         " | DMFloatFPCMul: input format unsupported | opmath/hw_fpc_mul"},
        {"FPCIEEEMul, y fixed",
         [] { return new DMFloatFPCIEEEMul(); },
         {single, fixed},
         nullptr,
         " | DMFloatFPCIEEEMul: input format unsupported | opmath/hw_fpc_ieee_mul"},
        {"FPCMul, y wider",
         [] { return new DMFloatFPCMul(); },
         {single, wider},
         nullptr,
         widths + " | opmath/hw_fpc_mul"},
        {"FPCALU, y fixed",
         [] { return new DMFloatFPCALU(); },
         {fpc, e3, fixed, e3, s1},
         nullptr,
         " | DMFloatFPCALU: input format unsupported | opmath/hw_fpc_alu"},
        {"FPCIEEEALU, x fixed",
         [] { return new DMFloatFPCIEEEALU(); },
         {fixed, e3, fpc, e3, s1},
         nullptr,
         " | DMFloatFPCIEEEALU: input format unsupported | opmath/hw_fpc_ieee_alu"},
        {"FPCIEEEALU, y wider",
         [] { return new DMFloatFPCIEEEALU(); },
         {fpc, e3, fpcWider, e3, s1},
         nullptr,
         widths + " | opmath/hw_fpc_ieee_alu"},
        {"FPCNorm, x fixed",
         [] { return new DMFloatFPCNorm(); },
         {fixed, e3},
         fpc,
         "portX.isIEEE() | input must be in floating-point format | opmath/hw_fpc_norm"},
        {"FPCNorm, output untyped",
         [] { return new DMFloatFPCNorm(); },
         {fpcWider, e3},
         nullptr,
         "portR.isIEEE() | output must be in floating-point format | opmath/hw_fpc_norm"},
        {"FPCNorm, an odd narrowing",
         [] { return new DMFloatFPCNorm(); },
         {FloatingPoint::get(10, 27), e3},
         fpc,
         "m_wF - m_outWF >= 2 && (m_wF - m_outWF) % 2 == 0 | DMFloatFPCNorm: the mantissa must narrow by an even "
         "number of bits, at least 2 | opmath/hw_fpc_norm"},
        {"FPCNorm, no narrowing",
         [] { return new DMFloatFPCNorm(); },
         {fpc, e3},
         fpc,
         "m_wF - m_outWF >= 2 && (m_wF - m_outWF) % 2 == 0 | DMFloatFPCNorm: the mantissa must narrow by an even "
         "number of bits, at least 2 | opmath/hw_fpc_norm"},
        {"FPCNorm, fine", [] { return new DMFloatFPCNorm(); }, {fpcWider, e3}, fpc, "accepted"},
    };
    // The normaliser cases narrow to 24 bits: from 27 by an odd 3, from 24 by nothing, and from 26
    // by 2, the smallest step accepted.
    for (const Case& c : cases) EXPECT_EQ(decomposition(c.make(), c.inputs, c.output), c.expected) << c.what;
}

TEST(FPCGenerators, ReferenceModels) {
    const auto values = [](std::initializer_list<const char*> texts) {
        // 64 bits of precision, well above the results' 24, so the inputs lose nothing that could
        // change a rounding below.
        std::vector<NumValue> in;
        for (const char* t : texts) {
            in.emplace_back(64);
            mpfr_set_str(in.back().mpfr(), t, 10, MPFR_RNDN);
        }
        return in;
    };
    struct Case {
        std::function<void(std::vector<NumValue>&, std::vector<NumValue>, std::vector<unsigned>,
                           std::vector<mpfr_rnd_t>)>
            function;
        std::vector<NumValue> in;
        unsigned precision;
        mpfr_rnd_t mode;
        const char* expected;
    };
    DMFloatFPCALU alu;
    DMFloatFPCIEEEALU ieeeAlu;
    DMFloatFPCMul mul;
    DMFloatFPCIEEEMul ieeeMul;
    // Gives the different generator classes one common call signature. It holds the generator by
    // reference, so the objects above have to outlive the case table.
    const auto of = [](auto& g) {
        return [&g](std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> p,
                    std::vector<mpfr_rnd_t> r) { g.Function(out, std::move(in), std::move(p), std::move(r)); };
    };
    // The third input is the select, and a fourth is added or subtracted as well: 2.5 - 1.25 -
    // 0.25 = 1 and 2.5 + 1.25 + 0.25 = 4. The tiny 1e-30 makes the mode visible: upward 1 becomes
    // 1 + 2^-23, toward zero 1 - 1e-30 becomes 1 - 2^-24. At precision 2 the product 2.25 is cut
    // to 2.
    const Case cases[] = {
        {of(alu), values({"2.5", "1.25", "1", "0.25"}), 24, MPFR_RNDN, "1"},
        {of(ieeeAlu), values({"2.5", "1.25", "0", "0.25"}), 24, MPFR_RNDN, "4"},
        {of(alu), values({"1", "1e-30", "0"}), 24, MPFR_RNDU, "1.00000012"},
        {of(ieeeAlu), values({"1", "1e-30", "1"}), 24, MPFR_RNDZ, "0.99999994"},
        {of(mul), values({"1.5", "1.5"}), 24, MPFR_RNDN, "2.25"},
        {of(ieeeMul), values({"1.5", "1.5"}), 2, MPFR_RNDZ, "2"},
        {of(mul), values({"0", "@Inf@"}), 24, MPFR_RNDN, "@NaN@"},
    };
    for (const Case& c : cases) {
        std::vector<NumValue> out;
        c.function(out, c.in, {c.precision}, {c.mode});
        ASSERT_EQ(out.size(), 1u) << c.expected;
        EXPECT_EQ(mpfr_get_prec(out[0].mpfr()), static_cast<mpfr_prec_t>(c.precision));
        // Parsed at the precision of the result, so a shortened decimal such as 1.00000012 lands
        // on the intended value 1 + 2^-23.
        Mpfr expected(c.precision);
        mpfr_set_str(expected, c.expected, 10, MPFR_RNDN);
        // A NaN equals nothing, itself included, so it needs its own test.
        if (mpfr_nan_p(expected))
            EXPECT_TRUE(mpfr_nan_p(out[0].mpfr()));
        else
            EXPECT_TRUE(mpfr_equal_p(out[0].mpfr(), expected)) << c.expected;
    }
    DMFloatFPCNorm norm;
    std::vector<NumValue> out;
    // The normaliser has no reference model and must say so with a failure instead of returning an
    // empty result.
    EXPECT_EQ(failureOf([&] {
                  norm.Function(out, values({"1", "0"}), {24}, {MPFR_RNDN});
              }),
              " | DMFloatFPCNorm doesnt have an implementation for Function() | opmath/hw_fpc_norm");
}

}  // namespace
