#include "fsdk/dumppasses.h"

#include <algorithm>
#include <atomic>
#include <boost/filesystem.hpp>
#include <boost/format.hpp>
#include <ctime>
#include <fstream>
#include <map>
#include <vector>

#include "fsdk/block.h"
#include "fsdk/corevalues.h"
#include "fsdk/design.h"
#include "fsdk/dotservices.h"
#include "fsdk/globals.h"
#include "fsdk/log.h"
#include "fsdk/staticstring.h"
#include "fsdk/typeinferpass.h"
#include "fsdk/wire.h"
#include "fsdk/xmlservices.h"

namespace fsdk {

namespace {

// Local time, "%Y-%m-%d-%H%M%S".
std::string timeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local;
    localtime_r(&now, &local);
    char buffer[50];
    std::strftime(buffer, sizeof(buffer), "%Y-%m-%d-%H%M%S", &local);
    return buffer;
}

// A dump that could not be written is said, not skipped in silence.
void reportUnwritten(const log::LogParams& where) { log::error("DUMP_FILE_NOT_WRITTEN", where); }

std::atomic<std::uint32_t> sXmlDumps{0};

const StaticString sDumpTypesKey("DUMP$Types");

// Chains in the order of their blocks' paths, so annotations come out alike
// in every run.
struct ChainLess {
    bool operator()(const RefChain& a, const RefChain& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](const Block* x, const Block* y) {
            return x != y && x->value()->getPath() < y->value()->getPath();
        });
    }
};

std::string printed(const PureValueRef& value) { return value.valid() ? value->toString() : "*INVALID*"; }

// Whether the model is already on the way down the chain: following a
// model reference into it again would never end.
bool onChain(const Model& model, const Model& current, const RefChain& chain) {
    if (&model == &current) return true;
    for (const Block* block : chain)
        if (&block->getModel() == &model) return true;
    return false;
}

}  // namespace

const std::string DumpDotPass::sName = "DumpDotPass";
const std::string DumpXMLPass::sName = "DumpXMLPass";

Pass* DumpDotPass::create() { return new DumpDotPass; }

DumpDotPass::DumpDotPass() : mRenderer(new DesignDotRenderer) {}

DumpDotPass::~DumpDotPass() = default;

void DumpDotPass::apply(PassContext& context) {
    const Design& design = context.getDesign();
    mRenderer->numberModels(design);
    const std::string base = (boost::format("dumpdot-%1%") % timeStamp()).str();
    std::string directory = base;
    for (int n = 2; boost::filesystem::exists(directory); ++n) directory = (boost::format("%s-%d") % base % n).str();
    boost::filesystem::create_directory(directory);
    for (const Model& model : design)
        if (!mRenderer->writeModel(model, directory))
            reportUnwritten(log::makeLogParams("directory", directory) % log::makeLogParams("model", model.getName()));
}

Pass* DumpXMLPass::create() { return new DumpXMLPass; }

void DumpXMLPass::apply(PassContext& context) {
    const std::string stamp = timeStamp();
    const std::uint32_t n = sXmlDumps++;
    const std::string fileName = (boost::format("dump-%1%-%2%.xml") % stamp % n).str();
    std::ofstream out(fileName.c_str(), std::ios::out | std::ios::trunc);
    XMLServices().toXML(out, context.getDesign());
    out.close();
    if (out.fail()) reportUnwritten(log::makeLogParams("fileName", fileName));
}

const std::string DumpTypesPass::sName = "DumpTypesPass";

Pass* DumpTypesPass::create() { return new DumpTypesPass; }

void DumpTypesPass::declare(PassDeclarations& declarations) { declarations.requirePass(GlobalTypePass::sName); }

void DumpTypesPass::apply(PassContext& context) {
    GlobalTypePass& types = dynamic_cast<GlobalTypePass&>(context.getPass(GlobalTypePass::sName));
    Design& design = context.getDesign();
    Context* ctx = design.getContext();
    const PureValueRef typeKey = A_BLOCK_TYPE.get(ctx);
    const PureValueRef modelKey = A_MODEL_NODE.get(ctx);
    const ValueRefBase<StringValue> modelBlock = A_MODEL_BLOCK.get(ctx);

    // The roots: the models marked as roots of generation, else all.
    std::vector<std::pair<const Model*, RefChain>> work;
    for (const Model& model : design)
        if (model.getParam(A_SYNTH_OUTPUT_MODE.get(ctx)).valid()) work.emplace_back(&model, RefChain());
    if (work.empty())
        for (const Model& model : design) work.emplace_back(&model, RefChain());

    // Every text first: setting the annotations changes the design, which
    // drops the inferred types.
    std::map<const Block*, std::map<RefChain, std::string, ChainLess>> results;
    while (!work.empty()) {
        const Model* model = work.back().first;
        const RefChain chain = work.back().second;
        work.pop_back();
        for (const Block& block : *model) {
            std::string text;
            for (const Port& port : block.ports()) {
                if (!text.empty()) text += ' ';
                text += printed(port.getName()) + "#=" + printed(types.getType(port, chain));
            }
            for (const Wire& wire : block) {
                if (!text.empty()) text += ' ';
                text += printed(wire.getName()) + "=#" + printed(types.getType(wire, chain));
            }
            results[&block][chain] = text;
            if (block.getParam(typeKey) != modelBlock) continue;
            const Model* referenced = nodeValueToNode<const Model>(block.getParam(modelKey));
            if (!referenced || onChain(*referenced, *model, chain)) continue;
            RefChain longer = chain;
            longer.push_back(&block);
            work.emplace_back(referenced, longer);
        }
    }

    const PureValueRef annotationKey = sDumpTypesKey.get(ctx);
    for (Model& model : design) {
        for (Block& block : model) {
            std::string annotation;
            for (const auto& group : results[&block]) {
                if (!annotation.empty()) annotation += ", ";
                for (const Block* link : group.first) annotation += "[" + link->value()->getPath() + "]";
                annotation += "{" + group.second + "}";
            }
            block.setParam(annotationKey, StringValue::get(annotation, ctx));
        }
    }
}

}  // namespace fsdk
