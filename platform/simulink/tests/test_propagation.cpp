// Propagation of dimensions, data types and complexity: forward from a
// known driver, backward from a known reader, defaults when stuck, blocks
// without callbacks, and what is refused.
#include "harness_fixture.h"

#include "simstruc.h"

#include <algorithm>

namespace {

// One port's settled attributes in a form that compares and prints easily.
struct Port {
    std::string dims;  // "2x3"
    std::string type;
    bool complex;
};

class Propagation : public Harness {
protected:
    // k counts from 0, as the SimStruct functions do, while the model text and the error messages
    // count ports from 1.
    static Port port(SimStruct* S, bool input, int k) {
        const int_T n = input ? ssGetInputPortNumDimensions(S, k) : ssGetOutputPortNumDimensions(S, k);
        const int_T* d = input ? ssGetInputPortDimensions(S, k) : ssGetOutputPortDimensions(S, k);
        std::string dims;
        // Only dimensions after the first get the separator: {2, 3} becomes "2x3" and a single 5
        // stays "5".
        for (int_T j = 0; j < n; ++j) dims += (j ? "x" : "") + std::to_string(d[j]);
        const DTypeId id = input ? ssGetInputPortDataType(S, k) : ssGetOutputPortDataType(S, k);
        const CSignal_T c = input ? ssGetInputPortComplexSignal(S, k) : ssGetOutputPortComplexSignal(S, k);
        // Anything but COMPLEX_YES reads as not complex, so a port whose complexity is still unset
        // looks like a real one here.
        return {dims, ssGetDataTypeName(S, id), c == COMPLEX_YES};
    }

    // Compares field by field, so a failure names the block, the port and the attribute, and the
    // other attributes are still checked.
    static void expectPort(SimStruct* S, bool input, int k, const Port& expected) {
        const Port p = port(S, input, k);
        EXPECT_EQ(p.dims, expected.dims) << ssGetPath(S) << (input ? " input " : " output ") << k;
        EXPECT_EQ(p.type, expected.type) << ssGetPath(S) << (input ? " input " : " output ") << k;
        EXPECT_EQ(p.complex, expected.complex) << ssGetPath(S) << (input ? " input " : " output ") << k;
    }

