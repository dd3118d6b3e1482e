// The test's walk of the block table.
#include "treedriver.h"

#include <sfuncbase/blocks.h>
#include <sfuncbase/params.h>
#include <sfuncbase/primblock.h>

#include <unitcore/device.h>
#include <unitcore/helpers.h>

#include "mex.h"

#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Ends in a space, so the comparisons below add only the block's own part of the mask type.
const std::string kProduct = "Fennick Advanced Blockset ";

// Gives the text of a character array, and "" for null or any other kind of array, so callers can
// read optional fields without testing them first.
std::string text(const mxArray* a) {
    // The converted string is allocated by the MEX library and has to go back through mxFree,
    // which the pointer does on every way out.
    std::unique_ptr<char, decltype(&mxFree)> t(a && mxIsChar(a) ? mxArrayToString(a) : nullptr, &mxFree);
    return t ? t.get() : "";
}

// Calls a MATLAB function for one result, with one argument or, when argument is null, with none.
// A failed call becomes an exception, so a null result is not passed on.
mxArray* call(const char* function, mxArray* argument) {
    mxArray* result = nullptr;
    if (mexCallMATLAB(1, &result, argument ? 1 : 0, argument ? &argument : nullptr, function) != 0)
        throw std::runtime_error(std::string(function) + " failed");
    return result;
}

// Reads a cell array as rows and columns. It does not own the cells, so the array has to outlive
// the table.
class Table {
public:
    explicit Table(const mxArray* cells) : mCells(cells), mRows(mxGetM(cells)) {}
    std::size_t rows() const { return mRows; }
    // Cells lie column by column: with 10 rows, row 2 of column 9 is element 2 + 9 * 10 = 92.
    const mxArray* at(std::size_t r, std::size_t c) const { return mxGetCell(mCells, r + c * mRows); }
    std::string textAt(std::size_t r, std::size_t c) const { return text(at(r, c)); }

private:
    const mxArray* mCells;
    std::size_t mRows;
};

// The type a compiled type name gives the port.
void setPortType(TPort& port, const std::string& name) {
    // parseTypeName would also accept this name, but only as an unsigned number of one bit;
    // setBoolean is what keeps the port marked as boolean.
    if (name == "boolean") {
        port.setBoolean(true);
        port.setBitWidth(1);
        return;
    }
    port.setNumberType(parseTypeName(name));
}

// Ports from the compiled columns: the names the factory gave first, then
// unnamed ones ("i%d"/"o%d" on ignored blocks) up to the compiled count.
void addCompiledPorts(TBlock& block, const Table& table, std::size_t row, bool hasEnable, int extraPorts) {
    // Inputs are finished before outputs. Columns 9, 10 and 11 hold structures with the widths,
    // type names and complexity, each split into "Inport" and "Outport".
    for (bool input : {true, false}) {
        const char* field = input ? "Inport" : "Outport";
        const mxArray* widths = mxGetField(table.at(row, 9), 0, field);
        const mxArray* types = mxGetField(table.at(row, 10), 0, field);
        const mxArray* complexity = mxGetField(table.at(row, 11), 0, field);
        const std::size_t n = mxGetNumberOfElements(widths);
        auto& ports = input ? block.inputs() : block.outputs();
        // ports refers to the block's own list, so each port added here brings the loop closer to
        // its end. An Add that already has d0 and d1 gets no more for two compiled inputs, while
        // an ignored block starts at "i0".
        while (ports.size() < n) {
            const std::string name = block.isIgnored() ? (input ? "i" : "o") + std::to_string(ports.size()) : "";
            input ? block.addInputPort(name) : block.addOutputPort(name);
        }
        // Comes after the compiled inputs so that their positions stay as they are. The name is a
        // placeholder: make() looks for it when it reaches the EnablePort block inside and then
        // renames the port.
        if (input && hasEnable) block.addInputPort("_enable_port")->setEnablePort(true);
        for (int k = 0; input && k < extraPorts; ++k) block.addInputPort("_mystery_port_" + std::to_string(k));
        // Only the first n ports get compiled types. The enable port added above lies beyond them
        // and gets its width in make().
        for (std::size_t k = 0; k < n; ++k) {
            ports[k]->setWidth(static_cast<int>(mxGetPr(widths)[k]));
            setPortType(*ports[k], text(mxGetCell(types, k)));
            ports[k]->setComplex(mxGetPr(complexity)[k] != 0);
        }
    }
}

