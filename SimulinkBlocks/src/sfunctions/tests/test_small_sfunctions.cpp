// The single-port RAM and the array/stream S-functions in models: their
// dialog checks, ports and types, and what they do step by step.
#include "harness_fixture.h"

#include "simstruc.h"

#include <string>
#include <vector>

namespace {

class SmallSFunctions : public Harness {
protected:
    static std::string errorOf(slhost::Model& m)
    {
        return Harness::errorOf([&m] { m.run(); });
    }

    // The first element of each recorded hit.
    std::vector<double> column(const slhost::Model& m, const std::string& recorder) const
    {
        std::vector<double> firsts;
        for (const std::vector<double>& row : values(m, recorder))
            firsts.push_back(row.at(0));
        return firsts;
    }
};

// ---------------------------------------------------------------- single-port RAM

// A RAM block fed by five stimuli and read by four recorders.
std::string ram(const std::string& params, const std::string& stimuli, const std::string& top = "StopTime=9")
{
    std::string text = "model top FixedStep=1 " + top + "\n" + stimuli +
                       "block top/M S-Function FunctionName='sOnePortMem' Parameters={" + params + "}\n";
    const char* inputs[] = {"D", "WA", "RA", "RE", "WE"};
    for (int k = 0; k < 5; ++k)
        text += "line top/" + std::string(inputs[k]) + ":1 -> top/M:" + std::to_string(k + 1) + "\n";
    const char* outputs[] = {"Data", "Busy", "Flag", "Valid"};
    for (int k = 0; k < 4; ++k)
        text += "block top/" + std::string(outputs[k]) + " Recorder\nline top/M:" + std::to_string(k + 1) + " -> top/" +
                outputs[k] + ":1\n";
    return text;
}

std::string stimulus(const std::string& name, const std::string& values, const std::string& type = "double")
{
    return "block top/" + name + " Stimulus SampleTime=1 OutType='" + type + "' Values=" + values + "\n";
}

const std::string kIdleAddresses =
    stimulus("WA", "0") + stimulus("RA", "0") + stimulus("RE", "0") + stimulus("WE", "0");

TEST_F(SmallSFunctions, RamParametersAreChecked)
{
    struct Case {
        const char* params;
        std::string error;
    };
    const Case cases[] = {
        {"12,4,0,1,16,0", "Data width parameter must be 8, 16, 32, 64 or 128 "},
        {"16,0,0,1,16,0", "Address width parameter cannot be less than 1 or greater than 32 "},
        {"16,33,0,1,16,0", "Address width parameter cannot be less than 1 or greater than 32 "},
        {"16,4,-1,1,16,0", "Wait states per write parameter cannot be less than 0 or greater than 10 "},
        {"16,4,11,1,16,0", "Wait states per write parameter cannot be less than 0 or greater than 10 "},
        {"16,4,0,0,16,0", "Latency parameter cannot be less than 1 or greater than 255 "},
        {"16,4,0,256,16,0", "Latency parameter cannot be less than 1 or greater than 255 "},
        {"16,4,0,1,0,0", "Incorrect value of parameter 'size' "},
        {"16,4,0,1,17,0", "Incorrect value of parameter 'size' "},
        {"16,4,0,1,1,17", "Incorrect value of parameter 'offset' "},
        {"16,4,0,1,10,7", "SIZE + OFFSET must be smaller than the maximum address "},
        {"16,4,0,1,10,6", ""}, // a sum equal to the maximum is accepted
        {"16,4,0,1,[],6", "Error!  Parameter was not defined : Size"},
        {"16,4,0,1,10", "Error - incorrect number of parameters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        auto m = model(ram(c.params, stimulus("D", "0") + kIdleAddresses));
        const std::string error = errorOf(*m);
        EXPECT_EQ(error, c.error.empty() ? "" : "top/M: " + c.error);
    }
}

// A dialog changed during the run is checked again: a value the checks
// accept goes on, a refused one stops the run with the check's message.
TEST_F(SmallSFunctions, RamParametersAreCheckedAgainWhenTuned)
{
    auto m = model(ram("16,4,0,1,16,0", stimulus("D", "0") + kIdleAddresses));
    m->compile();
    m->start();
    ASSERT_TRUE(m->step());
    EXPECT_EQ(Harness::errorOf([&] { m->tuneParameter("top/M", 4, host.value("8")); }), "");
    ASSERT_TRUE(m->step());
    EXPECT_EQ(Harness::errorOf([&] { m->tuneParameter("top/M", 5, host.value("9")); }),
              "top/M: SIZE + OFFSET must be smaller than the maximum address ");
    EXPECT_THROW(m->step(), slhost::ModelError);
}

TEST_F(SmallSFunctions, RamPortsAndTypes)
{
    struct Case {
        int width;
        const char* dataType;
    };
    for (const Case c : {Case{16, "double"}, Case{32, "double"}, Case{64, "ufix64"}, Case{128, "ufix128"}}) {
        SCOPED_TRACE(c.width);
        auto m = model(ram(std::to_string(c.width) + ",4,0,1,16,0", stimulus("D", "0", c.dataType) + kIdleAddresses));
        m->compile();
        SimStruct* S = m->simStruct("top/M");
        EXPECT_STREQ(ssGetDataTypeName(S, ssGetInputPortDataType(S, 0)), c.dataType);
        EXPECT_STREQ(ssGetDataTypeName(S, ssGetOutputPortDataType(S, 0)), c.dataType);
        EXPECT_EQ(ssGetInputPortRequiredContiguous(S, 0), c.width > 32);
        for (int k = 1; k < 5; ++k)
            EXPECT_EQ(ssGetInputPortDataType(S, k), SS_DOUBLE);
        for (int k = 0; k < 5; ++k)
            EXPECT_FALSE(ssGetInputPortDirectFeedThrough(S, k));
        EXPECT_EQ(ssGetNumOutputPorts(S), 4);
    }
}

TEST_F(SmallSFunctions, RamReadsWithItsLatency)
{
    // Write 7.5 to address 3 at step 0; read it at step 1: valid at step 3.
    auto m = model(ram("16,4,0,1,16,0",
                       stimulus("D", "[7.5 0]") + stimulus("WA", "3") + stimulus("RA", "3") +
                           stimulus("RE", "[0 1 0]") + stimulus("WE", "[1 0]"),
                       "StopTime=5"));
    m->run();
    EXPECT_EQ(column(*m, "top/Valid"), (std::vector<double>{0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(column(*m, "top/Data"), (std::vector<double>{0, 0, 0, 7.5, 0, 0}));
    EXPECT_EQ(column(*m, "top/Flag"), (std::vector<double>{0, 0, 0, 0, 0, 0}));
}

TEST_F(SmallSFunctions, RamBusyFollowsTheWaitStates)
{
    auto m = model(ram("16,4,2,1,16,0",
                       stimulus("D", "1") + stimulus("WA", "[0 1 2 3 4 5 6]") + stimulus("RA", "9") +
                           stimulus("RE", "0") + stimulus("WE", "1"),
                       "StopTime=6"));
    m->run();
    EXPECT_EQ(column(*m, "top/Busy"), (std::vector<double>{0, 1, 1, 0, 1, 1, 0}));
}

TEST_F(SmallSFunctions, RamStopsOnReadAndWriteOfOneAddress)
{
    auto m = model(ram("16,4,0,1,16,0", stimulus("D", "1") + stimulus("WA", "[1 2]") + stimulus("RA", "[2 2]") +
                                            stimulus("RE", "1") + stimulus("WE", "1")));
    EXPECT_EQ(errorOf(*m), "top/M: Attempt to read and write simultaneously from/to same address ");
    EXPECT_EQ(m->time(), 1.0);
}

TEST_F(SmallSFunctions, WideRamWordsKeepApart)
{
    // 64-bit words at neighbouring addresses, through the 32-bit regions.
    auto m = model(ram("64,4,0,1,4,0",
                       "block top/D Stimulus SampleTime=1 OutType='ufix64' "
                       "Stored={'18446744073709551615'; '1'; '0'; '0'}\n" +
                           stimulus("WA", "[0 1 0 0]") + stimulus("RA", "[0 0 0 0 1]") +
                           stimulus("RE", "[0 0 1 0 1 0]") + stimulus("WE", "[1 1 0]"),
                       "StopTime=7"));
    m->run();
    std::vector<std::string> stored;
    for (const slhost::RecordedSample& s : m->recorded("top/Data"))
        stored.push_back(s.stored.at(0));
    EXPECT_EQ(stored, (std::vector<std::string>{"0", "0", "0", "0", "18446744073709551615", "0", "1", "0"}));
}

TEST_F(SmallSFunctions, WideRamNeedsMultiwordStorage)
{
    slhost::Options chunks;
    chunks.wideStorage = slhost::WideStorage::ChunkArray;
    auto m = model(ram("64,4,0,1,4,0", stimulus("D", "0", "ufix64") + kIdleAddresses), chunks);
    EXPECT_EQ(errorOf(*m), "top/M: Data width parameter did not match either input or output data type ");
}

TEST_F(SmallSFunctions, RamRefusedOutputPorts)
{
    slhost::Options refuse;
    refuse.refusedOutputPortCounts = {4};
    auto m = model("model top FixedStep=1 StopTime=1\n"
                   "block top/M S-Function FunctionName='sOnePortMem' Parameters={16,4,0,1,16,0}\n",
                   refuse);
    EXPECT_EQ(errorOf(*m), "top/M: Error - incorrect number of output ports");
}

TEST_F(SmallSFunctions, RamSizesOnlyCallRegistersNoType)
{
    host.load(SFUNCTION_DIR "/sOnePortMem.mexa64");
    std::vector<mexhost::ArrayPtr> args;
    for (const char* e : {"[]", "[]", "[]", "0", "64", "4", "0", "1", "16", "0"})
        args.push_back(host.value(e));
    mexhost::Args raw;
    for (const auto& a : args)
        raw.push_back(a.get());
    mexhost::CallResult r = host.call("sOnePortMem", 1, raw);
    ASSERT_TRUE(r.ok()) << *r.error;
    const double* sizes = mxGetPr(r.outputs[0].get());
    EXPECT_EQ(std::vector<double>(sizes, sizes + 7), (std::vector<double>{0, 0, 4, 5, 0, 0, 1}));
}

// ---------------------------------------------------------------- array and stream

// Samples 1, 2, ... with hold and advance patterns into sArrayToStream,
// whose stream goes into sStreamToArray.
std::string chain(const std::string& depth, const std::string& hold, const std::string& advance,
                  const std::string& sampleTime = "1")
{
    return "model top FixedStep=1 StopTime=9\n"
           "block top/X Stimulus SampleTime=1 Values=[1 2 3 4 5 6 7 8 9 10]\n"
           "block top/H Stimulus SampleTime=1 OutType='boolean' Values=" +
           hold +
           "\n"
           "block top/Adv Stimulus SampleTime=1 Values=" +
           advance +
           "\n"
           "block top/A2S S-Function FunctionName='sArrayToStream' Parameters={" +
           sampleTime + "," + depth +
           "}\n"
           "block top/S2A S-Function FunctionName='sStreamToArray' Parameters={" +
           sampleTime +
           "}\n"
           "block top/Hold Stimulus SampleTime=1 OutType='boolean' Values=[0 0 1 0]\n"
           "block top/Valid Recorder\nblock top/Data Recorder\n"
           "block top/Ready Recorder\nblock top/Out Recorder\nblock top/OutValid Recorder\n"
           "line top/X:1 -> top/A2S:1\nline top/H:1 -> top/A2S:2\nline top/Adv:1 -> top/A2S:3\n"
           "line top/A2S:1 -> top/Valid:1\nline top/A2S:2 -> top/Data:1\n"
           "line top/A2S:2 -> top/S2A:1\nline top/A2S:1 -> top/S2A:2\nline top/Hold:1 -> top/S2A:3\n"
           "line top/S2A:1 -> top/Ready:1\nline top/S2A:2 -> top/Out:1\nline top/S2A:3 -> top/OutValid:1\n";
}

TEST_F(SmallSFunctions, ArrayToStreamToArray)
{
    // Advance held: each sample is valid one step after it was taken, and
    // back as an array one step later again.
    auto m = model(chain("8", "0", "1"));
    m->run();
    EXPECT_EQ(column(*m, "top/Valid"), (std::vector<double>{0, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(column(*m, "top/Data"), (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(column(*m, "top/OutValid"), (std::vector<double>{0, 0, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(column(*m, "top/Out"), (std::vector<double>{0, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // The hold input comes back in the same step.
    EXPECT_EQ(column(*m, "top/Ready"), (std::vector<double>{1, 1, 0, 1, 1, 1, 1, 1, 1, 1}));
}

TEST_F(SmallSFunctions, ArrayToStreamShowsEverySampleItQueued)
{
    struct Case {
        const char* what;
        std::string depth, hold, advance;
        std::vector<double> shown; // the data of the steps shown valid, in order
    };
    const Case cases[] = {
        // Without advance the samples wait; the advance that follows shows
        // the oldest before it removes it.
        {"advance after a pause", "8", "0", "[0 0 0 1 1 1 1 1 1 1]", {1, 2, 3, 4, 5, 6}},
        {"a depth that drops samples", "2", "0", "[0 0 0 0 1 1 1 1 1 1]", {1, 2, 6, 7, 8}},
        {"held samples are not queued", "8", "[0 1 0 1 0 0 0 0 0 0]", "1", {1, 3, 5, 6, 7, 8, 9}},
        {"depth 0 queues nothing", "0", "0", "1", {}},
        {"a negative depth queues nothing", "-3", "0", "1", {}},
        // A sample shown without advance is taken by a later advance.
        {"advance that comes and goes", "8", "0", "[1 0 1 0 1 0 1 0 1 0]", {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = model(chain(c.depth, c.hold, c.advance));
        m->run();
        std::vector<double> shown;
        const std::vector<double> valid = column(*m, "top/Valid"), data = column(*m, "top/Data");
        for (size_t s = 0; s < valid.size(); ++s)
            if (valid[s] == 1.0)
                shown.push_back(data[s]);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(SmallSFunctions, TheQueueDepthIsTunable)
{
    auto m = model(chain("1", "0", "0"));
    m->compile();
    m->start();
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(m->step()); // sample 1 queued, 2 and 3 dropped
    m->tuneParameter("top/A2S", 1, host.value("3"));
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(m->step()); // 4 and 5 join sample 1
    m->tuneParameter("top/S2A", 0, host.value("1"));
    m->terminate();
    EXPECT_EQ(column(*m, "top/Valid"), (std::vector<double>{0, 0, 0, 0, 0, 0}));
    auto advancing = model(chain("1", "0", "[0 0 0 0 0 0 1 1 1 1]"));
    advancing->compile();
    advancing->start();
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(advancing->step());
    advancing->tuneParameter("top/A2S", 1, host.value("3"));
    while (advancing->step()) {}
    advancing->terminate();
    std::vector<double> shown;
    const std::vector<double> valid = column(*advancing, "top/Valid"), data = column(*advancing, "top/Data");
    for (size_t s = 0; s < valid.size(); ++s)
        if (valid[s] == 1.0)
            shown.push_back(data[s]);
    EXPECT_EQ(shown, (std::vector<double>{1, 4, 5}));
}

TEST_F(SmallSFunctions, StreamBlocksParametersAndSampleTimes)
{
    auto inherited = model(chain("8", "0", "1", "-1"));
    inherited->compile();
    EXPECT_EQ(ssGetSampleTime(inherited->simStruct("top/A2S"), 0), 1.0); // from its drivers
    EXPECT_EQ(ssGetSampleTime(inherited->simStruct("top/S2A"), 0), 1.0);

    auto slower = model(chain("8", "0", "1", "2"));
    EXPECT_EQ(errorOf(*slower), "");
    EXPECT_EQ(slower->recorded("top/Out").size(), 5u);

    auto undefined = model(chain("[]", "0", "1"));
    EXPECT_EQ(errorOf(*undefined), "top/A2S: Variables aren't defined.");
    auto wrongCount = model("model top FixedStep=1 StopTime=1\n"
                            "block top/S2A S-Function FunctionName='sStreamToArray' Parameters={1,2}\n");
    EXPECT_EQ(errorOf(*wrongCount), "top/S2A: the S-function expects 1 dialog parameters, but 2 were given");
}

// ---------------------------------------------------------------- unstarted

// A compile that fails after the blocks' sizes ran: the harness terminates
// them though they never started, with their work entries empty, or with
// none when their sizes stopped at a port count the engine refused.
TEST_F(SmallSFunctions, BlocksTerminateCleanlyWhenTheCompileFailsAfterTheirSizes)
{
    std::string const clashError = "top/S/I2: Port 1 is not one of 1 to 2 or is taken";
    struct Case {
        char const* block;
        std::string refusedError; // the RAM with bursts reports a refused count itself
    };
    Case const cases[] = {
        {"block top/X S-Function FunctionName='sOnePortMem' Parameters={16,4,0,1,16,0}\n", clashError},
        {"block top/X S-Function FunctionName='sOffchipMem' Parameters={0,0,16,4,0,1,10,6}\n",
         "top/X: Error - incorrect number of input ports"},
        {"block top/X S-Function FunctionName='sArrayToStream' Parameters={1,2}\n", clashError},
        {"block top/X S-Function FunctionName='sStreamToArray' Parameters={1}\n", clashError},
    };
    std::string const clash = "block top/S SubSystem\nblock top/S/I1 Inport Port='1'\nblock top/S/I2 Inport Port='1'\n";
    std::string const refused = "option RefuseInputPorts=[0 1 2 3 4 5 6] RefuseOutputPorts=[0 1 2 3 4 5 6 7]\n";
    for (Case const& c : cases)
        for (bool const refuse : {false, true}) {
            SCOPED_TRACE(std::string(c.block) + (refuse ? " (ports refused)" : ""));
            auto m = model("model top FixedStep=1 StopTime=2\n" + (refuse ? refused : "") + c.block + clash);
            EXPECT_EQ(errorOf(*m), refuse ? c.refusedError : clashError);
            m.reset();
        }
}

} // namespace
