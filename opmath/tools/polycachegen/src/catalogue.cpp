// The cache's files, key families, readers and bank tables.
#include "polycache/catalogue.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace polycache {

namespace {

// The seven precision buckets: the argument width a table is made for and
// the precisions that select it. The interval count may use all of the
// lowest precision's bits; the first bucket's tables are sized for its top,
// and operators refuse precisions narrower than a table's address.
constexpr int kBuckets = 7;
// Bucket k serves precisions kBucketLo[k] to kBucketHi[k], so the three arrays must stay in step.
// Precision 20 lies in 18 to 23, which picks bucket 2 and its table for width 23.
constexpr int kBucketWidth[kBuckets] = {10, 17, 23, 26, 35, 44, 52};
// After the first, a lower end is the previous upper end plus one, so a precision from 10 to 52
// falls in exactly one bucket. Moving one bound without its neighbour would leave a precision with
// two tables or none.
constexpr int kBucketLo[kBuckets] = {10, 11, 18, 24, 27, 36, 45};
constexpr int kBucketHi[kBuckets] = {10, 17, 23, 26, 35, 44, 52};

// Entry k of both arrays belongs to bucket k; together with an argument width they make up one
// cache key.
struct BucketRow {
    int wOut[kBuckets];
    int degree[kBuckets];
};

// Pairs a row with the bucket table, one selection per bucket, numbered by bucket. Passing another
// wIn changes the argument width inside the key but leaves the selecting precisions as they are,
// which family J relies on.
std::vector<KeySelection> bucketed(const BucketRow& row, const int* wIn = kBucketWidth) {
    std::vector<KeySelection> out;
    for (int k = 0; k < kBuckets; ++k)
        out.push_back({{wIn[k], row.wOut[k], row.degree[k]}, kBucketLo[k], kBucketHi[k], k});
    return out;
}

// Output width is the bucket's width plus a fixed number of guard bits: guard 3 turns width 17
// into wOut 20. A degree list shorter than seven entries would still compile and fill the rest
// with degree 0, so give all seven.
BucketRow guarded(int guard, const int (&degree)[kBuckets]) {
    BucketRow r{};
    for (int k = 0; k < kBuckets; ++k) {
        r.wOut[k] = kBucketWidth[k] + guard;
        r.degree[k] = degree[k];
    }
    return r;
}

// The two degree lists differ in the last bucket alone, 5 against 4.
constexpr int kDegreesFaithful[kBuckets] = {1, 2, 2, 2, 3, 4, 5};
constexpr int kDegreesLow[kBuckets] = {1, 2, 2, 2, 3, 4, 4};

}  // namespace

