// The divider: its netlist against MPFR division on special values, values
// close to the rounding boundaries and random operands, correctly rounded
// bit for bit and faithful within one unit in the last place, at half,
// single and double precision; its reference model, its checks, and the
// fpDiv builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <stdexcept>

#include <unitcore/messages.h>
#include <unitcore/model.h>
#include <unitcore/modeloptions.h>
#include <unitcore/signalops.h>

#include <testsupport/float_bits.h>

#include "fp_unit_harness.h"
#include "opmath/fparith/hw_fp_div.h"
#include "opmath/framework/builder_fp.h"

namespace {

using optest::GeneratorUnit;
using optest::generatorUnits;
using optest::IeeeFormat;
using optest::Mpfr;
using optest::Mpz;

// Random pairs per configuration: 10^4 by default, 10^5 in the full run.
int randomPairs() { return std::getenv("OPMATH_DIV_FULL") ? 100000 : 10000; }

// x / y of the operands' values (subnormals read as zeros) at wF + 1 bits
// with the exponent unbounded, then packed: beyond the format infinity,
// below its normal range zero.
// With subnormals: the operands' own values and the quotient rounded onto
// the format's subnormal grid by the reference model.
void quotient(mpz_ptr out, mpz_srcptr x, mpz_srcptr y, IeeeFormat f, mpfr_rnd_t rnd, bool subnormals) {
    // The reference is built for correct rounding with method 0 whatever divider is under test.
    // Only `rnd` sets the direction, which is how checkDivider obtains both neighbours of a
    // quotient from this one function.
    DMFloatDiv model(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF), true, 0);
    CModelOptions options(true);
    options.subnormals = subnormals;
    // The model is given the address of a local, so `options` has to stay alive until the call of
    // Function below.
    model.setModelOptions(&options);
    std::vector<NumValue> in(2), result;
    in[0] = NumValue(f.wF + 1);
    in[1] = NumValue(f.wF + 1);
    // Operands and result must follow the same convention, so the flag that picks the decoder is
    // also passed to packIeee at the end.
    const auto decode = subnormals ? optest::decodeIeee : optest::decodeFlushed;
    decode(in[0].mpfr(), x, f);
    decode(in[1].mpfr(), y, f);
    model.Function(result, in, {static_cast<unsigned>(f.wF + 1)}, {rnd});
    optest::packIeee(out, result.at(0).mpfr(), f, subnormals);
}