    // The probe's callback lines, without its path.
    std::vector<std::string> calls(const std::string& path) const {
        std::vector<std::string> found;
        // The space in the prefix keeps top/P from also matching a longer name such as top/P2.
        // Path and space are then cut off, so "top/P input-dims 0 [2x3]" leaves "input-dims 0
        // [2x3]".
        for (const std::string& l : lines(path + " ")) found.push_back(l.substr(path.size() + 1));
        return found;
    }
};

// One port with everything open. A port's row gives data type id, complexity and width: [3 0 2] is
// a real uint8 of width 2, and [5 1 5] a complex uint16 of width 5. Here type and complexity are
// -1 and the width is left out, so all three must come from propagation.
const char* const kDynamic = "{[-1 -1]}";

// Writes one block line, with its line end, for joining into a model text. inputs and outputs are
// cell arrays with a row for each port, and "{}" means no ports. The flags select special
// behaviour of the callbacks, and the closing -1 is an inherited sample time.
std::string probe(const std::string& path, const std::string& inputs, const std::string& outputs,
                  const std::string& flags = "") {
    return "block " + path + " S-Function FunctionName='slprobe' Parameters={" + inputs + "," + outputs + ",'" + flags +
           "',-1}\n";
}

// Only the driver is known. The callbacks logged are all for the probe's input, so they must also
// settle its output, from which the Recorder gets its attributes.
TEST_F(Propagation, ForwardFromAKnownDriver) {
    auto m = model(
        "model top FixedStep=1 StopTime=1\n"
        "block top/A Stimulus OutType='sfix16_En15' Dims=[2 3] Values=[0 0 0 0 0 0.5]\n" +
        probe("top/P", kDynamic, kDynamic) +
        "block top/R Recorder\n"
        "line top/A:1 -> top/P:1\n"
        "line top/P:1 -> top/R:1\n");
    m->run();
    const Port expected{"2x3", "sfix16_En15", false};
    expectPort(m->simStruct("top/P"), true, 0, expected);
    expectPort(m->simStruct("top/P"), false, 0, expected);
    expectPort(m->simStruct("top/R"), true, 0, expected);
    // Each callback once, for the port proposed, and no defaults.
    EXPECT_EQ(calls("top/P"),
              (std::vector<std::string>{"input-dims 0 [2x3]", "input-type 0 sfix16_En15", "input-complexity 0 real"}));
    // The value 0.5 is exact in sfix16_En15 (16384 / 32768), so it can be compared without a
    // tolerance.
    EXPECT_EQ(values(*m, "top/R").back(), (std::vector<double>{0, 0, 0, 0, 0, 0.5}));
}

// The mirror case: only the reader is fixed. The probe's output callbacks settle its input too,
// and the Ground follows from that.
TEST_F(Propagation, BackwardFromAKnownReader) {
    auto m = model(
        "model top FixedStep=1 StopTime=1\n"
        "block top/G Ground\n" +
        probe("top/P", kDynamic, kDynamic) + probe("top/Q", "{[5 1 5]}", "{}") +
        "line top/G:1 -> top/P:1\n"
        "line top/P:1 -> top/Q:1\n");
    m->compile();
    // From top/Q's row [5 1 5]: type id 5 is uint16, 1 is complex, and the width is 5.
    const Port expected{"5", "uint16", true};
    expectPort(m->simStruct("top/G"), false, 0, expected);
    expectPort(m->simStruct("top/P"), true, 0, expected);
    EXPECT_EQ(calls("top/P"),
              (std::vector<std::string>{"output-dims 0 [5]", "output-type 0 uint16", "output-complexity 0 complex"}));
    // All of this block's attributes are fixed from the start, so nothing is ever proposed to it.
    EXPECT_TRUE(calls("top/Q").empty());
}

TEST_F(Propagation, DefaultsOfTheFirstStuckBlockThenPropagation) {
    // Nothing is known: the probe comes first in model order and gets its
    // defaults; the Ground and the Terminator follow from it.
    auto m = model("model top FixedStep=1 StopTime=1\n" + probe("top/P", kDynamic, kDynamic) +
                   "block top/G Ground\n"
                   "block top/T Terminator\n"
                   "line top/G:1 -> top/P:1\n"
                   "line top/P:1 -> top/T:1\n");
    m->compile();
    // These come from the probe's own default callbacks; a block without callbacks would have
    // become a real double scalar.
    const Port expected{"3", "int16", true};
    expectPort(m->simStruct("top/G"), false, 0, expected);
    expectPort(m->simStruct("top/T"), true, 0, expected);
    // The default callbacks serve the whole block, so -1 stands where the other lines have a port
    // number. The space at the end of each line is part of the logged text.
    EXPECT_EQ(calls("top/P"),
              (std::vector<std::string>{"default-dims -1 ", "default-types -1 ", "default-complexity -1 "}));
}

// The slpass block has no propagation callbacks: it takes on what its driver has, on both sides,
// and falls back to a default only if nothing is known.
TEST_F(Propagation, BlocksWithoutCallbacksAcceptAndDefault) {
    struct Case {
        const char* what;
        std::string source;
        Port expected;
    };
    // The first case also shows that ufix8 is reported under its built-in name, uint8. In the last
    // one neither the Ground nor its readers know anything, so the default applies.
    const Case cases[] = {
        {"accepts its driver",
         "block top/A Stimulus OutType='ufix8' Dims=[4 1] Values=[1 2 3 4]\n",
         {"4x1", "uint8", false}},
        {"accepts a complex driver", "block top/A Stimulus Values=[1+2i]\n", {"1", "double", true}},
        {"defaults to a real double scalar", "block top/A Ground\n", {"1", "double", false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = model("model top FixedStep=1 StopTime=1\n" + c.source +
                       "block top/X S-Function FunctionName='slpass'\n"
                       "block top/R Recorder\n"
                       "line top/A:1 -> top/X:1\n"
                       "line top/X:1 -> top/R:1\n");
        m->compile();
        expectPort(m->simStruct("top/X"), true, 0, c.expected);
        expectPort(m->simStruct("top/X"), false, 0, c.expected);
        expectPort(m->simStruct("top/R"), true, 0, c.expected);
    }
}

TEST_F(Propagation, RefusedAndUnresolved) {
    struct Case {
        const char* what;
        std::string text;
        std::string error;
    };
    // A mismatch is reported at the reader, with its own attributes first and the driver's second.
    // The Mux case fails because two scalars make 2 elements where the reader wants 3; the Demux
    // case because 2 + 1 = 3 outputs cannot take up an input of width 4.
    const Case cases[] = {
        {"a type differs across a line",
         "block top/A Stimulus OutType='int8' Dims=[2] Values=[1 2]\n" + probe("top/Q", "{[3 0 2]}", "{}") +
             "line top/A:1 -> top/Q:1\n",
         "top/Q: input port 1 is uint8[2], but the signal from 'top/A' is int8[2]"},
        {"a width differs across a line",
         "block top/A Stimulus Dims=[3] Values=[1 2 3]\n" + probe("top/Q", "{[0 0 2]}", "{}") +
             "line top/A:1 -> top/Q:1\n",
         "top/Q: input port 1 is double[2], but the signal from 'top/A' is double[3]"},
        {"a complexity differs across a line",
         "block top/A Stimulus Values=[1i]\n" + probe("top/Q", "{[0 0 1]}", "{}") + "line top/A:1 -> top/Q:1\n",
         "top/Q: input port 1 is double[1], but the signal from 'top/A' is double[1] complex"},
        {"a callback leaves its port unset",
         "block top/A Stimulus OutType='int8' Values=1\n" + probe("top/P", kDynamic, "{}", "stubborn") +
             "line top/A:1 -> top/P:1\n",
         "top/P: its callback left the data type of input port 1 unset"},
        {"nothing settles a port", probe("top/P", "{[-1 -1], [0 0 1]}", "{}", "lazy"),
         "top/P: the dimensions of input port 1 cannot be determined"},
        {"a Mux output held to another width",
         probe("top/Q", "{[0 0 3]}", "{}") +
             "block top/M Mux Inputs=2\n"
             "block top/A Stimulus Values=1\n"
             "block top/B Stimulus Values=2\n"
             "line top/A:1 -> top/M:1\nline top/B:1 -> top/M:2\nline top/M:1 -> top/Q:1\n",
         "top/M: the signal of width 3 does not hold its pieces' 2 elements"},
        {"a Demux cannot split its input",
         "block top/D Demux Outputs=[2 1]\n"
         "block top/A Stimulus Dims=[4] Values=[1 2 3 4]\n"
         "line top/A:1 -> top/D:1\n",
         "top/D: an input of width 4 does not split into outputs of the given widths"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = model("model top FixedStep=1 StopTime=1\n" + c.text);
        // Only compile() is inside errorOf: each text has to parse, and the refusal has to come
        // from compiling.
        EXPECT_EQ(errorOf([&] { m->compile(); }), c.error);
    }
}

// Each row of Values is one step's sample. The Mux gives [7 1 2] and then [8 3 4]. The Demux cuts
// after two elements, in the middle of B's piece, so the outputs do not line up with the Mux's
// inputs.
TEST_F(Propagation, MuxAndDemuxCopyTheirPieces) {
    auto m = model(
        "model top FixedStep=1 StopTime=1\n"
        "block top/A Stimulus OutType='int16' Values=[7; 8]\n"
        "block top/B Stimulus OutType='int16' Dims=[2] Values=[1 2; 3 4]\n"
        "block top/M Mux Inputs=2\n"
        "block top/D Demux Outputs=[2 1]\n"
        "block top/R1 Recorder\n"
        "block top/R2 Recorder\n"
        "line top/A:1 -> top/M:1\n"
        "line top/B:1 -> top/M:2\n"
        "line top/M:1 -> top/D:1\n"
        "line top/D:1 -> top/R1:1\n"
        "line top/D:2 -> top/R2:1\n");
    m->run();
    // The first two elements of each step; the third one goes to top/R2.
    EXPECT_EQ(values(*m, "top/R1"), (std::vector<std::vector<double>>{{7, 1}, {8, 3}}));
    EXPECT_EQ(values(*m, "top/R2"), (std::vector<std::vector<double>>{{2}, {4}}));
}

}  // namespace