// Maps a family to its keys and the precisions that select them. S1, for example, yields
// (10,11,1), (17,18,2) and so on up to (52,53,5). The keys name records in the cache files, so
// changing a number here asks for a different record. The grid matters to Sin alone.
std::vector<KeySelection> familyKeys(Family family, const SinGrid& grid) {
    switch (family) {
        case Family::S1:
            return bucketed(guarded(1, kDegreesFaithful));
        case Family::S1p:
            // Same widths and precisions as the last bucket of S1, with degree 4 instead of 5, so
            // a file read by both families holds two separate records for 45 to 52.
            return {{{52, 53, 4}, 45, 52, 6}};
        case Family::S2:
            return bucketed(guarded(2, kDegreesFaithful));
        case Family::S3:
            return bucketed(guarded(3, kDegreesLow));
        case Family::S4:
            return bucketed(guarded(4, kDegreesLow));
        // Shares its first six keys with S3 and differs in the last, (52,55,5) against (52,55,4).
        // Two families may therefore ask for the same key, and fileRecords merges such requests
        // when they meet in one file.
        case Family::B:
            return bucketed(guarded(3, kDegreesFaithful));
        case Family::C:
            return bucketed(guarded(3, {2, 2, 2, 2, 3, 4, 5}));
        case Family::E:
            return bucketed(guarded(3, {1, 2, 2, 2, 4, 4, 5}));
        case Family::F:
            return bucketed(guarded(2, kDegreesLow));
        case Family::G: {
            auto keys = bucketed(guarded(1, {2, 2, 2, 2, 3, 4, 5}));
            // Continues the last bucket, which ends at 52, and takes the next free index, 7.
            keys.push_back({{52, 55, 4}, 53, 56, 7});  // precisions beyond double
            return keys;
        }
        case Family::H:
            return bucketed({{21, 28, 34, 37, 46, 55, 63}, {2, 2, 3, 3, 4, 5, 6}});
        case Family::I:
            return bucketed({{21, 29, 35, 37, 46, 55, 63}, {2, 2, 3, 3, 4, 5, 6}});
        case Family::J: {
            // Called with p = wF + 10; the first bucket would need wF <= 0.
            constexpr int wIn[kBuckets] = {21, 28, 34, 37, 46, 55, 63};
            // The argument widths equal the output widths of H, while the selecting precisions
            // still come from the bucket table. A caller with wF = 11 passes p = 21, lands in
            // bucket 2 and gets key (34,24,2).
            auto keys = bucketed({{11, 18, 24, 27, 36, 45, 53}, {1, 2, 2, 2, 3, 4, 5}}, wIn);
            keys[0].pLo = keys[0].pHi = 10;
            // With p = wF + 10, a wF of 52 arrives as 62, so the last bucket has to reach beyond
            // its usual end of 52.
            keys[6].pHi = 62;
            return keys;
        }
        case Family::K: {
            std::vector<KeySelection> keys;
            // One key per precision instead of buckets, with the precision itself as index. The
            // integer division steps the degree: p = 17 gives 19 / 10 = 1, p = 18 gives 2 and p =
            // 64 gives 6.
            for (int p = 11; p <= 64; ++p) keys.push_back({{p, p + 1, (p + 2) / 10}, p, p, p});
            return keys;
        }
        case Family::X:
            return {{{28, 29, 2}, 52, 52, 0}};
        case Family::Sin: {
            // Argument and output widths vary independently, so one precision selects several keys
            // and the index must tell them apart: in = 16 and out = 24 give 16024. Indices stay
            // distinct while out is below 1000. A grid with lo above hi yields no keys.
            std::vector<KeySelection> keys;
            for (int in = grid.lo; in <= grid.hi; ++in)
                for (int out = grid.lo; out <= grid.hi; ++out) keys.push_back({{in, out, 2}, in, in, in * 1000 + out});
            return keys;
        }
    }
    // Reached for a value outside the cases above. The switch has no default label, so a compiler
    // can warn when a new family lacks a case.
    throw std::logic_error("unknown key family");
}

