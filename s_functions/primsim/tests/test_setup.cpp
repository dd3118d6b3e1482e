// The primitive S-function's set-up, through models the harness compiles:
// the dialog checks, the ports each kind gets, feedthrough, the outputs'
// first types, shapes and complexity, and the sample times.
#include "primsim_fixture.h"

#include <cmath>
#include <string>

namespace {

// The tests run models in compile mode and then query each block's SimStruct for what set-up
// decided, so they check ports, types and rates rather than computed samples.
class Setup : public Primsim {
protected:
    // An error raised by the run is not caught here and fails the calling test. Callers hold the
    // returned model for as long as they query its SimStructs.
    std::unique_ptr<slhost::Model> compiled(const std::string& blocks) {
        auto m = build("model top FixedStep=1 StopTime=2\noption RunMode='compile'\n" + blocks);
        m->run();
        return m;
    }
    // Only the run sits inside errorOf. A fault in the model text that build itself rejects is
    // therefore not mistaken for the expected set-up error.
    std::string compileError(const std::string& blocks) {
        auto m = build("model top FixedStep=1 StopTime=2\noption RunMode='compile'\n" + blocks);
        return errorOf([&] { m->run(); });
    }
    // Compares types by registered name, so a test can write "sfix4_En1" without knowing the id
    // the type was given in that model.
    static std::string typeOf(SimStruct* S, int port, bool input = false) {
        return ssGetDataTypeName(S, input ? ssGetInputPortDataType(S, port) : ssGetOutputPortDataType(S, port));
    }
};

TEST_F(Setup, DialogParameterCountAndPortCounts) {
    // Ten dialog parameters: the block configures nothing.
    auto ten = build(
        "model top FixedStep=1 StopTime=0\noption RunMode='compile'\n"
        "block top/P S-Function FunctionName='primsim' Parameters={'Add',2,1,4,'','','','','',''}\n");
    // The text of the error is left open; it only has to exist. The dialog asks for two inputs and
    // one output, so the zero counts show that none of its values were applied.
    EXPECT_NE(errorOf([&] { ten->run(); }), "");
    EXPECT_EQ(ssGetNumInputPorts(ten->simStruct("top/P")), 0);
    EXPECT_EQ(ssGetNumOutputPorts(ten->simStruct("top/P")), 0);

    // The kinds with fixed port counts ignore parameters 1 and 2; a
    // multi-function block names its member in "functionExpr".
    auto m =
        compiled("block top/A Stimulus OutType='single' Values=1\nblock top/B Stimulus OutType='single' Values=2\n" +
                 prim("top/H", "Math", 5, 3, "4", "''", "[]", "functionExpr='Hypot'") + prim("top/S", "SinCos", 0, 0) +
                 "block top/R Terminator\nblock top/T1 Terminator\nblock top/T2 Terminator\n"
                 "line top/A:1 -> top/H:1\nline top/B:1 -> top/H:2\nline top/H:1 -> top/R:1\n"
                 "block top/C Stimulus OutType='single' Values=3\nline top/C:1 -> top/S:1\n"
                 "line top/S:1 -> top/T1:1\nline top/S:2 -> top/T2:1\n");
    // The dialog asked for 5 inputs and 3 outputs, but Hypot gets its own 2 and 1. SinCos likewise
    // turns 0 and 0 into 1 and 2.
    EXPECT_EQ(ssGetNumInputPorts(m->simStruct("top/H")), 2);
    EXPECT_EQ(ssGetNumOutputPorts(m->simStruct("top/H")), 1);
    EXPECT_EQ(typeOf(m->simStruct("top/H"), 0), "single");
    EXPECT_EQ(ssGetNumInputPorts(m->simStruct("top/S")), 1);
    EXPECT_EQ(ssGetNumOutputPorts(m->simStruct("top/S")), 2);
}

TEST_F(Setup, PolynomialInputsFollowTheBanks) {
    // One bank needs only the first input; with four banks a second one appears. The 7 in the
    // dialog has no effect on either count.
    for (int banks : {1, 4}) {
        auto m =
            build("model top FixedStep=1 StopTime=0\noption RunMode='compile'\n" +
                  prim("top/P", "Polynomial", 7, 1, "4", "''", "[1 2 3]", "banks='" + std::to_string(banks) + "'"));
        // The error text is dropped on purpose: the port counts are already set when the run
        // stops, and they are all this test reads.
        errorOf([&] { m->run(); });  // its inputs stay unconnected
        EXPECT_EQ(ssGetNumInputPorts(m->simStruct("top/P")), banks > 1 ? 2 : 1) << banks;
    }
}

TEST_F(Setup, DelayFeedthrough) {
    // The width is the number of delay lengths, so the input signal has one element for each of
    // them.
    struct Row {
        const char* lengths;
        int width;
        bool feedthrough;
    };
    // Feedthrough belongs to the whole port, so one element without delay is enough: [2 0 3] has
    // it and [2 3] does not. A length of -0.5 counts as no delay, just like 0.
    const Row rows[] = {{"[2 0 3]", 3, true}, {"[2 3]", 2, false}, {"0", 1, true}, {"-0.5", 1, true}, {"4", 1, false}};
    for (const Row& r : rows) {
        // Builds one stored zero per element, so that the Stored list agrees with Dims; a width of
        // 3 gives "[ 0 0 0]".
        std::string zeros;
        for (int k = 0; k < r.width; ++k) zeros += " 0";
        auto m = compiled("block top/In Stimulus Dims=[" + std::to_string(r.width) + "] OutType='int8' Stored=[" +
                          zeros + "]\n" + prim("top/D", "SampleDelay", 1, 1, "4", "''", r.lengths, "flexible='off'") +
                          "block top/T Terminator\nline top/In:1 -> top/D:1\nline top/D:1 -> top/T:1\n");
        // The macro returns an integer, and the comparison with 0 turns it into the bool that the
        // row holds.
        EXPECT_EQ(ssGetInputPortDirectFeedThrough(m->simStruct("top/D"), 0) != 0, r.feedthrough) << r.lengths;
    }
}

TEST_F(Setup, ConstantShapesTypesAndRates) {
    auto m = compiled(prim("top/C", "Const", 0, 1, "4", "''", "[1.5 -2]") +
                      prim("top/Z", "Const", 0, 1, "4", "''", "[1+2i 3]") +
                      prim("top/B", "ConstAlt", 0, 1, "4", "''", "[1 0 1]") +
                      "block top/T Terminator\nblock top/U Terminator\nblock top/V Terminator\n"
                      "line top/C:1 -> top/T:1\nline top/Z:1 -> top/U:1\nline top/B:1 -> top/V:1\n");
    // No signal enters the block, so width, complexity and type can come only from the value
    // parameter.
    SimStruct* c = m->simStruct("top/C");
    EXPECT_EQ(ssGetOutputPortWidth(c, 0), 2);
    EXPECT_EQ(ssGetOutputPortComplexSignal(c, 0), COMPLEX_NO);
    // 1.5 and -2: one fraction bit, two integer bits and a sign.
    EXPECT_EQ(typeOf(c, 0), "sfix4_En1");
    // An infinite sample time is how Simulink marks a constant signal, one that does not have to
    // be recomputed at each step.
    EXPECT_TRUE(std::isinf(ssGetSampleTime(c, 0)));
    // Complexity is a property of the port: the single element 1+2i makes the output complex
    // although 3 is real.
    EXPECT_EQ(ssGetOutputPortComplexSignal(m->simStruct("top/Z"), 0), COMPLEX_YES);
    SimStruct* b = m->simStruct("top/B");
    // The same type mode as for the other two constants gives boolean here, where the values are
    // only 0 and 1.
    EXPECT_EQ(typeOf(b, 0), "boolean");
    EXPECT_EQ(ssGetOutputPortWidth(b, 0), 3);
    EXPECT_EQ(ssGetOutputPortComplexSignal(b, 0), COMPLEX_NO);
}

TEST_F(Setup, KindsThatTypeTheirOutputsInSizes) {
    // The input type differs from the dialog's type, so an output that merely inherited its
    // input's type would fail the first check.
    auto m = compiled("block top/In Stimulus OutType='sfix8_En4' Values=1\n" +
                      prim("top/Cv", "Convert", 1, 2, "0", "'sfix6_En2'") +
                      "block top/T Terminator\nblock top/U Terminator\n"
                      "line top/In:1 -> top/Cv:1\nline top/Cv:1 -> top/T:1\nline top/Cv:2 -> top/U:1\n");
    SimStruct* cv = m->simStruct("top/Cv");
    EXPECT_EQ(typeOf(cv, 0), "sfix6_En2");  // the dialog's type
    EXPECT_EQ(typeOf(cv, 1), "ufix1");      // the overflow flag, not boolean
}

TEST_F(Setup, DialogErrors) {
    // The key names the expected message and params holds the values filled into it; the block
    // path is added in the loop below.
    struct Row {
        const char* what;
        std::string block;
        const char* key;
        FENBAException::Params params;
    };
    // The counts and the value are spliced in without quotes, so "[]", "NaN" and "Inf" reach the
    // block as evaluated expressions and not as text. The result has eleven parameters, which gets
    // it past the count check.
    const auto dialog = [](const std::string& inputs, const std::string& outputs, const std::string& name = "Add",
                           const std::string& value = "[]") {
        return "block top/P S-Function FunctionName='primsim' Parameters={'" + name + "'," + inputs + "," + outputs +
               ",4,'','','','','',''," + value + "}\n";
    };
    // Type mode 7 without a "floatPrecision" parameter to name the precision.
    const std::string named =
        "block top/P S-Function FunctionName='primsim' Parameters={'Add',1,1,7,'','','','','','',[]}\n";
    // The port limits are tested one past the edge, with 301 against 300 and 8193 against 8192.
    // "Adder" shows that a name which merely begins with a known primitive is not accepted.
    const Row rows[] = {
        {"no inputs given", dialog("[]", "1"), "EMPTY_INPUT_NUMBER_PARAM", {}},
        {"negative inputs", dialog("-1", "1"), "NEGATIVE_INPUT_NUMBER_PARAM", {}},
        {"no outputs given", dialog("1", "[]"), "EMPTY_OUTPUT_NUMBER_PARAM", {}},
        {"negative outputs", dialog("1", "-2"), "NEGATIVE_OUTPUT_NUMBER_PARAM", {}},
        {"too many outputs", dialog("1", "301"), "TOO_MANY_OUTPUT_PORTS", {{"outputs", "301"}, {"limit", "300"}}},
        {"too many inputs", dialog("8193", "1"), "TOO_MANY_INPUT_PORTS", {{"inputs", "8193"}, {"limit", "8192"}}},
        {"no number of inputs", dialog("NaN", "1"), "PORT_NUMBER_PARAM_NOT_FINITE", {}},
        {"infinite outputs", dialog("1", "Inf"), "PORT_NUMBER_PARAM_NOT_FINITE", {}},
        {"unknown primitive", dialog("1", "1", "Adder"), "UNKNOWN_PRIMITIVE_TYPE", {{"primitive", "Adder"}}},
        {"empty constant", dialog("0", "1", "Const", "[]"), "EMPTY_VALUE_PARAMETER", {}},
        {"FIFO without rows", dialog("3", "4", "FIFO", "[]"), "EMPTY_VALUE_PARAMETER", {}},
        {"a constant that is no number", dialog("0", "1", "Const", "{1}"), "TYPE_UNSUPPORTED_ARRAY_INITIALIZE", {}},
        {"no precision named", named, "COULD_NOT_CONVERT_TYPE_STRING_DATA", {}},
    };
    for (const Row& r : rows) {
        FENBAException::Params params = r.params;
        // The precision error is the one message here that does not carry the block path as a
        // parameter. The row is const, so the path goes into a copy.
        if (std::string(r.key) != "COULD_NOT_CONVERT_TYPE_STRING_DATA") params["block"] = "top/P";
        // The whole message is compared, so a right key with a wrong parameter value still fails.
        EXPECT_EQ(compileError(r.block), failure("top/P", r.key, params)) << r.what;
    }
}

TEST_F(Setup, FixedPointObjectsAreReadAsDoubles) {
    auto m = compiled(prim("top/C", "Const", 0, 1, "4", "''", "fi([0.25 -1],1,8,4)") +
                      "block top/T Terminator\nline top/C:1 -> top/T:1\n");
    EXPECT_EQ(ssGetOutputPortWidth(m->simStruct("top/C"), 0), 2);
    // The type is worked out from the values and not taken from the fi object, which has 8 bits
    // with 4 of fraction. 0.25 needs two fraction bits and -1 one integer bit, and the sign makes
    // four.
    EXPECT_EQ(typeOf(m->simStruct("top/C"), 0), "sfix4_En2");
}

TEST_F(Setup, ChannelBlocksTakePortBasedSampleTimes) {
    // Signals at 200 MHz, channels at 50: four clock cycles per channel
    // sample; three channels.
    const std::string channels =
        "block top/Signals SubSystem MaskType='Fennick Advanced Blockset Signals Block' freq='200'\n"
        "block top/V Stimulus OutType='boolean' Values=1 SampleTime=1\n"
        "block top/Ch Stimulus OutType='uint8' Values=0 SampleTime=1\n"
        "block top/D Stimulus OutType='sfix16_En8' Values=1 SampleTime=1\n" +
        prim("top/In", "ChannelIn", 3, 3, "4", "''", "[0 3 50]", "packetBeginPresent='off'") +
        "block top/R1 Terminator\nblock top/R2 Terminator\nblock top/R3 Terminator\n"
        "line top/V:1 -> top/In:1\nline top/Ch:1 -> top/In:2\nline top/D:1 -> top/In:3\n"
        "line top/In:1 -> top/R1:1\nline top/In:2 -> top/R2:1\nline top/In:3 -> top/R3:1\n";
    auto m = compiled(channels);
    SimStruct* in = m->simStruct("top/In");
    // The data input stays at the clock's period of 1; only the outputs move to the slower channel
    // rate.
    EXPECT_EQ(ssGetInputPortSampleTime(in, 2), 1.0);
    // 200 / 50 gives the period of 4, and all three outputs share it. Offset 2 is the third cycle
    // of each period, which fits three channels arriving in cycles 0, 1 and 2.
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(ssGetOutputPortSampleTime(in, j), 4.0) << j;
        EXPECT_EQ(ssGetOutputPortOffsetTime(in, j), 2.0) << j;
    }
    EXPECT_EQ(ssGetOutputPortWidth(in, 2), 3);  // the data output gathers the channels
    EXPECT_EQ(typeOf(in, 0), "boolean");
    EXPECT_EQ(typeOf(in, 1), "uint8");
    EXPECT_EQ(typeOf(in, 2), "sfix16_En8");

    // Without a Signals block there is no sample time to give.
    std::string noSignals = channels.substr(channels.find('\n') + 1);
    // Cutting the text after its first newline removes the Signals block, so that block has to
    // stay on the first line of channels. The message then reports the frequency as -1, while the
    // rate of 50 still comes from the block's own parameter.
    EXPECT_EQ(compileError(noSignals),
              failure("top/In", "CHANNEL_RATE_RATIO_INVALID", {{"block", "top/In"}, {"freq", "-1"}, {"rate", "50"}}));
}

}  // namespace
