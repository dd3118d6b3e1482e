/*
 * Builds the scale block and the NCO inside their constructors, as boundary units with a datapath
 * between them. drivenBy turns an input unit's ports into typed signals, scaleWord or ncoDatapath
 * computes on these, and readBy connects the results to an output unit. Ports, types and signals
 * are matched by position, so the lists that describe one unit must be extended together and in
 * the same order. An exposed NCO also gets a pair of bus units, through which the host passes
 * values; otherwise it records a memory window.
 */
#include "unitcore/ipmodels.h"

#include <algorithm>
#include <cmath>

#include "simulation/amath.h"

#include "base/check.h"
#include "ipmodels/ncodatapath.h"
#include "ipmodels/paramcheck.h"
#include "signalops/fixedconvert.h"
#include "unitcore/boundary.h"
#include "unitcore/cells.h"
#include "unitcore/signalops.h"

namespace {

// A port unit's signals, each on a new net of its format.
std::vector<Signal*> drivenBy(CFuncUnit& unit, const std::vector<const Type*>& types) {
    // The number of types decides how many ports are connected, so the list has to follow the
    // unit's port order. Port and signal receive the same type.
    std::vector<Signal*> signals;
    for (size_t k = 0; k < types.size(); ++k) {
        auto* net = new CNet(unit.getModel());
        unit.getOutPort(static_cast<int>(k)).connect(net);
        unit.getOutPort(static_cast<int>(k)).setType(types[k]);
        signals.push_back(new Signal(types[k], net, unit.getOutPort(static_cast<int>(k)).getName(), unit.GetName()));
    }
    return signals;
}

// The counterpart of drivenBy: each port takes both net and type from the signal at its position.
void readBy(CFuncUnit& unit, const std::vector<Signal*>& signals) {
    for (size_t k = 0; k < signals.size(); ++k) {
        unit.getInPort(static_cast<int>(k)).connect(signals[k]->net());
        unit.getInPort(static_cast<int>(k)).setType(signals[k]->type());
    }
}

std::vector<BoundaryPort> numbered(const std::string& prefix, int count, int first) {
    // For prefix "x", count 2 and first 2 the result is x0 at 2 and x1 at 3; a count of 0 gives an
    // empty list.
    std::vector<BoundaryPort> ports;
    for (int k = 0; k < count; ++k) ports.push_back({prefix + std::to_string(k), first + k});
    return ports;
}

}  // namespace

CScaleBlock::CScaleBlock(CModelOptions* options, const std::string& name, int width, int, int inBits, int outBits,
                         int inFraction, int outFraction, RNDMODE rounding, SATMODE saturation, int shiftCount,
                         const int* shifts)
    : CModel(options, name) {
    UNITCORE_CHECK(width >= 1 && inBits >= 1 && outBits >= 1 && shiftCount >= 1 && shifts, "scale block parameters");
    // The select has to reach the last index: five shifts have the largest index 4 and need three
    // bits. A single shift still gets a select of one bit.
    const int selectBits = std::max(1, static_cast<int>(simulation::bitsForValue(shiftCount - 1)));
    const FixedPoint* in = FixedPoint::get(inBits, inFraction, true);
    const FixedPoint* out = FixedPoint::get(outBits, outFraction, true);

    std::vector<BoundaryPort> data = numbered("x", width, 2);
    data.push_back({"shift", width + 2});
    auto* input = new CPortIn(this, "xIn", {"valid", 0}, {"channel", 1}, data, "xIn");
    std::vector<const Type*> inTypes = {Boolean(), Unsigned(8)};
    inTypes.insert(inTypes.end(), static_cast<size_t>(width), in);
    inTypes.push_back(Unsigned(selectBits));
    // The signals follow inTypes: valid, channel, words, select. With width 2 the words are x[2]
    // and x[3], and the select is x[4].
    const std::vector<Signal*> x = drivenBy(*input, inTypes);
    Signal* select = x.back();

    // A rounding other than the two named falls through to truncation, and below, a saturation
    // other than the two named to none.
    const unitcore::Rounding mode = rounding == RND_BIASED     ? unitcore::Rounding::TiesUp
                                    : rounding == RND_UNBIASED ? unitcore::Rounding::TiesToEven
                                                               : unitcore::Rounding::Truncate;
    const unitcore::Saturation clamp = saturation == SAT_SYMMETRIC    ? unitcore::Saturation::Symmetric
                                       : saturation == SAT_ASYMMETRIC ? unitcore::Saturation::Asymmetric
                                                                      : unitcore::Saturation::None;
    // Each lane yields its value and flag together, but the output lists all values before all
    // flags, so the flags are gathered apart. Width 2 gives valid, channel, q0, q1, flag0, flag1.
    std::vector<Signal*> results = {x[0], x[1]}, flags;
    const std::vector<int> shiftList(shifts, shifts + shiftCount);
    for (int i = 0; i < width; ++i) {
        const unitcore::Converted c =
            unitcore::scaleWord(x[static_cast<size_t>(2 + i)], select, shiftList, out, mode, clamp);
        results.push_back(c.value);
        flags.push_back(c.outOfRange);
    }
    results.insert(results.end(), flags.begin(), flags.end());
    std::vector<BoundaryPort> outData = numbered("q", width, 2);
    const std::vector<BoundaryPort> flagPorts = numbered("flag", width, width + 2);
    outData.insert(outData.end(), flagPorts.begin(), flagPorts.end());
    readBy(*new CPortOut(this, "qOut", {"valid", 0}, {"channel", 1}, outData, "qOut"), results);
}

