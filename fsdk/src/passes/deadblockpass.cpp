/*
 * Deletes blocks whose results are not needed, in two ways. One works through a queue, drops a
 * block once none of its wires has a consumer, and then looks at its drivers again. The other
 * marks what the immortal blocks reach backwards through their ports and deletes the rest. Both
 * ask the DeadBlockHandler of the block's class whether a block is immortal; a class without a
 * handler gives no protection.
 */
#include "fsdk/deadblockpass.h"

#include <deque>
#include <unordered_set>
#include <vector>

#include "core/blockkinds.h"
#include "fsdk/globals.h"
#include "fsdk/log.h"
#include "fsdk/workqueue.h"
#include "passsupport.h"

namespace fsdk {

DeadBlockHandler::~DeadBlockHandler() = default;

// By default immortality ends in the late stage: with late set the one-argument overload is not
// even asked. A class whose blocks must survive that stage has to override this overload.
bool DeadBlockHandler::isImmortal(const Block& block, bool late) const { return !late && isImmortal(block); }

bool DeadBlockHandler::isImmortal(const Block&) const { return false; }

namespace internal {

bool EnableDeadBlockHandler::isImmortal(const Block& block, bool) const {
    // The stage is ignored here: a block with a port named 0 is immortal both early and late.
    return block.getPort(NumberValue::get(0, block.getContext())) != nullptr;
}

}  // namespace internal

namespace {

bool isImmortal(const Block& block, bool late) {
    const DeadBlockHandler* handler = block.getClass()->lookupHandler<DeadBlockHandler>();
    return handler && handler->isImmortal(block, late);
}

bool feedsSomething(const Block& block) {
    for (const Wire& wire : block)
        if (wire.port_size() > 0) return true;
    return false;
}

}  // namespace

// ------------------------------------------------------ consumer count

const std::string DeadBlockPass::sName("DeadBlockPass");

Pass* DeadBlockPass::create() { return new DeadBlockPass; }

void DeadBlockPass::apply(ModelPassContext& context) {
    const bool late = isLatePass();
    WorkQueueImpl<Block> queue(context.getModel());
    while (queue.next()) {
        Block& block = queue.block();
        // Two blocks that feed each other both have a consumer, so they stay here; the
        // reachability pass can remove such a loop.
        if (isImmortal(block, late) || feedsSomething(block)) continue;
        // Its drivers lose a consumer: they are looked at again.
        for (Port& port : block.ports()) {
            Block& driver = port.getWire().getBlock();
            if (&driver != &block) queue.push(driver);
        }
        queue.deleteBlock();
    }
}

const std::string DeadBlockLatePass::sName("DeadBlockLatePass");

Pass* DeadBlockLatePass::create() { return new DeadBlockLatePass; }

// --------------------------------------------------------- reachability

std::unordered_set<const Block*> liveBlocks(const Model& model, bool late) {
    std::unordered_set<const Block*> live;
    std::deque<const Block*> pending;
    for (const Block& block : model) {
        if (!isImmortal(block, late)) continue;
        live.insert(&block);
        pending.push_back(&block);
    }
    while (!pending.empty()) {
        const Block* block = pending.front();
        pending.pop_front();
        for (const Port& port : block->ports()) {
            const Block* driver = &port.getWire().getBlock();
            // The insert succeeds once per block, so shared drivers and loops are queued once and
            // the walk ends.
            if (live.insert(driver).second) pending.push_back(driver);
        }
    }
    return live;
}

const std::string AggressiveDeadBlockPass::sName("AggressiveDeadBlockPass");

Pass* AggressiveDeadBlockPass::create() { return new AggressiveDeadBlockPass; }

void AggressiveDeadBlockPass::apply(ModelPassContext& context) {
    Model& model = context.getModel();
    const std::unordered_set<const Block*> live = liveBlocks(model, isLatePass());
    // Deleting changes the model's blocks, hence the snapshot. No live block reads a deleted one,
    // because the live set includes the drivers of its members.
    for (Block* block : internal::blockSnapshot(model))
        if (!live.count(block)) delete block;
}

const std::string AggressiveDeadBlockLatePass::sName("AggressiveDeadBlockLatePass");

Pass* AggressiveDeadBlockLatePass::create() { return new AggressiveDeadBlockLatePass; }

}  // namespace fsdk
