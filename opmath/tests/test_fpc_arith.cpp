// The arithmetic on the internal FPC format: the multipliers, the
// adder-subtracters and the normaliser, through their builders and the
// casts around them, against MPFR at half, single and double precision in
// every rounding type; the chains of products and sums of the explicit
// form within their error bound; special values and signs of zeros; the
// builders' names, enables, ports, widths and checks; the generators'
// refusals and reference models.
//
// The default run draws a few thousand operands per case; with
// OPMATH_FPC_FULL set (the "full." tests, labelled slow) 10^5.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>

#include <unitcore/messages.h>
#include <unitcore/signalops.h>

#include "horner_check.h"
#include "opmath/builder_fp.h"
#include "opmath/hw_fpc_alu.h"
#include "opmath/hw_fpc_ieee_alu.h"
#include "opmath/hw_fpc_ieee_mul.h"
#include "opmath/hw_fpc_mul.h"
#include "opmath/hw_fpc_norm.h"
#include "support.h"

namespace {

using optest::IeeeFormat;
using optest::ModelFixture;
using optest::Mpfr;
using optest::Mpz;

const IeeeFormat kHalf{5, 10}, kSingle{8, 23}, kDouble{11, 52};
const IeeeFormat kFormats[] = {kHalf, kSingle, kDouble};
// The rounding types 0 to 3 as MPFR modes.
const mpfr_rnd_t kModes[] = {MPFR_RNDN, MPFR_RNDD, MPFR_RNDU, MPFR_RNDZ};

long randomCount() {
    const char* full = std::getenv("OPMATH_FPC_FULL");
    return full && *full ? 100000 : 3000;
}

std::string hex(mpz_srcptr v) {
    std::unique_ptr<char, void (*)(void*)> text(mpz_get_str(nullptr, 16, v), std::free);
    return "0x" + std::string(text.get());
}

// --- IEEE patterns

// The value of an IEEE pattern as the FPC casts read it: subnormals are
// zeros of their sign.
void readIeee(mpfr_ptr out, mpz_srcptr bits, IeeeFormat f) {
    Mpz field;
    mpz_fdiv_q_2exp(field, bits, static_cast<mp_bitcnt_t>(f.wF));
    mpz_fdiv_r_2exp(field, field, static_cast<mp_bitcnt_t>(f.wE));
    optest::decodeIeee(out, bits, f);
    if (mpz_sgn(field.value) == 0) mpfr_set_zero(out, mpz_tstbit(bits, static_cast<mp_bitcnt_t>(f.wE + f.wF)) ? -1 : 1);
}

// The biased exponent of a nonzero finite value, unbounded.
long biasedExponent(mpfr_srcptr v, IeeeFormat f) { return mpfr_get_exp(v) - 1 + f.bias(); }

// The pattern the system returns for r, a value already rounded to wF + 1
// bits: exponents of 0 or below give zeros, those beyond the format
// infinities, each of r's sign. Returns false for NaN.
bool ieeePattern(mpz_ptr out, mpfr_srcptr r, IeeeFormat f) {
    if (mpfr_nan_p(r)) return false;
    const bool negative = mpfr_signbit(r) != 0;
    const unsigned long ones = (1ul << f.wE) - 1;
    Mpz fraction;
    unsigned long e = 0;
    if (mpfr_inf_p(r)) {
        e = ones;
    } else if (!mpfr_zero_p(r)) {
        const long be = biasedExponent(r, f);
        if (be >= static_cast<long>(ones)) {
            e = ones;
        } else if (be > 0) {
            e = static_cast<unsigned long>(be);
            Mpfr scaled(f.wF + 1);
            mpfr_abs(scaled, r, MPFR_RNDN);
            mpfr_mul_2si(scaled, scaled, f.wF - (be - f.bias()), MPFR_RNDN);
            mpfr_get_z(fraction, scaled, MPFR_RNDN);
            mpz_clrbit(fraction, static_cast<mp_bitcnt_t>(f.wF));
        }
    }
    optest::encodeIeee(out, negative, e, fraction, f);
    return true;
}

// Empty when the result pattern `got` is what the exactly rounded `r`
// gives; NaN is any NaN with fraction 1.
std::string verdict(mpz_srcptr got, mpfr_srcptr r, IeeeFormat f) {
    Mpz expected;
    if (!ieeePattern(expected, r, f)) {
        Mpz nan;
        mpz_set_ui(nan, (1ul << f.wE) - 1);
        mpz_mul_2exp(nan, nan, static_cast<mp_bitcnt_t>(f.wF));
        mpz_add_ui(nan, nan, 1);
        Mpz low;
        mpz_fdiv_r_2exp(low, got, static_cast<mp_bitcnt_t>(f.wE + f.wF));
        return mpz_cmp(low, nan) == 0 ? "" : "NaN expected, got " + hex(got);
    }
    return mpz_cmp(got, expected) == 0 ? "" : "expected " + hex(expected) + ", got " + hex(got);
}

// Random IEEE operands: a sign, a biased exponent in [eLo, eHi] and a
// fraction that is often all ones, zero or a lone low bit (where carries
// and ties happen), else uniform.
class Draw {
public:
    explicit Draw(unsigned long seed) : mEngine(seed) {}
    std::mt19937_64& engine() { return mEngine; }
    long uniform(long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(mEngine); }

