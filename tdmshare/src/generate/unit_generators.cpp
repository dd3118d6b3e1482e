// The hardware of the machine's functional units: the unit wrappers, the
// default, output and constant-ROM unit generators, and the ROM hardware.
#include <tdmshare/generate/machine_implementation.h>
#include <tdmshare/generate/machine_parts.h>

#include <fsdk/corevalues.h>
#include <fsdk/globals.h>
#include <fsdk/primblocks_names.h>

#include "../common/check.h"
#include "kit_blocks.h"

namespace folder {

namespace {

// Builds the hardware of one functional unit as blocks in an fsdk model and wraps it in a Fu,
// through which callers drive its inputs and read its outputs. The factory picks a generator from
// the description, and generate adds the unit with casts at its inputs and, where it has outputs,
// casts and delays behind them. Ports are addressed by number in the order of the operation type,
// so the lists given to a wrapper must keep that order. The constant-ROM generator needs its
// program counter wire before generate runs; the inputs of other units are driven afterwards
// through setDriving.
const char* const kSourceFile = "tdmshare/system_generator";

// The names come in input-number order, which lets the generators use one index for both a name
// and its getInputType.
std::vector<fsdk::PureValueRef> inputNamesOf(const OperationType& opType) {
    std::vector<fsdk::PureValueRef> names;
    for (int i = 0; i < opType.getNumInputs(); ++i) names.push_back(opType.getInputName(i));
    return names;
}

std::vector<fsdk::PureValueRef> outputNamesOf(const OperationType& opType) {
    std::vector<fsdk::PureValueRef> names;
    for (int i = 0; i < opType.getNumOutputs(); ++i) names.push_back(opType.getOutputName(i));
    return names;
}

// The unit block, named by the unit and carrying every parameter of its
// operation type.
fsdk::Block& unitBlock(fsdk::Model& model, const FuDescription& fud, const OperationType& opType) {
    fsdk::Block& unit = *fsdk::Block::create(model, fud.getName());
    fsdk::Context* ctx = unit.getContext();
    unit.setParam(fsdk::A_BLOCK_TYPE.get(ctx), opType.getBlockTypeRef());
    for (const fsdk::PureValueRef& param : opType.getParamsList()) unit.setParam(param, opType.getParamValue(param));
    return unit;
}

// A reinterpreting "castInBlock" to the type; its input 0 is the unit
// input's connection point.
fsdk::Block& inputCast(fsdk::Model& model, const fsdk::PureValueRef& type) {
    return kit::cast(model, "castInBlock", fsdk::A_CAST_MODE_REINTERP, type);
}

std::string textOf(const FuDescription& fud) { return fud.getName()->toString(); }

}  // namespace

// ------------------------------------------------------------------ ROM

Rom* createRom(const RomDescription& romDescription, fsdk::Model& model, fsdk::Wire& address, fsdk::Block& destination,
               fsdk::PureValueRef port, fsdk::Block** romBlock) {
    fsdk::Context* ctx = model.getContext();
    fsdk::Block& table = kit::block(model, "romBlock", fsdk::A_LUT_BLOCK);
    kit::set(table, fsdk::A_LUT_TYPE, kit::unsignedType(romDescription.getOutputBitWidth(), ctx));
    kit::connect(address, table, fsdk::A_LUT_PORT_ADDR);
    fsdk::Wire* output = &kit::out(table);
    // The pointer is optional. ConstRomFuGenerator passes one because it changes the table's type
    // afterwards and makes the table the block of its Fu.
    if (romBlock) *romBlock = &table;
    // Only the zero default adds a range check; with another default the table output goes to the
    // destination directly, whatever the address.
    if (romDescription.getDefaultValue() == RomDescription::DEFAULT_ZERO) {
        fsdk::Block& last = kit::block(model, "romLastPcConst", fsdk::A_CONST_BLOCK);
        kit::setUnsignedConstant(last, romDescription.getRomSize() - 1);
        fsdk::Wire& lastWire = kit::out(last);
        fsdk::Block& zero = kit::block(model, "romZeroConst", fsdk::A_CONST_BLOCK);
        kit::set(zero, fsdk::A_CONST_VALUE, 0);
        kit::set(zero, fsdk::A_CONST_TYPE, kit::unsignedType(romDescription.getOutputBitWidth(), ctx));
        fsdk::Wire& zeroWire = kit::out(zero);
        fsdk::Block& beyond = kit::block(model, "romCmpLt", fsdk::A_CMP_LT_BLOCK);
        // Operand order matters: the test is last < address. For a ROM of 5 words the constant is
        // 4, so address 4 gives 4 < 4, false, and the mux passes the table, while address 5 gives
        // 4 < 5, true, and the mux passes zero.
        kit::connect(lastWire, beyond, 0);
        kit::connect(address, beyond, 1);
        fsdk::Wire& beyondWire = kit::out(beyond);
        fsdk::Block& mux = kit::block(model, "romMux", fsdk::A_MUX_BLOCK);
        kit::connect(*output, mux, 0);
        kit::connect(zeroWire, mux, 1);
        kit::connect(beyondWire, mux, fsdk::A_MUX_PORT_SELECT);
        output = &kit::out(mux);
    }
    kit::connect(*output, destination, port);
    return new Rom(romDescription, table);
}

// ------------------------------------------------------------- wrappers

Fu::Fu(const FuDescription& fud, std::string name, fsdk::Block& block, std::vector<fsdk::Wire*> outputWires,
       std::vector<fsdk::PureValueRef> inputPortNames, std::vector<fsdk::Block*> inputBlocks)
    : mFud(&fud),
      mName(std::move(name)),
      mBlock(&block),
      mInputPortNames(std::move(inputPortNames)),
      mInputBlocks(std::move(inputBlocks)),
      mOutputWires(std::move(outputWires)) {
    // An output unit is built with an empty wire list, so it passes only if its operation type has
    // no outputs. The wrapper keeps a pointer to the description, which must therefore outlive it.
    TDMSHARE_REQUIRE(static_cast<int>(mOutputWires.size()) == fud.getOpType().getNumOutputs(),
                     "m_outputWires.size() == m_fud.getOpType().getNumOutputs()");
}

Fu::~Fu() = default;

// The driver is connected to the cast in front of the unit, not to the unit itself, at the port
// name stored for that input.
void Fu::setDriving(int input, fsdk::Wire& driving) {
    TDMSHARE_REQUIRE(input >= 0, "input >= 0");
    TDMSHARE_REQUIRE(input < mFud->getOpType().getNumInputs(), "input < m_fud.getOpType().getNumInputs()");
    const auto k = static_cast<size_t>(input);
    // An InputFu is made with empty input lists, so this check stops any attempt to drive one. The
    // port names are not checked separately and must be as many as the blocks.
    TDMSHARE_REQUIRE(k < mInputBlocks.size(), "input < m_inputBlocks.size()");
    kit::connect(driving, *mInputBlocks[k], mInputPortNames[k]);
}

fsdk::Wire& Fu::getWire(int output) const {
    TDMSHARE_REQUIRE(output >= 0, "output >= 0");
    TDMSHARE_REQUIRE(output < static_cast<int>(mOutputWires.size()), "output < m_outputWires.size()");
    return *mOutputWires[static_cast<size_t>(output)];
}

InputFu::~InputFu() = default;

// Falls back to the valid output when the operation type has no packet begin output. The output
// number can index the wires directly because DefaultFuGenerator adds them in output order.
fsdk::Wire& InputFu::getPacketBeginWire() const {
    const OperationType opType = getFuDescription().getOpType();
    fsdk::Context* ctx = getBlock().getContext();
    fsdk::PureValueRef chosen = fsdk::A_WIRE_VALID.get(ctx);
    for (int i = 0; i < opType.getNumOutputs(); ++i)
        if (opType.getOutputName(i) == fsdk::A_WIRE_PACKET_BEGIN.get(ctx)) chosen = fsdk::A_WIRE_PACKET_BEGIN.get(ctx);
    return getWire(opType.getOutputNumber(chosen));
}

OutputFu::OutputFu(const FuDescription& fud, std::string name, fsdk::Block& block, std::vector<fsdk::Wire*> outputWires,
                   std::vector<fsdk::PureValueRef> inputPortNames, std::vector<fsdk::Block*> inputBlocks)
    : Fu(fud, std::move(name), block, std::move(outputWires), std::move(inputPortNames), std::move(inputBlocks)) {
    const OperationType opType = fud.getOpType();
    // The ready port is optional: its name is a parameter of the operation type, and its absence
    // means the unit has none. Callers must then leave the ready port methods alone, since both
    // check mHasReadyPort.
    const fsdk::PureValueRef key = fsdk::A_OUTPUT_READY_PORT_NAME.get(block.getContext());
    mHasReadyPort = opType.isParam(key);
    if (mHasReadyPort) mReadySignalPortName = opType.getParamValue(key);
}

OutputFu::~OutputFu() = default;

fsdk::PureValueRef OutputFu::getReadySignalPortName() const {
    TDMSHARE_REQUIRE(mHasReadyPort, "m_hasReadyPort");
    return mReadySignalPortName;
}

// Unlike setDriving, this connects straight to the unit block, with no cast between, because the
// ready port is not among the numbered inputs.
void OutputFu::setReadySignalDriving(fsdk::Wire& driving) {
    TDMSHARE_REQUIRE(mHasReadyPort, "m_hasReadyPort");
    kit::connect(driving, getBlock(), mReadySignalPortName);
}

// ----------------------------------------------------------- generators

FuGenerator::~FuGenerator() = default;

// The output block type is tested first, then the class of the description. Input units fall
// through to DefaultFuGenerator, which picks the InputFu wrapper itself. The channel count and the
// latch flag matter to output units only. The generator comes from new, so the caller has to take
// ownership.
FuGenerator* FuGeneratorFactory::newFuGenerator(const FuDescription& fud, int numChannels, bool latchOutputs) {
    if (fud.getOpType().getBlockTypeRef() == fsdk::A_OUTPUT_BLOCK.get(fsdk::ContextMgr::get()))
        return new OutputFuGenerator(fud, numChannels, latchOutputs);
    if (const auto* romUnit = dynamic_cast<const ConstRomFuDescription*>(&fud))
        return new ConstRomFuGenerator(*romUnit);
    return new DefaultFuGenerator(fud);
}

DefaultFuGenerator::DefaultFuGenerator(const FuDescription& fud)
    : FuGenerator(fud),
      mOutputNames(outputNamesOf(fud.getOpType())),
      mInputNames(inputNamesOf(fud.getOpType())),
      mOpType(fud.getOpType()) {}

DefaultFuGenerator::~DefaultFuGenerator() = default;

// Each input runs through a cast into the unit, and each output runs from the unit through a cast
// and a delay. The wires the wrapper exposes are those behind the delays.
Fu* DefaultFuGenerator::generate(fsdk::Model* model) {
    fsdk::Block& unit = unitBlock(*model, *mFud, mOpType);
    fsdk::Context* ctx = model->getContext();
    std::vector<fsdk::PureValueRef> ports;
    std::vector<fsdk::Block*> blocks;
    for (size_t i = 0; i < mInputNames.size(); ++i) {
        fsdk::Block& cast = inputCast(*model, mOpType.getInputType(static_cast<int>(i)));
        kit::connect(kit::out(cast), unit, mInputNames[i]);
        // This is the port of the cast, not of the unit: the cast takes its driver at input 0
        // whichever unit input it serves.
        ports.push_back(kit::number(0, ctx));
        blocks.push_back(&cast);
    }
    std::vector<fsdk::Wire*> outputs;
    for (size_t i = 0; i < mOutputNames.size(); ++i) {
        fsdk::Wire& result = kit::wire(unit, mOutputNames[i]);
        fsdk::Block& cast =
            kit::cast(*model, "castOutBlock", fsdk::A_CAST_MODE_REINTERP, mOpType.getOutputType(static_cast<int>(i)));
        kit::connect(result, cast, 0);
        // The delay is as long as the latency of the operation type, so a latency of 6 puts 6
        // cycles between the cast and the exposed wire.
        fsdk::Block& delay = kit::delay(*model, "delayRepresentation", mOpType.getLatency());
        kit::connect(kit::out(cast), delay, 0);
        outputs.push_back(&kit::out(delay));
    }
    if (mOpType.getBlockTypeRef() == fsdk::A_INPUT_BLOCK.get(ctx))
        return new InputFu(*mFud, textOf(*mFud), unit, outputs, {}, {});
    return new Fu(*mFud, textOf(*mFud), unit, outputs, ports, blocks);
}

ConstRomFuGenerator::ConstRomFuGenerator(const ConstRomFuDescription& fud)
    : FuGenerator(fud),
      mRomFuDescription(&fud),
      mOutputNames(outputNamesOf(fud.getOpType())),
      mInputNames(inputNamesOf(fud.getOpType())),
      mOpType(fud.getOpType()) {}

ConstRomFuGenerator::~ConstRomFuGenerator() = default;

Fu* ConstRomFuGenerator::generate(fsdk::Model* model) {
    fsdk::Context* ctx = model->getContext();
    TDMSHARE_REQUIRE(mInputNames.size() == 1, "m_inputNames.size() == 1");
    // The address is wired during generate and not later through setDriving, so the program
    // counter wire has to be set beforehand.
    TDMSHARE_REQUIRE(mProgramCounterWire != nullptr, "m_programCounterWire != NULL");
    fsdk::Block& castIn = inputCast(*model, mOpType.getInputType(0));
    kit::connect(*mProgramCounterWire, castIn, 0);
    fsdk::Wire& address = kit::out(castIn);
    TDMSHARE_REQUIRE(mOutputNames.size() == 1, "m_outputNames.size() == 1");
    // The output side is built before the ROM because createRom needs a destination to connect to.
    // The finished path is table, optional zero mux, castOut, delay.
    fsdk::Block& castOut = kit::cast(*model, "castOutBlock", fsdk::A_CAST_MODE_REINTERP, mOpType.getOutputType(0));
    fsdk::Wire& castOutWire = kit::out(castOut);
    fsdk::Block& delay = kit::delay(*model, "delayRepresentation", mOpType.getLatency());
    kit::connect(castOutWire, delay, 0);
    fsdk::Wire& output = kit::out(delay);
    fsdk::Block* romBlock = nullptr;
    mRom = createRom(*mRomFuDescription->getRomDescription(), *model, address, castOut, kit::number(0, ctx), &romBlock);
    // createRom gave the table an unsigned type of the ROM's width; here the table takes the
    // output type of the operation instead.
    kit::set(*romBlock, fsdk::A_LUT_TYPE, mOpType.getOutputType(0));
    return new Fu(*mFud, textOf(*mFud), *romBlock, {&output}, {kit::number(0, ctx)}, {&castIn});
}

OutputFuGenerator::OutputFuGenerator(const FuDescription& fud, int numChannels, bool latchOutputs)
    : FuGenerator(fud),
      mInputNames(inputNamesOf(fud.getOpType())),
      mOpType(fud.getOpType()),
      mNumChannels(numChannels),
      mLatchOutputs(latchOutputs) {}

OutputFuGenerator::~OutputFuGenerator() = default;

// Without latching, every input goes through its cast into the unit. With latching, the packet
// begin, or valid in its place, goes straight through and also steers a mux on each other input,
// which passes the value or holds the last one.
Fu* OutputFuGenerator::generate(fsdk::Model* model) {
    fsdk::Context* ctx = model->getContext();
    fsdk::Block& unit = unitBlock(*model, *mFud, mOpType);
    const fsdk::PureValueRef packetBegin = fsdk::A_PORT_PACKET_BEGIN.get(ctx);
    // Valid may stand in for the packet begin only if no input has that name. Otherwise valid is
    // handled like a data input and gets a latch mux of its own.
    bool validIsPacketBegin = true;
    for (const fsdk::PureValueRef& name : mInputNames)
        if (name == packetBegin) validIsPacketBegin = false;
    const int n = mNumChannels;
    fsdk::Wire* latchEnable = nullptr;
    // The muxes are gathered first and get their select after the loop, because the enabling input
    // may come after data inputs in the list.
    std::vector<fsdk::Block*> latchMuxes;
    std::vector<fsdk::PureValueRef> ports;
    std::vector<fsdk::Block*> blocks;
    for (size_t i = 0; i < mInputNames.size(); ++i) {
        const fsdk::PureValueRef& name = mInputNames[i];
        const fsdk::PureValueRef type = mOpType.getInputType(static_cast<int>(i));
        fsdk::Block& cast = inputCast(*model, type);
        fsdk::Wire& d = kit::out(cast);
        ports.push_back(kit::number(0, ctx));
        blocks.push_back(&cast);
        if (!mLatchOutputs) {
            kit::connect(d, unit, name);
            continue;
        }
        if (name == packetBegin) {
            if (n <= 1) {
                // With one channel the packet begin itself is the select: high passes the new
                // value, low holds.
                latchEnable = &d;
            } else {
                // Low from a packet begin for its N channels, high after.
                fsdk::Block& pastEnd = kit::delay(*model, "delayPacketBeginToPastEndBlock", n);
                kit::connect(d, pastEnd, 0);
                fsdk::Block& feedback = kit::delay(*model, "notProcessingFeedbackBlock", 1);
                fsdk::Block& feedbackCast = kit::cast(*model, "feedbackCastBlock", fsdk::A_CAST_MODE_REINTERP, type);
                kit::connect(kit::out(feedback), feedbackCast, 0);
                fsdk::Block& nor1 = kit::block(*model, "nor1Block", fsdk::A_NOR_BLOCK);
                kit::connect(kit::out(pastEnd), nor1, 0);
                kit::connect(kit::out(feedbackCast), nor1, 1);
                fsdk::Block& nor2 = kit::block(*model, "nor2Block", fsdk::A_NOR_BLOCK);
                kit::connect(d, nor2, 0);
                kit::connect(kit::out(nor1), nor2, 1);
                latchEnable = &kit::out(nor2);
                // The loop is closed last, since nor2 depends on nor1 and nor1 on the delayed
                // nor2. The delay keeps it from being a combinational loop.
                kit::connect(*latchEnable, feedback, 0);
            }
            kit::connect(d, unit, name);
        } else if (validIsPacketBegin && name == fsdk::A_PORT_VALID.get(ctx)) {
            // Valid is accepted as the enable for a single channel only; latching several channels
            // needs a packet begin input.
            TDMSHARE_REQUIRE(n == 1, "m_numChannels == 1");
            latchEnable = &d;
            kit::connect(d, unit, name);
        } else {
            // The data port passes the input, the hold port the value of the
            // cycle before.
            const int dataPort = n <= 1 ? 1 : 0;
            fsdk::Block& mux = kit::block(*model, "latchMuxBlock", fsdk::A_MUX_BLOCK);
            kit::connect(d, mux, dataPort);
            fsdk::Wire& held = kit::out(mux);
            kit::connect(held, unit, name);
            fsdk::Block& delay = kit::delay(*model, "latchDelayBlock", 1);
            // The delay is fed from behind the mux, so a held value goes round again every cycle
            // and lasts until the select changes.
            kit::connect(held, delay, 0);
            fsdk::Block& holdCast = kit::cast(*model, "latchCastBlock", fsdk::A_CAST_MODE_REINTERP, type);
            kit::connect(kit::out(delay), holdCast, 0);
            kit::connect(kit::out(holdCast), mux, 1 - dataPort);
            latchMuxes.push_back(&mux);
        }
    }
    if (mLatchOutputs) {
        // Latching needs a packet begin or a valid input; with neither, the muxes would have no
        // select.
        TDMSHARE_REQUIRE(latchEnable != nullptr, "latchEnables != NULL");
        for (fsdk::Block* mux : latchMuxes) kit::connect(*latchEnable, *mux, fsdk::A_MUX_PORT_SELECT);
    }
    return new OutputFu(*mFud, textOf(*mFud), unit, {}, ports, blocks);
}

}  // namespace folder
