// Ports, blocks and subsystems of the block tree.
#include "sfuncbase/tblock.h"

#include "check.h"
#include "sfuncbase/blocks.h"
#include "sfuncbase/control.h"

#include <unitcore/memorymap.h>

#include <algorithm>

// ------------------------------------------------------------ ports

void TPort::setNumberType(const fsdk::NumTypeSpec& type) {
    // The width stored is the total: sign, exponent and fraction for a float, or all bits for
    // fixed point. The port's Boolean, complex and vector settings are left as they were, so a
    // port marked Boolean still reports one unsigned bit from elementType.
    mBitWidth = type.isFloat() ? type.floatBits() : type.fixedBits();
    mFractionLength = type.fracBits();
    mExponentWidth = type.exponentWidth();
    mIsSigned = type.isSigned();
}

// Rebuilds the type of a single element from the stored numbers. Settings that describe no type
// give a default-constructed spec, which signalType passes on when it is not valid.
fsdk::NumTypeSpec TPort::elementType() const {
    using fsdk::NumTypeSpec;
    if (mIsBoolean) return NumTypeSpec::ufixed(1, 0);
    if (mBitWidth <= 0) return NumTypeSpec();
    if (isFloat()) {
        // One bit goes to the sign: 32 bits with an 8-bit exponent leave 32 - 8 - 1 = 23 fraction
        // bits. A width too small for its exponent gives zero or less and is turned away by the
        // next line.
        const int fraction = mBitWidth - mExponentWidth - 1;
        if (fraction <= 0) return NumTypeSpec();
        // Only the single (8, 23) and double (11, 52) layouts take the IEEE form; a 24-bit float
        // with a 7-bit exponent has 16 fraction bits and takes the general one.
        const bool ieee = (mExponentWidth == 8 && fraction == 23) || (mExponentWidth == 11 && fraction == 52);
        return ieee ? NumTypeSpec::sfloatIEEE(fraction, mExponentWidth)
                    : NumTypeSpec::sfloatAny(fraction, mExponentWidth);
    }
    // The kit wants integer bits, not the total. 16 bits with fraction length 15 give 1 integer
    // bit; 8 bits with fraction length -3 give 11.
    return NumTypeSpec::fixed(mIsSigned, mBitWidth - mFractionLength, mFractionLength);
}

fsdk::NumTypeSpec TPort::signalType() const {
    fsdk::NumTypeSpec type = elementType();
    if (!type.valid()) return type;
    type.setComplex(mIsComplex);
    // A width of 1 stays a scalar and gets no vector dimension.
    if (mWidth > 1) type.addVector(mWidth);
    return type;
}

// The output port owns its net and creates it on first use. Later calls return the same net, so
// all inputs fed by this output share it.
TConnection& TPort::makeNet() {
    SFB_CHECK(!mIsInput);
    if (!mNet) mNet = std::make_unique<TConnection>(this);
    return *mNet;
}

// Called on the input, with the output as argument. The input keeps a plain pointer to a net that
// the source port owns, so the source has to outlive any use of that pointer.
void TPort::connectFrom(TPort& source) {
    SFB_CHECK(mIsInput);
    TConnection& net = source.makeNet();
    net.addDestination(this);
    mConnection = &net;
}

// ------------------------------------------------------------ blocks

TBlock::TBlock(int blockType, std::string name, CControl* control, std::string path, TSubSystemBlock* parent)
    : mBlockType(blockType), mName(std::move(name)), mControl(control), mPath(std::move(path)), mParent(parent) {}

TBlock::~TBlock() = default;

TPort* TBlock::addInputPort(const std::string& name) {
    // Port numbers start at 1 in order of adding, separately for inputs and outputs. Each port is
    // allocated on its own, so the returned pointer survives growth of the vector.
    mInputs.push_back(std::make_unique<TPort>(this, name, static_cast<int>(mInputs.size()) + 1, true));
    return mInputs.back().get();
}

TPort* TBlock::addOutputPort(const std::string& name) {
    mOutputs.push_back(std::make_unique<TPort>(this, name, static_cast<int>(mOutputs.size()) + 1, false));
    return mOutputs.back().get();
}

namespace {

TPort* portNamed(const std::vector<std::unique_ptr<TPort>>& ports, const std::string& name) {
    for (const auto& port : ports)
        if (port->getName() == name) return port.get();
    return nullptr;
}

// Where the last element of a path starts: after the last "/" that is not
// one of a "//" pair; npos for a path of one element.
std::size_t lastSeparator(const std::string& path) {
    // In "model/sub/a//b" the pair is skipped and the "/" before "a" is returned, giving the base
    // name "a//b" and the parent "model/sub". In "a///b" the run is odd, so its last slash
    // separates "a//" from "b".
    for (std::size_t at = path.size(); at-- > 0;) {
        if (path[at] != '/') continue;
        std::size_t run = 1;
        while (run <= at && path[at - run] == '/') ++run;
        // A run of slashes: pairs belong to names, an odd one out separates;
        // it is taken as the run's last, a name before it ending in "/".
        if (run % 2 == 1) return at;
        // Moves to the first slash of the pair run; the loop's own decrement then steps past it.
        at -= run - 1;
    }
    return std::string::npos;
}

}  // namespace

TPort* TBlock::getInputPort(const std::string& name) const { return portNamed(mInputs, name); }
TPort* TBlock::getOutputPort(const std::string& name) const { return portNamed(mOutputs, name); }

