// The fused divide, exponential and logarithm unit: each operation of its
// netlist against MPFR (e^x and ln x within their accuracy, x / y correctly
// rounded or faithful) on every half-precision x (and y with some x), on
// random operands at single and double precision and on special values;
// one and three outputs; ports of both formats; the refusals and the
// reference model's marks.
//
// OPMATH_DIVEXPLN_FULL=1 raises the random operands to 10^6 per format.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include <unitcore/messages.h>

#include "explog/explog_check.h"
#include "opmath/explog/hw_fp_div_exp_ln.h"

namespace {

using namespace optest::explog;
using optest::hex;
using optest::ieeeFields;
using optest::IeeeFields;
using optest::IeeeFormat;
using optest::ModelFixture;
using optest::Mpfr;
using optest::Mpz;
using Port = optest::GeneratorUnit::Port;

// Counts operands per format, and only the variable's presence matters, not its value. The
// half-precision test reads the same variable to widen its set of partner operands.
int randomCount() { return std::getenv("OPMATH_DIVEXPLN_FULL") ? 1000000 : 10000; }

// The accuracy the header states.
constexpr double kExpUlps = 2.5, kLnUlps = 1.5;

// The unit with its four inputs and one or three outputs.
struct Fused {
    // The nets are in port order: x, y and code going in, and e^x, ln x and x / y coming out when
    // split. The number of output nets must agree with the split flag given to the generator. The
    // inputs are IEEE whatever the output format, so the tests feed the same patterns to every
    // variant.
    Fused(IeeeFormat f, bool faithful, bool split, Port out = Port::IEEE) : mFormat(f), mOut(out) {
        for (int i = 0; i < 3; ++i) inputs.push_back(new CNet(&fx.model));
        for (int i = 0; i < (split ? 3 : 1); ++i) outputs.push_back(new CNet(&fx.model));
        unit = new CMathFunc(
            &fx.model, "u",
            new DMFloatDivExpLn(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF), faithful, split), true);
        unit->Connect(outputs, inputs, nullptr);
        unit->getInPort(0).setIEEE(f.wE, f.wF);
        unit->getInPort(1).setIEEE(f.wE, f.wF);
        unit->getInPort(2).setFixedPoint(false, 2, 0);
        for (std::size_t i = 0; i < outputs.size(); ++i)
            if (out == Port::FPLib)
                unit->getOutPort(static_cast<int>(i)).setFPLib(f.wE, f.wF);
            else
                unit->getOutPort(static_cast<int>(i)).setIEEE(f.wE, f.wF);
    }
    // Kept apart from the constructor so that a test can change a port's format in between; the
    // refusals the generator raises come out of this call. It must run once before the first
    // run().
    void elaborate() {
        unit->PropagateClocksAndWidths(nullptr);
        fx.model.Reset();
    }
    // The IEEE pattern of output `port` for x, y and the code.
    void run(mpz_srcptr x, mpz_srcptr y, unsigned long code, std::vector<Mpz>& results) {
        Mpz c;
        mpz_set_ui(c, code);
        fx.model.setNetValue(inputs[0], x);
        fx.model.setNetValue(inputs[1], y);
        fx.model.setNetValue(inputs[2], c);
        fx.model.Execute();
        // Leaves one entry or three, indexed like the output nets. Each is converted to IEEE, so
        // the checks below need not know the port format.
        results.resize(outputs.size());
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            Mpz raw;
            fx.model.getNetValue(outputs[i], raw);
            fromPort(results[i], raw, mOut, mFormat);
        }
    }
    ModelFixture fx;
    CMathFunc* unit = nullptr;
    std::vector<CNet*> inputs, outputs;
    IeeeFormat mFormat;
    Port mOut;
};