// Pairs of x and y: every special against every special, quotients close to
// a point half-way between two numbers (where the last bit is hard to
// decide), quotients at the bottom of the range, then random pairs.
std::vector<std::pair<Mpz, Mpz>> operandPairs(IeeeFormat f, unsigned long seed) {
    std::vector<std::pair<Mpz, Mpz>> pairs;
    // With a count of 0 random operands this list holds the special values alone.
    const std::vector<Mpz> specials = optest::ieeeOperands(f, 0, seed);
    for (const Mpz& x : specials)
        for (const Mpz& y : specials) pairs.emplace_back(x, y);
    testsupport::RandomOperands random(seed);
    // q has one bit more than the format's precision, so it can hold a point half-way between two
    // numbers exactly.
    Mpfr q(f.wF + 2), yv(f.wF + 1), xv(f.wF + 1);
    Mpz bits;
    for (int k = 0; k < 2000; ++k) {
        // q = 1.f1 (wF + 1 fraction bits, the last one set) near 1, x = q * y
        // rounded to the format: x / y lies within a hair of q.
        random.signedOperand(bits, static_cast<unsigned>(f.wF + 1));
        // The floor remainder is not negative even for a negative draw and leaves wF + 1 random
        // bits. Setting bit wF + 1 supplies the leading one, setting bit 0 makes the number odd.
        // At half precision this gives 2049 to 4095, so q = bits / 2048 lies between 1 and 2,
        // midway between neighbours that are 2/2048 apart.
        mpz_fdiv_r_2exp(bits, bits, static_cast<mp_bitcnt_t>(f.wF + 1));
        mpz_setbit(bits, static_cast<mp_bitcnt_t>(f.wF + 1));
        mpz_setbit(bits, 0);
        mpfr_set_z_2exp(q, bits, -(f.wF + 1), MPFR_RNDN);
        // y is made the same way with wF fraction bits and no forced last bit, so it is a number
        // of the format in [1, 2) and converts without rounding.
        random.signedOperand(bits, static_cast<unsigned>(f.wF));
        mpz_fdiv_r_2exp(bits, bits, static_cast<mp_bitcnt_t>(f.wF));
        mpz_setbit(bits, static_cast<mp_bitcnt_t>(f.wF));
        mpfr_set_z_2exp(yv, bits, -f.wF, MPFR_RNDN);
        // The product is never exact, because the odd q alone needs wF + 2 bits. Rounding up for
        // even k and down for odd k therefore puts x / y just above or just below q, and a
        // slightly wrong quotient falls on the wrong side of the rounding boundary.
        mpfr_mul(xv, q, yv, k % 2 ? MPFR_RNDD : MPFR_RNDU);
        Mpz xb, yb;
        optest::packIeee(xb, xv, f);
        optest::packIeee(yb, yv, f);
        pairs.emplace_back(xb, yb);
    }
    // Quotients at the bottom of the range (subnormal or just normal
    // results): x of a small exponent field, y of one from bias - 2 up.
    const auto withExponent = [&](unsigned long lowest, unsigned long span) {
        // Each call draws a sign, a fraction and an exponent field from `lowest` to lowest + span
        // - 1. Field 0 gives a subnormal, or a zero if the fraction is 0 too; span must not be 0.
        Mpz fraction, pattern;
        random.signedOperand(fraction, static_cast<unsigned>(f.wF));
        mpz_fdiv_r_2exp(fraction, fraction, static_cast<mp_bitcnt_t>(f.wF));
        optest::encodeIeee(pattern, random.engine()() % 2 != 0, lowest + random.engine()() % span, fraction, f);
        return pattern;
    };
    for (int k = 0; k < 2000; ++k) {
        // The quotient's exponent field is about that of x minus that of y plus the bias. At half
        // precision x has 0 to 12 and y 13 to 27, so it runs from about 0 - 27 + 15 = -12 to 12 -
        // 13 + 15 = 14, on both sides of the lowest normal field, 1.
        Mpz xb = withExponent(0, static_cast<unsigned long>(f.wF) + 3);
        Mpz yb = withExponent(static_cast<unsigned long>(f.bias()) - 2, static_cast<unsigned long>(f.wF) + 5);
        pairs.emplace_back(xb, yb);
    }
    // The seeds differ because equal ones would give x = y and little but quotients of 1.
    const std::vector<Mpz> xs = optest::ieeeOperands(f, randomPairs(), seed + 1);
    const std::vector<Mpz> ys = optest::ieeeOperands(f, randomPairs(), seed + 2);
    // Pairing by index relies on both lists having the same length; they are asked for with the
    // same format and count.
    for (std::size_t k = 0; k < xs.size(); ++k) pairs.emplace_back(xs[k], ys[k]);
    return pairs;
}

struct Configuration {
    IeeeFormat format;
    bool correctRounding;
    int method;
    // Last and defaulted, so most rows can leave it out. The rows that set it also ask for correct
    // rounding, without which the divider refuses subnormals.
    bool subnormals = false;
};

