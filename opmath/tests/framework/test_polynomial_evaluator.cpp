// The fixed-point polynomial evaluator against the cache tool's value-level
// model of truncated Horner evaluation, on the committed cache's records:
// every record of "inverse.cache" (degrees 1 to 5) and the degree-6 ones of
// "log1pxox.cache", exhaustively for the records of the 10-bit bucket.
// Then the step formats and the evaluator's printed output.
#include <gtest/gtest.h>

#include <random>

#include <polycache/horner.h>
#include <unitcore/signalops.h>

#include "opmath/framework/builder_poly.h"
#include "opmath/framework/hw_fxp_polynomial_evaluator.h"
#include "opmath/framework/hw_fxp_table_generator.h"
#include "support.h"

namespace {

using optest::ModelFixture;
using optest::Mpz;
using polycache::CoefFormat;

// Puts a format into the cache tool's own type, so that the evaluator's output format and the
// model's can be compared with ==. The order width, fraction, sign has to match the members of
// CoefFormat, because the braces fill them by position.
CoefFormat formatOf(const FixedPoint& f) { return {f.width(), f.fraction(), f.sign()}; }

// The table of `record` and an evaluator on it, driven by an argument of
// wIn fraction bits; the evaluator's output compared with the model at
// every argument given.
void checkRecord(const std::string& file, const polycache::CacheRecord& record, const std::vector<mpz_class>& args) {
    ModelFixture fx;
    const TabGenParams key{record.key.wIn, record.key.wOut, record.key.degree};
    Signal* x = fx.input(Fraction(key.wIn), "x");
    auto* table = new DMFxPTableGenerator(&fx.options, key.wIn, key.wOut, key.degree, file, "");
    // The table's address takes the top b bits of the argument and the evaluator gets the rest.
    // With wIn = 10 and 16 intervals, b is 4: bits 9 to 6 select the row and bits 5 to 0 are the
    // evaluator's argument.
    const int b = static_cast<int>(simulation::bitsForAddr(table->getIntervals()));
    // The rows of the record are indexed further down with the same b bits, so a differing
    // interval count would make the comparison meaningless. ASSERT_EQ returns from this function
    // alone; the calling test goes on with its next record.
    ASSERT_EQ(table->getIntervals(), record.intervals());
    std::vector<CNet*> coefficients;
    // Net j carries coefficient j, the constant term first. The model's coefficient vector below
    // is filled in the same order.
    for (int j = 0; j <= key.degree; ++j) coefficients.push_back(new CNet(&fx.model));
    auto* tableUnit = new CMathFunc(&fx.model, "tab", table, true);
    Signal* address = range(x, key.wIn - 1, key.wIn - b, Unsigned(b), "address");
    tableUnit->Connect(coefficients, {address->net()}, nullptr);
    // The argument keeps wIn as its fraction although its top b bits are gone, so it is the offset
    // inside an interval. With wIn = 10 and b = 4 it has 6 bits at fraction 10 and stays below
    // 1/16.
    const FixedPoint* argumentFormat = FixedPoint::get(key.wIn - b, key.wIn, false);
    Signal* argument = range(x, key.wIn - b - 1, 0, argumentFormat, "argument");
    auto* evaluator = new DMFxPPolynomialEvaluator(argumentFormat, table->getCoefFormat());
    const FixedPoint* out = evaluator->getOutputFormat();
    CNet* output = new CNet(&fx.model);
    connectPolyEval(new CMathFunc(&fx.model, "eval", evaluator, true), output, argument->net(), coefficients, nullptr);

    // The model gets the formats straight from the record, while the evaluator got them from the
    // table generator. A generator that altered a format would therefore show up as a difference.
    const polycache::HornerModel model(CoefFormat{key.wIn - b, key.wIn, false}, record.formats);
    // The formats have to agree before values are compared, because the output pattern below is
    // decoded with the model's format.
    ASSERT_EQ(formatOf(*out), model.outputFormat()) << file << " " << record.key.text();
    fx.model.Reset();
    for (const mpz_class& arg : args) {
        fx.set(x, arg.get_mpz_t());
        fx.model.Execute();
        Mpz got;
        fx.get(output, got);
        // Splits the argument in software just as the two ranges above do in the netlist. For wIn
        // = 10, b = 4 and argument 341, the row is 341 >> 6 = 5 and y is 341 - 320 = 21.
        const mpz_class row = arg >> (key.wIn - b);
        const mpz_class y = arg - (row << (key.wIn - b));
        std::vector<mpz_class> coefs;
        for (int j = 0; j <= key.degree; ++j)
            coefs.push_back(polycache::signedValue(record.rows[row.get_ui()][j], record.formats[j]));
        const mpz_class expected = model.evaluate(y, coefs);
        ASSERT_EQ(polycache::signedValue(mpz_class(got.value), model.outputFormat()), expected)
            << file << " " << record.key.text() << " at argument " << arg.get_str(16);
    }
}

// Every argument of the 10-bit bucket; else both ends of every interval
// and random ones.
std::vector<mpz_class> argumentsFor(const polycache::CacheRecord& record, std::mt19937_64& rng) {
    const int wIn = record.key.wIn;
    std::vector<mpz_class> args;
    if (wIn <= 10) {
        for (unsigned long a = 0; a < (1ul << wIn); ++a) args.emplace_back(a);
        return args;
    }
    // The random arguments below use all wIn bits, so their rows stay inside the record only if
    // the interval count is a power of two.
    const int b = static_cast<int>(simulation::bitsForAddr(static_cast<SINT>(record.intervals())));
    const mpz_class span = mpz_class(1) << (wIn - b);
    // The two ends give y = 0 and y with all bits set, the extremes within an interval. For wIn =
    // 17 and 32 intervals the span is 4096, and interval 1 contributes 4096 and 8191.
    for (std::size_t i = 0; i < record.intervals(); ++i) {
        args.push_back(mpz_class(i) * span);
        args.push_back(mpz_class(i + 1) * span - 1);
    }
    gmp_randclass random(gmp_randinit_default);
    // Seeding from the test's shared engine gives successive records different arguments, yet the
    // same ones on each run, since that engine starts from a constant.
    random.seed(rng());
    for (int k = 0; k < 512; ++k) args.push_back(random.get_z_bits(wIn));
    return args;
}

TEST(PolynomialEvaluator, EqualsTheTruncatedHornerModelOnTheCommittedRecords) {
    std::mt19937_64 rng(105);
    int degrees = 0;
    // A degree of -1 takes all the records of a file. The first pair is written with its type
    // because the loop deduces the element type from it; the second is a bare brace list.
    for (const auto& [name, onlyDegree] : {std::pair<std::string, int>{"inverse.cache", -1}, {"log1pxox.cache", 6}}) {
        const std::string file = optest::cacheFile(name);
        for (const polycache::CacheRecord& record : polycache::readCacheFile(file)) {
            if (onlyDegree >= 0 && record.key.degree != onlyDegree) continue;
            // One bit per degree: a record of degree 3 sets 8. The final mask has bits 1 to 6 set
            // and bit 0 clear, so a missing degree fails the test, and so would a record of degree
            // 0.
            degrees |= 1 << record.key.degree;
            checkRecord(file, record, argumentsFor(record, rng));
        }
    }
    EXPECT_EQ(degrees, 0b1111110) << "degrees 1 to 6 covered";
}

TEST(PolynomialEvaluator, StepFormatsCutTheArgumentAndKeepGuardBits) {
    struct Case {
        const char* what;
        const FixedPoint* argument;
        // Constant term first, so step 1 multiplies by the last entry and adds the one before it.
        // In the first case step 1 adds the coefficient of fraction 26 and keeps 26 + 1 bits; step
        // 2, the last, adds the one of fraction 29 and keeps 29 + 2.
        std::vector<const FixedPoint*> coefficients;
        std::vector<int> cutWidths;  // width of the cut argument, steps 1..n
        std::vector<int> fractions;  // fraction of the truncated product, steps 1..n
    } cases[] = {
        {"an argument narrower than every coefficient is never cut",
         FixedPoint::get(10, 17, false),
         {FixedPoint::get(30, 29, false), FixedPoint::get(24, 26, true), FixedPoint::get(16, 20, false)},
         {10, 10},
         {26 + 1, 29 + 2}},
        {"a 20-bit argument loses 6 bits before a 14-bit coefficient",
         FixedPoint::get(20, 23, false),
         {FixedPoint::get(30, 29, false), FixedPoint::get(14, 17, true)},
         {14},
         {29 + 2}},
        // A product with fewer fraction bits than kept is not widened.
        {"a coarse product keeps its own lowest bit",
         FixedPoint::get(4, 4, false),
         {FixedPoint::get(12, 20, true), FixedPoint::get(4, 2, false)},
         {4},
         {6}},
    };
    for (const Case& c : cases) {
        // The constructor prints its steps, and the capture keeps them out of the test log.
        // Googletest allows one stdout capture at a time, so each has to be ended before the next
        // begins.
        testing::internal::CaptureStdout();
        DMFxPPolynomialEvaluator evaluator(c.argument, c.coefficients);
        testing::internal::GetCapturedStdout();
        const std::size_t n = c.coefficients.size() - 1;
        // There are n + 1 coefficients and the argument, which makes n + 2; the count includes one
        // input more than these.
        EXPECT_EQ(evaluator.countInputs(), static_cast<int>(n) + 3) << c.what;
        for (std::size_t i = 1; i <= n; ++i) {
            EXPECT_EQ(evaluator.getCutArguments()[i]->width(), c.cutWidths[i - 1]) << c.what << ", step " << i;
            // Cutting drops low bits, so the fraction shrinks by as many bits as the width. In the
            // second case 20 bits at fraction 23 become 14 bits at fraction 23 - 6 = 17.
            EXPECT_EQ(evaluator.getCutArguments()[i]->fraction(),
                      c.argument->fraction() - (c.argument->width() - c.cutWidths[i - 1]))
                << c.what << ", step " << i;
            EXPECT_EQ(evaluator.getTruncatedProducts()[i]->fraction(), c.fractions[i - 1]) << c.what << ", step " << i;
        }
    }
}

TEST(PolynomialEvaluator, DegreeZeroPassesTheCoefficientThrough) {
    ModelFixture fx;
    const FixedPoint* c0 = FixedPoint::get(9, 7, true);
    testing::internal::CaptureStdout();
    auto* evaluator = new DMFxPPolynomialEvaluator(FixedPoint::get(5, 5, false), {c0});
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(evaluator->countInputs(), 3);
    EXPECT_EQ(evaluator->countOutputs(), 1);
    EXPECT_EQ(*evaluator->getOutputFormat(), *c0);
    Signal* y = fx.input(FixedPoint::get(5, 5, false), "y");
    Signal* c = fx.input(c0, "c0");
    CNet* output = new CNet(&fx.model);
    connectPolyEval(new CMathFunc(&fx.model, "eval", evaluator, true), output, y->net(), {c->net()}, nullptr);
    fx.model.Reset();
    // For the signed 9-bit format 255 is the largest value, 256 the most negative and 511 is minus
    // one unit in the last place. The argument is held at all ones, so any influence it had on the
    // output would show in the pattern.
    for (unsigned long pattern : {0ul, 1ul, 255ul, 256ul, 511ul}) {
        fx.set(c, pattern);
        fx.set(y, 31ul);
        fx.model.Execute();
        Mpz got;
        fx.get(output, got);
        EXPECT_EQ(mpz_get_ui(got), pattern);
    }
}

TEST(PolynomialEvaluator, PrintsItsStepsAndFormatPictures) {
    testing::internal::CaptureStdout();
    DMFxPPolynomialEvaluator evaluator(
        FixedPoint::get(16, 23, false),
        {FixedPoint::get(30, 29, false), FixedPoint::get(22, 24, true), FixedPoint::get(12, 16, false)});
    // The steps print from the highest coefficient down. The cut is the argument's excess over the
    // coefficient, 16 - 12 = 4, and it stops at 0 when the coefficient is wider, as with 22.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Setting output port names \n Output names set correctly \n"
              "y size 16, coef[2]=12, and trunc size is 4 \n"
              "y size 16, coef[1]=22, and trunc size is 0 \n");

