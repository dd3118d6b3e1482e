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

}  // namespace
