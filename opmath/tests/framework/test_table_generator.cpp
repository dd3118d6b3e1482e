// The coefficient table generator: banks stacked in one address space,
// their formats merged without changing any coefficient's value, fused and
// separate memories alike, and the generator's refusals. Tables run as
// netlists in the functional-unit layer.
#include <gtest/gtest.h>

#include <random>

#include <unitcore/generator.h>

#include "opmath/framework/hw_fxp_table_generator.h"
#include "support.h"

namespace {

using optest::fixtureRecord;
using optest::ModelFixture;
using optest::Mpz;
using polycache::CoefFormat;
using testsupport::TempDir;
using testsupport::writeFile;

// A cache file of one record.
std::string writeRecord(const TempDir& dir, const std::string& name, polycache::CacheKey key,
                        std::vector<CoefFormat> formats, std::vector<std::vector<mpz_class>> rows) {
    // The name serves both as the file name inside the directory and as the name given to the
    // record. Two records of one test need different names, or they would share a path.
    const std::string file = dir.file(name);
    writeFile(file, polycache::writeCache({fixtureRecord(name, key, std::move(formats), std::move(rows))}));
    return file;
}

// Rows of m intervals with patterns base + 3 i + j, within 8 bits.
std::vector<std::vector<mpz_class>> rows(int m, int degree, int base) {
    std::vector<std::vector<mpz_class>> out;
    for (int i = 0; i < m; ++i) {
        out.emplace_back();
        // At degree 2 the patterns run on from row to row without repeating until they wrap, so a
        // swapped row or coefficient is noticed. The wrap keeps them within 8 bits: with base 100,
        // row 63 ends at 100 + 189 + 2 = 291, stored as 35.
        for (int j = 0; j <= degree; ++j) out.back().push_back((base + 3 * i + j) % 256);
    }
    return out;
}

// The table's coefficient patterns at every address, from its netlist.
std::vector<std::vector<mpz_class>> runTable(DMFxPTableGenerator* generator, bool fused = false) {
    ModelFixture fx;
    // Has to agree with the option the generator was constructed with, because the model built
    // here has its own options object. The caller passes the same choice to both.
    fx.options.fuseCoefTables = fused;
    const unsigned intervals = generator->getIntervals();
    Signal* address = fx.input(Unsigned(static_cast<int>(simulation::bitsForAddr(intervals))), "address");
    std::vector<CNet*> outputs;
    for (unsigned j = 0; j <= generator->getDegree(); ++j) outputs.push_back(new CNet(&fx.model));
    // The generator is a local object of the calling test and must not be deleted along with the
    // unit. False is passed here, where units on generators made with new pass true.
    auto* unit = new CMathFunc(&fx.model, "table", generator, false);
    unit->Connect(outputs, {address->net()}, nullptr);
    fx.model.Reset();
    std::vector<std::vector<mpz_class>> out;
    for (unsigned a = 0; a < intervals; ++a) {
        fx.set(address, a);
        fx.model.Execute();
        out.emplace_back();
        for (CNet* net : outputs) {
            Mpz v;
            fx.get(net, v);
            out.back().emplace_back(mpz_class(v.value));
        }
    }
    return out;
}

// A pattern's value in its format, exactly.
mpq_class valueOf(const mpz_class& pattern, const FixedPoint& f) {
    // The value is the signed pattern divided by two to the fraction. A negative fraction
    // multiplies instead: pattern 3 at fraction -2 is 12. Rationals keep this exact, so equality
    // can be tested without a tolerance.
    const mpz_class v = polycache::signedValue(pattern, CoefFormat{f.width(), f.fraction(), f.sign()});
    mpq_class q(v);
    if (f.fraction() >= 0)
        mpq_div_2exp(q.get_mpq_t(), q.get_mpq_t(), static_cast<mp_bitcnt_t>(f.fraction()));
    else
        mpq_mul_2exp(q.get_mpq_t(), q.get_mpq_t(), static_cast<mp_bitcnt_t>(-f.fraction()));
    return q;
}

TEST(TableGenerator, BanksStackInOrderInOneAddressSpace) {
    TempDir dir;
    const std::vector<CoefFormat> formats(3, CoefFormat{8, 8, false});
    const std::string bank0 = writeRecord(dir, "b0.cache", {23, 26, 2}, formats, rows(64, 2, 0));
    // The two banks have the same key and formats and differ only in their base, 0 against 100, so
    // rows taken from the wrong bank would not match.
    const std::string bank1 = writeRecord(dir, "b1.cache", {23, 26, 2}, formats, rows(64, 2, 100));
    CModelOptions options(true);

    DMFxPTableGenerator one(&options, 23, 26, 2, bank0, "");
    EXPECT_EQ(one.getIntervals(), 64u);
    EXPECT_EQ(one.countInputs(), 2);
    EXPECT_EQ(one.countOutputs(), 3);

    DMFxPTableGenerator two(&options, 23, 26, 2, bank0, bank1);
    ASSERT_EQ(two.getIntervals(), 128u);
    EXPECT_EQ(simulation::bitsForAddr(two.getIntervals()), 7u);
    const auto expected0 = rows(64, 2, 0), expected1 = rows(64, 2, 100);
    const auto got = runTable(&two);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(got[i], expected0[i]) << "address " << i;
        // The second bank follows the first directly, so with 64 intervals each the top one of the
        // 7 address bits selects the bank and the lower six the interval.
        EXPECT_EQ(got[64 + i], expected1[i]) << "address " << 64 + i;
    }
    // The same two banks through the list constructor.
    DMFxPTableGenerator listed(&options, 23, 26, 2, std::vector<std::string>{bank0, bank1});
    // Both constructors must give the same table for the same banks, so the second is compared
    // with the output already checked above.
    EXPECT_EQ(runTable(&listed), got);
}