    // Formats of at most 5 integer bits put their first fraction bit in one
    // column, and their lines run to one length.
    for (const FixedPoint* f : {FixedPoint::get(8, 6, true), FixedPoint::get(12, 12, false),
                                FixedPoint::get(5, 0, true), FixedPoint::get(3, 9, false)}) {
        testing::internal::CaptureStdout();
        DMFxPPolynomialEvaluator::printFxPNumber("label", f, 40);
        const std::string line = testing::internal::GetCapturedStdout();
        // The label is in lower case, so the first S or U found belongs to the picture of the
        // number and marks its top bit.
        const std::size_t top = line.find_first_of("SU");
        ASSERT_NE(top, std::string::npos) << line;
        EXPECT_EQ(line.substr(0, 10), "label     ");
        EXPECT_EQ(line[top], f->sign() ? 'S' : 'U');
        // The first fraction bit sits in column 15. The format (12, 12) starts right there, while
        // (3, 9) has -6 integer bits and starts in column 21; the cast of -6 wraps, but the
        // unsigned sum still comes to 15.
        EXPECT_EQ(top + static_cast<std::size_t>(f->intBits()), 15u) << line;
        EXPECT_EQ(line.size(), 15u + 40u + 1u) << line;
        EXPECT_EQ(line.back(), '\n');
    }