    void fraction(mpz_ptr out, int wF) {
        mpz_set_ui(out, 0);
        switch (uniform(0, 7)) {
        case 0:
            mpz_setbit(out, static_cast<mp_bitcnt_t>(wF));
            mpz_sub_ui(out, out, 1);
            return;
        case 1:
            return;
        case 2:
            mpz_set_ui(out, 1ul << uniform(0, 3));
            return;
        default:
            for (int i = 0; i < wF; i += 32) {
                mpz_mul_2exp(out, out, 32);
                mpz_add_ui(out, out, static_cast<unsigned long>(mEngine() & 0xffffffffu));
            }
            mpz_fdiv_r_2exp(out, out, static_cast<mp_bitcnt_t>(wF));
        }
    }
    void ieee(mpz_ptr out, IeeeFormat f, long eLo, long eHi) {
        Mpz frac;
        fraction(frac, f.wF);
        optest::encodeIeee(out, uniform(0, 1) == 1, static_cast<unsigned long>(uniform(eLo, eHi)), frac, f);
    }

private:
    std::mt19937_64 mEngine;
};

// Zeros, a subnormal, the extreme normals, 1, 1.5, the largest fraction
// below 2, the infinities and a NaN, of both signs.
std::vector<Mpz> specials(IeeeFormat f) {
    const unsigned long ones = (1ul << f.wE) - 1, one = static_cast<unsigned long>(f.bias());
    std::vector<Mpz> out;
    for (bool negative : {false, true}) {
        const auto add = [&](unsigned long e, int fractionKind) {
            Mpz frac, bits;
            if (fractionKind == 1) mpz_set_ui(frac, 1);
            if (fractionKind == 2) mpz_setbit(frac, static_cast<mp_bitcnt_t>(f.wF - 1));
            if (fractionKind == 3) {
                mpz_setbit(frac, static_cast<mp_bitcnt_t>(f.wF));
                mpz_sub_ui(frac, frac, 1);
            }
            optest::encodeIeee(bits, negative, e, frac, f);
            out.push_back(bits);
        };
        add(0, 0);
        add(0, 1);
        add(1, 0);
        add(ones - 1, 3);
        add(one, 0);
        add(one, 2);
        add(one, 3);
        add(ones, 0);
        add(ones, 1);
    }
    return out;
}

// --- The multipliers and the FPC/IEEE adder: correctly rounded, against
// MPFR at the precision of the format

TEST(FPCArith, MultipliersRoundTheProductInEveryRoundingType) {
    for (const IeeeFormat f : kFormats)
        for (bool explicitOne : {true, false})
            for (int type = 0; type < 4; ++type) {
                ModelFixture fx;
                Signal* x = fx.input(FloatingPoint::get(f.wE, f.wF), "x");
                Signal* y = fx.input(FloatingPoint::get(f.wE, f.wF), "y");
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
                    mpfr_mul(product, a, b, kModes[type]);
                    const std::string why = verdict(got, product, f);
                    ASSERT_EQ(why, "") << "(" << f.wE << ", " << f.wF << ")" << (explicitOne ? " FPC" : " FPC/IEEE")
                                       << " type " << type << ": " << hex(va) << " * " << hex(vb);
                }
            }
}

