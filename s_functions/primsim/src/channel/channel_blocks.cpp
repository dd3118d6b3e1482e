// Buffers of the boundary blocks, the hardware signal order and the
// demultiplexer.
#include "channel_blocks.h"

#include "../primsim_check.h"

#include <sim_util/shared_state.h>

#include <simulation/mpz_word.h>
#include <unitcore/messages.h>

#include <cmath>
#include <cstdio>

namespace {

// Holds the signal values of boundary blocks and demultiplexers between steps and puts them in the
// order their consumer expects. The in/out buffer delays wires through rings and exchanges them
// with an execution model. The channel outputs are loaded one data output at a time and then
// emitted as controls followed by data. The hardware order is a permutation that moves packet
// begin behind the other wires and can be undone. The demultiplexer is validated first, then
// built, then stepped, and repeats its held outputs where no new value arrives.
const char kSource[] = "s_functions/primsim_helper";

// The most input channels a demultiplexer takes apart.
constexpr double kMaxDemuxChannels = 65536;

int controlValue(const simulation::WideTypedFormat& w) { return simulation::detail::low32(w.value); }

}  // namespace

// ---------------------------------------------------------------- buffers

PInOutBuffer::~PInOutBuffer() = default;

// The depth is the stride of the ring storage, so it has to be settled before the first values are
// stored.
void PInOutBuffer::setDepth(int depth) {
    PRIMSIM_CHECK_IN(kSource, depth >= 1 && !hasData());
    mDepth = depth;
}

// Inverts the given list, which names the wire at each location: {2, 0, 1} gives the wires 0, 1
// and 2 the locations 1, 2 and 0. The list should be a permutation, as the check below catches
// just entries out of range. The model and the locations are kept as pointers and must stay alive
// while the buffer uses them.
void PInOutBuffer::bindModel(simulation::ExecutionModel* model, simulation::InOutLocations* locations,
                             const std::vector<int>& signalOfLocation) {
    mModel = model;
    mLocations = locations;
    mLocationOfWire.assign(signalOfLocation.size(), 0);
    for (std::size_t k = 0; k < signalOfLocation.size(); ++k) {
        const auto wire = static_cast<std::size_t>(signalOfLocation[k]);
        PRIMSIM_CHECK_IN(kSource, wire < mLocationOfWire.size());
        mLocationOfWire[wire] = static_cast<std::uint32_t>(k);
    }
}

// A wire beyond the table, as with an empty list, uses its own number as its location.
std::uint32_t PInOutBuffer::locationOf(int wire) const {
    const auto w = static_cast<std::size_t>(wire);
    return w < mLocationOfWire.size() ? mLocationOfWire[w] : static_cast<std::uint32_t>(wire);
}

// Delays the wires in place by mDepth - 1 calls. With depth 3, a value stored in slot 0 comes back
// two calls later, when the slot is 2 and the next one wraps to 0. Until the ring has filled, the
// wires receive its initial entries.
void PInOutBuffer::bufferedRewrite(simulation::WideTypedFormat* wires, int count) {
    if (mData.empty()) {
        mData.resize(static_cast<std::size_t>(mDepth) * static_cast<std::size_t>(count));
        m_nData = count;
    }
    // The first call fixes the number of wires, because the storage is sized from it.
    PRIMSIM_CHECK_IN(kSource, m_nData == count);
    const int next = (mSlot + 1) % mDepth;
    for (int i = 0; i < count; ++i) {
        // Each wire has its own run of mDepth entries. Storing before reading matters at depth 1,
        // where both slots are the same and the wire must pass through undelayed.
        mData[static_cast<std::size_t>(mDepth * i + mSlot)] = wires[i];
        wires[i] = mData[static_cast<std::size_t>(mDepth * i + next)];
    }
    mSlot = next;
}

