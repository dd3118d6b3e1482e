// A design simulated through model generation: a copy of the design (read
// back from its XML), the given passes of the kit, the model generator, and
// the generated model of "top" made, reset and run cycle by cycle; or the
// model of "top" among models generated before. The
// subsystem's Channel In and Channel Out blocks are its boundary: the values
// go in and come out there, valid first, then channel, then the data.
#pragma once

#include <fsdk/passregistry.h>
#include <unitcore/boundary.h>
#include <unitcore/model.h>
#include <unitcore/modelgenpass.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/design_fixture.h"

namespace foldertest {

class Simulation {
public:
    Simulation(const Design& source, const std::vector<std::string>& passes) : mCopy(std::make_unique<Copy>()) {
        Design& design = mCopy->design;
        init_tdmshare_passes(mCopy->scope.context());
        std::stringstream text(designXml(source));
        XMLServices xml;
        EXPECT_TRUE(xml.fromXML(text, design, XMLServices::silentErrorFunc));
        internal::registerPass(CModelGenPass::sName, CModelGenPass::create);
        PassScheduler scheduler;
        for (const std::string& pass : passes) scheduler.addPass(pass);
        scheduler.requirePass(CModelGenPass::sName);
        PassResults results = scheduler.apply(design);
        bind(static_cast<CModelGenPass&>(results.getPass(CModelGenPass::sName)).getCModelDatabase(),
             *design.getModel(StringValue::get("top", mCopy->scope.context())));
    }
    // The generated model of `top` among models already generated.
    Simulation(const CModelDatabaseHandle& database, const Model& top) { bind(database, top); }

    bool generated() const { return mModel != nullptr; }
    int latency() const { return mModel->inputToOutputLatency(true); }
    // Back to the state before the first cycle.
    void reset() { mModel->Reset(); }
    CModel& model() { return *mModel; }
    // One cycle on the current inputs; the outputs it shows.
    const std::vector<std::int64_t>& step() {
        mIn.valid = inputs[0] != 0;
        mIn.channel = static_cast<int>(inputs[1]);
        std::copy(inputs.begin() + 2, inputs.end(), mIn.data.begin());
        mModel->Execute();
        outputs[0] = mOut.valid ? 1 : 0;
        outputs[1] = mOut.channel;
        std::copy(mOut.data.begin(), mOut.data.end(), outputs.begin() + 2);
        return outputs;
    }

    std::vector<std::int64_t> inputs, outputs;

private:
    struct Copy {
        ContextMgr scope;
        Design design{scope.context()};
    };
    void bind(const CModelDatabaseHandle& database, const Model& top) {
        mDatabase = database;
        mModel = mDatabase.getCModel(top);
        if (!mModel) return;
        for (const auto& unit : mModel->getUnits())
            if (auto* port = dynamic_cast<CPortBase*>(unit.get())) {
                Buffers& b = port->isInput() ? mIn : mOut;
                b.data.assign(static_cast<size_t>(port->countBoundaryPorts() - 2), 0);
                port->SetValuePtr(b.data.data(), &b.valid, &b.channel);
            }
        inputs.assign(mIn.data.size() + 2, 0);
        outputs.assign(mOut.data.size() + 2, 0);
        mModel->Make();
        mModel->Reset();
    }

    struct Buffers {
        bool valid = false;
        int channel = 0;
        std::vector<std::int64_t> data;
    };
    std::unique_ptr<Copy> mCopy;
    Buffers mIn, mOut;
    CModelDatabaseHandle mDatabase;
    CModel* mModel = nullptr;
};

}  // namespace foldertest
