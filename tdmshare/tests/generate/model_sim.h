// A model of the kit built by a test and simulated cycle by cycle through
// model generation, unpipelined and its terminal blocks elided: the wires of its input block are the
// inputs (in wire order), the inputs of its output block the outputs (in
// port order).
#pragma once

#include <gtest/gtest.h>

#include <fsdk/block.h>
#include <fsdk/design.h>
#include <fsdk/elideterminalpass.h>
#include <fsdk/globals.h>
#include <fsdk/pass.h>
#include <fsdk/passregistry.h>
#include <fsdk/primblocks_names.h>
#include <fsdk/types.h>
#include <fsdk/wire.h>
#include <unitcore/boundary.h>
#include <unitcore/model.h>
#include <unitcore/modelgenpass.h>

#include <cstdint>
#include <string>
#include <vector>

namespace folder {
namespace test {

// Builds blocks of one model.
class ModelBuilder {
public:
    ModelBuilder(fsdk::Design& design, const std::string& name)
        : ctx(design.getContext()), model(*fsdk::Model::create(design, name)) {}

    fsdk::Block& block(const std::string& name, const fsdk::StaticString& type) {
        fsdk::Block* b = fsdk::Block::create(model, name);
        b->setParam(fsdk::A_BLOCK_TYPE.get(ctx), type.get(ctx));
        return *b;
    }
    fsdk::Wire& wire(fsdk::Block& b, const fsdk::PureValueRef& key) {
        fsdk::Wire* w = b.getWire(key);
        return w ? *w : *fsdk::Wire::create(b, key);
    }
    fsdk::Wire& out(fsdk::Block& b) { return wire(b, fsdk::A_PRIM_WIRE_OUT.get(ctx)); }
    void connect(fsdk::Wire& from, fsdk::Block& to, int port) { to.setParam(fsdk::NumberValue::get(port, ctx), from); }
    // Input k of the model, of the type.
    fsdk::Wire& input(int k, const fsdk::NumTypeSpec& type) {
        if (!mIn) mIn = &block("in", fsdk::A_INPUT_BLOCK);
        fsdk::Wire& w = wire(*mIn, fsdk::NumberValue::get(k, ctx));
        fsdk::Block& pin = block("pin" + std::to_string(k), fsdk::A_TYPE_PIN_BLOCK);
        pin.setParam(fsdk::A_TYPE_PIN_TYPE.get(ctx), type.toValue(ctx));
        connect(w, pin, 0);
        return w;
    }
    // The next output of the model.
    void output(fsdk::Wire& w) { connect(w, outputBlock(), mOutputs++); }
    // The output block and the key of its next output, for a builder that
    // connects the output itself.
    fsdk::Block& outputBlock() {
        if (!mOut) mOut = &block("out", fsdk::A_OUTPUT_BLOCK);
        return *mOut;
    }
    fsdk::PureValueRef nextOutput() { return fsdk::NumberValue::get(mOutputs++, ctx); }

    fsdk::Context* ctx;
    fsdk::Model& model;

private:
    fsdk::Block* mIn = nullptr;
    fsdk::Block* mOut = nullptr;
    int mOutputs = 0;
};

class ModelSim {
public:
    ModelSim(fsdk::Design& design, const fsdk::Model& model) {
        fsdk::Context* ctx = design.getContext();
        for (fsdk::Model& m : design) m[fsdk::A_SYNTH_CIRCUIT_TIMED.get(ctx)] = fsdk::A_FALSE.get(ctx);
        fsdk::internal::registerPass(fsdk::CModelGenPass::sName, fsdk::CModelGenPass::create);
        fsdk::PassScheduler scheduler;
        scheduler.addPass(fsdk::ElideTerminalPass::sName);
        scheduler.requirePass(fsdk::CModelGenPass::sName);
        const fsdk::PassResults results = scheduler.apply(design);
        mDatabase = static_cast<fsdk::CModelGenPass&>(results.getPass(fsdk::CModelGenPass::sName)).getCModelDatabase();
        mModel = mDatabase.getCModel(model);
        if (!mModel) {
            ADD_FAILURE() << "no model generated";
            return;
        }
        for (const auto& unit : mModel->getUnits())
            if (auto* port = dynamic_cast<CGPBase*>(unit.get())) {
                std::vector<std::int64_t>& values = port->isInput() ? inputs : outputs;
                values.assign(static_cast<size_t>(port->countBoundaryPorts()), 0);
                port->SetValuePtr(values.data());
            }
        mModel->Make();
        mModel->Reset();
    }

    bool generated() const { return mModel != nullptr; }
    // One cycle on the current inputs; the outputs it shows.
    const std::vector<std::int64_t>& step() {
        mModel->Execute();
        return outputs;
    }

    std::vector<std::int64_t> inputs, outputs;

private:
    fsdk::CModelDatabaseHandle mDatabase;
    CModel* mModel = nullptr;
};

}  // namespace test
}  // namespace folder