// One operation's result for x and y against MPFR: e^x and ln x within
// their accuracy, x / y the value rounded to nearest (correctly rounded) or
// rounded down or up (faithful).
::testing::AssertionResult check(int operation, mpz_srcptr x, mpz_srcptr y, mpz_srcptr result, IeeeFormat f,
                                 bool faithful, Accuracy& acc) {
    // The quotient or function value is held at more than twice the operand precision, for example
    // 168 bits for double. Both operands are flushed, so a subnormal y divides as a zero: 1 / y is
    // then an infinity and 0 / y a NaN.
    Mpfr xv(f.wF + 1), yv(f.wF + 1), exact(2 * f.wF + 64);
    optest::decodeFlushed(xv, x, f);
    optest::decodeFlushed(yv, y, f);
    std::ostringstream what;
    what << "operation " << operation << " x " << hex(x) << " y " << hex(y);
    // For e^x and ln x the operand y appears only in the message; the result must not depend on
    // it, which is why callers may pass any y.
    if (operation == 0) {
        mpfr_exp(exact, xv, MPFR_RNDN);
        return judgeResult(exact, result, f, kExpUlps, acc, what.str());
    }
    if (operation == 1) {
        mpfr_log(exact, xv, MPFR_RNDN);
        return judgeResult(exact, result, f, kLnUlps, acc, what.str());
    }
    mpfr_div(exact, xv, yv, MPFR_RNDN);
    // A bound of 1 makes judgeResult accept either neighbour of the exact quotient.
    if (faithful) return judgeResult(exact, result, f, 1, acc, what.str());
    Mpz expected;
    if (mpfr_nan_p(exact)) {
        nanPattern(expected, f);
    } else {
        Mpfr rounded(f.wF + 1);
        // The quotient was already rounded to 2 wF + 64 bits, which cannot change this rounding: a
        // quotient of two significands of wF + 1 bits is never halfway between two such numbers,
        // and stays too far from halfway for the wide value to land there.
        mpfr_set(rounded, exact, MPFR_RNDN);  // in MPFR's range: a single rounding
        optest::packIeee(expected, rounded, f);
    }
    // Compares whole words, so the sign of a zero counts, and a NaN must have sign 0 and fraction
    // 1, whereas judgeResult takes a NaN of either sign. This path leaves acc alone, so correctly
    // rounded quotients add nothing to the recorded worst error.
    if (mpz_cmp(result, expected) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what.str() << " gave " << hex(result) << ", not " << hex(expected);
}

::testing::AssertionResult allChecked(Fused& unit, const std::vector<Mpz>& xs, const std::vector<Mpz>& ys,
                                      unsigned long code, IeeeFormat f, bool faithful, Accuracy& acc) {
    // Reads only results[0], so it suits the unit with one output. It returns at the first failure
    // with that operand's message.
    std::vector<Mpz> results;
    // Codes 2 and 3 both select the division.
    const int operation = code >= 2 ? 2 : static_cast<int>(code);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        // The ys are reused in turn and must not be empty. With 65536 xs and two ys, x number 0
        // meets the first y, number 1 the second, number 2 the first again, so each x is divided
        // by just one of them.
        const Mpz& y = ys[i % ys.size()];
        unit.run(xs[i], y, code, results);
        if (auto r = check(operation, xs[i], y, results[0], f, faithful, acc); !r) return r;
    }
    return ::testing::AssertionSuccess();
}

TEST(DivExpLnHalf, EveryXForEachOperation) {
    const bool full = std::getenv("OPMATH_DIVEXPLN_FULL") != nullptr;
    const std::vector<Mpz> every = everyPattern(kHalf);
    // 65504 is the largest finite half-precision number; the others are rounded into the format,
    // so 0.7 stands for its nearest half-precision neighbour.
    const std::vector<Mpz> some = patternsOf(
        kHalf, full ? std::vector<double>{1.0, -3.0, 0.7, 1e-3, 65504.0, 0.0} : std::vector<double>{-3.0, 0.7});
    for (bool faithful : {false, true}) {
        Fused unit(kHalf, faithful, false);
        unit.elaborate();
        Accuracy acc;
        // e^x and ln x do not depend on the division's rounding.
        for (unsigned long code : faithful ? std::vector<unsigned long>{2} : std::vector<unsigned long>{0, 1, 2})
            EXPECT_TRUE(allChecked(unit, every, some, code, kHalf, faithful, acc)) << code;
        for (const Mpz& x : some) {
            // Repeating one x as often as there are patterns pairs it with every y in order, the
            // converse of the loop above, where x takes every pattern and y only a few.
            std::vector<Mpz> xs(every.size(), x);
            EXPECT_TRUE(allChecked(unit, xs, every, 2, kHalf, faithful, acc)) << hex(x);
        }
        // The faithful unit ran only divisions here, so its figure is the division's error. The
        // other figure covers e^x and ln x alone, as correctly rounded quotients are not measured.
        RecordProperty(faithful ? "faithfulWorstUlps" : "worstUlps", std::to_string(acc.worstUlps));
    }
}

