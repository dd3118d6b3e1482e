// The port maps of the design-file block.
#include "ipfilesim/portmaps.h"

#include <simulation/amath.h>
#include <simulation/execution_model.h>
#include <unitcore/messages.h>
#include <unitcore/model.h>

#include <algorithm>
#include <string>

namespace {

// An expression, so it fits wherever a statement does. The text sits only in the failing branch,
// so the message strings built by the callers cost nothing while the check holds.
#define PORTMAPS_CHECK(cond, text) \
    ((cond) ? static_cast<void>(0) \
            : umbrel_assert_handler(#cond, "s_functions/ipfilesim", __LINE__, __PRETTY_FUNCTION__, (text)))

bool isInputKind(int kind) { return kind == FU_PORTIN || kind == FU_GPIN; }
bool isOutputKind(int kind) { return kind == FU_PORTOUT || kind == FU_GPOUT; }
bool isPortKind(int kind) { return kind == FU_PORTIN || kind == FU_PORTOUT; }

// The low 32 bits of the magnitude.
std::uint32_t low32(mpz_srcptr v) { return static_cast<std::uint32_t>(mpz_getlimbn(v, 0)); }

// One shared zero, handed out as a source for engine writes where a boundary port has no element
// in the block's buffers. The pointer is to const and must stay that way, since every caller gets
// the same number.
mpz_srcptr zero() {
    static const simulation::MPZ z;
    return z;
}

}  // namespace

// The order matters: port numbers give the counts, counts give the offsets, and offsets size the
// buffers. Counts {1, 4, 1} give offsets {0, 1, 5} and a buffer of 5 + 1 = 6 values. A side
// without ports has no last offset to read, hence the test for empty.
KintarFromFileContainer::KintarFromFileContainer(CModel& model) : mModel(model), mEngine(model.getExecutionModel()) {
    assignPortNumbers(true, mInputs);
    assignPortNumbers(false, mOutputs);
    computePortOffsets(mInputs);
    computePortOffsets(mOutputs);
    mInputValues.reset(mInputs.offsets.empty() ? 0 : mInputs.offsets.back() + mInputs.counts.back());
    mOutputValues.reset(mOutputs.offsets.empty() ? 0 : mOutputs.offsets.back() + mOutputs.counts.back());
    buildFuMaps();
}

KintarFromFileContainer::~KintarFromFileContainer() {
    mModel.CloseTestbenchHandles();
    // The units must not keep addresses of buffers that die here.
    for (std::vector<FuMap>* maps : {&mInputMaps, &mOutputMaps})
        for (FuMap& map : *maps) {
            // A unit that was never given buffers, or has none now, has nothing to take back.
            if (!map.fu->isBound()) continue;
            if (map.isPortKind)
                static_cast<CPortBase*>(map.fu)->SetValuePtr(static_cast<std::int64_t*>(nullptr), nullptr, nullptr);
            else
                static_cast<CGPBase*>(map.fu)->SetValuePtr(nullptr);
        }
}

// Turns the components of one side's boundary ports into consecutive block port numbers in
// ascending component order. Components 7, 3, 3, 5 sort to 3, 3, 5, 7: component 3 becomes port 0
// with two elements, 5 becomes port 1 and 7 port 2, so the counts are {2, 1, 1}.
void KintarFromFileContainer::assignPortNumbers(bool input, Side& side) const {
    std::vector<int> components;
    for (const CInOutBase* unit : mModel.getBoundaryUnits()) {
        if (!(input ? isInputKind(unit->m_fuType) : isOutputKind(unit->m_fuType))) continue;
        for (int k = 0; k < unit->countBoundaryPorts(); ++k) {
            const int component = unit->lookupComponent(unit->getBoundaryPort(k).getName());
            // A boundary port without a component gets no block element; mapOf gives it element -1
            // by the same test.
            if (component >= 0) components.push_back(component);
        }
    }
    std::sort(components.begin(), components.end());
    for (const int component : components) {
        // A repeated component keeps the number it already has, since emplace leaves an existing
        // entry alone. The candidate is the count of ports so far, so it must be taken before
        // push_back.
        const auto numbered = side.portOfComponent.emplace(component, static_cast<int>(side.counts.size()));
        if (numbered.second) side.counts.push_back(0);
        ++side.counts[static_cast<size_t>(numbered.first->second)];
    }
    // Placeholders only: mapOf fills in the real widths and signs while it visits the ports.
    side.formats.assign(side.counts.size(), PortFormat());
}

void KintarFromFileContainer::computePortOffsets(Side& side) {
    int sum = 0;
    for (const int count : side.counts) {
        side.offsets.push_back(sum);
        sum += count;
    }
}

// Links the unit's boundary ports to elements of the side's value buffer. The taken counters run
// on across all units of the side, so units sharing a block port get successive elements of it;
// this works only if the units are visited once each.
FuMap KintarFromFileContainer::mapOf(CInOutBase& unit, Side& side, std::vector<int>& taken) const {
    FuMap map;
    map.fu = &unit;
    map.isPortKind = isPortKind(unit.m_fuType);
    // Elements in unit and port order: the next free one of the port.
    const auto elementOf = [&](int k) {
        const CFuncUnit::Port& port = unit.getBoundaryPort(k);
        const int component = unit.lookupComponent(port.getName());
        if (component < 0) return -1;
        const size_t p = static_cast<size_t>(side.portOfComponent.at(component));
        // Written for every element, so the last one visited sets the format of the whole block
        // port.
        side.formats[p] = {port.getWidth(), port.isSigned()};
        // With offset 1 and two elements already taken, this returns 1 + 2 = 3 and leaves 3 taken.
        return side.offsets[p] + taken[p]++;
    };
    // Units of the port kinds carry valid at port 0 and channel at port 1, with data from port 2;
    // the others carry data from port 0.
    const int firstData = map.isPortKind ? 2 : 0;
    if (map.isPortKind) {
        map.validElement = elementOf(0);
        map.channelElement = elementOf(1);
    }
    for (int k = firstData; k < unit.countBoundaryPorts(); ++k) map.dataElements.push_back(elementOf(k));
    map.values.resize(static_cast<int>(map.dataElements.size()), 0);
    return map;
}

void KintarFromFileContainer::buildFuMaps() {
    std::vector<int> inputsTaken(mInputs.counts.size(), 0), outputsTaken(mOutputs.counts.size(), 0);
    for (CInOutBase* unit : mModel.getBoundaryUnits()) {
        if (isInputKind(unit->m_fuType))
            mInputMaps.push_back(mapOf(*unit, mInputs, inputsTaken));
        else if (isOutputKind(unit->m_fuType))
            mOutputMaps.push_back(mapOf(*unit, mOutputs, outputsTaken));
    }
    // With an engine, values travel through its locations, so no unit needs buffer addresses.
    if (mEngine) return;
    // The maps stay where they are from here on, so the output units may
    // keep their addresses.
    for (FuMap& map : mOutputMaps) bindOutputUnit(map);
}

// The unit keeps the addresses of the map's own valid, channel and values and writes there when
// the model executes; UpdateOutputData then reads them. A unit without data ports gets null.
void KintarFromFileContainer::bindOutputUnit(FuMap& map) {
    std::int64_t* first = map.values.size() > 0 ? map.values.data() : nullptr;
    if (map.isPortKind)
        static_cast<CPortBase*>(map.fu)->SetValuePtr(first, &map.valid, &map.channel);
    else
        static_cast<CGPBase*>(map.fu)->SetValuePtr(first);
}

void KintarFromFileContainer::UpdateInputData() {
    for (FuMap& map : mInputMaps) {
        if (mEngine) {
            inputToEngine(map);
            continue;
        }
        for (size_t k = 0; k < map.dataElements.size(); ++k) {
            const int e = map.dataElements[k];
            // Element -1 has no block value behind it, so the unit sees 0.
            map.values[static_cast<int>(k)] = e < 0 ? 0 : simulation::mpzToSINT(mInputValues.at(e).value);
        }
        if (map.isPortKind) {
            // Looks at the low 32 bits of the magnitude, so 2 or -1 counts as valid just as 1
            // does.
            map.valid = map.validElement >= 0 && low32(mInputValues.at(map.validElement).value) != 0;
            map.channel =
                map.channelElement < 0 ? 0 : static_cast<int>(low32(mInputValues.at(map.channelElement).value));
            // Input units are handed their buffers anew at each step, unlike the output units,
            // which are bound once in buildFuMaps.
            static_cast<CPortBase*>(map.fu)->SetValuePtr(map.values, &map.valid, &map.channel);
        } else {
            static_cast<CGPBase*>(map.fu)->SetValuePtr(map.values.size() > 0 ? map.values.data() : nullptr);
        }
    }
}

void KintarFromFileContainer::UpdateOutputData() {
    for (FuMap& map : mOutputMaps) {
        if (mEngine) {
            outputFromEngine(map);
            continue;
        }
        for (size_t k = 0; k < map.dataElements.size(); ++k)
            if (map.dataElements[k] >= 0)
                simulation::BIGNUM_SetLong(mOutputValues.at(map.dataElements[k]), map.values[static_cast<int>(k)]);
        // Valid and channel may be unmapped in the block; their element is then -1 and must not
        // index the buffer.
        if (map.validElement >= 0) mpz_set_ui(mOutputValues.at(map.validElement).value, map.valid ? 1 : 0);
        if (map.channelElement >= 0)
            mpz_set_ui(mOutputValues.at(map.channelElement).value, static_cast<std::uint32_t>(map.channel));
    }
}

// Writes the values of all the unit's ports to its group first, then executes the group, so the
// steps see one consistent set of inputs.
void KintarFromFileContainer::inputToEngine(FuMap& map) {
    simulation::InOutLocations* inLocs = mEngine->getInOut(map.fu->getGroupName());
    PORTMAPS_CHECK(inLocs != NULL, ("no group of the input unit '" + map.fu->getGroupName() + "'").c_str());
    const auto valueOf = [&](int e) { return e < 0 ? zero() : mInputValues.at(e).value; };
    int base = 0;
    if (map.isPortKind) {
        // Valid as the buffers take it: set by any non-zero value.
        mpz_set_ui(mValid, map.validElement >= 0 && low32(mInputValues.at(map.validElement).value) != 0);
        mEngine->write(inLocs, 0, mValid);
        mEngine->write(inLocs, 1, valueOf(map.channelElement));
        base = 2;
    }
    // Location numbers follow the boundary ports: for a port kind the first data value goes to
    // location 0 + 2, for the others to 0.
    for (size_t k = 0; k < map.dataElements.size(); ++k)
        mEngine->write(inLocs, static_cast<std::uint32_t>(base + static_cast<int>(k)), valueOf(map.dataElements[k]));
    mEngine->executeSteps(inLocs);
    if (std::FILE* file = map.fu->recordCycle()) mEngine->writeStimulusRecord(file, inLocs);
}

// The reverse order of inputToEngine: the group must execute before its locations are read, or the
// block would get stale values. The input groups have already run, as the block calls
// UpdateInputData first.
void KintarFromFileContainer::outputFromEngine(FuMap& map) {
    simulation::InOutLocations* outLocs = mEngine->getInOut(map.fu->getGroupName());
    PORTMAPS_CHECK(outLocs != NULL, ("no group of the output unit '" + map.fu->getGroupName() + "'").c_str());
    mEngine->executeSteps(outLocs);
    const auto readInto = [&](int location, int e) {
        // A port without an element is skipped; its location is simply not read.
        if (e >= 0) mEngine->read(outLocs, static_cast<std::uint32_t>(location), mOutputValues.at(e).value);
    };
    int base = 0;
    if (map.isPortKind) {
        readInto(0, map.validElement);
        readInto(1, map.channelElement);
        base = 2;
    }
    for (size_t k = 0; k < map.dataElements.size(); ++k) readInto(base + static_cast<int>(k), map.dataElements[k]);
    if (std::FILE* file = map.fu->recordCycle()) mEngine->writeStimulusRecord(file, outLocs);
}
