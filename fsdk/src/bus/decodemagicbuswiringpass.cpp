/*
 * Gives each model that has both a synthesis output mode and a slave interface name a fabric
 * model, referenced by a new block in the owner and filled by buildBusSlaveFabric.
 */
#include "fsdk/decodemagicbuswiringpass.h"

#include <vector>

#include "fsdk/busblocks_names.h"
#include "fsdk/globals.h"
#include "fsdk/utils.h"

namespace fsdk {

const std::string DecodeMagicBusWiringPass::sName = "DecodeMagicBusWiringPass";

Pass* DecodeMagicBusWiringPass::create() { return new DecodeMagicBusWiringPass; }

void DecodeMagicBusWiringPass::apply(PassContext& context) {
    Design& design = context.getDesign();
    Context* ctx = design.getContext();
    // The fabric models made here never own an interface: they lose their
    // "synthOutputMode".
    std::vector<Model*> models;
    // The list is taken first because the loop below creates models in the same design.
    for (Model& model : design) models.push_back(&model);
    for (Model* owner : models) {
        const ValueRefBase<StringValue> interfaceName =
            valueAs<StringValue>((*owner)[A_CORRIDOR_MM_SLAVE_INTERFACE_NAME.get(ctx)]);
        if (!owner->getParam(A_SYNTH_OUTPUT_MODE.get(ctx)).valid() || !interfaceName.valid()) continue;

        Block& fabricBlock = *Block::create(*owner, "busSlaveFabric");
        fabricBlock.setParam(A_BLOCK_TYPE.get(ctx), A_MODEL_BLOCK.get(ctx));
        Model& fabric =
            *Model::create(design, PureTupleValue::get(StringValue::get("busSlaveFabric", ctx), owner->getName(), ctx));
        // The copy comes before the settings below, so that the owner's output mode, path and
        // timing do not end up in the fabric.
        FsdkUtils::copyParams(fabric, *owner);
        fabric.setParam(A_SYNTH_OUTPUT_MODE.get(ctx), ValueRefBase<Value>());
        fabric.setParam(A_SYNTH_CIRCUIT_TIMED.get(ctx), A_FALSE.get(ctx));
        fabric.setParam(A_SIMULINK_PATH.get(ctx), ValueRefBase<Value>());
        fabric.setParam(A_IS_DECODE_MAGIC_BLOCK.get(ctx), A_TRUE.get(ctx));
        fabricBlock.setParam(A_IS_DECODE_MAGIC_BLOCK.get(ctx), A_TRUE.get(ctx));
        fabricBlock.setParam(A_MODEL_NODE.get(ctx), fabric);

        // The fabric has its settings and its referring block before it is filled. Afterwards the
        // owner takes over the pipelined-reads setting as the fabric then holds it.
        buildBusSlaveFabric(design, fabricBlock, fabric, interfaceName->getString());
        (*owner)[A_BUS_USE_PIPELINED_READS.get(ctx)] = fabric[A_BUS_USE_PIPELINED_READS.get(ctx)];
    }
}

}  // namespace fsdk