// With a bound model, a call for the cycle-accurate case and one for the other case can both be
// made, and just the one that matches the model acts.
bool PInOutBuffer::modelTakes(bool cycleAccurate) const {
    return mModel && mLocations && mModel->isCycleAccurate() == cycleAccurate;
}

void PInOutBuffer::writeToModel(const simulation::WideTypedFormat* wires, int count, bool cycleAccurate) {
    if (!modelTakes(cycleAccurate)) return;
    for (int i = 0; i < count; ++i)
        if (mModel->whichLocation(mLocations, locationOf(i)) == 0)
            mModel->write(mLocations, locationOf(i), wires[i].value);
    // The steps run after the loop, so the model sees the whole set of new inputs together.
    mModel->executeSteps(mLocations);
}

void PInOutBuffer::readFromModel(simulation::WideTypedFormat* wires, int count, bool cycleAccurate) {
    if (!modelTakes(cycleAccurate)) return;
    // The model is brought up to date before its values are fetched; reading first would return
    // the state from before these steps.
    mModel->executeSteps(mLocations);
    for (int i = 0; i < count; ++i) mModel->read(mLocations, locationOf(i), wires[i].value);
}

// ---------------------------------------------------------------- channel outputs

PChannelOut::PChannelOut(int numDataOutputs, const std::vector<int>& vecWidths, const std::vector<int>& complexities)
    : mNumDataOutputs(numDataOutputs) {
    PRIMSIM_CHECK_IN(kSource, (size_t)numDataOutputs == vecWidths.size());
    PRIMSIM_CHECK_IN(kSource, (size_t)numDataOutputs == complexities.size());
    for (int d = 0; d < numDataOutputs; ++d) {
        const bool complex = complexities[static_cast<std::size_t>(d)] == 2;
        const int width = vecWidths[static_cast<std::size_t>(d)];
        // A complex output needs two integers per element, so width 4 takes 8. The sizes stay
        // fixed from here on, and the store and emit methods take their counts from them.
        mSlots.push_back(
            {width, complex, std::vector<simulation::MPZ>(static_cast<std::size_t>(width * (complex ? 2 : 1)))});
    }
}

// Returns how many values were taken, so a caller can advance through a packed source, which must
// hold at least that many.
int PChannelOut::storeSlot(int d, const simulation::WideTypedFormat* source) {
    PRIMSIM_CHECK_IN(kSource, d >= 0 && d < mNumDataOutputs);
    std::vector<simulation::MPZ>& values = mSlots[static_cast<std::size_t>(d)].values;
    for (std::size_t k = 0; k < values.size(); ++k) mpz_set(values[k].value, source[k].value);
    return static_cast<int>(values.size());
}

int PChannelOut::emitSlots(simulation::WideTypedFormat* out) const {
    int n = 0;
    for (const Slot& slot : mSlots)
        for (const simulation::MPZ& v : slot.values) mpz_set(out[n++].value, v.value);
    return n;
}

// Writes as many values as emitSlots, so an idle cycle has the same wire layout as an active one.
int PChannelOut::emitZeroSlots(simulation::WideTypedFormat* out) const {
    int n = 0;
    for (const Slot& slot : mSlots)
        for (std::size_t k = 0; k < slot.values.size(); ++k) mpz_set_ui(out[n++].value, 0);
    return n;
}

// The control values are shared by all data outputs, so the last call before an emit decides them,
// while slots not loaded keep their earlier data.
int PChannelOutFlat::loadOutputs(int d, bool packetBegin, bool valid, int channel,
                                 const simulation::WideTypedFormat* source) {
    mPacketBegin = packetBegin;
    mValid = valid;
    mChannel = channel;
    return storeSlot(d, source);
}

