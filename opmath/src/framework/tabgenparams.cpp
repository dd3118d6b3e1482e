// The selector tables of the piecewise-polynomial approximations.
#include "opmath/framework/tabgenparams.h"

#include <iterator>
#include <string>

#include <unitcore/generator.h>

#include "framework/check.h"

namespace opmath {

namespace {

// The upper precision of each bucket but the last.
constexpr int kBucketTops[] = {10, 17, 23, 26, 35, 44};
// The extra bucket has no top and takes every precision above 44.
constexpr int kBuckets = static_cast<int>(std::size(kBucketTops)) + 1;

// A top belongs to its own bucket: 23 gives bucket 2 and 24 gives bucket 3. The bound on bucket
// stops the search before it would read past the last top.
int bucketOf(int p) {
    int bucket = 0;
    while (bucket < kBuckets - 1 && p > kBucketTops[bucket]) ++bucket;
    return bucket;
}

// One row per table, one triple per bucket.
constexpr TabGenParams kTables[][kBuckets] = {
    /* A */ {{10, 14, 1}, {17, 21, 2}, {23, 27, 2}, {26, 30, 2}, {35, 39, 3}, {44, 48, 4}, {52, 56, 4}},
    /* B */ {{10, 13, 1}, {17, 20, 2}, {23, 26, 2}, {26, 29, 2}, {35, 38, 3}, {44, 47, 4}, {52, 55, 5}},
    /* C */ {{10, 13, 2}, {17, 20, 2}, {23, 26, 2}, {26, 29, 2}, {35, 38, 3}, {44, 47, 4}, {52, 55, 5}},
    /* D */ {{10, 13, 1}, {17, 20, 2}, {23, 26, 2}, {26, 29, 2}, {35, 38, 3}, {44, 47, 4}, {52, 55, 4}},
    /* E */ {{10, 13, 1}, {17, 20, 2}, {23, 26, 2}, {26, 29, 2}, {35, 38, 4}, {44, 47, 4}, {52, 55, 5}},
    /* F */ {{10, 12, 1}, {17, 19, 2}, {23, 25, 2}, {26, 28, 2}, {35, 37, 3}, {44, 46, 4}, {52, 54, 4}},
    /* G */ {{10, 11, 2}, {17, 18, 2}, {23, 24, 2}, {26, 27, 2}, {35, 36, 3}, {44, 45, 4}, {52, 53, 5}},
    /* H */ {{10, 21, 2}, {17, 28, 2}, {23, 34, 3}, {26, 37, 3}, {35, 46, 4}, {44, 55, 5}, {52, 63, 6}},
    /* I */ {{10, 21, 2}, {17, 29, 2}, {23, 35, 3}, {26, 37, 3}, {35, 46, 4}, {44, 55, 5}, {52, 63, 6}},
    /* J */ {{21, 11, 1}, {28, 18, 2}, {34, 24, 2}, {37, 27, 2}, {46, 36, 3}, {55, 45, 4}, {63, 53, 5}},
};

// Table G splits its last bucket: beyond double precision's 52 bits it
// trades a degree for more result bits.
constexpr int kGSplit = 52;
constexpr TabGenParams kGAboveSplit{52, 55, 4};

}  // namespace

// The test for G comes first because the bucket search puts 53 and above in the same bucket as 45
// to 52. The selector's value is used as the row number, so its enumerators must keep the order of
// the rows. D at precision 30 falls in bucket 4 and yields {35, 38, 3}.
TabGenParams selectTableParams(TableSelector table, int p) {
    if (table == TableSelector::G && p > kGSplit) return kGAboveSplit;
    return kTables[static_cast<int>(table)][bucketOf(p)];
}

TabGenParams selectFxPDivTableParams(int p) {
    if (p <= 10) return {11, 12, 1};
    // Integer division raises the degree by one for every ten bits: 17 gives 1, 18 gives 2 and 52
    // gives 5.
    return {p, p + 1, (p + 2) / 10};
}

TabGenParams selectPlusTwoTableParams(int p) {
    constexpr TabGenParams kPlusTwo[kBuckets] = {{10, 12, 1}, {17, 19, 2}, {23, 25, 2}, {26, 28, 2},
                                                 {35, 37, 3}, {44, 46, 4}, {52, 54, 5}};
    return kPlusTwo[bucketOf(p)];
}

// Guard bits are added to the bucket's wIn, not to p. For p = 24 and 5 guard bits, {26, 28, 2}
// becomes {26, 31, 2}.
TabGenParams selectGuardedTableParams(int p, int guardBits) {
    TabGenParams t = selectPlusTwoTableParams(p);
    t.wOut = t.wIn + guardBits;
    return t;
}

// The bucket search accepts any precision, so the upper limit on the fraction has to be enforced
// here, on the width of the unit's first input.
void requireTableFraction(CMathFunc* unit, const char* sourceFile, const char* generator) {
    const int wF = unit->getInPort(0).getWF();
    const std::string message = std::string(generator) + ": a fraction of " + std::to_string(wF) +
                                " bits is beyond the coefficient tables, which serve fractions of up to " +
                                std::to_string(kLargestTableFraction) + " bits";
    OPMATH_REQUIRE_IN(sourceFile, wF <= kLargestTableFraction, "wF <= kLargestTableFraction", message.c_str());
}

}  // namespace opmath
