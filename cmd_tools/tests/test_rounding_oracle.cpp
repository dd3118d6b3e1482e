// Every word that builds a rounding mode, end to end in the modes it builds:
// the core made with -correctRounding and -roundType, its report stating the
// mode, its test bench passed by GHDL, and each of GHDL's responses the
// word's definition of its stimuli computed here: MPFR's sums and products
// rounded once in the mode, the exact results of the words whose results are
// exact (the same in every mode), exact integers for the fixed-point words.
// The default run takes each word in one mode; the long form in every mode
// it builds.
#include <mpfr.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <testsupport/fixed_multifunction.h>
#include <testsupport/gmp.h>
#include <testsupport/ieee.h>
#include <testsupport/mpfr.h>

#include "support.h"

namespace {

using testsupport::Mpfr;
using testsupport::Mpz;

constexpr mpfr_prec_t kExact = 600;  // every value and product of the formats below, exactly

// The stimuli of one test vector: each input's value (exact) and bits.
struct Inputs {
    std::vector<Mpfr> values;
    std::vector<std::string> bits;
};
// The responses a word's definition gives: binary text per output, empty
// where the definition leaves the response to the test bench's rule.
using Expected = std::vector<std::string>;
using Oracle =
    std::function<void(Expected& out, const Inputs& in, mpfr_rnd_t mode, const std::vector<agtest::Port>& outputs)>;

std::string bitsOf(mpz_srcptr image, int width) {
    std::string text;
    for (int k = width - 1; k >= 0; --k) text += mpz_tstbit(image, static_cast<mp_bitcnt_t>(k)) ? '1' : '0';
    return text;
}

testsupport::IeeeFormat formatOf(const agtest::Port& p) { return {p.w, p.f}; }

// The image of x in the floating-point port: zeros, numbers of the format
// and infinities; empty for anything else.
std::string floatImage(mpfr_srcptr x, const agtest::Port& p) {
    if (mpfr_inf_p(x))
        return std::string(mpfr_signbit(x) ? "1" : "0") + std::string(static_cast<size_t>(p.w), '1') +
               std::string(static_cast<size_t>(p.f), '0');
    Mpz image;
    if (!testsupport::ieeePattern(image, x, formatOf(p))) return "";
    return bitsOf(image, p.w + p.f + 1);
}

// The image of x in the fixed-point port (two's complement when signed);
// empty where x is not on its grid or out of its range.
std::string fixedImage(mpfr_srcptr x, const agtest::Port& p) {
    if (!mpfr_number_p(x)) return "";
    Mpfr scaled(kExact);
    mpfr_mul_2si(scaled, x, p.f, MPFR_RNDN);
    if (!mpfr_integer_p(scaled)) return "";
    Mpz n, limit;
    mpfr_get_z(n, scaled, MPFR_RNDN);
    mpz_ui_pow_ui(limit, 2, static_cast<unsigned long>(p.w - (p.isSigned ? 1 : 0)));
    if (mpz_cmp(n, limit) >= 0) return "";
    mpz_neg(limit, limit);
    if (mpz_cmp(n, p.isSigned ? limit.value : Mpz().value) < 0) return "";
    mpz_fdiv_r_2exp(n, n, static_cast<mp_bitcnt_t>(p.w));  // two's complement: n modulo 2^w
    return bitsOf(n, p.w);
}

// The value of an input's bits.
void inputValue(mpfr_ptr out, const std::string& bits, const agtest::Port& p) {
    if (p.floating) {
        Mpz image;
        mpz_set_str(image, bits.c_str(), 2);
        testsupport::ieeeValue(out, image, formatOf(p));
        return;
    }
    Mpz n;
    mpz_set_str(n, bits.c_str(), 2);
    if (p.isSigned && bits[0] == '1') {
        Mpz wrap;
        mpz_ui_pow_ui(wrap, 2, static_cast<unsigned long>(p.w));
        mpz_sub(n, n, wrap);
    }
    mpfr_set_z_2exp(out, n, -p.f, MPFR_RNDN);  // exact at kExact bits
}

// x clamped into the range of the fixed-point port.
void saturate(mpfr_ptr x, const agtest::Port& p) {
    Mpfr high(kExact), low(kExact);
    mpfr_set_ui_2exp(high, 1, p.w - (p.isSigned ? 1 : 0) - p.f, MPFR_RNDN);
    mpfr_set_si_2exp(low, -1, p.w - 1 - p.f, MPFR_RNDN);
    if (!p.isSigned) mpfr_set_zero(low, 1);
    Mpfr step(2);
    mpfr_set_ui_2exp(step, 1, -p.f, MPFR_RNDN);
    mpfr_sub(high, high, step, MPFR_RNDN);
    if (mpfr_cmp(x, high) > 0) mpfr_set(x, high, MPFR_RNDN);
    if (mpfr_cmp(x, low) < 0) mpfr_set(x, low, MPFR_RNDN);
}

// --- Oracles of the floating-point words

// An exact function of one operand, defined where it gives a number or an
// infinity (`f` returns false where it is undefined).
Oracle exactUnary(bool (*f)(mpfr_ptr, mpfr_srcptr)) {
    return [f](Expected& out, const Inputs& in, mpfr_rnd_t, const std::vector<agtest::Port>& outputs) {
        Mpfr r(kExact);
        out.assign(1, f(r, in.values[0]) ? floatImage(r, outputs[0]) : "");
    };
}

bool absolute(mpfr_ptr r, mpfr_srcptr a) { return !mpfr_nan_p(a) && (mpfr_abs(r, a, MPFR_RNDN), true); }
bool floorOf(mpfr_ptr r, mpfr_srcptr a) { return !mpfr_nan_p(a) && (mpfr_floor(r, a), true); }
bool ceilOf(mpfr_ptr r, mpfr_srcptr a) { return !mpfr_nan_p(a) && (mpfr_ceil(r, a), true); }
bool roundOf(mpfr_ptr r, mpfr_srcptr a) { return !mpfr_nan_p(a) && (mpfr_round(r, a), true); }
// a less its integral part toward zero, of a's sign.
bool fractionOf(mpfr_ptr r, mpfr_srcptr a) { return mpfr_number_p(a) && (mpfr_frac(r, a, MPFR_RNDN), true); }

// The NaN a minimum or maximum of two NaNs gives: sign 0, fraction 1.
std::string canonicalNaN(const agtest::Port& p) {
    return "0" + std::string(static_cast<size_t>(p.w), '1') + std::string(static_cast<size_t>(p.f - 1), '0') + "1";
}

// The input the minimum or maximum of the first two chooses, by value (-0 below
// +0) or by magnitude (of equal magnitudes the positive one for the
// maximum, the negative one for the minimum); one NaN is passed over.
std::string chosen(const Inputs& in, bool max, bool magnitude, const agtest::Port& out) {
    mpfr_srcptr x = in.values[0], y = in.values[1];
    if (mpfr_nan_p(x) && mpfr_nan_p(y)) return canonicalNaN(out);
    if (mpfr_nan_p(x)) return in.bits[1];
    if (mpfr_nan_p(y)) return in.bits[0];
    int c = magnitude ? mpfr_cmpabs(x, y) : mpfr_cmp(x, y);
    // Equal: the sign decides, the positive one ranking above.
    if (c == 0) c = (mpfr_signbit(x) ? 0 : 1) - (mpfr_signbit(y) ? 0 : 1);
    return (c >= 0) == max ? in.bits[0] : in.bits[1];
}

Oracle minMax(bool max, bool magnitude) {
    return [=](Expected& out, const Inputs& in, mpfr_rnd_t, const std::vector<agtest::Port>& outputs) {
        out.assign(1, chosen(in, max, magnitude, outputs[0]));
    };
}

// The select "s" (0 minimum, 1 maximum) between a and b.
Oracle fusedMinMax(bool magnitude) {
    return [=](Expected& out, const Inputs& in, mpfr_rnd_t, const std::vector<agtest::Port>& outputs) {
        out.assign(1, chosen(in, in.bits[2] == "1", magnitude, outputs[0]));
    };
}

// Comparison codes of FPCompare (-2 <, -1 <=, 0 =, 1 >=, 2 >, 3 !=), false
// for every code with a NaN operand; +0 and -0 are equal.
std::string compared(mpfr_srcptr x, mpfr_srcptr y, int code) {
    if (mpfr_nan_p(x) || mpfr_nan_p(y)) return "0";
    const bool less = mpfr_less_p(x, y) != 0, greater = mpfr_greater_p(x, y) != 0;
    const bool holds[] = {less, !greater, !less && !greater, !less, greater, less || greater};
    return holds[code + 2] ? "1" : "0";
}

Oracle comparison(int code) {
    return [=](Expected& out, const Inputs& in, mpfr_rnd_t, const std::vector<agtest::Port>&) {
        out.assign(1, compared(in.values[0], in.values[1], code));
    };
}

// FPCompareFused's select s: 0 <, 1 <=, 2 =, 3 >=, 4 >, 5 !=; 6 and 7
// leave the flag to the core.
void fusedComparison(Expected& out, const Inputs& in, mpfr_rnd_t, const std::vector<agtest::Port>&) {
    const int s = std::stoi(in.bits[2], nullptr, 2);
    out.assign(1, s <= 5 ? compared(in.values[0], in.values[1], s - 2) : "");
}

// Whether the value is not zero (a NaN is not).
void notZero(Expected& out, const Inputs& in, mpfr_rnd_t, const std::vector<agtest::Port>&) {
    out.assign(1, mpfr_zero_p(in.values[0]) ? "0" : "1");
}

// The FPC/IEEE pair of an IEEE value: the sign, the biased exponent
// zero-extended by two bits and the fraction, and the exception word (bit 0
// NaN, bit 1 zero, bit 2 infinity). Of a zero and an infinity the word
// alone is defined, as the test bench takes it, and of a NaN.
void toFPC(Expected& out, const Inputs& in, mpfr_rnd_t, const std::vector<agtest::Port>&) {
    mpfr_srcptr a = in.values[0];
    const std::string& bits = in.bits[0];
    if (mpfr_nan_p(a))
        out = {"", "001"};
    else if (mpfr_zero_p(a))
        out = {"", "010"};
    else if (mpfr_inf_p(a))
        out = {"", "100"};
    else
        out = {bits.substr(0, 1) + "00" + bits.substr(1), "000"};
}

// r = x op y rounded in `mode` at the precision of r, and whether it is a
// normal number of the format (the trees' sums are judged there; beyond the
// normal range the test bench takes infinities and zeros in every mode).
bool roundedNormal(mpfr_ptr r, int (*op)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t), mpfr_srcptr x, mpfr_srcptr y,
                   mpfr_rnd_t mode, const agtest::Port& p) {
    op(r, x, y, mode);
    const testsupport::IeeeFormat f = formatOf(p);
    return mpfr_regular_p(r) && mpfr_get_exp(r) - 1 >= f.emin() && mpfr_get_exp(r) - 1 <= f.bias();
}