std::string TBlock::getBaseName(const std::string& path) {
    const std::size_t at = lastSeparator(path);
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string TBlock::getParentPath(const std::string& path) {
    const std::size_t at = lastSeparator(path);
    // A path of one element has no parent and gives an empty string, which is what ends the climb
    // in getBlockFromPath.
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

TSignalsBlock* TBlock::FindTSignalsBlock() const {
    const TSubSystemBlock* holder = dynamic_cast<const TSubSystemBlock*>(this);
    // A subsystem starts the search in itself, any other block in its parent, and the nearest
    // holder that has such a block wins.
    for (holder = holder ? holder : mParent; holder; holder = holder->getParent())
        if (TSignalsBlock* signals = dynamic_cast<TSignalsBlock*>(holder->FindTBlock(SIGNALS))) return signals;
    return nullptr;
}

CModelOptions* TBlock::FindModelOptions() const {
    if (mParent) return mParent->FindModelOptions();
    return mControl ? mControl->getModelOptions() : nullptr;
}

// ------------------------------------------------------------ subsystems

TSubSystemBlock::TSubSystemBlock(std::string name, CControl* control, std::string path, TSubSystemBlock* parent,
                                 bool hasEnable, int interfaceKind, std::string description)
    : TBlock(SUBSYSTEM, std::move(name), control, std::move(path), parent),
      mHasEnable(hasEnable),
      mInterfaceKind(interfaceKind),
      mDescription(std::move(description)) {}

TSubSystemBlock::~TSubSystemBlock() = default;

TBlock* TSubSystemBlock::AddBlock(std::unique_ptr<TBlock> block) {
    // The block is moved into the list first and both indexes then take its plain pointer. They
    // are filled from the path and type at this moment and are not refreshed later.
    mBlocks.push_back(std::move(block));
    // The first block of a base name is the one found.
    mByBaseName.emplace(getBaseName(mBlocks.back()->getPath()), mBlocks.back().get());
    mFirstOfType.emplace(mBlocks.back()->getBlockType(), mBlocks.back().get());
    return mBlocks.back().get();
}

TBlock* TSubSystemBlock::AddBlockToFront(std::unique_ptr<TBlock> block) {
    mBlocks.insert(mBlocks.begin(), std::move(block));
    // Assignment replaces the entry, unlike the emplace in AddBlock, because the new block now
    // stands before any other with the same base name or type.
    mByBaseName[getBaseName(mBlocks.front()->getPath())] = mBlocks.front().get();
    mFirstOfType[mBlocks.front()->getBlockType()] = mBlocks.front().get();
    return mBlocks.front().get();
}

TBlock* TSubSystemBlock::FindTBlock(const std::string& baseName) const {
    auto it = mByBaseName.find(baseName);
    return it == mByBaseName.end() ? nullptr : it->second;
}

TBlock* TSubSystemBlock::FindTBlock(int blockType) const {
    auto it = mFirstOfType.find(blockType);
    return it == mFirstOfType.end() ? nullptr : it->second;
}

TBlock* TSubSystemBlock::getBlockFromPath(const std::string& path) const {
    if (path == getPath()) return const_cast<TSubSystemBlock*>(this);
    // Walk up the path to this subsystem, then down by base names.
    std::vector<std::string> names;
    std::string at = path;
    // Names are collected leaf first. From "m", the path "m/s/b" gives "b", "s" and stops at "m";
    // the loop below reads them in reverse.
    while (!at.empty() && at != getPath()) {
        names.push_back(getBaseName(at));
        at = getParentPath(at);
    }
    if (at.empty()) return nullptr;
    const TSubSystemBlock* holder = this;
    TBlock* found = nullptr;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        // The previous name was found but is not a subsystem, so nothing can lie beneath it.
        if (!holder) return nullptr;
        found = holder->FindTBlock(*name);
        if (!found) return nullptr;
        holder = dynamic_cast<const TSubSystemBlock*>(found);
    }
    return found;
}

TSubSystemBlock* TSubSystemBlock::getSubSystemFromPath(const std::string& path) const {
    return dynamic_cast<TSubSystemBlock*>(getBlockFromPath(path));
}

TBlock* TSubSystemBlock::FindBlock(const std::string& path, const CControl* control, bool holding) {
    const TSubSystemBlock* top = control ? control->getTopBlock() : nullptr;
    if (!top || path.empty()) return nullptr;
    // With `holding` set, only the parent has to exist; the path itself may name a block that is
    // not in the tree.
    return holding ? top->getSubSystemFromPath(getParentPath(path)) : top->getBlockFromPath(path);
}

void TSubSystemBlock::ApplyToAllBlocks(void (*fn)(TBlock* block, void* data), void* data) {
    // Each subsystem is visited before its contents, and once only, since the loop leaves that
    // call to the recursion. `fn` must not add or remove blocks in a list being walked, as that
    // would invalidate the iteration.
    fn(this, data);
    for (const auto& block : mBlocks) {
        if (TSubSystemBlock* sub = dynamic_cast<TSubSystemBlock*>(block.get()))
            sub->ApplyToAllBlocks(fn, data);
        else
            fn(block.get(), data);
    }
}

void TSubSystemBlock::RegisterGoto(const std::string& tag, int visibility, TBlock* block) {
    SFB_CHECK(visibility >= 0 && visibility <= 2);
    mGotos.push_back({tag, visibility, block});
}

CModelOptions* TSubSystemBlock::FindModelOptions() const {
    // A subsystem's own device block decides, and its answer is returned even if null. Otherwise
    // the search climbs parent by parent and ends at the root's control.
    if (const TDeviceBlock* device = dynamic_cast<const TDeviceBlock*>(FindTBlock(DEVICE)))
        return device->getModelOptions();
    return TBlock::FindModelOptions();
}
