// The CORDIC cores: the exploration's failure counts and chosen parameters
// against the plain MPFR evaluation of its definition; atan2 and the
// magnitude over the exploration's own grid and random points of every
// quadrant, within the error the exploration promised, signed and unsigned,
// with and without the angle tables, from 8 to 32 bits; sine and cosine and
// the rotation against MPFR; the axis results, the port counts, the
// reference model and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <testsupport/random.h>
#include <unitcore/device.h>

#include "fixed/cordic_reference.h"
#include "fixed/fixed_harness.h"
#include "opmath/fixed/hw_fxp_atan2.h"

namespace {

using optest::FixedUnit;
using optest::PortFormat;

// Gathers the settings a core is constructed with. A lutInputs of 0 leaves the width of the angle
// tables to the model's device, so with tables on and no device the core is refused. The
// iterations argument stays 0 except in the refusal test, which passes 2 to make the exploration
// fail.
constructConfigStruct config(int function, bool tables, int lutInputs = 0, bool gain = false, int iterations = 0) {
    constructConfigStruct c;
    c.function = function;
    c.gainCompensation = gain ? 1 : 0;
    c.iterations = iterations;
    c.useTables = tables ? 1 : 0;
    c.lutInputs = lutInputs;
    return c;
}

// One setting for the exploration tests: the output has E bits with F fraction bits, the input E
// bits and no fraction. L is the number of table inputs; it is filled in even where tables is
// false, because the search test derives its starting point from it either way.
struct ModelRow {
    int E, F;
    bool isSigned, tables;
    int L;
};

// A variable that is set but empty counts as not set, so the long run needs a non-empty value.
bool fullRun() {
    const char* full = std::getenv("OPMATH_CORDIC_FULL");
    return full && *full;
}

// The default run takes the first three; the full run all, with 32 bits.
const ModelRow kModelRows[] = {{8, 6, false, false, 6},   {9, 6, true, false, 6},    {10, 8, false, true, 6},
                               {11, 8, true, true, 4},    {12, 10, false, true, 12}, {13, 10, true, false, 3},
                               {32, 30, false, false, 6}, {32, 29, true, true, 6}};

// The two 32-bit rows have to stay last in kModelRows, since they are left out by shortening the
// count: a full run takes 8 - 2 = 6 rows without them and 8 with them. In the default run withWide
// changes nothing and the rows with E 8, 9 and 10 are taken.
std::vector<ModelRow> modelRows(bool withWide) {
    const std::size_t count = fullRun() ? std::size(kModelRows) - (withWide ? 0 : 2) : 3;
    return std::vector<ModelRow>(kModelRows, kModelRows + count);
}

// The exploration's error counts equal the plain evaluation's, over the
// parameters a search visits and beyond.
TEST(CordicExploration, FailureCountsMatchThePlainEvaluation) {
    const bool full = fullRun();
    for (const ModelRow& r : modelRows(false)) {
        SCOPED_TRACE("E " + std::to_string(r.E) + (r.isSigned ? " signed" : "") + (r.tables ? " tables" : ""));
        DMFxPAtan2 g(FixedPoint(r.E, 0, r.isSigned), FixedPoint(r.E, r.F, r.isSigned), config(0, r.tables, r.L));
        // The plain model gets the same w = E - 1 that is passed to the core's count below; the
        // two counts are comparable only while these agree.
        const optest::CordicModelSetting s{r.E - 1, r.F, r.isSigned, r.tables, r.L};
        // The precisions are negative exponents of two, scaled with the width. For E = 8 and F = 6
        // the default run tries p = -16 and -8, a = 2 (passed as the exponent -(2 + 6) = -8) and n
        // = 4 and 8, which makes 4 comparisons; the full run makes 4 * 3 * 4 = 48 per row.
        const std::vector<int> ps =
            full ? std::vector<int>{-(2 * r.E) - 4, -(2 * r.E), -r.E, -r.E / 2} : std::vector<int>{-(2 * r.E), -r.E};
        const std::vector<int> as = full ? std::vector<int>{0, 2, 4} : std::vector<int>{2};
        const std::vector<int> ns = full ? std::vector<int>{2, r.E / 2, r.E, r.E + 3} : std::vector<int>{r.E / 2, r.E};
        for (int p : ps)
            for (int a : as)
                for (int n : ns) {
                    // What the core prints is captured and dropped. Each capture has to be ended
                    // before the next begins, as googletest allows one capture of standard output
                    // at a time, so the pair encloses just the one call.
                    testing::internal::CaptureStdout();
                    const int fast = g.dseErrorCordicAtan2(s.w, p, -(a + r.F), n);
                    testing::internal::GetCapturedStdout();
                    EXPECT_EQ(fast, optest::plainCordicFailures(s, p, -(a + r.F), n)) << p << " " << a << " " << n;
                }
    }
}

// The search's result equals the plain search on the plain evaluation.
TEST(CordicExploration, ChosenParametersMatchThePlainSearch) {
    for (const ModelRow& r : modelRows(true)) {
        SCOPED_TRACE("E " + std::to_string(r.E) + (r.isSigned ? " signed" : "") + (r.tables ? " tables" : ""));
        const int W = r.E, E = r.E;
        DMFxPAtan2 g(FixedPoint(W, 0, r.isSigned), FixedPoint(E, r.F, r.isSigned), config(0, r.tables, r.L));
        // Both searches must start from the same point, or they could settle on different
        // parameters. For E = W = 8 unsigned with L = 6 it is p = 1 - 8 - 8 = -15, a = 8 / 6 + 3 =
        // 4 and n = 8; for E = 9 signed it is p = -16, a = 8 / 6 + 3 = 4 and n = 8.
        const int pStart = r.isSigned ? 2 - E - W : 1 - E - W;
        const int aStart = (r.isSigned ? (E - 1) / r.L : E / r.L) + 3;
        const int nStart = r.isSigned ? E - 1 : E;
        testing::internal::CaptureStdout();
        const cordicStruct found = g.dseCordicAtan2({pStart, aStart, nStart, E - 1});
        testing::internal::GetCapturedStdout();
        const optest::PlainSearch plain =
            optest::plainCordicSearch({E - 1, r.F, r.isSigned, r.tables, r.L}, pStart, aStart, nStart, true);
        EXPECT_EQ(found.p, plain.p);
        EXPECT_EQ(found.a, plain.a);
        EXPECT_EQ(found.n, plain.n);
        // The width is an input of the search, not a result: it must come back as it went in.
        EXPECT_EQ(found.w, E - 1);
    }
}

// The step is minus the number of decimal digits, held at -5 from five digits on. The rows sit on
// both sides of each change, such as 99 with -2 and 100 with -3, and 123456789 shows the limit.
TEST(CordicExploration, StepsByTheDigitsOfTheFailureCount) {
    const std::pair<int, int> rows[] = {{1, -1},   {9, -1},    {10, -2},   {99, -2},    {100, -3},
                                        {999, -3}, {1000, -4}, {9999, -4}, {10000, -5}, {123456789, -5}};
    for (const auto& [failures, step] : rows) EXPECT_EQ(DMFxPAtan2::mppDecrement(failures), step) << failures;
}

// --- The datapaths.

int randomPoints() {
    // The number of random draws for each parameter set, on top of the fixed points; the atan2 and
    // the rotation tests share it.
    const char* full = std::getenv("OPMATH_CORDIC_FULL");
    return full && *full ? 20000 : 1500;
}

// A core in a unit with the device's LUT width, decomposed (its trace on
// standard output swallowed); `second` receives the second output's net.
struct CordicUnit {
    std::unique_ptr<FixedUnit> unit;
    CNet* second = nullptr;

