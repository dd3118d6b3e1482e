// Dimension and complexity propagation through models the harness
// compiles: the shapes each kind gives its outputs, the shape checks with
// their message parameters, and the complexity rules.
#include "primsim_fixture.h"

#include <string>
#include <vector>

namespace {

// Tests describe a model as text, let build turn it into a model, run it and then read the shape
// or complexity of top/P from its SimStruct, or compare the error text that errorOf returns.
// modelOf keeps blocks and lines in two strings and joins them at the end, so a line follows both
// blocks it names.
class Shapes : public Primsim {
protected:
    // Sources of the given dimensions ("4", "2 3") drive one block whose
    // outputs go to terminators, or to a fixed sink before them.
    std::unique_ptr<slhost::Model> modelOf(const std::vector<std::string>& inputs, const std::string& block,
                                           int outputs, const std::string& sink = "", bool complex = false,
                                           const std::string& type = "int8") {
        std::string text = "model top FixedStep=1 StopTime=0\noption RunMode='compile'\n";
        std::string lines;
        // The sink takes output 1 of top/P and pushes settings back to it. The second entry of its
        // parameters is the shape it offers, as [2 2], and the third is 1 where a test asks for a
        // complex output.
        if (!sink.empty()) {
            text += "block top/K S-Function FunctionName='typedsink' Parameters=" + sink + "\n";
            lines += "line top/P:1 -> top/K:1\n";
        }
        // Each source needs as many values as its dimensions multiply to: "2 3" makes n = 6.
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            int n = 1;
            // Walks the numbers between single spaces. For "2 3" the first pass reads 2 and moves
            // to index 2; the second finds no space, so substr stops at the end of the string and
            // the loop ends. Two spaces in a row would hand std::stoi an empty string, which
            // throws.
            for (std::size_t at = 0; at < inputs[k].size();) {
                const std::size_t end = inputs[k].find(' ', at);
                n *= std::stoi(inputs[k].substr(at, end - at));
                at = end == std::string::npos ? inputs[k].size() : end + 1;
            }
            std::string zeros;
            // A complex source holds 1i in its elements, a real one 0, so the complexity follows
            // from the value text alone.
            for (int e = 0; e < n; ++e) zeros += complex ? " 1i" : " 0";
            const std::string src = "top/S" + std::to_string(k);
            // The two built-in floating types take their data as Values, other types as Stored
            // integers.
            const bool native = type == "single" || type == "double";
            text += "block " + src + " Stimulus OutType='" + type + "' Dims=[" + inputs[k] + "] " +
                    (native ? "Values=[" : "Stored=[") + zeros + "]\n";
            // Ports count from 1 in the model text but from 0 in the SimStruct calls, so source 0
            // drives port 1 here and is port 0 in the messages.
            lines += "line " + src + ":1 -> top/P:" + std::to_string(k + 1) + "\n";
        }
        text += block;
        // With a sink, output 1 is already connected, so the terminators start at the second
        // output.
        for (int j = sink.empty() ? 0 : 1; j < outputs; ++j) {
            text += "block top/T" + std::to_string(j) + " Terminator\n";
            lines += "line top/P:" + std::to_string(j + 1) + " -> top/T" + std::to_string(j) + ":1\n";
        }
        return build(text + lines);
    }

    // Copies the dimension list, so the result stays valid apart from the SimStruct's own array.
    // It keeps the number of dimensions: [4] gives {4} and [4 1] gives {4, 1}, which compare as
    // different.
    static std::vector<int> dimsOf(SimStruct* S, int port) {
        const int_T* d = ssGetOutputPortDimensions(S, port);
        return std::vector<int>(d, d + ssGetOutputPortNumDimensions(S, port));
    }
};

