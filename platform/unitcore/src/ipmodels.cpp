/*
 * Builds the netlist of a scaling block in the constructor of its model: several data lanes, each
 * scaled by a shift that one shared input selects from a fixed list. The signals run from the
 * input unit through unitcore::scaleWord, once per lane, to the output unit, with valid and
 * channel passed along beside them. drivenBy() and readBy() tie signals to unit ports purely by
 * position, so the port lists and the signal lists have to keep the same order.
 */
#include "unitcore/ipmodels.h"

#include <algorithm>

#include "simulation/amath.h"

#include "check.h"
#include "fixedconvert.h"
#include "unitcore/boundary.h"
#include "unitcore/cells.h"
#include "unitcore/signalops.h"

namespace {

// A port unit's signals, each on a new net of its format.
std::vector<Signal*> drivenBy(CFuncUnit& unit, const std::vector<const Type*>& types) {
    std::vector<Signal*> signals;
    for (size_t k = 0; k < types.size(); ++k) {
        auto* net = new CNet(unit.getModel());
        unit.getOutPort(static_cast<int>(k)).connect(net);
        unit.getOutPort(static_cast<int>(k)).setType(types[k]);
        signals.push_back(new Signal(types[k], net, unit.getOutPort(static_cast<int>(k)).getName(), unit.GetName()));
    }
    return signals;
}

void readBy(CFuncUnit& unit, const std::vector<Signal*>& signals) {
    for (size_t k = 0; k < signals.size(); ++k) {
        unit.getInPort(static_cast<int>(k)).connect(signals[k]->net());
        // The port takes its type from the signal, so an output has whatever format the logic
        // before it produced.
        unit.getInPort(static_cast<int>(k)).setType(signals[k]->type());
    }
}

// Names count from 0 while positions count from `first`: numbered("x", 4, 2) gives x0 to x3 at
// positions 2 to 5.
std::vector<BoundaryPort> numbered(const std::string& prefix, int count, int first) {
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
    // The select must reach the last index, so five shifts are sized for the value 4. With a
    // single shift that value is 0, and the max still keeps one bit for the port.
    const int selectBits = std::max(1, static_cast<int>(simulation::bitsForValue(shiftCount - 1)));
    const FixedPoint* in = FixedPoint::get(inBits, inFraction, true);
    const FixedPoint* out = FixedPoint::get(outBits, outFraction, true);

    std::vector<BoundaryPort> data = numbered("x", width, 2);
    data.push_back({"shift", width + 2});
    auto* input = new CPortIn(this, "xIn", {"valid", 0}, {"channel", 1}, data, "xIn");
    // Same order as the ports: valid at 0, channel at 1, the lanes from 2, and the shift last,
    // which is what lets x.back() be the select.
    std::vector<const Type*> inTypes = {Boolean(), Unsigned(8)};
    inTypes.insert(inTypes.end(), static_cast<size_t>(width), in);
    inTypes.push_back(Unsigned(selectBits));
    const std::vector<Signal*> x = drivenBy(*input, inTypes);
    Signal* select = x.back();

    // A rounding mode other than the two named here truncates; likewise below, an unnamed
    // saturation mode does not clamp.
    const unitcore::Rounding mode = rounding == RND_BIASED     ? unitcore::Rounding::TiesUp
                                    : rounding == RND_UNBIASED ? unitcore::Rounding::TiesToEven
                                                               : unitcore::Rounding::Truncate;
    const unitcore::Saturation clamp = saturation == SAT_SYMMETRIC    ? unitcore::Saturation::Symmetric
                                       : saturation == SAT_ASYMMETRIC ? unitcore::Saturation::Asymmetric
                                                                      : unitcore::Saturation::None;
    std::vector<Signal*> results = {x[0], x[1]}, flags;
    const std::vector<int> shiftList(shifts, shifts + shiftCount);
    for (int i = 0; i < width; ++i) {
        const unitcore::Converted c = unitcore::scaleWord(x[static_cast<size_t>(2 + i)], select, shiftList, out, mode, clamp);
        results.push_back(c.value);
        flags.push_back(c.outOfRange);
    }
    // The flags wait in a list of their own because their ports follow the last lane: with four
    // lanes q0 to q3 take positions 2 to 5 and flag0 to flag3 take 6 to 9.
    results.insert(results.end(), flags.begin(), flags.end());
    std::vector<BoundaryPort> outData = numbered("q", width, 2);
    const std::vector<BoundaryPort> flagPorts = numbered("flag", width, width + 2);
    outData.insert(outData.end(), flagPorts.begin(), flagPorts.end());
    readBy(*new CPortOut(this, "qOut", {"valid", 0}, {"channel", 1}, outData, "qOut"), results);
}