void checkDivider(const Configuration& c) {
    const IeeeFormat f = c.format;
    GeneratorUnit u(
        new DMFloatDiv(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF), c.correctRounding, c.method), f, 2);
    // The option must be in place before elaborate, which builds the netlist according to it.
    u.fx.options.subnormals = c.subnormals;
    u.elaborate();
    Mpz got, down, up;
    // The seed depends on the fraction width only, so the correctly rounded and the faithful
    // divider of one format see the same pairs, at single precision those of seed 118 + 23 = 141.
    for (const auto& [x, y] : operandPairs(f, 118 + static_cast<unsigned long>(f.wF))) {
        u.run(got, {&x, &y});
        // With correct rounding both calls round to nearest and a single pattern is accepted. A
        // faithful unit may return either neighbour: for 1 / 3 at single precision 0x3eaaaaaa or
        // 0x3eaaaaab. When the quotient is exact the two coincide again.
        quotient(down, x, y, f, c.correctRounding ? MPFR_RNDN : MPFR_RNDD, c.subnormals);
        quotient(up, x, y, f, c.correctRounding ? MPFR_RNDN : MPFR_RNDU, c.subnormals);
        // Patterns are compared, so the sign of a zero counts. The assertion ends the run at the
        // first wrong quotient.
        ASSERT_TRUE(mpz_cmp(got, down) == 0 || mpz_cmp(got, up) == 0)
            << (c.correctRounding ? "correctly rounded" : "faithful") << " method " << c.method << " (" << f.wE << ", "
            << f.wF << (c.subnormals ? ", subnormals" : "") << "): " << optest::hex(x) << " / " << optest::hex(y)
            << " gave " << optest::hex(got) << ", want " << optest::hex(down)
            << (c.correctRounding ? "" : " or " + optest::hex(up));
    }
}

class FloatDivRandom : public testing::TestWithParam<Configuration> {};

TEST_P(FloatDivRandom, AgreesWithMpfr) { checkDivider(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Formats, FloatDivRandom,
                         testing::Values(Configuration{{5, 10}, true, 0}, Configuration{{5, 10}, false, 0},
                                         Configuration{{8, 23}, true, 0}, Configuration{{8, 23}, false, 0},
                                         Configuration{{11, 52}, true, 0}, Configuration{{11, 52}, false, 0},
                                         Configuration{{11, 52}, false, 1}, Configuration{{8, 30}, true, 0},
                                         Configuration{{8, 30}, false, 7}, Configuration{{5, 10}, true, 0, true},
                                         Configuration{{8, 23}, true, 0, true}, Configuration{{11, 52}, true, 0, true}),
                         [](const testing::TestParamInfo<Configuration>& run) {
                             // Test names must be unique within the suite and made of letters and
                             // digits. {8, 23} with correct rounding, method 0 and subnormals
                             // becomes E8F23CorrectMethod0Subnormals; without the suffix it would
                             // collide with the plain row.
                             const Configuration& c = run.param;
                             return "E" + std::to_string(c.format.wE) + "F" + std::to_string(c.format.wF) +
                                    (c.correctRounding ? "Correct" : "Faithful") + "Method" + std::to_string(c.method) +
                                    (c.subnormals ? "Subnormals" : "");
                         });

// An FPLib output carries the class code over the same fields; the inputs
// may mix the two encodings.
// Without subnormals, where the model asks for the host's underflow (as
// generated models do), a correctly rounded single or double quotient
// rounds as the host divides, onto the subnormal grid, before its subnormal
// result is flushed: within half a subnormal step of the smallest normal it
// is that normal, with its sign; further below it is a zero.
template <class T, class Bits>
void expectHostQuotientsBeforeTheFlush(IeeeFormat f) {
    // For float, m is 2^-126, below2 is 2 - 2^-23 and big is 2^127. below2 / big is then 2^-126 -
    // 2^-150, half a subnormal step under m, and the tie goes to the even neighbour, m. The next
    // smaller numerator gives 2^-126 - 2^-149 exactly, a subnormal, and so a zero.
    const T m = std::numeric_limits<T>::min(), below2 = std::nextafter(T(2), T(0));
    const T big = std::ldexp(T(1), std::numeric_limits<T>::max_exponent - 1);
    // Applied to the finished quotient, so the host has already rounded onto the subnormal grid;
    // this holds only while the host itself does not flush. copysign keeps the sign of the zero.
    const auto flushed = [](T v) { return std::fabs(v) < std::numeric_limits<T>::min() ? std::copysign(T(0), v) : v; };
    // Of the two rows around 2m, the upper one halves to a normal number just above m and the
    // lower one to a tie that rounds up to m. The last row, 3 / 2, is an ordinary quotient far
    // from the edge.
    const std::pair<T, T> rows[] = {{below2, big},
                                    {-below2, big},
                                    {below2, -big},
                                    {std::nextafter(below2, T(0)), big},
                                    {std::nextafter(m * 2, T(4)), T(2)},
                                    {std::nextafter(m * 2, T(0)), T(2)},
                                    {m, T(3)},
                                    {T(1), big},
                                    {T(3), T(2)}};
    GeneratorUnit u(new DMFloatDiv(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF), true, 0), f, 2);
    u.fx.options.hostUnderflow = true;
    u.elaborate();
    Mpz x, y, got;
    for (const auto& [a, b] : rows) {
        // The patterns pass through unsigned long, which must have 64 bits for the double rows.
        mpz_set_ui(x, static_cast<unsigned long>(testsupport::bitsOf(a)));
        mpz_set_ui(y, static_cast<unsigned long>(testsupport::bitsOf(b)));
        u.run(got, {&x, &y});
        // Bits rather than values are compared, because -0 and +0 are equal as numbers.
        EXPECT_EQ(static_cast<Bits>(mpz_get_ui(got)), static_cast<Bits>(testsupport::bitsOf(flushed(a / b))))
            << "(" << f.wE << ", " << f.wF << ") " << optest::hex(x) << " / " << optest::hex(y);
    }
}