TEST(TableGenerator, MergedFormatsKeepEveryBanksValues) {
    struct Case {
        CoefFormat a, b;
        // The merged format takes the finer fraction and the larger integer part. In the first
        // case the integer parts are 2 and 0 bits and the fractions 8 and 9, so the width is 2 + 9
        // = 11; in the last they are 14 and -6, and 14 + 10 gives 24.
        CoefFormat merged;
    } cases[] = {
        {{10, 8, true}, {9, 9, true}, {11, 9, true}},
        // An unsigned bank's patterns with their top bit set stay positive.
        {{8, 8, false}, {8, 6, true}, {10, 8, true}},
        {{6, 3, true}, {7, 7, false}, {10, 7, true}},
        {{5, 2, false}, {9, 9, false}, {12, 9, false}},
        {{12, -2, true}, {4, 10, true}, {24, 10, true}},
    };
    std::mt19937_64 rng(23);
    TempDir dir;
    CModelOptions options(true);
    int n = 0;
    for (const Case& c : cases) {
        const auto random = [&](const CoefFormat& f) {
            std::vector<std::vector<mpz_class>> out;
            // The extremes of the format, then random patterns.
            const mpz_class extremes[] = {0, mpz_class(mpz_class(1) << (f.width - 1)),
                                          mpz_class((mpz_class(1) << f.width) - 1)};
            // For a signed format these are zero, the most negative value and minus one unit; for
            // an unsigned one the last is the largest value. With 4 bits the patterns are 0, 8 and
            // 15, which read as 0, -8 and -1 when signed.
            for (const mpz_class& p : extremes) out.push_back({p});
            while (out.size() < 16) out.push_back({mpz_class(static_cast<unsigned long>(rng() % (1ul << f.width)))});
            return out;
        };
        const auto rowsA = random(c.a), rowsB = random(c.b);
        // A new number per case keeps the file names apart, since all the cases write into one
        // directory.
        const std::string id = std::to_string(n++);
        const std::string a = writeRecord(dir, "a" + id + ".cache", {10, 13, 0}, {c.a}, rowsA);
        const std::string b = writeRecord(dir, "b" + id + ".cache", {10, 13, 0}, {c.b}, rowsB);
        DMFxPTableGenerator table(&options, 10, 13, 0, a, b);
        const FixedPoint* merged = table.getCoefFormat()[0];
        EXPECT_EQ(*merged, *FixedPoint::get(c.merged.width, c.merged.fraction, c.merged.isSigned)) << "case " << id;
        const auto got = runTable(&table);
        const FixedPoint* fa = FixedPoint::get(c.a.width, c.a.fraction, c.a.isSigned);
        const FixedPoint* fb = FixedPoint::get(c.b.width, c.b.fraction, c.b.isSigned);
        for (std::size_t i = 0; i < 16; ++i) {
            // Values are compared, not patterns, because merging shifts and extends the bits. In
            // the last case pattern 1 of the first bank has fraction -2 and is worth 4, which at
            // the merged fraction 10 is pattern 4096.
            EXPECT_EQ(valueOf(got[i][0], *merged), valueOf(rowsA[i][0], *fa)) << "case " << id << ", bank 0 row " << i;
            EXPECT_EQ(valueOf(got[16 + i][0], *merged), valueOf(rowsB[i][0], *fb))
                << "case " << id << ", bank 1 row " << i;
        }
    }
}