TEST(DivExpLnSingleDouble, RandomOperandsForEachOperation) {
    for (IeeeFormat f : {kSingle, kDouble})
        for (bool faithful : {false, true}) {
            Fused unit(f, faithful, false);
            unit.elaborate();
            // For single precision the added exponents run from -26 to 8. At 2^-26 e^x already
            // rounds to 1, and from 2^8 up it overflows or vanishes, as ln of the largest number
            // is about 88.7, so both ends of the useful range are covered.
            const std::vector<Mpz> xs = operands(f, randomCount(), 80, -f.wF - 3, f.wE);
            const std::vector<Mpz> ys = optest::ieeeOperands(f, randomCount(), 81);
            Accuracy acc;
            for (unsigned long code : {0ul, 1ul, 2ul})
                EXPECT_TRUE(allChecked(unit, xs, ys, code, f, faithful, acc)) << f.wF << " " << code;
            // The logarithm is finite for every positive number, so it gets a second set that is
            // not weighted towards the exponents that suit e^x.
            const std::vector<Mpz> wide = optest::ieeeOperands(f, randomCount(), 82);
            EXPECT_TRUE(allChecked(unit, wide, ys, 1, f, faithful, acc)) << f.wF;
            RecordProperty(std::string(faithful ? "faithful" : "") + std::to_string(f.wF) + "WorstUlps",
                           std::to_string(acc.worstUlps));
        }
}

TEST(DivExpLnSpecialValues, EachOperationOnTheCrossProductOfSpecialOperands) {
    for (IeeeFormat f : {kHalf, kSingle, kDouble}) {
        Fused unit(f, false, false);
        unit.elaborate();
        // With the twelve patterns added below this makes 20 values, and each operation runs on
        // all 400 pairs of them.
        std::vector<Mpz> values = patternsOf(f, {0.0, -0.0, 1.0, -1.0, 0.5, 2.0, 0.75, 3.0});
        Mpz v;
        const unsigned long ones = (1ul << f.wE) - 1;
        for (bool negative : {false, true}) {
            // In order: infinity, a NaN, a subnormal, the largest finite number, the smallest
            // normal one and the number just below 1. The last has a logarithm near -2^-(wF + 1),
            // where an absolute error that is harmless elsewhere would be many units of the last
            // place.
            for (auto [e, frac] : {std::pair<unsigned long, unsigned long>{ones, 0},
                                   {ones, 5},
                                   {0, 3},
                                   {ones - 1, (1ul << f.wF) - 1},
                                   {1, 0},
                                   {static_cast<unsigned long>(f.bias()) - 1, (1ul << f.wF) - 1}}) {
                pattern(v, negative, e, frac, f);
                values.push_back(v);
            }
        }
        Accuracy acc;
        for (const Mpz& x : values)
            for (unsigned long code : {0ul, 1ul, 2ul}) {
                std::vector<Mpz> xs(values.size(), x);
                EXPECT_TRUE(allChecked(unit, xs, values, code, f, false, acc)) << f.wF;
            }
        // e^(+-0) and e of a subnormal are 1 exactly, ln(1) +0.
        std::vector<Mpz> results;
        Mpz one, zeroPattern;
        pattern(one, false, static_cast<unsigned long>(f.bias()), 0, f);
        // The 2.5 ulp bound would let neighbours of 1 through, so the exact pattern is compared
        // here.
        for (const Mpz& x : patternsOf(f, {0.0, -0.0})) {
            unit.run(x, one, 0, results);
            EXPECT_EQ(mpz_cmp(results[0], one), 0) << f.wF << " e^" << hex(x);
        }
        unit.run(one, one, 1, results);
        // A zero word means the sign bit is clear too, so -0 would fail.
        EXPECT_EQ(mpz_sgn(results[0].value), 0) << f.wF;
    }
}