// The order written here has to match the port indexes of the dossier: optional packet begin,
// valid, channel, then data.
int PChannelOutFlat::emitOutputs(const ChannelBlockDossier& dossier, simulation::WideTypedFormat* out) {
    int n = 0;
    if (dossier.hasPacketBegin()) mpz_set_ui(out[n++].value, mPacketBegin ? 1 : 0);
    mpz_set_ui(out[n++].value, mValid ? 1 : 0);
    mpz_set_si(out[n++].value, mChannel);
    return n + emitSlots(out + n);
}

PChannelOutAluFold::PChannelOutAluFold(int channels, int numDataOutputs, const std::vector<int>& vecWidths,
                                       const std::vector<int>& complexities, bool holdWhenIdle)
    : PChannelOut(numDataOutputs, vecWidths, complexities), mHoldWhenIdle(holdWhenIdle), mChannels(channels) {
    PRIMSIM_CHECK_IN(kSource, channels >= 1);
}

// Packet begin restarts the frame, even in the middle of one. Repeating it for several data
// outputs of the same cycle does no harm, because the position advances only in emitOutputs.
// Outside a frame nothing is stored and 0 is returned.
int PChannelOutAluFold::loadOutputs(int d, bool packetBegin, bool valid, int channel,
                                    const simulation::WideTypedFormat* source) {
    if (packetBegin) {
        mPosition = 0;
        mActive = true;
    } else if (!mActive) {
        return 0;
    }
    mValid = valid;
    mChannel = channel;
    return storeSlot(d, source);
}

// Must be called once per cycle, since it also moves the frame forward. With 4 channels, the frame
// covers the positions 0 to 3 and the fourth call ends it. After that the outputs are zero, or the
// stored values repeat when mHoldWhenIdle is set.
int PChannelOutAluFold::emitOutputs(const ChannelBlockDossier& dossier, simulation::WideTypedFormat* out) {
    int n = 0;
    if (!mActive && !mHoldWhenIdle) {
        const int controls = dossier.getFirstDataIndex();
        for (; n < controls; ++n) mpz_set_ui(out[n].value, 0);
        n += emitZeroSlots(out + n);
    } else {
        // The frame's first cycle carries the packet-begin pulse (or, without
        // a packet-begin port, the valid flag).
        const bool first = mPosition == 0;
        if (dossier.hasPacketBegin()) {
            mpz_set_ui(out[n++].value, first ? 1 : 0);
            mpz_set_ui(out[n++].value, mValid ? 1 : 0);
        } else {
            mpz_set_ui(out[n++].value, first && mValid ? 1 : 0);
        }
        mpz_set_si(out[n++].value, mChannel);
        n += emitSlots(out + n);
    }
    // The position is advanced after the outputs are written, so that the cycle that loaded packet
    // begin still sees position 0.
    if (++mPosition >= mChannels) mActive = false;
    return n;
}

// ---------------------------------------------------------------- hardware order

SignalsInHardwareOrder SignalsInHardwareOrder::transformChannelBlockDataIfRequired(
    const PPortList& ports, const ChannelBlockDossier& dossier, const simulation::WideTypedFormat* wires) {
    // Entry k is the wire that supplies hardware signal k. For packet begin, valid, channel and a
    // real data port of width 2, the result is {1, 2, 3, 4, 0}; without packet begin the order is
    // unchanged.
    std::vector<int> wireOf;
    int inIndex = 0;
    int packetBeginWire = -1;
    for (std::size_t port = 0; port < ports.size(); ++port) {
        const int n = ports[port].vecWidth * ports[port].complexity;
        if (port == 0 && dossier.hasPacketBegin()) {
            const std::size_t pbInputNum = 0;
            // One wire is set aside for packet begin, so a wider or complex port would shift the
            // numbering of all that follow.
            PRIMSIM_CHECK_IN(kSource, ports[pbInputNum].vecWidth == 1);
            PRIMSIM_CHECK_IN(kSource, ports[pbInputNum].complexity == 1);
            packetBeginWire = inIndex++;
            continue;
        }
        for (int k = 0; k < n; ++k) wireOf.push_back(inIndex++);
    }
    if (packetBeginWire >= 0) wireOf.push_back(packetBeginWire);
    const int outIndex = static_cast<int>(wireOf.size());
    // Equal counts mean that each wire was placed exactly once, which untransform needs to restore
    // them all.
    PRIMSIM_CHECK_IN(kSource, outIndex == inIndex);
    SignalsInHardwareOrder signals;
    signals.take(ports, wires, std::move(wireOf));
    return signals;
}

