/*
 * Rewrites the output precision of blocks, model by model, in the models for which the model tree
 * finds a reference chain. The new value keeps only the second element of the old one, behind the
 * fraction-specified marker.
 */
#include "fsdk/precisionadjustmentpass.h"

#include "fsdk/design.h"
#include "fsdk/primblocks_names.h"
#include "passsupport.h"

namespace fsdk {

const std::string PrecisionAdjustmentPass::sName("PrecisionAdjustmentPass");

Pass* PrecisionAdjustmentPass::create() { return new PrecisionAdjustmentPass; }

void PrecisionAdjustmentPass::declare(PassDeclarations& declarations) { internal::declareTypesAndTree(declarations); }

void PrecisionAdjustmentPass::apply(PassContext& context) {
    ModelTreePass& tree = internal::modelTreeOf(context);
    Context* ctx = context.getDesign().getContext();
    const PureValueRef key = A_OUTPUT_PRECISION.get(ctx);
    const PureValueRef fractionSpecified = A_FRACTION_SPECIFIED.get(ctx);
    for (Model& model : context.getDesign()) {
        RefChain chain;
        // The chain only decides whether the model is handled; its content is not needed below.
        if (!tree.getRefChain(model, chain)) continue;
        for (Block& block : model) {
            const ValueRefBase<TupleValue> precision = valueAs<TupleValue>(block.getParam(key));
            // Validity is tested before the size is read. Blocks without a precision tuple, or
            // with fewer than two elements, keep what they have.
            if (!precision.valid() || precision->size() < 2) continue;
            // A tuple (a, 5) becomes (fractionSpecified, 5), and a second run gives the same
            // value.
            block[key] = TupleValue::get(fractionSpecified, precision->at(1), ctx);
        }
    }
}

}  // namespace fsdk
