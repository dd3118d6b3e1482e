// The table-parameter selectors: their buckets, the committed cache holding
// a record for every key they can produce in every file their operators
// read, and the refusal of fractions wider than the tables serve by every
// floating-point operator that reads them.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "fp_unit_harness.h"
#include "opmath/explog/hw_fp_cbrt.h"
#include "opmath/explog/hw_fp_div_exp_ln.h"
#include "opmath/explog/hw_fp_exp.h"
#include "opmath/explog/hw_fp_exp10.h"
#include "opmath/explog/hw_fp_exp2.h"
#include "opmath/explog/hw_fp_expm1.h"
#include "opmath/explog/hw_fp_log10.h"
#include "opmath/explog/hw_fp_log2.h"
#include "opmath/explog/hw_fp_loge.h"
#include "opmath/explog/hw_fp_loge1px.h"
#include "opmath/explog/hw_fp_pow.h"
#include "opmath/explog/hw_fp_powr.h"
#include "opmath/fparith/hw_fp_div.h"
#include "opmath/fparith/hw_fp_div_sqrt.h"
#include "opmath/fparith/hw_fp_inverse.h"
#include "opmath/fparith/hw_fp_inverse_sqrt.h"
#include "opmath/fparith/hw_fp_sqrt.h"
#include "opmath/framework/tabgenparams.h"
#include "opmath/trig/hw_fp_arccospi.h"
#include "opmath/trig/hw_fp_arccosx.h"
#include "opmath/trig/hw_fp_arcsinpi.h"
#include "opmath/trig/hw_fp_arcsinx.h"
#include "opmath/trig/hw_fp_arctan2.h"
#include "opmath/trig/hw_fp_arctanpi.h"
#include "opmath/trig/hw_fp_arctanx.h"
#include "opmath/trig/hw_fp_cospix.h"
#include "opmath/trig/hw_fp_cosx.h"
#include "opmath/trig/hw_fp_cotpix.h"
#include "opmath/trig/hw_fp_cotx.h"
#include "opmath/trig/hw_fp_hypot.h"
#include "opmath/trig/hw_fp_hypot3d.h"
#include "opmath/trig/hw_fp_sincosx.h"
#include "opmath/trig/hw_fp_sinpix.h"
#include "opmath/trig/hw_fp_sinx.h"
#include "opmath/trig/hw_fp_tanpix.h"
#include "opmath/trig/hw_fp_tanx.h"
#include "support.h"