SignalsInHardwareOrder::SignalsInHardwareOrder(const PPortList& ports, const simulation::WideTypedFormat* wires) {
    const int n = wireCount(ports);
    std::vector<int> wireOf(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) wireOf[static_cast<std::size_t>(k)] = k;
    take(ports, wires, std::move(wireOf));
}

void SignalsInHardwareOrder::take(const PPortList& ports, const simulation::WideTypedFormat* wires,
                                  std::vector<int> wireOf) {
    PRIMSIM_CHECK_IN(kSource, wireOf.size() <= static_cast<std::size_t>(MAX_PORT_WIRES));
    const auto count = static_cast<std::size_t>(wireCount(ports));
    mWireOf = std::move(wireOf);
    mSignals.resize(mWireOf.size());
    for (std::size_t k = 0; k < mWireOf.size(); ++k) {
        const std::size_t wire = static_cast<std::size_t>(mWireOf[k]);
        // Also catches a negative entry, which the conversion to an unsigned type makes very
        // large.
        PRIMSIM_CHECK_IN(kSource, wire < count);
        mSignals[k] = wires[wire];
    }
}

// Writes the signals back to the wires they were taken from, so the array must be as large as the
// one given at construction.
void SignalsInHardwareOrder::untransform(simulation::WideTypedFormat* wires) const {
    for (std::size_t k = 0; k < mWireOf.size(); ++k) mpz_set(wires[mWireOf[k]].value, mSignals[k].value);
}

