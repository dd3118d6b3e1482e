// Test benches as a user's verdict on a core: the accepted values of the
// response file checked against MPFR and exact integer arithmetic where the
// reference models went wrong, and the generated test bench run by GHDL on
// the core, which must pass it.
#include <gmp.h>
#include <mpfr.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <testsupport/ieee.h>
#include <testsupport/mpfr.h>

#include "support.h"

namespace {

// The core `command` generated with `options` into `dir`/core.
void generate(const testsupport::TempDir& dir, const std::string& options, const std::string& command) {
    const testsupport::CommandResult made =
        agtest::arithgen(dir.path(), "-name core " + options + " -vsimToFile " + command);
    ASSERT_EQ(0, made.status) << command << "\n" << made.output;
}

int latencyOf(const std::string& output) {
    const std::string key = "The pipeline depth of the block is ";
    return std::stoi(output.substr(output.find(key) + key.size()));
}

void expectGhdlPasses(const testsupport::TempDir& dir, const std::string& command) {
    const testsupport::CommandResult simulated = agtest::ghdl(dir.path(), "core");
    EXPECT_EQ(0, simulated.status) << command << "\n" << simulated.output;
    EXPECT_NE(std::string::npos, simulated.output.find(" 0 mismatches")) << command << "\n" << simulated.output;
}

// The slow label's run of a test: its long form.
bool longForm() { return std::getenv("ARITHGEN_BENCHES_FULL") != nullptr; }

// The stimulus lines and the response lines of the vectors, paired across
// the latency.
struct Vectors {
    std::vector<std::vector<std::string>> in, out;
};
Vectors vectorsOf(const testsupport::TempDir& dir, int latency) {
    Vectors v;
    const auto in = agtest::columns(dir.file("core/core_xIn.stm"));
    const auto out = agtest::columns(dir.file("core/core_xOut.stm"));
    for (size_t n = 0; n < in.size() && n + latency < out.size(); ++n)
        if (in[n][0] == "1") {
            v.in.push_back(in[n]);
            v.out.push_back(out[n + static_cast<size_t>(latency)]);
        }
    return v;
}

// The IEEE (wE, wF) image of a value as binary text.
std::string ieeeImage(mpfr_srcptr x, int wE, int wF) {
    const long bias = (1L << (wE - 1)) - 1;
    std::uint64_t bits = mpfr_signbit(x) ? 1 : 0;
    std::uint64_t field = 0, fraction = 0;
    if (mpfr_nan_p(x)) {
        field = (1ULL << wE) - 1;
        fraction = 1ULL << (wF - 1);
    } else if (mpfr_inf_p(x)) {
        field = (1ULL << wE) - 1;
    } else if (!mpfr_zero_p(x)) {
        const long e = mpfr_get_exp(x) - 1;
        field = static_cast<std::uint64_t>(e + bias);
        mpfr_t m;
        mpfr_init2(m, wF + 2);
        mpfr_abs(m, x, MPFR_RNDN);
        mpfr_mul_2si(m, m, wF - e, MPFR_RNDN);
        fraction = mpfr_get_ui(m, MPFR_RNDN) - (1ULL << wF);
        mpfr_clear(m);
    }
    bits = (bits << wE | field) << wF | fraction;
    std::string text;
    for (int k = wE + wF; k >= 0; --k) text += (bits >> k) & 1 ? '1' : '0';
    return text;
}

// tan(pi x) and cot(pi x) at integers and half integers take the signs of
// IEEE 754's tanPi, as the core gives them: cot(pi x) is 1 / tan(pi x)
// there. The accepted values are those of MPFR, and GHDL passes the core
// within its budget.
TEST(TestBenches, TangentAndCotangentOfPiXOnTheLattice) {
    for (const bool cot : {false, true}) {
        testsupport::TempDir dir;
        const std::string command = cot ? "FPCotPiX 5 10" : "FPTanPiX 5 10";
        const testsupport::CommandResult made = agtest::arithgen(
            dir.path(), "-name core -error 9 -testbench 300 -randomTests -specialCaseTests -vsimToFile " + command);
        ASSERT_EQ(0, made.status) << made.output;
        const Vectors v = vectorsOf(dir, latencyOf(made.output));
        int lattice = 0, negativeZeros = 0;
        for (size_t n = 0; n < v.in.size(); ++n) {
            mpfr_t x, twice, r;
            mpfr_inits2(64, x, twice, r, static_cast<mpfr_ptr>(nullptr));
            agtest::ieeeValue(x, v.in[n][2], 5, 10);
            mpfr_mul_2ui(twice, x, 1, MPFR_RNDN);
            if (mpfr_number_p(x) && mpfr_integer_p(twice)) {
                ++lattice;
                mpfr_tanpi(r, x, MPFR_RNDN);
                if (cot) mpfr_ui_div(r, 1, r, MPFR_RNDN);
                const std::string expected = ieeeImage(r, 5, 10);
                negativeZeros += expected == "1000000000000000";
                // The first pair, rounded down and up; the wider ones step
                // across zero's sign.
                EXPECT_EQ(expected, v.out[n][2]) << command << " of " << v.in[n][2];
                EXPECT_EQ(expected, v.out[n][3]) << command << " of " << v.in[n][2];
            }
            mpfr_clears(x, twice, r, static_cast<mpfr_ptr>(nullptr));
        }
        EXPECT_GT(lattice, 20) << command;
        EXPECT_GT(negativeZeros, 3) << command;
        expectGhdlPasses(dir, command);
    }
}

// arctan(x)/pi of a large x lies below 1/2 by 1/(pi x): the faithful pair
// is the number below 1/2 and 1/2, as MPFR's atanpi rounds down and up.
TEST(TestBenches, ArctanOverPiAtDoublePrecision) {
    testsupport::TempDir dir;
    const testsupport::CommandResult made = agtest::arithgen(
        dir.path(), "-name core -error 1 -testbench 200 -randomTests -specialCaseTests -vsimToFile FPArctanPi 11 52");
    ASSERT_EQ(0, made.status) << made.output;
    const Vectors v = vectorsOf(dir, latencyOf(made.output));
    int large = 0;
    for (size_t n = 0; n < v.in.size(); ++n) {
        mpfr_t x, down, up;
        mpfr_inits2(53, x, down, up, static_cast<mpfr_ptr>(nullptr));
        agtest::ieeeValue(x, v.in[n][2], 11, 52);
        mpfr_atanpi(down, x, MPFR_RNDD);
        mpfr_atanpi(up, x, MPFR_RNDU);
        large += mpfr_number_p(x) && mpfr_get_exp(x) > 100;
        ASSERT_EQ(4u, v.out[n].size());
        if (!mpfr_nan_p(x)) {
            EXPECT_EQ(ieeeImage(down, 11, 52), v.out[n][2]) << v.in[n][2];
            EXPECT_EQ(ieeeImage(up, 11, 52), v.out[n][3]) << v.in[n][2];
        }
        mpfr_clears(x, down, up, static_cast<mpfr_ptr>(nullptr));
    }
    EXPECT_GT(large, 50);
}

// A 1000-bit shifter's expected results are the exact shifts of its inputs,
// a >> s (arithmetic when signed), and GHDL passes the core.
TEST(TestBenches, WideShifterResultsAreExact) {
    for (const int isSigned : {0, 1}) {
        testsupport::TempDir dir;
        const std::string command = "RightShiftNoSticky 1000 999 " + std::to_string(isSigned);
        const testsupport::CommandResult made =
            agtest::arithgen(dir.path(), "-name core -testbench 200 -randomTests -vsimToFile " + command);
        ASSERT_EQ(0, made.status) << made.output;
        const Vectors v = vectorsOf(dir, latencyOf(made.output));
        ASSERT_EQ(200u, v.in.size());
        for (size_t n = 0; n < v.in.size(); ++n) {
            mpz_t a, q;
            mpz_init_set_str(a, v.in[n][2].c_str(), 2);
            mpz_init(q);
            if (isSigned && v.in[n][2][0] == '1') {
                mpz_t wrap;
                mpz_init(wrap);
                mpz_ui_pow_ui(wrap, 2, 1000);
                mpz_sub(a, a, wrap);
                mpz_clear(wrap);
            }
            const unsigned long s = std::stoul(v.in[n][3], nullptr, 2);
            mpz_fdiv_q_2exp(q, a, s);
            if (mpz_sgn(q) < 0) {
                mpz_t wrap;
                mpz_init(wrap);
                mpz_ui_pow_ui(wrap, 2, 1000);
                mpz_add(q, q, wrap);
                mpz_clear(wrap);
            }
            std::string expected(1000, '0');
            for (size_t k = 0; k < 1000; ++k) expected[999 - k] = mpz_tstbit(q, k) ? '1' : '0';
            // The first accepted value; the budget of an ulp adds the one
            // above.
            EXPECT_EQ(expected, v.out[n][2]) << "vector " << n;
            mpz_clears(a, q, nullptr);
        }
        expectGhdlPasses(dir, command);
    }
}

// The exception word beside an FPC result is checked exactly; the value's
// bits are of no interest when the word says zero, infinity or NaN (only a
// zero's or an infinity's sign is). GHDL passes the core, and a wrong
// exception word in the accepted values is a mismatch.
TEST(TestBenches, FPCResultsByTheirExceptionWords) {
    for (const char* command : {"FPCIEEEALU 7 10", "FPToFPCIEEE 5 10"}) {
        testsupport::TempDir dir;
        generate(dir, "-testbench 300 -randomTests -specialCaseTests", command);
        const auto out = agtest::columns(dir.file("core/core_xOut.stm"));
        int specials = 0;
        for (const auto& line : out) {
            if (line.size() < 6 || line[0] != "1") continue;
            ASSERT_EQ(line[4], line[5]) << command;
            EXPECT_NE(std::string::npos, std::string("000 001 010 100").find(line[4])) << command << ": " << line[4];
            if (line[4] == "000") continue;
            ++specials;
            const std::string tail = line[2].substr(1);
            EXPECT_EQ(std::string(tail.size(), '-'), tail) << command;
            EXPECT_EQ(line[4] == "001", line[2][0] == '-') << command;
        }
        EXPECT_GT(specials, 5) << command;
        expectGhdlPasses(dir, command);
    }
    // One exception word changed: the test bench reports it.
    testsupport::TempDir dir;
    generate(dir, "-testbench 50 -randomTests", "FPCIEEEALU 7 10");
    auto out = agtest::columns(dir.file("core/core_xOut.stm"));
    size_t n = 0;
    while (n < out.size() && (out[n].size() < 6 || out[n][0] != "1" || out[n][4] != "000")) ++n;
    ASSERT_LT(n, out.size());
    out[n][4] = out[n][5] = "010";
    std::string text;
    for (const auto& fields : out) {
        for (const std::string& f : fields) text += " " + f + " ";
        text += "\n";
    }
    testsupport::writeFile(dir.file("core/core_xOut.stm"), text);
    const testsupport::CommandResult simulated = agtest::ghdl(dir.path(), "core");
    EXPECT_NE(std::string::npos, simulated.output.find(" 1 mismatches")) << simulated.output;
}

// The image of x in `f` as binary text, "" where x is none of its numbers.
std::string imageOf(mpfr_srcptr x, testsupport::IeeeFormat f) {
    testsupport::Mpz image;
    if (!testsupport::ieeePattern(image, x, f)) return "";
    std::string text;
    for (int k = f.wE + f.wF; k >= 0; --k) text += mpz_tstbit(image, static_cast<mp_bitcnt_t>(k)) ? '1' : '0';
    return text;
}

// An operation of the operands rounded to nearest, ties to even, at the
// precision of `r` with an unbounded exponent; its ternary value.
using Operation = int (*)(mpfr_ptr r, const std::vector<testsupport::Mpfr>& in);
int product(mpfr_ptr r, const std::vector<testsupport::Mpfr>& in) { return mpfr_mul(r, in[0], in[1], MPFR_RNDN); }
int fusedMultiplyAdd(mpfr_ptr r, const std::vector<testsupport::Mpfr>& in) {
    return mpfr_fma(r, in[0], in[1], in[2], MPFR_RNDN);
}
int quotient(mpfr_ptr r, const std::vector<testsupport::Mpfr>& in) { return mpfr_div(r, in[0], in[1], MPFR_RNDN); }
int reciprocal(mpfr_ptr r, const std::vector<testsupport::Mpfr>& in) { return mpfr_ui_div(r, 1, in[0], MPFR_RNDN); }

// The exact result of `op` rounded once into `f` to nearest, ties to even,
// subnormals included, as IEEE 754 rounds it: MPFR's result at wF + 1 bits
// with an unbounded exponent, then brought into the format's range and onto
// its subnormal grid with its ternary value. Empty for an infinity or NaN.
std::string roundedOnce(Operation op, const std::vector<testsupport::Mpfr>& in, testsupport::IeeeFormat f) {
    testsupport::Mpfr r(f.wF + 1);
    int ternary = op(r, in);
    {
        const testsupport::MpfrExponentRange range(f);
        ternary = mpfr_check_range(r, ternary, MPFR_RNDN);
        mpfr_subnormalize(r, ternary, MPFR_RNDN);
    }
    return imageOf(r, f);
}

// A correctly rounded core's expected result below the normal range is the
// exact result rounded once onto the subnormal grid, not first to wF + 1
// bits and then onto the grid, nor as the midpoint of a reference's results
// rounded down and up onto that grid: every expected value of the test bench
// is MPFR's, exhaustively for the products of (4, 3), at random for the
// others (whose operands take subnormals too). The long form runs each
// test bench in GHDL, which passes the core.
TEST(TestBenches, CorrectlyRoundedSubnormalResultsRoundOnce) {
    struct Case {
        const char* command;
        Operation op;
        const char* vectors;
        std::vector<testsupport::IeeeFormat> inputs;
        testsupport::IeeeFormat output;
        int subnormalResults;  // at least
    } cases[] = {
        {"FPMul 4 3", product, "-exhaustiveTests -testbench 1", {{4, 3}, {4, 3}}, {4, 3}, 5000},
        // The products near zero (the region tests) and at random.
        {"FPMul 5 10", product, "-testbench 10 -nearZeroTests", {{5, 10}, {5, 10}}, {5, 10}, 300},
        {"FPMul 5 10", product, "-testbench 3000 -randomTests -specialCaseTests", {{5, 10}, {5, 10}}, {5, 10}, 100},
        {"FPMultAdd 5 10", fusedMultiplyAdd, "-testbench 3000 -randomTests", {{5, 10}, {5, 10}, {5, 10}}, {5, 10}, 100},
        {"FPMulExpert 8 23 8 23 5 10 1", product, "-testbench 3000 -randomTests", {{8, 23}, {8, 23}}, {5, 10}, 20},
        // The divider's and the reciprocal's references round onto the
        // subnormal grid themselves.
        {"FPDiv 5 10 0", quotient, "-testbench 3000 -randomTests", {{5, 10}, {5, 10}}, {5, 10}, 100},
        {"FPDiv 8 23 0", quotient, "-testbench 3000 -randomTests", {{8, 23}, {8, 23}}, {8, 23}, 30},
        {"FPInverse 5 10", reciprocal, "-testbench 3000 -randomTests", {{5, 10}}, {5, 10}, 30},
        {"FPInverse 8 23", reciprocal, "-testbench 3000 -randomTests", {{8, 23}}, {8, 23}, 5},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const testsupport::CommandResult made =
            agtest::arithgen(dir.path(), std::string("-name core -subnormals 1 -correctRounding -vsimToFile ") +
                                             c.vectors + " " + c.command);
        ASSERT_EQ(0, made.status) << c.command << "\n" << made.output;
        const Vectors v = vectorsOf(dir, latencyOf(made.output));
        ASSERT_GE(v.in.size(), 700u) << c.command;
        int checked = 0, subnormal = 0, wrong = 0;
        for (size_t n = 0; n < v.in.size(); ++n) {
            std::vector<testsupport::Mpfr> in;
            for (size_t k = 0; k < c.inputs.size(); ++k) {
                in.emplace_back(2);
                agtest::ieeeValue(in.back(), v.in[n][k + 2], c.inputs[k].wE, c.inputs[k].wF);
            }
            const std::string expected = roundedOnce(c.op, in, c.output);
            if (expected.empty()) continue;
            ++checked;
            const std::string field = expected.substr(1, static_cast<size_t>(c.output.wE));
            subnormal += field == std::string(field.size(), '0') && expected.find('1', 1) != std::string::npos;
            if (expected != v.out[n][2] && ++wrong <= 5)
                ADD_FAILURE() << c.command << " of " << v.in[n][2] << " " << v.in[n][3] << ": " << v.out[n][2]
                              << " expected where the correct rounding is " << expected;
        }
        EXPECT_EQ(0, wrong) << c.command << ": of " << checked;
        EXPECT_GE(subnormal, c.subnormalResults) << c.command;
        if (longForm()) expectGhdlPasses(dir, c.command);
    }
}

// The results of half precision below the normal range that the test
// bench and the accuracy evaluation judged wrongly: the products
// -30.5016 2^-24, rounded once to -31 2^-24, and the tie 1.5 2^-24, rounded
// to even; the quotient 52 2^-24 / -3.39453125 = -15.319 2^-24, rounded to
// -15 2^-24; the reciprocal 1 / 55680 = 301.31 2^-24, rounded to
// 301 2^-24. GHDL passes the core on each, and the evaluation of its
// responses fails none.
TEST(TestBenches, SubnormalResultsThroughGhdlAndTheAccuracyEvaluation) {
    struct Case {
        const char* command;
        const char* operands;
        const char* expected;
    } cases[] = {
        {"FPMul 5 10", "5.924701690673828125e-05 -0.0306854248046875", "1000000000011111"},
        {"FPMul 5 10", "9.1552734375e-05 0.0009765625", "0000000000000010"},
        {"FPDiv 5 10 0", "3.0994415283203125e-06 -3.39453125", "1000000000001111"},
        {"FPInverse 5 10", "55680", "0000000100101101"},
    };
    const std::string options = "-subnormals 1 -correctRounding";
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const std::string count = std::string(c.operands).find(' ') == std::string::npos ? "1 " : "2 ";
        const testsupport::CommandResult made =
            agtest::arithgen(dir.path(), "-name core " + options + " -vsimToFile -testbench 1 -injectTestVector " +
                                             count + c.operands + " " + c.command);
        ASSERT_EQ(0, made.status) << made.output;
        const Vectors v = vectorsOf(dir, latencyOf(made.output));
        ASSERT_EQ(1u, v.out.size()) << c.operands;
        EXPECT_EQ(c.expected, v.out[0][2]) << c.command << " of " << c.operands;
        expectGhdlPasses(dir, c.command);
        const testsupport::CommandResult evaluated = agtest::arithgen(
            dir.path(),
            "-noFileGenerate " + options + " -evaluateAccuracy core/core_xIn.stm core/core_xOut.stm.sim " + c.command);
        EXPECT_NE(std::string::npos, evaluated.output.find("@out 0 #failedValues 0 times@")) << evaluated.output;
        EXPECT_NE(std::string::npos, evaluated.output.find("@out 0 #failedSpecial 0 times@")) << evaluated.output;
    }
}

