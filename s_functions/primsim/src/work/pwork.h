// The work of a primitive block: what the step callbacks drive.
//
// Every block owns one PWork, built once per run by PWorkFactory from the
// block's primitive type, port descriptions and dialog. The output callback
// calls acceptStep with the typed output wires; when it answers true the
// inputs are read (and aligned) into the input wires and executeStep runs:
// a result of 0 or more means the outputs are in the output wires, a
// negative one hands the step to the legacy computation of the callback.
// The output ports are written from the output wires in any case. The update
// callback calls updateStep with the inputs when hasUpdate is true.
//
// Wires: one shared array of wide values per direction (GlobalTempVars),
// ports in order, elements in order, the real part of an element before its
// imaginary part; no index reaches MAX_PORT_WIRES.
#pragma once

#include "simstruc.h"

#include "../primsim_check.h"

#include <sim_util/port_types.h>

#include <sfuncbase/primtypes.h>
#include <simulation/amath_types.h>

#include <boost/container/small_vector.hpp>

#include <memory>
#include <string>
#include <vector>

class CInOutBase;
class PDialogDataTypeInfo;

inline constexpr char kWorkSource[] = "s_functions/primsim_helper";

// A block's port descriptions, and a number per port: up to a few of them
// inside the work itself, where a step reads them with the rest of the
// work rather than from allocations of their own.
using PPortList = boost::container::small_vector<PPortInfo, 2>;
using PPortNumbers = boost::container::small_vector<int, 2>;

// The wires of the ports, in their order: a port takes one per element, two
// when complex.
inline int wireCount(const PPortList& ports) {
    int n = 0;
    for (const PPortInfo& port : ports) n += port.vecWidth * port.complexity;
    return n;
}

// The ports of a block as creators and validators see them. A work takes
// the port descriptions over; what none claims dies with the description.
struct PBlockPortInfo {
    explicit PBlockPortInfo(SimStruct* S);

    // Excludes every input from binary-point alignment.
    void setAllInputFlags();
    bool hasFloatPort() const;

    PRIM_TYPE primType;
    PPortList inputs;
    PPortList outputs;
    // 1: the input keeps its own binary point.
    std::vector<unsigned char> inputFlags;
};

// The rate record of a work: a channelised work is stepped one channel per
// new simulation time.
struct PWorkRateInfo {
    double lastTime = 0.0;
    int numChannels = 1;
    int currentChannel = 0;
    bool channelised = false;
    bool started = false;
};

// The channel of a step at time t: 0 at the first call; the same channel
// for the same time; the next one (modulo the count) for a new time.
int channelAt(PWorkRateInfo& rate, double t);

class PWork {
public:
    struct StepParam {
        SimStruct* S;
        int tid;
        simulation::WideTypedFormat* inputs;   // null in acceptStep
        simulation::WideTypedFormat* outputs;  // null in updateStep
    };

    // Takes over the description's port descriptions.
    PWork(SimStruct* S, PBlockPortInfo& blkParam);
    virtual ~PWork();
    PWork(const PWork&) = delete;
    PWork& operator=(const PWork&) = delete;

    virtual bool acceptStep(const StepParam&) { return true; }
    virtual int executeStep(const StepParam& p) = 0;
    virtual bool hasUpdate() const { return false; }
    virtual void updateStep(const StepParam&) {}
    PWorkRateInfo& rateInfo() { return mRate; }

    // The wire of element `element` of input `input` (its imaginary part
    // with `imag`). A scalar input gives element 0 for every element; the
    // imaginary part of a real input is -1, or its real part with
    // `realIfNoImag`.
    // Inline: the delegates ask for every operand of every element.
    int flatInputIndex(int input, int element, bool imag, bool realIfNoImag) const {
        const PPortInfo& in = inputs[static_cast<size_t>(input)];
        if (element >= in.vecWidth) {
            PRIMSIM_CHECK_IN(kWorkSource, in.vecWidth == 1);
            element = 0;
        }
        int index = inputOffsets[static_cast<size_t>(input)] + in.complexity * element;
        if (imag) {
            if (in.complexity == 2)
                ++index;
            else if (!realIfNoImag)
                return -1;
        }
        return index;
    }
    int flatOutputIndex(unsigned output, unsigned element, bool imag) const {
        PRIMSIM_CHECK_IN(kWorkSource, output < static_cast<unsigned int>(nOutputs));
        const PPortInfo& out = outputs[output];
        PRIMSIM_CHECK_IN(kWorkSource, element < static_cast<unsigned int>(out.vecWidth));
        int index = outputOffsets[output] + out.complexity * static_cast<int>(element);
        if (imag) {
            PRIMSIM_CHECK_IN(kWorkSource, out.complexity == 2);
            ++index;
        }
        return index;
    }

    // Where the block writes its test-bench records: the boundary unit of
    // the generated model whose records they are (the model owns the
    // record file), and for each port of the unit the number of the
    // block's recorded signal it carries. Shared by a channel-vector work
    // and the sub-work that steps.
    struct RecordTarget {
        CInOutBase* unit;
        std::vector<int> signalOfPort;
    };
    const std::shared_ptr<const RecordTarget>& recordTarget() const { return mRecordTarget; }
    void setRecordTarget(std::shared_ptr<const RecordTarget> target) { mRecordTarget = std::move(target); }

    // What a step reads lies side by side, from here to the record target:
    // in a large model every block's work is fetched from memory at each
    // step.
    PRIM_TYPE primType;
    int nInputs;
    int nOutputs;
    // The host's text of the block's path, for operator warnings.
    const char* blockPath;

protected:
    PWorkRateInfo mRate;

public:
    // Cleared by the output callback when the block writes no stimulus.
    bool stimulusEnabled = true;

private:
    std::shared_ptr<const RecordTarget> mRecordTarget;

public:
    PPortList inputs;
    PPortList outputs;
    // The first wire of each port.
    PPortNumbers inputOffsets;
    PPortNumbers outputOffsets;
    // Per output port: the power of two that takes the integers the work
    // computes to the port's binary point (none when empty or 0); a
    // negative one rounds down.
    PPortNumbers outputShifts;
    std::unique_ptr<PDialogDataTypeInfo> dialogType;
};

// One work per channel for the stateful kinds of a folded subsystem; the
// callbacks step the work of the current channel, never this one.
class PWorkChannelVector : public PWork {
public:
    PWorkChannelVector(SimStruct* S, PBlockPortInfo& blkParam, int numChannels);
    ~PWorkChannelVector() override;

    int executeStep(const StepParam&) override { return -1; }

    void addChannel(std::unique_ptr<PWork> work) { mChannels.push_back(std::move(work)); }
    PWork* getPWork(int chanNum) const;

private:
    std::vector<std::unique_ptr<PWork>> mChannels;
};

// Whether the kind keeps state that a folded subsystem keeps per channel.
bool hasPerChannelState(PRIM_TYPE type);
