// The table, polynomial and fixed-point reciprocal builders: the units and
// signals they make, and their results against the cache tool's evaluator
// model and against MPFR.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <polycache/horner.h>
#include <testsupport/random.h>
#include <unitcore/messages.h>
#include <unitcore/signalops.h>

#include "opmath/framework/builder_fp.h"
#include "opmath/framework/builder_poly.h"
#include "support.h"

namespace {

using optest::fixtureRecord;
using optest::ModelFixture;
using optest::Mpfr;
using optest::Mpz;
using polycache::CoefFormat;
using testsupport::TempDir;
using testsupport::writeFile;

// The match is on the whole name, so a caller has to include any suffix it handed to the builder.
bool hasUnit(const CModel& model, const std::string& name) {
    const auto& units = model.getUnits();
    return std::any_of(units.begin(), units.end(), [&](const auto& u) { return u->GetName() == name; });
}

// A record of m intervals with random patterns in `formats`.
polycache::CacheRecord randomRecord(polycache::CacheKey key, int m, std::vector<CoefFormat> formats,
                                    std::mt19937_64& rng) {
    // rows[i][j] holds coefficient j of interval i as a raw pattern of formats[j].width bits.
    // Signed formats get no special treatment here; the reader applies the sign through
    // signedValue.
    std::vector<std::vector<mpz_class>> rows;
    for (int i = 0; i < m; ++i) {
        rows.emplace_back();
        for (const CoefFormat& f : formats)
            rows.back().push_back(mpz_class(static_cast<unsigned long>(rng() % (1ul << f.width))));
    }
    // The formats are moved out only now, because the loops above still read them.
    return fixtureRecord("r", key, std::move(formats), std::move(rows));
}

TEST(PolyBuilders, TableAndPolynomialSplitTheArgumentAndKeepWOutBits) {
    std::mt19937_64 rng(106);
    TempDir dir;
    // 128 intervals take the top 7 of the 23 argument bits, which leaves 16 for the polynomial.
    // The key's three numbers are repeated in the params given to coefTable below.
    const polycache::CacheRecord record =
        randomRecord({23, 26, 2}, 128, {{30, 29, false}, {24, 26, true}, {16, 20, false}}, rng);
    const std::string file = dir.file("f.cache");
    writeFile(file, polycache::writeCache({record}));

    ModelFixture fx;
    Signal* x = fx.input(Fraction(23), "x");
    const TabGenParams params{23, 26, 2};
    std::unique_ptr<CoeffTableSignalBus> bus = coefTable(x, params, file, nullptr, "_s");
    EXPECT_EQ(bus->getAddressBits(), 7);
    ASSERT_EQ(bus->getCoefficients().size(), 3u);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(bus->getCoefficients()[j]->name(), "a" + std::to_string(j));
        EXPECT_EQ(bus->getCoefNets()[j], bus->getCoefficients()[j]->net());
    }
    Signal* result = polyEval(bus.get(), x, nullptr, "_s");
    EXPECT_EQ(*result->fxp(), *Fraction(26));
    EXPECT_EQ(result->name(), "polyEvalSig_s");
    for (const char* unit : {"tableGen_s", "polyEval_s"}) EXPECT_TRUE(hasUnit(fx.model, unit)) << unit;

    // The polynomial's argument: 16 bits of weight 2^-8 .. 2^-23.
    const polycache::HornerModel model(CoefFormat{16, 23, false}, record.formats);
    // Number of fraction bits the exact evaluation has below 2^-26, the last place of the result.
    const int shift = model.outputFormat().fraction - 26;
    fx.model.Reset();
    for (int k = 0; k < 2000; ++k) {
        const unsigned long arg = rng() % (1ul << 23);
        fx.set(x, arg);
        fx.model.Execute();
        std::vector<mpz_class> coefs;
        // The top 7 bits select the row: argument 0x12345 reads row 1 and leaves 0x2345 for the
        // polynomial.
        for (int j = 0; j < 3; ++j)
            coefs.push_back(polycache::signedValue(record.rows[arg >> 16][j], record.formats[j]));
        mpz_class bits = model.evaluate(mpz_class(arg & 0xffff), coefs) >> shift;  // floor
        // Random coefficients can take the sum outside [0, 1), so the expectation wraps to 26
        // bits. The shift rounds down, which keeps this right for negative sums: -1 becomes 2^26 -
        // 1.
        bits = bits - ((bits >> 26) << 26);
        ASSERT_EQ(fx.get(result), bits.get_ui()) << "argument " << arg;
    }
}

TEST(PolyBuilders, ADegreeZeroTableGivesABusOfOneCoefficient) {
    std::mt19937_64 rng(107);
    TempDir dir;
    const polycache::CacheRecord record = randomRecord({10, 12, 0}, 16, {{14, 13, false}}, rng);
    const std::string file = dir.file("d0.cache");
    writeFile(file, polycache::writeCache({record}));
    ModelFixture fx;
    Signal* x = fx.input(Fraction(10), "x");
    std::unique_ptr<CoeffTableSignalBus> bus = coefTable(x, {10, 12, 0}, file, nullptr, "");
    ASSERT_EQ(bus->getCoefNets().size(), 1u);
    Signal* result = polyEval(bus.get(), x, nullptr, "");
    fx.model.Reset();
    // All 1024 arguments are run. With 16 intervals the top 4 bits pick the row, and the low 6
    // must not change the result.
    for (unsigned long arg = 0; arg < 1024; ++arg) {
        fx.set(x, arg);
        fx.model.Execute();
        // c0 in 13 fraction bits; the result keeps the top 12 of them.
        const unsigned long c0 = record.rows[arg >> 6][0].get_ui();
        // The mask removes the integer bit: c0 = 0x3001 shifts to 0x1800 and leaves 0x800.
        ASSERT_EQ(fx.get(result), (c0 >> 1) & 0xfff) << arg;
    }
}