// The square root's faithful result for 155711232 = 1.16 2^27, as GHDL
// gives it, passes the accuracy evaluation; the one below it, 1.007 ulps of
// the exact root off though 0.661 of 2^-23 relatively, fails it.
TEST(TestBenches, TheEvaluationFailsAResultBeyondItsBudgetInUlps) {
    testsupport::TempDir dir;
    const std::string command = "FPSqrt 8 23";
    generate(dir, "-testbench 1 -injectTestVector 1 155711232", command);
    expectGhdlPasses(dir, command);
    testsupport::Mpfr exact(200), down(24), up(24);
    mpfr_sqrt_ui(exact, 155711232, MPFR_RNDN);
    mpfr_set(down, exact, MPFR_RNDD);
    mpfr_set(up, exact, MPFR_RNDU);
    auto responses = agtest::columns(dir.file("core/core_xOut.stm.sim"));
    auto valid = std::find_if(responses.begin(), responses.end(),
                              [](const std::vector<std::string>& r) { return r.size() == 3 && r[0] == "1"; });
    ASSERT_NE(responses.end(), valid);
    const std::string got = (*valid)[2];
    ASSERT_TRUE(got == imageOf(down, {8, 23}) || got == imageOf(up, {8, 23})) << got;
    const auto evaluated = [&] {
        return agtest::arithgen(dir.path(),
                                "-noFileGenerate -evaluateAccuracy core/core_xIn.stm "
                                "core/core_xOut.stm.sim " +
                                    command)
            .output;
    };
    EXPECT_NE(std::string::npos, evaluated().find("@out 0 #failedValues 0 times@"));
    mpfr_nextbelow(down);
    (*valid)[2] = imageOf(down, {8, 23});
    std::string text;
    for (const auto& fields : responses) {
        for (const std::string& f : fields) text += " " + f + " ";
        text += "\n";
    }
    testsupport::writeFile(dir.file("core/core_xOut.stm.sim"), text);
    const std::string report = agtest::report(evaluated());
    EXPECT_NE(std::string::npos, report.find("@mpre out 0 7.878")) << report;
    EXPECT_NE(std::string::npos, report.find(" 0.661@\n")) << report;
    EXPECT_NE(std::string::npos, report.find("@mpue out 0 1.007@\n")) << report;
    EXPECT_NE(std::string::npos, report.find("@out 0 #failedValues 1 times@")) << report;
}

