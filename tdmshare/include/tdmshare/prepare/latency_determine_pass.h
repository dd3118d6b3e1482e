// What the preparation records for the folder about each block: its latency
// in clock cycles ("latencyOfBlock"), measured by the model generator on a
// stand-alone model around a copy of the block, and on channel blocks the
// element count of each signal ("recVectorWidths").
//
// Blocks of one kind (the block-analysis key, its path left out) share one
// measurement: the scratch design holds one latency model per kind, all
// generated in a single model-generation run.
#pragma once

#include <fsdk/pass.h>

#include <string>

namespace folder {

class LatencyDeterminePass : public fsdk::ModelPass {
public:
    static const std::string sName;
    static fsdk::Pass* create();
    std::string getName() const override { return sName; }
    void declare(fsdk::PassDeclarations& declarations) override;
    using fsdk::ModelPass::apply;
    void apply(fsdk::ModelPassContext& context) override;
};

class RecordChanInOutVectorInfoPass : public fsdk::ModelPass {
public:
    static const std::string sName;
    static fsdk::Pass* create();
    std::string getName() const override { return sName; }
    void declare(fsdk::PassDeclarations& declarations) override;
    using fsdk::ModelPass::apply;
    void apply(fsdk::ModelPassContext& context) override;
};

}  // namespace folder