TEST(TableGenerator, FusedWordsDeliverWhatSeparateMemoriesDo) {
    TempDir dir;
    const std::vector<CoefFormat> formats{{12, 12, false}, {9, 10, true}, {5, 8, true}};
    std::vector<std::vector<mpz_class>> patterns = rows(32, 2, 7);
    for (auto& row : patterns)
        for (std::size_t j = 0; j < 3; ++j) row[j] = row[j] * 97 % (1 << formats[j].width);
    const std::string file = writeRecord(dir, "w.cache", {17, 20, 2}, formats, patterns);
    CModelOptions separate(true), fused(true);
    // Set before the generator is constructed from these options, as the generator is handed their
    // address.
    fused.fuseCoefTables = true;
    DMFxPTableGenerator plain(&separate, 17, 20, 2, file, "");
    DMFxPTableGenerator words(&fused, 17, 20, 2, file, "");
    // The fused word is the three coefficients side by side: 12 + 9 + 5 = 26 bits.
    EXPECT_EQ(words.getTableOutputWidth(), 26u);
    EXPECT_EQ(runTable(&words, true), runTable(&plain));
}

TEST(TableGenerator, BanksOfALowerDegreeReadZeroInTheirMissingCoefficients) {
    TempDir dir;
    const std::string low =
        writeRecord(dir, "low.cache", {52, 55, 1}, std::vector<CoefFormat>(2, {8, 8, false}), rows(4, 1, 10));
    const std::string high =
        writeRecord(dir, "high.cache", {52, 53, 2}, std::vector<CoefFormat>(3, {8, 8, false}), rows(4, 2, 50));
    CModelOptions options(true);
    // Each bank comes with its own key here, in the order of the files. The table takes the higher
    // degree of the two, so it has three outputs although the first bank stores two coefficients.
    DMFxPTableGenerator table(&options, {{52, 55, 1}, {52, 53, 2}}, {low, high});
    ASSERT_EQ(table.getDegree(), 2u);
    EXPECT_EQ(table.countOutputs(), 3);
    const auto got = runTable(&table);
    const auto lowRows = rows(4, 1, 10), highRows = rows(4, 2, 50);
    for (int i = 0; i < 4; ++i) {
        // A zero in the missing place leaves the polynomial unchanged, so one evaluator of degree
        // 2 can serve both banks. Address 1 must read 13, 14, 0.
        EXPECT_EQ(got[i], (std::vector<mpz_class>{lowRows[i][0], lowRows[i][1], 0})) << "address " << i;
        EXPECT_EQ(got[4 + i], highRows[i]) << "address " << 4 + i;
    }
}

TEST(TableGenerator, CoefficientDataCanBeReplaced) {
    TempDir dir;
    const std::string file =
        writeRecord(dir, "r.cache", {10, 13, 1}, std::vector<CoefFormat>(2, {8, 8, false}), rows(4, 1, 0));
    CModelOptions options(true);
    DMFxPTableGenerator table(&options, 10, 13, 1, file, "");
    std::vector<Mpz> replaced(4);
    for (int i = 0; i < 4; ++i) mpz_set_ui(replaced[i], 200 + i);
    // Replaces coefficient 1 for all four intervals, one entry per interval. It has to happen
    // before runTable builds the netlist. The file had 1, 4, 7, 10 in this place, so 200 to 203
    // cannot come from the old data.
    table.setCoefficientData(1, replaced);
    const auto got = runTable(&table);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i][1], 200 + i);
    // A table of degree 1 has coefficients 0 and 1, so index 2 is the first one out of range.
    EXPECT_THROW(table.setCoefficientData(2, replaced), unitcore::AssertionFailure);
}

TEST(TableGenerator, RefusesWhatItCannotDo) {
    TempDir dir;
    const std::string file = writeRecord(dir, "x.cache", {10, 13, 0}, {{8, 8, false}}, rows(2, 0, 0));
    CModelOptions options(true);
    DMFxPTableGenerator table(&options, 10, 13, 0, file, "");
    std::vector<NumValue> out;
    try {
        table.Function(out, {}, {24}, {MPFR_RNDN});
        ADD_FAILURE() << "Function returned";
    } catch (const unitcore::AssertionFailure& failure) {
        EXPECT_EQ(failure.getParams().at("msg"), "DMFxPTableGenerator doesnt have an implementation for Function()");
        EXPECT_EQ(failure.getParams().at("file"), "opmath/hw_fxp_table_generator");
    }
    // Keys and files are paired by position, so one key for two files is refused.
    EXPECT_THROW(DMFxPTableGenerator(&options, {{10, 13, 0}}, {file, file}), unitcore::AssertionFailure);
    // A table needs at least one bank. The empty vector is written with its type to select the
    // constructor that takes a list of files.
    EXPECT_THROW(DMFxPTableGenerator(&options, 10, 13, 0, std::vector<std::string>{}), unitcore::AssertionFailure);
}

}  // namespace
