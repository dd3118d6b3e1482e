// The folder's S-functions in models whose compile fails after their sizes
// ran: the harness terminates them though they never started, with their
// work entries empty, or with none at all when their sizes stopped at a
// port count the engine refused.
#include "slhost/model.h"

#include <mexhost/host.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kSignals =
    "block top/Signals SubSystem MaskType='Fennick Advanced Blockset Signals Block' freq='240'\n";

std::string adder(const std::string& path) {
    return "block " + path +
           " S-Function FunctionName='primsim' MaskType='Fennick Advanced Blockset primitive' "
           "Primitive='Add' Parameters={'Add',2,1,4,'','','Truncate','','None','',[]}\n";
}

// Port numbers that clash fail the compile after every sizes ran.
std::string clash(const std::string& model) {
    return "block " + model + "/S SubSystem\nblock " + model + "/S/I1 Inport Port='1'\nblock " + model +
           "/S/I2 Inport Port='1'\n";
}

std::unique_ptr<slhost::Model> build(mexhost::Host& host, const std::string& text) {
    slhost::Options options;
    options.sfunctionPath = {FOLDER_SFUNCTION_DIR};
    return slhost::parseModel(host, text, options);
}

template <class F>
std::string errorOf(F&& run) {
    try {
        run();
    } catch (const slhost::ModelError& e) {
        return e.what();
    }
    return "";
}

TEST(UnstartedBlocks, TerminateCleanlyWhenTheCompileFailsAfterTheirSizes) {
    struct Case {
        const char* what;
        std::string block;  // the block top/X
    };
    const Case cases[] = {
        {"primitive", adder("top/X")},
        {"oscillator",
         "block top/X S-Function FunctionName='oscsim' Parameters={'sfix12_En10',[],20,80,"
         "[1 2 3 4 5 6 7 8],'off'}\nsettable top/X latency\n"},
        {"scale",
         "block top/X S-Function FunctionName='scalesim' Parameters={'sfix10_En8',[],0,1,0,[0 1]}\n"
         "settable top/X latency\n"},
        {"design file", "block top/X S-Function FunctionName='ipfilesim' Parameters={'absent.xml'}\n"},
        {"wave trace", "block top/X S-Function FunctionName='wavetrace' Parameters={2}\n"},
    };
    // Sizes that run to their end, and sizes that stop at a refused port
    // count.
    const std::string refused = "option RefuseInputPorts=[0 1 2 3 4 5 6] RefuseOutputPorts=[0 1 2 3 4 5 6 7]\n";
    for (const Case& c : cases)
        for (const bool refuse : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (refuse ? ", ports refused" : ", all sizes"));
            mexhost::Host host;
            auto m = build(host, "model top FixedStep=1 StopTime=2\n" + (refuse ? refused : "") + kSignals + c.block +
                                     clash("top"));
            EXPECT_EQ(errorOf([&] { m->run(); }), "top/S/I2: Port 1 is not one of 1 to 2 or is taken");
            m.reset();
        }
}

}  // namespace

namespace {

// The primitives of one model share a pool of wide values with those of any
// other: a model whose primitives end unstarted leaves it to a model whose
// primitives run.
TEST(UnstartedBlocks, LeaveTheSharedPoolToTheBlocksThatStarted) {
    mexhost::Host host;
    auto running = build(host, "model top FixedStep=1 StopTime=3\n" + kSignals +
                                   "block top/A Stimulus OutType='int8' SampleTime=1 Values=[1 2 3 4]\n"
                                   "block top/B Stimulus OutType='int8' SampleTime=1 Values=[5 6 7 8]\n" +
                                   adder("top/X") +
                                   "block top/R Recorder\nline top/A:1 -> top/X:1\nline top/B:1 -> top/X:2\n"
                                   "line top/X:1 -> top/R:1\n");
    running->compile();
    running->start();
    ASSERT_TRUE(running->step());
    auto failing = build(host, "model other FixedStep=1 StopTime=2\n" + adder("other/X") + clash("other"));
    EXPECT_EQ(errorOf([&] { failing->run(); }), "other/S/I2: Port 1 is not one of 1 to 2 or is taken");
    failing.reset();
    while (running->step()) {
    }
    std::vector<double> sums;
    for (const slhost::RecordedSample& s : running->recorded("top/R")) sums.push_back(s.values.at(0));
    EXPECT_EQ(sums, (std::vector<double>{6, 8, 10, 12}));
}

}  // namespace
