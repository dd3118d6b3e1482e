// Boundary units: their ports, components and value buffers.
#include "unitcore/boundary.h"

#include <algorithm>

#include <simulation/amath.h>

#include "base/check.h"
#include "netlist/executable.h"

namespace {

// Builds the units at a model's edge and moves their values in or out. Input kinds have only
// output ports, because they feed the model, and the other kinds have only input ports; port k of
// the unit belongs to entry k of mPorts. Values travel either through caller-owned buffers, which
// SetValuePtr must bind before getBufferValue or setBufferValue touches them, or as text lines
// that writeRecord appends to the testbench file.
bool inputKind(int fuType) { return fuType == FU_PORTIN || fuType == FU_GPIN; }

// Fixes the port order as valid, channel, then data. getBufferValue and setBufferValue depend on
// it: they treat ports 0 and 1 specially and map port 2 to data element 0.
std::vector<BoundaryPort> portUnitPorts(const BoundaryPort& valid, const BoundaryPort& channel,
                                        const std::vector<BoundaryPort>& data) {
    std::vector<BoundaryPort> ports{valid, channel};
    ports.insert(ports.end(), data.begin(), data.end());
    return ports;
}

}  // namespace

CInOutBase::CInOutBase(CModel* model, const std::string& name, int fuType, const std::vector<BoundaryPort>& ports,
                       const std::string& uniquePath)
    : CFuncUnit(model, name, inputKind(fuType) ? 0 : static_cast<int>(ports.size()),
                inputKind(fuType) ? static_cast<int>(ports.size()) : 0, fuType),
      mUniquePath(uniquePath),
      mPorts(ports) {
    for (size_t k = 0; k < ports.size(); ++k) {
        Port& port = isInput() ? getOutPort(static_cast<int>(k)) : getInPort(static_cast<int>(k));
        port.setName(ports[k].name);
    }
}

// Adds another block path that shares this unit. Entry k of the list is the signal for port k; an
// empty list means the ports' own order, and any other length than the port count is rejected.
void CInOutBase::addSignalBlock(const std::string& path, std::vector<int> signalOfPort) {
    UNITCORE_CHECK(signalOfPort.empty() || static_cast<int>(signalOfPort.size()) == countBoundaryPorts(),
                   ("addSignalBlock: '" + path + "' gives " + std::to_string(signalOfPort.size()) +
                    " signals for the " + std::to_string(countBoundaryPorts()) + " ports of '" + GetName() + "'")
                       .c_str());
    mSignalBlocks.push_back({path, std::move(signalOfPort)});
}

bool CInOutBase::recordsFor(const std::string& path) const {
    return path == mUniquePath || std::any_of(mSignalBlocks.begin(), mSignalBlocks.end(),
                                              [&](const SignalBlock& block) { return block.path == path; });
}

// The unit's own path, an unknown path and a block with an empty list all get the identity order,
// which is 0, 1, 2 for three ports. If a path was added more than once, the last entry decides.
std::vector<int> CInOutBase::signalOrderOf(const std::string& path) const {
    std::vector<int> order;
    for (const SignalBlock& block : mSignalBlocks)
        if (block.path == path && path != mUniquePath) order = block.signalOfPort;
    if (order.empty())
        for (int k = 0; k < countBoundaryPorts(); ++k) order.push_back(k);
    return order;
}

// Counts a cycle only while a testbench file is open; otherwise it returns null, which writeRecord
// reports as false.
std::FILE* CInOutBase::recordCycle() {
    if (mTestbenchFile) ++mRecordedCycles;
    return mTestbenchFile.get();
}

// Writes one line per call, with the ports in order and each value split into 32-bit words, lowest
// first. The number of values is checked before recordCycle counts the cycle.
bool CInOutBase::writeRecord(const std::vector<mpz_srcptr>& values) {
    UNITCORE_CHECK(static_cast<int>(values.size()) == countBoundaryPorts(),
                   ("writeRecord: " + std::to_string(values.size()) + " values for the " +
                    std::to_string(countBoundaryPorts()) + " ports of '" + GetName() + "'")
                       .c_str());
    std::FILE* file = recordCycle();
    if (!file) return false;
    simulation::MPZ rest;
    for (int k = 0; k < countBoundaryPorts(); ++k) {
        const int width = unitcore::boundaryPortWidth(getBoundaryPort(k));
        // The port's bits, whatever the sign of the value.
        mpz_fdiv_r_2exp(rest.value, values[static_cast<size_t>(k)], static_cast<mp_bitcnt_t>(width));
        // A 40-bit port takes two words, the second holding the upper 8 bits. Words are printed as
        // signed decimals, so the value -1 on that port comes out as "-1 255". The mask is needed
        // because a limb can be wider than 32 bits.
        for (int left = width; left > 0; left -= 32) {
            const auto word = static_cast<std::uint32_t>(mpz_getlimbn(rest.value, 0) & 0xffffffffu);
            std::fprintf(file, "%d ", static_cast<int>(word));
            mpz_fdiv_q_2exp(rest.value, rest.value, 32);
        }
    }
    std::fputc('\n', file);
    return true;
}

