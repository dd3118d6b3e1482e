/*
 * Checks the parameters of CIC, FIR, mixer and channel-view models; no datapath is built here. The
 * CIC models are checked in Init, which turns a refusal into false and a message, whereas the
 * other models are checked in their constructors, where a refusal leaves as an exception and no
 * object comes about. The FIR constructor may also record a memory window for its coefficients,
 * which AddMemoryMapEntries later hands to the map.
 */
#include "unitcore/ipblockmodels.h"

#include <cmath>
#include <cstddef>

#include "ipmodels/paramcheck.h"
#include "unitcore/messages.h"

namespace {

using unitcore::ParamCheck;

// The checks both CIC filters share; a refusal becomes Init's message.
bool checkCIC(const std::string& model, double inputRate, double rate, int stages, int channels, int delay,
              int inBitWidth, int decimation, std::string& message) {
    try {
        const ParamCheck check(model);
        check.rate(inputRate, "nInputRate");
        check.rate(rate, "nRate");
        // The rate arrives as a double but has to be a whole number of at least 1: 4.0 passes, 2.5
        // and 0.5 do not.
        check.require(rate >= 1.0 && std::floor(rate) == rate, "nRate", rate);
        check.atLeast(stages, 1, "nstages");
        check.atLeast(channels, 1, "nchan");
        check.atLeast(delay, 1, "ndelay");
        check.atLeast(inBitWidth, 1, "inBitWidth");
        check.atLeast(decimation, 1, "ndecimation");
    } catch (const FENBAException& refusal) {
        // Only a refusal writes to the message; on success the caller's string keeps its content.
        message = refusal.getMessage();
        return false;
    }
    return true;
}

void checkMixer(const std::string& model, int dataWires, int sinWires, int dataBits, int sinBits, int outBits) {
    const ParamCheck check(model);
    check.atLeast(dataWires, 1, "dataWires");
    check.atLeast(sinWires, 1, "sinWires");
    check.atLeast(dataBits, 1, "dataBits");
    check.atLeast(sinBits, 1, "sinBits");
    check.atLeast(outBits, 1, "outBits");
}

}  // namespace

CICIC::CICIC(CModelOptions* options, const std::string& name) : CModel(options, name) {}

bool CICIC::Init(const std::string&, double inputRate, double rate, int stages, int channels, int delay, int inBitWidth,
                 int decimation, std::string& message) {
    return checkCIC(get_name(), inputRate, rate, stages, channels, delay, inBitWidth, decimation, message);
}

CDCIC::CDCIC(CModelOptions* options, const std::string& name) : CModel(options, name) {}

bool CDCIC::Init(const std::string&, double inputRate, double rate, int stages, int channels, int delay, int inBitWidth,
                 std::string& message) {
    // This filter has no decimation parameter, so it passes 1, the lowest value the shared check
    // accepts.
    return checkCIC(get_name(), inputRate, rate, stages, channels, delay, inBitWidth, 1, message);
}