    // The outputs for the input patterns.
    std::pair<mpz_class, mpz_class> run(const std::vector<mpz_class>& in) {
        // The order matters: unit->run sets the inputs and executes the model, and only then does
        // the second net hold the value that belongs to them. Without a second output, as for
        // function 0, the second of the pair stays zero.
        const mpz_class first = unit->run(in);
        mpz_class other;
        if (second) unit->fx.get(second, other.get_mpz_t());
        return {first, other};
    }
};

// Wires up the ports that `function` asks for, sets the device and decomposes, so the caller can
// run patterns at once. The second output takes the format of the first unless secondFormat is
// given, which the magnitude needs because its width and sign differ from the angle's.
CordicUnit cordicUnit(const FixedPoint& in, const FixedPoint& out, const constructConfigStruct& c,
                      const FixedPoint* secondFormat = nullptr) {
    // Functions 0 and 1 take x and y, function 2 takes the angle alone, and function 3 takes x, y
    // and the angle.
    const int inputs = c.function <= 1 ? 2 : c.function == 2 ? 1 : 3;
    std::vector<PortFormat> ports(inputs, PortFormat::fixed(in.width(), in.fraction(), in.sign()));
    // The rotation's angle is one bit wider than x and y and signed in every case. For a width of
    // 16 it has 17 bits with 14 fraction bits, which covers [-4, 4) and so a full turn from -pi to
    // pi.
    if (c.function == 3) ports[2] = PortFormat::fixed(in.width() + 1, in.width() - 2, true);
    CordicUnit u{std::make_unique<FixedUnit>(new DMFxPAtan2(in, out, c), ports,
                                             PortFormat::fixed(out.width(), out.fraction(), out.sign()))};
    // FixedUnit connects output 0 only, so the second output is connected and given its format
    // here. This has to precede decompose(), which builds the netlist from the ports as they then
    // stand.
    if (c.function != 0) {
        u.second = new CNet(&u.unit->fx.model);
        CFuncUnit::Port& port = u.unit->unit->getOutPort(1);
        port.connect(u.second);
        const FixedPoint& f = secondFormat ? *secondFormat : out;
        port.setFixedPoint(f.sign(), f.width(), f.fraction());
    }
    u.unit->fx.options.setDevice(DeviceFactory::GetDevice("Opalon V", "Opalon V GX", "fast", "Auto"));
    testing::internal::CaptureStdout();
    u.unit->decompose();
    testing::internal::GetCapturedStdout();
    return u;
}

// E is the width of both the inputs and the angle. The fraction bits follow from it and the sign
// inside the test, so a case cannot ask for formats that contradict each other.
struct Atan2Case {
    int E;
    bool isSigned, tables, magnitude;
    bool gain = false;        // the magnitude's gain compensated
    bool narrowPort = false;  // the compensated magnitude on F + 2 bits, not F + 3
};

std::string describe(const Atan2Case& c) {
    return "atan2 E " + std::to_string(c.E) + (c.isSigned ? " signed" : " unsigned") + (c.tables ? " tables" : "") +
           (c.magnitude ? " with magnitude" : "") + (c.gain ? " compensated" : "") +
           (c.narrowPort ? " on F + 2 bits" : "");
}

// The angle's error bound after the output's rounding: the model's bound on
// the angle before it (2^-F unsigned, 2^-(F+1) signed) and half a unit of
// the rounding; with tables the unsigned model already rounds.
double angleBound(const Atan2Case& c) { return c.isSigned ? 1.0 : c.tables ? 1.0 : 1.5; }

class CordicAtan2 : public testing::TestWithParam<Atan2Case> {};

// Runs each point through the netlist and compares the integer read back with the MPFR result
// scaled by 2^F, so that errors come out in units of the output's last place. The angle and, where
// asked for, the length are checked from the same run.
TEST_P(CordicAtan2, WithinTheExplorationsBound) {
    const Atan2Case c = GetParam();
    SCOPED_TRACE(describe(c));
    // The angle keeps two integer bits unsigned and three signed, sign included, so pi fits. For E
    // = 16 signed this gives F = 13, a range of [-4, 4) and w = 15.
    const int s = c.isSigned ? 1 : 0, E = c.E, F = E - 2 - s, W = E, w = E - 1;
    // The length's port: the documented F + 3 bits, or the F + 2 bits a
    // compensated length needs.
    const FixedPoint magFormat(c.narrowPort ? F + 2 : F + 3, F, false);
    CordicUnit u = cordicUnit(FixedPoint(W, 0, c.isSigned), FixedPoint(E, F, c.isSigned),
                              config(c.magnitude ? 1 : 0, c.tables, c.tables ? 6 : 0, c.gain), &magFormat);
    // The ports are declared without a fraction, yet the core reads them as [0, 2) or [-2, 2). The
    // angle depends on the ratio of y to x alone, but the length needs this scale. At most it is 2
    // * sqrt(2), about 2.83, which fits two integer bits; with the gain it reaches about 4.66 and
    // needs three.
    const int fin = W - s - 1;  // the input's fraction as the core reads it
    // The grid of the exploration and random points (of every quadrant for
    // a signed input).
    std::vector<std::pair<mpz_class, mpz_class>> points;
    // The grid is dense near the axes and thin elsewhere. With w of 10 or more, C = 1024, I = 128
    // and M = 4: the rows i = 0 to 4 take 1024 values of j, the rows 5 to 127 take 128 and the
    // rest take 4, in total 5120 + 15744 + 3584 = 24448 points. The shift fin + 1 - w is 1
    // unsigned and 0 signed.
    const long C = 1L << std::min(w, 10), I = 1L << std::min(w, 7), M = 1L << std::min(w, 2);
    for (long i = 0; i < C; ++i)
        for (long j = 0; j < (i <= M ? C : i < I ? I : M); ++j)
            points.emplace_back(mpz_class(i) << (fin + 1 - w), mpz_class(j) << (fin + 1 - w));
    testsupport::RandomOperands random(static_cast<unsigned long>(E * 17 + s * 3 + c.tables));
    optest::Mpz v;
    // Draws a signed number of W bits. For an unsigned input it is reduced to its pattern, so
    // negative draws land in the upper half of the range: -1 becomes 2^W - 1.
    const auto draw = [&] {
        random.signedOperand(v, static_cast<unsigned>(W));
        const mpz_class n(v.value);
        return c.isSigned ? n : optest::patternOf(n, W);
    };
    for (int k = 0; k < randomPoints(); ++k) {
        // x is drawn in a statement of its own because C++ leaves the order of evaluating function
        // arguments open; two draws inside one call could swap x and y between compilers.
        const mpz_class x = draw();
        points.emplace_back(x, draw());
    }
    // W + 2 bits hold an input of W bits exactly, so rounding enters only in the 200-bit result,
    // far below one unit of the widest output.
    optest::Mpfr x(W + 2), y(W + 2), exact(200);
    const optest::Mpfr gain = [] {
        optest::Mpfr g(100);
        mpfr_set_str(g, "1.646760258121", 10, MPFR_RNDN);
        return g;
    }();
    double worst = 0, worstMagnitude = 0;
    int failures = 0;
    for (const auto& [px, py] : points) {
        // Signed points can be negative, while the nets take bit patterns, hence patternOf on the
        // way in and patternValue on the way out.
        const auto outputs = u.run({optest::patternOf(px, W), optest::patternOf(py, W)});
        const mpz_class got = optest::patternValue(outputs.first, E, c.isSigned);
        mpfr_set_z_2exp(x, px.get_mpz_t(), -fin, MPFR_RNDN);
        mpfr_set_z_2exp(y, py.get_mpz_t(), -fin, MPFR_RNDN);
        // MPFR takes y before x, the reverse of the core's ports. A zero y arrives as +0, so a
        // point on the negative x axis is expected at +pi and the origin at 0.
        mpfr_atan2(exact, y, x, MPFR_RNDN);
        mpfr_mul_2si(exact, exact, F, MPFR_RNDN);
        mpfr_sub_z(exact, exact, got.get_mpz_t(), MPFR_RNDN);
        const double e = std::abs(mpfr_get_d(exact, MPFR_RNDN));
        worst = std::max(worst, e);
        // The counter moves only when the bound is missed, since && stops early. The first five
        // misses are reported in detail, shared between angle and length, and the check after the
        // loop fails on any number of them.
        if (e >= angleBound(c) && ++failures <= 5)
            ADD_FAILURE() << "atan2(" << py << ", " << px << ") = " << got << ", error " << e << " ulp";
        if (c.magnitude) {
            // |(x, y)|, times the gain unless compensated, in units of 2^-F.
            mpfr_hypot(exact, x, y, MPFR_RNDN);
            if (!c.gain) mpfr_mul(exact, exact, gain, MPFR_RNDN);
            mpfr_mul_2si(exact, exact, F, MPFR_RNDN);
            // The length is unsigned, so its pattern is already its value and needs no
            // patternValue.
            mpfr_sub_z(exact, exact, outputs.second.get_mpz_t(), MPFR_RNDN);
            const double m = std::abs(mpfr_get_d(exact, MPFR_RNDN));
            worstMagnitude = std::max(worstMagnitude, m);
            if (m >= 1 && ++failures <= 5)
                ADD_FAILURE() << "|(" << px << ", " << py << ")| = " << outputs.second << ", error " << m << " ulp";
        }
    }
    std::printf("%s: largest error %.3f ulp (magnitude %.3f) over %zu points\n", describe(c).c_str(), worst,
                worstMagnitude, points.size());
    EXPECT_EQ(failures, 0);
}

// The last two flags default to false. Where narrowPort is set the gain is compensated too: with
// the gain left in, a port of F + 2 bits is refused.
INSTANTIATE_TEST_SUITE_P(Fixed, CordicAtan2,
                         testing::Values(Atan2Case{8, false, false, false}, Atan2Case{8, true, false, false},
                                         Atan2Case{10, false, true, false}, Atan2Case{10, true, true, false},
                                         Atan2Case{12, true, false, false}, Atan2Case{16, false, false, false},
                                         Atan2Case{16, true, true, false}, Atan2Case{24, false, true, false},
                                         Atan2Case{24, true, false, false}, Atan2Case{32, false, false, false},
                                         Atan2Case{32, true, true, false}, Atan2Case{12, false, false, true},
                                         Atan2Case{16, true, false, true}, Atan2Case{24, true, true, true},
                                         Atan2Case{12, false, false, true, true},
                                         Atan2Case{16, true, false, true, true}, Atan2Case{24, true, true, true, true},
                                         Atan2Case{13, false, false, true, true, true},
                                         Atan2Case{16, true, false, true, true, true},
                                         Atan2Case{32, false, false, true}, Atan2Case{32, true, true, true},
                                         Atan2Case{32, false, false, true, true},
                                         Atan2Case{32, true, false, true, true, true}));

// The sine and cosine (function 2) and the rotation (function 3) over
// their whole input formats (the angle in [0, 2) or [-4, 4), x and y in
// [-2, 2)): the quadrant edges, the ends of the formats and edge-biased
// random patterns, against MPFR, on the output formats the commands give
// (sine and cosine (F + 1 + s, F, s), the rotation (F + 3 - g, F, signed)).
// A result beyond its output saturates at that end; the others lie within
// one unit.
struct RotationCase {
    // function is 2 for sine and cosine or 3 for the rotation; E is the width of the input
    // operands and of both outputs.
    int function, E;
    bool isSigned, gain;
};

std::string describe(const RotationCase& c) {
    return std::string(c.function == 2 ? "sincos" : "rotation") + " E " + std::to_string(c.E) +
           (c.isSigned ? " signed" : " unsigned") + (c.gain ? " compensated" : "");
}

class CordicRotation : public testing::TestWithParam<RotationCase> {};

// Feeds angles, and for the rotation a fresh random x and y with each, through the netlist and
// computes both outputs again with MPFR at 200 bits. Results the output can hold are judged by
// their error, the others by whether they stop at the proper end.
TEST_P(CordicRotation, MatchesMpfr) {
    const RotationCase c = GetParam();
    SCOPED_TRACE(describe(c));
    const int s = c.isSigned ? 1 : 0, E = c.E, W = E;
    // Some results overflow by design. The uncompensated rotation has a range of [-4, 4), while
    // the length can reach 2.83 * 1.647, about 4.66; compensated, the range is [-2, 2) against
    // 2.83. Unsigned sine and cosine cover [0, 2), so a negative cosine falls below the range.
    const int F = c.function == 2 ? E - 1 - s : E - 3 + (c.gain ? 1 : 0);
    const bool outSigned = c.function == 3 || c.isSigned;
    CordicUnit u =
        cordicUnit(FixedPoint(W, 0, c.isSigned), FixedPoint(E, F, outSigned), config(c.function, false, 0, c.gain));
    // The angle's format and the operands' as the core reads them.
    const int wa = c.function == 2 ? W : W + 1, fa = c.function == 2 ? W - 2 * s - 1 : W - 2, fv = W - 2;
    // The rotation's angle is signed whatever the case says, in agreement with the third port that
    // cordicUnit declares.
    const bool angleSigned = c.function == 3 || c.isSigned;
    // The smallest and largest integers of the output: -2048 and 2047 for 12 bits signed, 0 and
    // 65535 for 16 bits unsigned.
    const mpz_class outLow = outSigned ? -(mpz_class(1) << (E - 1)) : mpz_class(0);
    const mpz_class outHigh = (mpz_class(1) << (E - (outSigned ? 1 : 0))) - 1;
    optest::Mpfr pi(200), a(W + 4), x(W + 2), y(W + 2), sa(200), ca(200), t(200), e(200), gain(100);
    mpfr_const_pi(pi, MPFR_RNDN);
    mpfr_set_str(gain, "1.646760258121", 10, MPFR_RNDN);
    // Angles: the multiples of pi/2 in the format and their neighbours, the
    // format's ends, edge-biased random patterns.
    std::vector<mpz_class> angles;
    const mpz_class aLow = angleSigned ? -(mpz_class(1) << (wa - 1)) : mpz_class(0);
    const mpz_class aHigh = (mpz_class(1) << (wa - (angleSigned ? 1 : 0))) - 1;
    // Scaling pi by 2^(fa - 1) rather than 2^fa supplies the division by two. For E = 10 unsigned,
    // fa is 9 and k = 1 gives 256 * pi = 804.2, so the patterns 802 to 806 are tried. Multiples
    // outside the format are added too and skipped in the main loop.
    for (int k = -2; k <= 2; ++k) {
        mpfr_mul_si(t, pi, k, MPFR_RNDN);
        mpfr_mul_2si(t, t, fa - 1, MPFR_RNDN);
        mpz_class m;
        mpfr_get_z(m.get_mpz_t(), t, MPFR_RNDN);
        for (int d = -2; d <= 2; ++d) angles.push_back(m + d);
    }
    // The sums are wrapped in mpz_class because gmpxx returns expression objects from arithmetic,
    // and the elements of a braced list must share one type.
    for (const mpz_class& m : {aLow, mpz_class(aLow + 1), aHigh, mpz_class(aHigh - 1), mpz_class(0), mpz_class(1)})
        angles.push_back(m);
    testsupport::RandomOperands random(static_cast<unsigned long>(E * 31 + c.function + s));
    optest::Mpz v;
    const auto draw = [&](int width, bool isSigned) {
        random.signedOperand(v, static_cast<unsigned>(width));
        const mpz_class n(v.value);
        return isSigned ? n : optest::patternOf(n, width);
    };
    for (int k = 0; k < randomPoints(); ++k) angles.push_back(draw(wa, angleSigned));
    double worst = 0;
    int failures = 0, saturated = 0;
    for (const mpz_class& pa : angles) {
        // An angle outside the format would be wrapped by patternOf to another angle, while MPFR
        // would still be given the unwrapped one.
        if (pa < aLow || pa > aHigh) continue;
        mpfr_set_z_2exp(a, pa.get_mpz_t(), -fa, MPFR_RNDN);
        mpfr_sin(sa, a, MPFR_RNDN);
        mpfr_cos(ca, a, MPFR_RNDN);
        mpz_class px = 0, py = 0;
        std::pair<mpz_class, mpz_class> got;
        if (c.function == 2) {
            got = u.run({optest::patternOf(pa, wa)});
        } else {
            px = draw(W, true);
            py = draw(W, true);
            got = u.run({optest::patternOf(px, W), optest::patternOf(py, W), optest::patternOf(pa, wa)});
        }
        // The two expected values.
        optest::Mpfr r0(200), r1(200);
        // The cosine is expected on the first output and the sine on the second, the same order as
        // the rotated x and y.
        if (c.function == 2) {
            mpfr_set(r0, ca, MPFR_RNDN);
            mpfr_set(r1, sa, MPFR_RNDN);
        } else {
            mpfr_set_z_2exp(x, px.get_mpz_t(), -fv, MPFR_RNDN);
            mpfr_set_z_2exp(y, py.get_mpz_t(), -fv, MPFR_RNDN);
            // The rotation is (x cos - y sin, x sin + y cos). t holds one product at a time, so
            // each sum is finished before t is used again.
            mpfr_mul(r0, x, ca, MPFR_RNDN);
            mpfr_mul(t, y, sa, MPFR_RNDN);
            mpfr_sub(r0, r0, t, MPFR_RNDN);
            mpfr_mul(r1, x, sa, MPFR_RNDN);
            mpfr_mul(t, y, ca, MPFR_RNDN);
            mpfr_add(r1, r1, t, MPFR_RNDN);
            // The gain applies to the rotation alone; sine and cosine are expected at their true
            // size whatever the flag.
            if (!c.gain) {
                mpfr_mul(r0, r0, gain, MPFR_RNDN);
                mpfr_mul(r1, r1, gain, MPFR_RNDN);
            }
        }
        for (int k = 0; k < 2; ++k) {
            const mpz_class result = optest::patternValue(k == 0 ? got.first : got.second, E, outSigned);
            mpfr_mul_2si(e, k == 0 ? r0 : r1, F, MPFR_RNDN);
            // Beyond the output only its end is right.
            if (mpfr_cmp_z(e, outHigh.get_mpz_t()) > 0 || mpfr_cmp_z(e, outLow.get_mpz_t()) < 0) {
                ++saturated;
                // The exact value lies outside the range here, so its sign tells which end it
                // passed. For an unsigned output an angle of 1.8 has a cosine of about -0.23, and
                // the expected result is 0.
                const mpz_class end = mpfr_cmp_ui(e, 0) > 0 ? outHigh : outLow;
                if (result != end && ++failures <= 5)
                    ADD_FAILURE() << "angle " << pa << " output " << k << ": " << result << " does not saturate to "
                                  << end;
                // Saturated results skip the error measurement; their distance to the exact value
                // may be large and would distort the reported maximum.
                continue;
            }
            mpfr_sub_z(e, e, result.get_mpz_t(), MPFR_RNDN);
            const double err = std::abs(mpfr_get_d(e, MPFR_RNDN));
            worst = std::max(worst, err);
            if (err >= 1.0 && ++failures <= 5)
                ADD_FAILURE() << "angle " << pa << " (" << mpfr_get_d(a, MPFR_RNDN) << ") x " << px << " y " << py
                              << " output " << k << ": " << result << ", error " << err;
        }
    }
    std::printf("%s: largest error %.3f ulp, %d saturated\n", describe(c).c_str(), worst, saturated);
    EXPECT_EQ(failures, 0);
}

// The rotation rows are all signed because the unsigned rotation is refused.
INSTANTIATE_TEST_SUITE_P(Fixed, CordicRotation,
                         testing::Values(RotationCase{2, 10, false, false}, RotationCase{2, 12, true, false},
                                         RotationCase{2, 16, false, false}, RotationCase{2, 16, true, false},
                                         RotationCase{2, 24, true, false}, RotationCase{2, 32, false, false},
                                         RotationCase{2, 32, true, false}, RotationCase{3, 12, true, false},
                                         RotationCase{3, 16, true, true}, RotationCase{3, 16, true, false},
                                         RotationCase{3, 24, true, true}, RotationCase{3, 32, true, false},
                                         RotationCase{3, 32, true, true}));

// Inputs on an axis give their angle exactly, up to the output's rounding.
TEST(CordicAxes, ExactAngles) {
    for (int E : {12, 16, 24, 32})
        for (bool isSigned : {false, true})
            for (bool tables : {false, true}) {
                const int W = E, s = isSigned ? 1 : 0, F = E - 2 - s, fin = W - s - 1;
                SCOPED_TRACE("E " + std::to_string(E) + (isSigned ? " signed" : " unsigned") +
                             (tables ? " tables" : ""));
                CordicUnit u = cordicUnit(FixedPoint(W, 0, isSigned), FixedPoint(E, F, isSigned), config(0, tables, 6));
                // k pi/2 rounded to nearest onto the output's grid.
                const auto quarterTurns = [&](long k) {
                    // Computes k * pi * 2^(F - 1), which is k * pi/2 in output units. For E = 12
                    // unsigned, F is 10 and one quarter turn is 512 * pi = 1608.5, rounded to
                    // 1608.
                    optest::Mpfr v(200);
                    mpfr_const_pi(v, MPFR_RNDN);
                    mpfr_mul_si(v, v, k, MPFR_RNDN);
                    mpfr_mul_2si(v, v, F - 1, MPFR_RNDN);
                    mpz_class r;
                    mpfr_get_z(r.get_mpz_t(), v, MPFR_RNDN);
                    return r;
                };
                const auto angle = [&](const mpz_class& x, const mpz_class& y) {
                    return optest::patternValue(u.run({optest::patternOf(x, W), optest::patternOf(y, W)}).first, E,
                                                isSigned);
                };
                // Read with fin fraction bits, `one` is 0.5. `most` is the most negative input,
                // whose negation does not fit into W signed bits, so it exercises the step that
                // folds the left half plane where a plain negation would overflow.
                const mpz_class one = mpz_class(1) << (fin - 1), most = -(mpz_class(1) << (W - 1));
                const mpz_class largest = (mpz_class(1) << (W - s)) - 1;
                for (const mpz_class& y : {one, mpz_class(1), largest}) EXPECT_EQ(angle(0, y), quarterTurns(1)) << y;
                for (const mpz_class& x : {one, mpz_class(1), largest}) EXPECT_EQ(angle(x, 0), 0) << x;
                EXPECT_EQ(angle(0, 0), 0);
                // An unsigned input cannot express the negative axes, so the remaining checks are
                // for signed cores.
                if (!isSigned) continue;
                for (const mpz_class& y : {mpz_class(-one), mpz_class(-1), most})
                    EXPECT_EQ(angle(0, y), quarterTurns(-1)) << y;
                // The negative x axis must give +pi, not -pi, the same convention that MPFR
                // follows for y = +0.
                for (const mpz_class& x : {mpz_class(-one), mpz_class(-1), most})
                    EXPECT_EQ(angle(x, 0), quarterTurns(2)) << x;
            }
}

TEST(CordicChecks, PortCountsAndMethod) {
    const FixedPoint in(12, 0, true), out(12, 9, true);
    // Each input count is one more than the operands that cordicUnit wires up: 2, 2, 1 and 3.
    const int inputs[] = {3, 3, 2, 4}, outputs[] = {1, 2, 2, 2};
    for (int fn = 0; fn < 4; ++fn) {
        DMFxPAtan2 g(in, out, config(fn, false));
        EXPECT_EQ(g.countInputs(), inputs[fn]);
        EXPECT_EQ(g.countOutputs(), outputs[fn]);
        EXPECT_EQ(g.getMethod(), "");
    }
    // Constructing a core with an unknown function number succeeds; the refusal comes from the
    // call that depends on the number. The core is kept in a local because the lambdas refer to
    // it.
    DMFxPAtan2 bad(in, out, config(4, false));
    for (const auto& [call, message] : std::vector<std::pair<std::function<void()>, std::string>>{
             {[&] { bad.countInputs(); }, "function not supported in count inputs"},
             {[&] { bad.countOutputs(); }, "function not supported in count outputs"},
             {[&] {
                  std::vector<NumValue> o;
                  bad.Function(o, {}, {24}, {MPFR_RNDN});
              },
              "function emulation failure in cordic"}}) {
        optest::expectAssertion(call, message);
    }
    // The angle format (12, 9) gives a length of F + 3 = 12 bits with the same 9 fraction bits,
    // unsigned.
    EXPECT_EQ(DMFxPAtan2(in, out, config(1, false)).magFormat(), FixedPoint(12, 9, false));
}

// Configurations the datapath cannot build, refused before any port is
// taken; and an exploration that still fails after its extra iterations.
TEST(CordicChecks, Refusals) {
    struct Row {
        int function;
        bool isSigned, tables, device;
        int iterations;
        const char* message;
    };
    const Row rows[] = {
        {2, true, true, true, 0, "DMFxPAtan2: the angle tables serve atan2 only (functions 0 and 1)"},
        {3, true, true, true, 0, "DMFxPAtan2: the angle tables serve atan2 only (functions 0 and 1)"},
        {3, false, false, true, 0, "Not supported"},
        {0, true, false, false, 0,
         "DMFxPAtan2: the model has no device to size the angle tables; give the table width"},
        {0, false, false, true, 2,
         "DMFxPAtan2: the parameter exploration found no precision that meets the output's error bound"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.message);
        const int E = 16;
        // The table width is passed as 0, so the row with tables but no device has nothing to take
        // it from.
        constructConfigStruct c = config(r.function, r.tables, 0, false, r.iterations);
        const int inputs = r.function <= 1 ? 2 : r.function == 2 ? 1 : 3;
        FixedUnit u(new DMFxPAtan2(FixedPoint(E, 0, r.isSigned), FixedPoint(E, E - 3, r.isSigned), c),
                    std::vector<PortFormat>(inputs, PortFormat::fixed(E, 0, r.isSigned)),
                    PortFormat::fixed(E, E - 3, r.isSigned));
        if (r.device) u.fx.options.setDevice(DeviceFactory::GetDevice("Opalon V", "Opalon V GX", "fast", "Auto"));
        const std::string printed = optest::expectAssertion([&] { u.decompose(); }, r.message);
        // The exploration row is recognised by its forced iterations and checked by its printed
        // trace. In the other rows output 0 must still have its net, which shows that the refusal
        // came before the ports were taken.
        if (r.iterations > 0) {
            EXPECT_NE(printed.find("Error in DSE\n"), std::string::npos);
        } else {
            EXPECT_NE(u.unit->getOutPort(0).getNet(), nullptr) << "the output was taken";
        }
    }
}

// A magnitude port narrower than the length it must hold is refused before
// any port is taken.
TEST(CordicChecks, RefusesANarrowMagnitudePort) {
    // Each port is one bit short of the need. With E = 16 and F = 13 it has 14 bits where 15 are
    // needed for the compensated length, and 15 where 16 are needed with the gain.
    for (bool gain : {false, true}) {
        const int E = 16, F = E - 3;
        FixedUnit u(new DMFxPAtan2(FixedPoint(E, 0, true), FixedPoint(E, F, true), config(1, false, 0, gain)),
                    std::vector<PortFormat>(2, PortFormat::fixed(E, 0, true)), PortFormat::fixed(E, F, true));
        CFuncUnit::Port& magnitude = u.unit->getOutPort(1);
        magnitude.connect(new CNet(&u.fx.model));
        magnitude.setFixedPoint(false, gain ? F + 1 : F + 2, F);
        u.fx.options.setDevice(DeviceFactory::GetDevice("Opalon V", "Opalon V GX", "fast", "Auto"));
        SCOPED_TRACE(gain ? "compensated" : "with the gain");
        optest::expectAssertion([&] { u.decompose(); },
                                "DMFxPAtan2: the magnitude output needs F + 3 bits (F + 2 with the gain compensated), "
                                "F the angle's fraction");
        EXPECT_NE(u.unit->getOutPort(0).getNet(), nullptr) << "the output was taken";
    }
}

TEST(CordicReference, ResultsAndDomainFlags) {
    const auto values = [](std::vector<double> v) {
        std::vector<NumValue> in;
        for (double d : v) {
            // 53 bits hold a double exactly, so the reference model sees the same arguments as the
            // std:: functions it is compared with.
            in.emplace_back(53);
            mpfr_set_d(in.back().mpfr(), d, MPFR_RNDN);
        }
        return in;
    };
    const FixedPoint s(12, 0, true), u(12, 0, false), out(12, 9, true);
    std::vector<NumValue> o;
    DMFxPAtan2(s, out, config(1, false)).Function(o, values({0.5, -0.25}), {40}, {MPFR_RNDN});
    ASSERT_EQ(o.size(), 2u);
    EXPECT_NEAR(mpfr_get_d(o[0].mpfr(), MPFR_RNDN), std::atan2(-0.25, 0.5), 1e-12);
    EXPECT_NEAR(mpfr_get_d(o[1].mpfr(), MPFR_RNDN), std::hypot(0.5, 0.25) * 1.646760258121, 1e-12);
    EXPECT_EQ(o[0].dontCare, 0);
    o.clear();
    DMFxPAtan2(s, out, config(1, false, 0, true)).Function(o, values({0.5, -0.25}), {40}, {MPFR_RNDN});
    EXPECT_NEAR(mpfr_get_d(o[1].mpfr(), MPFR_RNDN), std::hypot(0.5, 0.25), 1e-12);
    // Sine and cosine: beyond pi (signed) or pi/2 (unsigned) flagged.
    for (const auto& [format, angle, flagged] : std::vector<std::tuple<FixedPoint, double, int>>{
             {s, 3.0, 0}, {s, 3.2, 1}, {s, -3.2, 1}, {u, 1.5, 0}, {u, 1.6, 1}}) {
        // Emptied before each call, so that the size check counts the results of this call alone.
        o.clear();
        DMFxPAtan2(format, out, config(2, false)).Function(o, values({angle}), {40}, {MPFR_RNDN});
        ASSERT_EQ(o.size(), 2u);
        EXPECT_NEAR(mpfr_get_d(o[0].mpfr(), MPFR_RNDN), std::cos(angle), 1e-12);
        EXPECT_NEAR(mpfr_get_d(o[1].mpfr(), MPFR_RNDN), std::sin(angle), 1e-12);
        // The angles straddle the limits: 3.0 and 3.2 around pi = 3.1416, 1.5 and 1.6 around pi/2
        // = 1.5708. A flagged angle still has to give the right sine and cosine, as the two checks
        // above show.
        EXPECT_EQ(o[0].dontCare, flagged) << angle;
        EXPECT_EQ(o[1].dontCare, flagged) << angle;
    }
    // Rotation: outside [-1, 1] or beyond pi flagged, the gain applied.
    for (const auto& [x, flagged] : std::vector<std::pair<double, int>>{{0.5, 0}, {1.5, 1}}) {
        o.clear();
        DMFxPAtan2(s, out, config(3, false)).Function(o, values({x, 0.25, 0.5}), {40}, {MPFR_RNDN});
        ASSERT_EQ(o.size(), 2u);
        // The expected value includes the gain because config leaves it uncompensated here, and it
        // is compared for the flagged x = 1.5 as well.
        EXPECT_NEAR(mpfr_get_d(o[0].mpfr(), MPFR_RNDN), (x * std::cos(0.5) - 0.25 * std::sin(0.5)) * 1.646760258121,
                    1e-9);
        EXPECT_NEAR(mpfr_get_d(o[1].mpfr(), MPFR_RNDN), (x * std::sin(0.5) + 0.25 * std::cos(0.5)) * 1.646760258121,
                    1e-9);
        EXPECT_EQ(o[0].dontCare, flagged);
    }
}

}  // namespace
