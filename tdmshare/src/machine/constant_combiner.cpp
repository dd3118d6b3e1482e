// Constant combining, one unit input at a time.
#include <tdmshare/machine/constant_combiner.h>

#include <tdmshare/graph/fu_allocation.h>
#include <tdmshare/graph/storage_allocation.h>
#include <tdmshare/machine/machine_description.h>
#include <tdmshare/machine/schedule.h>

#include <fsdk/context.h>
#include <fsdk/primblocks_names.h>
#include <fsdk/types.h>
#include <simulation/amath.h>

#include <algorithm>
#include <vector>

#include "../common/check.h"

namespace folder {

namespace {

// Replaces the constant units feeding a unit's input with a single look-up ROM unit, input by
// input. For each non-constant unit, combineInput finds the constants behind the input, sizes a
// ROM from the schedule, swaps the feed-throughs carrying constants for one fed by the ROM, and
// moves the constant operations onto the new unit. Machine, unit allocation and storage allocation
// are changed together through the references Combining holds, while the schedule is only read.
// Constant units are removed once every input has been handled, and the unit allocation is checked
// before and after.
const char* const kSourceFile = "tdmshare/constant_combiner";

bool isConstant(const OperationType& type) { return type.getBlockTypeRef() == fsdk::A_CONST_BLOCK; }
bool isConstant(const FuDescription* fud) { return isConstant(fud->getOpType()); }
bool isConstant(const Operation* op) { return isConstant(op->getOpType()); }

class Combining {
public:
    Combining(MachineDescription& md, FuAllocation& units, const Schedule& schedule, MachineComponentFactory& factory,
              StorageAllocation& storage)
        : mMd(md), mUnits(units), mSchedule(schedule), mFactory(factory), mStorage(storage) {}

    void checkPreconditions() const;
    void combineInput(const FuDescription* unit, int input);

private:
    std::vector<const FuDescription*> constantSources(const FuDescription* unit, int input) const;
    template <class F>
    void forEachConstantRead(const FuDescription* unit, int input, F&& f) const;
    int lastConstantRead(const FuDescription* unit, int input) const;
    OperationType romType(const fsdk::PureValueRef& outputType) const;
    void dropRom(const RomDescription* rom);