// The adder tree's sum of n operands: pairs first, an odd operand carried
// up a level, every sum rounded once in the mode; judged where every sum is
// a normal number.
Oracle treeSum(bool products) {
    return [=](Expected& out, const Inputs& in, mpfr_rnd_t mode, const std::vector<agtest::Port>& outputs) {
        const agtest::Port& p = outputs[0];
        out.assign(1, "");
        for (const Mpfr& v : in.values)
            if (!mpfr_regular_p(v)) return;
        std::vector<Mpfr> level;
        for (size_t k = 0; k < in.values.size(); k += products ? 2 : 1) {
            level.emplace_back(p.f + 1);
            if (!products)
                mpfr_set(level.back(), in.values[k], MPFR_RNDN);  // exact
            else if (!roundedNormal(level.back(), mpfr_mul, in.values[k], in.values[k + 1], mode, p))
                return;
        }
        while (level.size() > 1) {
            std::vector<Mpfr> next;
            for (size_t k = 0; k < level.size(); k += 2) {
                next.emplace_back(p.f + 1);
                if (k + 1 == level.size())
                    mpfr_set(next.back(), level[k], MPFR_RNDN);
                else if (!roundedNormal(next.back(), mpfr_add, level[k], level[k + 1], mode, p))
                    return;
            }
            level = std::move(next);
        }
        out[0] = floatImage(level[0], p);
    };
}

