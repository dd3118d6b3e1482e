// The coefficient table generator: banks read from the polynomial cache,
// their formats merged, and the ROMs that deliver one interval's
// coefficients.
#include "opmath/framework/hw_fxp_table_generator.h"

#include <algorithm>
#include <cstdio>

#include <unitcore/helpers.h>
#include <unitcore/model.h>
#include <unitcore/modeloptions.h>
#include <unitcore/signalops.h>

#include "framework/check.h"
#include "framework/polycache_reader.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fxp_table_generator";

// How far up from the library's directory the cache may lie: the build puts
// the data beside the library's folder (<build>/polycache), an install beside
// its lib or lib/<arch> folder (<prefix>/polycache).
constexpr int kCacheSearchLevels = 2;

}  // namespace

PolyCacheError::PolyCacheError(const std::string& key, const Params& params, const std::string& message)
    : FENBAException(key, params, message) {}

PolyCacheError::~PolyCacheError() = default;

// Throws a copy typed PolyCacheError, so an error kept as a value can be reported later.
// CacheFile::find uses this for the error that ended its scan.
void PolyCacheError::raise() const { throw *this; }

DMFUniqueId DMFxPTableGenerator::m_classId;

namespace opmath {

// Each round climbs before it looks, so the library's own directory is not searched. For
// /p/lib/arch/libx.so the candidates are /p/lib/polycache and then /p/polycache, and the climb
// stops early at the root. If neither is a directory, the relative path returned resolves against
// the working directory, and a wrong guess shows up only when a cache file is opened.
std::filesystem::path cacheDirectoryFor(const std::string& libraryLocation) {
    std::filesystem::path dir = std::filesystem::path(libraryLocation).parent_path();
    for (int level = 0; level < kCacheSearchLevels && dir.has_relative_path(); ++level) {
        dir = dir.parent_path();
        const std::filesystem::path candidate = dir / "polycache";
        // The error_code overload keeps an unreadable candidate from throwing; it counts as absent
        // and the search goes on.
        std::error_code ignored;
        if (std::filesystem::is_directory(candidate, ignored)) return candidate;
    }
    std::printf("Can't find cache directory.");
    std::fflush(stdout);
    return "polycache";
}

}  // namespace opmath

DMFxPTableGenerator::DMFxPTableGenerator(CModelOptions* options, unsigned wIn, unsigned wOut, unsigned degree,
                                         const std::string& cacheName, const std::string& cacheName2)
    : DMFxPTableGenerator(
          options, wIn, wOut, degree,
          cacheName2.empty() ? std::vector<std::string>{cacheName} : std::vector<std::string>{cacheName, cacheName2}) {}

// Every bank is read with the same wIn, wOut and degree. constructTable must run before the widths
// are summed, because it fills mCoefFormats.
DMFxPTableGenerator::DMFxPTableGenerator(CModelOptions* options, unsigned wIn, unsigned wOut, unsigned degree,
                                         const std::vector<std::string>& cacheNames)
    : mWIn(wIn), mWOut(wOut), mDegree(degree) {
    constructTable(cacheNames);
    for (const FixedPoint* f : mCoefFormats) mTableOutputWidth += static_cast<unsigned>(f->width());
    mFusedMemory = options && options->fuseCoefTables;
}

// Each bank has its own key here, while mWIn and mWOut come from the first record alone. The
// initializers test for an empty vector themselves because they run before the check in the body.
// The degree of 0 is a placeholder that constructTable replaces with the largest degree among the
// banks.
DMFxPTableGenerator::DMFxPTableGenerator(CModelOptions* options, const std::vector<TabGenParams>& params,
                                         const std::vector<std::string>& cacheNames)
    : mWIn(params.empty() ? 0 : static_cast<unsigned>(params[0].wIn)),
      mWOut(params.empty() ? 0 : static_cast<unsigned>(params[0].wOut)),
      mDegree(0),
      mBankParams(params) {
    OPMATH_REQUIRE(!params.empty() && params.size() == cacheNames.size(), "params.size() == cacheNames.size()",
                   "DMFxPTableGenerator: one parameter record per cache name");
    constructTable(cacheNames);
    for (const FixedPoint* f : mCoefFormats) mTableOutputWidth += static_cast<unsigned>(f->width());
    mFusedMemory = options && options->fuseCoefTables;
}

std::filesystem::path DMFxPTableGenerator::getCacheDirectory() const {
    return opmath::cacheDirectoryFor(GetCurrentLibraryLocation());
}