TEST(DivExpLnOutputs, ThreeOutputsAndFPLibPorts) {
    const IeeeFormat f = kSingle;
    for (Port out : {Port::IEEE, Port::FPLib})
        for (bool split : {false, true}) {
            Fused unit(f, false, split, out);
            unit.elaborate();
            const std::vector<Mpz> xs = operands(f, 2000, 83, -26, 8);
            const std::vector<Mpz> ys = optest::ieeeOperands(f, 2000, 84);
            Accuracy acc;
            std::vector<Mpz> results;
            for (unsigned long code : {0ul, 1ul, 2ul, 3ul})
                for (std::size_t i = 0; i < xs.size(); ++i) {
                    // Indexes ys directly rather than in turn, so ys needs at least as many
                    // entries as xs.
                    unit.run(xs[i], ys[i], code, results);
                    const int operation = code >= 2 ? 2 : static_cast<int>(code);
                    // Output 0 always e^x; ln x valid for codes 0 and 1,
                    // x / y for 2 and 3.
                    if (split) {
                        ASSERT_TRUE(check(0, xs[i], ys[i], results[0], f, false, acc)) << code;
                        // With code 0 this checks ln x as well as the e^x above, so a split unit
                        // has two outputs checked per run; with code 3 they are e^x and x / y.
                        ASSERT_TRUE(
                            check(operation == 2 ? 2 : 1, xs[i], ys[i], results[operation == 2 ? 2 : 1], f, false, acc))
                            << code;
                    } else {
                        ASSERT_TRUE(check(operation, xs[i], ys[i], results[0], f, false, acc)) << code;
                    }
                }
            for (std::size_t i = 0; i < unit.outputs.size(); ++i) {
                // The name is that of the unit that drives the result, one per output when split
                // and a single one otherwise.
                const std::string prefix = split ? std::string(i == 0   ? "exp"
                                                               : i == 1 ? "ln"
                                                                        : "div") +
                                                       "_R"
                                                 : "div_exp_ln_R";
                // Starts false, so a result unit that is missing or renamed fails the test just as
                // a wrongly typed port does.
                bool typed = false;
                for (const auto& u : unit.fx.model.getUnits())
                    if (u->GetName().rfind("u/" + prefix + "_uid", 0) == 0)
                        typed = u->getOutPort(0).isFPLib() == (out == Port::FPLib);
                EXPECT_TRUE(typed) << prefix;
            }
        }
}

// The class of x / y in the format: the quotient rounded to nearest, below
// the smallest normal magnitude a zero (no subnormal results), beyond the
// largest an infinity; 0 zero, 1 number, 2 infinity, 3 NaN.
int quotientClass(mpz_srcptr x, mpz_srcptr y, IeeeFormat f) {
    Mpfr xv(f.wF + 1), yv(f.wF + 1), q(f.wF + 1);
    optest::decodeFlushed(xv, x, f);
    optest::decodeFlushed(yv, y, f);
    mpfr_div(q, xv, yv, MPFR_RNDN);  // in MPFR's range: a single rounding
    if (mpfr_nan_p(q)) return 3;
    // MPFR's exponent e places a value in [2^(e-1), 2^e), so e - 1 is the IEEE exponent. In half
    // precision, bias 15, a quotient below 2^-14 counts as zero and one from 2^16 up as infinite.
    // The test comes after rounding, so a quotient that rounds up to 2^-14 is a number.
    if (mpfr_zero_p(q) || mpfr_get_exp(q) - 1 < 1 - f.bias()) return 0;
    if (mpfr_inf_p(q) || mpfr_get_exp(q) - 1 > f.bias()) return 2;
    return 1;
}

