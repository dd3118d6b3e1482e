// Parameter maps over a block's SimStruct: the dialog parameters named by
// the block's dossier, and writing a parameter into the model.
#include <parammap/SimulinkParamMap.h>

#include "FakePeer.h"

#include "slhost/model.h"
#include "slhost/singleblock.h"

#include <mexhost/host.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace {

class SimulinkParamMaps : public ::testing::Test {
protected:
    SimulinkParamMaps() : dossier("top/blk", &peer)
    {
        peer.dossier = &dossier;
        peer.parameter_names = {"depth", "mode", "depth", "gain", "missing"};
        dossier.setup(5, 2, 1, 0, false);
        dossier.initialise_param_names();
        for (const char* v : {"4", "'on'", "9", "[1 2; 3 4]"})
            values.push_back(host.value(v));
        for (const auto& v : values)
            params.push_back(v.get());
    }

    mexhost::Host host;
    FakePeer peer;
    BlockDossier dossier;
    std::vector<mexhost::ArrayPtr> values;
    std::vector<const mxArray*> params;
};

TEST_F(SimulinkParamMaps, ReadTheDialogParametersOfTheSimStruct)
{
    slhost::SingleBlock block("top/blk", params);
    const SimulinkParamMap map(dossier, block.simStruct());
    EXPECT_EQ(map.get_int("depth"), 4); // the first of two equal names
    EXPECT_TRUE(map.get_bool("mode"));
    EXPECT_EQ(map.get_double_vector("gain"), (std::vector<double>{1, 3, 2, 4}));
    EXPECT_EQ(map.param_by_index(2), params[2]);
    EXPECT_EQ(map.num_inputs(), 2);
    EXPECT_EQ(map.block_name(), "top/blk");
    // A name past the parameters the block was given is missing.
    EXPECT_EQ(map.param_by_index(4), nullptr);
    EXPECT_EQ(map.find_param_array("missing"), nullptr);
    EXPECT_THROW(map.param_array("missing"), undefined_param_exception);
    EXPECT_THROW(map.get_double("absent"), undefined_param_exception);
}

TEST_F(SimulinkParamMaps, TheMutableMapSetsTheBlockParameterInTheModel)
{
    slhost::Model model(host, "top");
    slhost::Model::Params blockParams;
    blockParams.emplace_back("depth", host.value("'4'"));
    model.addBlock("top/blk", "Terminator", std::move(blockParams));
    slhost::SingleBlock block("top/blk", params);
    const SimulinkParamMap map(dossier, block.simStruct());
    const std::unique_ptr<MutableParamMap> writable(map.make_mutable());

    mexhost::Host::CurrentModel current(host, model);
    writable->set("depth", "it's 8'; disp('x')");
    const mexhost::ArrayPtr value = model.getParam("top/blk", "depth");
    std::unique_ptr<char, decltype(&mxFree)> text(mxArrayToString(value.get()), &mxFree);
    EXPECT_STREQ(text.get(), "it's 8'; disp('x')"); // arrives unchanged, runs nothing
    EXPECT_EQ(host.transcript(), "");
    EXPECT_THROW(writable->set("absent", "1"), undefined_param_exception);
    EXPECT_EQ(model.setParamHistory().size(), 1u); // MATLAB was not called for it
}

} // namespace
