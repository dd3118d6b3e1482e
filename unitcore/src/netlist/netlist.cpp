// Nets, ports and units: connection bookkeeping and width claims.
#include "unitcore/netlist.h"

#include <algorithm>

#include "base/check.h"
#include "unitcore/model.h"
#include "unitcore/modeloptions.h"

// --- CNet

CNet::CNet(CModel* model) : mModel(model), mId(0) {
    UNITCORE_CHECK(model != nullptr, "CNet: a net needs a model");
    mId = model->nextNetId();
    // From here on the model owns the net through a unique_ptr, so a net has to be created on the
    // heap.
    model->adopt(this);
}

CNet::~CNet() {
    if (mModel->mTearingDown) return;
    // Ports still connected forget the net.
    if (mDriver) mDriver->disconnectAndGetOldNet();
    while (!mReaders.empty()) mReaders.back()->disconnectAndGetOldNet();
    mModel->release(this);
}

std::string CNet::getName() const {
    if (!mName.empty()) return mName;
    // An unnamed net borrows its driver's name, so the result can change when a driver is
    // connected or removed; the numbered form is for nets with neither.
    if (mDriver) return mDriver->getUnit()->GetName();
    return "net" + std::to_string(mId);
}

void CNet::claimWidth(int width) {
    UNITCORE_CHECK(width >= 1, ("net '" + getName() + "' cannot take a width below 1").c_str());
    // Width 0 means not yet claimed, which is why claims below 1 are refused. The first claim
    // fixes the width and later ones must agree: after a claim of 8, another 8 passes and 9 fails.
    if (mWidth == 0) {
        mWidth = width;
        mModel->touch();
        return;
    }
    UNITCORE_CHECK(mWidth == width, ("net '" + getName() + "' carries " + std::to_string(mWidth) +
                                     " bits and is used as " + std::to_string(width) + " bits")
                                        .c_str());
}

void CNet::nameIfUnnamed(const std::string& name) {
    // The first name given stays; later calls have no effect.
    if (mName.empty()) mName = name;
}

// --- CFuncUnitPort

CFuncUnitPort::CFuncUnitPort(CFuncUnit* unit, bool isOutput, int index)
    : mUnit(unit), mOutput(isOutput), mIndex(index) {}

// A net keeps raw pointers to its ports and is not told about a move, so moving a connected port
// would leave the net pointing at the old object.
CFuncUnitPort::CFuncUnitPort(CFuncUnitPort&& o) noexcept
    : mUnit(o.mUnit), mOutput(o.mOutput), mIndex(o.mIndex), mName(std::move(o.mName)), mType(o.mType), mNet(o.mNet) {
    // Ports move only while their unit is built, before they connect.
    o.mNet = nullptr;
}

std::string CFuncUnitPort::getName() const {
    // Without a name of its own, input 2 is called "in2" and output 0 "out0".
    return mName.empty() ? (mOutput ? "out" : "in") + std::to_string(mIndex) : mName;
}

bool CFuncUnitPort::isIEEE() const {
    // The second cast keeps FPLib types out, so a port is never both isIEEE and isFPLib.
    return dynamic_cast<const FloatingPoint*>(mType) && !dynamic_cast<const FPLib*>(mType);
}

bool CFuncUnitPort::isFPLib() const { return dynamic_cast<const FPLib*>(mType) != nullptr; }

bool CFuncUnitPort::isFixedPoint() const { return dynamic_cast<const FixedPoint*>(mType) != nullptr; }

bool CFuncUnitPort::isSigned() const {
    // A port with no type, or with a type that is not fixed-point, counts as unsigned.
    const auto* fixed = dynamic_cast<const FixedPoint*>(mType);
    return fixed && fixed->sign();
}

int CFuncUnitPort::getWE() const {
    const auto* fp = dynamic_cast<const FloatingPoint*>(mType);
    return fp ? fp->exp() : 0;
}

int CFuncUnitPort::getWF() const {
    const auto* fp = dynamic_cast<const FloatingPoint*>(mType);
    return fp ? fp->frac() : 0;
}

int CFuncUnitPort::getW() const {
    const auto* fixed = dynamic_cast<const FixedPoint*>(mType);
    return fixed ? fixed->width() : 0;
}

// This is the total width of whatever type is set, while getW answers for fixed-point types only
// and gives 0 for the others. A port without a type has width 0.
int CFuncUnitPort::getWidth() const { return mType ? mType->width() : 0; }

void CFuncUnitPort::setIEEE(int wE, int wF) { setType(FloatingPoint::get(wE, wF)); }

void CFuncUnitPort::setFPLib(int wE, int wF) { setType(FPLib::get(wE, wF)); }

void CFuncUnitPort::setFixedPoint(bool isSigned, int width, int fraction) {
    setType(FixedPoint::get(width, fraction, isSigned));
}

void CFuncUnitPort::setFxPWidth(int width) {
    // Fixed-point ports keep their sign and fraction: a signed 16-bit type with 4 fraction bits
    // set to 20 stays signed with 4 fraction bits. Any other port, typed or not, becomes a plain
    // unsigned one.
    const auto* fixed = dynamic_cast<const FixedPoint*>(mType);
    setType(fixed ? FixedPoint::get(width, fixed->fraction(), fixed->sign()) : Unsigned(width));
}

