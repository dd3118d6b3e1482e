// The block kinds of each model, written to "block_analysis.log".
#include <tdmshare/prepare/block_analysis_pass.h>

#include <fsdk/modeltreepass.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "common/check.h"
#include "common/output_file.h"
#include "prepare/unit_support.h"

namespace folder {

namespace {
const char* const kSourceFile = "tdmshare/block_analysis_pass";
}  // namespace

using fsdk::Block;
using fsdk::PureValueRef;
using Dossier = BlockAnalysisPassImpl::BlockDossier;

Dossier::BlockDossier(const Block& block, fsdk::GlobalTypePass& typePass, const fsdk::RefChain& refChain,
                      const std::vector<PureValueRef>& ignored)
    : m_ctx(block.getContext()) {
    const PureValueRef blockTypeKey = fsdk::A_BLOCK_TYPE.get(m_ctx);
    m_blockType = support::paramOf(block, blockTypeKey);
    const ValueRef untyped = fsdk::TupleValue::get(m_ctx);
    const auto typeOr = [&untyped](const PureValueRef& type) { return type.valid() ? ValueRef(type) : untyped; };
    // A parameter that refers to a node is an input (the wire of a port, or
    // the model of a model block).
    for (auto param = block.param_begin(); param != block.param_end(); ++param) {
        if (param->first == blockTypeKey) continue;
        if (fsdk::valueAs<const fsdk::NodeValue>(param->second).valid()) {
            m_inputNames.emplace_back(param->first);
            m_inputTypes.push_back(typeOr(typePass.getType(block.getPort(param->first), refChain)));
            continue;
        }
        if (std::find(ignored.begin(), ignored.end(), param->first) != ignored.end()) continue;
        m_paramNames.push_back(param->first);
        m_paramValueMap[param->first] = param->second;
    }
    for (const fsdk::Wire& wire : block) {
        m_outputNames.emplace_back(wire.getName());
        m_outputTypes.push_back(typeOr(typePass.getType(wire, refChain)));
    }
}

fsdk::ValueRefBase<fsdk::Value> Dossier::constructKey() const {
    fsdk::TupleValue::Elements params;
    for (const PureValueRef& name : m_paramNames) {
        auto mapIt = m_paramValueMap.find(name);
        TDMSHARE_REQUIRE(mapIt != m_paramValueMap.end(), "mapIt != m_paramValueMap.end()");
        params.push_back(fsdk::TupleValue::get(ValueRef(name), mapIt->second, m_ctx));
    }
    const auto tuple = [this](const std::vector<ValueRef>& elements) {
        return ValueRef(fsdk::TupleValue::get(elements, m_ctx));
    };
    const fsdk::TupleValue::Elements key{m_blockType,         tuple(m_inputNames),  tuple(m_outputNames),
                                         tuple(m_inputTypes), tuple(m_outputTypes), tuple(params)};
    return fsdk::TupleValue::get(key, m_ctx);
}

const std::string BlockAnalysisPass::sName("BlockAnalysisPass");

fsdk::Pass* BlockAnalysisPass::create() { return new BlockAnalysisPass; }

void BlockAnalysisPass::declare(fsdk::PassDeclarations& declarations) {
    declarations.requirePass(fsdk::ModelTreePass::sName);
    declarations.requirePass(fsdk::GlobalTypePass::sName);
}

void BlockAnalysisPass::apply(fsdk::PassContext& context) {
    fsdk::GlobalTypePass& types = support::typePass(context);
    const char* const file = "block_analysis.log";
    std::ostringstream log;
    for (const fsdk::Model& model : context.getDesign()) {
        fsdk::RefChain chain;
        if (!support::refChainOf(context, model, chain)) continue;
        log << model.getName()->toString() << ":" << std::endl;
        std::set<fsdk::ValueRefBase<fsdk::Value>, fsdk::DeepValueCmp> kinds;
        for (const Block& block : model) kinds.insert(Dossier(block, types, chain).constructKey());
        for (const auto& key : kinds) {
            log << '\t';
            if (key.valid())
                log << *key.get_ptr();
            else
                log << "*INVALID*";
            log << std::endl;
        }
    }
    writeOutputFile(file, log.str());
}

}  // namespace folder