// What has to be remembered from one row of the table to the next while the tree is built.
struct Walk {
    explicit Walk(CControl& c) : control(c) {}

    CControl& control;
    // Set by the row of the diagram itself and read for the rows after it; the control owns the
    // block.
    TSubSystemBlock* top = nullptr;
    // Scoped gotos with the subsystem each stands in, kept until every block exists and registered
    // then. Neither pointer owns its block.
    std::vector<std::pair<TSubSystemBlock*, TLinkBlock*>> scopedGotos;

    // Makes the block for one row without putting it into its parent. fixedPorts is set for blocks
    // that must not get compiled ports and is otherwise left alone, so the caller has to start it
    // as false.
    std::unique_ptr<TBlock> make(const std::string& path, const std::string& blockType, const std::string& maskType,
                                 const std::string& primitive, TSubSystemBlock* parent, bool hasEnable,
                                 bool& fixedPorts);
    std::unique_ptr<TBlock> makeSubsystem(const std::string& path, const std::string& maskType, TSubSystemBlock* parent,
                                          bool hasEnable, bool& fixedPorts);
    std::unique_ptr<TBlock> makePortBlock(const std::string& path, bool isInport, TSubSystemBlock* parent);
    std::unique_ptr<TBlock> makeLink(const std::string& path, const std::string& blockType, TSubSystemBlock* parent);
    void wire(const Table& table, const std::unordered_map<double, std::string>& paths);
};

std::unique_ptr<TBlock> Walk::makeSubsystem(const std::string& path, const std::string& maskType,
                                            TSubSystemBlock* parent, bool hasEnable, bool& fixedPorts) {
    const std::string name = TBlock::getBaseName(path);
    if (maskType == kProduct + "Signals Block") {
        const double freq = getDoubleParamFromPath(path, "freq");
        // With this off, busfreq is not read at all and the bus gets the system's frequency.
        const bool ownBusClock = caseInsensitiveEquals(getStringParamFromPath(path, "enbusclock"), "on");
        fixedPorts = true;
        // The reset counts as active high unless the dialog says "Low", in whatever case, so an
        // unexpected text also means high.
        return std::make_unique<TSignalsBlock>(
            name, &control, path, getStringParamFromPath(path, "clk"), freq, getDoubleParamFromPath(path, "margin"),
            getStringParamFromPath(path, "rst"),
            !caseInsensitiveEquals(getStringParamFromPath(path, "rstactive"), "Low"),
            getStringParamFromPath(path, "bus"), ownBusClock,
            ownBusClock ? getDoubleParamFromPath(path, "busfreq") : freq,
            caseInsensitiveEquals(getStringParamFromPath(path, "bussync"), "on"), parent);
    }
    if (maskType == kProduct + "ALU Folding") {
        fixedPorts = true;
        // The last argument is true only for the exact text "Data rate"; unlike the on and off
        // settings of the Signals block, this comparison minds the case.
        return std::make_unique<TFoldingBlock>(
            name, &control, path, parent, getDoubleParamFromPath(path, "sampleRate"),
            getDoubleParamFromPath(path, "numChannels"), getDoubleParamFromPath(path, "maxLatency"),
            getStringParamFromPath(path, "inputFormat"), getStringParamFromPath(path, "outputFormat"),
            getBoolParamFromPath(path, "latchOutputs"), getBoolParamFromPath(path, "originalRate"),
            getStringParamFromPath(path, "genModelFileName"), getBoolParamFromPath(path, "hasIdleState"),
            getStringParamFromPath(path, "simRate") == "Data rate");
    }
    if (maskType == kProduct + "Device Block") {
        fixedPorts = true;
        // The device is looked up first because the block takes it when it is constructed.
        Device* device = DeviceFactory::GetDevice(
            getStringParamFromPath(path, "family"), getStringParamFromPath(path, "deviceMember"),
            getStringParamFromPath(path, "speed"), getStringParamFromPath(path, "device"), true);
        return std::make_unique<TDeviceBlock>(name, &control, path, device, parent);
    }
    // Any other mask type, or none, makes a plain subsystem whose contents follow in later rows.
    return std::make_unique<TSubSystemBlock>(name, &control, path, parent, hasEnable);
}