TEST(FloatDiv, SingleAndDoubleRoundOntoTheSubnormalGridBeforeTheFlush) {
    expectHostQuotientsBeforeTheFlush<float, std::uint32_t>({8, 23});
    expectHostQuotientsBeforeTheFlush<double, std::uint64_t>({11, 52});
}

TEST(FloatDiv, FPLibPortsCarryTheClassCode) {
    const IeeeFormat single{8, 23};
    GeneratorUnit u(new DMFloatDiv(8, 23, true, 0), single, 2, GeneratorUnit::Port::FPLib, GeneratorUnit::Port::FPLib);
    // Only y is switched to IEEE, before elaborate; x and the result keep the class code above
    // their fields.
    u.unit->getInPort(1).setIEEE(8, 23);
    u.elaborate();
    struct Case {
        double x, y;
        // The expected class of the quotient: 0 zero, 1 normal, 2 infinity, 3 NaN. 1e38 / 1e-38 is
        // about 1e76, beyond single precision, hence 2.
        unsigned long code;
    } cases[] = {{3.0, 2.0, 1}, {0.0, 2.0, 0}, {1.0, 0.0, 2}, {0.0, 0.0, 3}, {1.0, INFINITY, 0}, {1e38, 1e-38, 2}};
    Mpfr v(24);
    Mpz x, y, got, want;
    for (const Case& c : cases) {
        mpfr_set_d(v, c.x, MPFR_RNDN);
        optest::packIeee(x, v, single);
        // There is no branch for a NaN because no row has one as x; such a row would need code 3
        // here.
        const unsigned long xCode = mpfr_zero_p(v) ? 0 : mpfr_inf_p(v) ? 2 : 1;
        // The code sits above the 32 bits of the single pattern, so 3.0 becomes 2^32 + 0x40400000.
        // The addition cannot carry into the code.
        mpz_set_ui(got, xCode);
        mpz_mul_2exp(got, got, 32);
        mpz_add(x, x, got);
        mpfr_set_d(v, c.y, MPFR_RNDN);
        optest::packIeee(y, v, single);
        u.run(got, {&x, &y});
        EXPECT_EQ(mpz_get_ui(got) >> 32, c.code) << c.x << " / " << c.y;
        // The fields are compared for a normal result only; for the other classes the test looks
        // at the code alone.
        if (c.code == 1) {
            mpfr_set_d(v, c.x / c.y, MPFR_RNDN);
            optest::packIeee(want, v, single);
            EXPECT_EQ(mpz_get_ui(got) & 0xffffffffu, mpz_get_ui(want)) << c.x << " / " << c.y;
        }
    }
}