TEST(FPCArith, IEEEFormAdderRoundsSumsAndDifferencesInEveryRoundingType) {
    for (const IeeeFormat f : kFormats)
        for (int type = 0; type < 4; ++type) {
            ModelFixture fx;
            Signal* x = fx.input(FloatingPoint::get(f.wE, f.wF), "x");
            Signal* y = fx.input(FloatingPoint::get(f.wE, f.wF), "y");
            Signal* s = fx.input(Unsigned(1), "s");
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
                Mpz field;
                mpz_fdiv_q_2exp(field, c.x, static_cast<mp_bitcnt_t>(f.wF));
                mpz_fdiv_r_2exp(field, field, static_cast<mp_bitcnt_t>(f.wE));
                const long ex = static_cast<long>(mpz_get_ui(field));
                const long distance = draw.uniform(0, 3) == 0 ? draw.uniform(0, 4 * f.wF) : draw.uniform(0, 3);
                const long ey = std::min(ones - 1, std::max(1L, ex + (draw.uniform(0, 1) ? distance : -distance)));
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
    Mpz field;
    mpz_set_si(field, exponent);
    mpz_fdiv_r_2exp(field, field, static_cast<mp_bitcnt_t>(e));
    mpz_set_ui(out, negative ? 1 : 0);
    mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(e));
    mpz_add(out, out, field);
    mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(m));
    mpz_add(out, out, mantissa);
}

struct FPCFields {
    bool negative;
    long exponent;
    Mpz mantissa;
};

FPCFields fpcFields(mpz_srcptr bits, int e, int m) {
    FPCFields f;
    Mpz field;
    mpz_fdiv_r_2exp(f.mantissa, bits, static_cast<mp_bitcnt_t>(m));
    mpz_fdiv_q_2exp(field, bits, static_cast<mp_bitcnt_t>(m));
    mpz_fdiv_r_2exp(field, field, static_cast<mp_bitcnt_t>(e));
    f.exponent = static_cast<long>(mpz_get_ui(field));
    if (f.exponent >= 1L << (e - 1)) f.exponent -= 1L << e;
    f.negative = mpz_tstbit(bits, static_cast<mp_bitcnt_t>(e + m)) != 0;
    return f;
}

// The number of an explicit-mantissa FPC value with headroom h, from the
// IEEE format `from`: mantissa 2^(exponent - bias - wF - h), exactly.
void fpcNumber(mpfr_ptr out, const FPCFields& v, int h, IeeeFormat from) {
    mpfr_set_prec(out, static_cast<mpfr_prec_t>(std::max<std::size_t>(2, mpz_sizeinbase(v.mantissa, 2))));
    mpfr_set_z_2exp(out, v.mantissa, v.exponent - from.bias() - from.wF - h, MPFR_RNDN);
    if (v.negative) mpfr_neg(out, out, MPFR_RNDN);
}

// An unnormalised mantissa of m bits: its leading one anywhere (or none),
// random bits below it.
void unnormalisedMantissa(mpz_ptr out, Draw& draw, int m) {
    const long top = draw.uniform(-1, m - 1);
    mpz_set_ui(out, 0);
    if (top < 0) return;
    Mpz below;
    draw.fraction(below, static_cast<int>(top));
    mpz_setbit(out, static_cast<mp_bitcnt_t>(top));
    mpz_add(out, out, below);
}

