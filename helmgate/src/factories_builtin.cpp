// Factories of Simulink's own blocks.
#include "check.h"
#include "factory.h"

#include <sfuncbase/blocks.h>
#include <sfuncbase/params.h>

#include <unitcore/messages.h>

#include <string>

namespace {

// Builds the internal block for a Simulink block type, from the name, path, parent and parameters
// carried by the TBlockFactory. builtinFactories() is the way in: it maps type names to creators,
// and a creator hands the new block to its caller as a unique_ptr. Some creators also leave raw
// pointers to that block with the parent subsystem or in f.context, so the caller has to keep the
// block alive while those are in use. Results other than the block travel back as flags on the
// factory, toFront and skipPorts. The port creators look up ports on the parent, which must
// therefore have them before its inner blocks are created.
std::unique_ptr<TBlock> triggerPort(TBlockFactory& f) {
    f.toFront = true;
    return std::make_unique<TBlackBox>(f.baseName, f.control, TBlock::BLACK_BOX, f.parent, f.path, f.typeName);
}

std::unique_ptr<TBlock> mux(TBlockFactory& f) {
    auto block = std::make_unique<TSimulinkMuxBlock>(f.baseName, f.control, TBlock::ROUTING, f.parent, f.path);
    const int inputs = static_cast<int>(getDoubleParam(f.params.get(), "Inputs"));
    // Ports are named by letter in order: Inputs = 3 gives "a", "b" and "c".
    for (int k = 0; k < inputs; ++k) block->addInputPort(std::string(1, static_cast<char>('a' + k)));
    return block;
}

std::unique_ptr<TBlock> demux(TBlockFactory& f) {
    auto block = std::make_unique<TSimulinkDemuxBlock>(f.baseName, f.control, TBlock::ROUTING, f.parent, f.path);
    const std::vector<double> outputs = getArrayParam(f.params.get(), "Outputs");
    // Outputs is either a port count or a list with one entry per port. The scalar 4 gives four
    // ports, while [2 3] has two elements and gives two. An empty value gives none.
    const int count = outputs.size() > 1 ? static_cast<int>(outputs.size())
                      : outputs.empty()  ? 0
                                         : static_cast<int>(outputs.front());
    // The names are a letter followed by "0", so two outputs become "a0" and "b0".
    for (int k = 0; k < count; ++k) block->addOutputPort(std::string(1, static_cast<char>('a' + k)) + "0");
    return block;
}

// Creates the sending end of a tag. A local or global tag is registered with the parent at once,
// whereas a scoped one is only queued in the context together with its parent and block.
std::unique_ptr<TBlock> gotoBlock(TBlockFactory& f) {
    const std::string visibility = getStringParam(f.params.get(), "TagVisibility");
    int v = TLinkBlock::LOCAL;
    if (visibility == "global")
        v = TLinkBlock::GLOBAL;
    else if (visibility == "scoped")
        v = TLinkBlock::SCOPED;
    else
        HG_CHECK(visibility == "local", "strcmp(tagVis, \"local\") == 0");
    const std::string tag = getStringParam(f.params.get(), "GotoTag");
    auto block = std::make_unique<TLinkBlock>(f.baseName, f.control, TLinkBlock::GOTO, v, tag, f.path, f.parent);
    // The net is made here, with the block, so that the output "q" has one from the start.
    block->addOutputPort("q")->makeNet();
    if (v == TLinkBlock::SCOPED)
        f.context->scopedGotos.push_back({f.parent, tag, block.get()});
    else
        f.parent->RegisterGoto(tag, v, block.get());
    return block;
}

// Ties a port block inside a subsystem to the matching port on the subsystem's outside. The result
// is null for a port at the top level, so callers must accept a creator that makes no block.
std::unique_ptr<TBlock> portBlock(TBlockFactory& f, bool isInport) {
    const auto& ports = isInport ? f.parent->inputs() : f.parent->outputs();
    // Only a parent that has no parent itself and no ports in this direction counts as the top
    // level. A nested subsystem without ports goes on and fails the range check below.
    if (ports.empty() && !f.parent->getParent()) {
        FENBA_showWarningMessage("IGNORING_PORT_AT_TOP_LEVEL", {{"portname", f.path}});
        f.skipPorts = true;
        return nullptr;
    }
    const int number = getIntParamNoEval(f.params.get(), "Port");
    auto block = std::make_unique<TPortBlock>(f.baseName, f.control, f.typeName, number, isInport, f.path, f.parent);
    // Port numbers start at 1 and the list at 0: with two ports, 1 and 2 pass and select entries 0
    // and 1, while 0 and 3 fail. The check has to come before the indexing.
    HG_CHECK(number >= 1 && static_cast<std::size_t>(number - 1) < ports.size(), "portNum - 1 < ports.size()");
    TPort* outer = ports[static_cast<std::size_t>(number - 1)].get();
    // The outer port takes over the name of the inner block.
    outer->setName(block->get_name());
    outer->setDrivingBlock(block.get());
    // Seen from inside, the direction turns round: an Inport feeds the subsystem's contents
    // through an output, and an Outport collects through an input.
    isInport ? block->addOutputPort(block->get_name()) : block->addInputPort(block->get_name());
    if (f.parent->getInterfaceKind() != TSubSystemBlock::NO_INTERFACE)
        outer->setTag(getStringParam(f.params.get(), "Tag"));
    return block;
}

// Binds the enable block to the parent's "_enable_port" input, which must already exist. The two
// unsupported settings only produce warnings, and the block is built regardless of them.
std::unique_ptr<TBlock> enablePort(TBlockFactory& f) {
    const std::map<std::string, std::string> subsystem{{"subsystemname", f.parent->get_name()}};
    if (getStringParam(f.params.get(), "StatesWhenEnabling") == "reset")
        FENBA_showWarningMessage("ENABLE_BLOCK_HAS_STATESWHENENABLING_SET", subsystem);
    if (getStringParam(f.params.get(), "ShowOutputPort") == "on")
        FENBA_showWarningMessage("ENABLE_BLOCK_HAS_SHOWOUTPUTPORT_SET", subsystem);
    TPort* port = f.parent->getInputPort("_enable_port");
    HG_CHECK(port, "port");
    port->setName(f.baseName);
    auto block = std::make_unique<TEnablePort>(f.baseName, f.control, f.typeName, port->getNumber(), f.path, f.parent);
    TPort* out = block->addOutputPort("ena_out");
    // The enable is a single one-bit signal, and both sides are set to that: the block's output
    // here and the parent's port further down.
    out->setWidth(1);
    out->setBitWidth(1);
    out->makeNet();
    f.toFront = true;
    f.parent->setHasEnablePort(true);
    port->setDrivingBlock(block.get());
    port->setWidth(1);
    port->setBitWidth(1);
    return block;
}

// The two complex-conversion blocks: a sample time of their own is only
// warned about; any other split than real and imaginary parts is refused.
template <class Block>
BlockCreator complexConversion(const char* modeParameter, const char* sampleTimeKey, const char* unsupportedKey) {
    // The lambda copies the three pointers, not the text, so the arguments must outlive the
    // returned creator. String literals, as used in the table below, do.
    return [=](TBlockFactory& f) -> std::unique_ptr<TBlock> {
        const std::map<std::string, std::string> name{{"blockname", f.baseName}};
        // In Simulink a sample time of -1 means inherited; any other text counts as a sample time
        // of the block's own.
        if (getStringParam(f.params.get(), "SampleTime") != "-1") FENBA_showWarningMessage(sampleTimeKey, name);
        if (getStringParam(f.params.get(), modeParameter) != "Real and imag")
            FENBA_showErrorMessage(unsupportedKey, name);
        return std::make_unique<Block>(f.baseName, f.control, f.path, f.parent);
    };
}

}  // namespace