int patternClass(mpz_srcptr bits, IeeeFormat f) {
    const IeeeFields r = ieeeFields(bits, f);
    const bool fractionZero = mpz_sgn(r.fraction.value) == 0;
    // quotientClass does not return -1, so a subnormal pattern fails the comparison whatever the
    // operands.
    if (r.exponent == 0) return fractionZero ? 0 : -1;  // a subnormal pattern: no result of the unit
    if (r.exponent == (1ul << f.wE) - 1) return fractionZero ? 2 : 3;
    return 1;
}

// Three outputs drive x / y on every code. The shared datapath divides only
// for codes 2 and 3, but the quotient's class (zero, infinity) and the
// sign of a zero or infinite one are those of x / y on every code, on
// operands whose quotient falls on either side of both ends of the range.
TEST(DivExpLnRangeEnds, QuotientClassOnEveryCodeWithThreeOutputs) {
    for (IeeeFormat f : {kHalf, kSingle, kDouble}) {
        const unsigned long ones = (1ul << f.wE) - 1, bias = static_cast<unsigned long>(f.bias());
        const unsigned long allFraction = (1ul << f.wF) - 1;
        std::vector<Mpz> xs, ys;
        Mpz v;
        // Exponent fields at the bottom, the middle and the top of the normal range. In half
        // precision field 1 over field 30 gives about 2^-29, a zero, and the converse about 2^29,
        // an infinity, while equal fields stay near 1.
        for (unsigned long e : {1ul, 2ul, bias - 1, bias, bias + 1, ones - 2, ones - 1})
            for (unsigned long frac : {0ul, 1ul, 1ul << (f.wF - 1), allFraction}) {
                for (bool negative : {false, true}) {
                    pattern(v, negative, e, frac, f);
                    xs.push_back(v);
                }
                // A divisor is negative only for fraction 1, which keeps ys at 28 entries against
                // 56 in xs while both signs still meet.
                pattern(v, frac == 1, e, frac, f);
                ys.push_back(v);
            }
        for (bool faithful : {false, true}) {
            Fused unit(f, faithful, true);
            unit.elaborate();
            Accuracy acc;
            std::vector<Mpz> results;
            int ends = 0;
            for (unsigned long code : {0ul, 1ul, 2ul, 3ul})
                for (const Mpz& x : xs)
                    for (const Mpz& y : ys) {
                        unit.run(x, y, code, results);
                        const int expected = quotientClass(x, y, f);
                        // Counts the runs whose quotient leaves the normal range; the check after
                        // the loops makes sure the operands did reach the ends.
                        ends += expected != 1;
                        ASSERT_EQ(patternClass(results[2], f), expected)
                            << f.wF << " code " << code << " x " << hex(x) << " y " << hex(y) << " gave "
                            << hex(results[2]);
                        if (expected == 0 || expected == 2) {
                            ASSERT_EQ(ieeeFields(results[2], f).negative,
                                      ieeeFields(x, f).negative != ieeeFields(y, f).negative)
                                << f.wF << " code " << code << " x " << hex(x) << " y " << hex(y);
                        }
                        // For codes 0 and 1 only the class, and the sign of a zero or infinite
                        // quotient, are compared; the quotient's value is checked for the dividing
                        // codes.
                        if (code >= 2) {
                            ASSERT_TRUE(check(2, x, y, results[2], f, faithful, acc)) << code;
                        }
                    }
            EXPECT_GT(ends, 0) << f.wF;
        }
    }
}