// The faithful turns of x in `out`: frac(x / 2pi) rounded down and up onto
// the format's grid (its subnormals' below the normal range), the number
// below 1 for one rounded up to 1.
std::pair<std::string, std::string> faithfulTurns(mpfr_srcptr x, testsupport::IeeeFormat out) {
    testsupport::Mpfr twoPi(2400), t(2400), whole(2400), down(out.wF + 1), up(out.wF + 1);
    mpfr_const_pi(twoPi, MPFR_RNDN);
    mpfr_mul_2ui(twoPi, twoPi, 1, MPFR_RNDN);
    mpfr_div(t, x, twoPi, MPFR_RNDN);
    mpfr_floor(whole, t);
    mpfr_sub(t, t, whole, MPFR_RNDN);
    {
        const testsupport::MpfrExponentRange range(out);
        for (auto [bound, mode] : {std::pair{&down, MPFR_RNDD}, {&up, MPFR_RNDU}})
            mpfr_subnormalize(*bound, mpfr_check_range(*bound, mpfr_set(*bound, t, mode), mode), mode);
    }
    if (mpfr_cmp_ui(up, 1) == 0) mpfr_set(up, down, MPFR_RNDN);
    return {imageOf(down, out), imageOf(up, out)};
}

// The argument reduction's test bench accepts the faithful turns of every
// half-precision x and no other (the number below 1 for a tiny negative
// x); GHDL passes the core on the inputs it once failed: turns 1.4 ulp
// off at half precision (-6.28125), 1.25 and 2.12 ulp off at single near
// 2pi, and a turn of 1 for -1e-10.
TEST(TestBenches, RangeReductionAcceptsTheFaithfulTurnsBelowOne) {
    {
        testsupport::TempDir dir;
        const testsupport::CommandResult made =
            agtest::arithgen(dir.path(), "-name core -vsimToFile -exhaustiveTests -testbench 1 FPRangeReduction 5 10");
        ASSERT_EQ(0, made.status) << made.output;
        const Vectors v = vectorsOf(dir, latencyOf(made.output));
        ASSERT_EQ(65536u, v.in.size());
        int checked = 0, belowOne = 0;
        testsupport::Mpfr x(11);
        for (size_t n = 0; n < v.in.size(); ++n) {
            agtest::ieeeValue(x, v.in[n][2], 5, 10);
            if (!mpfr_regular_p(x)) continue;
            const auto [down, up] = faithfulTurns(x, {5, 17});
            EXPECT_EQ(down, v.out[n][2]) << v.in[n][2];
            EXPECT_EQ(up, v.out[n][3]) << v.in[n][2];
            if (HasFailure()) return;
            ++checked;
            belowOne += up == "001110" + std::string(17, '1');
        }
        EXPECT_GT(checked, 63000);
        EXPECT_GT(belowOne, 700);  // the negative x above -2pi 2^-17
    }
    const std::pair<const char*, testsupport::IeeeFormat> cases[] = {
        {"-6.28125", {5, 10}},
        {"-6.2831850051879883", {8, 23}},
        {"6.2831854820251465", {8, 23}},
        {"-1e-10", {8, 23}},
    };
    for (const auto& [x0, f] : cases) {
        testsupport::TempDir dir;
        const std::string command = "FPRangeReduction " + std::to_string(f.wE) + " " + std::to_string(f.wF);
        generate(dir, "-testbench 1 -injectTestVector 1 " + std::string(x0), command);
        expectGhdlPasses(dir, x0 + (" " + command));
        const auto in = agtest::validRecords(dir.file("core/core_xIn.stm"));
        const auto out = agtest::validRecords(dir.file("core/core_xOut.stm.sim"));
        ASSERT_EQ(1u, in.size()) << x0;
        ASSERT_EQ(1u, out.size()) << x0;
        testsupport::Mpfr x(f.wF + 1);
        agtest::ieeeValue(x, in[0][2], f.wE, f.wF);
        const auto [down, up] = faithfulTurns(x, {f.wE, f.wF + 7});
        EXPECT_TRUE(out[0][2] == down || out[0][2] == up)
            << x0 << ": " << out[0][2] << " for " << down << " and " << up;
    }
}