// --- Oracles of the conversions into fixed point and the fixed-point words

// x 2^f cut toward zero onto the output's grid (exact where the grid holds
// every value of the format), clamped into its range; a NaN left to the
// test bench.
void truncatedToFixed(Expected& out, const Inputs& in, mpfr_rnd_t, const std::vector<agtest::Port>& outputs) {
    const agtest::Port& p = outputs[0];
    out.assign(1, "");
    if (mpfr_nan_p(in.values[0])) return;
    Mpfr r(kExact);
    if (mpfr_inf_p(in.values[0])) {
        mpfr_set_si(r, mpfr_signbit(in.values[0]) ? -1 : 1, MPFR_RNDN);
        mpfr_mul_2si(r, r, p.w, MPFR_RNDN);
    } else {
        mpfr_mul_2si(r, in.values[0], p.f, MPFR_RNDN);
        mpfr_trunc(r, r);
        mpfr_div_2si(r, r, p.f, MPFR_RNDN);
    }
    saturate(r, p);
    out[0] = fixedImage(r, p);
}

// a shifted right by s, the bits shifted out dropped: floor(a / 2^s).
void shiftedRight(Expected& out, const Inputs& in, mpfr_rnd_t, const std::vector<agtest::Port>& outputs) {
    Mpfr r(kExact);
    mpfr_div_2ui(r, in.values[0], std::stoul(in.bits[1], nullptr, 2), MPFR_RNDN);
    mpfr_floor(r, r);
    out.assign(1, fixedImage(r, outputs[0]));
}

