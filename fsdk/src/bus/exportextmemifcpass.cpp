/*
 * Turns external-memory read and write blocks into references to generated models with registered
 * bus requests, and carries the interface signals up to the top model. The walk starts at models
 * that no block refers to and keeps a stack of the model blocks it went down through. For a memory
 * block it reads the settings, has StructureBuilder create the logic, points the block at the new
 * model and then adds master and boundary connections from the innermost model outwards. The
 * interface name set on a block marks it as processed, and unmarked blocks are reported at the
 * end.
 */
#include "fsdk/exportextmemifcpass.h"

#include <deque>
#include <utility>
#include <vector>

#include "bus/bussupport.h"
#include "fsdk/busblocks_names.h"
#include "fsdk/corridorblocks.h"
#include "fsdk/flattenpass.h"
#include "fsdk/globals.h"
#include "fsdk/log.h"
#include "fsdk/modeltreepass.h"
#include "fsdk/primblocks_names.h"
#include "fsdk/types.h"
#include "fsdk/utils.h"

namespace fsdk {

const std::string ExportExtMemIfcPass::sName = "ExportExtMemIfcPass";

Pass* ExportExtMemIfcPass::create() { return new ExportExtMemIfcPass; }

// Types are looked up for the ports and wires of the memory blocks; the model tree supplies the
// top models and the reference chains those lookups need.
void ExportExtMemIfcPass::declare(PassDeclarations& declarations) {
    declarations.requirePass(GlobalTypePass::sName);
    declarations.requirePass(ModelTreePass::sName);
}

namespace {

using Settings = ExportExtMemIfcPass::ExtMemIfcSettings;
// The model-reference blocks the walk went down through, each with its
// model, and on top the external-memory block with its model.
using HierarchyStack = std::deque<std::pair<Model*, Block*>>;

// Halves the byte count less one until it is 0, which gives the address bits needed to tell the
// bytes of a word apart. For 32 bits, e runs 3, 1, 0 and the result is 2; for 64 bits it is 3.
// Three bytes also give 2, and a width of 8 or less gives 0.
int byteAddressBits(int dataWidth) {
    int bits = 0;
    for (int e = dataWidth / 8 - 1; e > 0; e /= 2) ++bits;
    return bits;
}

bool isExtMemBlock(const Block& block) {
    const ValueRefBase<const Value> kind = block.getParam(A_BLOCK_TYPE.get(block.getContext()));
    return kind == A_EXTMEM_READ_BLOCK || kind == A_EXTMEM_WRITE_BLOCK;
}

// The mark is the interface name that setupExtMemBlock copies before it checks the widths. A block
// that fails a later check therefore counts as processed too and is not logged again at the end of
// apply.
bool isBlockProcessed(const Block& block) {
    return valueAs<const StringValue>(block.getParam(A_CORRIDOR_MM_INTERFACE_NAME.get(block.getContext()))).valid();
}

// The interface name and widths as the interface blocks read them; false
// when a width is missing or not positive (reported).
bool setupExtMemBlock(Block& block) {
    Context* ctx = block.getContext();
    block[A_CORRIDOR_MM_INTERFACE_NAME.get(ctx)] = block[A_EXTMEM_NAME.get(ctx)];
    block[A_CORRIDOR_MM_DATA_WIDTH.get(ctx)] = block[A_EXTMEM_DATA_WIDTH.get(ctx)];
    block[A_CORRIDOR_MM_BURSTCOUNT_WIDTH.get(ctx)] = block[A_EXTMEM_BURSTCOUNT_WIDTH.get(ctx)];
    const ValueRefBase<NumberValue> addrWidthV = valueAs<NumberValue>(block[A_EXTMEM_ADDR_WIDTH.get(ctx)]);
    const ValueRefBase<NumberValue> dataWidthV = valueAs<NumberValue>(block[A_EXTMEM_DATA_WIDTH.get(ctx)]);
    if (!FSDK_ASSERT(addrWidthV.valid()) || !FSDK_ASSERT(dataWidthV.valid())) return false;
    const int addrWidth = addrWidthV->toInt();
    const int dataWidth = dataWidthV->toInt();
    if (!FSDK_ASSERT(addrWidth > 0) || !FSDK_ASSERT(dataWidth > 0)) return false;
    // The memory's address counts words while the bus address counts bytes. With 10 address bits
    // and 32-bit data the bus address has 10 + 2 = 12 bits; setupMasterBlocks must arrive at the
    // same sum.
    block.setParam(A_CORRIDOR_MM_ADDRESS_WIDTH.get(ctx), NumberValue::get(addrWidth + byteAddressBits(dataWidth), ctx));
    return true;
}

// Settings may be partly filled when this returns false, as the byte-enable check comes last, so
// the caller must drop them then.
bool extractIfcSettings(Block& block, Settings& settings) {
    Context* ctx = block.getContext();
    const auto number = [&](const StaticString& key) { return valueAs<NumberValue>(block[key.get(ctx)]); };
    const ValueRefBase<Value> blockType = block.getParam(A_BLOCK_TYPE.get(ctx));
    const ValueRefBase<StringValue> ifcNameV = valueAs<StringValue>(block[A_EXTMEM_NAME.get(ctx)]);
    if (!FSDK_ASSERT(ifcNameV.valid())) return false;
    const ValueRefBase<NumberValue> addrWidthV = number(A_EXTMEM_ADDR_WIDTH);
    const ValueRefBase<NumberValue> dataWidthV = number(A_EXTMEM_DATA_WIDTH);
    const ValueRefBase<NumberValue> burstWidthV = number(A_EXTMEM_BURSTCOUNT_WIDTH);
    const ValueRefBase<NumberValue> byteEnableWidthV = number(A_EXTMEM_BYTEENABLE_WIDTH);
    if (!FSDK_ASSERT(addrWidthV.valid()) || !FSDK_ASSERT(dataWidthV.valid()) || !FSDK_ASSERT(burstWidthV.valid()))
        return false;
    settings.ifcName = ifcNameV;
    // Taken from the block type, which convert later overwrites; the settings have to be read
    // before that.
    settings.isWrite = blockType == A_EXTMEM_WRITE_BLOCK;
    settings.burstWidth = burstWidthV->toInt();
    settings.dataWidth = dataWidthV->toInt();
    settings.addrWidth = addrWidthV->toInt();
    settings.byteAddrBits = byteAddressBits(settings.dataWidth);
    // Only a write must state a byte-enable width; a read block may leave it out.
    if (settings.isWrite) {
        if (!FSDK_ASSERT(byteEnableWidthV.valid())) return false;
        settings.byteEnableWidth = byteEnableWidthV->toInt();
    }
    return true;
}

// Builds the access structure of one external-memory block.
class StructureBuilder {
public:
    StructureBuilder(Block& block, Model& parent, const Settings& settings, GlobalTypePass& types,
                     const RefChain& refChain);