// Lays the banks end to end in mValues, then brings them to one format per coefficient. A record
// that can't be read leaves by exception from readCacheRecord, so the result is true whenever the
// loop has run.
bool DMFxPTableGenerator::constructTable(std::vector<std::string> cacheNames) {
    OPMATH_REQUIRE(!cacheNames.empty(), "!cacheNames.empty()", "DMFxPTableGenerator: a table needs a bank");
    const std::filesystem::path dir = getCacheDirectory();
    if (mBankParams.empty())
        mBankParams.assign(cacheNames.size(),
                           TabGenParams{static_cast<int>(mWIn), static_cast<int>(mWOut), static_cast<int>(mDegree)});
    // Banks of different degrees make a table of the largest; the others
    // read zero in the coefficients they lack.
    int degree = 0;
    for (const TabGenParams& p : mBankParams) degree = std::max(degree, p.degree);
    mDegree = static_cast<unsigned>(degree);

    // Indexed by coefficient, then by interval. With banks of 64 and 32 intervals, the second bank
    // occupies indices 64 to 95 of each coefficient, and those indices are the ROM addresses.
    mValues.assign(mDegree + 1, {});
    for (std::size_t bank = 0; bank < cacheNames.size(); ++bank) {
        const opmath::CacheRecord& record = opmath::readCacheRecord(dir / cacheNames[bank], mBankParams[bank]);
        std::vector<const FixedPoint*>& formats = mBankFormats.emplace_back();
        for (const opmath::CoefficientFormat& f : record.formats)
            formats.push_back(FixedPoint::get(f.width, f.fraction, f.isSigned));
        // The loop runs to the table's degree, not the bank's, so that every coefficient grows by
        // the same number of intervals. Otherwise a later bank would start at different addresses
        // in different coefficients.
        for (unsigned j = 0; j <= mDegree; ++j) {
            if (j < record.values.size())
                mValues[j].insert(mValues[j].end(), record.values[j].begin(), record.values[j].end());
            else
                mValues[j].resize(mValues[j].size() + record.intervals);
        }
        mBankIntervals.push_back(record.intervals);
        mTotalIntervals += record.intervals;
    }
    // Alignment needs the merged formats as its target, so the order of these two calls is fixed.
    mergeFormats();
    alignBankValues();
    return !mBankFormats.empty();
}

// Finds, per coefficient, a format that holds the values of every bank exactly: the highest top
// bit and the lowest bottom bit among them. A single bank keeps its format unchanged.
void DMFxPTableGenerator::mergeFormats() {
    mCoefFormats.clear();
    for (unsigned j = 0; j <= mDegree; ++j) {
        std::vector<const FixedPoint*> formats;
        for (const auto& bank : mBankFormats)
            if (j < bank.size()) formats.push_back(bank[j]);
        if (mBankFormats.size() == 1) {
            mCoefFormats.push_back(formats[0]);
            continue;
        }
        bool isSigned = false;
        int msbS = -100, msbU = -100, lsb = 100;
        for (const FixedPoint* f : formats) {
            isSigned = isSigned || f->sign();
            int& msb = f->sign() ? msbS : msbU;
            msb = std::max(msb, f->width() - f->fraction() - 1);
            lsb = std::min(lsb, -f->fraction());
        }
        // An unsigned bank needs one more top bit once the result is signed. Merging signed width
        // 10, fraction 8 (top bit 1) with unsigned width 9, fraction 9 (top bit -1) gives msb =
        // max(1, 0) = 1 and lsb = -9, so a signed format of width 11 and fraction 9.
        const int msb = isSigned ? std::max(msbS, msbU + 1) : msbU;
        mCoefFormats.push_back(FixedPoint::get(msb - lsb + 1, -lsb, isSigned));
    }
}