TEST(FPCArith, NormaliserRoundsAnyLeadingOnePositionAndFlagsCancelledZeros) {
    for (const IeeeFormat f : kFormats)
        for (int h : {1, 2})
            for (int type = 0; type < 4; ++type) {
                const int e = f.wE + 2, m = f.wF + 1 + 2 * h;
                ModelFixture fx;
                Signal* value = fx.input(FloatingPoint::get(e, m), "v");
                Signal* code = fx.input(Unsigned(3), "c");
                const opmath::FPCPair r = fpcNorm({value, code}, nullptr, "", FloatingPoint::get(f.wE, f.wF), type);
                ASSERT_EQ(r.first->fp()->frac(), f.wF + 1);
                fx.model.Reset();
                Draw draw(800 + static_cast<unsigned long>(4 * h + type));
                Mpfr exact(2), rounded(f.wF + 1), got(2);
                Mpz in, out;
                for (long i = 0; i < randomCount(); ++i) {
                    const unsigned long kind = static_cast<unsigned long>(draw.uniform(0, 15));
                    const unsigned long exc = kind == 0 ? 1 : kind == 1 ? 2 : kind == 2 ? 4 : 0;
                    // Any exponent whose result stays within the e bits.
                    const long limit = 1L << (e - 1);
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
                    ASSERT_EQ(o.negative, v.negative) << what;
                    const bool cancelled = exc == 0 && mpz_sgn(v.mantissa.value) == 0;
                    ASSERT_EQ(fx.get(r.second), cancelled ? 2 : exc) << what;
                    if (exc != 0 || cancelled) continue;
                    fpcNumber(exact, v, h, f);
                    mpfr_set(rounded, exact, kModes[type]);
                    ASSERT_TRUE(mpz_tstbit(o.mantissa, static_cast<mp_bitcnt_t>(f.wF))) << what << " gives " << hex(out);
                    fpcNumber(got, o, 0, f);
                    ASSERT_TRUE(mpfr_equal_p(got, rounded)) << what << " gives " << hex(out);
                }
            }
}

