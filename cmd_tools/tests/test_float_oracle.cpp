// The floating-point words end to end against an oracle of their own: each
// core and its test bench generated with random, special and hand-picked
// vectors, the test bench run by GHDL (and passed), and every response GHDL
// gives read back and compared with the function computed here from the
// stimulus with MPFR (not with the generators' reference models), within
// the accuracy the word's operator class states. The port formats are those
// the program reports.
#include <mpfr.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opmath/framework/accuracy.h>
#include <opmath/trig/hw_fp_arccospi.h>
#include <opmath/trig/hw_fp_arcsinpi.h>
#include <opmath/trig/hw_fp_arctanpi.h>
#include <opmath/trig/hw_fp_cotpix.h>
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
    // A bound of the word's own in place of `accuracy`: the error allowed
    // for the result `got` of the inputs, `report` the generation's report.
    std::function<void(mpfr_ptr allowed, const std::vector<Mpfr>& in, mpfr_srcptr exact, mpfr_srcptr got, Format f,
                       const std::string& report)>
        bound = nullptr;
    // The "@error" line the report must hold, or empty.
    std::string stated = {};
};

void PrintTo(const Word& w, std::ostream* os) { *os << w.command << " " << w.format.wE << " " << w.format.wF; }

// The reduction is faithful: within an ulp of the turn.
const auto kFaithful = [](Format) { return opmath::Accuracy{1.0, 0}; };

