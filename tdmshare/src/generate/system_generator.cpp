// The system generator: the machine's model assembled from its parts, the
// program counter with its enable and idle logic, and the ready logic.
#include <tdmshare/generate/system_generator.h>

#include <tdmshare/generate/machine_parts.h>
#include <tdmshare/machine/machine_description.h>

#include <fsdk/design.h>
#include <fsdk/globals.h>
#include <fsdk/primblocks_names.h>

#include <map>

#include "../common/check.h"
#include "kit_blocks.h"

namespace folder {

namespace {

// Builds the folded machine as a block model inside a design: functional units, storages, a
// program counter that steps them, and an optional ready output. Construction follows data
// dependencies. Input units come first because the counter starts from their packet-begin wire,
// then the counter, because constant ROM units and select ROMs are addressed by it, then the other
// units and the storages, and last the wiring between them. Two feedback loops, the counter's
// enable and the ready latch, are closed by connecting a late wire back into an OR block made
// earlier. A callback ties the counter's settings to the program length, so that the length can
// change after the model is built.
const char* const kSourceFile = "tdmshare/system_generator";

// Compares value references rather than text, with the name fetched from the context that
// ContextMgr currently returns. The units' operation types have to come from that same context for
// the equality to hold.
bool hasBlockType(const FuDescription& fud, const fsdk::StaticString& type) {
    return fud.getOpType().getBlockTypeRef() == type.get(fsdk::ContextMgr::get());
}

}  // namespace

// The program length is not tested here; createDelayChainWithIdleKnowledge requires it to be at
// least 1 while the model is being built.
SysGenImpl::SysGenImpl(std::string name, const MachineDescription& machineDescription, int programLength,
                       int numChannels, bool latchOutputs)
    : mName(std::move(name)),
      mMachineDescription(machineDescription),
      mProgramLength(programLength),
      mNumChannels(numChannels),
      mLatchOutputs(latchOutputs) {}

// Returns a machine released from its unique_ptr, so the caller owns it. The unit and storage
// wrappers live just until the end of this method; what remains is the blocks in the model and the
// ROMs and length unit handed to the machine.
MachineImplementation* SysGenImpl::generate(fsdk::Design& design) const {
    fsdk::Model& model = *fsdk::Model::create(design, mName);
    const std::vector<const FuDescription*> units = mMachineDescription.componentDatabase->getAllFunctionalUnits();
    const std::vector<const SiDescription*> storages =
        mMachineDescription.componentDatabase->getAllStorageImplementations();
    const FuStorageInterconnect& interconnect = mMachineDescription.interconnect;
    const bool hasReadySignal = mMachineDescription.hasReadySignal;

    // The lists own the wrappers while the maps hold plain pointers for looking up a wrapper by
    // its description. Both are needed until the wiring loops below have finished.
    std::vector<std::unique_ptr<Fu>> unitList;
    std::map<const FuDescription*, Fu*> unitMap;
    std::vector<std::unique_ptr<Si>> storageList;
    std::map<const SiDescription*, Si*> storageMap;
    std::vector<std::unique_ptr<Rom>> roms;
    // Takes ownership of the unit, so a check that throws after this call does not leak it.
    const auto keepUnit = [&](const FuDescription* fud, Fu* fu) {
        unitList.emplace_back(fu);
        unitMap[fud] = fu;
    };

    // With several input units the last one generated supplies the packet-begin wire. With none,
    // the check after the loop stops the build before the counter is made.
    InputFu* inputUnit = nullptr;
    for (const FuDescription* fud : units) {
        if (!hasBlockType(*fud, fsdk::A_INPUT_BLOCK)) continue;
        const std::unique_ptr<FuGenerator> generator(
            FuGeneratorFactory::newFuGenerator(*fud, mNumChannels, mLatchOutputs));
        Fu* fu = generator->generate(&model);
        keepUnit(fud, fu);
        inputUnit = dynamic_cast<InputFu*>(fu);
        TDMSHARE_REQUIRE(inputUnit != nullptr, "inputFu != NULL");
    }
    TDMSHARE_REQUIRE(inputUnit != nullptr, "inputFu != NULL");

    // idleWire is set by createProgramCounter just when there is a ready signal, so it may be
    // dereferenced under that same condition and stays null otherwise.
    fsdk::Wire* idleWire = nullptr;
    ProgramLengthUnit* lengthUnit = nullptr;
    fsdk::Wire* programCounter = createProgramCounter(model, *inputUnit, hasReadySignal, &idleWire, &lengthUnit);
    std::unique_ptr<ProgramLengthUnit> programLengthUnit(lengthUnit);

    OutputFu* outputUnit = nullptr;
    for (const FuDescription* fud : units) {
        if (hasBlockType(*fud, fsdk::A_INPUT_BLOCK)) continue;
        const std::unique_ptr<FuGenerator> generator(
            FuGeneratorFactory::newFuGenerator(*fud, mNumChannels, mLatchOutputs));
        // A constant ROM unit is addressed by the program counter, so the wire has to be set
        // before generate. Its ROM is fetched afterwards and joins the others that the machine
        // will own.
        if (auto* romUnit = dynamic_cast<ConstRomFuGenerator*>(generator.get())) {
            romUnit->setProgramCounterWire(programCounter);
            keepUnit(fud, romUnit->generate(&model));
            roms.emplace_back(romUnit->getRom());
            continue;
        }
        Fu* fu = generator->generate(&model);
        keepUnit(fud, fu);
        if (hasBlockType(*fud, fsdk::A_OUTPUT_BLOCK)) outputUnit = dynamic_cast<OutputFu*>(fu);
    }
    // Also catches an output block whose generated unit is not an OutputFu, since the failed
    // dynamic_cast leaves null.
    TDMSHARE_REQUIRE(outputUnit != nullptr, "outputFu != NULL");

    // Storages are generated before any unit input is wired, because the wiring loop below looks
    // up their output wires in storageMap.
    for (const SiDescription* sid : storages) {
        const std::unique_ptr<SiGenerator> generator(SiGeneratorFactory::newSiGenerator(*sid));
        Si* si = generator->generate(model);
        storageList.emplace_back(si);
        storageMap[sid] = si;
    }

    if (hasReadySignal)
        outputUnit->setReadySignalDriving(*createReadySignal(model, inputUnit->getPacketBeginWire(), *idleWire));

    fsdk::Context* ctx = model.getContext();
    for (const FuDescription* fud : units) {
        // These units take the program counter as their address, which was connected when they
        // were generated, so they have no storage drivers to look up.
        if (dynamic_cast<const ConstRomFuDescription*>(fud)) continue;
        for (int i = 0; i < fud->getOpType().getNumInputs(); ++i) {
            const std::vector<SiPort>& drivers = interconnect.getDrivingPorts(fud, i);
            TDMSHARE_REQUIRE(!drivers.empty(), "!drivingSidPorts.empty()");
            const auto storageWire = [&](const SiPort& port) {
                return storageMap.at(port.getDescription())->getWire(port.getPortNum());
            };
            fsdk::Wire* input = nullptr;
            // One driver needs no choice and is wired straight through. With two or more, a mux is
            // added whose select comes from a ROM addressed by the program counter, so the source
            // can differ from step to step.
            if (drivers.size() == 1) {
                input = storageWire(drivers[0]);
            } else {
                fsdk::Block& mux = kit::block(model, "fuInputMux", fsdk::A_MUX_BLOCK);
                input = &kit::out(mux);
                roms.emplace_back(createRom(*interconnect.getDrivingRom(fud, i), model, *programCounter, mux,
                                            fsdk::A_MUX_PORT_SELECT.get(ctx)));
                // Mux input k carries drivers[k], so the select ROM's values are positions in this
                // list. Reordering the connections without the ROM contents would pick wrong
                // sources.
                for (size_t k = 0; k < drivers.size(); ++k)
                    kit::connect(*storageWire(drivers[k]), mux, static_cast<int>(k));
            }
            unitMap.at(fud)->setDriving(i, *input);
        }
    }

    for (const SiDescription* sid : storages) {
        Si& si = *storageMap.at(sid);
        for (int i = 0; i < sid->numInputs(); ++i) {
            // A control port takes its value from a ROM stepped by the program counter and has no
            // driving units, so it skips the driver check below.
            if (sid->isControlPort(i)) {
                roms.emplace_back(createRom(*interconnect.getDrivingRom(sid, i), model, *programCounter,
                                            si.getInputBlock(i), si.getInputPortName(i)));
                continue;
            }
            const std::vector<FuPort>& drivers = interconnect.getDrivingPorts(sid, i);
            TDMSHARE_REQUIRE(!drivers.empty(), "!drivingFudPorts.empty()");
            // A select ROM is looked up just for two or more drivers. Unlike a unit input, the mux
            // here is supplied by the storage, and it is asked for after the drivers have been
            // added.
            const RomDescription* select = drivers.size() > 1 ? interconnect.getDrivingRom(sid, i) : nullptr;
            for (const FuPort& driver : drivers)
                si.addDriving(i, &unitMap.at(driver.getDescription())->getWire(driver.getPortNum()));
            if (select)
                roms.emplace_back(createRom(*select, model, *programCounter, *si.getInputMuxBlock(i),
                                            fsdk::A_MUX_PORT_SELECT.get(ctx)));
        }
    }

    auto machine = std::make_unique<MachineImplementation>(mMachineDescription, model);
    // Ownership moves from the local list to the machine, which is how the ROMs outlive this
    // method for later programming.
    for (auto& rom : roms) machine->addRom(rom.release());
    machine->setProgramLengthUnit(programLengthUnit.release());
    if (hasReadySignal) machine->setReadySignalPortName(outputUnit->getReadySignalPortName());
    return machine.release();
}

// ------------------------------------------------------ program counter

fsdk::Wire* SysGenImpl::createProgramCounter(fsdk::Model& model, const InputFu& inputUnit, bool hasReadySignal,
                                             fsdk::Wire** idleWire, ProgramLengthUnit** programLengthUnit) const {
    // Three wires steer the counter: packetBegin, started, and the enable. In each cycle enable =
    // started AND (packetBegin OR chain), where the chain is a delayed signal derived from the
    // counter that keeps it running after the packet-begin pulse has gone.
    const fsdk::PureValueRef bit = kit::oneBitType(model.getContext());
    const int p = mProgramLength;

    fsdk::Block& castPacketBegin = kit::cast(model, "castPacketBegin", fsdk::A_CAST_MODE_CONVERT, bit);
    kit::connect(inputUnit.getPacketBeginWire(), castPacketBegin, 0);
    fsdk::Wire& packetBegin = kit::out(castPacketBegin);
    // A latch with no clear: started(t) = packetBegin(t) OR started(t - 1). It masks the enable
    // until the first packet, whatever the chain carries before then. The cast to one bit states
    // the type within the loop.
    fsdk::Block& startedDelay = kit::delay(model, "systemStartedDelay", 1);
    fsdk::Wire& startedBefore = kit::out(startedDelay);
    fsdk::Block& startedOr = kit::block(model, "systemStartedOr", fsdk::A_OR_BLOCK);
    kit::connect(packetBegin, startedOr, 0);
    kit::connect(startedBefore, startedOr, 1);
    fsdk::Block& startedCast = kit::cast(model, "systemStartedCastBlock", fsdk::A_CAST_MODE_REINTERP, bit);
    kit::connect(kit::out(startedOr), startedCast, 0);
    fsdk::Wire& started = kit::out(startedCast);
    kit::connect(started, startedDelay, 0);
    // Input 1 is connected at the end of the method, since the chain that feeds it depends on the
    // counter, which in turn depends on this OR.
    fsdk::Block& enableOr = kit::block(model, "enableOr", fsdk::A_OR_BLOCK);
    kit::connect(packetBegin, enableOr, 0);
    fsdk::Block& enableAnd = kit::block(model, "enableAnd", fsdk::A_AND_BLOCK);
    kit::connect(started, enableAnd, 0);
    kit::connect(kit::out(enableOr), enableAnd, 1);
    fsdk::Wire& enable = kit::out(enableAnd);
    fsdk::Block& counter = kit::block(model, "programCounter", fsdk::A_COUNTER_BLOCK);
    kit::set(counter, fsdk::A_COUNTER_STEP, 1);
    // For length 10 the limit is 11 and the initial value 10. That initial value is not below the
    // chain's compare constant, so a counter that has not started does not switch its own enable
    // on.
    kit::set(counter, fsdk::A_COUNTER_LIMIT, p + 1);
    kit::set(counter, fsdk::A_COUNTER_INITIAL, p);
    kit::connect(enable, counter, fsdk::A_PORT_ENABLE);
    fsdk::Wire& programCounter = kit::out(counter);

    auto unit = std::make_unique<ProgramLengthUnit>(p);
    // The callback is kept by raw pointer as well, because the chain builder still has to register
    // its compare constant with it. Blocks whose settings depend on the length must be registered
    // there, or they go stale when the length changes.
    auto* callback = new SysGenProgramLengthChangeCallback(counter);
    unit->addProgramLengthChangeCallback(callback);
    fsdk::Wire* chain =
        createDelayChainWithIdleKnowledge(model, p, packetBegin, programCounter, enable, *unit, *callback);
    fsdk::Block& typeCast = kit::cast(model, "typeEnforcingCastBlock", fsdk::A_CAST_MODE_REINTERP, bit);
    kit::connect(*chain, typeCast, 0);
    // Closes the enable loop. The path back passes through at least one delay, so the loop is not
    // purely combinational.
    kit::connect(kit::out(typeCast), enableOr, 1);

    if (hasReadySignal) {
        // idle(t) = not enable(t - 1), the enable and its delay side by side.
        fsdk::Block& boundary1 = kit::block(model, "delayForIdleBoundary1Block", fsdk::A_BOUNDARY_BLOCK);
        // The enable enters twice: copy 0 goes through the delay and the inverter, copy 1 runs
        // beside it across both boundary blocks.
        kit::connect(enable, boundary1, 0);
        kit::connect(enable, boundary1, 1);
        fsdk::Wire& a0 = kit::wire(boundary1, 0);
        fsdk::Wire& a1 = kit::wire(boundary1, 1);
        fsdk::Block& idleDelay = kit::delay(model, "delayForIdleBlock", 1);
        kit::connect(a0, idleDelay, 0);
        fsdk::Block& boundary2 = kit::block(model, "delayForIdleBoundary2Block", fsdk::A_BOUNDARY_BLOCK);
        kit::connect(kit::out(idleDelay), boundary2, 0);
        kit::connect(a1, boundary2, 1);
        fsdk::Wire& q0 = kit::wire(boundary2, 0);
        kit::wire(boundary2, 1);
        fsdk::Block& notIdle = kit::block(model, "notBlock", fsdk::A_NOT_BLOCK);
        kit::connect(q0, notIdle, 0);
        *idleWire = &kit::out(notIdle);
    }
    *programLengthUnit = unit.release();
    // The length unit leaves through the out parameter and belongs to the caller from here on.
    return &programCounter;
}

fsdk::Wire* SysGenImpl::createDelayChainWithIdleKnowledge(fsdk::Model& model, int programLength,
                                                          fsdk::Wire& packetBegin, fsdk::Wire& programCounter,
                                                          fsdk::Wire& enable, ProgramLengthUnit& programLengthUnit,
                                                          SysGenProgramLengthChangeCallback& callback) const {
    // Gives the signal that keeps the counter enabled after packetBegin. It compares the counter
    // with a constant and passes the result through up to four delays; the constant is lowered by
    // the number of delays to make up for the lateness.
    TDMSHARE_REQUIRE(programLength >= 1, "programLength >= 1");
    // Too short for a compare ahead of the end, so the enable simply holds itself through one
    // delay. No constant depends on the length here, hence the range fixed at 1 to 1.
    if (programLength == 1) {
        programLengthUnit.requireProgramLengthRange(1, 1);
        fsdk::Block& delay = kit::delay(model, "delayBlock", 1);
        kit::connect(enable, delay, 0);
        return &kit::out(delay);
    }
    // Lengths 2, 3 and 4 give 1, 2 and 3 delays; 5 and above give 4.
    const int stages = programLength <= 4 ? programLength - 1 : 4;
    TDMSHARE_REQUIRE(stages < programLength, "delayChainLength < programLength");
    // The number of delays is fixed once built, so a later length may not fall below stages + 1.
    // At that limit the constant is 2.
    programLengthUnit.requireProgramLengthLowerLimit(stages + 1);
    fsdk::Block& constant = kit::block(model, "pcCompareConstBlock", fsdk::A_CONST_BLOCK);
    // For length 10 with 4 delays the constant is 7. The compare is last true at count 6 and
    // leaves the chain 4 cycles later, when a counter stepping each cycle has reached 10.
    kit::setUnsignedConstant(constant, programLength - stages + 1);
    // The offset must agree with the constant above: 1 - 4 = -3, and 10 - 3 = 7. After a change to
    // length 12 the callback sets 9.
    callback.addConstant(constant, 1 - stages);
    fsdk::Block& compare = kit::block(model, "pcCompareBlock", fsdk::A_CMP_LT_BLOCK);
    kit::connect(programCounter, compare, 0);
    kit::connect(kit::out(constant), compare, 1);
    fsdk::Wire* x = &kit::out(compare);
    for (int k = 0; k < stages; ++k) {
        // packetBegin is ORed in ahead of each delay so that the chain answers at once. With 4
        // delays a pulse in cycle 0 makes the output high in cycles 1 to 4, bridging the time the
        // compare result needs to come through.
        fsdk::Block& reset = kit::block(model, "orBlockForReset", fsdk::A_OR_BLOCK);
        kit::connect(*x, reset, 0);
        kit::connect(packetBegin, reset, 1);
        fsdk::Block& delay = kit::delay(model, "delayBlock", 1);
        kit::connect(kit::out(reset), delay, 0);
        x = &kit::out(delay);
    }
    return x;
}

// The two vectors run in parallel, entry i of one belonging to entry i of the other. The block is
// held by pointer and must still exist when the callback runs.
void SysGenImpl::SysGenProgramLengthChangeCallback::addConstant(fsdk::Block& constant, int offset) {
    mConstBlocks.push_back(&constant);
    mProgramLengthOffsets.push_back(offset);
}

// Repeats for a new length the settings made at construction, so the formulas here and in
// createProgramCounter must be changed together.
void SysGenImpl::SysGenProgramLengthChangeCallback::operator()(int programLength) {
    kit::set(*mProgramCounterBlock, fsdk::A_COUNTER_INITIAL, programLength);
    kit::set(*mProgramCounterBlock, fsdk::A_COUNTER_LIMIT, programLength + 1);
    TDMSHARE_REQUIRE(mConstBlocks.size() == mProgramLengthOffsets.size(),
                     "m_constBlocks.size() == m_programLengthOffsets.size()");
    for (size_t i = 0; i < mConstBlocks.size(); ++i)
        kit::setUnsignedConstant(*mConstBlocks[i], programLength + mProgramLengthOffsets[i]);
}

// ------------------------------------------------------------------ ready

fsdk::Wire* SysGenImpl::createReadySignal(fsdk::Model& model, fsdk::Wire& packetBegin, fsdk::Wire& idle) const {
    // A set and clear latch: ready(t) = (idle(t) OR ready(t - 1)) AND NOT packetBegin(t - 1). For
    // a packet in cycle 0, ready drops in cycle 1 and stays low until idle rises. If the enable is
    // first low again in cycle 10, idle and ready are high in cycle 11.
    fsdk::Context* ctx = model.getContext();
    const fsdk::PureValueRef bit = kit::oneBitType(ctx);
    fsdk::Block& convert = kit::cast(model, "oneBitPacketBeginConvert", fsdk::A_CAST_MODE_CONVERT, bit);
    kit::connect(packetBegin, convert, 0);
    fsdk::Block& unsched = kit::block(model, "packetBeginUnschedBlock", fsdk::A_UNSCHED_BLOCK);
    kit::connect(kit::out(convert), unsched, 0);
    fsdk::Wire& b1 = kit::wire(unsched, 0);
    fsdk::Block& boundary = kit::block(model, "readyInternalBoundaryBlock", fsdk::A_BOUNDARY_BLOCK);
    kit::connect(b1, boundary, 0);
    kit::connect(idle, boundary, 1);
    fsdk::Wire& b2 = kit::wire(boundary, 0);
    fsdk::Wire& i1 = kit::wire(boundary, 1);
    // The one-cycle delay lines the clear up with idle, which is itself derived from the previous
    // cycle's enable.
    fsdk::Block& delayed = kit::delay(model, "readyPacketBeginDelayBlock", 1);
    kit::connect(b2, delayed, 0);
    fsdk::Block& boundary2 = kit::block(model, "readyInternalBoundary2Block", fsdk::A_BOUNDARY_BLOCK);
    kit::connect(i1, boundary2, 0);
    kit::connect(kit::out(delayed), boundary2, 1);
    fsdk::Wire& i2 = kit::wire(boundary2, 0);
    fsdk::Wire& b4 = kit::wire(boundary2, 1);
    // Input 0 waits for the latch's own delayed output, connected once the delay exists.
    fsdk::Block& setOr = kit::block(model, "srOrBlock", fsdk::A_OR_BLOCK);
    kit::connect(i2, setOr, 1);
    fsdk::Block& clearNot = kit::block(model, "srNotBlock", fsdk::A_NOT_BLOCK);
    kit::connect(b4, clearNot, 0);
    // The clear is applied after the OR, so it wins when idle and packetBegin's delayed copy are
    // high in the same cycle.
    fsdk::Block& hold = kit::block(model, "srAndBlock", fsdk::A_AND_BLOCK);
    kit::connect(kit::out(setOr), hold, 0);
    kit::connect(kit::out(clearNot), hold, 1);
    fsdk::Wire& ready = kit::out(hold);
    fsdk::Block& held = kit::delay(model, "srDelayBlock", 1);
    kit::connect(ready, held, 0);
    kit::connect(kit::out(held), setOr, 0);
    // Pins idle and ready to one bit, which matters for ready because it feeds its own input
    // through the delay.
    fsdk::Block& pin = kit::block(model, "enforcingTypePin", fsdk::A_TYPE_PIN_BLOCK);
    kit::set(pin, fsdk::A_TYPE_PIN_TYPE, bit);
    kit::connect(idle, pin, 0);
    kit::connect(ready, pin, 1);
    fsdk::Block& out = kit::block(model, "readyUnschedBlock", fsdk::A_UNSCHED_BLOCK);
    kit::connect(idle, out, 1);
    kit::wire(out, 1);
    kit::connect(ready, out, 0);
    return &kit::wire(out, 0);
}

// ------------------------------------------------------------ the wrapper

SystemGenerator::SystemGenerator(const std::string& name, const MachineDescription& machineDescription,
                                 int programLength, int numChannels, bool latchOutputs)
    : mImpl(std::make_unique<SysGenImpl>(name, machineDescription, programLength, numChannels, latchOutputs)) {}

// Defaulted here, where SysGenImpl is complete, as the unique_ptr needs when it deletes it.
SystemGenerator::~SystemGenerator() = default;

MachineImplementation* SystemGenerator::generate(fsdk::Design& design) const { return mImpl->generate(design); }

}  // namespace folder
