// What the polynomial cache holds: its files, the function each approximates,
// the keys each must carry and, for every key, what its readers feed and
// expect. Generator and certifier both work from this table, so a reader's
// needs are stated once.
//
// A key (wIn, wOut, degree) is selected by an operator from a requested
// precision p (a fraction width). Readers feed the evaluator an argument of
// F_y fraction bits, F_y = p + offset, and take wOut fraction bits of the
// result by truncation; some drop the units bit and need results below 1.
#pragma once

#include "polycache/format.h"

#include <string>
#include <vector>

namespace polycache {

enum class Family { S1, S1p, S2, S3, S4, B, C, E, F, G, H, I, J, K, X, Sin };

// Precisions handled by the fixed-point sine's open keys (precIn, precOut, 2).
struct SinGrid {
    int lo = 4;
    int hi = 32;
};

struct KeySelection {
    CacheKey key;
    int pLo = 0;    // the requested precisions that select the key,
    int pHi = 0;    // from the lowest supported one
    int index = 0;  // position in the family, which pairs bank partners
};

std::vector<KeySelection> familyKeys(Family family, const SinGrid& grid = {});

enum class Domain {
    Unit,       // [0, 1)
    BelowHalf,  // [0, 1/2)
    UpToHalf,   // [0, 1/2] and the interval starting at 1/2
};

struct ReaderUse {
    const char* reader;
    Family family;
    int offset = 0;              // F_y = p + offset
    int bankBits = 0;            // address bits spent on selecting the bank
    bool dropsUnitsBit = false;  // reads the result as a pure fraction
    bool unbounded = false;      // any F_y from the narrowest up
    int fixedArgument = 0;       // the narrowest F_y when it does not follow p
};

struct FileSpec {
    const char* stem;
    const char* function;  // f(t), the values the evaluator approximates
    const char* interval;
    const char* scaling;
    Domain domain;
    // f(0) = zeroTwice / 2 when it is 1/2 or 1, which truncation at wOut
    // must give exactly; 0 otherwise. Readers of a file with f(0) = 1 that
    // drop the units bit handle t = 0 apart.
    int zeroTwice;
    std::vector<ReaderUse> readers;

    std::string fileName() const { return std::string(stem) + ".cache"; }
};

const std::vector<FileSpec>& cacheFiles();
const FileSpec& cacheFile(const std::string& stem);

// Everything the generator and the certifier need to know about one record.
struct RecordSpec {
    const FileSpec* file = nullptr;
    Family family = Family::S1;
    KeySelection selection;
    int argumentMin = 0;  // narrowest F_y any reader feeds
    int argumentMax = 0;  // widest; meaningless when unbounded
    bool unbounded = false;
    int maxAddressBits = 0;
    bool belowOne = false;  // results must stay below 1 (a pinned 1 at t = 0 excepted)

    const CacheKey& key() const { return selection.key; }
    bool validRow(long row, int addressBits) const;  // inside the domain
};

// The records of a file, sorted by key; keys several families share merge.
std::vector<RecordSpec> fileRecords(const FileSpec& file, const SinGrid& grid = {});

// Records read together as banks of one table. Members with jointFormats
// carry identical coefficient formats so that the table's merge leaves them
// unchanged; rowShift states a member's interval count as a power-of-two
// multiple of the first member's.
struct BankMember {
    const char* stem;
    Family family;
    int rowShift = 0;
    bool jointFormats = true;
};

struct BankTable {
    const char* reader;
    std::vector<BankMember> banks;
};

const std::vector<BankTable>& bankTables();

}  // namespace polycache