std::map<std::string, BlockCreator> builtinFactories() {
    return {
        {"TriggerPort", triggerPort},
        {"BusCreator",
         [](TBlockFactory& f) {
             return std::make_unique<TSimulinkBusCreatorBlock>(f.baseName, f.control, TBlock::ROUTING, f.parent,
                                                               f.path);
         }},
        {"BusSelector",
         [](TBlockFactory& f) {
             return std::make_unique<TSimulinkBusSelectorBlock>(f.baseName, f.control, f.path, f.parent);
         }},
        {"Terminator",
         [](TBlockFactory& f) {
             auto block =
                 std::make_unique<TTerminatorBlock>(f.baseName, f.control, TBlock::TERMINATOR, f.parent, f.path);
             // The terminator is still created, but marked as ignored.
             block->setIgnored(true);
             return block;
         }},
        {"Mux", mux},
        {"Demux", demux},
        {"From",
         [](TBlockFactory& f) {
             // The From end is made as LOCAL whatever the visibility of its Goto, since only the
             // tag is read here.
             return std::make_unique<TLinkBlock>(f.baseName, f.control, TLinkBlock::FROM, TLinkBlock::LOCAL,
                                                 getStringParam(f.params.get(), "GotoTag"), f.path, f.parent);
         }},
        {"GotoTagVisibility",
         [](TBlockFactory& f) {
             const std::string tag = getStringParam(f.params.get(), "GotoTag");
             // Registers the scoped tag with a null block: this block declares where the tag is
             // visible and is not its source.
             f.parent->RegisterGoto(tag, TLinkBlock::SCOPED, nullptr);
             return std::make_unique<TLinkBlock>(f.baseName, f.control, TLinkBlock::TAG_VISIBILITY, TLinkBlock::SCOPED,
                                                 tag, f.path, f.parent);
         }},
        {"Goto", gotoBlock},
        {"Inport", [](TBlockFactory& f) { return portBlock(f, true); }},
        {"Outport", [](TBlockFactory& f) { return portBlock(f, false); }},
        {"EnablePort", enablePort},
        {"RealImagToComplex",
         complexConversion<TSimulinkRealImagToComplexBlock>("Input", "REAL_IMAG_TO_COMPLEX_NON_INHERITED_SAMPLE_TIME",
                                                            "REAL_IMAG_TO_COMPLEX_UNSUPPORTED_INPUT")},
        {"ComplexToRealImag",
         complexConversion<TSimulinkComplexToRealImagBlock>("Output", "COMPLEX_TO_REAL_IMAG_NON_INHERITED_SAMPLE_TIME",
                                                            "COMPLEX_TO_REAL_IMAG_UNSUPPORTED_INPUT")},
        {"Selector",
         [](TBlockFactory& f) -> std::unique_ptr<TBlock> {
             // Unlike the complex conversions above, a Selector with its own sample time is
             // reported as an error.
             if (getStringParam(f.params.get(), "SampleTime") != "-1")
                 FENBA_showErrorMessage("SELECTOR_NON_INHERITED_SAMPLE_TIME", {{"blockname", f.baseName}});
             return std::make_unique<TSelectorBlock>(f.baseName, f.control, f.path, f.parent);
         }},
    };
}