// The exact product of the two inputs, or of the input and `constant`.
Oracle product(const char* constant = nullptr) {
    return [=](Expected& out, const Inputs& in, mpfr_rnd_t, const std::vector<agtest::Port>& outputs) {
        Mpfr r(kExact), k(kExact);
        if (constant) mpfr_set_str(k, constant, 10, MPFR_RNDN);
        mpfr_mul(r, in.values[0], constant ? k.value : in.values[1].value, MPFR_RNDN);
        out.assign(1, fixedImage(r, outputs[0]));
    };
}

// The fixed-point multi-function unit's result R and flag F.
void multiFunction(Expected& out, const Inputs& in, mpfr_rnd_t, const std::vector<agtest::Port>& outputs) {
    const int w = outputs[0].w;
    const auto integer = [&](size_t k) { return static_cast<std::int64_t>(mpfr_get_si(in.values[k], MPFR_RNDN)); };
    const testsupport::MultiFunctionResult r = testsupport::fixedMultiFunction(
        w, integer(0), integer(1), integer(2), static_cast<int>(integer(3)), static_cast<int>(integer(4)));
    Mpfr result(64);
    mpfr_set_si(result, static_cast<long>(r.result), MPFR_RNDN);
    out = {fixedImage(result, outputs[0]), r.flag ? "1" : "0"};
}

// --- The words

enum class Formats { kHalfAndSingle, kHalf, kNone };

struct Word {
    const char* command;  // %E and %F the format's
    Formats formats;
    Oracle oracle;
    int defaultMode;       // the mode of the default run; -1 every directed one
    unsigned modes = 0xF;  // the modes the word builds, one bit each
    int judged = 100;      // responses the oracle defines, at least
    const char* tests = "-randomTests -specialCaseTests";
    int vectors = 300;
};

