// The coefficient table of a piecewise-polynomial approximation, read from
// the polynomial cache.
//
// The cache is a directory "polycache" of text files, one per approximated
// function ("sin.cache", "inverse.cache", ...). A file is a sequence of
// records, each keyed by its TabGenParams (wIn, wOut, degree):
//   1. a name token (not interpreted), then wIn, wOut and degree;
//   2. the number of intervals m;
//   3. for each coefficient j from 0 to degree its width, fraction bits and
//      signedness (0 unsigned, else signed); the last of these numbers ends
//      its line;
//   4. m lines, one per interval in address order, each with the degree + 1
//      bit patterns of coefficients 0 to degree: the coefficient's integer
//      image at the lowest bit of its format, two's complement when signed.
// Tokens are separated by white space. The first record with the wanted key
// wins; records before it are skipped line by line, so they must have
// exactly one line per interval. Limits: a name of at most 55 characters, a
// value token of at most 127, lines of at most 998.
//
// The files are outside input: a record that breaks the format (counts,
// token counts, a value outside [0, 2^width), the limits) is refused with a
// PolyCacheError naming the file, the line and the record's key. Each file
// is read once per process; the records found are kept.
//
// A table has one or more banks, one record each, stacked in bank order in
// one address space. With several banks each coefficient's format is the
// merge of the banks' formats (signed when any is, spanning every bank's top
// and bottom bit) and the bank values are re-aligned to it. Banks of a lower
// degree than the table's (the largest) read as zero in their missing
// coefficients.
//
// The unit: input 0 the interval address (bitsForAddr(total intervals)
// bits), input 1 the enable; output j coefficient j in getCoefFormat()[j].
// It builds one ROM per coefficient, or one ROM of fused words when the
// model options ask for fused coefficient tables (coefficient 0 in the
// lowest bits).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <simulation/amath.h>
#include <unitcore/messages.h>

#include "opmath/framework/generator.h"
#include "opmath/framework/tabgenparams.h"

class CModelOptions;

// A polynomial cache file that cannot be opened, lacks the wanted record, or
// holds a malformed one. Parameters: "file", and "key" and "line" where they
// are known. The message of the first two is the table generator's
// established text ("table generator: Could not open polynomial cache file
// \n", "table generator: Failed fetching cached coefficients from file
// \n"); the file then appears on standard output.
class PolyCacheError : public FENBAException {
public:
    PolyCacheError(const std::string& key, const Params& params, const std::string& message);
    ~PolyCacheError() override;
    [[noreturn]] void raise() const override;
};

class DMFxPTableGenerator : public DecomposeMathFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    // One bank for `cacheName`, a second one for `cacheName2` unless it is
    // empty, both with (wIn, wOut, degree).
    DMFxPTableGenerator(CModelOptions* options, unsigned wIn, unsigned wOut, unsigned degree,
                        const std::string& cacheName, const std::string& cacheName2);
    // One bank per name, in order, all with (wIn, wOut, degree).
    DMFxPTableGenerator(CModelOptions* options, unsigned wIn, unsigned wOut, unsigned degree,
                        const std::vector<std::string>& cacheNames);
    // Bank i reads cacheNames[i] with params[i].
    DMFxPTableGenerator(CModelOptions* options, const std::vector<TabGenParams>& params,
                        const std::vector<std::string>& cacheNames);

    unsigned getIntervals() const { return mTotalIntervals; }
    unsigned getTableOutputWidth() const { return mTableOutputWidth; }
    unsigned getDegree() const { return mDegree; }
    // The formats of the outputs, coefficient 0 first (shared with the
    // layer, never freed).
    std::vector<const FixedPoint*> getCoefFormat() const { return mCoefFormats; }
    // Replaces the patterns of coefficient j (0 to degree).
    void setCoefficientData(unsigned j, const std::vector<simulation::MPZ>& values);

    // The cache directory: the first "polycache" beside an ancestor of the
    // library's directory, within the library's own tree (its parent and
    // grandparent, where the build and an install put the data); else, with
    // the message "Can't find cache directory." on standard output,
    // "polycache" in the working directory.
    std::filesystem::path getCacheDirectory() const;

    // Not supported: a failed check.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    int countInputs() const override { return 2; }
    int countOutputs() const override { return static_cast<int>(mDegree) + 1; }
    bool decompose(CMathFunc* unit) override;

private:
    // Reads every bank and merges their formats; true when a bank was read.
    bool constructTable(std::vector<std::string> cacheNames);
    void mergeFormats();
    void alignBankValues();

    std::vector<std::vector<simulation::MPZ>> mValues;         // [coefficient][interval], banks stacked
    std::vector<std::vector<const FixedPoint*>> mBankFormats;  // [bank][coefficient]
    std::vector<const FixedPoint*> mCoefFormats;
    unsigned mWIn;
    unsigned mWOut;
    unsigned mDegree;
    unsigned mTotalIntervals = 0;
    std::vector<unsigned> mBankIntervals;
    std::vector<TabGenParams> mBankParams;
    bool mFusedMemory = false;
    unsigned mTableOutputWidth = 0;
};

namespace opmath {

// The cache directory for a library at `libraryLocation`, as
// DMFxPTableGenerator::getCacheDirectory finds it.
std::filesystem::path cacheDirectoryFor(const std::string& libraryLocation);

}  // namespace opmath
