// Canonical parameters for the blocks of the subsystem to fold, so that
// blocks of one kind end with the same ones: floating-point datapath options
// fixed, parameters that mean nothing in fixed point removed, a rounding
// mode filled in where a floating-point block has none, and faithful
// rounding raised to correct rounding where another block of the same kind
// needs correct rounding. An ordered list of rules does it, the value sets
// per kind taken anew before each rule.
#pragma once

#include <fsdk/pass.h>
#include <fsdk/typeinferpass.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace folder {

class SimplifyParamsPassImpl {
public:
    // The kind of a block as the rules see it.
    struct BlockClass {
        fsdk::PureValueRef blockType;
        bool isFloat = false;  // some input port or output wire has a float type
        bool operator==(const BlockClass& other) const {
            return blockType == other.blockType && isFloat == other.isFloat;
        }
        bool operator<(const BlockClass& other) const {
            return blockType < other.blockType || (blockType == other.blockType && isFloat < other.isFloat);
        }
    };

    // The distinct values a parameter has on the blocks of one class.
    using ValueSet = std::set<fsdk::ValueRefBase<fsdk::Value>>;

    class UpdateRule {
    public:
        explicit UpdateRule(fsdk::PureValueRef paramName) : mParamName(std::move(paramName)) {}
        UpdateRule(const UpdateRule&) = delete;
        UpdateRule& operator=(const UpdateRule&) = delete;
        virtual bool appliesTo(const BlockClass& blockClass) const;
        // Whether the rule also sets the parameter on blocks without it.
        virtual bool appliesWhenAbsent() const = 0;
        // The new value (empty: the parameter is removed).
        virtual fsdk::ValueRefBase<fsdk::Value> newValue(const ValueSet& values,
                                                         const fsdk::ValueRefBase<fsdk::Value>& current) const = 0;
        virtual ~UpdateRule() = 0;
        const fsdk::PureValueRef& getParamName() const { return mParamName; }

    private:
        fsdk::PureValueRef mParamName;
    };

    static BlockClass makeBlockClass(const fsdk::Block& block, const fsdk::RefChain& refChain,
                                     fsdk::GlobalTypePass& typePass);
    // The rules in the order they run.
    static std::vector<std::unique_ptr<UpdateRule>> makeRules(fsdk::Context* ctx);
    static void apply(fsdk::Model& model, const fsdk::RefChain& refChain, fsdk::GlobalTypePass& typePass);
};

class SimplifyParamsPass : public fsdk::ModelPass {
public:
    static const std::string sName;
    static fsdk::Pass* create();
    std::string getName() const override { return sName; }
    void declare(fsdk::PassDeclarations& declarations) override;
    using fsdk::ModelPass::apply;
    void apply(fsdk::ModelPassContext& context) override;
};

}  // namespace folder