TEST(FloatDiv, ReferenceModelAndSubnormalRange) {
    DMFloatDiv div;
    EXPECT_EQ(div.getWE(), 8u);
    EXPECT_EQ(div.getWF(), 23u);
    EXPECT_FALSE(div.getCorrectRounding());
    EXPECT_EQ(div.getMethod(), 0);
    // x, y and the enable, which fpDiv connects to port 2.
    EXPECT_EQ(div.countInputs(), 3);
    EXPECT_EQ(div.getTypeId(), DMFloatDiv::getClassId());
    // -1 and 3 are replaced by 0 when the generator is built, while 1 and 2 are kept. Whether a
    // kept method has a datapath for the format shows only at elaboration.
    for (int method : {-1, 0, 3}) EXPECT_EQ(DMFloatDiv(8, 23, false, method).getMethod(), 0) << method;
    EXPECT_EQ(DMFloatDiv(8, 23, false, 1).getMethod(), 1);
    EXPECT_EQ(DMFloatDiv(8, 23, false, 2).getMethod(), 2);

    std::vector<NumValue> in(2), out;
    in[0] = NumValue(24);
    in[1] = NumValue(24);
    mpfr_set_ui_2exp(in[0].mpfr(), 1, -126, MPFR_RNDN);  // the smallest normal
    mpfr_set_ui(in[1].mpfr(), 3, MPFR_RNDN);
    // No model options are set yet, so the quotient keeps 24 significant bits although it lies
    // below the smallest normal number.
    div.Function(out, in, {24}, {MPFR_RNDN});
    // At 200 bits the rounding error is far smaller than the distance to the 24-bit result, so the
    // sign of the comparison can be relied on.
    Mpfr exact(200);
    mpfr_div_ui(exact, in[0].mpfr(), 3, MPFR_RNDN);
    EXPECT_EQ(mpfr_cmp(out.at(0).mpfr(), exact), 1);  // rounded up to 24 bits: ...0101011
    EXPECT_EQ(mpfr_get_prec(out[0].mpfr()), 24);

    // With subnormals the quotient lands on the grid of 2^-149: 2^-126 / 3
    // is 2796202.67 units there, so 2796203 units.
    CModelOptions options(true);
    options.subnormals = true;
    div.setModelOptions(&options);
    // MPFR's exponent range is state shared with later calls. A model that narrows it for the
    // subnormal grid has to put it back, or subsequent computations would underflow early.
    const mpfr_exp_t emin = mpfr_get_emin();
    out.clear();
    div.Function(out, in, {24}, {MPFR_RNDN});
    Mpfr expected(24);
    mpfr_set_ui_2exp(expected, 2796203, -149, MPFR_RNDN);
    EXPECT_TRUE(mpfr_equal_p(out.at(0).mpfr(), expected));
    EXPECT_EQ(mpfr_get_emin(), emin);
}

TEST(FloatDiv, TableParameters) {
    // The triples are wIn, wOut and degree. In each row the correctly rounded table has one output
    // bit more than the faithful one, wIn + 4 against wIn + 3. Widths 10 and 11 stand on either
    // side of a step where the degree goes from 1 to 2 and wIn from 10 to 17.
    struct Row {
        int wF;
        TabGenParams correct, faithful;
    } rows[] = {{10, {10, 14, 1}, {10, 13, 1}}, {11, {17, 21, 2}, {17, 20, 2}}, {23, {23, 27, 2}, {23, 26, 2}},
                {26, {26, 30, 2}, {26, 29, 2}}, {35, {35, 39, 3}, {35, 38, 3}}, {44, {44, 48, 4}, {44, 47, 4}},
                {52, {52, 56, 4}, {52, 55, 4}}};
    for (const Row& r : rows) {
        const TabGenParams c = DMFloatDiv::getTableParamsPolyApproxCR(r.wF);
        const TabGenParams f = DMFloatDiv::getTableParamsPolyApproxFR(r.wF);
        EXPECT_EQ(std::make_tuple(c.wIn, c.wOut, c.degree),
                  std::make_tuple(r.correct.wIn, r.correct.wOut, r.correct.degree))
            << r.wF;
        EXPECT_EQ(std::make_tuple(f.wIn, f.wOut, f.degree),
                  std::make_tuple(r.faithful.wIn, r.faithful.wOut, r.faithful.degree))
            << r.wF;
    }
}