TEST(DivExpLnDecompose, RefusesOtherFormatsAndWidths) {
    {
        Fused unit(kSingle, false, false);
        // The widths stay those of single precision, so the kind of format alone causes the
        // refusal.
        unit.unit->getInPort(0).setFPLib(8, 23);
        try {
            unit.elaborate();
            ADD_FAILURE() << "built";
        } catch (const unitcore::AssertionFailure& failure) {
            EXPECT_EQ(failure.getParams().at("msg"), "DMFloatDivExpLn: input format unsupported");
            EXPECT_EQ(failure.getParams().at("file"), "opmath/hw_fp_div_exp_ln");
        }
    }
    {
        // Sits exactly on the limit: wF + 1 is 15, equal to the bias, and the bias must be
        // greater. Half precision passes with 15 against 11.
        Fused narrow({5, 14}, false, false);
        try {
            narrow.elaborate();
            ADD_FAILURE() << "built";
        } catch (const unitcore::AssertionFailure& failure) {
            EXPECT_EQ(failure.getParams().at("msg"),
                      "DMFloatDivExpLn: the format (5, 14) has too few exponent bits: its bias 15 must exceed wF + 1 "
                      "to hold the results closest to zero");
        }
    }
    Fused unit(kSingle, false, false);
    // Each port is a valid IEEE format by itself; the refusal comes from y being double while x is
    // single.
    unit.unit->getInPort(1).setIEEE(11, 52);
    try {
        unit.elaborate();
        ADD_FAILURE() << "built";
    } catch (const unitcore::AssertionFailure& failure) {
        EXPECT_EQ(failure.getParams().at("cond"), "portX.getWE()==portY.getWE() && portX.getWF() == portY.getWF()");
        EXPECT_EQ(failure.getParams().at("msg"), "ports must have the same type");
    }
}

TEST(DivExpLnModel, ResultsAndTheirMarks) {
    for (int split : {0, 1})
        for (double code : {0.0, 1.0, 2.0, 3.0}) {
            DMFloatDivExpLn gen(8, 23, 0, split);
            EXPECT_EQ(gen.countInputs(), 4);
            EXPECT_EQ(gen.countOutputs(), split ? 3 : 1);
            // The model takes four inputs, one more than the nets Fused connects; the test sets
            // the first three, x, y and the code, and leaves the last as constructed.
            std::vector<NumValue> in(4), out;
            for (NumValue& v : in) v = NumValue(64);
            // With x = 2 and y = 8 the results are about 7.389, 0.693 and 0.25, far enough apart
            // that a swapped output shows.
            mpfr_set_d(in[0].mpfr(), 2.0, MPFR_RNDN);
            mpfr_set_d(in[1].mpfr(), 8.0, MPFR_RNDN);
            mpfr_set_d(in[2].mpfr(), code, MPFR_RNDN);
            gen.Function(out, in, {24}, {MPFR_RNDN});
            // Compared as floats.
            const float expected[] = {static_cast<float>(std::exp(2.0)), static_cast<float>(std::log(2.0)), 0.25f};
            if (!split) {
                ASSERT_EQ(out.size(), 1u);
                EXPECT_FLOAT_EQ(static_cast<float>(mpfr_get_d(out[0].mpfr(), MPFR_RNDN)),
                                expected[code >= 2 ? 2 : static_cast<int>(code)]);
                // With one output, code 3 yields the quotient just as code 2 does, and the result
                // is always marked as one to compare.
                EXPECT_EQ(out[0].dontCare, 0);
                continue;
            }
            ASSERT_EQ(out.size(), 3u);
            for (int i = 0; i < 3; ++i) {
                EXPECT_FLOAT_EQ(static_cast<float>(mpfr_get_d(out[i].mpfr(), MPFR_RNDN)), expected[i]);
                // A mark of 0 means the value is to be compared. Code 1 leaves ln x alone
                // unmarked, and code 3 matches no index, so all three outputs are marked there.
                // The values are filled in even where they are marked.
                EXPECT_EQ(out[i].dontCare, i == static_cast<int>(code) ? 0 : 1) << code << " " << i;
            }
        }
    // An x that carries no expected value marks every output.
    DMFloatDivExpLn gen(8, 23, 0, 1);
    std::vector<NumValue> in(4), out;
    for (NumValue& v : in) v = NumValue(64);
    in[0].dontCare = 1;
    // Code 1 by itself would leave ln x unmarked, so a mark on output 1 can come only from x.
    mpfr_set_d(in[2].mpfr(), 1.0, MPFR_RNDN);
    gen.Function(out, in, {24}, {MPFR_RNDN});
    for (const NumValue& v : out) EXPECT_EQ(v.dontCare, 1);
}

}  // namespace