    // The new model; null when a check failed.
    Model* build();

private:
    Block& createBlock(const std::string& name, const StaticString& blockType);
    // Must yield the same names as makeConnections, which looks for these signals on the block
    // that refers to the new model. Both use busKey with the interface name of the settings.
    PureValueRef p(const StaticString& role) const { return internal::busKey(role, mSettings.ifcName); }
    // A wire of the input block is an input of the new model, so its name becomes a port name on
    // the referring block.
    Wire& newInput(const PureValueRef& name) { return *Wire::create(*mInputs, name); }
    void connectOutput(const PureValueRef& name, Wire& wire) { mOutputs->setParam(name, wire); }
    // A register that takes `data` whenever `enable` is 1; false when an
    // output is missing.
    bool createEnabledReg(Wire*& muxOut, Wire*& regOut, Wire& data, Wire& enable, const std::string& name);
    // The enabled register of a plain input, driving the output P(role).
    Wire* registerRequest(const StaticString& input, const StaticString& role);
    bool addTypePins();

    Context* mCtx;
    Model& mParent;
    // Held by reference, so the settings must outlive the builder. In convert the builder is a
    // temporary that ends within one statement.
    const Settings& mSettings;
    // The types of the block's ports and wires, read before the design
    // changes.
    std::vector<std::pair<PureValueRef, PureValueRef>> mPortTypes;
    std::vector<std::pair<PureValueRef, PureValueRef>> mWireTypes;
    Model* mModel = nullptr;
    Block* mInputs = nullptr;
    Block* mOutputs = nullptr;
    // Enables all the request registers, so it has to exist before the first of them is made.
    Wire* mReady = nullptr;
    // Kept beyond the making of the address register because addTypePins connects it to the
    // address type pin.
    Wire* mAddressMuxOut = nullptr;
};

StructureBuilder::StructureBuilder(Block& block, Model& parent, const Settings& settings, GlobalTypePass& types,
                                   const RefChain& refChain)
    : mCtx(block.getContext()), mParent(parent), mSettings(settings) {
    for (const Port& port : block.ports()) mPortTypes.emplace_back(port.getName(), types.getType(port, refChain));
    for (const Wire& wire : block) mWireTypes.emplace_back(wire.getName(), types.getType(wire, refChain));
}

Block& StructureBuilder::createBlock(const std::string& name, const StaticString& blockType) {
    Block* block = Block::create(*mModel, name);
    block->setParam(A_BLOCK_TYPE.get(mCtx), blockType.get(mCtx));
    return *block;
}

// A multiplexer in front of a one-step delay, whose output returns to multiplexer input 0. If the
// register holds 5 and data is 9, enable 0 selects the 5 again, and enable 1 lets the 9 in for the
// next step. The delay is what keeps the loop from being purely combinational.
bool StructureBuilder::createEnabledReg(Wire*& muxOut, Wire*& regOut, Wire& data, Wire& enable,
                                        const std::string& name) {
    Block& mux = createBlock(name + "_mux", A_MUX_BLOCK);
    Block& reg = createBlock(name + "_reg", A_DELAY_BLOCK);
    reg.setParam(A_DELAY_LENGTH.get(mCtx), NumberValue::get(1, mCtx));
    mux.setParam(A_MUX_PORT_SELECT.get(mCtx), enable);
    mux.setParam(NumberValue::get(0, mCtx), *Wire::create(reg, A_PRIM_WIRE_OUT.get(mCtx)));
    mux.setParam(NumberValue::get(1, mCtx), data);
    reg.setParam(NumberValue::get(0, mCtx), *Wire::create(mux, A_PRIM_WIRE_OUT.get(mCtx)));
    muxOut = mux.getWire(A_PRIM_WIRE_OUT.get(mCtx));
    regOut = reg.getWire(A_PRIM_WIRE_OUT.get(mCtx));
    return FSDK_ASSERT(0 != muxOut) && FSDK_ASSERT(0 != regOut);
}

// Returns the register output because build needs the strobe's output again for the ready gate;
// for the other requests only null matters.
Wire* StructureBuilder::registerRequest(const StaticString& input, const StaticString& role) {
    Wire* muxOut = nullptr;
    Wire* regOut = nullptr;
    if (!createEnabledReg(muxOut, regOut, newInput(input.get(mCtx)), *mReady, input.getString())) return nullptr;
    connectOutput(p(role), *regOut);
    return regOut;
}

Model* StructureBuilder::build() {
    mModel = Model::create(mParent.getDesign(), PureTupleValue::get(mSettings.ifcName, mParent.getName(), mCtx));
    FsdkUtils::copyParams(*mModel, mParent);
    // Cleared after the copy, which would otherwise leave the new model with its parent's output
    // mode and path.
    mModel->setParam(A_SYNTH_OUTPUT_MODE.get(mCtx), ValueRefBase<Value>());
    mModel->setParam(A_SIMULINK_PATH.get(mCtx), ValueRefBase<Value>());
    mParent.setParam(A_MODEL_TO_BE_FLATTENED.get(mCtx), A_TRUE.get(mCtx));
    mInputs = &createBlock("inputs", A_INPUT_BLOCK);
    mOutputs = &createBlock("outputs", A_OUTPUT_BLOCK);

    // ready = not (wait-request and the registered strobe).
    Block& nand = createBlock(A_EXTMEM_WIRE_READY.getString() + "_nand", A_NAND_BLOCK);
    // Ready is 0 only while a registered strobe of 1 meets a wait request of 1, and then the
    // registers hold the request. With strobe 0 a wait request does not block: ready stays 1 and a
    // new request can be loaded. The gate's second input is connected only further down, since the
    // strobe register needs ready as its own enable.
    mReady = Wire::create(nand, A_PRIM_WIRE_OUT.get(mCtx));
    connectOutput(A_EXTMEM_WIRE_READY.get(mCtx), *mReady);
    nand.setParam(NumberValue::get(0, mCtx), newInput(p(A_CORRIDOR_MM_WAITREQUEST)));

    Wire* addressRegOut = nullptr;
    if (!createEnabledReg(mAddressMuxOut, addressRegOut, newInput(A_EXTMEM_PORT_ADDRESS.get(mCtx)), *mReady,
                          A_EXTMEM_PORT_ADDRESS.getString()))
        return nullptr;
    // With data of 8 bits or less the word address already is the byte address, and there are no
    // zero bits to join.
    if (mSettings.byteAddrBits <= 0) {
        connectOutput(p(A_CORRIDOR_MM_ADDRESS), *addressRegOut);
    } else {
        // The byte address: the word address above byteAddrBits zero bits.
        Block& gnd = createBlock("gnd", A_CONST_BLOCK);
        gnd.setParam(A_CONST_VALUE.get(mCtx), NumberValue::get(0, mCtx));
        gnd.setParam(A_CONST_TYPE.get(mCtx), internal::unsignedType(mSettings.byteAddrBits));
        Block& join = createBlock("address_join", A_BIT_JOIN_BLOCK);
        // Input 0 forms the low end. With 32-bit data, word address 5 (binary 101) followed by two
        // zero bits becomes 10100, byte address 20.
        join.setParam(NumberValue::get(0, mCtx), *Wire::create(gnd, A_PRIM_WIRE_OUT.get(mCtx)));
        join.setParam(NumberValue::get(1, mCtx), *addressRegOut);
        connectOutput(p(A_CORRIDOR_MM_ADDRESS), *Wire::create(join, A_PRIM_WIRE_OUT.get(mCtx)));
    }
    // The optional signals depend on the same width tests here and in makeConnections. If they
    // differed, one side would connect a signal the other never made.
    if (mSettings.burstWidth > 0 && !registerRequest(A_EXTMEM_PORT_BURSTCOUNT, A_CORRIDOR_MM_BURSTCOUNT))
        return nullptr;
    if (mSettings.isWrite) {
        Wire* strobe = registerRequest(A_EXTMEM_PORT_WRITE, A_CORRIDOR_MM_WRITE);
        if (!strobe) return nullptr;
        // Closes the loop from the registered strobe back to ready. It is the register's output
        // that is used, so ready judges the request now on the bus, not the one waiting at the
        // input.
        nand.setParam(NumberValue::get(1, mCtx), *strobe);
        if (!registerRequest(A_EXTMEM_PORT_DATA, A_CORRIDOR_MM_WRITEDATA)) return nullptr;
        if (mSettings.byteEnableWidth > 0 && !registerRequest(A_EXTMEM_PORT_BYTEENABLE, A_CORRIDOR_MM_BYTEENABLE))
            return nullptr;
    } else {
        Wire* strobe = registerRequest(A_EXTMEM_PORT_READ, A_CORRIDOR_MM_READ);
        if (!strobe) return nullptr;
        nand.setParam(NumberValue::get(1, mCtx), *strobe);
        // Read data and its valid flag pass straight through without a register, so they reach the
        // block even while ready is 0.
        connectOutput(A_EXTMEM_WIRE_DATA.get(mCtx), newInput(p(A_CORRIDOR_MM_READDATA)));
        connectOutput(A_EXTMEM_WIRE_VALID.get(mCtx), newInput(p(A_CORRIDOR_MM_READDATAVALID)));
    }
    // Comes last because the pins look up the inputs and outputs made above.
    return addTypePins() ? mModel : nullptr;
}

// The block's types stay on the structure's boundary: one type pin per port
// and per wire of the block.
bool StructureBuilder::addTypePins() {
    const PureValueRef in0 = NumberValue::get(0, mCtx);
    for (const auto& port : mPortTypes) {
        const std::string name = port.first->toString();
        Block& pin = createBlock("type_" + name, A_TYPE_PIN_BLOCK);
        pin.setParam(A_TYPE_PIN_TYPE.get(mCtx), port.second);
        // Looked up, not created: a port of the memory block for which build made no input ends
        // the build with null.
        Wire* inWire = mInputs->getWire(port.first);
        if (!FSDK_ASSERT(0 != inWire)) return false;
        pin.setParam(in0, *inWire);
        if (name == A_EXTMEM_PORT_ADDRESS.getString()) pin.setParam(NumberValue::get(1, mCtx), *mAddressMuxOut);
    }
    for (const auto& wire : mWireTypes) {
        Block& pin = createBlock("type_" + wire.first->toString(), A_TYPE_PIN_BLOCK);
        pin.setParam(A_TYPE_PIN_TYPE.get(mCtx), wire.second);
        // Copies whatever feeds the output of that name, so the pin sees the same wire as the
        // model's boundary.
        pin[in0] = (*mOutputs)[wire.first];
    }
    return true;
}

// One walk from a top model down through the model hierarchy.
class ExtMemExport {
public:
    ExtMemExport(GlobalTypePass& types, const ModelTreePass& tree) : mTypes(types), mTree(tree) {}

