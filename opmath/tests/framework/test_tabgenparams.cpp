// The table-parameter selectors: their buckets, and the committed cache
// holding a record for every key they can produce in every file their
// operators read.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "opmath/framework/tabgenparams.h"
#include "support.h"

namespace {

using opmath::selectFxPDivTableParams;
using opmath::selectTableParams;
using opmath::TableSelector;

using Key = std::tuple<int, int, int>;

std::set<Key> keysOf(const std::string& name) {
    std::set<Key> keys;
    for (const polycache::CacheRecord& r : polycache::readCacheFile(optest::cacheFile(name)))
        keys.emplace(r.key.wIn, r.key.wOut, r.key.degree);
    return keys;
}

// The precision a bucket is made for: the first of these that p does not
// exceed.
int bucketTop(int p) {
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
    for (const auto& use : uses)
        for (const std::string& file : use.files) {
            const std::set<Key> keys = keysOf(file);
            for (int p = -3; p <= 64; ++p) {
                const TabGenParams t = selectTableParams(use.table, p);
                EXPECT_EQ(keys.count(Key(t.wIn, t.wOut, t.degree)), 1u)
                    << file << " lacks (" << t.wIn << ", " << t.wOut << ", " << t.degree << ") for p = " << p;
            }
        }
    // The fixed-point divider reads its whole range of result widths.
    const std::set<Key> divider = keysOf("inv1o1pX.cache");
    for (int p = -3; p <= 64; ++p) {
        const TabGenParams t = selectFxPDivTableParams(p);
        EXPECT_EQ(divider.count(Key(t.wIn, t.wOut, t.degree)), 1u) << "p = " << p;
    }
}

TEST(TableSelectors, PrecisionsSelectTheFirstBucketTheyDoNotExceed) {
    for (int p = -3; p <= 64; ++p) {
        for (TableSelector t : {TableSelector::A, TableSelector::B, TableSelector::C, TableSelector::D,
                                TableSelector::E, TableSelector::F, TableSelector::H, TableSelector::I})
            EXPECT_EQ(selectTableParams(t, p).wIn, bucketTop(p)) << "table " << static_cast<int>(t) << ", p " << p;
        // J has more argument than result bits: its result is one bit finer
        // than the bucket.
        EXPECT_EQ(selectTableParams(TableSelector::J, p).wOut, bucketTop(p) + 1) << "p " << p;
        EXPECT_GT(selectTableParams(TableSelector::J, p).wIn, selectTableParams(TableSelector::J, p).wOut);
    }
    // G trades a degree for result bits beyond 52.
    EXPECT_EQ(selectTableParams(TableSelector::G, 52).degree, 5);
    EXPECT_EQ(selectTableParams(TableSelector::G, 53).degree, 4);
    EXPECT_EQ(selectTableParams(TableSelector::G, 53).wOut, 55);
    // The fixed-point divider's degree grows with the precision.
    for (const auto& [p, wIn, wOut, degree] :
         {std::tuple{0, 11, 12, 1}, std::tuple{11, 11, 12, 1}, std::tuple{18, 18, 19, 2}, std::tuple{28, 28, 29, 3}}) {
        const TabGenParams t = selectFxPDivTableParams(p);
        EXPECT_EQ(std::tie(t.wIn, t.wOut, t.degree), std::tie(wIn, wOut, degree)) << "p " << p;
    }
}

}  // namespace