CFIRBase::CFIRBase(CModelOptions* options, const std::string& name, int kind, int channels, double inputRate,
                   int coefficientCount, int interpolation, int decimation, int symmetrySize, int symmetryType,
                   int bands, int setCount, int inBits, int, int coefficientBits, int, std::int64_t address,
                   bool readable, bool writable, bool exposed, const std::string& busName,
                   const std::int64_t* coefficientSets)
    : CModel(options, name) {
    const ParamCheck check(get_name());
    // The range test relies on SINGLE_RATE and FRACTIONAL being the lowest and highest kinds; a
    // kind added outside them would be refused.
    check.require(kind >= SINGLE_RATE && kind <= FRACTIONAL, "kind", kind);
    check.atLeast(channels, 1, "nchan");
    check.rate(inputRate, "ninputRate");
    // The most coefficients the block's dialog takes.
    check.require(coefficientCount >= 1 && coefficientCount <= 2048, "coefficientCount", coefficientCount);
    check.atLeast(interpolation, 1, "interp");
    check.atLeast(decimation, 1, "decim");
    // The rate variant fixes which factors may differ from one.
    check.require(kind == FRACTIONAL || kind == INTERPOLATING || interpolation == 1, "interp", interpolation);
    check.require(kind == FRACTIONAL || kind == DECIMATING || decimation == 1, "decim", decimation);
    check.require(symmetryType >= NONE && symmetryType <= ANTISYMMETRIC, "symmetry", symmetryType);
    // The size code: 1 for a filter that stores every coefficient, 2 for one
    // that stores half of them.
    check.require(symmetrySize == (symmetryType == NONE ? 1 : 2), "symmetrySize", symmetrySize);
    // Of 7 symmetric coefficients 4 are stored, the middle one included, and of 8 also 4; without
    // symmetry the whole count is stored.
    const int stored = symmetryType == NONE ? coefficientCount : (coefficientCount + 1) / 2;
    check.atLeast(bands, 1, "nband");
    check.atLeast(setCount, 1, "setCount");
    check.atLeast(inBits, 1, "inBits");
    check.require(coefficientBits >= 1 && coefficientBits <= 64, "coefficientBits", coefficientBits);
    check.require(coefficientSets != nullptr, "coef", "none");

    // The signed range of the coefficient width: 16 bits give -32768 to 32767. A width of 64 is
    // handled apart, because 2^63 does not fit the signed type.
    const std::int64_t top = coefficientBits == 64 ? INT64_MAX : (std::int64_t{1} << (coefficientBits - 1)) - 1;
    const std::int64_t bottom = -top - 1;
    for (int set = 0; set < setCount; ++set) {
        // The sets lie one after another, each at its full length even when symmetric. The offset
        // is formed in ptrdiff_t so that the product is not confined to an int.
        const std::int64_t* c = coefficientSets + static_cast<std::ptrdiff_t>(set) * coefficientCount;
        for (int j = 0; j < coefficientCount; ++j) {
            check.require(c[j] >= bottom && c[j] <= top, "coef", c[j]);
            // In a set of 5, entry 1 is compared with entry 3, and entry 2 with itself.
            const std::int64_t mirror = c[coefficientCount - 1 - j];
            // An antisymmetric middle coefficient is its own negative: zero.
            if (symmetryType == SYMMETRIC) check.require(c[j] == mirror, "coef", c[j]);
            if (symmetryType == ANTISYMMETRIC) check.require(c[j] == -mirror, "coef", c[j]);
        }
    }

    // An exposed filter, or one neither readable nor writable, gets no window. Its address and bus
    // name are not checked, and AddMemoryMapEntries then adds nothing.
    if (exposed || !(readable || writable)) return;
    check.require(address >= 0, "addr", address);
    check.require(!busName.empty(), "busName", "\"\"");
    const int access = (readable ? MemoryMap::READ : 0) | (writable ? MemoryMap::WRITE : 0);
    // One word for each stored coefficient of each set: 2 sets of 7 symmetric coefficients take 2
    // * 4 = 8 words. The factors are widened before they are multiplied.
    mWindows.push_back({get_name(), static_cast<std::uint64_t>(address),
                        static_cast<std::uint64_t>(setCount) * static_cast<std::uint64_t>(stored), coefficientBits,
                        access});
}

void CFIRBase::AddMemoryMapEntries(MemoryMap& map) const {
    for (const MemoryMap::Entry& w : mWindows) map.AddEntry(w.name, w.base, w.words, w.width, w.access);
}

CMixer::CMixer(CModelOptions* options, const std::string& name, int dataWires, int sinWires, int dataBits, int sinBits,
               int outBits)
    : CModel(options, name) {
    checkMixer(get_name(), dataWires, sinWires, dataBits, sinBits, outBits);
}

CMixerComplex::CMixerComplex(CModelOptions* options, const std::string& name, int dataWires, int sinWires, int dataBits,
                             int sinBits, int outBits)
    : CModel(options, name) {
    checkMixer(get_name(), dataWires, sinWires, dataBits, sinBits, outBits);
}

CChanView::CChanView(CModelOptions* options, const std::string& name, int inBits, bool, int inWires, int channels,
                     int count, const int* viewed, bool)
    : CModel(options, name) {
    const ParamCheck check(get_name());
    check.atLeast(inBits, 1, "inBits");
    check.atLeast(inWires, 1, "inWires");
    // The channel signal has eight bits.
    check.require(channels >= 1 && channels <= 256, "nchans", channels);
    check.atLeast(count, 1, "chan_vector");
    check.require(viewed != nullptr, "chan_vector", "none");
    // Entries are channel numbers counted from 0, so 4 channels allow 0 to 3. Repeated channels
    // and any order are accepted.
    for (int k = 0; k < count; ++k) check.require(viewed[k] >= 0 && viewed[k] < channels, "chan_vector", viewed[k]);
}