const Word kWords[] = {
    {"FPAbs %E %F", Formats::kHalfAndSingle, exactUnary(absolute), 1},
    {"FPFloor %E %F", Formats::kHalfAndSingle, exactUnary(floorOf), 2},
    {"FPCeil %E %F", Formats::kHalfAndSingle, exactUnary(ceilOf), 3},
    {"FPRound %E %F", Formats::kHalfAndSingle, exactUnary(roundOf), 1},
    {"FPFrac %E %F", Formats::kHalfAndSingle, exactUnary(fractionOf), 2},
    {"FPMin %E %F", Formats::kHalfAndSingle, minMax(false, false), 3},
    {"FPMax %E %F", Formats::kHalfAndSingle, minMax(true, false), 1},
    {"FPMinAbs %E %F", Formats::kHalfAndSingle, minMax(false, true), 2},
    {"FPMaxAbs %E %F", Formats::kHalfAndSingle, minMax(true, true), 3},
    {"FPMinMaxFused %E %F", Formats::kHalfAndSingle, fusedMinMax(false), 1},
    {"FPMinMaxAbsFused %E %F", Formats::kHalfAndSingle, fusedMinMax(true), 2},
    {"FPCompare %E %F -2", Formats::kHalfAndSingle, comparison(-2), 3},
    {"FPCompare %E %F 3", Formats::kHalfAndSingle, comparison(3), 1},
    {"FPCompareFused %E %F", Formats::kHalfAndSingle, fusedComparison, 2},
    {"FPToFPCIEEE %E %F", Formats::kHalfAndSingle, toFPC, 3},
    {"FPToBool %E %F", Formats::kHalfAndSingle, notZero, 1},
    // Sums and products rounded in the mode: the two-input tree in every
    // directed mode by default.
    {"FPAddTreeFPCIEEE %E %F 2", Formats::kHalfAndSingle, treeSum(false), -1, 0xF, 500, "-randomTests", 1000},
    {"FPAddTreeFPCIEEE %E %F 3", Formats::kHalfAndSingle, treeSum(false), 2, 0xF, 100, "-randomTests"},
    {"FPDotProductFPCIEEE %E %F 1", Formats::kHalfAndSingle, treeSum(true), 3, 0xF, 100, "-randomTests"},
    {"FPDotProductFPCIEEE %E %F 2", Formats::kHalfAndSingle, treeSum(true), 1, 0xF, 100, "-randomTests"},
    // Truncation, toward zero alone; a grid that holds every half-precision
    // number, in every mode.
    {"FPToFXPExpert %E %F 16 8 1 0", Formats::kHalfAndSingle, truncatedToFixed, 3, 1u << 3},
    {"FPToFXP %E %F 48 24 1", Formats::kHalf, truncatedToFixed, 2},
    {"RightShiftNoSticky 16 15 1", Formats::kNone, shiftedRight, 3, 0xF, 100, "-randomTests"},
    {"RightShiftNoSticky 32 31 0", Formats::kNone, shiftedRight, 1, 0xF, 100, "-randomTests"},
    {"FXPFusedMultiFunction 16", Formats::kNone, multiFunction, 2, 0xF, 100, "-randomTests"},
    // Products that keep every fraction bit.
    {"FXPTruncMult 8 8 16", Formats::kNone, product(), 3, 0xF, 100, "-randomTests"},
    {"FXPTruncMultSigned 8 8 15", Formats::kNone, product(), 1, 0xF, 100, "-randomTests"},
    {"FXPTruncMultExpert 8 4 1 8 4 1 16", Formats::kNone, product(), 2, 0xF, 100, "-randomTests"},
    {"FXPConstMult 8 3 16", Formats::kNone, product("3"), 3, 0xF, 100, "-randomTests"},
    {"FXPConstMultSigned 8 -0.75 16", Formats::kNone, product("-0.75"), 1, 0xF, 100, "-randomTests"},
    {"FXPConstMultExpert 16 8 1 2.5 25", Formats::kNone, product("2.5"), 2, 0xF, 100, "-randomTests"},
    {"FXPConstMultExpert2 16 8 1 2.5 25 0 -1", Formats::kNone, product("2.5"), 3, 0xF, 100, "-randomTests"},
};

