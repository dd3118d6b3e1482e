// The cube root: the netlist against mpfr_cbrt exhaustively at half
// precision and on random operands (every exponent residue) at single and
// double precision, its exact results, and ports of both formats, an FPLib
// infinity or NaN keeping its exponent field.
#include <gtest/gtest.h>

#include <cstdlib>

#include <unitcore/messages.h>

#include "explog/explog_check.h"
#include "opmath/explog/hw_fp_cbrt.h"

namespace {

using namespace optest::explog;
using optest::hex;
using optest::IeeeFormat;
using optest::Mpz;
using Port = UnaryOperator::Port;

// Tests only whether OPMATH_CBRT_FULL is set, so any value, even 0, selects the million operands
// per format.
int randomCount() { return std::getenv("OPMATH_CBRT_FULL") ? 1000000 : 10000; }

// withinUlps calls this at 2 wF + 64 bits, 110 for single precision, so the reference's own
// rounding is negligible beside the bound.
void cbrtRef(mpfr_ptr out, mpfr_srcptr x, mpfr_rnd_t rnd) { mpfr_cbrt(out, x, rnd); }

// The header states faithful results.
constexpr double kCbrtUlps = 1;

TEST(CbrtNetlist, EveryHalfPatternAndRandomSingleDoubleOnes) {
    UnaryOperator half(new DMFloatCbrt(), kHalf);
    Accuracy acc;
    // The flag makes the reference read a subnormal as a zero of its sign, so the expected root
    // there is a signed zero.
    EXPECT_TRUE(allWithin(half, everyPattern(kHalf), cbrtRef, kHalf, true, kCbrtUlps, acc));
    for (IeeeFormat f : {kSingle, kDouble}) {
        UnaryOperator op(new DMFloatCbrt(), f);
        EXPECT_TRUE(allWithin(op, optest::ieeeOperands(f, randomCount(), 70), cbrtRef, f, true, kCbrtUlps, acc))
            << f.wF;
    }
    // One Accuracy runs through the three formats, so this is the worst error over all of them.
    RecordProperty("worstUlps", std::to_string(acc.worstUlps));
}

TEST(CbrtExactValues, CubesAndSpecials) {
    // Defers the conversion until the format is known, so one table of cases serves all three
    // formats.
    const auto value = [](double v) {
        return [v](mpz_ptr out, IeeeFormat f) {
            optest::Mpfr m(64);
            mpfr_set_d(m, v, MPFR_RNDN);
            optest::packIeee(out, m, f);
        };
    };
    // Compared bit for bit, which is stricter than the ulp bound: at an exact 2 the bound is one
    // unit of the binade above 2, so the number just below 2, half such a unit away, would pass
    // there but fails here.
    const std::vector<Exact> cases = {
        {"8", value(8), value(2)},
        {"-27", value(-27), value(-3)},
        {"0.125", value(0.125), value(0.5)},
        {"1", value(1), value(1)},
        {"-0", fields(true, none, none), fields(true, none, none)},
        {"+0", fields(false, none, none), fields(false, none, none)},
        {"subnormal", fields(true, none, [](IeeeFormat) { return 3ul; }), fields(true, none, none)},
        {"-infinity", fields(true, onesOf, none), fields(true, onesOf, none)},
        {"+infinity", fields(false, onesOf, none), fields(false, onesOf, none)},
        {"NaN", fields(false, onesOf, [](IeeeFormat) { return 7ul; }), nanPattern},
    };
    for (IeeeFormat f : {kHalf, kSingle, kDouble})
        for (auto [in, out] : {std::pair<Port, Port>{Port::IEEE, Port::IEEE},
                               {Port::FPLib, Port::FPLib},
                               {Port::IEEE, Port::FPLib},
                               {Port::FPLib, Port::IEEE}}) {
            UnaryOperator op(new DMFloatCbrt(), f, in, out);
            expectExact(op, f, cases,
                        std::to_string(f.wF) + " " + std::to_string(static_cast<int>(in)) +
                            std::to_string(static_cast<int>(out)));
        }
}

// The exponent table has an entry for the all-ones field: an FPLib
// infinity or NaN keeps it.
TEST(CbrtPorts, AnFPLibInfinityOrNaNKeepsItsExponentField) {
    const IeeeFormat f = kSingle;
    // Drives the unit directly, since UnaryOperator's conversion rebuilds an infinity or NaN from
    // its class code and would hide the exponent field under test.
    optest::GeneratorUnit g(new DMFloatCbrt(), f, 1, optest::GeneratorUnit::Port::FPLib,
                            optest::GeneratorUnit::Port::FPLib);
    g.elaborate();
    for (unsigned long fraction : {0ul, 1ul, 0x400000ul}) {
        Mpz ieee, in, out;
        pattern(ieee, fraction == 1, 255, fraction, f);
        toFPLib(in, ieee, f);
        g.run(out, {&in});
        Mpz field;
        // A single-precision FPLib word has the fraction in bits 0 to 22, the exponent in 23 to
        // 30, the sign in 31 and the class code from 32 up.
        mpz_fdiv_q_2exp(field, out, 23);
        mpz_fdiv_r_2exp(field, field, 8);
        EXPECT_EQ(mpz_get_ui(field), 255ul) << hex(in) << " gave " << hex(out);
        mpz_fdiv_q_2exp(field, out, 32);
        EXPECT_EQ(mpz_get_ui(field), fraction == 0 ? 2ul : 3ul) << hex(in);
    }
}

TEST(CbrtDecompose, RefusesAnOperandOfNeitherFormat) {
    optest::GeneratorUnit g(new DMFloatCbrt(), kSingle, 1, optest::GeneratorUnit::Port::Untyped);
    try {
        // The refusal is thrown while elaborating, so the line after it is reached only if the
        // port was accepted.
        g.elaborate();
        ADD_FAILURE() << "built";
    } catch (const unitcore::AssertionFailure& failure) {
        EXPECT_EQ(failure.getParams().at("msg"), "DMFloatCbrt: input format unsupported");
        EXPECT_EQ(failure.getParams().at("file"), "opmath/hw_fp_cbrt");
    }
}

}  // namespace
