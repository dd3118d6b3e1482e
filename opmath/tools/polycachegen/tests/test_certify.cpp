// Numeric certification of the committed cache. By default a fixed sample
// of records (the 10- and 23-bit buckets, a spread of the sine grid) and of
// merged tables; with POLYCACHE_CERTIFY=full (the tests labelled slow) every
// record and every merged table, printing the margins per file.
#include "cachedata.h"
#include "certify.h"

#include "polycache/catalogue.h"
#include "polycache/digest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <set>

namespace polycachetest {
namespace {

using polycache::CacheKey;
using polycache::CacheRecord;
using polycache::RecordSpec;

// An unset variable gives a null pointer, tested before strcmp; any value other than exactly
// "full" leaves the quick sample in force.
bool fullRun() {
    const char* mode = std::getenv("POLYCACHE_CERTIFY");
    return mode && std::strcmp(mode, "full") == 0;
}

// Chosen by wIn alone, so {23, 24, 2} is in the sample while {34, 24, 2} waits for the full run.
bool inQuickSample(const std::string& stem, const CacheKey& k) {
    static const std::set<CacheKey> sine = {{4, 32, 2}, {12, 20, 2}, {16, 16, 2}, {23, 23, 2}, {32, 12, 2}};
    return stem == "sin" ? sine.count(k) > 0 : (k.wIn == 10 || k.wIn == 23);
}

// Returns null for a missing key so that callers can assert with their own message; an unknown
// stem still throws from at().
const CacheRecord* findRecord(const std::string& stem, const CacheKey& key) {
    for (const CacheRecord& r : cacheData().at(stem))
        if (r.key == key) return &r;
    return nullptr;
}

// Widens the running margin and reports each failure at once. ADD_FAILURE is not fatal, so the
// contexts that follow are still checked; total.failures stays empty.
void expectCertified(const Context& c, Outcome& total) {
    Outcome o = certify(c);
    total.points += o.points;
    total.lo = std::min(total.lo, o.lo);
    total.hi = std::max(total.hi, o.hi);
    for (const std::string& f : o.failures) ADD_FAILURE() << f;
}

class CertifyFile : public ::testing::TestWithParam<std::string> {};

TEST_P(CertifyFile, EveryRecordIsTruncationFaithfulForItsReaders) {
    const polycache::FileSpec& file = polycache::cacheFile(GetParam());
    Outcome total;
    std::size_t records = 0;
    // Walks the catalogue and not the cache, so a record that is specified but absent is reported
    // instead of passed over.
    for (const RecordSpec& spec : polycache::fileRecords(file)) {
        if (!fullRun() && !inQuickSample(file.stem, spec.key())) continue;
        const CacheRecord* r = findRecord(file.stem, spec.key());
        ASSERT_NE(r, nullptr) << file.fileName() << " lacks " << spec.key().text();
        expectCertified(ownContext(spec, *r), total);
        ++records;
    }
    // Without this a sample that matched no key would pass having checked nothing.
    EXPECT_GT(records, 0u);
    std::cout << "margin " << file.fileName() << " records " << records << " points " << total.points
              << " E-f in units of 2^-wOut [" << total.lo << ", " << total.hi << "]\n";
}

std::vector<std::string> stems() {
    std::vector<std::string> out;
    for (const polycache::FileSpec& f : polycache::cacheFiles()) out.push_back(f.stem);
    return out;
}

// The stem becomes part of the test name, so stems must be unique and hold only characters
// GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Cache, CertifyFile, ::testing::ValuesIn(stems()), [](const auto& run) { return run.param; });

// Tables whose banks have different formats are evaluated in the merged
// formats, which changes the cuts and truncations of every bank.
class CertifyTable : public ::testing::TestWithParam<std::size_t> {};

TEST_P(CertifyTable, BanksStayFaithfulInTheMergedFormats) {
    const polycache::BankTable& table = polycache::bankTables()[GetParam()];
    std::vector<std::vector<RecordSpec>> specs;
    // Holds the specs for the whole test, because ss below stores pointers into these vectors.
    for (const auto& b : table.banks) specs.push_back(polycache::fileRecords(polycache::cacheFile(b.stem)));
    const std::size_t buckets = polycache::familyKeys(table.banks.front().family).size();
    Outcome total;
    for (std::size_t k = 0; k < buckets; ++k) {
        // Indices 0 and 2 are the 10- and 23-bit buckets of the quick sample.
        if (!fullRun() && k != 0 && k != 2) continue;
        std::vector<const RecordSpec*> ss;
        std::vector<const CacheRecord*> rs;
        for (std::size_t b = 0; b < table.banks.size(); ++b) {
            // The k-th key of every bank's family belongs to the same bucket; at() throws if a
            // family is shorter than the first bank's.
            const CacheKey key = polycache::familyKeys(table.banks[b].family).at(k).key;
            for (const RecordSpec& s : specs[b])
                if (s.key() == key) ss.push_back(&s);
            rs.push_back(findRecord(table.banks[b].stem, key));
            ASSERT_NE(rs.back(), nullptr) << table.banks[b].stem << " lacks " << key.text();
        }
        // ss and rs must line up bank by bank. A key without a spec adds nothing to ss and would
        // shift the later entries.
        ASSERT_EQ(ss.size(), rs.size());
        for (const Context& c : mergedContexts(table.reader, ss, rs)) expectCertified(c, total);
    }
    std::cout << "margin table \"" << table.reader << "\" points " << total.points << " E-f [" << total.lo << ", "
              << total.hi << "]\n";
}

// A single bank without joint formats is enough to select a table; the break keeps its index from
// being listed again for the next such bank.
std::vector<std::size_t> tablesWithOwnFormats() {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < polycache::bankTables().size(); ++i)
        for (const auto& b : polycache::bankTables()[i].banks)
            if (!b.jointFormats) {
                out.push_back(i);
                break;
            }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Cache, CertifyTable, ::testing::ValuesIn(tablesWithOwnFormats()));

// Damage the certifier must catch: a flipped low bit changes the file's
// digest, a flipped bit two units of 2^-wOut up breaks faithfulness, and a
// dropped or widened row is refused by the reader.
TEST(CertifyDamage, DamagedRecordsAreCaught) {
    const std::string name = "twoatxo2.cache";
    const std::string text = cacheText(name);
    const auto digests = manifestDigests(cacheText("MANIFEST"));
    ASSERT_EQ(digests.at(name), polycache::sha256Hex(text));

    const polycache::FileSpec& file = polycache::cacheFile("twoatxo2");
    const RecordSpec spec = polycache::fileRecords(file).at(1);  // (17,18,2)
    std::vector<CacheRecord> records = polycache::parseCache(text, name);
    CacheRecord& r = records.at(1);
    ASSERT_EQ(r.key, spec.key());
    // The undamaged record has to pass first, or a numeric failure below would prove nothing about
    // the damage.
    ASSERT_TRUE(certify(ownContext(spec, r)).failures.empty());

    struct Case {
        const char* what;
        std::function<void(CacheRecord&)> damage;
        bool digestOnly;
    };
    // c0 counts in units of 2^-fraction, so the shift converts from units of 2^-wOut: with 22
    // fraction bits and wOut = 18 it adds 2 << 4 = 32, which is 2 * 2^-18. The accepted range for
    // E is exactly two such units wide, so an output that was inside it before must leave it.
    const std::vector<Case> cases = {
        {"last bit of c1 flipped", [](CacheRecord& d) { d.rows[5][1] ^= 1; }, true},
        {"c0 two units of 2^-wOut up",
         [](CacheRecord& d) { d.rows[5][0] += mpz_class(2) << (d.formats[0].fraction - d.key.wOut); }, false},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that damage does not accumulate.
        std::vector<CacheRecord> damaged = records;
        c.damage(damaged.at(1));
        const std::string t = polycache::writeCache(damaged);
        EXPECT_NE(polycache::sha256Hex(t), digests.at(name)) << c.what;
        const bool numeric = !certify(ownContext(spec, damaged.at(1))).failures.empty();
        EXPECT_EQ(numeric, !c.digestOnly) << c.what;
    }

    // A dropped row, and a value beyond its width: the reader refuses both.
    std::string dropped = text;
    // The three nested searches find the third newline, so row is the start of the fourth line.
    // With newlines at 10, 20, 30 and 40, row is 31 and the erase removes 10 characters, the
    // line's own newline included.
    const std::size_t row = dropped.find('\n', dropped.find('\n', dropped.find('\n') + 1) + 1) + 1;
    dropped.erase(row, dropped.find('\n', row) + 1 - row);
    EXPECT_THROW(polycache::parseCache(dropped, name), polycache::CacheFormatError);
    std::vector<CacheRecord> wide = records;
    // 2^width is one more than the largest unsigned value of that width: at width 5 it is 32
    // against a maximum of 31.
    wide[0].rows[0][0] = mpz_class(1) << wide[0].formats[0].width;
    EXPECT_THROW(polycache::parseCache(polycache::writeCache(wide), name), polycache::CacheFormatError);
}

}  // namespace
}  // namespace polycachetest