// Rewrites the stored patterns in place from each bank's own format to the merged one, leaving the
// numbers they represent unchanged. It must run once only, since mBankFormats still holds the old
// formats afterwards and a second pass would shift again.
void DMFxPTableGenerator::alignBankValues() {
    for (unsigned j = 0; j <= mDegree; ++j) {
        const FixedPoint& target = *mCoefFormats[j];
        std::size_t index = 0;
        for (std::size_t bank = 0; bank < mBankFormats.size(); ++bank) {
            const std::size_t end = index + mBankIntervals[bank];
            // A bank without this coefficient holds zeros, which read the same in any format. The
            // index still has to move past the bank's intervals for the next bank to start in the
            // right place.
            if (j >= mBankFormats[bank].size() || *mBankFormats[bank][j] == target) {
                index = end;
                continue;
            }
            const FixedPoint& from = *mBankFormats[bank][j];
            // shift counts the added fraction bits at the bottom and ext the added bits at the
            // top. From signed width 8, fraction 6 to width 12, fraction 8, shift is 2 and ext is
            // 2.
            const int shift = target.fraction() - from.fraction();
            const int ext = target.width() - shift - from.width();
            for (; index < end; ++index) {
                mpz_ptr v = mValues[j][index];
                // A negative pattern of a signed bank gets the new top bits
                // as ones; an unsigned pattern is never negative.
                const bool negative = from.sign() && mpz_tstbit(v, static_cast<mp_bitcnt_t>(from.width() - 1));
                // The sign bit was read beforehand because this shift moves it. In the example
                // above, pattern 0xC0 (-1) becomes 0x300, the fill is 3 shifted left by 10, or
                // 0xC00, and the sum 0xF00 is -1 again in the wider format.
                mpz_mul_2exp(v, v, static_cast<mp_bitcnt_t>(shift));
                if (negative && ext > 0) {
                    simulation::MPZ fill;
                    mpz_setbit(fill, static_cast<mp_bitcnt_t>(ext));
                    mpz_sub_ui(fill, fill, 1);
                    mpz_mul_2exp(fill, fill, static_cast<mp_bitcnt_t>(shift + from.width()));
                    mpz_add(v, v, fill);
                }
            }
        }
    }
}

// Replaces coefficient j for all banks at once. The values are patterns in the merged format, one
// per interval of the whole table, because decompose indexes every coefficient by the length of
// coefficient 0 when it fuses them.
void DMFxPTableGenerator::setCoefficientData(unsigned j, const std::vector<simulation::MPZ>& values) {
    OPMATH_REQUIRE(j <= mDegree, "j <= m_degree", "DMFxPTableGenerator: no such coefficient");
    mValues[j] = values;
}

void DMFxPTableGenerator::Function(std::vector<NumValue>&, std::vector<NumValue>, std::vector<unsigned>,
                                   std::vector<mpfr_rnd_t>) {
    OPMATH_FAIL("DMFxPTableGenerator doesnt have an implementation for Function()");
}

// Replaces the unit with ROMs. Input 0 is the address and input 1 the enable; their nets are
// detached from the unit and feed the memories instead. Both branches leave one signal per
// coefficient in its merged format, so the rewiring of the outputs at the end is shared.
bool DMFxPTableGenerator::decompose(CMathFunc* unit) {
    const std::string& base = unit->GetName();
    Signal* address = new Signal(Unsigned(static_cast<int>(simulation::bitsForAddr(mTotalIntervals))),
                                 unit->getInPort(0).disconnectAndGetOldNet(), "a", base);
    Signal* enable = new Signal(Boolean(), unit->getInPort(1).disconnectAndGetOldNet(), "enableSignal", base);

    std::vector<Signal*> coefficients;
    if (mFusedMemory) {
        // Coefficient 0 in the lowest bits of a word, coefficient degree in
        // the highest.
        std::vector<simulation::MPZ> words(mValues[0].size());
        // low is the bit where the current coefficient starts. Widths of 20, 14 and 9 put
        // coefficient 1 at bits 20 to 33 and coefficient 2 at bits 34 to 42 of a 43-bit word.
        int low = 0;
        for (unsigned j = 0; j <= mDegree; ++j) {
            simulation::MPZ part;
            for (std::size_t i = 0; i < words.size(); ++i) {
                mpz_mul_2exp(part, mValues[j][i], static_cast<mp_bitcnt_t>(low));
                // Adding acts as concatenation because each pattern is non-negative and stays
                // within its width, so no carry reaches the next field.
                mpz_add(words[i], words[i], part);
            }
            low += mCoefFormats[j]->width();
        }
        Signal* memory =
            table(address, words, Unsigned(static_cast<int>(mTableOutputWidth)), enable, "memoryFused", true);
        // The slices must follow the same order and widths as the packing above. The word itself
        // is plain unsigned bits; each slice gets its coefficient's sign and fraction back from
        // the format passed to range.
        low = 0;
        for (unsigned j = 0; j <= mDegree; ++j) {
            const int width = mCoefFormats[j]->width();
            coefficients.push_back(range(memory, low + width - 1, low, mCoefFormats[j], "memoryC" + std::to_string(j)));
            low += width;
        }
    } else {
        for (unsigned j = 0; j <= mDegree; ++j)
            coefficients.push_back(
                table(address, mValues[j], mCoefFormats[j], enable, "memoryC" + std::to_string(j), true));
    }

    // Each coefficient's cell drives the net the unit's output carried.
    for (unsigned j = 0; j <= mDegree; ++j)
        if (CNet* out = unit->getOutPort(static_cast<int>(j)).disconnectAndGetOldNet()) {
            coefficients[j]->net()->getDriver()->connect(out);
            out->claimWidth(mCoefFormats[j]->width());
        }
    return true;
}