TEST_F(Shapes, OutputShapesOfTheKinds) {
    struct Row {
        const char* what;
        std::vector<std::string> inputs;
        std::string block;
        int outputs;
        std::vector<int> dims;  // of output 0
    };
    // A one-input Add sums the elements of its vector to a scalar, while two inputs are added
    // element by element. A scalar is spread over the other operand, be it a signal or a list:
    // three constants on a scalar give three outputs, two bit positions on a scalar give two, and
    // four rows of FIFO settings with scalar data give four.
    const Row rows[] = {
        {"sum of one vector", {"4"}, prim("top/P", "Add", 1, 1), 1, {1}},
        {"vector and scalar", {"4", "1"}, prim("top/P", "Add", 2, 1), 1, {4}},
        {"matrix and scalar", {"2 3", "1"}, prim("top/P", "Sub", 2, 1), 1, {2, 3}},
        {"shapes [4 1] and [4] agree", {"4 1", "4"}, prim("top/P", "Sub", 2, 1), 1, {4, 1}},
        {"constants on a scalar", {"1"}, prim("top/P", "ConstMult", 1, 1, "4", "''", "[1 2 3]"), 1, {3}},
        {"constants on a vector", {"3"}, prim("top/P", "ConstMult", 1, 1, "4", "''", "[1 2 3]"), 1, {3}},
        {"one constant", {"2 2"}, prim("top/P", "ConstMult", 1, 1, "4", "''", "2"), 1, {2, 2}},
        {"scalar product", {"4", "4"}, prim("top/P", "ScalarProduct", 2, 1), 1, {1}},
        {"bit positions", {"1"}, prim("top/P", "BitExtract", 1, 1, "4", "''", "[1 2]"), 1, {2}},
        {"FIFO data", {"1", "1", "1"}, prim("top/P", "FIFO", 3, 4, "4", "''", "[4 0 0;4 0 0;4 0 0;4 0 0]"), 4, {4}},
    };
    for (const Row& r : rows) {
        auto m = modelOf(r.inputs, r.block, r.outputs);
        // An ASSERT, since the shapes below mean nothing after a failed compile; it ends the whole
        // test at this row.
        ASSERT_EQ(errorOf([&] { m->run(); }), "") << r.what;
        // The FIFO is the row with four outputs, and its data leave at output 1. The other rows
        // are read at output 0.
        EXPECT_EQ(dimsOf(m->simStruct("top/P"), r.outputs == 4 ? 1 : 0), r.dims) << r.what;
    }
}

TEST_F(Shapes, ShapeErrors) {
    struct Row {
        const char* what;
        std::vector<std::string> inputs;
        std::string block;
        int outputs;
        const char* key;
        FENBAException::Params params;
    };
    // Equal element counts are not enough: [2 3] and [3 2] both hold six values and still clash.
    // Lists and inputs of different lengths clash as soon as neither is a single value, as with
    // four inputs against three constants. The FIFO checks compare an input's width with the rows
    // of the settings: control of width 2 against four rows, data of width 3 against two.
    const Row rows[] = {
        {"[4] and [3]",
         {"4", "3"},
         prim("top/P", "Sub", 2, 1),
         1,
         "DIMENSIONALITY_MISMATCH",
         {{"portA", "0"}, {"portB", "1"}, {"block", "top/P"}}},
        {"[2 3] and [3 2]",
         {"2 3", "3 2"},
         prim("top/P", "Sub", 2, 1),
         1,
         "DIMENSIONALITY_MISMATCH",
         {{"portA", "0"}, {"portB", "1"}, {"block", "top/P"}}},
        {"constants and input",
         {"4"},
         prim("top/P", "ConstMult", 1, 1, "4", "''", "[1 2 3]"),
         1,
         "CONSTMULT_VECTOR_INPUT_WIDTH_MISMATCH",
         {{"inputlen", "4"}, {"initlen", "3"}}},
        {"bit positions and input",
         {"3"},
         prim("top/P", "BitExtract", 1, 1, "4", "''", "[1 2]"),
         1,
         "BITEXTRACT_VECTOR_INPUT_WIDTH_MISMATCH",
         {{"inputlen", "3"}, {"initlen", "2"}}},
        {"FIFO control",
         {"2", "1", "1"},
         prim("top/P", "FIFO", 3, 4, "4", "''", "[4 0 0;4 0 0;4 0 0;4 0 0]"),
         4,
         "FIFO_CTRL_VECTOR_MISMATCH",
         {{"vecsize", "2"}, {"port", "0"}, {"rows", "4"}}},
        {"FIFO data",
         {"1", "3", "1"},
         prim("top/P", "FIFO", 3, 4, "4", "''", "[4 0 0;4 0 0]"),
         4,
         "FIFO_DATA_VECTOR_MISMATCH",
         {{"vecsize", "3"}, {"rows", "2"}}},
    };
    for (const Row& r : rows) {
        auto m = modelOf(r.inputs, r.block, r.outputs);
        // The whole message is compared, parameters included, and a failing row does not stop the
        // ones after it.
        EXPECT_EQ(errorOf([&] { m->run(); }), failure("top/P", r.key, r.params)) << r.what;
    }
}

