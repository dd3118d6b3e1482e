// The hardware of the machine's storages and their wrappers.
#include <tdmshare/generate/machine_parts.h>

#include <fsdk/corevalues.h>
#include <fsdk/globals.h>
#include <fsdk/primblocks_names.h>

#include "../common/check.h"
#include "kit_blocks.h"

namespace folder {

namespace {

// Builds the hardware for each kind of storage and wraps it so that later steps can connect
// drivers and read outputs without knowing the kind. A factory picks the generator from the
// description's kind, the generator puts its blocks into a model, and the wrapper it returns
// remembers the input places and output wires. Wiring comes after generation, through setDriving
// and addDriving. Delay chains and the memory's data input accept several drivers and get a
// multiplexer once the second arrives, while feed-throughs and register data inputs take one
// driver through addDriving. Outputs are cast to raw unsigned words, so readers see the same type
// whatever was stored.
const char* const kSourceFile = "tdmshare/system_generator";

// The static casts rely on the kind tag matching the real class of the description. STORAGE_NONE
// has no word and ends in the unreachable check, as does a value outside the enumeration.
int wordSizeOf(const SiDescription& sid) {
    switch (sid.getStorageImplementationType()) {
        case STORAGE_DUAL_MEM:
            return static_cast<const DualMemDescription&>(sid).getWordSize();
        case STORAGE_FEEDTHROUGH:
            return static_cast<const SiFeedthroughDescription&>(sid).getWordSize();
        case STORAGE_DELAY_CHAIN:
            return static_cast<const DelayChainDescription&>(sid).getWordSize();
        case STORAGE_REGISTER:
            return static_cast<const RegisterDescription&>(sid).getWordSize();
        case STORAGE_NONE:
            break;
    }
    TDMSHARE_UNREACHABLE();
}

fsdk::PureValueRef wordType(const SiDescription& sid, fsdk::Context* ctx) {
    return kit::unsignedType(wordSizeOf(sid), ctx);
}

// The wire as raw bits of the storage's word.
fsdk::Wire* wordCast(const SiDescription& sid, fsdk::Wire* wire) {
    return createReinterpretCast(wire, wordType(sid, wire->getContext()));
}

// A driver multiplexer in the model of the first driver's block, fed by
// every driver in order.
fsdk::Block* driverMux(fsdk::Block* mux, const std::string& name, fsdk::Wire* driving,
                       const std::vector<fsdk::Wire*>& drivers) {
    // The multiplexer is made on the first call only; callers keep the returned pointer and pass
    // it in again, so later drivers extend the same block.
    if (!mux) {
        mux = &kit::block(driving->getBlock().getModel(), name, fsdk::A_MUX_BLOCK);
        kit::out(*mux);
    }
    // Port k takes driver k, so a driver's port number is its position in the order of adding.
    // Each call connects the whole list: with a third driver, ports 0 and 1 get the same wires
    // again and port 2 is new.
    for (size_t k = 0; k < drivers.size(); ++k) kit::connect(*drivers[k], *mux, static_cast<int>(k));
    return mux;
}

// Fetches the output wire by name and dereferences it, so it is meant for a multiplexer that has
// been through driverMux.
fsdk::Wire& muxOutput(fsdk::Block& mux) { return *mux.getWire(fsdk::A_PRIM_WIRE_OUT.get(mux.getContext())); }

}  // namespace

// Places the cast in the model of the driving wire, so callers need not pass a model. The mode
// reinterprets the bits and does not convert the value.
fsdk::Wire* createReinterpretCast(fsdk::Wire* driving, fsdk::PureValueRef outputType) {
    fsdk::Model& model = driving->getBlock().getModel();
    fsdk::Block& cast = kit::cast(model, "reinterp", fsdk::A_CAST_MODE_REINTERP, outputType);
    kit::connect(*driving, cast, 0);
    return &kit::out(cast);
}

Si::~Si() = default;
SiGenerator::~SiGenerator() = default;

// Returns a newly allocated generator that the caller must take over. As in wordSizeOf, the kind
// tag decides the cast, so a new kind of storage needs a case in both switches.
SiGenerator* SiGeneratorFactory::newSiGenerator(const SiDescription& sid) {
    switch (sid.getStorageImplementationType()) {
        case STORAGE_DUAL_MEM:
            return new DualMemSiGenerator(static_cast<const DualMemDescription&>(sid));
        case STORAGE_FEEDTHROUGH:
            return new SiFeedthroughGenerator(static_cast<const SiFeedthroughDescription&>(sid));
        case STORAGE_DELAY_CHAIN:
            return new DelayChainSiGenerator(static_cast<const DelayChainDescription&>(sid));
        case STORAGE_REGISTER:
            return new RegisterGenerator(static_cast<const RegisterDescription&>(sid));
        case STORAGE_NONE:
            break;
    }
    TDMSHARE_UNREACHABLE();
}

// ----------------------------------------------------------- feed-through

FeedthroughSi::FeedthroughSi(const SiFeedthroughDescription& sid, fsdk::Block& inputBlock, fsdk::Wire* outputWire)
    : Si(sid), mInputBlock(&inputBlock), mOutputWire(outputWire) {}

// Connects the driver as it is; the cast to the word happens on the output side, in
// SiFeedthroughGenerator::generate. The flag set at the end makes a later addDriving fail.
void FeedthroughSi::setDriving(int input, fsdk::Wire* driving) {
    TDMSHARE_REQUIRE(input == 0, "input == 0");
    TDMSHARE_REQUIRE(driving != nullptr, "driving != NULL");
    kit::connect(*driving, *mInputBlock, 0);
    mDrivingWireSet = true;
}

void FeedthroughSi::addDriving(int input, fsdk::Wire* driving) {
    // There is no multiplexer here to share the input, so a second driver is refused.
    TDMSHARE_REQUIRE(!mDrivingWireSet, "!m_drivingWireSet");
    setDriving(input, driving);
}

// A feed-through never builds a multiplexer, so asking for one is an error of the caller.
fsdk::Block* FeedthroughSi::getInputMuxBlock(int) { TDMSHARE_UNREACHABLE(); }

// There is a single output, and the index is not looked at.
fsdk::Wire* FeedthroughSi::getWire(int) { return mOutputWire; }

fsdk::Block& FeedthroughSi::getInputBlock(int input) {
    TDMSHARE_REQUIRE(input == 0, "input == 0");
    return *mInputBlock;
}

// Belongs with getInputBlock: the block and this port number together name the place where the
// driver connects.
fsdk::PureValueRef FeedthroughSi::getInputPortName(int input) {
    TDMSHARE_REQUIRE(input == 0, "input == 0");
    return kit::number(0, mInputBlock->getContext());
}

Si* SiFeedthroughGenerator::generate(fsdk::Model& model) {
    // The terminal block stands in for a driver that is not yet known. Readers can be attached to
    // its output now, and setDriving connects its port 0 later.
    fsdk::Block& noop = kit::block(model, "feedthroughstoragenoop", fsdk::A_TERMINAL_BLOCK);
    fsdk::Wire* output = wordCast(*mStorageDescription, &kit::wire(noop, 0));
    return new FeedthroughSi(*mStorageDescription, noop, output);
}

// ------------------------------------------------------------ delay chain

DelayChainSi::DelayChainSi(const DelayChainDescription& sid, fsdk::Block& inputBlock, std::vector<fsdk::Wire*> tapOuts)
    : Si(sid), mDelayChainDescription(&sid), mInputBlock(&inputBlock), mTapOuts(std::move(tapOuts)) {}

void DelayChainSi::setDriving(int input, fsdk::Wire* driving) {
    TDMSHARE_REQUIRE(input == 0, "input == 0");
    TDMSHARE_REQUIRE(driving != nullptr, "driving != NULL");
    // Drivers may differ in type; casting each to the storage word lets them share one multiplexer
    // later.
    fsdk::Wire* cast = wordCast(*mDelayChainDescription, driving);
    kit::connect(*cast, *mInputBlock, 0);
    mDrivingWireSet = true;
    // Remembered even though it is already connected, because addDriving needs it as port 0 if a
    // second driver arrives.
    mDrivingWires.push_back(cast);
}

// The first driver goes straight to the chain. With drivers a, b and c, a is connected directly, b
// brings a multiplexer over a and b, and c extends it to three ports.
void DelayChainSi::addDriving(int input, fsdk::Wire* driving) {
    TDMSHARE_REQUIRE(input == 0, "input == 0");
    TDMSHARE_REQUIRE(driving != nullptr, "driving != NULL");
    if (!mDrivingWireSet) {
        setDriving(0, driving);
        return;
    }
    mDrivingWires.push_back(wordCast(*mDelayChainDescription, driving));
    mDrivingMux = driverMux(mDrivingMux, "delaychainmux", driving, mDrivingWires);
    // From the second driver on, the chain must be fed by the multiplexer and not by the first
    // driver's wire.
    kit::connect(muxOutput(*mDrivingMux), *mInputBlock, 0);
}

fsdk::Block* DelayChainSi::getInputMuxBlock(int input) {
    TDMSHARE_REQUIRE(input == 0, "input == 0");
    // The multiplexer exists only after a second driver was added, so callers must know that the
    // input is shared before they ask.
    TDMSHARE_REQUIRE(mDrivingMux != nullptr, "m_drivingMux != NULL");
    return mDrivingMux;
}

// Output k is the tap at the k-th offset of the description, in the order generate built them.
fsdk::Wire* DelayChainSi::getWire(int output) {
    TDMSHARE_REQUIRE(output >= 0, "output >= 0");
    TDMSHARE_REQUIRE(output < static_cast<int>(mTapOuts.size()), "output < m_tapOuts.size()");
    return mTapOuts[static_cast<size_t>(output)];
}

fsdk::Block& DelayChainSi::getInputBlock(int input) {
    TDMSHARE_REQUIRE(input == 0, "input == 0");
    return *mInputBlock;
}

fsdk::PureValueRef DelayChainSi::getInputPortName(int input) {
    TDMSHARE_REQUIRE(input == 0, "input == 0");
    return kit::number(0, mInputBlock->getContext());
}

Si* DelayChainSiGenerator::generate(fsdk::Model& model) {
    fsdk::Block& noop = kit::block(model, "delaychainnoop", fsdk::A_TERMINAL_BLOCK);
    fsdk::Wire* end = &kit::wire(noop, 0);
    std::vector<fsdk::Wire*> taps;
    int previous = 0;
    // Offsets count from the chain's input, while each delay block covers only the step from the
    // tap before it. Offsets 2, 5 and 9 give delays of 2, 3 and 4, so the offsets must be in
    // ascending order. With no offsets there are no taps, and getWire rejects every index.
    for (const int offset : mStorageDescription->getTapOffsets()) {
        fsdk::Block& delay = kit::delay(model, "delaychaindelay", offset - previous);
        kit::connect(*end, delay, 0);
        end = &kit::out(delay);
        // The cast branches off for readers; the next delay continues from the uncast wire.
        taps.push_back(wordCast(*mStorageDescription, end));
        previous = offset;
    }
    return new DelayChainSi(*mStorageDescription, noop, taps);
}

// --------------------------------------------------------------- register

RegisterSi::RegisterSi(const RegisterDescription& sid, fsdk::Block& boundaryBlock, fsdk::Wire* outputWire)
    : Si(sid),
      mRegisterDescription(&sid),
      mBoundaryBlock(&boundaryBlock),
      mOutputWire(outputWire),
      mDrivingWiresSpecified(static_cast<size_t>(sid.numDataInputs()), false) {}

// Input numbers double as port numbers of the boundary block, so they must agree with the layout
// in RegisterGenerator::generate: the select on 0 and the data from 1.
void RegisterSi::setDriving(int input, fsdk::Wire* driving) {
    TDMSHARE_REQUIRE(input >= 0, "input >= 0");
    TDMSHARE_REQUIRE(input < mRegisterDescription->numInputs(), "input < m_registerDescription.numInputs()");
    TDMSHARE_REQUIRE(driving != nullptr, "driving != NULL");
    // The write select is a control value, not a stored word, so it is neither cast nor tracked in
    // the flags, which cover data inputs only.
    if (input == RegisterDescription::WRITE_SELECT_INPUT) {
        kit::connect(*driving, *mBoundaryBlock, 0);
        return;
    }
    kit::connect(*wordCast(*mRegisterDescription, driving), *mBoundaryBlock, input);
    mDrivingWiresSpecified[static_cast<size_t>(input - RegisterDescription::DATA0_INPUT)] = true;
}

// Accepts data inputs only, and each of them once. The register's own multiplexer already chooses
// between data inputs, so another source needs another input, not a second driver.
void RegisterSi::addDriving(int input, fsdk::Wire* driving) {
    TDMSHARE_REQUIRE(input >= RegisterDescription::DATA0_INPUT, "input >= RegisterDescription::DATA0_INPUT");
    TDMSHARE_REQUIRE(input < RegisterDescription::DATA0_INPUT + mRegisterDescription->numDataInputs(),
                     "input < RegisterDescription::DATA0_INPUT + numDataInputs");
    TDMSHARE_REQUIRE(driving != nullptr, "driving != NULL");
    TDMSHARE_REQUIRE(!mDrivingWiresSpecified[static_cast<size_t>(input - RegisterDescription::DATA0_INPUT)],
                     "!m_drivingWiresSpecified[input - RegisterDescription::DATA0_INPUT]");
    setDriving(input, driving);
}

// The multiplexer inside a register is steered by the write select input and is not handed out as
// a driver multiplexer.
fsdk::Block* RegisterSi::getInputMuxBlock(int) { TDMSHARE_UNREACHABLE(); }

fsdk::Wire* RegisterSi::getWire(int output) {
    TDMSHARE_REQUIRE(output == 0, "output == 0");
    return mOutputWire;
}

fsdk::Block& RegisterSi::getInputBlock(int input) {
    TDMSHARE_REQUIRE(input >= 0, "input >= 0");
    TDMSHARE_REQUIRE(input < mRegisterDescription->numInputs(), "input < m_registerDescription.numInputs()");
    // One boundary block carries the select and all data inputs; only the port number tells them
    // apart.
    return *mBoundaryBlock;
}

fsdk::PureValueRef RegisterSi::getInputPortName(int input) {
    TDMSHARE_REQUIRE(input >= 0, "input >= 0");
    TDMSHARE_REQUIRE(input < mRegisterDescription->numInputs(), "input < m_registerDescription.numInputs()");
    return kit::number(input, mBoundaryBlock->getContext());
}

Si* RegisterGenerator::generate(fsdk::Model& model) {
    const int n = mStorageDescription->numDataInputs();
    fsdk::Block& boundary = kit::block(model, "regSiBoundary", fsdk::A_BOUNDARY_BLOCK);
    std::vector<fsdk::Wire*> inputs;
    // Runs to n inclusive, since wire 0 is the select and wires 1 to n are the data inputs.
    for (int k = 0; k <= n; ++k) inputs.push_back(&kit::wire(boundary, k));
    fsdk::Block& hold = kit::delay(model, "regSiDelayBlock", 1);
    fsdk::Wire& held = kit::out(hold);
    fsdk::Block& mux = kit::block(model, "regSiMuxBlock", fsdk::A_MUX_BLOCK);
    kit::connect(*inputs[0], mux, fsdk::A_MUX_PORT_SELECT);
    // Port 0 gets the held word, so select 0 keeps the content and select k loads data input k.
    // With two data inputs, the select runs over 0, 1 and 2.
    kit::connect(held, mux, 0);
    for (int k = 1; k <= n; ++k) kit::connect(*inputs[static_cast<size_t>(k)], mux, k);
    // Taken before the delay, so a newly selected word shows at the output without waiting for the
    // delay.
    fsdk::Wire* output = wordCast(*mStorageDescription, &kit::out(mux));
    // Closes the loop, and has to come last because the delay's input is the multiplexer's cast
    // output. The one-cycle delay is what makes the word available again in the next cycle.
    kit::connect(*output, hold, 0);
    return new RegisterSi(*mStorageDescription, boundary, output);
}

// ------------------------------------------------------- dual-port memory

DualMemSi::DualMemSi(const DualMemDescription& sid, fsdk::Block& memoryBlock, const fsdk::MaybePort& dataInput,
                     fsdk::Wire* output0, fsdk::Wire* output1)
    : Si(sid), mMemoryBlock(&memoryBlock), mOutputWires{output0, output1} {
    fsdk::Context* ctx = memoryBlock.getContext();
    // The data port comes from the generator because it lies on the delay block in front of the
    // memory. The other three lie on the memory itself: write enable at 1, first address at 2 and
    // second address at 3.
    mInputPorts[DualMemDescription::DATA_INPUT] = dataInput;
    mInputPorts[1] = fsdk::MaybePort(memoryBlock, fsdk::A_DUAL_MEM_PORT_WRITE1_EN.get(ctx));
    mInputPorts[2] = fsdk::MaybePort(memoryBlock, fsdk::A_DUAL_MEM_PORT_ADDR1.get(ctx));
    mInputPorts[3] = fsdk::MaybePort(memoryBlock, fsdk::A_DUAL_MEM_PORT_ADDR2.get(ctx));
}

// Takes the control inputs only, each with one wire. Data has to go through addDriving, which
// casts it and shares the port between drivers.
void DualMemSi::setDriving(int input, fsdk::Wire* driving) {
    TDMSHARE_REQUIRE(input != DualMemDescription::DATA_INPUT, "input != DualMemDescription::DATA_INPUT");
    TDMSHARE_REQUIRE(input > 0 && input < DualMemDescription::NUM_INPUTS,
                     "input > 0 && input < DualMemDescription::NUM_INPUTS");
    mInputPorts[input].setWire(driving);
}

void DualMemSi::addDriving(int input, fsdk::Wire* driving) {
    TDMSHARE_REQUIRE(input == DualMemDescription::DATA_INPUT, "input == DualMemDescription::DATA_INPUT");
    TDMSHARE_REQUIRE(driving != nullptr, "driving != NULL");
    fsdk::Wire* cast = wordCast(*mSiDescription, driving);
    mDrivingWires.push_back(cast);
    // A lone driver needs no multiplexer. When the second arrives, the data port is set again,
    // this time to the multiplexer's output, with the first driver on its port 0.
    if (mDrivingWires.size() == 1) {
        mInputPorts[DualMemDescription::DATA_INPUT].setWire(*cast);
        return;
    }
    mDrivingDataMux = driverMux(mDrivingDataMux, "dualmemdatamux", driving, mDrivingWires);
    mInputPorts[DualMemDescription::DATA_INPUT].setWire(muxOutput(*mDrivingDataMux));
}

fsdk::Block* DualMemSi::getInputMuxBlock(int input) {
    TDMSHARE_REQUIRE(input == DualMemDescription::DATA_INPUT, "input == DualMemDescription::DATA_INPUT");
    // Valid only once two data drivers have been added.
    TDMSHARE_REQUIRE(mDrivingDataMux != nullptr, "m_drivingDataMux != NULL");
    return mDrivingDataMux;
}

fsdk::Wire* DualMemSi::getWire(int output) {
    TDMSHARE_REQUIRE(output >= 0 && output < DualMemDescription::NUM_OUTPUTS,
                     "output >= 0 && output < DualMemDescription::NUM_OUTPUTS");
    return mOutputWires[output];
}

fsdk::Block& DualMemSi::getInputBlock(int input) {
    // The data port belongs to the delay block, so returning the memory block for it would name
    // the wrong place.
    TDMSHARE_REQUIRE(input != DualMemDescription::DATA_INPUT, "input != DualMemDescription::DATA_INPUT");
    TDMSHARE_REQUIRE(input > 0 && input < DualMemDescription::NUM_INPUTS,
                     "input > 0 && input < DualMemDescription::NUM_INPUTS");
    return *mMemoryBlock;
}

fsdk::PureValueRef DualMemSi::getInputPortName(int input) {
    TDMSHARE_REQUIRE(input != DualMemDescription::DATA_INPUT, "input != DualMemDescription::DATA_INPUT");
    TDMSHARE_REQUIRE(input > 0 && input < DualMemDescription::NUM_INPUTS,
                     "input > 0 && input < DualMemDescription::NUM_INPUTS");
    return mInputPorts[input].getName();
}

Si* DualMemSiGenerator::generate(fsdk::Model& model) {
    fsdk::Context* ctx = model.getContext();
    // One zero for each word of the memory, used as its initial content.
    fsdk::TupleValue::Elements zeros(static_cast<size_t>(mStorageDescription->getMemorySize()),
                                     fsdk::NumberValue::get(0, ctx));
    fsdk::Block& memory = kit::block(model, "dualmemstorage", fsdk::A_DUAL_MEM_BLOCK);
    kit::set(memory, fsdk::A_DUAL_MEM_DATA, fsdk::TupleValue::get(zeros, ctx));
    kit::set(memory, fsdk::A_DUAL_MEM_TYPE_DATA1, wordType(*mStorageDescription, ctx));
    kit::set(memory, fsdk::A_DUAL_MEM_RW_CONFLICT_MODE, fsdk::A_DUAL_MEM_RW_CONFLICT_IGNORE);
    fsdk::Wire& data1 = kit::wire(memory, fsdk::A_DUAL_MEM_WIRE_DATA1.get(ctx));
    fsdk::Wire& data2 = kit::wire(memory, fsdk::A_DUAL_MEM_WIRE_DATA2.get(ctx));
    // Data passes a delay of three cycles on its way to the memory, while write enable and
    // addresses connect directly. The control signals for a word that arrives at cycle 4 must
    // therefore come at cycle 7.
    fsdk::Block& writeDelay = kit::delay(model, "dualMemDelay", 3);
    kit::connect(kit::out(writeDelay), memory, fsdk::A_DUAL_MEM_PORT_DATA1);
    // Names the delay's input and not the memory's data port, so that drivers set later still pass
    // through the delay.
    const fsdk::MaybePort dataInput(writeDelay, kit::number(0, ctx));
    fsdk::Wire* output0 = wordCast(*mStorageDescription, &data1);
    fsdk::Wire* output1 = wordCast(*mStorageDescription, &data2);
    return new DualMemSi(*mStorageDescription, memory, dataInput, output0, output1);
}

}  // namespace folder