CNCO::CNCO(CModelOptions* options, const std::string& name, int channels, int banks, int lanes, int accumBitWidth,
           int tableSize, int outBitWidth, bool readable, const double* phaseIncrAndInv, bool exposed, bool mode4,
           std::int64_t baseAddress, const std::string& busName)
    : CModel(options, name), mMode4(mode4) {
    const unitcore::NcoShape shape = {channels, banks, lanes, accumBitWidth, tableSize, outBitWidth, outBitWidth - 2};
    unitcore::checkNcoShape(get_name(), shape);
    const unitcore::ParamCheck check(get_name());
    check.require(phaseIncrAndInv != nullptr, "phaseIncrAndInv", "none");
    // Each word has accumBitWidth + 2 bits, so values must be whole and below this limit. NaN
    // fails the comparisons and infinity the upper bound, so neither reaches the conversion to an
    // integer.
    const double limit = std::ldexp(1.0, accumBitWidth + 2);
    std::vector<std::uint64_t> words;
    for (int b = 0; b < banks; ++b)
        for (int c = 0; c < channels; ++c) {
            // The input keeps the banks of one channel together, while `words` keeps the channels
            // of one bank together. With 2 banks and 3 channels, bank 1 of channel 0 is read from
            // index 1 and lands at position 3.
            const double v = phaseIncrAndInv[b + static_cast<std::ptrdiff_t>(c) * banks];
            check.require(v >= 0.0 && v < limit && std::floor(v) == v, "phaseIncrAndInv", v);
            words.push_back(static_cast<std::uint64_t>(v));
        }
    // An exposed NCO needs a bus name and its base address is not checked; otherwise the address
    // must be nonnegative and the name may be empty.
    check.require(!exposed || !busName.empty(), "busName", "\"\"");
    check.require(exposed || baseAddress >= 0, "baseAddress", baseAddress);

    const int A = accumBitWidth;
    std::vector<BoundaryPort> inPorts = numbered("phase", lanes, 2);
    const std::vector<BoundaryPort> syncPorts = numbered("sync", lanes, 3);
    inPorts.insert(inPorts.end(), syncPorts.begin(), syncPorts.end());
    std::vector<const Type*> inTypes = {Boolean(), Unsigned(8)};
    inTypes.insert(inTypes.end(), static_cast<size_t>(lanes), Unsigned(A));
    inTypes.insert(inTypes.end(), static_cast<size_t>(lanes), Boolean());
    if (banks > 1) {
        inPorts.push_back({"bank", 4});
        inTypes.push_back(Unsigned(8));
    }
    const std::vector<Signal*> x =
        drivenBy(*new CPortIn(this, "xIn", {"valid", 1}, {"channel", 0}, inPorts, "xIn"), inTypes);
    // Cuts one group of lanes out of the inputs. With 4 lanes the phases are x[2] to x[5], the
    // syncs x[6] to x[9], and a bank, if there is one, comes last.
    const auto lane = [&](int first) { return std::vector<Signal*>(x.begin() + first, x.begin() + first + lanes); };
    const unitcore::NcoInputs in = {x[0], x[1], lane(2), lane(2 + lanes), banks > 1 ? x.back() : nullptr};

    unitcore::NcoBus bus{};
    const int corridor = banks > 1 ? 5 : 4;  // the host's port after the bank's
    if (exposed) {
        mCorridorIn =
            new CGPIn(this, busName + "In",
                      {{"writeData", corridor}, {"address", corridor + 1}, {"write", corridor + 2}}, busName + "In");
        const std::vector<Signal*> b = drivenBy(*mCorridorIn, {Unsigned(A + 2), Signed(64), Boolean()});
        bus = {b[0], b[1], b[2], nullptr, baseAddress, readable};
    } else {
        const int access = readable ? MemoryMap::READ_WRITE : MemoryMap::WRITE;
        // One word per bank and channel: 2 banks of 3 channels take 6 words. Writing is possible
        // in either case; `readable` only adds reading.
        mWindows.push_back({get_name(), static_cast<std::uint64_t>(baseAddress),
                            static_cast<std::uint64_t>(banks) * static_cast<std::uint64_t>(channels), A + 2, access});
    }
    const unitcore::NcoOutputs out =
        unitcore::ncoDatapath(*this, get_name(), shape, words, in, exposed ? &bus : nullptr);

    std::vector<BoundaryPort> outPorts = numbered("sine", lanes, 0);
    const std::vector<BoundaryPort> cosinePorts = numbered("cosine", lanes, 1);
    outPorts.insert(outPorts.end(), cosinePorts.begin(), cosinePorts.end());
    std::vector<Signal*> results = {x[0], x[1]};
    results.insert(results.end(), out.sine.begin(), out.sine.end());
    results.insert(results.end(), out.cosine.begin(), out.cosine.end());
    if (banks > 1) {
        outPorts.push_back({"bank", 4});
        results.push_back(x.back());
    }
    readBy(*new CPortOut(this, "qOut", {"valid", 2}, {"channel", 3}, outPorts, "qOut"), results);
    if (exposed) {
        mCorridorOut =
            new CGPOut(this, busName + "Out", {{"readValid", corridor}, {"readData", corridor + 1}}, busName + "Out");
        readBy(*mCorridorOut, {out.readValid, out.readData});
        // The bus units work on buffers that are members of the model, so the buffers last beyond
        // this constructor.
        mCorridorIn->SetValuePtr(mCorridorInValues.data());
        mCorridorOut->SetValuePtr(mCorridorOutValues.data());
    }
}

void CNCO::setCorridorInputValues(std::int64_t writeData, std::int64_t address, bool write) {
    // The pointer is set only for an exposed NCO; otherwise the base class handles the call. The
    // buffer indices follow the port order given in the constructor: writeData, address, write.
    if (!mCorridorIn) return CModel::setCorridorInputValues(writeData, address, write);
    mCorridorIn->setBufferValue(0, writeData);
    mCorridorIn->setBufferValue(1, address);
    mCorridorIn->setBufferValue(2, write);
}

void CNCO::readCorridorValues(bool& readValid, std::int64_t& readData) {
    if (!mCorridorOut) return CModel::readCorridorValues(readValid, readData);
    readValid = mCorridorOut->getBufferValue(0) != 0;
    readData = mCorridorOut->getBufferValue(1);
}

void CNCO::AddMemoryMapEntries(MemoryMap& map) const {
    for (const MemoryMap::Entry& w : mWindows) map.AddEntry(w.name, w.base, w.words, w.width, w.access);
}
