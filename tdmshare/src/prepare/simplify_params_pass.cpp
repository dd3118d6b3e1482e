// The ordered parameter rules of the subsystem to fold.
#include <tdmshare/prepare/simplify_params_pass.h>

#include <fsdk/modeltreepass.h>

#include <map>

#include "common/check.h"
#include "prepare/unit_support.h"

namespace folder {

namespace {
// Normalizes rounding, adder architecture and related parameters so that blocks of one class,
// meaning block type plus floating point or not, end up with matching settings. The pass entry
// point picks models that are marked for folding and have a reference chain, then hands over to
// the rule engine. The engine classifies the blocks once, then runs an ordered list of rules, each
// of which maps a block's current value, and the set of values seen in its class, to a new value.
// Later rules see what earlier ones wrote, so the order in the list is part of the behaviour.
const char* const kSourceFile = "tdmshare/simplify_params_pass";
}  // namespace

using fsdk::Block;
using fsdk::PureValueRef;
using Impl = SimplifyParamsPassImpl;
using Value = fsdk::ValueRefBase<fsdk::Value>;

// A rule covers every block class unless its type overrides this; PromoteIfRequired relies on
// that.
bool Impl::UpdateRule::appliesTo(const BlockClass&) const { return true; }
Impl::UpdateRule::~UpdateRule() = default;

namespace {

// Floating-point blocks without the parameter get the default.
class FloatingPointDefaultNotSpecified : public Impl::UpdateRule {
public:
    FloatingPointDefaultNotSpecified(PureValueRef name, Value fallback)
        : UpdateRule(std::move(name)), mDefault(std::move(fallback)) {}
    bool appliesTo(const Impl::BlockClass& blockClass) const override { return blockClass.isFloat; }
    bool appliesWhenAbsent() const override { return true; }
    Value newValue(const Impl::ValueSet&, const Value& current) const override {
        // A value that is already set is returned as it is, so the engine sees no difference and
        // writes nothing.
        return current.valid() ? current : mDefault;
    }

private:
    Value mDefault;
};

// Clears a parameter on blocks without a floating-point input or output. The empty result differs
// from any value present, so the engine hands it to setParam; blocks that lack the parameter are
// skipped beforehand.
class RemoveParamOnFixedPoint : public Impl::UpdateRule {
public:
    using UpdateRule::UpdateRule;
    bool appliesTo(const Impl::BlockClass& blockClass) const override { return !blockClass.isFloat; }
    bool appliesWhenAbsent() const override { return false; }
    Value newValue(const Impl::ValueSet&, const Value&) const override { return Value(); }
};

// The from value becomes the to value where a block of the class has it.
class PromoteIfRequired : public Impl::UpdateRule {
public:
    PromoteIfRequired(PureValueRef name, Value from, Value to)
        : UpdateRule(std::move(name)), mFrom(std::move(from)), mTo(std::move(to)) {}
    bool appliesWhenAbsent() const override { return false; }
    Value newValue(const Impl::ValueSet& values, const Value& current) const override {
        // With a faithful and a correct block in one class, the faithful one becomes correct. If
        // the whole class is faithful, nothing requires the stronger value and all of them keep
        // theirs.
        return current == mFrom && values.count(mTo) ? mTo : current;
    }

private:
    Value mFrom, mTo;
};

// Restricts a rule to a single class. Both parts must match, so a rule for floating-point adders
// leaves fixed-point adders alone.
class BlockClassUpdateRule : public Impl::UpdateRule {
public:
    BlockClassUpdateRule(PureValueRef name, Impl::BlockClass blockClass)
        : UpdateRule(std::move(name)), mClass(std::move(blockClass)) {}
    bool appliesTo(const Impl::BlockClass& blockClass) const override { return blockClass == mClass; }

private:
    Impl::BlockClass mClass;
};

// Forces a value on one class: the current value is ignored, so an explicit user setting is
// overwritten as well as an absent one filled in.
class BlockClassDefaultAlways : public BlockClassUpdateRule {
public:
    BlockClassDefaultAlways(PureValueRef name, Impl::BlockClass blockClass, Value value)
        : BlockClassUpdateRule(std::move(name), std::move(blockClass)), mValue(std::move(value)) {}
    bool appliesWhenAbsent() const override { return true; }
    Value newValue(const Impl::ValueSet&, const Value&) const override { return mValue; }

private:
    Value mValue;
};

}  // namespace

const std::string SimplifyParamsPass::sName("SimplifyParamsPass");

fsdk::Pass* SimplifyParamsPass::create() { return new SimplifyParamsPass; }

void SimplifyParamsPass::declare(fsdk::PassDeclarations& declarations) {
    declarations.requirePass(fsdk::ModelTreePass::sName);
    declarations.requirePass(fsdk::GlobalTypePass::sName);
}

void SimplifyParamsPass::apply(fsdk::ModelPassContext& context) {
    fsdk::GlobalTypePass& types = support::typePass(context);
    fsdk::Model& model = context.getModel();
    fsdk::RefChain chain;
    // Type queries need the chain of references that leads to the model, so a model for which none
    // is found is left untouched.
    if (!support::isMarkedForFolding(model) || !support::refChainOf(context, model, chain)) return;
    Impl::apply(model, chain, types);
}

// One floating-point input or output is enough to make the block floating point: a cast from float
// to fixed counts as float. Once the flag is set, the remaining types are not queried.
Impl::BlockClass Impl::makeBlockClass(const Block& block, const fsdk::RefChain& refChain,
                                      fsdk::GlobalTypePass& typePass) {
    fsdk::Context* ctx = block.getContext();
    BlockClass blockClass;
    const fsdk::ValueRefBase<const fsdk::Value> blockTypeRef = block.getParam(fsdk::A_BLOCK_TYPE.get(ctx));
    TDMSHARE_REQUIRE(blockTypeRef.valid(), "blockTypeRef.valid()");
    blockClass.blockType = PureValueRef(blockTypeRef);
    for (const fsdk::Port& port : block.ports())
        blockClass.isFloat = blockClass.isFloat || support::typeSpec(typePass, &port, refChain, ctx).isFloat();
    for (const fsdk::Wire& wire : block)
        blockClass.isFloat = blockClass.isFloat || support::typeSpec(typePass, &wire, refChain, ctx).isFloat();
    return blockClass;
}

// Builds the rules in the order they run. The default for rounding comes before the promotion on
// purpose: a block without rounding first gets the correct mode, and that value then causes
// faithful blocks of the same class to be promoted too.
std::vector<std::unique_ptr<Impl::UpdateRule>> Impl::makeRules(fsdk::Context* ctx) {
    std::vector<std::unique_ptr<UpdateRule>> rules;
    const auto floatClass = [ctx](const fsdk::StaticString& type) { return BlockClass{type.get(ctx), true}; };
    const PureValueRef fused = fsdk::A_FUSED_DATAPATH.get(ctx), threshold = fsdk::A_FPC_NORM_THRESHOLD.get(ctx);
    const PureValueRef rounding = fsdk::A_FLOAT_ROUNDING.get(ctx), arch = fsdk::A_ADD_FP_ARCH.get(ctx);
    const Value zero = fsdk::NumberValue::get(0, ctx);
    const fsdk::StaticString* adders[] = {&fsdk::A_ADD_BLOCK, &fsdk::A_SUB_BLOCK, &fsdk::A_ADDSUBFUSED_BLOCK,
                                          &fsdk::A_ADDSUB_BLOCK};
    // Two parameters times four adder types give eight rules, each forcing zero on the
    // floating-point class.
    for (const PureValueRef& name : {fused, threshold})
        for (const fsdk::StaticString* type : adders)
            rules.emplace_back(new BlockClassDefaultAlways(name, floatClass(*type), zero));
    for (const PureValueRef& name : {fused, threshold, rounding, arch})
        rules.emplace_back(new RemoveParamOnFixedPoint(name));
    // Not tied to a block type: it reaches any block with a floating-point input or output that
    // has no rounding set.
    rules.emplace_back(new FloatingPointDefaultNotSpecified(rounding, fsdk::A_CORRECT_ROUNDING.get(ctx)));
    rules.emplace_back(
        new PromoteIfRequired(rounding, fsdk::A_FAITHFUL_ROUNDING.get(ctx), fsdk::A_CORRECT_ROUNDING.get(ctx)));
    // The fused add-sub type is left out here, unlike in the list above, so its architecture
    // parameter is not forced.
    for (const fsdk::StaticString* type : {&fsdk::A_ADD_BLOCK, &fsdk::A_SUB_BLOCK, &fsdk::A_ADDSUB_BLOCK})
        rules.emplace_back(
            new BlockClassDefaultAlways(arch, floatClass(*type), fsdk::A_ADD_FP_ARCH_DUAL_DATAPATH.get(ctx)));
    return rules;
}

void Impl::apply(fsdk::Model& model, const fsdk::RefChain& refChain, fsdk::GlobalTypePass& typePass) {
    const std::vector<std::unique_ptr<UpdateRule>> rules = makeRules(model.getContext());
    // The classes are taken once: the rules change no types.
    std::vector<std::pair<Block*, BlockClass>> blocks;
    // For each class, the names of the parameters that some rule may touch; other parameters are
    // never gathered.
    std::map<BlockClass, std::set<PureValueRef>> relevant;
    for (Block& block : model) blocks.emplace_back(&block, makeBlockClass(block, refChain, typePass));
    for (const auto& entry : blocks)
        for (const auto& rule : rules)
            if (rule->appliesTo(entry.second)) relevant[entry.second].insert(rule->getParamName());

    for (const auto& rule : rules) {
        // Gathered afresh for every rule, so a rule works on the results of those before it.
        // Within one rule the sets stay fixed while blocks change, which makes the outcome
        // independent of block order.
        std::map<std::pair<PureValueRef, BlockClass>, ValueSet> values;
        for (const auto& entry : blocks) {
            for (const PureValueRef& name : relevant[entry.second]) {
                const Value value = entry.first->getParam(name);
                if (value.valid()) values[{name, entry.second}].insert(value);
            }
        }
        for (const auto& entry : blocks) {
            if (!rule->appliesTo(entry.second)) continue;
            Block& block = *entry.first;
            const Value current = block.getParam(rule->getParamName());
            if (!current.valid() && !rule->appliesWhenAbsent()) continue;
            // No entry means that no block of the class has the parameter yet; the rule then gets
            // an empty set.
            const auto set = values.find({rule->getParamName(), entry.second});
            const Value updated = rule->newValue(set == values.end() ? ValueSet() : set->second, current);
            // Values are interned: the same object is the same value.
            if (updated != current) block.setParam(rule->getParamName(), updated);
        }
    }
}

}  // namespace folder