TEST(FloatDiv, Refusals) {
    struct Case {
        const char* what;
        // Runs on a unit that is built but not yet elaborated, so a row can spoil one port of an
        // otherwise acceptable single-precision divider.
        std::function<void(GeneratorUnit&)> setUp;
        bool subnormals;
        bool correctRounding;
        const char* condition;
        const char* message;
    } cases[] = {
        {"fixed-point x", [](GeneratorUnit& u) { u.unit->getInPort(0).setFixedPoint(false, 32, 0); }, false, true, "",
         "DMFloatDiv: input format unsupported"},
        {"other widths", [](GeneratorUnit& u) { u.unit->getInPort(1).setIEEE(11, 52); }, false, true, "",
         "DMFloatDiv: inputs must share a common floating-point format (for now)"},
        {"faithful with subnormals", [](GeneratorUnit&) {}, true, false,
         "!subnormals || (portX.isIEEE() && portY.isIEEE() && subnormals && m_correctRounding)",
         "Floating-point divider requires correct rounding and IEEE-754 formats on ports in order to support "
         "subnormal handling."},
        {"FPLib with subnormals", [](GeneratorUnit& u) { u.unit->getInPort(1).setFPLib(8, 23); }, true, true,
         "!subnormals || (portX.isIEEE() && portY.isIEEE() && subnormals && m_correctRounding)",
         "Floating-point divider requires correct rounding and IEEE-754 formats on ports in order to support "
         "subnormal handling."},
    };
    for (const Case& c : cases) {
        GeneratorUnit u(new DMFloatDiv(8, 23, c.correctRounding, 0), {8, 23}, 2);
        u.fx.options.subnormals = c.subnormals;
        c.setUp(u);
        try {
            u.elaborate();
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const unitcore::AssertionFailure& failure) {
            EXPECT_EQ(failure.getParams().at("cond"), c.condition) << c.what;
            EXPECT_EQ(failure.getParams().at("msg"), c.message) << c.what;
            EXPECT_EQ(failure.getParams().at("file"), "opmath/hw_fp_div") << c.what;
        }
        // The refusal must come before the generator takes over its ports, so the first input
        // still has its net.
        EXPECT_NE(u.unit->getInPort(0).getNet(), nullptr) << c.what << ": a port was taken over";
    }
    // Methods without a datapath for the format throw a text.
    for (const auto& [wE, wF, method] : {std::make_tuple(8, 23, 1), std::make_tuple(11, 52, 2)}) {
        GeneratorUnit u(new DMFloatDiv(8, 23, false, method), {wE, wF}, 2);
        try {
            u.elaborate();
            ADD_FAILURE() << "method " << method << " accepted";
        } catch (const std::runtime_error& e) {
            // This refusal is a plain text, whereas the failures above carry condition, message
            // and file as named parameters.
            EXPECT_STREQ(e.what(), "Invalid choice of flags for the divider architecture");
        }
    }
    // The correctly rounded datapath ignores the method.
    GeneratorUnit ignored(new DMFloatDiv(8, 23, true, 1), {8, 23}, 2);
    // Method 1 at single precision is refused in the loop above for the faithful divider; with
    // correct rounding the same number is accepted.
    EXPECT_NO_THROW(ignored.elaborate());
}