    void applyForModel(Model& model, HierarchyStack stack);

private:
    void convert(Block& block, Model& model, const RefChain& refChain, HierarchyStack stack);
    static void exportIfcThroughHierarchy(HierarchyStack stack, const Settings& settings);
    static void setupMasterBlocks(Block& masterIn, Block& masterOut, const Settings& settings);
    static void makeConnections(Block& inputs, Block& outputs, Block& masterIn, Block& masterOut, Block& inner,
                                const Settings& settings);

    GlobalTypePass& mTypes;
    const ModelTreePass& mTree;
};

// Handles one model and goes down into the models it refers to. Without a reference chain the
// types of its blocks cannot be looked up, so this branch of the walk ends, and apply reports the
// memory blocks left unmarked.
void ExtMemExport::applyForModel(Model& model, HierarchyStack stack) {
    RefChain refChain;
    if (!mTree.getRefChain(model, refChain)) return;
    Context* ctx = model.getContext();
    // The walk adds master and boundary blocks to the models it passes.
    std::vector<Block*> blocks;
    for (Block& block : model) blocks.push_back(&block);
    for (Block* block : blocks) {
        if (block->getParam(A_BLOCK_TYPE.get(ctx)) == A_MODEL_BLOCK) {
            Model* below = nodeParamToNode<Model>((*block)[A_MODEL_NODE.get(ctx)]);
            if (!below) continue;
            // The call gets a copy of the stack with the path down to this block. The pop restores
            // the path of the present model, so that the next block does not inherit the entry.
            stack.emplace_back(&model, block);
            applyForModel(*below, stack);
            stack.pop_back();
        } else if (isExtMemBlock(*block) && !isBlockProcessed(*block)) {
            convert(*block, model, refChain, stack);
        }
    }
}

// Replaces one memory block. Each failed check returns before the block's type changes, so it then
// remains a memory block and nothing is exported for it.
void ExtMemExport::convert(Block& block, Model& model, const RefChain& refChain, HierarchyStack stack) {
    Context* ctx = model.getContext();
    if (!setupExtMemBlock(block)) return;
    Settings settings;
    if (!extractIfcSettings(block, settings)) return;
    Model* structure = StructureBuilder(block, model, settings, mTypes, refChain).build();
    if (!structure) return;
    // The new model's plain inputs and outputs bear the names of the block's own ports and wires,
    // so the connections around the block still fit after it becomes a model reference.
    block.setParam(A_BLOCK_TYPE.get(ctx), A_MODEL_BLOCK.get(ctx));
    block.setParam(A_MODEL_NODE.get(ctx), *structure);
    // The converted block goes on top, so the export begins in the model that holds it, next to
    // the new bus signals.
    stack.emplace_back(&model, &block);
    exportIfcThroughHierarchy(stack, settings);
}

// Works from the innermost model outwards. With (Top, b1) below (Mid, b2) on the stack, Mid is
// wired around b2 first. The inputs and outputs this adds to Mid are then what b1, which refers to
// Mid, has connected in Top. The reverse order would connect signals on b1 that Mid does not yet
// have.
void ExtMemExport::exportIfcThroughHierarchy(HierarchyStack stack, const Settings& settings) {
    const std::string name = settings.ifcName->getString();
    while (!stack.empty()) {
        Model* modelPtr = stack.back().first;
        Block* blockPtr = stack.back().second;
        if (!FSDK_ASSERT(NULL != modelPtr) || !FSDK_ASSERT(NULL != blockPtr)) return;
        stack.pop_back();
        Context* ctx = modelPtr->getContext();
        Block& masterIn = *Block::create(*modelPtr, name + "_In");
        Block& masterOut = *Block::create(*modelPtr, name + "_Out");
        setupMasterBlocks(masterIn, masterOut, settings);
        // Reuses the model's input or output block if there is one, since other signals may
        // already pass through it; a model without one gets a new block.
        const auto boundary = [&](Block* existing, const char* newName, const StaticString& blockType) -> Block& {
            if (existing) return *existing;
            Block& created = *Block::create(*modelPtr, newName);
            created.setParam(A_BLOCK_TYPE.get(ctx), blockType.get(ctx));
            return created;
        };
        Block& inputs = boundary(modelPtr->getInputBlock(), "inputs", A_INPUT_BLOCK);
        Block& outputs = boundary(modelPtr->getOutputBlock(), "outputs", A_OUTPUT_BLOCK);
        makeConnections(inputs, outputs, masterIn, masterOut, *blockPtr, settings);
    }
}

void ExtMemExport::setupMasterBlocks(Block& masterIn, Block& masterOut, const Settings& settings) {
    Context* ctx = masterIn.getContext();
    const auto both = [&](const StaticString& key, const ValueRefBase<Value>& value) {
        masterIn.setParam(key.get(ctx), value);
        masterOut.setParam(key.get(ctx), value);
    };
    masterIn.setParam(A_BLOCK_TYPE.get(ctx), A_CORRIDOR_MM_MASTER_IN_BLOCK.get(ctx));
    masterOut.setParam(A_BLOCK_TYPE.get(ctx), A_CORRIDOR_MM_MASTER_OUT_BLOCK.get(ctx));
    both(A_CORRIDOR_MM_INTERFACE_NAME, settings.ifcName);
    both(A_CORRIDOR_MM_DATA_WIDTH, NumberValue::get(settings.dataWidth, ctx));
    // The byte address width, the same sum as in setupExtMemBlock, so the master blocks fit the
    // address that the structure drives.
    both(A_CORRIDOR_MM_ADDRESS_WIDTH, NumberValue::get(settings.addrWidth + settings.byteAddrBits, ctx));
    if (settings.burstWidth > 0) both(A_CORRIDOR_MM_BURSTCOUNT_WIDTH, NumberValue::get(settings.burstWidth, ctx));
    masterIn.setParam(A_BUS_ATBS_ENABLED.get(ctx), A_TRUE.get(ctx));
    masterOut.setParam(A_BUS_ATBS_ENABLED.get(ctx), A_FALSE.get(ctx));
}

void ExtMemExport::makeConnections(Block& inputs, Block& outputs, Block& masterIn, Block& masterOut, Block& inner,
                                   const Settings& settings) {
    // From the inner block through the master output block to the model's output, under one name
    // at each step. That shared name lets the next level up find the signal on its own model
    // block.
    const auto outgoing = [&](const StaticString& role) {
        const PureValueRef n = internal::busKey(role, settings.ifcName);
        masterOut.setParam(n, *Wire::create(inner, n));
        outputs.setParam(n, *Wire::create(masterOut, n));
    };
    // The opposite way: from the model's input through the master input block into the inner
    // block.
    const auto incoming = [&](const StaticString& role) {
        const PureValueRef n = internal::busKey(role, settings.ifcName);
        masterIn.setParam(n, *Wire::create(inputs, n));
        inner.setParam(n, *Wire::create(masterIn, n));
    };
    // The roles must match those in StructureBuilder::build: what goes out here is an output
    // there, and what comes in is an input there.
    outgoing(A_CORRIDOR_MM_ADDRESS);
    if (settings.burstWidth > 0) outgoing(A_CORRIDOR_MM_BURSTCOUNT);
    // Needed for reads and writes alike, as the ready gate of both takes the wait request.
    incoming(A_CORRIDOR_MM_WAITREQUEST);
    if (settings.isWrite) {
        outgoing(A_CORRIDOR_MM_WRITE);
        outgoing(A_CORRIDOR_MM_WRITEDATA);
        if (settings.byteEnableWidth > 0) outgoing(A_CORRIDOR_MM_BYTEENABLE);
    } else {
        outgoing(A_CORRIDOR_MM_READ);
        incoming(A_CORRIDOR_MM_READDATA);
        incoming(A_CORRIDOR_MM_READDATAVALID);
    }
}

}  // namespace

void ExportExtMemIfcPass::apply(PassContext& context) {
    Design& design = context.getDesign();
    GlobalTypePass& types = static_cast<GlobalTypePass&>(context.getPass(GlobalTypePass::sName));
    const ModelTreePass& tree = static_cast<ModelTreePass&>(context.getPass(ModelTreePass::sName));

    // From the top models only: a walk started lower down would carry an
    // interface no further than the model it started in.
    std::vector<Model*> tops;
    // Collected before any walk starts, because converting a block creates a new model in this
    // design.
    for (Model& model : design)
        if (tree.getRefBlocks(model).empty()) tops.push_back(&model);
    ExtMemExport walk(types, tree);
    // The empty stack makes the top model the last level of an export, so the signals end at its
    // inputs and outputs.
    for (Model* top : tops) walk.applyForModel(*top, HierarchyStack());

    // What no walk reached sits in a model instantiated more than once.
    for (Model& model : design)
        for (const Block& block : model)
            if (isExtMemBlock(block) && !isBlockProcessed(block))
                log::error("EXTMEM_IN_REUSED_MODEL",
                           log::makeLogParams("block", block.value()) % log::makeLogParams("model", model.value()));
}

}  // namespace fsdk