// Replaces the whole descriptor as well as the port's name, so that lookupComponent finds the new
// name with its component.
void CInOutBase::renameBoundaryPort(int k, const BoundaryPort& as) {
    UNITCORE_CHECK(k >= 0 && k < countBoundaryPorts(),
                   ("renameBoundaryPort: '" + GetName() + "' has no port " + std::to_string(k)).c_str());
    mPorts[static_cast<size_t>(k)] = as;
    getBoundaryPort(k).setName(as.name);
}

// The first port with the name decides; -1 means that no port has it.
int CInOutBase::lookupComponent(const std::string& name) const {
    for (const BoundaryPort& port : mPorts)
        if (port.name == name) return port.component;
    return -1;
}

// Buffer elements are 64-bit integers, hence the limit. A connected net's width counts before the
// port's own.
void CInOutBase::checkBindable() const {
    for (int k = 0; k < countBoundaryPorts(); ++k) {
        const Port& port = getBoundaryPort(k);
        const int width = port.getNet() ? port.getNet()->getWidth() : port.getWidth();
        UNITCORE_CHECK(width <= 64, ("SetValuePtr: port '" + port.getName() + "' of '" + GetName() +
                                     "' is wider than 64 bits; its values cannot go through a buffer")
                                        .c_str());
    }
}

CPortBase::CPortBase(CModel* model, const std::string& name, int fuType, const BoundaryPort& valid,
                     const BoundaryPort& channel, const std::vector<BoundaryPort>& data, const std::string& uniquePath)
    : CInOutBase(model, name, fuType, portUnitPorts(valid, channel, data), uniquePath) {}

// The vector is stored after the call because the pointer overload clears mVector.
void CPortBase::SetValuePtr(Vector<std::int64_t, int>& values, bool* valid, int* channel) {
    SetValuePtr(static_cast<std::int64_t*>(nullptr), valid, channel);
    mVector = &values;
}

// Both flags may be null together, but ports 0 and 1 are then off limits to getBufferValue and
// setBufferValue, which dereference them.
void CPortBase::SetValuePtr(std::int64_t* values, bool* valid, int* channel) {
    UNITCORE_CHECK((valid == nullptr) == (channel == nullptr),
                   ("SetValuePtr: unit '" + GetName() + "' needs both its valid and its channel, or neither").c_str());
    checkBindable();
    mVector = nullptr;
    mValues = values;
    mValid = valid;
    mChannel = channel;
}

// A bound vector takes precedence, and its data address is fetched on each use instead of being
// kept, so it stays right if the vector's storage moves.
std::int64_t* CPortBase::values() const { return mVector ? mVector->data() : mValues; }

std::int64_t CPortBase::getBufferValue(int port) const {
    if (port == 0) return *mValid ? 1 : 0;
    if (port == 1) return *mChannel;
    return values()[port - 2];
}

// The inverse of getBufferValue: any nonzero value sets valid to true, and the channel is narrowed
// to int.
void CPortBase::setBufferValue(int port, std::int64_t value) {
    if (port == 0)
        *mValid = value != 0;
    else if (port == 1)
        *mChannel = static_cast<int>(value);
    else
        values()[port - 2] = value;
}

CGPBase::CGPBase(CModel* model, const std::string& name, int fuType, const std::vector<BoundaryPort>& ports,
                 const std::string& uniquePath)
    : CInOutBase(model, name, fuType, ports, uniquePath) {}

void CGPBase::SetValuePtr(std::int64_t* values) {
    checkBindable();
    mValues = values;
}

CPortIn::CPortIn(CModel* model, const std::string& name, const BoundaryPort& valid, const BoundaryPort& channel,
                 const std::vector<BoundaryPort>& data, const std::string& uniquePath)
    : CPortBase(model, name, FU_PORTIN, valid, channel, data, uniquePath) {}

CPortOut::CPortOut(CModel* model, const std::string& name, const BoundaryPort& valid, const BoundaryPort& channel,
                   const std::vector<BoundaryPort>& data, const std::string& uniquePath)
    : CPortBase(model, name, FU_PORTOUT, valid, channel, data, uniquePath) {}

CGPIn::CGPIn(CModel* model, const std::string& name, const std::vector<BoundaryPort>& ports,
             const std::string& uniquePath)
    : CGPBase(model, name, FU_GPIN, ports, uniquePath) {}

CGPOut::CGPOut(CModel* model, const std::string& name, const std::vector<BoundaryPort>& ports,
               const std::string& uniquePath)
    : CGPBase(model, name, FU_GPOUT, ports, uniquePath) {}