// Expects each of GHDL's responses of a two-input sum to be MPFR's sum of
// its stimuli rounded in `mode`, wherever that is a normal number of the
// format (beyond, the test bench takes infinities and zeros in every mode);
// the count of responses so checked, stopping at the first mismatch.
int expectMpfrSums(const agtest::GhdlRun& run, testsupport::IeeeFormat f, mpfr_rnd_t mode, const std::string& label) {
    int checked = 0;
    testsupport::Mpfr a(f.wF + 1), b(f.wF + 1), exact(600), r(f.wF + 1);
    for (size_t n = 0; n < run.stimuli.size(); ++n) {
        agtest::ieeeValue(a, run.stimuli[n][2], f.wE, f.wF);
        agtest::ieeeValue(b, run.stimuli[n][3], f.wE, f.wF);
        if (!mpfr_number_p(a) || !mpfr_number_p(b)) continue;
        mpfr_add(exact, a, b, MPFR_RNDN);  // exact at 600 bits
        mpfr_set(r, exact, mode);
        if (!mpfr_regular_p(r) || mpfr_get_exp(r) - 1 < f.emin() || mpfr_get_exp(r) - 1 > f.bias()) continue;
        ++checked;
        EXPECT_EQ(imageOf(r, f), run.responses[n][2])
            << label << " of " << run.stimuli[n][2] << " " << run.stimuli[n][3];
        if (::testing::Test::HasFailure()) break;
    }
    return checked;
}

