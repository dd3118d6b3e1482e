// Factories of the memory-mapped bus and of the external memory, and the
// commands that pair an external memory with its read and write ports.
#include "check.h"
#include "factory.h"

#include <sfuncbase/blocks.h>
#include <sfuncbase/params.h>

#include <unitcore/messages.h>

#include <fsdk/busblocks_names.h>

#include <boost/lexical_cast.hpp>

#include "mex.h"

#include <string>

namespace {

// Creates the blocks of the memory-mapped bus and of the external memory, and joins each memory to
// its ports in a second step. A port may be created before its memory, so the creators only record
// themselves in context.commands, under the shared identifier. Once the blocks exist,
// runBlockCommands() goes through these records and either links a memory to its ports or reports
// the half that is absent. The records hold raw pointers, so the blocks must still be alive at
// that point. The static casts in link() rely on externalMemory() alone adding sources and on the
// read and write creators alone adding destinations.
class ExternalMemoryCommand : public TBlockCommand {
public:
    void link() override {
        auto* memory = static_cast<TDDRMemBlock*>(getSource());
        for (TBlock* block : getDestinations()) {
            auto* port = static_cast<TDDRMemPortBlock*>(block);
            port->setMemory(memory);
            port->setPortId(memory->GetNewID());
        }
    }
    // A command comes into being when a source or a destination is added, so one without a source
    // has at least one destination. The message names the first of them.
    void noSrc() override {
        HG_CHECK(!getDestinations().empty(), "!dst.empty()");
        FENBA_showErrorMessage("NO_MATCHING_MEMORY", {{"memoryname", getDestinations().front()->get_name()}});
    }
    void duplicateSrc() override { FENBA_showErrorMessage("MULTIPLE_MEMORIES_WITH_SAME_ID"); }
};

// Finds the command for an identifier and block type, and creates it on first use, so it does not
// matter whether the memory or a port arrives first.
ExternalMemoryCommand& commandFor(CreationContext& context, int identifier, int blockType) {
    // Indexing inserts an empty pointer for a new key, which the next line fills.
    std::unique_ptr<TBlockCommand>& held = context.commands[{std::to_string(identifier), blockType}];
    if (!held) held = std::make_unique<ExternalMemoryCommand>();
    auto* command = dynamic_cast<ExternalMemoryCommand*>(held.get());
    HG_CHECK(command, "command != NULL");
    return *command;
}

void AddCommandSource(CreationContext& context, int identifier, TBlock* block) {
    // The key uses the block's own type, while ports pass TBlock::EXTERNAL_MEMORY. The two meet in
    // one command only if the memory block reports that same type.
    ExternalMemoryCommand& command = commandFor(context, identifier, block->getBlockType());
    // The test has to precede setSource(), after which the earlier memory could no longer be
    // noticed.
    if (command.getSource()) command.duplicateSrc();
    command.setSource(block);
}

void AddCommandDest(CreationContext& context, int identifier, int blockType, TBlock* block) {
    commandFor(context, identifier, blockType).addDestination(block);
}

void debugRegister(const char* kind, const TBlockFactory& f, const std::string& name, int address, int msb, int lsb,
                   const std::string& mode) {
    if (!g_debug) return;
    mexPrintf("RegName = '%s'\n", name.c_str());
    mexPrintf("%s:%s addr=%d, msb=%d, lsb=%d, mode=%s\n", kind, f.path.c_str(), address, msb, lsb, mode.c_str());
}

// Serves both RegField and RegBit. A single bit has no reg_msb to read, so its lsb is used for
// both ends: reg_lsb = 5 gives the range 5 to 5.
std::unique_ptr<TBlock> regField(TBlockFactory& f, bool oneBit) {
    const mxArray* p = f.params.get();
    const std::string name = getStringParam(p, "reg_name");
    const int lsb = getIntParam(p, "reg_lsb");
    const int msb = oneBit ? lsb : getIntParam(p, "reg_msb");
    const int address = getIntParam(p, "reg_addr");
    const std::string mode = getStringParam(p, "reg_rwmode");
    debugRegister(oneBit ? "RegBit(RegField)" : "RegField", f, name, address, msb, lsb, mode);
    return std::make_unique<TInputRegisterBlock>(f.baseName, f.control, name, address, msb, lsb, mode,
                                                 getStringParam(p, "reg_desc"), getDoubleParam(p, "reg_init"), f.path,
                                                 f.parent);
}

// An output register has a fixed mode of "Read" and an initial value of 0.0; neither is taken from
// the parameters.
std::unique_ptr<TBlock> regOut(TBlockFactory& f) {
    const mxArray* p = f.params.get();
    const std::string name = getStringParam(p, "reg_name");
    const int msb = getIntParam(p, "reg_msb");
    const int lsb = getIntParam(p, "reg_lsb");
    const int address = getIntParam(p, "reg_addr");
    debugRegister("RegOut", f, name, address, msb, lsb, "Read");
    return std::make_unique<TOutputRegisterBlock>(f.baseName, f.control, name, address, msb, lsb, "Read",
                                                  getStringParam(p, "reg_desc"), 0.0, f.path, f.parent);
}

std::unique_ptr<TBlock> busSlave(TBlockFactory& f) {
    const mxArray* p = f.params.get();
    const std::string name = getStringParam(p, "mem_name");
    const int length = getIntParam(p, "mem_length");
    const int address = getIntParam(p, "mem_addr");
    const std::string mode = getStringParam(p, "mem_rwmode");
    if (g_debug) {
        mexPrintf("MemName = '%s'\n", name.c_str());
        mexPrintf("BusSlave:%s addr=%d, len=%d, mode=%s\n", f.path.c_str(), address, length, mode.c_str());
    }
    return std::make_unique<TBusSlaveBlock>(f.baseName, f.control, name, address, length, mode,
                                            getStringParam(p, "mem_desc"), f.path, f.parent);
}

// Works out the data width first, since the block is given a bit range and not a width.
std::unique_ptr<TBlock> sharedMem(TBlockFactory& f) {
    const mxArray* p = f.params.get();
    std::vector<double> addresses = getArrayParam(p, "mem_addr");
    const std::string mode = getStringParam(p, "mem_rwmode");
    const std::string description = getStringParam(p, "mem_desc");
    const bool initialise = getBoolParamNoEval(p, "mem_init");
    std::vector<double> data = getArrayParam(p, "mem_data");
    int width = 0;
    const mexhost::ArrayPtr typeMode = getParam(p, "mem_mode", false);
    // Modes 1 and 2 stand for fixed widths. Mode 0 leaves the width to the mem_type parameter,
    // which is resolved only in that case.
    switch (getTypeMode(typeMode.get())) {
        case 1:
            width = 32;
            break;
        case 2:
            width = 64;
            break;
        case 0: {
            const mexhost::ArrayPtr type = resolveBeyondChar(f.path, "mem_type");
            const fsdk::NumTypeSpec spec = getTypeInfo(type.get(), nullptr, f.path, "mem_type");
            // Floating-point and fixed-point types keep their total width in different members of
            // the spec.
            width = spec.isFloat() ? spec.floatBits() : spec.fixedBits();
            break;
        }
        default:
            HG_CHECK(false, "Code should be unreachable");
    }
    if (g_debug) {
        mexPrintf("MemName = '%s'\n", f.baseName.c_str());
        mexPrintf("SharedMem %s: addrlen=%d, mode=%s\n", f.path.c_str(), static_cast<int>(addresses.size()),
                  mode.c_str());
    }
    // The range runs from width - 1 down to 0, so a width of 32 becomes msb 31 and lsb 0. The
    // address and data vectors are moved and must not be used after this; the debug print above
    // still needs the address count.
    return std::make_unique<TSharedMemBlock>(f.baseName, f.control, std::move(addresses), width - 1, 0, mode,
                                             description, std::move(data), initialise, f.path, f.parent);
}

std::unique_ptr<TBlock> busStimulus(TBlockFactory& f) {
    const bool hasReadEnable = getBoolParamNoEval(f.params.get(), "hasreaden");
    auto block = std::make_unique<TBusStimulusBlock>(f.baseName, f.control, f.path, f.parent, hasReadEnable);
    for (const char* name : {"a", "wd", "we"}) block->addInputPort(name);
    // The read enable is added after the other inputs, so their order is the same with or without
    // it.
    if (hasReadEnable) block->addInputPort("re");
    block->addOutputPort("rd");
    block->addOutputPort("rv");
    // Counts the stimulus blocks of the whole design in the shared context.
    ++f.context->busStimulusBlocks;
    return block;
}

// The counterpart of the stimulus block: what is an input there, such as the address and write
// data, is an output here, and the read data comes back in.
std::unique_ptr<TBlock> busStimulusFileReader(TBlockFactory& f) {
    const mxArray* p = f.params.get();
    const bool hasReadEnable = getBoolParamNoEval(p, "hasreaden");
    auto block = std::make_unique<TBusStimulusFileReaderBlock>(
        f.baseName, f.control, f.path, f.parent, getStringParam(p, "filename"), getStringParam(p, "logfilename"),
        getBoolParamNoEval(p, "enabled"), hasReadEnable);
    block->addInputPort("readdata");
    block->addInputPort("readvalid");
    for (const char* name : {"space", "address", "writedata", "we"}) block->addOutputPort(name);
    // The optional "re" sits in the middle of the outputs, so the four added after it come one
    // place later when it is present.
    if (hasReadEnable) block->addOutputPort("re");
    for (const char* name : {"readexpected", "mask", "checkstrobe", "endofstimulus"}) block->addOutputPort(name);
    return block;
}

// Creates the memory, fills in its contents and timing, and registers it as the source its ports
// will be linked to.
std::unique_ptr<TBlock> externalMemory(TBlockFactory& f) {
    const mxArray* p = f.params.get();
    const int identifier = getIntParam(p, "identifier");
    const int busWordSize = getIntParam(p, "word_size");
    // Both word sizes are divided by 8 for the block, and the checks make those divisions exact:
    // 64 becomes 8, while 12 is refused.
    HG_CHECK(busWordSize % 8 == 0, "busWordSize % 8 == 0");
    const int memWordSize = getIntParam(p, "memory_word_size");
    HG_CHECK(memWordSize % 8 == 0, "memWordSize % 8 == 0");
    auto block = std::make_unique<TDDRMemBlock>(f.baseName, f.control, f.path, f.parent, identifier, busWordSize / 8,
                                                memWordSize / 8, getIntParam(p, "rows"), getIntParam(p, "cols"),
                                                getIntParam(p, "banks"));
    const mexhost::ArrayPtr data = resolveBeyondChar(f.path, "init_data");
    std::vector<double> contents;
    // Only a double array is copied, since mxGetPr() is read as doubles. With no array, or one of
    // another type, the contents stay empty.
    if (data && mxIsDouble(data.get()))
        contents.assign(mxGetPr(data.get()), mxGetPr(data.get()) + mxGetNumberOfElements(data.get()));
    block->SetContents(getIntParam(p, "start_address"), std::move(contents));
    const std::string readyLow = getStringParam(p, "ready_low_time");
    // The time is passed on in tenths, cut to a whole number: "2.5" becomes 25 and "0.25" becomes
    // 2. Text that is neither "off" nor a number makes lexical_cast throw.
    block->SetMaxBusyTime(readyLow == "off" ? 0 : static_cast<int>(boost::lexical_cast<double>(readyLow) * 10));
    // The file name, address and size of the dump are read only when dumping is enabled.
    if (getBoolParamNoEval(p, "dump_content_enabled"))
        block->EnableDump(getStringParam(p, "dump_file_name"), getIntParam(p, "dump_address"),
                          getIntParam(p, "dump_size"));
    AddCommandSource(*f.context, identifier, block.get());
    return block;
}

// A burst count of "off" means 1, which the callers take as no burst port. Other text must be a
// plain integer: "8" gives 8, but "8.0" makes lexical_cast throw.
int maxBurstOf(const mxArray* p) {
    const std::string text = getStringParam(p, "max_burst_count");
    return text == "off" ? 1 : boost::lexical_cast<int>(text);
}

// Read and write ports share one list of names.
void registerMemoryPort(TBlockFactory& f, int identifier, TBlock* block) {
    AddCommandDest(*f.context, identifier, TBlock::EXTERNAL_MEMORY, block);
    // Names are compared across the ports of all memories, whatever their identifier.
    for (TBlock* earlier : f.context->memoryPorts)
        if (earlier->get_name() == block->get_name())
            FENBA_showErrorMessage(
                "MULTIPLE_MEMORY_PORTS_WITH_SAME_NAME",
                {{"name", block->get_name()}, {"block1", block->getPath()}, {"block2", earlier->getPath()}});
    // Added after the loop, so that the block is not compared with itself.
    f.context->memoryPorts.push_back(block);
}

std::unique_ptr<TBlock> memoryRead(TBlockFactory& f) {
    const mxArray* p = f.params.get();
    const int identifier = getIntParam(p, "identifier");
    const int burst = maxBurstOf(p);
    auto block = std::make_unique<TDDRMemReadBlock>(f.baseName, f.control, f.path, f.parent, identifier, burst);
    block->addInputPort(fsdk::A_EXTMEM_PORT_READ.getString());
    block->addInputPort(fsdk::A_EXTMEM_PORT_ADDRESS.getString());
    // The burst count input exists only for bursts longer than one word, and is added last so that
    // it does not move the others.
    if (burst > 1) block->addInputPort(fsdk::A_EXTMEM_PORT_BURSTCOUNT.getString());
    block->addOutputPort(fsdk::A_EXTMEM_WIRE_VALID.getString());
    block->addOutputPort(fsdk::A_EXTMEM_WIRE_READY.getString());
    block->addOutputPort(fsdk::A_EXTMEM_WIRE_DATA.getString());
    registerMemoryPort(f, identifier, block.get());
    return block;
}

std::unique_ptr<TBlock> memoryWrite(TBlockFactory& f) {
    const mxArray* p = f.params.get();
    const int identifier = getIntParam(p, "identifier");
    const bool byteEnables = getBoolParamNoEval(p, "byte_enables");
    const int burst = maxBurstOf(p);
    auto block =
        std::make_unique<TDDRMemWriteBlock>(f.baseName, f.control, f.path, f.parent, identifier, byteEnables, burst);
    block->addInputPort(fsdk::A_EXTMEM_PORT_WRITE.getString());
    block->addInputPort(fsdk::A_EXTMEM_PORT_ADDRESS.getString());
    block->addInputPort(fsdk::A_EXTMEM_PORT_DATA.getString());
    // The two optional inputs are independent; when both are present, the byte enable comes before
    // the burst count.
    if (byteEnables) block->addInputPort(fsdk::A_EXTMEM_PORT_BYTEENABLE.getString());
    if (burst > 1) block->addInputPort(fsdk::A_EXTMEM_PORT_BURSTCOUNT.getString());
    block->addOutputPort(fsdk::A_EXTMEM_WIRE_READY.getString());
    registerMemoryPort(f, identifier, block.get());
    return block;
}

}  // namespace

// RegField and RegBit share one creator and differ only in the flag. The keys contain spaces where
// the block types do and have to match them exactly.
std::map<std::string, BlockCreator> busFactories() {
    return {
        {"RegField", [](TBlockFactory& f) { return regField(f, false); }},
        {"RegBit", [](TBlockFactory& f) { return regField(f, true); }},
        {"RegOut", regOut},
        {"BusSlave", busSlave},
        {"SharedMem", sharedMem},
        {"BusStimulus", busStimulus},
        {"BusStimulusFileReader", busStimulusFileReader},
        {"External Memory", externalMemory},
        {"Memory Read", memoryRead},
        {"Memory Write", memoryWrite},
    };
}

// Call this once the design's blocks have been created: earlier, a memory whose ports are still to
// come would look unconnected. A command without a source reports an error, one with a source but
// no destinations goes to the inherited noDst(), and a complete one is linked.
void runBlockCommands(CreationContext& context) {
    for (auto& [key, command] : context.commands) {
        if (!command->getSource())
            command->noSrc();
        else if (command->getDestinations().empty())
            command->noDst();
        else
            command->link();
    }
}
