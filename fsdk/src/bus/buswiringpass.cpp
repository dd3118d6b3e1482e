/*
 * Wires the bus-accessing blocks of one model to the model's slave interface. The pass first
 * collects the blocks that have an access mode, are not marked as exposed and have no address port
 * yet, then hands them in model order to one ModelBusWiring and closes with finish. That object
 * keeps a single SlaveBus, so a request signal is added on first need and reused by later blocks.
 * Requests enter a block, and read results leave it, through separate unscheduled blocks.
 */
#include "fsdk/buswiringpass.h"

#include <vector>

#include "bus/bussupport.h"
#include "bus/slavebus.h"
#include "fsdk/busblocks_names.h"
#include "fsdk/globals.h"
#include "fsdk/log.h"
#include "fsdk/primblocks_names.h"

namespace fsdk {

const std::string BusWiringPass::sName = "BusWiringPass";

Pass* BusWiringPass::create() { return new BusWiringPass; }

namespace {

using internal::BusAccess;
using internal::SlaveBus;

// The bus signals a model's bus blocks need, carried in as they are first
// needed.
class ModelBusWiring {
public:
    ModelBusWiring(Model& model, const ValueRefBase<StringValue>& interfaceName)
        : mCtx(model.getContext()),
          mModel(model),
          mInterfaceName(interfaceName),
          mBus(model, interfaceName),
          mPipelined(internal::isTrueParam(model, A_BUS_USE_PIPELINED_READS)) {}

    void wire(Block& block, const BusAccess& access);
    // The wait request of a pipelined bus is always 0.
    void finish();

private:
    Block& createUnsched(const Block& block, const char* part);
    // The whole bus into the block, through its own unscheduled block.
    void connectRequests(Block& block, const BusAccess& access);

    Context* mCtx;
    Model& mModel;
    ValueRefBase<StringValue> mInterfaceName;
    SlaveBus mBus;
    // Read once at construction, so the blocks of a model agree on it: when set, reading blocks
    // get a read strobe and finish drives a wait request.
    bool mPipelined;
    // Set once the write signals are on the bus, so that a second writing block does not add them
    // again.
    bool mWritePresent = false;
    bool mReadPresent = false;
};

// The name pairs the block's name with the part, which keeps the input and output helpers of one
// block apart, and those of differently named blocks too.
Block& ModelBusWiring::createUnsched(const Block& block, const char* part) {
    Block* unsched = Block::create(mModel, PureTupleValue::get(block.getName(), StringValue::get(part, mCtx), mCtx));
    unsched->setParam(A_BLOCK_TYPE.get(mCtx), A_UNSCHED_BLOCK.get(mCtx));
    return *unsched;
}

void ModelBusWiring::wire(Block& block, const BusAccess& access) {
    block.setParam(A_CORRIDOR_MM_SLAVE_INTERFACE_NAME.get(mCtx), mInterfaceName);
    if (!mBus.busIn()) mBus.createBusIn();
    // These conditions mirror the ones in connectRequests: a write or read role passed there must
    // have been added here first.
    if (access.write && !mWritePresent) {
        mBus.addRequest(A_CORRIDOR_MM_WRITEDATA);
        mBus.addRequest(A_CORRIDOR_MM_WRITE);
        mWritePresent = true;
    }
    if (access.read && !mReadPresent && mPipelined) {
        mBus.addRequest(A_CORRIDOR_MM_READ);
        mReadPresent = true;
    }
    if (access.read && !mBus.busOut()) mBus.createReadBack();
    connectRequests(block, access);
    if (!access.read) return;
    // Port n of the helper comes out as its wire n, so 0 carries the data and 1 the valid flag on
    // both sides.
    Block& unsched = createUnsched(block, "bus_unsched_out");
    unsched.setParam(NumberValue::get(0, mCtx), *Wire::create(block, mBus.key(A_CORRIDOR_MM_READDATA)));
    unsched.setParam(NumberValue::get(1, mCtx), *Wire::create(block, mBus.key(A_CORRIDOR_MM_READDATAVALID)));
    mBus.addReadBack(*Wire::create(unsched, NumberValue::get(0, mCtx)),
                     *Wire::create(unsched, NumberValue::get(1, mCtx)));
}

void ModelBusWiring::connectRequests(Block& block, const BusAccess& access) {
    Block& unsched = createUnsched(block, "bus_unsched_in");
    int index = 0;
    // Numbers are handed out in call order. A pipelined block that reads and writes gets address
    // 0, write data 1, write 2 and read 3; one that only reads gets address 0 and read 1.
    const auto pass = [&](const StaticString& role) {
        const PureValueRef key = NumberValue::get(index++, mCtx);
        unsched.setParam(key, mBus.request(role));
        block.setParam(mBus.key(role), *Wire::create(unsched, key));
    };
    pass(A_CORRIDOR_MM_ADDRESS);
    if (access.write) {
        pass(A_CORRIDOR_MM_WRITEDATA);
        pass(A_CORRIDOR_MM_WRITE);
    }
    if (access.read && mPipelined) pass(A_CORRIDOR_MM_READ);
}

void ModelBusWiring::finish() {
    // The count is final only after the last block has been wired, so this cannot move into wire.
    if (mBus.readBackCount() == 1) mBus.collapseSingleReadBack();
    if (!mPipelined || !mBus.busOut()) return;
    Block* zero = Block::create(mModel, "waitReq_zero");
    zero->setParam(A_BLOCK_TYPE.get(mCtx), A_CONST_BLOCK.get(mCtx));
    zero->setParam(A_CONST_VALUE.get(mCtx), NumberValue::get(0, mCtx));
    const PureValueRef waitRequest = mBus.key(A_CORRIDOR_MM_WAITREQUEST);
    mBus.busOut()->setParam(waitRequest, *Wire::create(*zero, A_PRIM_WIRE_OUT.get(mCtx)));
    mBus.outputBoundary().setParam(waitRequest, *Wire::create(*mBus.busOut(), waitRequest));
}

}  // namespace

void BusWiringPass::apply(ModelPassContext& context) {
    Model& model = context.getModel();
    Context* ctx = model.getContext();
    const ValueRefBase<StringValue> interfaceName =
        valueAs<StringValue>(model[A_CORRIDOR_MM_SLAVE_INTERFACE_NAME.get(ctx)]);
    const PureValueRef addressKey = internal::busKey(A_CORRIDOR_MM_ADDRESS, interfaceName);

    // The blocks this pass creates carry no access mode; the list is taken
    // first all the same, so the walk never meets them.
    std::vector<std::pair<Block*, BusAccess>> busBlocks;
    for (Block& block : model) {
        if (internal::isTrueParam(block, A_BUS_EXPOSE)) continue;
        const BusAccess access = internal::busAccessOf(block);
        if (access.any() && !block.getPort(addressKey)) busBlocks.emplace_back(&block, access);
    }
    // Tested before the interface name, so a model without blocks to wire may lack a name and
    // reports no error.
    if (busBlocks.empty()) return;
    // Without an interface name the bus keys would name no interface.
    if (!interfaceName.valid()) {
        log::error("BUS_MODEL_WITHOUT_INTERFACE_NAME", log::makeLogParams("model", model.value()) %
                                                           log::makeLogParams("block", busBlocks[0].first->value()));
        return;
    }
    ModelBusWiring wiring(model, interfaceName);
    for (const auto& entry : busBlocks) wiring.wire(*entry.first, entry.second);
    wiring.finish();
}

}  // namespace fsdk