const simulation::WideTypedFormat& SignalsInHardwareOrder::signal(int index) const {
    PRIMSIM_CHECK_IN(kSource, index >= 0 && index < size());
    return mSignals[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------- demultiplexer

namespace {

// Dialog parameter 10: the number of input channels.
double demuxInputChannels(SimStruct* S) { return std::trunc(mxGetScalar(ssGetSFcnParam(S, kValueParam))); }

// A selected channel: the element of dialog parameter 9 rounded half up.
double selectedChannel(double v) { return std::trunc(v + 0.5); }

}  // namespace

// Has to pass before a PDemuxData is built, because that constructor converts the channel count to
// unsigned and sizes its tables from it.
void validateDemux(SimStruct* S, PBlockPortInfo&) {
    const std::string path = ssGetPath(S);
    const double inputs = demuxInputChannels(S);
    char limit[32];
    std::snprintf(limit, sizeof limit, "%.0f", kMaxDemuxChannels);
    // Written as a negated range so that NaN is refused too. The count is tested truncated, so 0.9
    // fails as 0, but the message shows the value as entered.
    if (!(inputs >= 1 && inputs <= kMaxDemuxChannels))
        FENBA_showErrorMessage(
            "DEMUX_CHANNEL_COUNT_INVALID",
            {{"block", path}, {"channels", numberText(mxGetScalar(ssGetSFcnParam(S, kValueParam)))}, {"limit", limit}});
    const DialogDoubles selection(S, 9);
    for (std::size_t k = 0; k < selection.count(); ++k) {
        // The rounded value is what gets tested: with 4 input channels, 3.4 selects channel 3,
        // while 3.5 becomes 4 and is too big.
        const double c = selectedChannel(selection.real()[k]);
        if (c < 0)
            FENBA_showErrorMessage("DEMUX_VECTOR_INDEX_BELOW_ZERO",
                                   {{"block", path}, {"outchan", std::to_string(k)}, {"index", numberText(c)}});
        // A selection that is no number names no channel either.
        if (!(c < inputs))
            FENBA_showErrorMessage("DEMUX_VECTOR_INDEX_TOOBIG",
                                   {{"block", path}, {"outchan", std::to_string(k)}, {"index", numberText(c)}});
    }
}

// The channels per element are rounded up: 6 channels on 4 elements give (6 + 3) / 4 = 2. The
// input width must not be zero. Several initializers use earlier members, so the declaration order
// in the class matters.
PDemuxData::PDemuxData(SimStruct* S, int inputWidth, bool inputComplex)
    : mInputChannels(static_cast<unsigned>(demuxInputChannels(S))),
      mOutputChannels(static_cast<unsigned>(mxGetNumberOfElements(ssGetSFcnParam(S, 9)))),
      mComplexity(inputComplex ? 2 : 1),
      mWidth(inputWidth),
      mChannelsPerElement((mInputChannels + static_cast<unsigned>(inputWidth) - 1) / static_cast<unsigned>(inputWidth)),
      mOutputsOfChannel(mInputChannels),
      mHeld((mOutputChannels + 1) * static_cast<std::size_t>(mComplexity)) {
    const DialogDoubles selection(S, 9);
    const unsigned numInputChans = mInputChannels;
    // Turns the selection around into a list of outputs per channel. A selection of {3, 0, 3} lets
    // channel 3 feed the outputs 0 and 2, and channel 0 the output 1.
    for (unsigned k = 0; k < mOutputChannels; ++k) {
        const double iChanIndex = selectedChannel(selection.real()[k]);
        PRIMSIM_CHECK_IN(kSource, int(iChanIndex) >= 0 && iChanIndex < numInputChans);
        mOutputsOfChannel[static_cast<std::size_t>(iChanIndex)].push_back(k);
    }
}

PDemuxData::~PDemuxData() = default;

// Outputs are written before the inputs are read, so the two arrays must not overlap.
void PDemuxData::step(const PWork& work, const PWork::StepParam& p) {
    PRIMSIM_CHECK_IN(kSource, work.nInputs >= 3);
    // The held outputs, in the wires of the outputs that exist.
    const int held = std::min(wireCount(work.outputs), static_cast<int>(mHeld.size()));
    // Starting from the held values leaves an output unchanged when its channel is not addressed
    // in this step.
    for (int i = 0; i < held; ++i) mpz_set(p.outputs[i].value, mHeld[static_cast<std::size_t>(i)].value);
    const bool valid = mpz_sgn(p.inputs[work.flatInputIndex(1, 0, false, true)].value) != 0;
    // A negative channel number becomes a very large unsigned one and fails the range test below.
    const unsigned c = static_cast<unsigned>(controlValue(p.inputs[work.flatInputIndex(2, 0, false, true)]));
    if (valid && c < mInputChannels) {
        for (int j = 0; j < mWidth; ++j) {
            // Each element carries a block of consecutive channels. With 6 channels on 4 elements
            // and c = 1, the elements 0 to 2 bring the channels 1, 3 and 5; element 3 would be
            // channel 7 and is skipped.
            const unsigned channel = static_cast<unsigned>(j) * mChannelsPerElement + c;
            if (channel >= mInputChannels) continue;
            for (unsigned k : mOutputsOfChannel[channel])
                for (int part = 0; part < mComplexity; ++part) {
                    // Real and imaginary parts sit side by side, so complex output 2 uses the
                    // wires 4 and 5.
                    const int to = static_cast<int>(k) * mComplexity + part;
                    if (to < held)
                        mpz_set(p.outputs[to].value, p.inputs[work.flatInputIndex(0, j, part == 1, false)].value);
                }
        }
    }
    // Saved last, so that the next step starts from the values just updated.
    for (int i = 0; i < held; ++i) mpz_set(mHeld[static_cast<std::size_t>(i)].value, p.outputs[i].value);
}