// Makes an Inport or Outport and ties it to the port of the surrounding subsystem that it stands
// for, which takes the block's name and has it as its driving block.
std::unique_ptr<TBlock> Walk::makePortBlock(const std::string& path, bool isInport, TSubSystemBlock* parent) {
    mexhost::ArrayPtr params(mxCreateString(path.c_str()));
    const int number = getIntParamNoEval(params.get(), "Port");
    auto block = std::make_unique<TPortBlock>(TBlock::getBaseName(path), &control, isInport ? "Inport" : "Outport",
                                              number, isInport, path, parent);
    // Port numbers count from 1, so Port 2 is element 1. The parent's ports must exist by now,
    // since at() throws otherwise; they do because the parent's row was finished before this one.
    TPort* outer = (isInport ? parent->inputs() : parent->outputs()).at(static_cast<std::size_t>(number - 1)).get();
    outer->setName(block->get_name());
    outer->setDrivingBlock(block.get());
    // The direction turns around inside: an Inport feeds the subsystem's contents and so has an
    // output, and an Outport has an input. The later pass over compiled ports finds this port in
    // place and only gives it a type.
    isInport ? block->addOutputPort(block->get_name()) : block->addInputPort(block->get_name());
    return block;
}

std::unique_ptr<TBlock> Walk::makeLink(const std::string& path, const std::string& blockType, TSubSystemBlock* parent) {
    const std::string name = TBlock::getBaseName(path);
    const std::string tag = getStringParamFromPath(path, "GotoTag");
    if (blockType == "From")
        return std::make_unique<TLinkBlock>(name, &control, TLinkBlock::FROM, 0, tag, path, parent);
    if (blockType == "GotoTagVisibility") {
        // Registers the tag without a block, which declares where it is visible; the scoped goto
        // that uses it is registered later.
        parent->RegisterGoto(tag, TLinkBlock::SCOPED, nullptr);
        return std::make_unique<TLinkBlock>(name, &control, TLinkBlock::TAG_VISIBILITY, 1, tag, path, parent);
    }
    const std::string visibility = getStringParamFromPath(path, "TagVisibility");
    // Texts other than "global" and "scoped" count as local, which is 0.
    const int v = visibility == "global" ? 2 : visibility == "scoped" ? 1 : 0;
    auto block = std::make_unique<TLinkBlock>(name, &control, TLinkBlock::GOTO, v, tag, path, parent);
    block->addInputPort("a");
    block->addOutputPort("q")->makeNet();
    // A scoped goto waits because the tree is not complete yet. The pointer kept here stays good
    // when the block is handed to its parent, since only the ownership moves.
    if (v == 1)
        scopedGotos.emplace_back(parent, block.get());
    else
        parent->RegisterGoto(tag, v, block.get());
    return block;
}

