// The bus slave fabric: the registers and shared memories of a hierarchy
// moved onto one bus in one model, their other signals bridged back to
// their old places by tagged goto and from blocks.
#include <set>
#include <vector>

#include "bus/bussupport.h"
#include "bus/slavebus.h"
#include "fsdk/busblocks_names.h"
#include "fsdk/busmodelsetuppass.h"
#include "fsdk/decodemagicbuswiringpass.h"
#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"
#include "fsdk/utils.h"

namespace fsdk {

namespace {

using internal::BusAccess;
using internal::SlaveBus;

// The owner and every model below it, each once.
std::set<const Model*> hierarchyOf(const Model& owner) {
    std::set<const Model*> models{&owner};
    std::vector<const Model*> pending{&owner};
    while (!pending.empty()) {
        const Model* model = pending.back();
        pending.pop_back();
        Context* ctx = model->getContext();
        for (const Block& block : *model) {
            if (block.getParam(A_BLOCK_TYPE.get(ctx)) != A_MODEL_BLOCK) continue;
            const Model* below = nodeValueToNode<Model>(block.getParam(A_MODEL_NODE.get(ctx)));
            // Only a newly inserted model is queued, so one used by several blocks is walked once.
            if (below && models.insert(below).second) pending.push_back(below);
        }
    }
    return models;
}

// Does its work in a single call of build: scan looks through each model of the hierarchy, move
// makes a copy of a register or shared memory in the fabric, and the two bridge methods reconnect
// its remaining signals. The originals are kept in mMoved and deleted after the last scan. An
// object is good for one build, as its flags and mMoved are not reset.
class FabricBuilder {
public:
    FabricBuilder(Block& fabricBlock, Model& fabric, const ValueRefBase<StringValue>& interfaceName)
        : mCtx(fabric.getContext()), mFabricBlock(fabricBlock), mFabric(fabric), mBus(fabric, interfaceName) {}

    void build(Design& design);

private:
    void scan(Model& model);
    // Moves one register or shared memory into the fabric.
    void move(Block& block, const BusAccess& access);
    // In both bridge methods `stays` may be null; the unscheduled block then connects directly to
    // the old feed or consumers.
    void bridgeInput(Block& block, Block& copy, Block* stays, Port& port);
    void bridgeOutput(Block& block, Block& copy, Block* stays, Wire& wire);
    Block& createBlock(Model& model, const PureValueRef& name, const StaticString& blockType);
    // The unscheduled block of a bridge, named after what stays in the
    // block's place and the bridge's goto or from block.
    Block& createUnsched(Block& block, Block* stays, const Block& tagged);
    bool isBusKey(const PureValueRef& key) const;
    void setAccessMode(const StaticString& mode) { mFabricBlock.setParam(A_BUS_ACCESS_MODE.get(mCtx), mode.get(mCtx)); }

