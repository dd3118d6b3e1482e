// The scale block's S-function in models the harness runs: its ports from
// the dialog, and its steps against the scale model (CScaleBlock) stepped
// directly with the same inputs, on the model's execution model and on its
// own Execute step.
#include "aux_fixture.h"
#include "hosted_ports.h"

#include <sim_util/shared_state.h>
#include <testsupport/random.h>
#include <unitcore/ipmodels.h>
#include <unitcore/messages.h>
#include <unitcore/modeloptions.h>

#include <gmpxx.h>

#include <string>
#include <vector>

namespace {

// The shifts as the directly stepped model receives them. stepModel writes the same six values, in
// the same order, as text in both the block's parameters and the control entry, so a change here
// must be made there too. The vector has static storage, so the pointer DirectScale hands to its
// model stays valid.
const std::vector<int> kShifts = {0, 1, -2, 3, -1, 2};
// kWidth must agree with the Dims=[4] and the 4 in the control entry of stepModel, which are
// written out as literals.
constexpr int kWidth = 4, kSteps = 60;

// The shifts go in unquoted, as a numeric vector. std::to_string writes the factor with six
// decimals, so 1.0005 becomes 1.000500; a factor that needs more digits would reach the block
// rounded.
std::string scaleBlock(const std::string& path, const std::string& type, double factor, const std::string& shifts) {
    return "block " + path + " S-Function FunctionName='scalesim' Parameters={'" + type + "',[],0," +
           std::to_string(factor) + ",0," + shifts + "}\nsettable " + path + " latency\n";
}

// The values in brackets, with the separator between neighbours: 1, 2 and 3 give [1 2 3], and an
// empty vector gives [].
std::string list(const std::vector<long>& values, char separator = ' ') {
    std::string text = "[";
    for (size_t k = 0; k < values.size(); ++k) text += (k ? std::string(1, separator) : "") + std::to_string(values[k]);
    return text + "]";
}

class Scalesim : public AuxHarness {};

// A compile of the block top/S, its data input driven.
std::string compileOnly(const std::string& block) {
    // The literal sfix16_En8 of the stimulus is independent of the output type under test.
    return "model top FixedStep=1\noption RunMode='compile'\n" + block +
           "block top/D Stimulus OutType='sfix16_En8' SampleTime=1 Stored=[1]\nline top/D:1 -> top/S:1\n";
}

// ---------------------------------------------------------------- ports

TEST_F(Scalesim, TheFactorMovesTheOutputsBinaryPoint) {
    // The width stays at 10 bits while the fraction becomes 8 minus the factor's base-2 logarithm
    // rounded down: 4 gives 8 - 2 = 6, 3 gives 8 - 1 = 7, and 0.25 gives 8 + 2 = 10. 1.0005 leaves
    // the point where it was.
    const struct {
        double factor;
        const char* type;
    } rows[] = {
        {1.0005, "sfix10_En8"}, {4, "sfix10_En6"}, {3, "sfix10_En7"}, {0.5, "sfix10_En9"}, {0.25, "sfix10_En10"}};
    for (const auto& row : rows) {
        auto m = build(compileOnly(scaleBlock("top/S", "sfix10_En8", row.factor, "[0 1]")));
        m->run();
        SimStruct* S = m->simStruct("top/S");
        EXPECT_EQ(row.type, std::string(ssGetDataTypeName(S, ssGetOutputPortDataType(S, 0)))) << row.factor;
    }
}

TEST_F(Scalesim, TheShiftValuesSizeTheSelectInput) {
    // The select input is as wide as the highest index needs, with a minimum of one bit: six
    // shifts reach index 5 and take 3 bits, nine reach index 8 and take 4, and a single shift
    // still takes 1. The value of a shift plays no part, as [2] shows.
    const struct {
        const char* shifts;
        const char* type;
    } rows[] = {{"[0 1 2 3 4 5]", "ufix3"}, {"[2]", "ufix1"}, {"[0 1 2 3 4 5 6 7 8]", "ufix4"}};
    for (const auto& row : rows) {
        auto m = build(compileOnly(scaleBlock("top/S", "sfix10_En8", 1, row.shifts)));
        m->run();
        SimStruct* S = m->simStruct("top/S");
        // Port numbers count from 0 here but from 1 in the model text, so input 3 is the one
        // stepModel connects as top/S:4.
        EXPECT_EQ(row.type, std::string(ssGetDataTypeName(S, ssGetInputPortDataType(S, 3)))) << row.shifts;
        EXPECT_EQ("boolean", std::string(ssGetDataTypeName(S, ssGetInputPortDataType(S, 1))));
        EXPECT_EQ("uint8", std::string(ssGetDataTypeName(S, ssGetInputPortDataType(S, 2))));
    }
}

TEST_F(Scalesim, DialogErrors) {
    // Every row has one wrong parameter, so the message can come from that one alone. A text that
    // names no number type and a number type that is not fixed point are refused with different
    // messages.
    const struct {
        std::string type;
        double factor;
        std::string error;
    } rows[] = {{"nonsense", 1,
                 "Error in Output data format: Block 'top/S': its output type is 'nonsense'; it takes a number type: "
                 "fixed point of 1 to 2080 bits ('sfix16_En15', 'ufix8', 'sfix8_E2', 'fixdt(1,16,15)'), 'boolean', "
                 "'int8' to 'uint32', 'single', 'double' or a float precision ('float24_m16').\n"},
                {"single", 1,
                 "Error in Output data format: Block 'top/S': its output type is 'single'; it takes a fixed-point "
                 "type, such as 'sfix16_En8'.\n"},
                {"sfix10_En8", 0, "The multiplication factor of 'top/S' must be a positive number."},
                {"sfix10_En8", -2, "The multiplication factor of 'top/S' must be a positive number."}};
    for (const auto& row : rows) {
        auto m = build(compileOnly(scaleBlock("top/S", row.type, row.factor, "[0 1]")));
        EXPECT_EQ("top/S: " + row.error, errorOf([&] { m->run(); })) << row.type << " " << row.factor;
    }
}

// ---------------------------------------------------------------- steps

// One step's inputs.
struct Inputs {
    // Stored integers of the kWidth elements, without the binary point.
    std::vector<long> data;
    // select is an index into kShifts, not a shift amount: 2 picks the shift -2.
    long valid, channel, select;
};

// The scale model as its host binds it, stepped directly.
struct DirectScale {
    // Members are initialised in the order of declaration: the model takes the address of options
    // and ports takes the model, so this order must stay.
    CModelOptions options{false};
    // The widths 16 and 12 and the fractions 8 and 6 match the types in stepModel, sfix16_En8 in
    // and sfix12_En6 out, and the same numbers in its control entry. If they differ, the two sides
    // compute different things.
    CScaleBlock model{&options,
                      "scale",
                      kWidth,
                      2,
                      16,
                      12,
                      8,
                      6,
                      CScaleBlock::RND_BIASED,
                      CScaleBlock::SAT_ASYMMETRIC,
                      static_cast<int>(kShifts.size()),
                      kShifts.data()};
    HostedPorts ports{model};