// Cores that take -correctRounding where their parameters make them
// correctly rounded: the single-path adder's ties to even, a table of
// results rounded once, inputs and products the result holds exactly. The
// report states rounding to nearest and GHDL passes each; the adder's sums
// are MPFR's.
TEST(TestBenches, CorrectlyRoundedCoresOfTheirParametersPass) {
    for (const char* command :
         {"FPAddExpert 5 10 1 0 1", "FPMulExpert 8 23 8 23 5 10 1", "FXPSqrt 11 5 8", "FXPReciprocal 8 6 1 6",
          "FXPToFP 25 10 1 8 23", "FXPTruncMult 8 8 16", "FXPConstMultExpert 16 8 1 2.5 25", "FPLdExp 5 10 8"}) {
        testsupport::TempDir dir;
        agtest::GhdlRun run;
        agtest::runThroughGhdl(dir.path(), "-correctRounding -testbench 1000 -randomTests", command, 1000, run);
        if (HasFatalFailure()) return;
        EXPECT_NE(std::string::npos, run.report.find("@error 0.50@\n@rounding RNE@")) << command << "\n" << run.report;
        EXPECT_NE(std::string::npos, run.simulation.find(" 0 mismatches")) << command << "\n" << run.simulation;
        if (std::string(command) != "FPAddExpert 5 10 1 0 1") continue;
        // The sum is MPFR's, rounded to nearest even.
        EXPECT_GT(expectMpfrSums(run, {5, 10}, MPFR_RNDN, command), 500);
    }
}

}  // namespace