    Context* mCtx;
    // build deletes this block when nothing was moved; the reference must not be used after that.
    Block& mFabricBlock;
    Model& mFabric;
    SlaveBus mBus;
    // These two record that the bus has the write or read request signals, so each is added once.
    // mAnyRead and mAnyWrite also count exposed blocks, which add no signals.
    bool mWritePresent = false;
    bool mReadPresent = false;
    bool mAnyRead = false;
    bool mAnyWrite = false;
    std::vector<Block*> mMoved;
};

Block& FabricBuilder::createBlock(Model& model, const PureValueRef& name, const StaticString& blockType) {
    Block* block = Block::create(model, name);
    block->setParam(A_BLOCK_TYPE.get(mCtx), blockType.get(mCtx));
    return *block;
}

// The goto or from block's name contains the signal's key, so several bridges of one block get
// different names.
Block& FabricBuilder::createUnsched(Block& block, Block* stays, const Block& tagged) {
    const PureValueRef name = PureTupleValue::get((stays ? stays : &block)->getName(), tagged.getName(),
                                                  StringValue::get("unsched", mCtx), mCtx);
    return createBlock(block.getModel(), name, A_UNSCHED_BLOCK);
}

bool FabricBuilder::isBusKey(const PureValueRef& key) const {
    for (const StaticString* role :
         {&A_CORRIDOR_MM_ADDRESS, &A_CORRIDOR_MM_WRITEDATA, &A_CORRIDOR_MM_WRITE, &A_CORRIDOR_MM_READ})
        if (key == mBus.key(*role)) return true;
    return false;
}

void FabricBuilder::build(Design& design) {
    // Starts at the model that holds the fabric block, so models outside that part of the design
    // are left alone.
    const std::set<const Model*> hierarchy = hierarchyOf(mFabricBlock.getModel());
    // Must precede the scans, which may turn the setting to "false" for a bus-signals block.
    internal::setPipelinedReads(mFabric, A_TRUE);
    mBus.inputBoundary();
    mBus.outputBoundary();
    mBus.createBusIn();
    mBus.createReadBack();

    // Collected by walking the design, because the set is ordered by pointer and would give an
    // order that varies between runs. The fabric is left out so that its copies are not scanned
    // and moved again.
    std::vector<Model*> models;
    for (Model& model : design)
        if (&model != &mFabric && hierarchy.count(&model)) models.push_back(&model);
    for (Model* model : models) scan(*model);

    // Exposed and bus-signals blocks alone do not keep the fabric block alive, as they are not
    // moved.
    if (mMoved.empty()) {
        delete &mFabricBlock;
        return;
    }
    for (Block* block : mMoved) delete block;
    if (mAnyRead)
        setAccessMode(mAnyWrite ? A_BUS_ACCESS_READ_WRITE : A_BUS_ACCESS_READ);
    else if (mAnyWrite)
        setAccessMode(A_BUS_ACCESS_WRITE);
    // Every readable copy took the read strobe; a bus without pipelined
    // reads has none.
    if (mAnyRead && mFabric.getParam(A_BUS_USE_PIPELINED_READS.get(mCtx)) == A_FALSE)
        mBus.removeRequest(A_CORRIDOR_MM_READ);
    // Only readable copies add a read-back. With none, the mode becomes write whatever was set
    // above: one moved write-only register beside an exposed readable one first gives
    // busAccessReadWrite, then busAccessWrite. This step therefore has to come last.
    if (mBus.readBackCount() == 1) {
        mBus.collapseSingleReadBack();
    } else if (mBus.readBackCount() == 0) {
        mBus.removeReadBack();
        setAccessMode(A_BUS_ACCESS_WRITE);
    }
}

void FabricBuilder::scan(Model& model) {
    // The bridges add blocks to the model; none has an access mode.
    std::vector<Block*> blocks;
    for (Block& block : model) blocks.push_back(&block);
    for (Block* block : blocks) {
        const BusAccess access = internal::busAccessOf(*block);
        if (!access.any()) continue;
        // Exposed blocks count for the fabric's access mode all the same.
        mAnyRead |= access.read;
        mAnyWrite |= access.write;
        if (internal::isTrueParam(*block, A_BUS_EXPOSE)) continue;
        // Set before move, so that the copy receives the interface name along with the other
        // parameters.
        block->setParam(A_CORRIDOR_MM_SLAVE_INTERFACE_NAME.get(mCtx), mBus.interfaceName());
        // The request signals have to exist before move asks the bus for them. The first block
        // that needs them adds them, even if it is of a kind that stays where it is.
        if (access.write && !mWritePresent) {
            mBus.addRequest(A_CORRIDOR_MM_WRITEDATA);
            mBus.addRequest(A_CORRIDOR_MM_WRITE);
            mWritePresent = true;
        }
        if (access.read && !mReadPresent) {
            mBus.addRequest(A_CORRIDOR_MM_READ);
            mReadPresent = true;
        }
        const ValueRefBase<const Value> kind = block->getParam(A_BLOCK_TYPE.get(mCtx));
        if (kind != A_REGISTER_BLOCK && kind != A_SHARED_MEM_BLOCK) {
            // The user logic behind a bus-signals block answers at once.
            if (kind == A_BUS_SIGNALS_BLOCK)
                for (Node* node : std::vector<Node*>{&model, &mFabric, &mFabricBlock})
                    internal::setPipelinedReads(*node, A_FALSE);
            continue;
        }
        move(*block, access);
        mMoved.push_back(block);
        model.setParam(A_BUS_DISABLE_INDIVIDUAL_ATB.get(mCtx), A_TRUE.get(mCtx));
    }
}

void FabricBuilder::move(Block& block, const BusAccess& access) {
    Model& model = block.getModel();
    Block& copy = *Block::create(mFabric, generateBusBlockName(block));
    // Done first, since the steps below replace or clear on the copy the signals that must not
    // keep their old connections.
    FsdkUtils::copyParams(copy, block);

    // Connects the copy to the bus's own signal and clears it on the original. The test of
    // port_size() further down relies on this, as it should see only the ports left over.
    const auto takeRequest = [&](const StaticString& role) {
        const PureValueRef key = mBus.key(role);
        copy.setParam(key, mBus.request(role));
        block.setParam(key, ValueRefBase<Value>());
    };
    takeRequest(A_CORRIDOR_MM_ADDRESS);
    if (access.write) {
        takeRequest(A_CORRIDOR_MM_WRITEDATA);
        takeRequest(A_CORRIDOR_MM_WRITE);
    }
    if (access.read) {
        takeRequest(A_CORRIDOR_MM_READ);
        mBus.addReadBack(*Wire::create(copy, mBus.key(A_CORRIDOR_MM_READDATA)),
                         *Wire::create(copy, mBus.key(A_CORRIDOR_MM_READDATAVALID)));
    }

    // What stays in the block's place: a shared memory always leaves a
    // placeholder; a register a boundary block when more than one signal
    // crosses.
    Block* stays = nullptr;
    if (block.getParam(A_BLOCK_TYPE.get(mCtx)) == A_SHARED_MEM_BLOCK) {
        stays = &createBlock(model,
                             PureTupleValue::get(StringValue::get("sharedMemPlaceholder", mCtx), block.getName(), mCtx),
                             A_SHARED_MEM_PLACEHOLDER_BLOCK);
        // A write enable tied to 0 needs no bridge.
        const PureValueRef writeEnable = A_SHARED_MEM_PORT_WRITE_ENABLE.get(mCtx);
        // Cleared on both sides: on the original so that the loop over its ports skips it, on the
        // copy because copyParams ran earlier.
        if (internal::isConstZeroPort(block.getPort(writeEnable))) {
            block.setParam(writeEnable, ValueRefBase<Value>());
            copy.setParam(writeEnable, ValueRefBase<Value>());
        }
    } else if (block.port_size() > 1 || block.size() > 1) {
        stays = &createBlock(model, PureTupleValue::get(StringValue::get("regBoundary", mCtx), block.getName(), mCtx),
                             A_BOUNDARY_BLOCK);
    }

    // The role keys are filtered even where takeRequest did not clear them, such as a read port on
    // a block that is only written.
    std::vector<Port*> ports;
    for (Port& port : block.ports())
        if (!isBusKey(port.getName())) ports.push_back(&port);
    // Inputs go before outputs. If a register feeds itself, its input bridge first takes the
    // original's wire, and bridgeOutput then redirects that use together with the others.
    for (Port* port : ports) bridgeInput(block, copy, stays, *port);
    // These two leave the copy through addReadBack and need no bridge.
    const PureValueRef readData = mBus.key(A_CORRIDOR_MM_READDATA);
    const PureValueRef readDataValid = mBus.key(A_CORRIDOR_MM_READDATAVALID);
    std::vector<Wire*> wires;
    for (Wire& wire : block)
        if (wire.getName() != readData && wire.getName() != readDataValid) wires.push_back(&wire);
    for (Wire* wire : wires) bridgeOutput(block, copy, stays, *wire);
}

// feed -> [stays] -> unscheduled -> goto ... from -> copy.
void FabricBuilder::bridgeInput(Block& block, Block& copy, Block* stays, Port& port) {
    Model& model = block.getModel();
    const PureValueRef key = port.getName();
    const PureValueRef tag = PureTupleValue::get(key, copy.getName(), mCtx);
    Block& from = *internal::newBusFromBlock(mFabric, tag, tag);
    copy.setParam(key, *Wire::create(from, A_FROM_WIRE_OUT.get(mCtx)));
    Block& gotoBlock = *internal::newBusGotoBlock(model, tag, tag);
    Block& unsched = createUnsched(block, stays, gotoBlock);
    if (stays) {
        stays->setParam(key, port.getWire());
        unsched.setParam(key, *Wire::create(*stays, key));
    } else {
        unsched.setParam(key, port.getWire());
    }
    gotoBlock.setParam(A_GOTO_PORT_IN.get(mCtx), *Wire::create(unsched, key));
}

// copy -> goto ... from -> unscheduled -> [stays] -> consumers.
void FabricBuilder::bridgeOutput(Block& block, Block& copy, Block* stays, Wire& wire) {
    Model& model = block.getModel();
    const PureValueRef name = wire.getName();
    const PureValueRef tag = PureTupleValue::get(name, copy.getName(), mCtx);
    Block& from = *internal::newBusFromBlock(model, tag, tag);
    Block& unsched = createUnsched(block, stays, from);
    if (stays) {
        // Consumers switch to the new wire at once, so a consumer moved later in the scan builds
        // its own input bridge from this wire and not from the original's.
        wire.replace(*Wire::create(*stays, name));
        stays->setParam(name, *Wire::create(unsched, name));
    } else {
        wire.replace(*Wire::create(unsched, name));
    }
    unsched.setParam(name, *Wire::create(from, A_FROM_WIRE_OUT.get(mCtx)));
    Block& gotoBlock = *internal::newBusGotoBlock(mFabric, tag, tag);
    gotoBlock.setParam(A_GOTO_PORT_IN.get(mCtx), *Wire::create(copy, name));
}

}  // namespace

// The caller must not use fabricBlock afterwards without knowing that it still exists, since build
// deletes it when no block was moved.
void buildBusSlaveFabric(Design& design, Block& fabricBlock, Model& fabric, const std::string& interfaceName) {
    FabricBuilder(fabricBlock, fabric, StringValue::get(interfaceName, fabric.getContext())).build(design);
}

}  // namespace fsdk