// The table is built on the first call and lives until the program ends, so pointers to its
// entries, such as RecordSpec::file, stay valid. The number after the domain is twice f(0) where
// certification pins that value: 2 for 1/(1+t), 1 for exp(t)/2, and 0 for no pin. A reader may end
// with two more values: whether its argument width is unbounded, and a fixed argument width that
// replaces the one derived from the precision.
const std::vector<FileSpec>& cacheFiles() {
    using F = Family;
    // Readers: family, F_y offset, bank address bits, drops the units bit.
    static const std::vector<FileSpec> files = {
        {"inverse",
         "1/(1+t)",
         "[0,1)",
         "none",
         Domain::Unit,
         2,
         {{"reciprocal, faithful", F::S1, 0, 0, true},
          {"reciprocal, faithful, 27-bit multipliers", F::S1p, 0, 0, true},
          {"reciprocal, correctly rounded", F::S2, 0, 0, true},
          {"divider, faithful", F::S3, 0, 0, false},
          {"divider, correctly rounded", F::S4, 0, 0, false},
          {"divide and square-root unit, bank 0", F::S3, 0, 1, true},
          {"fused logarithm and division, bank 2", F::S4, 0, 1, false}}},
        {"inv1o1pX",
         "1/(1+t)",
         "[0,1)",
         "none",
         Domain::Unit,
         0,
         {{"fixed-point divider", F::K, 0, 0, false, true, 12},
          {"divider architecture 1, fixed-point reciprocal", F::X, 0, 0, true, true, 23}}},
        {"log1pxox",
         "ln(1+t)/t",
         "[0,1)",
         "none",
         Domain::Unit,
         2,
         {{"natural logarithm, bank 0", F::S3, 0, 1},
          {"ln(1+x), bank 0", F::S3, 1, 1},
          {"fused logarithm and division, bank 0", F::S3, 0, 2},
          {"power, logarithm bank 0", F::H, 0, 1}}},
        {"log1pxo2oxm1",
         "ln((1+t)/2)/(t-1)",
         "[0,1)",
         "none",
         Domain::Unit,
         0,
         {{"natural logarithm, bank 1", F::S3, 0, 1},
          {"ln(1+x), bank 1", F::S3, 1, 1},
          {"fused logarithm and division, bank 1", F::S3, 0, 2},
          {"power, logarithm bank 1", F::I, 0, 1}}},
        {"eatxo2",
         "exp(t)/2",
         "[0,1)",
         "none",
         Domain::Unit,
         1,
         {{"exponential, expm1, fused unit", F::S1, 3, 0}, {"power, exponential", F::J, 1, 0}}},
        {"sqrt1pxo2",
         "sqrt(1+t)/2",
         "[0,1)",
         "even exponent",
         Domain::Unit,
         1,
         {{"square root, faithful", F::S1, 0, 1},
          {"square root, correctly rounded; hypotenuse", F::S2, 0, 1},
          {"divide and square-root unit, bank 1", F::S1, 0, 3, true}}},
        {"sqrt2p2xo2",
         "sqrt(2+2t)/2",
         "[0,1)",
         "odd exponent",
         Domain::Unit,
         0,
         {{"square root, faithful", F::S1, 0, 1},
          {"square root, correctly rounded; hypotenuse", F::S2, 0, 1},
          {"divide and square-root unit, bank 2", F::S1, 0, 3, true}}},
        {"sinpixo2o2x",
         "sin(pi*t/2)/(2t)",
         "[0,1)",
         "t = 2z, z in [0,1/2)",
         Domain::Unit,
         0,
         {{"sine, cosine, tangent, cotangent", F::B, 3, 0, true}, {"sine and cosine of pi x", F::S2, 0, 0, true}}},
        {"arctanxox",
         "atan(t)/t",
         "[0,1)",
         "t = |x| or 1/|x|",
         Domain::Unit,
         2,
         {{"arctangent, two-argument arctangent", F::E, 3, 0}}},
        {"arccosxo2", "acos(t)/2", "[0,1/2)", "none", Domain::BelowHalf, 0, {{"arccosine, path 2", F::B, 0, 0, true}}},
        {"arcsinxo2x",
         "asin(t)/(2t)",
         "[0,1/2]",
         "none",
         Domain::UpToHalf,
         1,
         {{"arcsine, path 2", F::C, 3, 0, true}, {"arccosine, path 1", F::C, 0, 0, true}}},
        {"arcsinx",
         "asin(t)",
         "[0,1/2]",
         "t = sqrt((1-|x|)/2)",
         Domain::UpToHalf,
         0,
         {{"arcsine, path 3", F::B, 2, 0, true}}},
        {"recipSqrtOdd",
         "1/sqrt(2(1+t))",
         "[0,1)",
         "odd exponent",
         Domain::Unit,
         0,
         {{"reciprocal square root, bank 0", F::S1, 0, 1, true}}},
        {"recipSqrtEven",
         "1/sqrt(1+t)",
         "[0,1)",
         "even exponent",
         Domain::Unit,
         2,
         {{"reciprocal square root, bank 1", F::S1, 0, 1, true}}},
        {"tlog101pxo2ox",
         "2*log10((1+t)/2)/(t-1)",
         "[0,1)",
         "none",
         Domain::Unit,
         0,
         {{"base-10 logarithm, bank 1", F::S3, 0, 1, true}}},
        {"tlog101pxox",
         "2*log10(1+t)/t",
         "[0,1)",
         "none",
         Domain::Unit,
         0,
         {{"base-10 logarithm, bank 0", F::F, 0, 1, true}}},
        {"log21pxo2oxm1",
         "log2((1+t)/2)/(t-1)",
         "[0,1)",
         "none",
         Domain::Unit,
         2,
         {{"base-2 logarithm, bank 1", F::S2, 0, 1}}},
        {"log21pxo2x", "log2(1+t)/(2t)", "[0,1)", "none", Domain::Unit, 0, {{"base-2 logarithm, bank 0", F::S2, 0, 1}}},
        {"eatmxm1omx", "(1-exp(-t))/t", "[0,1)", "none", Domain::Unit, 2, {{"expm1 close range, x < 0", F::G, 1, 1}}},
        {"eatxm1o2x", "(exp(t)-1)/(2t)", "[0,1)", "none", Domain::Unit, 1, {{"expm1 close range, x > 0", F::G, 1, 1}}},
        {"twoatxo2", "2^t/2", "[0,1)", "none", Domain::Unit, 1, {{"base-2 exponential", F::S1, 0, 0, true}}},
        {"tenatxo2o2", "10^(t/2)/2", "[0,1)", "t = 2y", Domain::Unit, 1, {{"base-10 exponential", F::S1, 3, 0}}},
        {"cbrt1pxo2",
         "cbrt(1+t)/2",
         "[0,1)",
         "exponent 0 mod 3",
         Domain::Unit,
         1,
         {{"cube root, bank 0", F::S2, 0, 2, true}}},
        {"cbrt2p2xo2",
         "cbrt(2+2t)/2",
         "[0,1)",
         "exponent 1 mod 3",
         Domain::Unit,
         0,
         {{"cube root, bank 1", F::S2, 0, 2, true}}},
        {"cbrt4p4xo2",
         "cbrt(4+4t)/2",
         "[0,1)",
         "exponent 2 mod 3",
         Domain::Unit,
         0,
         {{"cube root, bank 2", F::S2, 0, 2, true}}},
        {"sin",
         "sin(t)",
         "[0,1)",
         "none",
         Domain::Unit,
         0,
         {{"fixed-point sine", F::Sin, 0, 1, true}}},  // keeps one argument bit
    };
    return files;
}