TEST(FpDiv, NamesEnablePortsAndResult) {
    optest::ModelFixture fx;
    Signal* x = fx.input(FloatingPoint::get(8, 23), "x");
    Signal* y = fx.input(FloatingPoint::get(11, 52), "y");
    Signal* en = fx.input(Boolean(), "en");
    while (fx.model.getUnitCounter() < 41) zero(&fx.model, "pad");
    // This test never resets the model, so nothing is elaborated and the operands may differ in
    // format. That shows whose format goes where: the result and the output port take that of x,
    // while port 1 keeps that of y.
    Signal* named = fpDiv(x, y, en, "acc", true);
    EXPECT_EQ(fx.model.getUnitCounter(), 42);
    EXPECT_EQ(named->name(), "acc_uid42");
    EXPECT_EQ(named->fp(), x->fp());
    // Read before the second call, which moves the counter on.
    const std::string n = std::to_string(fx.model.getUnitCounter() + 1);
    Signal* plain = fpDiv(x, x, nullptr, "", false);
    // An empty name falls back to "fpDiv", and a null enable ends up as the constant VCC on port
    // 2.
    EXPECT_EQ(plain->name(), "fpDiv_uid" + n);
    const std::vector<CMathFunc*> units = generatorUnits(fx.model);
    // The checks below rely on the units coming in the order of creation, the named divider first.
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0]->GetName(), "t/acc_uid42");
    EXPECT_EQ(units[0]->getInPort(2).getNet(), en->net());
    EXPECT_EQ(units[1]->getInPort(2).getNet(), fx.model.GetVCC());
    EXPECT_EQ(units[0]->getInPort(1).getNet(), y->net());
    EXPECT_EQ(units[0]->getInPort(1).getWE(), 11);
    EXPECT_EQ(units[0]->getInPort(1).getWF(), 52);
    for (CFuncUnit::Port* port : {&units[0]->getInPort(0), &units[0]->getOutPort(0)}) {
        EXPECT_TRUE(port->isIEEE());
        EXPECT_EQ(port->getWE(), 8);
        EXPECT_EQ(port->getWF(), 23);
    }
    for (std::size_t k = 0; k < 2; ++k) {
        auto* div = dynamic_cast<DMFloatDiv*>(units[k]->getDecompose());
        ASSERT_NE(div, nullptr);
        // The last argument of fpDiv reaches the generator: true in the first call, false in the
        // second.
        EXPECT_EQ(div->getCorrectRounding(), k == 0);
        EXPECT_EQ(div->getMethod(), 0);
    }
}

TEST(FpDiv, DividesThroughItsUnitAndRefusesOtherSignals) {
    optest::ModelFixture fx;
    Signal* x = fx.input(FloatingPoint::get(8, 23), "x");
    Signal* y = fx.input(FloatingPoint::get(8, 23), "y");
    Signal* r = fpDiv(x, y, nullptr, "q", true);
    // Reset builds the netlist from the unit; only then are the inputs set, Execute evaluates
    // them, and the result is read.
    fx.model.Reset();
    const IeeeFormat single{8, 23};
    Mpfr v(24);
    Mpz bits;
    mpfr_set_d(v, 1.0, MPFR_RNDN);
    optest::packIeee(bits, v, single);
    fx.set(x, bits);
    mpfr_set_d(v, 3.0, MPFR_RNDN);
    optest::packIeee(bits, v, single);
    fx.set(y, bits);
    fx.model.Execute();
    // 1 / 3 rounded to nearest: exponent field 125 and fraction 0x2aaaab, rounded up. Rounding
    // down would end in aaaaaa.
    EXPECT_EQ(fx.get(r), 0x3eaaaaabul);

    Signal* fixed = fx.input(FixedPoint::get(16, 8, true), "f");
    // The fixed-point signal takes each operand's place in turn, so a check of one operand only
    // would be noticed. The lambda copies a and b by name because structured bindings cannot be
    // captured directly before C++20.
    for (const auto& [a, b] : {std::make_pair(fixed, y), std::make_pair(x, fixed)})
        optest::expectBuilderRefusal(
            fx, [&, a = a, b = b] { fpDiv(a, b, nullptr, "", true); }, "x->fp()!=NULL && y->fp()!=NULL",
            "fpDiv: The input signals must have floating-point semantics");
}

}  // namespace

namespace {

// Each generator's output unit and the divider's table and evaluator units.
TEST(FloatDiv, UnitNames) {
    GeneratorUnit u(new DMFloatDiv(8, 23, false, 0), {8, 23}, 2);
    u.elaborate();
    std::vector<std::string> names;
    // The names are gathered after elaborate, as the table and evaluator units come into the model
    // only with the netlist.
    for (const auto& unit : u.fx.model.getUnits()) names.push_back(unit->GetName());
    for (const char* name : {"invTab", "invPE"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    EXPECT_TRUE(optest::hasOutputUnit(u.fx.model, "u", "divR"));
}

}  // namespace
