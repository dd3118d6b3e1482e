/*
 * Deletes the models that no output model reaches. Models with A_SYNTH_OUTPUT_MODE set are the
 * roots; from them the pass follows the A_MODEL_NODE parameter of model blocks, breadth first, and
 * removes what it did not meet.
 */
#include "fsdk/deadmodelpass.h"

#include <deque>
#include <unordered_set>
#include <vector>

#include "core/blockkinds.h"
#include "fsdk/design.h"
#include "fsdk/globals.h"
#include "fsdk/log.h"

namespace fsdk {

const std::string DeadModelPass::sName("DeadModelPass");

Pass* DeadModelPass::create() { return new DeadModelPass; }

void DeadModelPass::apply(PassContext& context) {
    Design& design = context.getDesign();
    Context* ctx = design.getContext();
    const PureValueRef outputMode = A_SYNTH_OUTPUT_MODE.get(ctx);
    const PureValueRef nodeKey = A_MODEL_NODE.get(ctx);

    std::unordered_set<const Model*> live;
    std::deque<const Model*> pending;
    for (const Model& model : design) {
        if (!model.getParam(outputMode).valid()) continue;
        live.insert(&model);
        pending.push_back(&model);
    }
    while (!pending.empty()) {
        const Model* model = pending.front();
        pending.pop_front();
        for (const Block& block : *model) {
            if (!internal::isOfKind(block, A_MODEL_BLOCK)) continue;
            const ValueRefBase<const Value> node = block.getParam(nodeKey);
            // A value that is not a node is warned about and skipped, so such a block keeps no
            // model alive.
            if (!dynamic_cast<const NodeValue*>(node.get_ptr())) {
                log::warn("MODEL_BLOCK_WITHOUT_MODEL_NODE", log::makeLogParams("block", block.value()));
                continue;
            }
            const Model* referenced = nodeValueToNode<const Model>(node);
            // A model referenced from several places, or through a cycle, is queued only once.
            if (referenced && live.insert(referenced).second) pending.push_back(referenced);
        }
    }

    // Collected first, since deleting a model changes the design this loop walks.
    std::vector<Model*> dead;
    for (Model& model : design)
        if (!live.count(&model)) dead.push_back(&model);
    // Without any output every model goes: say so, for this is seldom meant.
    if (live.empty() && !dead.empty()) log::warn("NO_SYNTH_OUTPUT_MODEL", log::makeLogParams("models", dead.size()));
    for (Model* model : dead) delete model;
}

}  // namespace fsdk
