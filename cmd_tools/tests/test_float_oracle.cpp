// The floating-point words end to end against an oracle of their own: each
// core and its test bench generated with random, special and hand-picked
// vectors, the test bench run by GHDL, and every response GHDL gives read
// back and compared with the function computed here from the stimulus with
// MPFR (not with the generators' reference models), within the accuracy the
// word's operator class states. The port formats are those the program
// reports.
#include <mpfr.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opmath/trig/hw_fp_arccospi.h>
#include <opmath/trig/hw_fp_arcsinpi.h>
#include <opmath/trig/hw_fp_arctanpi.h>
#include <opmath/trig/hw_fp_cotpix.h>
#include <opmath/trig/hw_fp_range_reduction.h>
#include <opmath/trig/hw_fp_tanpix.h>
#include <testsupport/mpfr.h>
#include <testsupport/pi_functions.h>

#include "support.h"

namespace {

using testsupport::Mpfr;

constexpr mpfr_prec_t kPrecision = 2400;  // beyond the turn of any double

struct Format {
    int wE, wF;
};

// The exact results of a word for its inputs; a NaN where there is none.
using Oracle = std::function<void(std::vector<Mpfr>& out, const std::vector<Mpfr>& in)>;

// frac(x / 2pi) as x / 2pi less its floor.
void turn(std::vector<Mpfr>& out, const std::vector<Mpfr>& in) {
    if (!mpfr_number_p(in[0])) {
        mpfr_set_nan(out[0]);
        return;
    }
    Mpfr twoPi(kPrecision), whole(kPrecision);
    mpfr_const_pi(twoPi, MPFR_RNDN);
    mpfr_mul_2ui(twoPi, twoPi, 1, MPFR_RNDN);
    mpfr_div(out[0], in[0], twoPi, MPFR_RNDN);
    mpfr_floor(whole, out[0]);
    mpfr_sub(out[0], out[0], whole, MPFR_RNDN);
}

// A function of one operand as the operators read it: a subnormal x as a
// zero of its sign.
Oracle flushed(void (*exact)(mpfr_ptr, mpfr_srcptr), Format f) {
    return [exact, f](std::vector<Mpfr>& out, const std::vector<Mpfr>& in) {
        Mpfr x(in[0]);
        if (mpfr_regular_p(x) && mpfr_get_exp(x) - 1 < 2 - (1L << (f.wE - 1)))
            mpfr_set_zero(x, mpfr_signbit(x) ? -1 : 1);
        exact(out[0], x);
    };
}

void asinPi(mpfr_ptr out, mpfr_srcptr x) { mpfr_asinpi(out, x, MPFR_RNDN); }
void acosPi(mpfr_ptr out, mpfr_srcptr x) { mpfr_acospi(out, x, MPFR_RNDN); }
void atanPi(mpfr_ptr out, mpfr_srcptr x) { mpfr_atanpi(out, x, MPFR_RNDN); }

struct Word {
    const char* command;  // with %E and %F for the format
    Format format;
    Oracle oracle;
    // What the class states for the input format, in units of the output's
    // last place.
    std::function<opmath::Accuracy(Format)> accuracy;
    const char* options = "";
    // Results below the normal range are zeros or the smallest normal of
    // their sign, as for operators without subnormals.
    bool flushes = false;
};

void PrintTo(const Word& w, std::ostream* os) { *os << w.command << " " << w.format.wE << " " << w.format.wF; }

const auto kReduction = [](Format f) { return DMFloatRangeReduction::accuracy(f.wF); };

const Word kWords[] = {
    {"FPRangeReduction %E %F", {5, 10}, turn, kReduction, "-error 9"},
    {"FPRangeReduction %E %F", {8, 23}, turn, kReduction},
    {"FPRangeReduction %E %F", {11, 52}, turn, kReduction},
};

// The operators whose stated bounds are what their datapaths were measured
// to reach, at half, single and double precision.
std::vector<Word> measuredWords() {
    struct Operator {
        const char* command;
        void (*exact)(mpfr_ptr, mpfr_srcptr);
        opmath::Accuracy (*accuracy)(int wF);
    };
    const Operator operators[] = {
        {"FPTanPiX %E %F", testsupport::tanPi, DMFloatTanPiX::accuracy},
        {"FPCotPiX %E %F", testsupport::cotPi, DMFloatCotPiX::accuracy},
        {"FPArcsinPi %E %F", asinPi, DMFloatArcSinPi::accuracy},
        {"FPArccosPi %E %F", acosPi, DMFloatArcCosPi::accuracy},
        {"FPArctanPi %E %F", atanPi, DMFloatArcTanPi::accuracy},
    };
    std::vector<Word> out;
    for (const Operator& op : operators)
        for (const Format f : {Format{5, 10}, Format{8, 23}, Format{11, 52}}) {
            auto accuracy = op.accuracy;
            out.push_back(
                {op.command, f, flushed(op.exact, f), [accuracy](Format g) { return accuracy(g.wF); }, "", true});
        }
    return out;
}

std::string instantiate(std::string words, Format f) {
    for (const auto& [key, value] : {std::pair<std::string, int>{"%E", f.wE}, {"%F", f.wF}})
        for (size_t at; (at = words.find(key)) != std::string::npos;) words.replace(at, 2, std::to_string(value));
    return words;
}

// Why `got` is not within `accuracy` of `exact` in format f, or empty.
// An infinity stands for a finite value from the overflow threshold up, the
// largest number and half its last place; with `flushes` a value below the
// normal range may be a zero or the smallest normal of its sign.
std::string judge(mpfr_srcptr got, mpfr_srcptr exact, Format f, const opmath::Accuracy& accuracy, bool flushes,
                  double& worst) {
    if (mpfr_nan_p(exact)) return mpfr_nan_p(got) ? "" : "a NaN expected";
    if (mpfr_nan_p(got)) return "NaN for a number";
    const long emax = (1L << (f.wE - 1)) - 1, emin = 2 - (1L << (f.wE - 1));
    if (mpfr_inf_p(got) && mpfr_number_p(exact)) {
        Mpfr threshold(kPrecision), half(kPrecision);
        mpfr_set_ui_2exp(threshold, 1, emax + 1, MPFR_RNDN);
        mpfr_set_ui_2exp(half, 1, emax - f.wF - 1, MPFR_RNDN);
        mpfr_sub(threshold, threshold, half, MPFR_RNDN);
        return mpfr_cmpabs(exact, threshold) >= 0 && mpfr_signbit(exact) == mpfr_signbit(got) ? ""
                                                                                              : "infinity for a number";
    }
    if (mpfr_inf_p(exact) || mpfr_inf_p(got))
        return mpfr_inf_p(exact) && mpfr_inf_p(got) && mpfr_signbit(exact) == mpfr_signbit(got) ? ""
                                                                                                : "infinity mismatch";
    if (flushes && !mpfr_zero_p(exact) && mpfr_get_exp(exact) - 1 < emin) {
        Mpfr magnitude(kPrecision);
        mpfr_abs(magnitude, got, MPFR_RNDN);
        const bool faithful = mpfr_zero_p(got) || mpfr_cmp_ui_2exp(magnitude, 1, emin) == 0;
        return faithful && mpfr_signbit(got) == mpfr_signbit(exact)
                   ? ""
                   : "neither a zero nor the smallest normal of the sign below the normal range";
    }
    const long binade = mpfr_zero_p(exact) ? emin : std::max<long>(mpfr_get_exp(exact) - 1, emin);
    Mpfr unit(kPrecision), allowed(kPrecision), error(kPrecision);
    mpfr_set_ui_2exp(unit, 1, binade - f.wF, MPFR_RNDN);
    mpfr_mul_d(allowed, unit, accuracy.ulps, MPFR_RNDN);
    Mpfr absolute(kPrecision);
    mpfr_set_d(absolute, accuracy.absolute, MPFR_RNDN);
    mpfr_add(allowed, allowed, absolute, MPFR_RNDN);
    mpfr_sub(error, got, exact, MPFR_RNDN);
    mpfr_abs(error, error, MPFR_RNDN);
    Mpfr share(64);
    mpfr_div(share, error, allowed, MPFR_RNDN);
    worst = std::max(worst, mpfr_get_d(share, MPFR_RNDN));
    return mpfr_cmp(error, allowed) <= 0 ? "" : "beyond the stated accuracy";
}

class FloatWordOracle : public ::testing::TestWithParam<Word> {};

TEST_P(FloatWordOracle, GhdlResponsesWithinTheStatedAccuracy) {
    const Word& word = GetParam();
    const std::string command = instantiate(word.command, word.format);
    testsupport::TempDir dir;
    agtest::GhdlRun run;
    agtest::runThroughGhdl(dir.path(),
                           std::string("-testbench 1000 -randomTests -specialCaseTests -handTesting ") + word.options,
                           command, 1000, run);
    if (HasFatalFailure()) return;
    const std::vector<agtest::Port>& inputs = run.inputs;
    const std::vector<agtest::Port>& outputs = run.outputs;
    const auto& stimuli = run.stimuli;
    const auto& responses = run.responses;

    std::vector<Mpfr> in, exact;
    for (size_t k = 0; k < inputs.size(); ++k) in.emplace_back(kPrecision);
    for (size_t k = 0; k < outputs.size(); ++k) exact.emplace_back(kPrecision);
    const opmath::Accuracy accuracy = word.accuracy(word.format);
    Mpfr got(kPrecision);
    int failures = 0;
    double worst = 0;
    for (size_t v = 0; v < stimuli.size(); ++v) {
        ASSERT_EQ(stimuli[v].size(), inputs.size() + 2);
        ASSERT_EQ(responses[v].size(), outputs.size() + 2);
        for (size_t k = 0; k < inputs.size(); ++k)
            agtest::ieeeValue(in[k], stimuli[v][k + 2], inputs[k].w, inputs[k].f);
        word.oracle(exact, in);
        for (size_t k = 0; k < outputs.size(); ++k) {
            agtest::ieeeValue(got, responses[v][k + 2], outputs[k].w, outputs[k].f);
            const std::string why = judge(got, exact[k], {outputs[k].w, outputs[k].f}, accuracy, word.flushes, worst);
            if (why.empty() || ++failures > 5) continue;
            std::ostringstream where;
            where << command << " vector " << v << " (";
            for (size_t j = 0; j < inputs.size(); ++j) where << (j ? ", " : "") << stimuli[v][j + 2];
            where << ") output " << k << " " << responses[v][k + 2] << " = " << mpfr_get_d(got, MPFR_RNDN) << ", exact "
                  << mpfr_get_d(exact[k], MPFR_RNDN) << ": " << why;
            ADD_FAILURE() << where.str();
        }
    }
    std::printf("%s: %zu vectors, largest error %.3f of the stated bound\n", command.c_str(), stimuli.size(), worst);
    EXPECT_EQ(failures, 0);
}

// Fractions the coefficient tables do not serve are refused where the
// command line is read, with the word's range named, no core written;
// double precision's 52 bits are served (and meet the bounds above).
TEST(FloatWordWidths, FractionsBeyondTheTablesAreRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {"FPSqrt 8 100", "    FPSqrt: wF must be an integer from 6 to 52, not '100'\n"},
        {"FPSinX 8 100", "    FPSinX: wF must be an integer from 4 to 52, not '100'\n"},
        {"FPExp 11 100", "    FPExp: wF must be an integer from 4 to 52, not '100'\n"},
        {"FPTanPiX 11 53", "    FPTanPiX: wF must be an integer from 8 to 52, not '53'\n"},
        {"FPArcsinPi 8 60", "    FPArcsinPi: wF must be an integer from 6 to 52, not '60'\n"},
    };
    for (const auto& [words, message] : cases) {
        testsupport::TempDir dir;
        const agtest::Streams run = agtest::arithgenStreams(dir.path(), std::string("-name core ") + words);
        EXPECT_EQ(255, run.status) << words;
        EXPECT_EQ(message, run.err) << words;
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << words;
    }
    testsupport::TempDir dir;
    const testsupport::CommandResult served = agtest::arithgen(dir.path(), "-name core FPExp 11 52");
    EXPECT_EQ(0, served.status) << served.output;
    EXPECT_TRUE(std::filesystem::exists(dir.file("core.vhd")));
}

std::string wordName(const ::testing::TestParamInfo<Word>& testInfo) {
    std::string name = instantiate(testInfo.param.command, testInfo.param.format);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Words, FloatWordOracle, ::testing::ValuesIn(kWords), wordName);
INSTANTIATE_TEST_SUITE_P(Measured, FloatWordOracle, ::testing::ValuesIn(measuredWords()), wordName);

}  // namespace