std::unique_ptr<TBlock> Walk::make(const std::string& path, const std::string& blockType, const std::string& maskType,
                                   const std::string& primitive, TSubSystemBlock* parent, bool hasEnable,
                                   bool& fixedPorts) {
    const std::string name = TBlock::getBaseName(path);
    if (blockType == "S-Function" && maskType == kProduct + "primitive") {
        // A multi-function block carries its group's name, such as "Trig", and the function chosen
        // in its dialog, such as "Sin", is the primitive to make.
        const std::string member =
            isMultiFunctionBlock(primitive) ? getStringParamFromPath(path, "functionExpr") : primitive;
        return TPrimCreator::CreateTPrimBlock(name, &control, path, member, parent);
    }
    if (blockType == "S-Function" && maskType == kProduct + "Control Block") {
        fixedPorts = true;
        return std::make_unique<TControlBlock>(name, &control, path, parent, &control);
    }
    if (blockType == "SubSystem") return makeSubsystem(path, maskType, parent, hasEnable, fixedPorts);
    if (blockType == "Inport" || blockType == "Outport") return makePortBlock(path, blockType == "Inport", parent);
    if (blockType == "Goto" || blockType == "From" || blockType == "GotoTagVisibility")
        return makeLink(path, blockType, parent);
    if (blockType == "EnablePort") {
        fixedPorts = true;
        // Found by its placeholder name, so the parent must have got its ports already, which its
        // own row saw to. After the renaming below the placeholder no longer finds it.
        TPort* port = parent->getInputPort("_enable_port");
        port->setName(name);
        auto block = std::make_unique<TEnablePort>(name, &control, "EnablePort", port->getNumber(), path, parent);
        TPort* out = block->addOutputPort("ena_out");
        out->setBitWidth(1);
        out->makeNet();
        parent->setHasEnablePort(true);
        port->setDrivingBlock(block.get());
        port->setBitWidth(1);
        return block;
    }
    // Mux and Demux return here, ahead of the code that marks blocks as ignored.
    if (blockType == "Mux") return std::make_unique<TSimulinkMuxBlock>(name, &control, TBlock::ROUTING, parent, path);
    if (blockType == "Demux")
        return std::make_unique<TSimulinkDemuxBlock>(name, &control, TBlock::ROUTING, parent, path);
    // Whatever was not recognised ends here, an S-Function with another mask type included.
    // Marking it ignored also makes its ports take names by position.
    std::unique_ptr<TBlock> block;
    if (blockType == "Terminator")
        block = std::make_unique<TTerminatorBlock>(name, &control, TBlock::TERMINATOR, parent, path);
    else
        block = std::make_unique<TBlackBox>(name, &control, TBlock::BLACK_BOX, parent, path, blockType);
    block->setIgnored(true);
    return block;
}

// The source of an input and the Inports fed from outside, as the port
// connectivity gives them.
void Walk::wire(const Table& table, const std::unordered_map<double, std::string>& paths) {
    // Finds a block through the subsystem that holds it. The root has no holder and gives none, as
    // does a block whose parent never came into the tree.
    auto blockAt = [&](const std::string& path) -> TBlock* {
        TSubSystemBlock* holder = dynamic_cast<TSubSystemBlock*>(TSubSystemBlock::FindBlock(path, &control, true));
        return holder ? holder->FindTBlock(TBlock::getBaseName(path)) : nullptr;
    };
    for (std::size_t r = 0; r < table.rows(); ++r) {
        if (table.textAt(r, 1) != "block") continue;
        TBlock* block = blockAt(table.textAt(r, 0));
        if (!block) continue;
        const mxArray* ports = table.at(r, 7);
        for (std::size_t p = 0; p < mxGetNumberOfElements(ports); ++p) {
            const std::string type = text(mxGetField(ports, p, "Type"));
            int index = 0;
            try {
                // Numbered ports give their number as text. A port with a word for its type makes
                // stoi throw, and its place in the list is used instead: the third entry gets 3.
                index = std::stoi(type);
            } catch (const std::exception&) {
                index = static_cast<int>(p) + 1;
            }
            const mxArray* srcBlock = mxGetField(ports, p, "SrcBlock");
            const mxArray* srcPort = mxGetField(ports, p, "SrcPort");
            // An input has a source when SrcPort is filled and the handle is not -1. The tests go
            // in this order so that the scalars are read only after SrcPort is known to hold
            // something; last, the source must be a block the table listed.
            if (srcBlock && srcPort && !mxIsEmpty(srcPort) && mxGetScalar(srcPort) >= 0 &&
                mxGetScalar(srcBlock) != -1 && paths.count(mxGetScalar(srcBlock))) {
                TBlock* source = blockAt(paths.at(mxGetScalar(srcBlock)));
                const std::size_t from = static_cast<std::size_t>(mxGetScalar(srcPort));
                // SrcPort counts from 0 and index from 1, hence the different comparisons here and
                // the subtraction for the input only.
                if (source && from < source->outputs().size() &&
                    static_cast<std::size_t>(index) <= block->inputs().size())
                    block->inputs()[static_cast<std::size_t>(index - 1)]->connectFrom(*source->outputs()[from]);
            }
            const mxArray* dstBlocks = mxGetField(ports, p, "DstBlock");
            const mxArray* dstPorts = mxGetField(ports, p, "DstPort");
            for (std::size_t i = 0; dstBlocks && i < mxGetNumberOfElements(dstBlocks); ++i) {
                const double handle = mxGetPr(dstBlocks)[i];
                if (handle == -1 || !paths.count(handle)) continue;
                // Only destinations that are subsystems matter here, because they hold the Inports
                // that need an outside source. For other blocks the cast gives null and they are
                // passed over.
                TSubSystemBlock* sub =
                    dynamic_cast<TSubSystemBlock*>(TSubSystemBlock::FindBlock(paths.at(handle), &control, false));
                const std::size_t to = static_cast<std::size_t>(mxGetPr(dstPorts)[i]);
                if (!sub || to >= sub->inputs().size()) continue;
                // The driving block was set when the Inport was made. Through it top/DUT/In1
                // learns that top/A feeds it, although no net crosses the boundary.
                if (TPortBlock* inport = dynamic_cast<TPortBlock*>(sub->inputs()[to]->getDrivingBlock()))
                    inport->setOutsideSource(block->outputs().at(static_cast<std::size_t>(index - 1)).get());
            }
        }
    }
}

}  // namespace