struct Format {
    int wE, wF;
};

struct Case {
    const Word* word;
    std::string command;
};

std::string instantiate(std::string words, Format f) {
    for (const auto& [key, value] : {std::pair<std::string, int>{"%E", f.wE}, {"%F", f.wF}})
        for (size_t at; (at = words.find(key)) != std::string::npos;) words.replace(at, 2, std::to_string(value));
    return words;
}

std::vector<Case> cases() {
    std::vector<Case> out;
    for (const Word& w : kWords) {
        std::vector<Format> formats;
        if (w.formats == Formats::kNone) formats = {{0, 0}};
        if (w.formats != Formats::kNone) formats.push_back({5, 10});
        if (w.formats == Formats::kHalfAndSingle) formats.push_back({8, 23});
        for (const Format f : formats) out.push_back({&w, instantiate(w.command, f)});
    }
    return out;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.command; }

// The long form, labelled slow: every mode the word builds.
bool longForm() { return std::getenv("ARITHGEN_ROUNDING_FULL") != nullptr; }

class RoundingModes : public ::testing::TestWithParam<Case> {};

TEST_P(RoundingModes, GhdlResponsesAreTheWordsDefinitionInEachMode) {
    static const char* const kStated[] = {"RNE", "RD", "RU", "RZ"};
    static const mpfr_rnd_t kMpfr[] = {MPFR_RNDN, MPFR_RNDD, MPFR_RNDU, MPFR_RNDZ};
    const Word& word = *GetParam().word;
    const std::string& command = GetParam().command;
    for (int mode = 0; mode <= 3; ++mode) {
        if (!(word.modes >> mode & 1)) continue;
        const bool directedDefault = word.defaultMode < 0 && mode > 0;
        if (!longForm() && mode != word.defaultMode && !directedDefault) continue;
        const std::string label = command + " -roundType " + std::to_string(mode);
        testsupport::TempDir dir;
        agtest::GhdlRun run;
        agtest::runThroughGhdl(dir.path(),
                               "-correctRounding -roundType " + std::to_string(mode) + " -testbench " +
                                   std::to_string(word.vectors) + " " + word.tests,
                               command, static_cast<size_t>(word.vectors), run);
        if (HasFatalFailure()) return;
        EXPECT_NE(std::string::npos, run.report.find(std::string("@rounding ") + kStated[mode] + "@")) << label;
        EXPECT_NE(std::string::npos, run.simulation.find(" 0 mismatches")) << label << "\n" << run.simulation;
        Inputs in;
        for (size_t k = 0; k < run.inputs.size(); ++k) in.values.emplace_back(kExact);
        in.bits.resize(run.inputs.size());
        int judged = 0, wrong = 0;
        Expected expected;
        for (size_t v = 0; v < run.stimuli.size(); ++v) {
            for (size_t k = 0; k < run.inputs.size(); ++k) {
                in.bits[k] = run.stimuli[v][k + 2];
                inputValue(in.values[k], in.bits[k], run.inputs[k]);
            }
            word.oracle(expected, in, kMpfr[mode], run.outputs);
            bool defined = false;
            for (size_t k = 0; k < run.outputs.size(); ++k) {
                if (expected[k].empty()) continue;
                defined = true;
                if (expected[k] != run.responses[v][k + 2] && ++wrong <= 5) {
                    std::string operands;
                    for (const std::string& b : in.bits) operands += " " + b;
                    ADD_FAILURE() << label << " of" << operands << ": output " << k << " " << run.responses[v][k + 2]
                                  << " where the definition gives " << expected[k];
                }
            }
            judged += defined;
        }
        std::printf("%s: %zu vectors, %d judged\n", label.c_str(), run.stimuli.size(), judged);
        EXPECT_EQ(0, wrong) << label << ": of " << judged;
        EXPECT_GE(judged, word.judged) << label;
    }
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.command;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Words, RoundingModes, ::testing::ValuesIn(cases()), caseName);

}  // namespace
