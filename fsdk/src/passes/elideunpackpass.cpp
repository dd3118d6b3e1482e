#include "fsdk/elideunpackpass.h"

#include <vector>

#include "core/blockkinds.h"
#include "fsdk/globals.h"
#include "fsdk/workqueue.h"
#include "passsupport.h"

namespace fsdk {

using internal::isOfKind;

namespace {

// The input of the unpack, or null for any other block.
Port* unpackInput(Block& block) {
    const StaticString* input = isOfKind(block, A_AUNPACK_BLOCK)   ? &A_AUNPACK_PORT_IN
                                : isOfKind(block, A_VUNPACK_BLOCK) ? &A_VUNPACK_PORT_IN
                                : isOfKind(block, A_CUNPACK_BLOCK) ? &A_CUNPACK_PORT_IN
                                                                   : nullptr;
    return input ? block.getPort(input->get(block.getContext())) : nullptr;
}

// The pack input that an unpack output of the name stands for.
PureValueRef packKey(const PureValueRef& wireName, Context* ctx) {
    if (wireName == A_CUNPACK_WIRE_REAL.get(ctx)) return A_CPACK_PORT_REAL.get(ctx);
    if (wireName == A_CUNPACK_WIRE_IMAG.get(ctx)) return A_CPACK_PORT_IMAG.get(ctx);
    return wireName;
}

}  // namespace

const std::string ElideUnpackPass::sName("ElideUnpackPass");

Pass* ElideUnpackPass::create() { return new ElideUnpackPass; }

void ElideUnpackPass::apply(ModelPassContext& context) {
    Model& model = context.getModel();
    Context* ctx = model.getContext();
    WorkQueueImpl<Block> queue(model);
    while (queue.next()) {
        Block& unpack = queue.block();
        Port* input = unpackInput(unpack);
        if (!input) continue;
        Block& pack = input->getWire().getBlock();
        if (!isOfKind(pack, {&A_APACK_BLOCK, &A_VPACK_BLOCK, &A_CPACK_BLOCK})) continue;
        for (Wire& element : unpack) {
            Port* entry = pack.getPort(packKey(element.getName(), ctx));
            if (!entry || &entry->getWire() == &element) continue;
            // The moved consumers are examined (again): an unpack among them
            // may now be fed by a pack. Only those, so that a pack that feeds
            // itself cannot keep the queue going.
            std::vector<Block*> moved;
            for (Port& port : element.ports()) moved.push_back(&port.getBlock());
            element.replace(entry->getWire());
            for (Block* consumer : moved) queue.push(*consumer);
        }
    }
}

}  // namespace fsdk
