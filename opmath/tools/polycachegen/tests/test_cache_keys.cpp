// Keys and structure of the committed cache. The keys are derived from the
// operators' table-parameter selectors, written here from their tables, not
// from the catalogue the generator works from: every key a selector can ask
// for must be present, and no record may be one nobody asks for.
#include "cachedata.h"

#include "polycache/catalogue.h"
#include "polycache/digest.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace polycachetest {
namespace {

using polycache::CacheKey;
using polycache::CacheRecord;

using Selector = std::function<CacheKey(int)>;

// Gives the index of the first top that is at least p, or 6 when p exceeds them all: 10 and
// anything lower give 0, 11 gives 1, 23 gives 2, 45 and up give 6. The test k < 6 comes first so
// that tops is not read past its end.
int bucket(int p) {
    const int tops[] = {10, 17, 23, 26, 35, 44};
    int k = 0;
    while (k < 6 && p > tops[k]) ++k;
    return k;
}

// Input width for each bucket. The last bucket has no top, so p = 45 and p = 80 both get 52.
const int kWidth[7] = {10, 17, 23, 26, 35, 44, 52};

// Adds guard bits to the bucket's width to get wOut: guard 2 at p = 20 falls in bucket 2 and gives
// {23, 25, 2} for degree 2. The vector is indexed unchecked and must hold seven entries; it is
// captured by value because the selector outlives this call.
Selector guarded(int guard, std::vector<int> degree) {
    return [=](int p) { return CacheKey{kWidth[bucket(p)], kWidth[bucket(p)] + guard, degree[bucket(p)]}; };
}
// For selectors whose two widths are not a fixed distance apart. With tableJ, p = 23 is bucket 2
// and gives {34, 24, 2}, an output narrower than its input.
Selector explicitTable(std::vector<int> wIn, std::vector<int> wOut, std::vector<int> degree) {
    return [=](int p) { return CacheKey{wIn[bucket(p)], wOut[bucket(p)], degree[bucket(p)]}; };
}

// Tables A to J of the operator framework and the operators' own selectors.
const Selector tableA = guarded(4, {1, 2, 2, 2, 3, 4, 4});
const Selector tableB = guarded(3, {1, 2, 2, 2, 3, 4, 5});
const Selector tableC = guarded(3, {2, 2, 2, 2, 3, 4, 5});
const Selector tableD = guarded(3, {1, 2, 2, 2, 3, 4, 4});
const Selector tableE = guarded(3, {1, 2, 2, 2, 4, 4, 5});
const Selector tableF = guarded(2, {1, 2, 2, 2, 3, 4, 4});
// Changes inside the last bucket: p from 45 to 52 gives {52, 53, 5}, while p = 53 and up gives
// {52, 55, 4}.
const Selector tableG = [](int p) { return p > 52 ? CacheKey{52, 55, 4} : guarded(1, {2, 2, 2, 2, 3, 4, 5})(p); };
const Selector tableH =
    explicitTable({10, 17, 23, 26, 35, 44, 52}, {21, 28, 34, 37, 46, 55, 63}, {2, 2, 3, 3, 4, 5, 6});
const Selector tableI =
    explicitTable({10, 17, 23, 26, 35, 44, 52}, {21, 29, 35, 37, 46, 55, 63}, {2, 2, 3, 3, 4, 5, 6});
const Selector tableJ =
    explicitTable({21, 28, 34, 37, 46, 55, 63}, {11, 18, 24, 27, 36, 45, 53}, {1, 2, 2, 2, 3, 4, 5});
// Follows p itself instead of a bucket, so from 11 up every precision has its own key. The degree
// is an integer division: p = 17 gives 19 / 10 = 1 and p = 18 gives 2. At p = 11 the formula
// yields {11, 12, 1}, the same key as for all lower p.
const Selector tableK = [](int p) { return p <= 10 ? CacheKey{11, 12, 1} : CacheKey{p, p + 1, (p + 2) / 10}; };
const Selector plusOne = guarded(1, {1, 2, 2, 2, 3, 4, 5});  // faithful reciprocal, roots, exponentials
const Selector plusTwo = guarded(2, {1, 2, 2, 2, 3, 4, 5});  // correctly rounded ones, log2, cbrt, sin(pi x)
// The faithful reciprocal on devices whose multipliers take 27-bit operands.
const Selector reciprocal27 = [](int p) { return p >= 45 && p <= 52 ? CacheKey{52, 53, 4} : plusOne(p); };
// Ignores p. tableK asks for the same widths at p = 28 but with degree 3, so this is a separate
// key.
const Selector divider1 = [](int) { return CacheKey{28, 29, 2}; };

struct Use {
    Selector selector;
    int pLo = -2, pHi = 80;  // precisions tried; the fixed-point divider's results go to 64 bits
};

// tableK is the selector that keeps growing with p, so its range ends at 64; run to 80 it would
// demand keys up to {80, 81, 8}. The others are constant above 52 and can be tried past it freely.
// The sine has no entry, as its keys form a grid and not a selector's output.
std::map<std::string, std::vector<Use>> selectorsByFile() {
    return {
        {"inverse", {{plusOne}, {reciprocal27}, {plusTwo}, {tableD}, {tableA}}},
        {"inv1o1pX", {{tableK, -2, 64}, {divider1}}},
        {"log1pxox", {{tableD}, {tableH}}},
        {"log1pxo2oxm1", {{tableD}, {tableI}}},
        {"eatxo2", {{plusOne}, {tableJ}}},
        {"sqrt1pxo2", {{plusOne}, {plusTwo}}},
        {"sqrt2p2xo2", {{plusOne}, {plusTwo}}},
        {"sinpixo2o2x", {{tableB}, {plusTwo}}},
        {"arctanxox", {{tableE}}},
        {"arccosxo2", {{tableB}}},
        {"arcsinxo2x", {{tableC}}},
        {"arcsinx", {{tableB}}},
        {"recipSqrtOdd", {{plusOne}}},
        {"recipSqrtEven", {{plusOne}}},
        {"tlog101pxo2ox", {{tableD}}},
        {"tlog101pxox", {{tableF}}},
        {"log21pxo2oxm1", {{plusTwo}}},
        {"log21pxo2x", {{plusTwo}}},
        {"eatmxm1omx", {{tableG}}},
        {"eatxm1o2x", {{tableG}}},
        {"twoatxo2", {{plusOne}}},
        {"tenatxo2o2", {{plusOne}}},
        {"cbrt1pxo2", {{plusTwo}}},
        {"cbrt2p2xo2", {{plusTwo}}},
        {"cbrt4p4xo2", {{plusTwo}}},
    };
}

// A set hides repeated keys; duplicates are caught by the strict ordering check in
// RecordsFollowTheWriterRules.
std::set<CacheKey> keysOf(const std::vector<CacheRecord>& records) {
    std::set<CacheKey> out;
    for (const CacheRecord& r : records) out.insert(r.key);
    return out;
}

TEST(CacheKeys, EverySelectedKeyIsPresentAndNoOther) {
    auto selectors = selectorsByFile();
    std::set<CacheKey> sine;  // the fixed-point sine's grid of precisions
    for (int in = 4; in <= 32; ++in)
        for (int out = 4; out <= 32; ++out) sine.insert({in, out, 2});
    // One more than the selectors, for the sine. Together with the lookup of each stem below, an
    // equal count also proves that no expected file is absent.
    ASSERT_EQ(cacheData().size(), selectors.size() + 1);
    for (const auto& [stem, records] : cacheData()) {
        std::set<CacheKey> wanted;
        if (stem == "sin") {
            wanted = sine;
        } else {
            // Fatal on purpose, since at() below would throw for an unknown stem.
            ASSERT_TRUE(selectors.count(stem)) << stem;
            // The wanted keys are the union over all selectors of the file; many values of p lead
            // to the same key and the set merges them.
            for (const Use& u : selectors.at(stem))
                for (int p = u.pLo; p <= u.pHi; ++p) wanted.insert(u.selector(p));
        }
        const std::set<CacheKey> have = keysOf(records);
        for (const CacheKey& k : wanted) EXPECT_TRUE(have.count(k)) << stem << ".cache lacks " << k.text();
        for (const CacheKey& k : have)
            EXPECT_TRUE(wanted.count(k)) << stem << ".cache holds " << k.text() << ", which no selector asks for";
    }
}

// A power of two has a single bit set, which n & (n - 1) clears: 8 & 7 = 0, but 6 & 5 = 4. The
// lower bound also rejects a table with a single interval.
bool powerOfTwo(std::size_t n) { return n >= 2 && (n & (n - 1)) == 0; }

TEST(CacheStructure, RecordsFollowTheWriterRules) {
    for (const auto& [stem, records] : cacheData()) {
        const polycache::FileSpec& file = polycache::cacheFile(stem);
        for (std::size_t i = 0; i < records.size(); ++i) {
            const CacheRecord& r = records[i];
            SCOPED_TRACE(stem + " " + r.key.text());
            if (i > 0) {
                EXPECT_LT(records[i - 1].key, r.key) << "keys unique and sorted";
            }
            EXPECT_TRUE(powerOfTwo(r.intervals())) << r.intervals() << " intervals";
            // rfind with position 0 can match only at the start, so this is a prefix test.
            EXPECT_EQ(r.name.rfind(stem + "_", 0), 0u) << r.name;
            EXPECT_LE(r.name.size(), polycache::kMaxNameLength);
            int a = 0;
            while ((std::size_t(1) << a) < r.intervals()) ++a;
            // Outside the domain every coefficient is zero.
            for (std::size_t row = 0; row < r.rows.size(); ++row) {
                const long start2 = long(row) * 2;  // twice the row start in units of 2^-a
                // Compares the row start with 1/2 in integers. With 8 intervals a = 3 and the
                // limit is 8: BelowHalf accepts rows 0 to 3 (doubled starts 0 to 6), and the
                // remaining domain also accepts row 4, which starts exactly at 1/2.
                const bool valid =
                    file.domain == polycache::Domain::Unit ||
                    (file.domain == polycache::Domain::BelowHalf ? start2 < (1L << a) : start2 <= (1L << a));
                for (const mpz_class& v : r.rows[row]) {
                    if (!valid) {
                        EXPECT_EQ(v, 0) << "row " << row << " outside the domain";
                    }
                }
            }
        }
    }
}

// Throws when the key is absent, so callers can use the reference without a check and the running
// test fails with the stem and key named.
const CacheRecord& record(const std::string& stem, const CacheKey& key) {
    for (const CacheRecord& r : cacheData().at(stem))
        if (r.key == key) return r;
    throw std::runtime_error(stem + " lacks " + key.text());
}

// The tables that read several files as banks: equal interval counts where
// the address splits evenly, the stated ratios elsewhere, equal degrees, and
// identical formats between equal banks so that the merge changes nothing.
TEST(CacheStructure, BankPartnersFitTheirTables) {
    struct Bank {
        const char* stem;
        Selector selector;
        // log2 of this bank's interval count relative to the first bank: 2 means four times as
        // many rows.
        int rowShift;
    };
    const std::vector<std::vector<Bank>> tables = {
        {{"sqrt1pxo2", plusOne, 0}, {"sqrt2p2xo2", plusOne, 0}, {"inverse", tableD, 2}},
        {{"sqrt1pxo2", plusTwo, 0}, {"sqrt2p2xo2", plusTwo, 0}},
        {{"recipSqrtOdd", plusOne, 0}, {"recipSqrtEven", plusOne, 0}},
        {{"log1pxox", tableD, 0}, {"log1pxo2oxm1", tableD, 0}, {"inverse", tableA, 1}},
        {{"log1pxox", tableH, 0}, {"log1pxo2oxm1", tableI, 0}},
        {{"tlog101pxox", tableF, 0}, {"tlog101pxo2ox", tableD, 0}},
        {{"log21pxo2x", plusTwo, 0}, {"log21pxo2oxm1", plusTwo, 0}},
        {{"eatxm1o2x", tableG, 0}, {"eatmxm1omx", tableG, 0}},
        {{"cbrt1pxo2", plusTwo, 0}, {"cbrt2p2xo2", plusTwo, 0}, {"cbrt4p4xo2", plusTwo, 0}},
    };
    for (const auto& banks : tables) {
        // The upper end lies past 52 so that tableG's change of key at 53 is covered too.
        for (int p = -2; p <= 60; ++p) {
            const CacheRecord& first = record(banks[0].stem, banks[0].selector(p));
            for (const Bank& b : banks) {
                const CacheRecord& r = record(b.stem, b.selector(p));
                SCOPED_TRACE(std::string(b.stem) + " " + r.key.text() + " p = " + std::to_string(p));
                // The first bank is the yardstick for the rest, so its own rowShift has to be 0.
                EXPECT_EQ(r.intervals(), first.intervals() << b.rowShift);
                if (b.rowShift == 0) {
                    EXPECT_EQ(r.formats, first.formats);
                } else if (r.key.degree != first.key.degree) {
                    // The inverse bank beside the plusOne roots uses tableD, whose degrees match
                    // plusOne's except in bucket 6, 4 against 5, and that bucket starts at p = 45.
                    EXPECT_GE(p, 45) << "mixed degrees only in the double bucket";
                }
            }
        }
    }
}

TEST(CacheStructure, ManifestDigestsMatchTheFiles) {
    const std::string manifest = cacheText("MANIFEST");
    const auto digests = manifestDigests(manifest);
    // With equal counts and every file found by name below, the manifest cannot list a file that
    // the cache does not have.
    EXPECT_EQ(digests.size(), cacheData().size());
    for (const auto& [stem, records] : cacheData()) {
        const std::string name = stem + ".cache";
        ASSERT_TRUE(digests.count(name)) << name;
        EXPECT_EQ(digests.at(name), polycache::sha256Hex(cacheText(name))) << name;
        for (const CacheRecord& r : records)
            EXPECT_NE(manifest.find("record " + r.key.text() + " intervals " + std::to_string(r.intervals())),
                      std::string::npos)
                << name << " " << r.key.text();
    }
}

}  // namespace
}  // namespace polycachetest
