// The dot-product builder in both its forms against MPFR, bit for bit at
// single and double precision: the separate form's tree of rounded products
// and sums, the scalar-product unit's chain of fused multiply-adds, each
// step rounded to nearest, ties to even, with subnormals flushed as the
// model's options say; then the tree's shape and names and the checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <testsupport/random.h>
#include <unitcore/messages.h>
#include <unitcore/units.h>

#include "horner_check.h"
#include "opmath/framework/builder_fp.h"
#include "support.h"

namespace {

using optest::IeeeFormat;
using optest::ModelFixture;
using optest::Mpfr;
using optest::Mpz;

// A value as the floating-point cells see it without subnormals: a
// subnormal operand is a zero of its sign.
void operand(mpfr_ptr out, mpz_srcptr bits, IeeeFormat f) {
    optest::decodeIeee(out, bits, f);
    if (mpfr_regular_p(out) && mpfr_get_exp(out) - 1 < 1 - f.bias()) mpfr_set_zero(out, mpfr_signbit(out) ? -1 : 1);
}

// An exact result rounded into the format: to nearest, ties to even, the
// exponent unbounded; then infinity beyond the largest number and a zero
// of its sign below the smallest normal one. NaNs stay NaN.
void roundInto(mpfr_ptr out, mpfr_srcptr exact, IeeeFormat f) {
    mpfr_set(out, exact, MPFR_RNDN);
    if (!mpfr_regular_p(out)) return;
    if (mpfr_get_exp(out) > f.bias() + 1)
        mpfr_set_inf(out, mpfr_signbit(out) ? -1 : 1);
    else if (mpfr_get_exp(out) - 1 < 1 - f.bias())
        mpfr_set_zero(out, mpfr_signbit(out) ? -1 : 1);
}

// The builder's result on n pairs, and its reference.
class DotProduct {
public:
    DotProduct(IeeeFormat f, int n, bool separate) : mFormat(f) {
        mFx.options.softDotProduct = separate;
        std::vector<Signal*> a, b;
        for (int j = 0; j < n; ++j) {
            a.push_back(mFx.input(FloatingPoint::get(f.wE, f.wF), "a" + std::to_string(j)));
            b.push_back(mFx.input(FloatingPoint::get(f.wE, f.wF), "b" + std::to_string(j)));
        }
        mA = a;
        mB = b;
        mResult = hardDotProduct(a, b, nullptr, "dp");
        mFx.model.Reset();
    }

    void run(const std::vector<Mpz>& a, const std::vector<Mpz>& b, mpfr_ptr out) {
        for (std::size_t j = 0; j < mA.size(); ++j) {
            mFx.set(mA[j], a[j]);
            mFx.set(mB[j], b[j]);
        }
        mFx.model.Execute();
        Mpz bits;
        mFx.get(mResult, bits);
        optest::decodeIeee(out, bits, mFormat);
    }