// Linear search by stem. The result refers into the static table and needs no copy; an unknown
// stem throws.
const FileSpec& cacheFile(const std::string& stem) {
    for (const FileSpec& f : cacheFiles())
        if (stem == f.stem) return f;
    // The message lists the known stems, so a mistyped name can be corrected from the error alone.
    std::string stems;
    for (const FileSpec& f : cacheFiles()) stems += std::string(stems.empty() ? "" : ", ") + f.stem;
    throw std::invalid_argument("no cache file \"" + stem + "\": the files' stems are " + stems);
}

// Row i covers t from i/2^a up to (i+1)/2^a for a address bits, so row half begins exactly at t =
// 1/2. With a = 4 half is 8: BelowHalf accepts rows 0 to 7 and UpToHalf rows 0 to 8. Needs
// addressBits of at least 1, since half is computed for every domain.
bool RecordSpec::validRow(long row, int addressBits) const {
    const long half = 1L << (addressBits - 1);
    switch (file->domain) {
        case Domain::Unit:
            return true;
        case Domain::BelowHalf:
            return row < half;
        case Domain::UpToHalf:
            // Row half is included for its first argument, t = 1/2, which belongs to the closed
            // domain. Validity is decided per row, so the arguments after it come along.
            return row <= half;
    }
    return true;
}