// The port does not own the type. Changing it on a connected port leaves the net's width as it is
// until PropagateClocksAndWidths claims the new one.
void CFuncUnitPort::setType(const Type* type) { mType = type; }

void CFuncUnitPort::connect(CNet* net) {
    // The old connection is dropped before anything is checked, so a port has at most one net,
    // connecting null simply disconnects, and a refused connection leaves the port unconnected. It
    // also lets an output be connected again to the net it already drives.
    disconnectAndGetOldNet();
    if (!net) return;
    UNITCORE_CHECK(net->getModel() == mUnit->getModel(),
                   ("port " + getName() + " of '" + mUnit->GetName() + "' and net '" + net->getName() +
                    "' belong to different models")
                       .c_str());
    if (mOutput) {
        // A net has one driver at most but any number of readers.
        UNITCORE_CHECK(!net->mDriver,
                       ("net '" + net->getName() + "' is driven by '" + net->mDriver->getUnit()->GetName() +
                        "' already; '" + mUnit->GetName() + "' cannot drive it")
                           .c_str());
        net->mDriver = this;
    } else {
        net->mReaders.push_back(this);
    }
    mNet = net;
    mUnit->getModel()->touch();
}

CNet* CFuncUnitPort::disconnectAndGetOldNet() {
    CNet* old = mNet;
    if (!old) return nullptr;
    if (mOutput) {
        old->mDriver = nullptr;
    } else {
        auto& readers = old->mReaders;
        // The search relies on connect having entered this port in the list whenever mNet is set;
        // the two must change together, because erasing at the end iterator is undefined.
        readers.erase(std::find(readers.begin(), readers.end(), this));
    }
    mNet = nullptr;
    mUnit->getModel()->touch();
    return old;
}

// --- CFuncUnit

CFuncUnit::CFuncUnit(CModel* model, const std::string& name, int inputs, int outputs, int fuType)
    : m_fuType(fuType), mModel(model), mName(name) {
    UNITCORE_CHECK(model != nullptr, "CFuncUnit: a unit needs a model");
    UNITCORE_CHECK(inputs >= 0 && outputs >= 0, "CFuncUnit: negative port count");
    // Connected nets point straight at the elements of these vectors, so the ports must keep their
    // addresses. Both vectors get their full size here and must not grow once a port is connected.
    mInputs.reserve(static_cast<size_t>(inputs));
    for (int i = 0; i < inputs; ++i) mInputs.emplace_back(this, false, i);
    mOutputs.reserve(static_cast<size_t>(outputs));
    for (int j = 0; j < outputs; ++j) mOutputs.emplace_back(this, true, j);
    model->adopt(this);
}

CFuncUnit::~CFuncUnit() {
    // When the whole model goes, the ports are left connected and the model clears its own lists.
    if (mModel->mTearingDown) return;
    for (Port& port : mInputs) port.disconnectAndGetOldNet();
    for (Port& port : mOutputs) port.disconnectAndGetOldNet();
    mModel->release(this);
}

CFuncUnit::Port& CFuncUnit::getInPort(int i) {
    return const_cast<Port&>(static_cast<const CFuncUnit*>(this)->getInPort(i));
}

CFuncUnit::Port& CFuncUnit::getOutPort(int j) {
    return const_cast<Port&>(static_cast<const CFuncUnit*>(this)->getOutPort(j));
}

const CFuncUnit::Port& CFuncUnit::getInPort(int i) const {
    // The test is done on the signed index, so a negative one is caught before the cast would turn
    // it into a huge position.
    UNITCORE_CHECK(i >= 0 && i < countInputPorts(),
                   ("unit '" + mName + "' has no input port " + std::to_string(i)).c_str());
    return mInputs[static_cast<size_t>(i)];
}

const CFuncUnit::Port& CFuncUnit::getOutPort(int j) const {
    UNITCORE_CHECK(j >= 0 && j < countOutputPorts(),
                   ("unit '" + mName + "' has no output port " + std::to_string(j)).c_str());
    return mOutputs[static_cast<size_t>(j)];
}

CNet* CFuncUnit::GetVCC() const { return mModel->GetVCC(); }

Device* CFuncUnit::GetDevice() const { return mModel->getOptions()->getDevice(); }

void CFuncUnit::PropagateClocksAndWidths(CClock* clock) {
    UNITCORE_CHECK(clock == nullptr, "PropagateClocksAndWidths: the layer has one clock domain");
    // Ports without a net or without a type are passed over. Only the bit count is compared, so a
    // signed and an unsigned 16-bit port can share a net, while a 16-bit and a 17-bit port on one
    // net fail in claimWidth.
    for (std::vector<Port>* ports : {&mInputs, &mOutputs})
        for (Port& port : *ports)
            if (port.getNet() && port.getType()) port.getNet()->claimWidth(port.getWidth());
}