    Signal* result() const { return mResult; }
    CModel& model() { return mFx.model; }

private:
    ModelFixture mFx;
    IeeeFormat mFormat;
    std::vector<Signal*> mA, mB;
    Signal* mResult;
};

constexpr mpfr_prec_t kWide = 4000;

// The separate form: rounded products, then the pairwise tree of rounded
// sums.
void separateReference(mpfr_ptr out, const std::vector<Mpz>& a, const std::vector<Mpz>& b, IeeeFormat f) {
    std::vector<Mpfr> level;
    Mpfr x(f.wF + 1), y(f.wF + 1), exact(kWide);
    for (std::size_t j = 0; j < a.size(); ++j) {
        operand(x, a[j], f);
        operand(y, b[j], f);
        mpfr_mul(exact, x, y, MPFR_RNDN);
        roundInto(level.emplace_back(f.wF + 1), exact, f);
    }
    while (level.size() > 1) {
        std::vector<Mpfr> next;
        for (std::size_t k = 0; k + 1 < level.size(); k += 2) {
            mpfr_add(exact, level[k], level[k + 1], MPFR_RNDN);
            roundInto(next.emplace_back(f.wF + 1), exact, f);
        }
        if (level.size() % 2 == 1) next.push_back(level.back());
        level = std::move(next);
    }
    mpfr_set(out, level[0], MPFR_RNDN);
}

// The scalar-product unit: s = a0 b0, then s = ak bk + s, each fused and
// rounded.
void chainReference(mpfr_ptr out, const std::vector<Mpz>& a, const std::vector<Mpz>& b, IeeeFormat f) {
    Mpfr x(f.wF + 1), y(f.wF + 1), s(f.wF + 1), exact(kWide);
    for (std::size_t j = 0; j < a.size(); ++j) {
        operand(x, a[j], f);
        operand(y, b[j], f);
        if (j == 0)
            mpfr_mul(exact, x, y, MPFR_RNDN);
        else
            mpfr_fma(exact, x, y, s, MPFR_RNDN);
        roundInto(s, exact, f);
    }
    mpfr_set(out, s, MPFR_RNDN);
}

bool sameValue(mpfr_srcptr a, mpfr_srcptr b) {
    if (mpfr_nan_p(a) || mpfr_nan_p(b)) return mpfr_nan_p(a) && mpfr_nan_p(b);
    return mpfr_equal_p(a, b) && mpfr_signbit(a) == mpfr_signbit(b);
}

TEST(HardDotProduct, BothFormsMatchTheirDefinitionBitForBit) {
    for (const IeeeFormat f : {IeeeFormat{8, 23}, IeeeFormat{11, 52}})
        for (bool separate : {true, false})
            for (int n : {1, 3, 5}) {
                DotProduct dp(f, n, separate);
                testsupport::RandomOperands random(static_cast<unsigned long>(100 + n));
                std::mt19937_64& rng = random.engine();
                Mpfr got(f.wF + 1), expected(f.wF + 1);
                for (int t = 0; t < 10000; ++t) {
                    std::vector<Mpz> a(static_cast<std::size_t>(n)), b(static_cast<std::size_t>(n));
                    for (auto* v : {&a, &b})
                        for (Mpz& bits : *v) {
                            // Exponents near the bias mostly, so that the terms
                            // meet; the extremes and the special values too.
                            Mpz fraction;
                            random.signedOperand(fraction, static_cast<unsigned>(f.wF));
                            mpz_fdiv_r_2exp(fraction, fraction, static_cast<mp_bitcnt_t>(f.wF));
                            unsigned long e = static_cast<unsigned long>(f.bias() - 4 + static_cast<long>(rng() % 9));
                            if (rng() % 16 == 0) e = rng() % (1ul << f.wE);
                            optest::encodeIeee(bits, rng() % 2 == 1, e, fraction, f);
                        }
                    dp.run(a, b, got);
                    (separate ? separateReference : chainReference)(expected, a, b, f);
                    ASSERT_TRUE(sameValue(got, expected))
                        << (separate ? "separate" : "scalar product") << " n " << n << " (" << f.wE << ", " << f.wF
                        << "): got " << mpfr_get_d(got, MPFR_RNDN) << ", expected " << mpfr_get_d(expected, MPFR_RNDN);
                }
            }
}

TEST(HardDotProduct, TheTreeAddsPairsLevelByLevel) {
    struct Case {
        int n;
        std::vector<std::string> adders;
    } cases[] = {
        {1, {}},
        {3, {"dp_add_tree_1_0", "dp_add_tree_2_0"}},
        {5, {"dp_add_tree_1_0", "dp_add_tree_1_1", "dp_add_tree_2_0", "dp_add_tree_3_0"}},
    };
    for (const Case& c : cases) {
        DotProduct dp({8, 23}, c.n, true);
        std::vector<std::string> adders;
        for (const auto& u : dp.model().getUnits()) {
            const std::string& name = u->GetName();
            const std::size_t at = name.find("dp_add_tree_");
            if (at != std::string::npos && name.find('_', at + 14) == std::string::npos)
                adders.push_back(name.substr(at));
        }
        std::sort(adders.begin(), adders.end());
        EXPECT_EQ(adders, c.adders) << c.n << " pairs";
        EXPECT_EQ(dp.result()->name(), c.adders.empty() ? "dpmult_0" : c.adders.back()) << c.n << " pairs";
    }
}

TEST(HardDotProduct, TheScalarProductUnitIsNamedAndEnabled) {
    ModelFixture fx;
    std::vector<Signal*> a{fx.input(FloatingPoint::get(8, 23), "a")}, b{fx.input(FloatingPoint::get(8, 23), "b")};
    const std::string n = std::to_string(fx.model.getUnitCounter() + 1);
    EXPECT_EQ(hardDotProduct(a, b, nullptr, "")->name(), "_uid" + n);
    Signal* en = fx.input(Boolean(), "en");
    hardDotProduct(a, b, en, "q");
    std::vector<CNet*> enables;
    for (const auto& u : fx.model.getUnits())
        if (dynamic_cast<CFP_ScalarProduct*>(u.get()))
            enables.push_back(u->getInPort(u->countInputPorts() - 1).getNet());
    ASSERT_EQ(enables.size(), 2u);
    EXPECT_EQ(enables[0], fx.model.GetVCC());
    EXPECT_EQ(enables[1], en->net());
}

TEST(HardDotProduct, ChecksTheLengthsOfBothVectors) {
    ModelFixture fx;
    Signal* x = fx.input(FloatingPoint::get(8, 23), "x");
    const std::vector<Signal*> one{x}, two{x, x}, none;
    for (const auto& [a, b] : {std::pair{none, none}, std::pair{two, one}, std::pair{none, one}}) {
        try {
            hardDotProduct(a, b, nullptr, "dp");
            ADD_FAILURE() << a.size() << " and " << b.size() << " accepted";
        } catch (const unitcore::AssertionFailure& failure) {
            EXPECT_EQ(failure.getParams().at("cond"), "!a.empty() && b.size() >= a.size()");
        }
    }
    const std::vector<Signal*> fixed{fx.input(FixedPoint::get(8, 4, true), "f")};
    EXPECT_THROW(hardDotProduct(fixed, fixed, nullptr, "dp"), unitcore::AssertionFailure);
}

}  // namespace