namespace {

using opmath::selectFxPDivTableParams;
using opmath::selectTableParams;
using opmath::TableSelector;

using Key = std::tuple<int, int, int>;

// Reduces the records to the three numbers a selector returns. As the keys form a set, a count of
// 1 in the tests below means present and 0 means missing.
std::set<Key> keysOf(const std::string& name) {
    std::set<Key> keys;
    for (const polycache::CacheRecord& r : polycache::readCacheFile(optest::cacheFile(name)))
        keys.emplace(r.key.wIn, r.key.wOut, r.key.degree);
    return keys;
}

// The precision a bucket is made for: the first of these that p does not
// exceed.
int bucketTop(int p) {
    // The list must stay in ascending order, since the first match wins: 10 gives 10, 18 gives 23
    // and -3 gives 10. Anything above 44 falls through to 52, including precisions such as 60 that
    // exceed the last bucket.
    for (int top : {10, 17, 23, 26, 35, 44})
        if (p <= top) return top;
    return 52;
}

TEST(TableSelectors, EveryKeyIsInTheFilesItsOperatorsRead) {
    const struct {
        TableSelector table;
        std::vector<std::string> files;
    } uses[] = {
        {TableSelector::A, {"inverse.cache"}},
        {TableSelector::B, {"arccosxo2.cache", "arcsinx.cache", "sinpixo2o2x.cache"}},
        {TableSelector::C, {"arcsinxo2x.cache"}},
        {TableSelector::D, {"inverse.cache", "log1pxox.cache", "log1pxo2oxm1.cache", "tlog101pxo2ox.cache"}},
        {TableSelector::E, {"arctanxox.cache"}},
        {TableSelector::F, {"tlog101pxox.cache"}},
        {TableSelector::G, {"eatmxm1omx.cache", "eatxm1o2x.cache"}},
        {TableSelector::H, {"log1pxox.cache"}},
        {TableSelector::I, {"log1pxo2oxm1.cache"}},
        {TableSelector::J, {"eatxo2.cache"}},
    };
    // A selector's keys are looked up in each of its files separately, because one file having a
    // key says nothing of the others. A file may serve several selectors: inverse.cache is listed
    // for both A and D.
    for (const auto& use : uses)
        for (const std::string& file : use.files) {
            // Read once per file, outside the loop over precisions, so the file is not parsed
            // again for each of the 68 values of p.
            const std::set<Key> keys = keysOf(file);
            // The range runs past both ends of the buckets on purpose: a selector has to return a
            // key that exists in the files for a negative p and for one beyond 52 as well.
            for (int p = -3; p <= 64; ++p) {
                const TabGenParams t = selectTableParams(use.table, p);
                EXPECT_EQ(keys.count(Key(t.wIn, t.wOut, t.degree)), 1u)
                    << file << " lacks (" << t.wIn << ", " << t.wOut << ", " << t.degree << ") for p = " << p;
            }
        }
    // The fixed-point divider reads its whole range of result widths.
    const std::set<Key> divider = keysOf("inv1o1pX.cache");
    // The divider has its own selector and a single file, so it gets a loop of its own over the
    // same range of precisions.
    for (int p = -3; p <= 64; ++p) {
        const TabGenParams t = selectFxPDivTableParams(p);
        EXPECT_EQ(divider.count(Key(t.wIn, t.wOut, t.degree)), 1u) << "p = " << p;
    }
}

TEST(TableSelectors, PrecisionsSelectTheFirstBucketTheyDoNotExceed) {
    for (int p = -3; p <= 64; ++p) {
        // G and J are left out of this list: J is checked by its result width just below, and G by
        // single values around 52 after the loop.
        for (TableSelector t : {TableSelector::A, TableSelector::B, TableSelector::C, TableSelector::D,
                                TableSelector::E, TableSelector::F, TableSelector::H, TableSelector::I})
            EXPECT_EQ(selectTableParams(t, p).wIn, bucketTop(p)) << "table " << static_cast<int>(t) << ", p " << p;
        // J has more argument than result bits: its result is one bit finer
        // than the bucket.
        EXPECT_EQ(selectTableParams(TableSelector::J, p).wOut, bucketTop(p) + 1) << "p " << p;
        // With p = 24 the bucket is 26, so J's result has 27 bits and its argument must have at
        // least 28. The other selectors in this test are checked by their argument width instead.
        EXPECT_GT(selectTableParams(TableSelector::J, p).wIn, selectTableParams(TableSelector::J, p).wOut);
    }
    // G trades a degree for result bits beyond 52.
    EXPECT_EQ(selectTableParams(TableSelector::G, 52).degree, 5);
    // One step past 52 the degree drops from 5 to 4 while the result width is 55. Checking both
    // sides of the step pins down where the change happens.
    EXPECT_EQ(selectTableParams(TableSelector::G, 53).degree, 4);
    EXPECT_EQ(selectTableParams(TableSelector::G, 53).wOut, 55);
    // The fixed-point divider's degree grows with the precision.
    for (const auto& [p, wIn, wOut, degree] :
         {std::tuple{0, 11, 12, 1}, std::tuple{11, 11, 12, 1}, std::tuple{18, 18, 19, 2}, std::tuple{28, 28, 29, 3}}) {
        // The rows include 0, far below the first bucket, and 11, its exact top, which give the
        // same table. In all four rows the result is one bit wider than the argument.
        const TabGenParams t = selectFxPDivTableParams(p);
        EXPECT_EQ(std::tie(t.wIn, t.wOut, t.degree), std::tie(wIn, wOut, degree)) << "p " << p;
    }
}

// Beyond the last bucket an operator would keep only about 52 bits right:
// each one that reads the tables refuses a wider fraction, naming the
// widest it serves, and its sub-units never see it.
TEST(TableFractions, OperatorsReadingTheTablesRefuseWiderFractions) {
    // The name and the source are not just labels: both are parts of the failure text expected
    // below, so a new operator needs them spelled as it reports them. The factory lets the loop
    // create a new generator for each width.
    struct Case {
        const char* name;
        const char* source;
        std::function<DecomposeMathFunc*()> make;
    } cases[] = {
        {"DMFloatSqrt", "opmath/hw_fp_sqrt", [] { return new DMFloatSqrt(); }},
        {"DMFloatInverse", "opmath/hw_fp_inverse", [] { return new DMFloatInverse(); }},
        {"DMFloatInverseSqrt", "opmath/hw_fp_inverse_sqrt", [] { return new DMFloatInverseSqrt(); }},
        {"DMFloatDiv", "opmath/hw_fp_div", [] { return new DMFloatDiv(); }},
        {"DMFloatDivSqrt", "opmath/hw_fp_div_sqrt", [] { return new DMFloatDivSqrt(); }},
        {"DMFloatCbrt", "opmath/hw_fp_cbrt", [] { return new DMFloatCbrt(); }},
        {"DMFloatLoge", "opmath/hw_fp_loge", [] { return new DMFloatLoge(); }},
        {"DMFloatLoge1px", "opmath/hw_fp_loge1px", [] { return new DMFloatLoge1px(); }},
        {"DMFloatLog2", "opmath/hw_fp_log2", [] { return new DMFloatLog2(); }},
        {"DMFloatLog10", "opmath/hw_fp_log10", [] { return new DMFloatLog10(); }},
        {"DMFloatExpE", "opmath/hw_fp_exp", [] { return new DMFloatExpE(); }},
        {"DMFloatExp2", "opmath/hw_fp_exp2", [] { return new DMFloatExp2(); }},
        {"DMFloatExp10", "opmath/hw_fp_exp10", [] { return new DMFloatExp10(); }},
        {"DMFloatExpEM1", "opmath/hw_fp_expm1", [] { return new DMFloatExpEM1(); }},
        {"DMFloatDivExpLn", "opmath/hw_fp_div_exp_ln", [] { return new DMFloatDivExpLn(); }},
        {"DMFloatPow", "opmath/hw_fp_pow", [] { return new DMFloatPow(); }},
        {"DMFloatPowr", "opmath/hw_fp_powr", [] { return new DMFloatPowr(); }},
        {"DMFloatSinX", "opmath/hw_fp_sinx", [] { return new DMFloatSinX(); }},
        {"DMFloatCosX", "opmath/hw_fp_cosx", [] { return new DMFloatCosX(); }},
        {"DMFloatSinCosX", "opmath/hw_fp_sincosx", [] { return new DMFloatSinCosX(); }},
        {"DMFloatTanX", "opmath/hw_fp_tanx", [] { return new DMFloatTanX(); }},
        {"DMFloatCotX", "opmath/hw_fp_cotx", [] { return new DMFloatCotX(); }},
        {"DMFloatSinPiX", "opmath/hw_fp_sinpix", [] { return new DMFloatSinPiX(); }},
        {"DMFloatCosPiX", "opmath/hw_fp_cospix", [] { return new DMFloatCosPiX(); }},
        {"DMFloatTanPiX", "opmath/hw_fp_tanpix", [] { return new DMFloatTanPiX(); }},
        {"DMFloatCotPiX", "opmath/hw_fp_cotpix", [] { return new DMFloatCotPiX(); }},
        {"DMFloatArcSinX", "opmath/hw_fp_arcsinx", [] { return new DMFloatArcSinX(); }},
        {"DMFloatArcCosX", "opmath/hw_fp_arccosx", [] { return new DMFloatArcCosX(); }},
        {"DMFloatArcTanX", "opmath/hw_fp_arctanx", [] { return new DMFloatArcTanX(); }},
        {"DMFloatArcTan2", "opmath/hw_fp_arctan2", [] { return new DMFloatArcTan2(); }},
        {"DMFloatArcSinPi", "opmath/hw_fp_arcsinpi", [] { return new DMFloatArcSinPi(); }},
        {"DMFloatArcCosPi", "opmath/hw_fp_arccospi", [] { return new DMFloatArcCosPi(); }},
        {"DMFloatArcTanPi", "opmath/hw_fp_arctanpi", [] { return new DMFloatArcTanPi(); }},
        {"DMFloatHypot", "opmath/hw_fp_hypot", [] { return new DMFloatHypot(); }},
        {"DMFloatHypot3d", "opmath/hw_fp_hypot3d", [] { return new DMFloatHypot3d(); }},
    };
    // Each operator is tried with the first refused width, one above the limit, and with 200, far
    // above it, so that a check for a single value would not be enough to pass.
    for (const Case& c : cases)
        for (int wF : {opmath::kLargestTableFraction + 1, 200}) {
            // A generator serves one unit and one format, so it is created anew in each round and
            // not shared between the two widths.
            DecomposeMathFunc* generator = c.make();
            // countInputs includes one input that is not an operand, hence the subtraction. Asking
            // the generator for its counts lets operators with different numbers of operands and
            // results run through the same loop.
            const int inputs = generator->countInputs() - 1, outputs = generator->countOutputs();
            optest::GeneratorUnit g(generator, {11, wF}, inputs, optest::GeneratorUnit::Port::IEEE,
                                    optest::GeneratorUnit::Port::IEEE, outputs);
            // The refusal is expected from elaborate, after the unit has been built with the wide
            // format. The text compared has three parts joined by bars: the failed condition, the
            // message with the operator's name and the width, and the source. The condition is
            // matched as text, so renaming the constant in an operator changes it.
            EXPECT_EQ(optest::failureOf([&] { g.elaborate(); }),
                      "wF <= kLargestTableFraction | " + std::string(c.name) + ": a fraction of " + std::to_string(wF) +
                          " bits is beyond the coefficient tables, which serve fractions of up to 52 bits | " +
                          c.source);
            // The one unit left in the model is the operator itself. A higher count would mean
            // that it had begun to create sub-units before it checked the fraction.
            EXPECT_EQ(optest::generatorUnits(g.fx.model).size(), 1u) << c.name;
        }
}

}  // namespace