    MachineDescription& mMd;
    FuAllocation& mUnits;
    const Schedule& mSchedule;
    MachineComponentFactory& mFactory;
    StorageAllocation& mStorage;
};

// A constant operation may drive at most one port because combineInput assigns it to the ROM unit
// of the input that reads it; with readers on two inputs, the later input would take it away from
// the first ROM.
void Combining::checkPreconditions() const {
    TDMSHARE_REQUIRE(mUnits.checkValid(), "fuAllocation.checkValid()");
    TDMSHARE_REQUIRE(mUnits.checkComplete(), "fuAllocation.checkComplete()");
    for (const Operation& op : mSchedule)
        if (isConstant(&op))
            TDMSHARE_REQUIRE(op.getDrivenPortList(0).size() <= 1, "op->getDrivenPortList(0).size() <= 1");
}

// The constant units behind the storages that drive the input; one unit
// reached through several storages counts each time.
std::vector<const FuDescription*> Combining::constantSources(const FuDescription* unit, int input) const {
    std::vector<const FuDescription*> sources;
    for (const SiPort& storagePort : mMd.interconnect.getDrivingPorts(unit, input)) {
        const SiDescription* sid = storagePort.getDescription();
        for (int i = 0; i < sid->numInputs(); ++i) {
            if (sid->isControlPort(i)) continue;
            for (const FuPort& driver : mMd.interconnect.getDrivingPorts(sid, i))
                if (isConstant(driver.getDescription())) sources.push_back(driver.getDescription());
        }
    }
    return sources;
}

// f(reading operation's start, terminal) for every terminal of the input on
// an operation of the unit whose source is a constant operation.
template <class F>
void Combining::forEachConstantRead(const FuDescription* unit, int input, F&& f) const {
    for (const Operation& op : mSchedule) {
        // Units are compared by identifier through operator==, not by address.
        if (!(*mUnits.getFuDescription(&op) == *unit)) continue;
        for (const TerminalSpecification& terminal : op.getDriverList(input))
            if (isConstant(terminal.getOpPortPair().first)) f(mSchedule.getScheduleTime(op), terminal);
    }
}

// The last timestep on which the input reads a constant, 0 when earlier.
int Combining::lastConstantRead(const FuDescription* unit, int input) const {
    int last = 0;
    forEachConstantRead(unit, input, [&last](int start, const TerminalSpecification& terminal) {
        // A read starting at 4 with base channel 2 and 3 channels covers timesteps 6 to 8: 4 + 2 +
        // 3 - 1 = 8.
        last = std::max(last, start + terminal.getBaseChannelNum() + terminal.getNumChannels() - 1);
    });
    return last;
}

// A look-up table of the constants' type, addressed by the program counter.
OperationType Combining::romType(const fsdk::PureValueRef& outputType) const {
    fsdk::Context* ctx = fsdk::ContextMgr::get();
    const int addressBits = static_cast<int>(simulation::bitsForValue(mMd.modulo));
    OperationType::ParamMap params;
    params[fsdk::PureValueRef(fsdk::A_LUT_TYPE)] = outputType;
    return OperationType(fsdk::PureValueRef(fsdk::A_LUT_BLOCK), params, 0, {fsdk::PureValueRef(fsdk::A_LUT_PORT_ADDR)},
                         {fsdk::PureValueRef(fsdk::A_PRIM_WIRE_OUT)},
                         {fsdk::PureValueRef(fsdk::NumTypeSpec::ufixed(addressBits, 0).toValue(ctx))}, {outputType});
}

// Matches by address, and erasing the unique_ptr destroys the ROM, so combineInput clears the
// interconnect's entry for it first.
void Combining::dropRom(const RomDescription* rom) {
    auto& roms = mMd.romDescriptions;
    roms.erase(std::remove_if(roms.begin(), roms.end(),
                              [rom](const std::unique_ptr<const RomDescription>& r) { return r.get() == rom; }),
               roms.end());
}

void Combining::combineInput(const FuDescription* unit, int input) {
    const std::vector<const FuDescription*> sources = constantSources(unit, input);
    if (sources.empty()) return;
    const fsdk::PureValueRef outputType = sources.front()->getOpType().getOutputType(0);
    // One ROM has one output type, so constants of differing types on the same input cannot share
    // it.
    for (const FuDescription* constFud : sources)
        TDMSHARE_REQUIRE(constFud->getOpType().getOutputType(0) == outputType,
                         "constFud->getOpType().getOutputType(0) == outputType");

    const int width = FolderUtils::getBitWidth(outputType);
    // One word per timestep from 0 to the last constant read: a last read at 8 gives 9 words.
    auto rom = std::make_unique<const RomDescription>(lastConstantRead(unit, input) + 1, width,
                                                      RomDescription::DEFAULT_DONT_CARE);
    ConstRomFuDescription* romUnit = mFactory.createConstRomFuDescription(romType(outputType), rom.get());
    mMd.componentDatabase->addFunctionalUnit(romUnit);

    // The constant feed-throughs give way to one new feed-through of the ROM
    // unit, at the place of the first of them.
    const std::vector<SiPort> before = mMd.interconnect.getDrivingPorts(unit, input);
    std::vector<SiPort> drivers;
    std::vector<const SiDescription*> replaced;
    const SiDescription* romFeedthrough = nullptr;
    for (const SiPort& port : before) {
        const SiDescription* sid = port.getDescription();
        if (sid->getStorageImplementationType() != STORAGE_FEEDTHROUGH) {
            drivers.push_back(port);
            continue;
        }
        // The feed-through is about to be dropped, so this input must be its only reader.
        TDMSHARE_REQUIRE(mMd.interconnect.getDrivenPorts(sid, 0).size() == 1, "drivenPorts.size() == 1");
        const std::vector<FuPort>& feeders = mMd.interconnect.getDrivingPorts(sid, 0);
        TDMSHARE_REQUIRE(feeders.size() == 1, "drivingPorts.size() == 1");
        const FuDescription* feeder = feeders.front().getDescription();
        if (!isConstant(feeder)) {
            drivers.push_back(port);
            continue;
        }
        // With drivers A, c1, B, c2, where c1 and c2 carry constants, the new list is A, ROM, B.
        if (!romFeedthrough) {
            romFeedthrough = mFactory.createFeedthroughDescription(width);
            mMd.componentDatabase->addStorageImplementation(romFeedthrough);
            mMd.interconnect.addInterconnectConnection(romUnit, 0, romFeedthrough, 0);
            drivers.emplace_back(romFeedthrough, 0);
        }
        // Variables held in the old feed-through follow to the new one. Operations are found
        // through their current unit, so this has to come before the reassignment at the end of
        // the method.
        for (const Operation& op : mSchedule)
            if (*mUnits.getFuDescription(&op) == *feeder)
                for (const Variable& var : op.getVariables()) mStorage.setSiDescription(var, romFeedthrough);
        replaced.push_back(sid);
    }
    mMd.interconnect.setDrivingPorts(unit, input, drivers);

    // An input with several drivers has a ROM that picks among them; once a single driver is left
    // there is nothing to pick. Three constants shrinking to one driver drop it, while A, c1, c2
    // becomes A, ROM and keeps it.
    if (before.size() >= 2 && drivers.size() == 1) {
        const RomDescription* select = mMd.interconnect.getDrivingRom(unit, input);
        mMd.interconnect.clearRomDescription(unit, input);
        dropRom(select);
    }
    // removeStorageImplementation requires its argument to be registered, hence the test.
    for (const SiDescription* sid : replaced)
        if (mMd.componentDatabase->storageImplementationExists(sid))
            mMd.componentDatabase->removeStorageImplementation(sid);
    // Ownership passes to the machine; the ROM itself stays at the same address, so the pointer
    // given to romUnit remains good.
    mMd.romDescriptions.push_back(std::move(rom));

    // Collected first so that the unit allocation does not change while forEachConstantRead is
    // looking operations up in it. An operation listed twice is simply assigned the same unit
    // again.
    std::vector<const Operation*> moved;
    forEachConstantRead(unit, input, [&moved](int, const TerminalSpecification& terminal) {
        moved.push_back(terminal.getOpPortPair().first);
    });
    for (const Operation* constant : moved) mUnits.setFuDescription(constant, romUnit);
}

}  // namespace

void ConstantCombiner::combineConstants(MachineDescription* md, FuAllocation& fuAllocation, Schedule& schedule,
                                        const boost::shared_ptr<MachineComponentFactory>& factory,
                                        StorageAllocation& storageAllocation) const {
    Combining combining(*md, fuAllocation, schedule, *factory, storageAllocation);
    combining.checkPreconditions();
    // Snapshot taken before any ROM unit exists, so both loops visit only the units present at the
    // start.
    const std::vector<const FuDescription*> units = md->getAllFuDescriptions();
    for (const FuDescription* unit : units) {
        if (isConstant(unit)) continue;
        for (int input = 0; input < unit->numInputs(); ++input) combining.combineInput(unit, input);
    }
    // Has to wait until all inputs are combined, since constantSources finds the constants through
    // these units' connections.
    for (const FuDescription* unit : units) {
        if (!isConstant(unit)) continue;
        md->interconnect.removeFromInterconnect(unit);
        md->removeFuDescription(unit);
    }
    TDMSHARE_REQUIRE(fuAllocation.checkValid(), "fuAllocation.checkValid()");
    TDMSHARE_REQUIRE(fuAllocation.checkComplete(), "fuAllocation.checkComplete()");
}

}  // namespace folder