const Word kWords[] = {
    {"FPRangeReduction %E %F", {5, 10}, turn, kFaithful},
    {"FPRangeReduction %E %F", {8, 23}, turn, kFaithful},
    {"FPRangeReduction %E %F", {11, 52}, turn, kFaithful},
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

// --- Cores that round a value within a stated error of the exact result:
// their test benches accept that range, the oracle judges by the header's
// bound, the test's own statement of it.

// The unit in the last place of the larger of |a| and |b|, at least that of
// the smallest normal binade of f, times 2^scale, added to `out`.
void addLastPlace(mpfr_ptr out, mpfr_srcptr a, mpfr_srcptr b, Format f, long scale) {
    long binade = 2 - (1L << (f.wE - 1));
    for (mpfr_srcptr v : {a, b})
        if (mpfr_regular_p(v)) binade = std::max<long>(binade, mpfr_get_exp(v) - 1);
    Mpfr unit(2);
    mpfr_set_ui_2exp(unit, 1, binade - f.wF + scale, MPFR_RNDN);
    mpfr_add(out, out, unit, MPFR_RNDN);
}

// A fused Horner word's polynomials (one, or two behind the select) and
// tuning: the plain words' g 0 and maxInExp 0 (|x| < 2), maxCS 32.
struct Horner {
    bool restricted;
    std::vector<std::vector<const char*>> polynomials;
    int guardBits = 0, maxInExp = 0, maxCS = 32;

    std::vector<Mpfr> coefficients(size_t p) const {
        std::vector<Mpfr> a;
        for (const char* text : polynomials[p]) mpfr_set_str(a.emplace_back(100), text, 10, MPFR_RNDN);
        return a;
    }
    int degree() const { return static_cast<int>(polynomials[0].size()) - 1; }
    // The largest MPFR exponent of a_i over the polynomials.
    long largest(int i) const {
        long e = LONG_MIN;
        for (size_t p = 0; p < polynomials.size(); ++p)
            e = std::max<long>(e, mpfr_get_exp(coefficients(p)[static_cast<size_t>(i)].value));
        return e;
    }
};

// p(x) of the selected polynomial; in the restricted form NaN for a finite
// x from 2^(maxInExp + 1) up and for a value outside the window the header
// states, from 2^E0 up, negative, or with maxCS below the grid's g + wF +
// d + 3 bits below 2^(E0 - maxCS).
Oracle hornerValue(Horner h, Format f) {
    return [h, f](std::vector<Mpfr>& out, const std::vector<Mpfr>& in) {
        const std::vector<Mpfr> a = h.coefficients(in.size() > 1 ? mpfr_get_ui(in[1], MPFR_RNDZ) : 0);
        mpfr_srcptr x = in[0];
        const mpfr_ptr p = out[0];
        mpfr_set(p, a.back(), MPFR_RNDN);
        for (size_t i = a.size() - 1; i-- > 0;) {
            mpfr_mul(p, p, x, MPFR_RNDN);
            mpfr_add(p, p, a[i], MPFR_RNDN);
        }
        if (!h.restricted) return;
        const long e0 = h.largest(0);
        const long gridBits = h.guardBits + f.wF + h.degree() + 3;
        const bool beyond = mpfr_regular_p(x) && mpfr_get_exp(x) - 1 > h.maxInExp;
        const bool outside = mpfr_regular_p(p) && (mpfr_sgn(p) < 0 || mpfr_get_exp(p) > e0 ||
                                                   (h.maxCS < gridBits && mpfr_get_exp(p) <= e0 - h.maxCS));
        if (beyond || outside) mpfr_set_nan(p);
    };
}

// Half an ulp and 2^(E0 - g - wF - 1), restricted; half an ulp and
// 2^(m - wF + d - 1 + d max(0, E)), m the smaller of M0 and Md, otherwise.
void hornerBound(const Horner& h, mpfr_ptr allowed, const std::vector<Mpfr>& in, mpfr_srcptr exact, mpfr_srcptr got,
                 Format f) {
    mpfr_set_zero(allowed, 1);
    addLastPlace(allowed, exact, got, f, -1);
    const int d = h.degree();
    const long e = mpfr_regular_p(in[0]) ? std::max<long>(0, mpfr_get_exp(in[0]) - 1) : 0;
    const long unit = h.restricted ? h.largest(0) - h.guardBits - f.wF - 1
                                   : std::min(h.largest(0), h.largest(d)) - f.wF + d - 1 + d * e;
    Mpfr term(2);
    mpfr_set_ui_2exp(term, 1, unit, MPFR_RNDN);
    mpfr_add(allowed, allowed, term, MPFR_RNDN);
}

// The operands as the FPC forms read them: subnormals as zeros.
void readAsFPC(mpfr_ptr out, mpfr_srcptr x, Format f) {
    mpfr_set(out, x, MPFR_RNDN);
    if (mpfr_regular_p(x) && mpfr_get_exp(x) < 2 - (1L << (f.wE - 1))) mpfr_set_zero(out, mpfr_signbit(x) ? -1 : 1);
}

// The products of the operand pairs as the multipliers read them, each
// rounded to nearest at `precision` bits (exact at 2 wF + 2).
std::vector<Mpfr> productsOf(const std::vector<Mpfr>& in, Format f, mpfr_prec_t precision) {
    std::vector<Mpfr> products;
    Mpfr x(f.wF + 1), y(f.wF + 1);
    for (size_t i = 0; i + 1 < in.size(); i += 2) {
        readAsFPC(x, in[i], f);
        readAsFPC(y, in[i + 1], f);
        mpfr_mul(products.emplace_back(precision), x, y, MPFR_RNDN);
    }
    return products;
}

// The exact dot product of the operands as the multipliers read them.
void dotProduct(std::vector<Mpfr>& out, const std::vector<Mpfr>& in, Format f) {
    std::vector<Mpfr> products = productsOf(in, f, 2 * f.wF + 2);
    std::vector<mpfr_ptr> terms;
    for (Mpfr& p : products) terms.push_back(p);
    mpfr_sum(out[0], terms.data(), terms.size(), MPFR_RNDN);
}

// The FPC/IEEE form by its definition: every product and every sum of the
// tree's pairs rounded to nearest at wF + 1 bits, then zeros below the
// normal range and infinities beyond it.
void roundedDotProduct(std::vector<Mpfr>& out, const std::vector<Mpfr>& in, Format f) {
    std::vector<Mpfr> level = productsOf(in, f, f.wF + 1);
    while (level.size() > 1) {
        std::vector<Mpfr> next;
        for (size_t i = 0; i < level.size(); i += 2) {
            next.push_back(level[i]);
            if (i + 1 < level.size()) mpfr_add(next.back(), level[i], level[i + 1], MPFR_RNDN);
        }
        level = next;
    }
    const mpfr_ptr r = out[0];
    mpfr_set(r, level[0], MPFR_RNDN);
    const long bias = (1L << (f.wE - 1)) - 1;
    if (mpfr_regular_p(r) && mpfr_get_exp(r) - 1 > bias) mpfr_set_inf(r, mpfr_sgn(r));
    if (mpfr_regular_p(r) && mpfr_get_exp(r) - 1 < 1 - bias) mpfr_set_zero(r, mpfr_sgn(r));
}

// The explicit form's error before its final rounding for `products`
// products to nearest in one binade, summed in a balanced tree below its
// first normalisation: half a unit for each product and, for each sum of
// level l (which gains l bits of headroom), 2^-l units, in units in the
// last place of the products' binade.
double explicitDotUnits(int products) {
    double units = 0.5 * products;
    for (int n = products, level = 1; n > 1; n = (n + 1) / 2, ++level) units += (n / 2) * std::ldexp(1.0, -level);
    return units;
}

// The explicit form of three products: half an ulp of its final rounding
// and explicitDotUnits(3) units in the last place of the largest product
// rounded.
void explicitDotBound(mpfr_ptr allowed, const std::vector<Mpfr>& in, mpfr_srcptr exact, mpfr_srcptr got, Format f,
                      const std::string&) {
    const double units = explicitDotUnits(3);
    long largest = LONG_MIN;
    for (const Mpfr& product : productsOf(in, f, f.wF + 1))
        if (mpfr_regular_p(product.value)) largest = std::max<long>(largest, mpfr_get_exp(product.value) - 1);
    mpfr_set_zero(allowed, 1);
    addLastPlace(allowed, exact, got, f, -1);
    if (largest == LONG_MIN) return;
    Mpfr term(64);
    mpfr_set_d(term, units, MPFR_RNDN);
    mpfr_mul_2si(term, term, largest - f.wF, MPFR_RNDN);
    mpfr_add(allowed, allowed, term, MPFR_RNDN);
}

std::vector<Word> boundedWords() {
    const Horner restricted{true, {{"1", "0.5", "0.25"}}};
    const Horner general{false, {{"1", "0.5", "0.25"}}};
    const Horner restrictedTwo{true, {{"1", "0.5", "0.25"}, {"2", "0.75", "0.125"}}};
    const Horner degreeThree{false, {{"0.75", "-0.375", "1.5", "0.25"}}};
    struct Row {
        const char* command;
        Horner horner;
        const char* options;
    };
    // The restricted words within |x| < 1, where p(x) stays inside the
    // window.
    const Row horners[] = {
        {"FPFusedHorner %E %F 1 2 1 0.5 0.25", restricted, "-expRange -24 -1"},
        {"FPFusedHorner %E %F 0 2 1 0.5 0.25", general, ""},
        {"FPFusedHorner %E %F 0 3 0.75 -0.375 1.5 0.25", degreeThree, ""},
        {"FPFusedHornerMulti %E %F 1 2 2 1 0.5 0.25 2 0.75 0.125", restrictedTwo, "-expRange -24 -1"},
    };
    std::vector<Word> out;
    for (const Format f : {Format{5, 10}, Format{8, 23}, Format{11, 52}}) {
        for (const Row& r : horners) {
            // Results below the normal range are zeros.
            Word w{r.command, f, hornerValue(r.horner, f), nullptr, r.options, true};
            w.bound = [h = r.horner](mpfr_ptr allowed, const std::vector<Mpfr>& in, mpfr_srcptr exact, mpfr_srcptr got,
                                     Format of, const std::string&) { hornerBound(h, allowed, in, exact, got, of); };
            out.push_back(w);
        }
        Word fpc{"FPDotProductFPC %E %F 3",
                 f,
                 [f](std::vector<Mpfr>& o, const std::vector<Mpfr>& in) { dotProduct(o, in, f); },
                 nullptr,
                 "",
                 true};
        fpc.bound = explicitDotBound;
        char stated[32];
        std::snprintf(stated, sizeof stated, "@error %.2f@", explicitDotUnits(3));
        fpc.stated = stated;
        out.push_back(fpc);
        Word ieee{"FPDotProductFPCIEEE %E %F 3", f,
                  [f](std::vector<Mpfr>& o, const std::vector<Mpfr>& in) { roundedDotProduct(o, in, f); }, nullptr};
        ieee.bound = [](mpfr_ptr allowed, const std::vector<Mpfr>&, mpfr_srcptr, mpfr_srcptr, Format,
                        const std::string&) { mpfr_set_zero(allowed, 1); };
        out.push_back(ieee);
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
                  double& worst, mpfr_srcptr bound = nullptr) {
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
    if (bound) mpfr_set(allowed, bound, MPFR_RNDN);
    mpfr_sub(error, got, exact, MPFR_RNDN);
    mpfr_abs(error, error, MPFR_RNDN);
    Mpfr share(64);
    if (!mpfr_zero_p(allowed)) {
        mpfr_div(share, error, allowed, MPFR_RNDN);
        worst = std::max(worst, mpfr_get_d(share, MPFR_RNDN));
    }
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
    // The test bench accepts what the oracle does.
    EXPECT_NE(std::string::npos, run.simulation.find(" 0 mismatches")) << command << "\n" << run.simulation;
    if (!word.stated.empty()) {
        EXPECT_NE(std::string::npos, run.report.find(word.stated)) << command << "\n" << run.report;
    }
    const std::vector<agtest::Port>& inputs = run.inputs;
    const std::vector<agtest::Port>& outputs = run.outputs;
    const auto& stimuli = run.stimuli;
    const auto& responses = run.responses;

    std::vector<Mpfr> in, exact;
    for (size_t k = 0; k < inputs.size(); ++k) in.emplace_back(kPrecision);
    for (size_t k = 0; k < outputs.size(); ++k) exact.emplace_back(kPrecision);
    const opmath::Accuracy accuracy = word.accuracy ? word.accuracy(word.format) : opmath::Accuracy{0};
    Mpfr got(kPrecision), allowed(kPrecision);
    int failures = 0;
    double worst = 0;
    for (size_t v = 0; v < stimuli.size(); ++v) {
        ASSERT_EQ(stimuli[v].size(), inputs.size() + 2);
        ASSERT_EQ(responses[v].size(), outputs.size() + 2);
        // A fixed-point input (a polynomial select) is an unsigned integer.
        for (size_t k = 0; k < inputs.size(); ++k)
            if (inputs[k].floating)
                agtest::ieeeValue(in[k], stimuli[v][k + 2], inputs[k].w, inputs[k].f);
            else
                mpfr_set_str(in[k], stimuli[v][k + 2].c_str(), 2, MPFR_RNDN);
        word.oracle(exact, in);
        for (size_t k = 0; k < outputs.size(); ++k) {
            agtest::ieeeValue(got, responses[v][k + 2], outputs[k].w, outputs[k].f);
            const Format of{outputs[k].w, outputs[k].f};
            if (word.bound) word.bound(allowed, in, exact[k], got, of, run.report);
            const std::string why =
                judge(got, exact[k], of, accuracy, word.flushes, worst, word.bound ? allowed.value : nullptr);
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
INSTANTIATE_TEST_SUITE_P(Bounded, FloatWordOracle, ::testing::ValuesIn(boundedWords()), wordName);

}  // namespace
