// The fixed-point function words end to end against an oracle of their own:
// each core and its test bench generated with random and hand-picked
// vectors, the test bench run by GHDL, and every response GHDL gives read
// back and compared with the function computed here from the stimulus with
// MPFR (not with the generators' reference models): a result whose exact
// value lies beyond its output format must be that format's end, any other
// must lie within the word's stated bound. The port formats are those the
// program reports.
#include <mpfr.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <testsupport/mpfr.h>

#include "support.h"

namespace {

using testsupport::Mpfr;

constexpr mpfr_prec_t kPrecision = 400;

using agtest::Port;

// The value of a fixed-point image given as binary text.
void fixedValue(mpfr_ptr out, const std::string& text, const Port& p) {
    simulation::MPZ n;
    mpz_set_str(n, text.c_str(), 2);
    if (p.isSigned && mpz_tstbit(n, static_cast<mp_bitcnt_t>(p.w - 1))) {
        simulation::MPZ wrap;
        mpz_ui_pow_ui(wrap, 2, static_cast<unsigned long>(p.w));
        mpz_sub(n, n, wrap);
    }
    mpfr_set_z_2exp(out, n, -p.f, MPFR_RNDN);
}

// The true CORDIC gain, the product of sqrt(1 + 4^-i) over all i.
void cordicGain(mpfr_ptr out) {
    Mpfr t(kPrecision);
    mpfr_set_ui(out, 1, MPFR_RNDN);
    for (long i = 0; i < 220; ++i) {
        mpfr_set_ui_2exp(t, 1, -2 * i, MPFR_RNDN);
        mpfr_add_ui(t, t, 1, MPFR_RNDN);
        mpfr_sqrt(t, t, MPFR_RNDN);
        mpfr_mul(out, out, t, MPFR_RNDN);
    }
}

// The exact results of a word for its inputs; an infinity stands for a
// result beyond every format (1/0).
using Oracle = std::function<void(std::vector<Mpfr>& out, const std::vector<Mpfr>& in)>;

void reciprocal(std::vector<Mpfr>& out, const std::vector<Mpfr>& in) {
    if (mpfr_zero_p(in[0]))
        mpfr_set_inf(out[0], 1);
    else
        mpfr_ui_div(out[0], 1, in[0], MPFR_RNDN);
}

void quotient(std::vector<Mpfr>& out, const std::vector<Mpfr>& in) {
    if (mpfr_zero_p(in[1]))
        mpfr_set_inf(out[0], mpfr_cmp_ui(in[0], 0) < 0 ? -1 : 1);
    else
        mpfr_div(out[0], in[0], in[1], MPFR_RNDN);
}

void squareRoot(std::vector<Mpfr>& out, const std::vector<Mpfr>& in) { mpfr_sqrt(out[0], in[0], MPFR_RNDN); }

void inverseSquareRoot(std::vector<Mpfr>& out, const std::vector<Mpfr>& in) {
    mpfr_rec_sqrt(out[0], in[0], MPFR_RNDN);  // +inf at 0
}

// sin(pi x) and cos(pi x) as `which` asks: "sc", "s" or "c".
Oracle ofPi(const std::string& which) {
    return [which](std::vector<Mpfr>& out, const std::vector<Mpfr>& in) {
        Mpfr t(kPrecision);
        mpfr_const_pi(t, MPFR_RNDN);
        mpfr_mul(t, t, in[0], MPFR_RNDN);
        for (size_t k = 0; k < which.size(); ++k) {
            if (which[k] == 's')
                mpfr_sin(out[k], t, MPFR_RNDN);
            else
                mpfr_cos(out[k], t, MPFR_RNDN);
        }
    };
}

void angle(std::vector<Mpfr>& out, const std::vector<Mpfr>& in) { mpfr_atan2(out[0], in[1], in[0], MPFR_RNDN); }

// atan2 and the length, times the gain unless compensated.
Oracle translation(bool compensated) {
    return [compensated](std::vector<Mpfr>& out, const std::vector<Mpfr>& in) {
        mpfr_atan2(out[0], in[1], in[0], MPFR_RNDN);
        mpfr_hypot(out[1], in[0], in[1], MPFR_RNDN);
        if (compensated) return;
        Mpfr g(kPrecision);
        cordicGain(g);
        mpfr_mul(out[1], out[1], g, MPFR_RNDN);
    };
}

void cosineAndSine(std::vector<Mpfr>& out, const std::vector<Mpfr>& in) {
    mpfr_cos(out[0], in[0], MPFR_RNDN);
    mpfr_sin(out[1], in[0], MPFR_RNDN);
}

// (x, y) turned by a, times the gain unless compensated.
Oracle rotation(bool compensated) {
    return [compensated](std::vector<Mpfr>& out, const std::vector<Mpfr>& in) {
        Mpfr s(kPrecision), c(kPrecision), t(kPrecision), g(kPrecision);
        mpfr_sin_cos(s, c, in[2], MPFR_RNDN);
        mpfr_mul(out[0], in[0], c, MPFR_RNDN);
        mpfr_mul(t, in[1], s, MPFR_RNDN);
        mpfr_sub(out[0], out[0], t, MPFR_RNDN);
        mpfr_mul(out[1], in[0], s, MPFR_RNDN);
        mpfr_mul(t, in[1], c, MPFR_RNDN);
        mpfr_add(out[1], out[1], t, MPFR_RNDN);
        if (compensated) return;
        cordicGain(g);
        for (int k = 0; k < 2; ++k) mpfr_mul(out[k], out[k], g, MPFR_RNDN);
    };
}

struct Word {
    const char* command;
    Oracle oracle;
    double bound;  // in units of the output's last place, exclusive
    // The stimuli: an input known to lie in [1, 2) takes patterns there only.
    const char* stimuli = "-randomTests -handTesting";
};

void PrintTo(const Word& w, std::ostream* os) { *os << w.command; }

// The bounds are those the words' headers state; the roots and the
// reciprocal by their method at the width.
const char* const kOneToTwo28 = "-randomTests -valRange 134217728 268435455";
const char* const kOneToTwo32 = "-randomTests -valRange 2147483648 4294967295";
const Word kWords[] = {
    {"FXPDivUI 16", quotient, 1},
    {"FXPDivU 8 4 8 4 8 4", quotient, 1},
    {"FXPDivU 16 8 16 8 16 8", quotient, 1},
    {"FXPDivS 16 8 16 8 16 8", quotient, 1},
    {"FXPDivS 24 12 24 12 24 12", quotient, 1},
    {"FXPDivU 32 16 32 16 32 16", quotient, 1},
    {"FXPDivS 32 16 32 16 32 16", quotient, 1},
    {"FXPSinPi 8 6 1 6 5", ofPi("s"), 1},
    {"FXPCosPi 16 16 0 14 7", ofPi("c"), 1},
    {"FXPSinCosPi 24 22 1 22 6", ofPi("sc"), 1},
    {"FXPSinCosPi 32 30 1 30 5", ofPi("sc"), 1},
    {"FXPSqrt 16 8 8", squareRoot, 1},
    {"FXPSqrt 24 12 18", squareRoot, 2},
    {"FXPSqrt 28 14 20", squareRoot, 3},
    {"FXPSqrtExpert 28 27 27 1 2", squareRoot, 2, kOneToTwo28},
    {"FXPInvSqrt 16 16 6", inverseSquareRoot, 1},
    {"FXPInvSqrt 28 14 20", inverseSquareRoot, 2},
    {"FXPInvSqrtExpert 28 27 27 1 0", inverseSquareRoot, 2, kOneToTwo28},
    {"FXPInvSqrtExpert 32 31 31 1 0", inverseSquareRoot, 2, kOneToTwo32},
    {"FXPReciprocal 16 16 0 6", reciprocal, 1},
    {"FXPReciprocal 16 15 1 14", reciprocal, 1},
    {"FXPReciprocal 17 8 0 8", reciprocal, 1.5},
    {"FXPReciprocal 19 8 1 8", reciprocal, 1.5},
    {"FXPReciprocalExpert 25 12 0 12 0 0", reciprocal, 1.5},
    {"FXPReciprocalExpert 28 27 0 27 1 0", reciprocal, 1.5, kOneToTwo28},
    {"FXPAtan2 16 14 0 12", angle, 1},
    {"FXPAtan2 32 30 1 29", angle, 1},
    {"FXPVecTranslate 16 14 1 12 0", translation(false), 1},
    {"FXPVecTranslate 32 30 1 29 1", translation(true), 1},
    {"FXPVecTranslate 32 30 0 29 1", translation(true), 1},
    {"FXPSinCosCordic 16 15 0 15", cosineAndSine, 1},
    {"FXPSinCosCordic 32 29 1 30", cosineAndSine, 1},
    {"FXPVecRotate 16 14 1 13 1", rotation(true), 1},
    {"FXPVecRotate 32 30 1 28 0", rotation(false), 1},
};

class FixedWordOracle : public ::testing::TestWithParam<Word> {};

TEST_P(FixedWordOracle, GhdlResponsesMatchTheFunction) {
    const Word& word = GetParam();
    testsupport::TempDir dir;
    agtest::GhdlRun run;
    agtest::runThroughGhdl(dir.path(), std::string("-testbench 400 ") + word.stimuli, word.command, 400, run);
    if (HasFatalFailure()) return;
    const std::vector<Port>& inputs = run.inputs;
    const std::vector<Port>& outputs = run.outputs;
    const auto& stimuli = run.stimuli;
    const auto& responses = run.responses;

    std::vector<Mpfr> in, exact;
    for (size_t k = 0; k < inputs.size(); ++k) in.emplace_back(kPrecision);
    for (size_t k = 0; k < outputs.size(); ++k) exact.emplace_back(kPrecision);
    Mpfr got(kPrecision), scaled(kPrecision), error(kPrecision);
    int failures = 0, saturated = 0;
    double worst = 0;
    for (size_t v = 0; v < stimuli.size(); ++v) {
        ASSERT_EQ(stimuli[v][1], responses[v][1]) << "channel of vector " << v;
        ASSERT_EQ(stimuli[v].size(), inputs.size() + 2);
        ASSERT_EQ(responses[v].size(), outputs.size() + 2);
        for (size_t k = 0; k < inputs.size(); ++k) fixedValue(in[k], stimuli[v][k + 2], inputs[k]);
        word.oracle(exact, in);
        for (size_t k = 0; k < outputs.size(); ++k) {
            const Port& p = outputs[k];
            const std::string& bits = responses[v][k + 2];
            fixedValue(got, bits, p);
            mpfr_mul_2si(scaled, exact[k], p.f, MPFR_RNDN);
            mpfr_mul_2si(got, got, p.f, MPFR_RNDN);
            // The ends of the format, in units of its last place.
            Mpfr low(kPrecision), high(kPrecision);
            mpfr_set_ui_2exp(high, 1, p.w - (p.isSigned ? 1 : 0), MPFR_RNDN);
            mpfr_sub_ui(high, high, 1, MPFR_RNDN);
            if (p.isSigned) {
                mpfr_set_ui_2exp(low, 1, p.w - 1, MPFR_RNDN);
                mpfr_neg(low, low, MPFR_RNDN);
            } else {
                mpfr_set_zero(low, 1);
            }
            std::ostringstream where;
            where << "vector " << v << " (";
            for (size_t j = 0; j < inputs.size(); ++j) where << (j ? ", " : "") << mpfr_get_d(in[j], MPFR_RNDN);
            where << ") output " << k << ": " << mpfr_get_d(got, MPFR_RNDN) << " ulps, exact "
                  << mpfr_get_d(scaled, MPFR_RNDN);
            if (mpfr_greater_p(scaled, high) || mpfr_less_p(scaled, low)) {
                ++saturated;
                if (!mpfr_equal_p(got, mpfr_greater_p(scaled, high) ? high : low) && ++failures <= 5)
                    ADD_FAILURE() << word.command << " " << where.str() << ": does not saturate";
                continue;
            }
            mpfr_sub(error, scaled, got, MPFR_RNDN);
            const double e = std::abs(mpfr_get_d(error, MPFR_RNDN));
            worst = std::max(worst, e);
            if (e >= word.bound && ++failures <= 5) ADD_FAILURE() << word.command << " " << where.str();
        }
    }
    std::printf("%s: %zu vectors, largest error %.3f ulp, %d results saturated\n", word.command, stimuli.size(), worst,
                saturated);
    EXPECT_EQ(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(Words, FixedWordOracle, ::testing::ValuesIn(kWords), [](const auto& testInfo) {
    std::string name = testInfo.param.command;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

}  // namespace