TEST(FPCArith, ExplicitFormAdderKeepsTheLargerExponentAndTruncatesBelowTwoExtraBits) {
    for (const IeeeFormat f : kFormats)
        for (int h : {0, 1}) {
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
            fx.set(xc, 0ul);
            fx.set(yc, 0ul);
            Draw draw(900 + static_cast<unsigned long>(h));
            Mpfr a(2), b(2), exact(4 * m + 8), got(2), error(4 * m + 8), unit(2);
            Mpz xb, yb, out;
            for (long i = 0; i < randomCount(); ++i) {
                // Freshly cast operands have their leading one on top; sums
                // (h = 1) anywhere.
                FPCFields x{draw.uniform(0, 1) == 1, draw.uniform(1, 2 * f.bias()), Mpz()};
                FPCFields y{draw.uniform(0, 1) == 1, x.exponent + draw.uniform(-m - 6, m + 6), Mpz()};
                for (FPCFields* v : {&x, &y})
                    if (h == 0) {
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
                ASSERT_EQ(fx.get(r.second), 0u) << what;
                const FPCFields o = fpcFields(out, e, m + 2);
                ASSERT_EQ(o.exponent, std::max(x.exponent, y.exponent)) << what;
                fpcNumber(a, x, h, f);
                fpcNumber(b, y, h, f);
                if (subtract)
                    mpfr_sub(exact, a, b, MPFR_RNDN);
                else
                    mpfr_add(exact, a, b, MPFR_RNDN);
                fpcNumber(got, o, h + 1, f);
                // Less than one unit of the result's last place.
                mpfr_sub(error, got, exact, MPFR_RNDN);
                mpfr_set_ui_2exp(unit, 1, o.exponent - f.bias() - f.wF - (h + 1), MPFR_RNDN);
                ASSERT_LT(mpfr_cmpabs(error, unit), 0) << what << " gives " << hex(out);
            }
        }
}

// --- Chains of the explicit form: leaves entering by castIEEEToFPC or
// fpcMul, pairwise fpcAdd levels (an odd one carried up and widened with
// castFPCToFPC), fpcNorm to the IEEE target and castFPCToIEEE

struct ChainNode {
    int left = -1, right = -1;  // the operands of a sum; none for a leaf
    int h = 0;                  // the headroom of its mantissa
};

struct Chain {
    std::vector<Signal*> inputs;  // two per leaf for products
    std::vector<ChainNode> nodes;  // leaves first, each sum after its operands
    Signal* result;
};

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
            leaf = castIEEEToFPC(a, nullptr, "", f.wF + 1);
        }
        EXPECT_EQ(leaf.first->fp()->exp(), f.wE + 2);
        EXPECT_EQ(leaf.first->fp()->frac(), f.wF + 1);
        c.nodes.push_back({});
        level.push_back({leaf, i});
    }
    while (level.size() > 1) {
        std::vector<std::pair<opmath::FPCPair, int>> next;
        for (std::size_t k = 0; k + 1 < level.size(); k += 2) {
            auto [x, nx] = level[k];
            auto [y, ny] = level[k + 1];
            const int mx = x.first->fp()->frac(), my = y.first->fp()->frac();
            if (mx < my) x = castFPCToFPC(x, nullptr, "", my);
            if (my < mx) y = castFPCToFPC(y, nullptr, "", mx);
            const opmath::FPCPair sum = fpcAdd(x, y, nullptr, nullptr, "", type);
            EXPECT_EQ(sum.first->fp()->frac(), std::max(mx, my) + 2);
            c.nodes.push_back({nx, ny, (std::max(mx, my) - f.wF - 1) / 2 + 1});
            next.push_back({sum, static_cast<int>(c.nodes.size()) - 1});
        }
        if (level.size() % 2 == 1) next.push_back(level.back());
        level = std::move(next);
    }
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
    mpfr_set_ui_2exp(term, 1, half ? k - 1 : k, MPFR_RNDN);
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
                const mpfr_prec_t wide = 4 * f.wF + 256;
                Mpfr a(f.wF + 1), b(f.wF + 1), leaf(f.wF + 1), exact(wide), term(wide), error(wide), bound(wide),
                    sums(wide), result(f.wF + 1);
                Mpz va, vb, got;
                const long samples = std::max(1L, randomCount() / 4);
                for (long i = 0; i < samples; ++i) {
                    // Leaves of a few binades either side of 1, in both signs,
                    // so that sums cancel and align at every distance.
                    std::vector<long> emax(n, LONG_MIN);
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
                            mpfr_mul(term, a, b, MPFR_RNDN);
                            mpfr_mul(leaf, a, b, kModes[type]);
                        } else {
                            mpfr_set(term, a, MPFR_RNDN);
                            mpfr_set(leaf, a, MPFR_RNDN);
                        }
                        mpfr_add(exact, exact, term, MPFR_RNDN);
                        emax[static_cast<std::size_t>(j)] = biasedExponent(leaf, f);
                        // The product's rounding.
                        if (shape.products) addPowerOfTwo(bound, emax[static_cast<std::size_t>(j)] - f.bias() - f.wF, type == 0);
                    }
                    // Each sum is off by less than one unit of its last place,
                    // at the exponent of its larger operand.
                    for (std::size_t k = static_cast<std::size_t>(shape.leaves); k < n; ++k) {
                        const ChainNode& node = chain.nodes[k];
                        emax[k] = std::max(emax[static_cast<std::size_t>(node.left)],
                                           emax[static_cast<std::size_t>(node.right)]);
                        addPowerOfTwo(sums, emax[k] - f.bias() - f.wF - node.h, false);
                    }
                    mpfr_add(bound, bound, sums, MPFR_RNDU);
                    fx.model.Execute();
                    fx.get(chain.result, got);
                    readIeee(result, got, f);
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
                        if (type == 2) mpfr_neg(error, error, MPFR_RNDN);
                        ASSERT_LE(mpfr_cmp(error, sums), 0) << what << " gives " << hex(got) << " on the wrong side";
                    }
                }
            }
}

}  // namespace
