// The core of a subsystem to fold: the operations between its Channel In and
// Channel Out blocks, moved into a model of their own ("<name>_coreOps",
// bounded by "inputBlock" and "outputBlock") that a block "coreOperations"
// instantiates in their place. The folding mark moves to the core, which the
// flattening pass then makes one flat model.
//
// The channel blocks of every marked model are found before anything
// changes, so a model without exactly one of each fails with a
// TdmshareException and leaves the design as it was.
#pragma once

#include <fsdk/design.h>
#include <fsdk/flattenpass.h>
#include <fsdk/pass.h>

#include <memory>
#include <set>
#include <string>

namespace folder {

class ExtractCorePassImpl {
public:
    void apply(fsdk::PassContext& context);
    // Builds the core of the model; its channel blocks must be found already.
    fsdk::Model* extractCore(fsdk::Design& design, fsdk::Model& model);
    // The one Channel In and the one Channel Out block held by the model, or
    // a TdmshareException for the model.
    static void findChannelInAndOutBlocks(fsdk::Model& model, fsdk::Block*& channelIn, fsdk::Block*& channelOut);
    // Every block connected to the Channel In block without passing backward
    // through it or forward through the Channel Out block (neither included).
    static void collectCoreOperations(std::set<fsdk::Block*>& result, fsdk::Block& channelIn, fsdk::Block& channelOut);
};

class ExtractCoreForFoldingPass : public fsdk::Pass {
public:
    static const std::string sName;
    static fsdk::Pass* create();
    ExtractCoreForFoldingPass();
    ~ExtractCoreForFoldingPass() override;
    std::string getName() const override { return sName; }
    void apply(fsdk::PassContext& context) override;

private:
    std::unique_ptr<ExtractCorePassImpl> mImpl;
};

// Flattens exactly the models marked for folding (after the extraction, the
// cores).
class FlattenPreFoldingPass : public fsdk::FlattenEverythingPass {
public:
    static const std::string sName;
    static fsdk::Pass* create();
    std::string getName() const override { return sName; }

protected:
    bool dstPredicate(const fsdk::Model& model, fsdk::PassContext& context) override;
};

}  // namespace folder