TEST_F(Shapes, OutputsShapedFromDownstream) {
    // Offered [4]: another number of dimensions than [2 2].
    auto m = modelOf({"4", "4"}, prim("top/P", "Sub", 2, 1), 1, "{'',[2 2],-1}");
    // dim0 and dim1 are numbers of dimensions, not sizes: 2 for the offered [2 2] and 1 for the
    // block's own [4].
    EXPECT_EQ(errorOf([&] { m->run(); }),
              failure("top/P", "OUTPUT_PORT_DIMENSIONALITY_MISMATCH", {{"port", "0"}, {"dim0", "2"}, {"dim1", "1"}}));
    // Offered [3 3]: as many dimensions, so the output keeps [2 2].
    auto kept = modelOf({"3 3", "3 3"}, prim("top/P", "Sub", 2, 1), 1, "{'',[2 2],-1}");
    // The error text of this run is not looked at; what counts is the shape left in the SimStruct.
    errorOf([&] { kept->run(); });
    EXPECT_EQ(dimsOf(kept->simStruct("top/P"), 0), (std::vector<int>{2, 2}));
}

// A boundary block whose input 1 lies on a feedback loop of scalars (a sum
// of a scalar and its own delayed, converted value) and whose input 0 is a
// vector: nothing settles the loop but the defaults, which the boundary
// block, compiled first, gets first. Each of its pairs keeps its own shape,
// the loop a scalar's, its input and output alike.
TEST_F(Shapes, BoundaryPairsTakeTheirDefaultsApart) {
    for (const char* boundary : {"GPIn", "GPOut"}) {
        // The loop runs A to C to D and back to input 2 of A, with X entering at input 1. C also
        // feeds input 2 of the boundary block. C has its type written out, so the loop's type does
        // not hang on the loop itself, while its shape does.
        auto m = build("model top FixedStep=1 StopTime=0\noption RunMode='compile'\n" + prim("top/P", boundary, 2, 2) +
                       "block top/V Stimulus OutType='int8' Dims=[4] Stored=[0 0 0 0]\n"
                       "block top/X Stimulus OutType='int8' Stored=0\n" +
                       prim("top/A", "Add", 2, 1) + prim("top/C", "Convert", 1, 1, "0", "'sfix16_En4'") +
                       prim("top/D", "SampleDelay", 1, 1, "4", "''", "1", "value='1' flexible='off'") +
                       "block top/T0 Terminator\nblock top/T1 Terminator\n"
                       "line top/V:1 -> top/P:1\nline top/X:1 -> top/A:1\nline top/D:1 -> top/A:2\n"
                       "line top/A:1 -> top/C:1\nline top/C:1 -> top/D:1\nline top/C:1 -> top/P:2\n"
                       "line top/P:1 -> top/T0:1\nline top/P:2 -> top/T1:1\n");
        ASSERT_EQ(errorOf([&] { m->run(); }), "") << boundary;
        SimStruct* S = m->simStruct("top/P");
        EXPECT_EQ(dimsOf(S, 0), std::vector<int>{4}) << boundary;
        // Had the block given the width 4 of its first pair to the second as well, this input and
        // the loop behind it would be 4 wide.
        EXPECT_EQ(ssGetInputPortWidth(S, 1), 1) << boundary;
        EXPECT_EQ(dimsOf(S, 1), std::vector<int>{1}) << boundary;
        // Looks at the loop from its own side: the converter must have stayed scalar too.
        EXPECT_EQ(ssGetOutputPortWidth(m->simStruct("top/C"), 0), 1) << boundary;
    }
}

