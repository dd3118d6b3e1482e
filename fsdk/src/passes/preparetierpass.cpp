/*
 * Puts a boundary around a model whose schedule tier parameter is true. Signals leaving its input
 * blocks are routed through one signal-in block, signals entering its output blocks through one
 * signal-out block. Both are shared by the whole model and created on first use, so a model with
 * nothing to route gets neither.
 */
#include "fsdk/preparetierpass.h"

#include <vector>

#include "core/blockkinds.h"
#include "fsdk/design.h"
#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"
#include "passsupport.h"

namespace fsdk {

namespace {

using internal::isOfKind;

// One boundary block of the tier, made with its first signal.
class TierBoundary {
public:
    TierBoundary(Model& model, const char* name, const StaticString& kind) : mModel(model), mName(name), mKind(kind) {}

    // The next numbered output wire; the caller moves consumers onto it and
    // then feeds the input of the same number.
    Wire& addWire() {
        // With an empty block the new wire is number 0; the next one is 1, as each wire raises the
        // size by one.
        Context* ctx = mModel.getContext();
        if (!mBlock) {
            mBlock = Block::create(mModel, mName);
            (*mBlock)[A_BLOCK_TYPE] = mKind.get(ctx);
        }
        return *Wire::create(*mBlock, NumberValue::get(static_cast<int>(mBlock->size()), ctx));
    }
    // Call it once after each addWire and before the next: the input number is the size minus one,
    // so after the wire numbered 2 the size is 3 and input 2 is set. Without an earlier addWire
    // there is no block to feed.
    void feed(Wire& source) {
        mBlock->setParam(NumberValue::get(static_cast<int>(mBlock->size()) - 1, mModel.getContext()), source);
    }

private:
    Model& mModel;
    const char* mName;
    const StaticString& mKind;
    Block* mBlock = nullptr;
};

void prepareInputs(Block& input, TierBoundary& tierIn) {
    for (Wire& wire : input) {
        // Unread wires need no boundary, and port_begin below needs at least one consumer.
        if (wire.port_size() == 0) continue;
        if (isOfKind(wire.port_begin()->getBlock(), {&A_SIGNAL_IN_BLOCK, &A_CHANNEL_IN_BLOCK})) continue;
        // Consumers move first and the boundary input is connected second. The other way round,
        // replace would move that input too, and the boundary would feed itself.
        wire.replace(tierIn.addWire());
        tierIn.feed(wire);
    }
}

void prepareOutputs(Block& output, TierBoundary& tierOut) {
    // The names are copied because setParam below changes the ports being walked.
    std::vector<PureValueRef> keys;
    for (const Port& port : output.ports()) keys.push_back(port.getName());
    for (const PureValueRef& key : keys) {
        // Fetched before the port is rewired, as the port leads to the boundary wire afterwards.
        Wire& source = output.getPort(key)->getWire();
        if (isOfKind(source.getBlock(), {&A_SIGNAL_OUT_BLOCK, &A_CHANNEL_OUT_BLOCK})) continue;
        // Only this port moves: the source's other consumers stay on it.
        output.setParam(key, tierOut.addWire());
        tierOut.feed(source);
    }
}

}  // namespace

const std::string PrepareTierPass::sName("PrepareTierPass");

Pass* PrepareTierPass::create() { return new PrepareTierPass; }

void PrepareTierPass::apply(ModelPassContext& context) {
    Model& model = context.getModel();
    if (model.getParam(A_SYNTH_SCHEDULE_TIER.get(model.getContext())) != A_TRUE.get(model.getContext())) return;
    TierBoundary tierIn(model, "tierIn", A_SIGNAL_IN_BLOCK);
    TierBoundary tierOut(model, "tierOut", A_SIGNAL_OUT_BLOCK);
    // The walk uses a snapshot because the boundary blocks are added to this same model.
    for (Block* block : internal::blockSnapshot(model)) {
        if (isOfKind(*block, A_INPUT_BLOCK)) prepareInputs(*block, tierIn);
        if (isOfKind(*block, A_OUTPUT_BLOCK)) prepareOutputs(*block, tierOut);
    }
}

}  // namespace fsdk
