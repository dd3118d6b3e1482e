// The inventory of block kinds per model, "block_analysis.log": blocks that
// agree in type, port and wire names, port and wire types and parameters
// are one kind, listed once under their model by their key's printed form.
// The same key tells the latency determination which blocks it may measure
// once for all.
#pragma once

#include <fsdk/pass.h>
#include <fsdk/typeinferpass.h>

#include <map>
#include <string>
#include <vector>

namespace folder {

class BlockAnalysisPassImpl {
public:
    class BlockDossier {
    public:
        // Parameters whose keys are in `ignored` are left out of the record.
        BlockDossier(const fsdk::Block& block, fsdk::GlobalTypePass& typePass, const fsdk::RefChain& refChain,
                     const std::vector<fsdk::PureValueRef>& ignored = {});
        // (type, input names, output names, input types, output types,
        // ((parameter value) ...)); a port or wire without a type has the
        // empty tuple in its place.
        fsdk::ValueRefBase<fsdk::Value> constructKey() const;

    private:
        using ValueRef = fsdk::ValueRefBase<fsdk::Value>;
        ValueRef m_blockType;
        std::vector<fsdk::PureValueRef> m_paramNames;
        std::map<fsdk::PureValueRef, ValueRef> m_paramValueMap;
        std::vector<ValueRef> m_inputNames;
        std::vector<ValueRef> m_outputNames;
        std::vector<ValueRef> m_inputTypes;
        std::vector<ValueRef> m_outputTypes;
        fsdk::Context* m_ctx;
    };
};

class BlockAnalysisPass : public fsdk::Pass {
public:
    static const std::string sName;
    static fsdk::Pass* create();
    std::string getName() const override { return sName; }
    void declare(fsdk::PassDeclarations& declarations) override;
    // Writes "block_analysis.log" in the current directory, replacing an
    // earlier one only when whole; a file that cannot be written is warned
    // about ("FILE_NOT_OPENED", "FILE_NOT_WRITTEN").
    void apply(fsdk::PassContext& context) override;
};

}  // namespace folder