    testing::internal::CaptureStdout();
    evaluator.printTruncatedDatapath(evaluator.getSums(), evaluator.getProducts(), evaluator.getTruncatedProducts(),
                                     evaluator.getCutArguments());
    const std::string datapath = testing::internal::GetCapturedStdout();
    // rfind with position 0 can match only at the start of the text, so this checks a prefix. The
    // labels below begin with a newline so that they match at the start of a line.
    EXPECT_EQ(datapath.rfind("          |     .\nsp0       ", 0), 0u) << datapath;
    for (const char* label :
         {"\ny         ", "\ny1        ", "\npp1       ", "\nppt1      ", "\nc1        ", "\nsp2       "})
        EXPECT_NE(datapath.find(label), std::string::npos) << label;
    testing::internal::CaptureStdout();
    evaluator.printDatapath(evaluator.getExactSums(), evaluator.getExactProducts());
    const std::string exact = testing::internal::GetCapturedStdout();
    EXPECT_EQ(exact.rfind("          |     .\ns0        ", 0), 0u) << exact;
    for (const char* label : {"\np1        ", "\nc1        ", "\ns2        "})
        EXPECT_NE(exact.find(label), std::string::npos) << label;
    // The exact datapath has no truncated products, so their label must be absent here.
    EXPECT_EQ(exact.find("ppt"), std::string::npos);
}

TEST(PolynomialEvaluator, HasNoReferenceModel) {
    testing::internal::CaptureStdout();
    DMFxPPolynomialEvaluator evaluator(FixedPoint::get(4, 4, false), {FixedPoint::get(4, 4, false)});
    testing::internal::GetCapturedStdout();
    std::vector<NumValue> out;
    try {
        evaluator.Function(out, {}, {24}, {MPFR_RNDN});
        // Reached only if Function does not throw. Without it a call that simply returned would
        // pass the test, as the checks on the message sit in the handler.
        ADD_FAILURE() << "Function returned";
    } catch (const unitcore::AssertionFailure& failure) {
        EXPECT_EQ(failure.getParams().at("msg"),
                  "DMFxPPolynomialEvaluator doesnt have an implementation for Function()");
    }
}

}  // namespace