// fxpRecip against 1/(1 + y) from MPFR, in units of its last place 2^-53.
class FxpRecip : public testing::Test {
protected:
    // The enable is driven high once here; errorUlps afterwards changes only x.
    FxpRecip() : x(fx.input(Fraction(52), "x")), enable(fx.input(Boolean(), "en")) {
        result = fxpRecip(x, enable, "r");
        fx.model.Reset();
        fx.set(enable, 1ul);
    }

    // result - 2^53 / (1 + y 2^-52), exactly as a rational.
    double errorUlps(mpz_srcptr y) {
        fx.set(x, y);
        fx.model.Execute();
        Mpz got;
        fx.get(result, got);
        // Numerator and denominator are both scaled by 2^52 to stay integers: y = 2^51 gives 2^105
        // / (3 * 2^51) = 2^54 / 3.
        mpq_class exact(mpz_class(1) << 105, (mpz_class(1) << 52) + mpz_class(y));
        // Only the difference becomes a double; near 2^53 a double has no room for the fraction of
        // an ulp being measured.
        return mpq_class(mpq_class(mpz_class(got.value)) - exact).get_d();
    }

    // Declared ahead of the signals because their initializers call fx.input, and members are
    // initialized in declaration order.
    ModelFixture fx;
    Signal* x;
    Signal* enable;
    Signal* result;
};

// The expected names are fixed ones: the "r" given to fxpRecip appears in none of them.
TEST_F(FxpRecip, UnitsResultAndFormat) {
    EXPECT_EQ(result->name(), "invYDP");
    EXPECT_EQ(*result->fxp(), *Fraction(53));
    for (const char* unit : {"invTab", "invPE"}) EXPECT_TRUE(hasUnit(fx.model, unit)) << unit;
}

TEST_F(FxpRecip, IsFaithfulAndSaturatesBelowOne) {
    // y = 0 would give 1: the largest fraction, one unit below.
    Mpz y;
    EXPECT_EQ(errorUlps(y), -1.0);

    // Both ends of every table interval, the powers of two and their
    // neighbours, then edge-biased random fractions.
    std::vector<Mpz> cases;
    // Reduces modulo 2^52 with a non-negative remainder, so a negative random operand also becomes
    // a fraction: -1 turns into 2^52 - 1. It overwrites the shared y and stores a copy.
    const auto add = [&](mpz_srcptr v) {
        mpz_fdiv_r_2exp(y, v, 52);
        // Zero is left out since its error is exactly -1, which the strict bound below would
        // reject. It does occur: k = 0 with d = -1 gives 0.
        if (mpz_sgn(y.value) != 0) cases.push_back(y);
    };
    Mpz v;
    for (int k = 0; k < 52; ++k)
        for (long d : {-1L, 0L, 1L}) {
            mpz_set_ui(v, 0);
            mpz_setbit(v, static_cast<mp_bitcnt_t>(k));
            // The GMP calls take unsigned operands, so the sign of d picks between subtracting and
            // adding.
            if (d < 0) mpz_sub_ui(v, v, 1);
            if (d > 0) mpz_add_ui(v, v, 1);
            add(v);
        }
    testsupport::RandomOperands random(110);
    for (int k = 0; k < 100000; ++k) {
        random.signedOperand(v, 52);
        add(v);
    }
    // Both start at 0, so the printed range contains 0 even if all errors share one sign.
    double low = 0, high = 0;
    for (const Mpz& c : cases) {
        const double e = errorUlps(c);
        low = std::min(low, e);
        high = std::max(high, e);
        // An error strictly under one ulp means the result is one of the two representable
        // neighbours of the exact value, or the value itself.
        ASSERT_LT(std::abs(e), 1.0) << "y = " << mpz_get_str(nullptr, 16, c.value);
    }
    std::printf("fxpRecip error in [%g, %g] ulps over %zu fractions\n", low, high, cases.size());
}

TEST(FxpRecipChecks, RefusesAnInputWithoutFixedPointFormat) {
    ModelFixture fx;
    Signal* fp = fx.input(FloatingPoint::get(11, 52), "f");
    try {
        fxpRecip(fp, nullptr, "r");
        ADD_FAILURE() << "accepted";
    } catch (const unitcore::AssertionFailure& failure) {
        // Condition and message are compared literally, so rewording the check in the builder
        // breaks this test.
        EXPECT_EQ(failure.getParams().at("cond"), "x->fxp()!=NULL");
        EXPECT_EQ(failure.getParams().at("msg"), "fxpRecip: The input signal be in [0,1), having fixed-point semantic");
    }
    // This input does have a fixed-point format and must still be refused; the fixture above uses
    // 52 fraction bits.
    EXPECT_THROW(fxpRecip(fx.input(Fraction(23), "y"), nullptr, "r"), unitcore::AssertionFailure);
}

}  // namespace