// Reads the current model's block table and builds the tree in the control, which owns it; the
// reference returned is good for as long as the control keeps that top block.
TSubSystemBlock& buildTree(CControl& control) {
    mxArray* root = call("bdroot", nullptr);
    const Table table(call("getBlocksAndParametersForKintar", root));
    Walk walk(control);
    std::unordered_map<double, std::string> paths;
    // The order of rows matters: the diagram comes first, since later rows search from walk.top,
    // and a subsystem comes before its contents, since they need it as parent.
    for (std::size_t r = 0; r < table.rows(); ++r) {
        const std::string path = table.textAt(r, 0);
        // Recorded before anything can skip the row, so handles of blocks left out of the tree are
        // known too; wire() then finds no block at their path.
        paths[mxGetScalar(table.at(r, 8))] = path;
        if (table.textAt(r, 1) == "block_diagram") {
            control.setTopBlock(std::make_unique<TSubSystemBlock>(path, &control, path, nullptr));
            walk.top = control.getTopBlock();
            continue;
        }
        TSubSystemBlock* parent = walk.top->getSubSystemFromPath(TBlock::getParentPath(path));
        // A block whose parent is not in the tree is left out, and so is everything below it, as
        // those blocks find no parent either.
        if (!parent) continue;
        const mexhost::ArrayPtr ports = getParamFromPath(path, "Ports");
        const double* counts = mxGetPr(ports.get());
        // The counts run inputs, outputs, enable ports and then the other special ports, so
        // element 2 tells whether the block can be enabled.
        const bool hasEnable = counts[2] >= 1;
        int extra = 0;
        // Sums all special ports and then takes off the enable port, which is added by its own
        // name. Counts of [2 1 1 0 1] sum to 2 and leave 1 extra.
        for (std::size_t k = 2; k < mxGetNumberOfElements(ports.get()); ++k) extra += static_cast<int>(counts[k]);
        extra -= hasEnable ? 1 : 0;
        bool fixedPorts = false;
        std::unique_ptr<TBlock> made =
            walk.make(path, table.textAt(r, 2), table.textAt(r, 4), table.textAt(r, 6), parent, hasEnable, fixedPorts);
        // The cast is finished before the pointer is moved, so it still sees the block. An enable
        // port goes ahead of its siblings and the rest keep the order of the table.
        TBlock* block = dynamic_cast<TEnablePort*>(made.get()) ? parent->AddBlockToFront(std::move(made))
                                                               : parent->AddBlock(std::move(made));
        // Done before the next row is read, because the Inports and Outports inside a subsystem
        // look for these ports on their parent.
        if (!fixedPorts) addCompiledPorts(*block, table, r, hasEnable, extra);
    }
    // Runs after all rows, so the visibility declarations are registered by then, wherever they
    // stand in the table.
    for (auto& [parent, link] : walk.scopedGotos) parent->RegisterGoto(link->getTag(), TLinkBlock::SCOPED, link);
    // Comes last because a line may lead to a block further down the table, and both ends must
    // have their ports before they can be joined.
    walk.wire(table, paths);
    return *walk.top;
}