TEST_F(Shapes, ChannelBlocksGatherAndSpreadChannels) {
    const std::string signals =
        "block top/Signals SubSystem MaskType='Fennick Advanced Blockset Signals Block' freq='200'\n";
    // The sources sample at 1 while the model steps at 0.25, so four steps fall into one input
    // sample. The same factor of four shows in the data widths below.
    auto channelModel = [&](const char* primitive, const char* dataDims) {
        std::string zeros;
        // dataDims must be a single number, because std::stoi would read "2 3" as 2 and leave the
        // source short of values.
        for (int e = 0; e < std::stoi(dataDims); ++e) zeros += " 0";
        return build("model top FixedStep=0.25 StopTime=0\noption RunMode='compile'\n" + signals +
                     "block top/V Stimulus OutType='boolean' Values=1 SampleTime=1\n"
                     "block top/C Stimulus OutType='uint8' Stored=0 SampleTime=1\n"
                     "block top/D Stimulus OutType='int8' Dims=[" +
                     dataDims + "] Stored=[" + zeros + "] SampleTime=1\n" +
                     prim("top/P", primitive, 3, 3, "4", "''", "[0 4 50]", "packetBeginPresent='off'") +
                     "block top/T0 Terminator\nblock top/T1 Terminator\nblock top/T2 Terminator\n"
                     "line top/V:1 -> top/P:1\nline top/C:1 -> top/P:2\nline top/D:1 -> top/P:3\n"
                     "line top/P:1 -> top/T0:1\nline top/P:2 -> top/T1:1\nline top/P:3 -> top/T2:1\n");
    };
    auto in = channelModel("ChannelIn", "1");
    ASSERT_EQ(errorOf([&] { in->run(); }), "");
    // One data element per sample becomes a vector of four; output 0, the valid signal's place,
    // stays scalar.
    EXPECT_EQ(dimsOf(in->simStruct("top/P"), 2), std::vector<int>{4});
    EXPECT_EQ(dimsOf(in->simStruct("top/P"), 0), std::vector<int>{1});
    auto vector = channelModel("ChannelIn", "2");
    // ChannelIn with these settings takes scalar data, so two elements are refused.
    EXPECT_EQ(errorOf([&] { vector->run(); }), failure("top/P", "FOLDER_VECTOR_TDM_SLOTS", {{"block", "top/P"}}));
    auto out = channelModel("ChannelOut", "8");
    ASSERT_EQ(errorOf([&] { out->run(); }), "");
    // The reverse direction: eight elements spread over four steps leave two per step, which is
    // why the output's sample time is a quarter of the input's.
    EXPECT_EQ(dimsOf(out->simStruct("top/P"), 2), std::vector<int>{2});
    EXPECT_EQ(ssGetOutputPortSampleTime(out->simStruct("top/P"), 2), 0.25);
}

TEST_F(Shapes, Complexity) {
    // Equality of complex inputs is a real output; sums of them are complex.
    auto eq = modelOf({"1", "1"}, prim("top/P", "CmpEQ", 2, 1), 1, "", true);
    ASSERT_EQ(errorOf([&] { eq->run(); }), "");
    EXPECT_EQ(ssGetOutputPortComplexSignal(eq->simStruct("top/P"), 0), COMPLEX_NO);
    auto sum = modelOf({"1", "1"}, prim("top/P", "Add", 2, 1), 1, "", true);
    ASSERT_EQ(errorOf([&] { sum->run(); }), "");
    EXPECT_EQ(ssGetOutputPortComplexSignal(sum->simStruct("top/P"), 0), COMPLEX_YES);

    // An output made complex downstream where the rule says real.
    auto real = modelOf({"1", "1"}, prim("top/P", "Sub", 2, 1), 1, "{'',[],1}");
    // compset1 and compset2 swap places between this message and the next: Sub with real inputs
    // reports Real then Complex, the comparison Complex then Real, although the sink is the same.
    EXPECT_EQ(errorOf([&] { real->run(); }), failure("top/P", "COMPLEX_OUTPUT_PORT_SET_REAL",
                                                     {{"port", "0"}, {"compset1", "Real"}, {"compset2", "Complex"}}));
    auto forced = modelOf({"1", "1"}, prim("top/P", "CmpNE", 2, 1), 1, "{'',[],1}");
    EXPECT_EQ(errorOf([&] { forced->run(); }), failure("top/P", "COMPLEX_OUTPUT_PORT_SET_REAL",
                                                       {{"port", "0"}, {"compset1", "Complex"}, {"compset2", "Real"}}));

    auto acc = build(
        "model top FixedStep=1 StopTime=0\noption RunMode='compile'\n"
        "block top/A Stimulus OutType='single' Values=1i\nblock top/B Stimulus OutType='boolean' Values=0\n" +
        prim("top/P", "Accumulator", 2, 4, "4", "''", "[0 10 5]") +
        "block top/T0 Terminator\nblock top/T1 Terminator\nblock top/T2 Terminator\nblock top/T3 Terminator\n"
        "line top/A:1 -> top/P:1\nline top/B:1 -> top/P:2\nline top/P:1 -> top/T0:1\nline top/P:2 -> top/T1:1\n"
        "line top/P:3 -> top/T2:1\nline top/P:4 -> top/T3:1\n");
    // Port 0 is the data input, which the source makes complex with 1i; the boolean on port 1 is
    // real.
    EXPECT_EQ(errorOf([&] { acc->run(); }),
              failure("top/P", "BLOCK_DOES_NOT_SUPPORT_COMPLEX", {{"block", "top/P"}, {"port", "0"}}));
}

}  // namespace