    // Sets the whole input before Execute; the results are then read from ports, with q holding
    // kWidth data values followed by kWidth flags.
    void step(const Inputs& in) {
        for (int k = 0; k < kWidth; ++k) ports.x[static_cast<size_t>(k)] = in.data[static_cast<size_t>(k)];
        // The select value sits directly behind the data in x.
        ports.x[kWidth] = in.select;
        ports.valid = in.valid != 0;
        ports.channel = static_cast<int>(in.channel);
        model.Execute();
    }
};

std::vector<Inputs> stimuli(unsigned long seed) {
    testsupport::RandomOperands random(seed);
    std::vector<Inputs> rows(kSteps);
    mpz_class v;
    for (Inputs& row : rows) {
        for (int k = 0; k < kWidth; ++k) {
            random.signedOperand(v.get_mpz_t(), 16);
            row.data.push_back(v.get_si());
        }
        // These three draws share one engine, so reordering them or adding another changes the
        // rows a seed gives.
        row.valid = static_cast<long>(random.engine()() % 2);
        row.channel = static_cast<long>(random.engine()() % 256);
        row.select = static_cast<long>(random.engine()() % 8);  // 6 and 7 name no shift
    }
    return rows;
}

std::string stepModel(const std::vector<Inputs>& rows, bool bitAccurate) {
    std::string data, valid, channel, select;
    std::vector<long> v, c, s;
    for (const Inputs& row : rows) {
        // Steps are separated by semicolons and elements by spaces. The substr drops the brackets
        // of the list: [1 2 3 4] has 9 characters, and the 7 from position 1 are kept.
        data += (data.empty() ? "" : ";") + list(row.data).substr(1, list(row.data).size() - 2);
        v.push_back(row.valid);
        c.push_back(row.channel);
        s.push_back(row.select);
    }
    // With a step of 1 from time 0, a stop time of kSteps - 1 = 59 gives 60 steps, one for each
    // row.
    std::string text = "model top FixedStep=1 StopTime=" + std::to_string(kSteps - 1) + "\n" +
                       scaleBlock("top/S", "sfix12_En6", 1, "[0 1 -2 3 -1 2]") +
                       "block top/D Stimulus OutType='sfix16_En8' Dims=[4] SampleTime=1 Stored=[" + data + "]\n" +
                       "block top/V Stimulus OutType='boolean' SampleTime=1 Stored=" + list(v) + "\n" +
                       "block top/C Stimulus OutType='uint8' SampleTime=1 Stored=" + list(c) + "\n" +
                       "block top/X Stimulus OutType='ufix3' SampleTime=1 Stored=" + list(s) + "\n" +
                       "line top/D:1 -> top/S:1\nline top/V:1 -> top/S:2\nline top/C:1 -> top/S:3\n"
                       "line top/X:1 -> top/S:4\n";
    // R0 records the data, R1 valid, R2 the channel and R3 the flags; the comparisons address the
    // recorders by these numbers.
    for (int k = 0; k < 4; ++k)
        text += "block top/R" + std::to_string(k) + " Recorder\nline top/S:" + std::to_string(k + 1) + " -> top/R" +
                std::to_string(k) + ":1\n";
    // The last field selects the execution model (1) or the block's own Execute (0). The control
    // entry must stay at the end of the text, because WithoutAControlBlockTheBlockFails cuts
    // everything from it onwards.
    return text + AuxHarness::control("{'scale','top/S',4,16,12,8,6,1,1,[0 1 -2 3 -1 2]," +
                                      std::string(bitAccurate ? "1" : "0") + "}");
}

TEST_F(Scalesim, StepsAsTheScaleModelSteppedDirectly) {
    for (const bool bitAccurate : {true, false}) {
        SCOPED_TRACE(bitAccurate ? "execution model" : "Execute");
        const std::vector<Inputs> rows = stimuli(bitAccurate ? 3 : 4);
        auto m = build(stepModel(rows, bitAccurate));
        m->run();
        // Built anew in both passes, so that no state from the first reaches the second.
        DirectScale direct;
        bool saturated = false;
        // The run is already complete; sample n of the recording is compared with the direct model
        // after its step n, without an offset, so both must have the same delay. Steps with valid
        // at 0 are compared as well.
        for (int n = 0; n < kSteps; ++n) {
            direct.step(rows[static_cast<size_t>(n)]);
            const auto at = [&](int recorder) {
                return m->recorded("top/R" + std::to_string(recorder)).at(static_cast<size_t>(n));
            };
            for (int k = 0; k < kWidth; ++k) {
                ASSERT_EQ(std::to_string(direct.ports.q[static_cast<size_t>(k)]),
                          at(0).stored.at(static_cast<size_t>(k)))
                    << "data " << k << ", cycle " << n;
                ASSERT_EQ(static_cast<double>(direct.ports.q[static_cast<size_t>(kWidth + k)]),
                          at(3).values.at(static_cast<size_t>(k)))
                    << "flag " << k << ", cycle " << n;
                saturated = saturated || direct.ports.q[static_cast<size_t>(kWidth + k)] != 0;
            }
            ASSERT_EQ(direct.ports.validOut ? 1.0 : 0.0, at(1).values.at(0)) << "cycle " << n;
            ASSERT_EQ(static_cast<double>(direct.ports.channelOut), at(2).values.at(0)) << "cycle " << n;
        }
        // Without this, a run in which no value saturates would pass by comparing zeros with
        // zeros.
        EXPECT_TRUE(saturated);  // the flags were exercised
        // An assertion, because the next line reads entry 0. The block must write its latency
        // exactly once.
        ASSERT_EQ(1u, m->setParamHistory().size());
        EXPECT_EQ(std::to_string(direct.model.inputToOutputLatency(true, nullptr)), m->setParamHistory()[0].value);
    }
}

// Two models in one process: the scratch values the scale blocks share stay
// while one of them runs, though the other model terminated.
TEST_F(Scalesim, SharedScratchLivesAsLongAsItsLastUser) {
    const std::vector<Inputs> rows = stimuli(8);
    auto first = build(stepModel(rows, true));
    auto second = build(stepModel(rows, true));
    // Driven call by call instead of with run, so that the two lifetimes overlap. The pool's
    // references go from 1 to 2 with the second start, back to 1 with its termination, and to 0
    // when the first model ends.
    first->compile();
    first->start();
    first->step();
    second->compile();
    second->start();
    second->step();
    second->terminate();
    EXPECT_TRUE(GlobalTempVars::instance().allocated());
    // Takes the steps that remain after the one above, while the first model is the pool's last
    // user.
    while (first->step()) {
    }
    first->terminate();
    // Holds only if nothing that ran earlier in this process still keeps a reference.
    EXPECT_FALSE(GlobalTempVars::instance().allocated());
    // The first model's data must be unaffected by the second one's step and termination in
    // between.
    DirectScale direct;
    for (int n = 0; n < kSteps; ++n) {
        direct.step(rows[static_cast<size_t>(n)]);
        for (int k = 0; k < kWidth; ++k)
            ASSERT_EQ(std::to_string(direct.ports.q[static_cast<size_t>(k)]),
                      first->recorded("top/R0").at(static_cast<size_t>(n)).stored.at(static_cast<size_t>(k)))
                << "cycle " << n;
    }
}

TEST_F(Scalesim, WithoutAControlBlockTheBlockFails) {
    std::string text = stepModel(stimuli(1), true);
    // Removes the control entry and leaves the rest of the model intact. Were the entry not found,
    // substr would keep the whole text and the expected error would not appear.
    auto m = build(text.substr(0, text.find("block top/Control")));
    EXPECT_EQ("top/S: The block 'top/S' needs a control block in its model.", errorOf([&] { m->run(); }));
}

}  // namespace