// Collects what the file's readers ask for into one specification per key. Readers sharing a key
// share the record, so the merged entry carries the widest argument range and the strictest
// demands. For log1pxox the key (10,13,1) has readers with arguments of 10 and 11 bits and 1 or 2
// bank bits, which gives argumentMin 10, argumentMax 11 and maxAddressBits 8.
std::vector<RecordSpec> fileRecords(const FileSpec& file, const SinGrid& grid) {
    std::map<CacheKey, RecordSpec> byKey;
    for (const ReaderUse& use : file.readers) {
        for (const KeySelection& sel : familyKeys(use.family, grid)) {
            // A fixedArgument of 0 means none; otherwise it sets both ends and the precision plays
            // no part.
            const int lo = use.fixedArgument ? use.fixedArgument : sel.pLo + use.offset;
            const int hi = use.fixedArgument ? use.fixedArgument : sel.pHi + use.offset;
            // Bank bits take up part of the table address, so the narrowest argument less those
            // bits limits how many can select an interval.
            const int addr = lo - use.bankBits;
            auto it = byKey.find(sel.key);
            if (it == byKey.end()) {
                RecordSpec r;
                // Stores a pointer to the caller's entry, so the FileSpec must outlive the
                // returned records. Entries of cacheFiles() do.
                r.file = &file;
                r.family = use.family;
                // Family and selection stay those of the first reader with this key; the merge
                // below leaves them alone.
                r.selection = sel;
                r.argumentMin = lo;
                r.argumentMax = hi;
                r.unbounded = use.unbounded;
                r.maxAddressBits = addr;
                r.belowOne = use.dropsUnitsBit;
                byKey.emplace(sel.key, r);
                continue;
            }
            RecordSpec& r = it->second;
            // From here the ranges widen and the limits tighten. One reader that drops the units
            // bit or has an unbounded argument is enough to impose that condition on the shared
            // record.
            r.argumentMin = std::min(r.argumentMin, lo);
            r.argumentMax = std::max(r.argumentMax, hi);
            r.unbounded = r.unbounded || use.unbounded;
            r.maxAddressBits = std::min(r.maxAddressBits, addr);
            r.belowOne = r.belowOne || use.dropsUnitsBit;
        }
    }
    // Walking the map returns the records in key order, whatever the order of the readers.
    std::vector<RecordSpec> out;
    for (auto& kv : byKey) out.push_back(kv.second);
    return out;
}

// Banks stand in the order of the bank numbers given in the reader descriptions of cacheFiles, so
// reordering a row changes which function a bank holds. Banks of one table may differ in output
// width and degree, as F and S3 do for the base-10 logarithm. The number on an inverse entry
// equals the gap in bank bits to its neighbours' readers: 3 - 1 = 2 and 2 - 1 = 1.
const std::vector<BankTable>& bankTables() {
    using F = Family;
    static const std::vector<BankTable> tables = {
        {"divide and square-root unit", {{"inverse", F::S3, 2, false}, {"sqrt1pxo2", F::S1}, {"sqrt2p2xo2", F::S1}}},
        {"square root, correctly rounded", {{"sqrt1pxo2", F::S2}, {"sqrt2p2xo2", F::S2}}},
        {"reciprocal square root", {{"recipSqrtOdd", F::S1}, {"recipSqrtEven", F::S1}}},
        {"fused logarithm and division", {{"log1pxox", F::S3}, {"log1pxo2oxm1", F::S3}, {"inverse", F::S4, 1, false}}},
        {"power, logarithm", {{"log1pxox", F::H}, {"log1pxo2oxm1", F::I}}},
        {"base-10 logarithm", {{"tlog101pxox", F::F}, {"tlog101pxo2ox", F::S3}}},
        {"base-2 logarithm", {{"log21pxo2x", F::S2}, {"log21pxo2oxm1", F::S2}}},
        {"expm1 close range", {{"eatxm1o2x", F::G}, {"eatmxm1omx", F::G}}},
        {"cube root", {{"cbrt1pxo2", F::S2}, {"cbrt2p2xo2", F::S2}, {"cbrt4p4xo2", F::S2}}},
    };
    return tables;
}

}  // namespace polycache
