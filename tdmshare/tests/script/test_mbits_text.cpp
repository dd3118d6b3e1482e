// The design script's text: values, names, type strings, output naming and
// the lines written for models and blocks.
#include <tdmshare/common/names.h>
#include <tdmshare/script/mbits_pass.h>

#include <fsdk/typeinferpass.h>
#include <unitcore/messages.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "support/design_fixture.h"

namespace foldertest {
namespace {

using folder::MbitsPass;

// In the cases below, option 1 wraps the text as a quoted MATLAB string, doubling the quotes
// inside it, and option 2 drops the brackets of a one-element tuple.
std::string serialised(const ValueRefBase<Value>& value, unsigned options) {
    return MbitsPass::getSimulinkSerialisation(value, options);
}

TEST(ScriptValues, NumbersStringsAndTuplesAsMatlabText) {
    Kit kit;
    const auto tuple = [&](std::vector<int> elements) {
        TupleValue::Elements values;
        for (int e : elements) values.push_back(kit.num(e));
        return ValueRefBase<Value>(TupleValue::get(values, kit.ctx));
    };
    // 2^70 + 1 and -2^40: whole numbers of any size, exactly.
    mpz_t big;
    // The sum needs 71 bits, more than a 64-bit integer holds, and a double would round the final
    // 1 away, giving ...424 instead of ...425.
    mpz_init_set_ui(big, 1);
    mpz_mul_2exp(big, big, 70);
    mpz_add_ui(big, big, 1);
    const ValueRefBase<Value> huge = NumberValue::get(big, kit.ctx);
    mpz_clear(big);
    char third[128];
    // The exact decimal expansion of the double nearest to 1/3 has fewer than 64 significant
    // digits, so this format prints it without rounding; the script must carry the value at that
    // precision.
    std::snprintf(third, sizeof third, "%.64g", 1.0 / 3.0);
    // The tuples fix when runs are folded: four equal elements at the start become zeros or ones,
    // three are written out, and four at the end after other values are written out as well. A
    // factor follows ones() only when the element is not 1.
    const struct {
        ValueRefBase<Value> value;
        unsigned options;
        std::string text;
    } cases[] = {
        {kit.str("ab"), 0, "'ab'"},
        {kit.str("it's"), 0, "'it''s'"},
        {kit.num(3), 0, "3"},
        {NumberValue::get(0.5, kit.ctx), 0, "0.5"},
        {NumberValue::get(1.0 / 3.0, kit.ctx), 0, third},
        {huge, 0, "1180591620717411303425"},
        {NumberValue::fromInt64(-(std::int64_t(1) << 40), 0, kit.ctx), 0, "-1099511627776"},
        {tuple({0, 0, 0, 0, 0, 0, 0, 0}), 0, "[zeros(1, 8)]"},
        {tuple({5, 5, 5, 5}), 0, "[ones(1, 4)*5]"},
        {tuple({0, 0, 0, 0, 7}), 0, "[zeros(1, 4) 7]"},
        {tuple({7}), 2, "7"},
        {tuple({7}), 0, "[7]"},
        {tuple({1, 2, 3}), 1, "'[1 2 3]'"},
        {tuple({1, 1, 1, 2, 2, 2, 2}), 0, "[1 1 1 2 2 2 2]"},
        {tuple({1, 1, 1, 1, 2}), 0, "[ones(1, 4) 2]"},
        {ValueRefBase<Value>(TupleValue::get(kit.str("a"), kit.str("b"), kit.ctx)), 1, "'[''a'' ''b'']'"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, serialised(c.value, c.options)) << c.value->toString();
}

TEST(ScriptNames, IdentifiersAndTheUniqueShortNames) {
    Kit kit;
    // A valid identifier passes unchanged, while a name with other characters gets the m_ prefix
    // and a closing underscore, so "a b" becomes "m_a_b_".
    EXPECT_EQ("add1", folder::getIdentifierForMatlab(kit.str("add1")));
    EXPECT_EQ("m_a_b_", folder::getIdentifierForMatlab(kit.str("a b")));
    EXPECT_EQ("m_x_y_", folder::getIdentifierForMatlab(kit.tuple(kit.str("x"), kit.str("y"))));
    EXPECT_EQ("m_nM1", MbitsPass::getNameForMatlab("_nM1"));
    // Names are cut to their last 30 characters: the 40 characters here lose the first 10. The
    // next call ends in the same 30, which are taken by then, so it keeps 29 and adds "1", again
    // 30 in all. The two calls must stay in this order.
    const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    EXPECT_EQ(forty.substr(10), MbitsPass::getNameForMatlab(forty));
    EXPECT_EQ(forty.substr(11) + "1", MbitsPass::getNameForMatlab("zz" + forty));
    // Names handed out are remembered between calls of this static method, so the same request
    // gives a different answer the second time.
    EXPECT_EQ("uniqueShortName", MbitsPass::getNameForMatlab("uniqueShortName"));
    EXPECT_EQ("uniqueShortName1", MbitsPass::getNameForMatlab("uniqueShortName"));
}

TEST(ScriptNames, OutputsOfEachKindOfBlock) {
    const folder::ChannelInAndOutFormatManager channel;
    // Of five outputs the first two get variables of their own, and the rest share the third as
    // elements. Index 2 is therefore V_3(1), and index 4 is V_3(3).
    EXPECT_EQ("[V_1 V_2 V_3]", channel.getOutputsFormat("V", 5));
    std::vector<std::string> names;
    for (int i = 0; i < 5; ++i) names.push_back(channel.getOutputNameFromIndex("V", 5, i));
    EXPECT_EQ((std::vector<std::string>{"V_1", "V_2", "V_3(1)", "V_3(2)", "V_3(3)"}), names);
    const folder::IOFormatManager io;
    // Several outputs become a bracketed list of numbered variables, whereas a single one is the
    // plain variable without suffix or brackets.
    EXPECT_EQ("[V_1 V_2]", io.getOutputsFormat("V", 2));
    EXPECT_EQ("V", io.getOutputsFormat("V", 1));
    const folder::MbitsFormatManager base;
    // Indices passed in count from 0 and those in the text from 1: index 1 gives V(2), and index 2
    // of a subsystem gives p_outPorts(3).
    EXPECT_EQ("V(2)", base.getOutputNameFromIndex("V", 2, 1));
    EXPECT_EQ("V(1).p_hardware", base.getHardwareFormat("V"));
    EXPECT_EQ("V.p_outPorts(3)", folder::SubsystemBlockFormatManager().getOutputNameFromIndex("V", 4, 2));
}

// ------------------------------------------------------------ whole scripts

// A design written through the pass, its script read back.
struct Scripted : Kit {
    // The members are initialised in this order after the Kit base, which "top" and "in" already
    // use; "in" also needs "top". The directory lives as long as the fixture, so tests can still
    // look at its files after a run.
    testsupport::TempDir dir;
    Model& top = model("top");
    Block& in = block(top, "in", A_INPUT_BLOCK);
    Scripted() {
        // Makes "top" both the HDL root and a target of the script. Tests that need another setup
        // overwrite these parameters before calling write().
        top[A_SYNTH_OUTPUT_MODE] = A_SYNTH_OUTPUT_HDL_ROOT.get(ctx);
        top[folder::A_MBITS_PASS_GENERATE_FOR_MODEL] = A_TRUE.get(ctx);
        design[A_GENERATE_OUTPUT_PATH] = str(dir.path());
        design[folder::A_MBITS_PASS_FILENAME_OUT] = str("script.m");
    }
    // Pins the type only while the wire has no reader, so later calls for the same input return
    // the wire as it is and ignore the type given. Tests can thus ask for input 0 several times
    // without pinning it twice.
    Wire& input(int k, const NumTypeSpec& type) {
        Wire& w = wire(in, num(k));
        if (w.port_size() == 0) pin(top, w, type, "pin" + std::to_string(k));
        return w;
    }
    // The script's lines, or the key of the error the run shows.
    std::vector<std::string> write() {
        // A failing pass becomes a single line such as "error FILE_NOT_OPENED", which tests
        // compare like a script. Exceptions of other types pass through and end the test.
        try {
            run({"MbitsPass"});
        } catch (const FENBAException& e) {
            return {"error " + e.getKey()};
        }
        // The name is taken from the design: quotes around its text are stripped, and a relative
        // name is looked up in the output directory, as an absolute one already says where the
        // file is.
        std::string file = design.getParam(key(folder::A_MBITS_PASS_FILENAME_OUT))->toString();
        if (file.front() == '"') file = file.substr(1, file.size() - 2);
        if (file.front() != '/') file = dir.file(file);
        std::stringstream text(testsupport::readFile(file));
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }
    // Gives the index of the first line containing the text, so tests can compare positions to
    // check order. The text is matched literally, and npos means no line has it.
    static size_t find(const std::vector<std::string>& lines, const std::string& part) {
        for (size_t k = 0; k < lines.size(); ++k)
            if (lines[k].find(part) != std::string::npos) return k;
        return std::string::npos;
    }
};

TEST(ScriptPass, HeaderAloneWithoutTargetsAndNoFileWithoutAName) {
    Scripted s;
    // With no target left, the script is just its seven header lines, compared whole so that an
    // extra line fails as well.
    s.top[folder::A_MBITS_PASS_GENERATE_FOR_MODEL] = A_FALSE.get(s.ctx);
    EXPECT_EQ(
        (std::vector<std::string>{"import MGen.*;", "layout = GridLayoutManager('right');", "control = Control();",
                                  "tb = Block([], 'testBench');", "blockTypeInfoMappingList = Folder.List();",
                                  "chanInOutVectorWidthMap = [];", "blockLatencyMapping = [];"}),
        s.write());
    // The file of the first run has to go, or the check at the end would find it although the
    // second run wrote nothing.
    std::filesystem::remove(s.dir.file("script.m"));
    // A null value stands for a missing name. The run then fails inside write(), which returns
    // before it reads the name.
    s.design[folder::A_MBITS_PASS_FILENAME_OUT] = ValueRefBase<Value>();
    EXPECT_EQ(std::vector<std::string>{"error MBITS_NO_FILENAME"}, s.write());
    EXPECT_FALSE(std::filesystem::exists(s.dir.file("script.m")));
}

TEST(ScriptPass, TheScriptStaysInTheOutputDirectoryAndAFileThatCannotBeOpenedIsReported) {
    Scripted s;
    // A relative path that climbs out and an absolute path elsewhere must fail with the same
    // error.
    for (const std::string& outside : {std::string("../escaped.m"), std::string("/tmp/escaped.m")}) {
        s.design[folder::A_MBITS_PASS_FILENAME_OUT] = s.str(outside);
        EXPECT_EQ(std::vector<std::string>{"error MBITS_FILENAME_OUTSIDE_OUTPUT_DIRECTORY"}, s.write()) << outside;
    }
    // The error alone is not enough: no file may have been created outside before the refusal.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(s.dir.path()) / ".." / "escaped.m"));
    // An absolute path is accepted as long as it lies in the output directory.
    s.design[folder::A_MBITS_PASS_FILENAME_OUT] = s.str(s.dir.file("inside.m"));
    EXPECT_EQ("import MGen.*;", s.write().at(0));
    // This path lies inside the output directory and so passes the location check; the run fails
    // only on opening it, as its folder does not exist.
    s.design[folder::A_MBITS_PASS_FILENAME_OUT] = s.str("no/such/folder/script.m");
    EXPECT_EQ(std::vector<std::string>{"error FILE_NOT_OPENED"}, s.write());
}

TEST(ScriptPass, BlocksInDependencyOrderWithOneLoopBreakPerFeedbackWire) {
    Scripted s;
    const NumTypeSpec s8 = NumTypeSpec::sfixed(8, 0);
    // acc = x + z^-1 acc: one loop through two blocks, read by two ports of
    // the adder... and of a multiplier.
    Block& add = s.block(s.top, "acc", A_ADD_BLOCK);
    Block& delay = s.block(s.top, "dly", A_DELAY_BLOCK);
    delay.setParam(s.key(A_DELAY_LENGTH), s.num(1));
    s.connect(s.input(0, s8), add, 0);
    s.connect(s.out(delay), add, 1);
    s.connect(s.out(add), delay, 0);
    Block& square = s.block(s.top, "sq", A_MULT_BLOCK);
    s.connect(s.out(delay), square, 0);
    s.connect(s.out(delay), square, 1);
    Block& out = s.block(s.top, "out", A_OUTPUT_BLOCK);
    s.connect(s.out(square), out, 0);
    // The pin gives the feedback loop a fixed width; the last check of this test confirms that it
    // leaves no trace in the script.
    s.pin(s.top, s.out(add), NumTypeSpec::sfixed(12, 0), "accType");
    const std::vector<std::string> lines = s.write();
    ASSERT_FALSE(lines.empty());
    // A failed run puts "error" at position 0 of the first line, so any other position, npos
    // included, means a script was written.
    ASSERT_NE(0u, lines[0].find("error")) << lines[0];
    const size_t from = Scripted::find(lines, "= aSFrom(top, 'loopBreakLabel_");
    const size_t goTo = Scripted::find(lines, "aSGoto(top, 'loopBreakLabel_");
    const size_t delayLine = Scripted::find(lines, "= aDelay(top, ");
    const size_t addLine = Scripted::find(lines, "= aAdd(top, ");
    ASSERT_NE(std::string::npos, from);
    ASSERT_NE(std::string::npos, goTo);
    // One aSFrom must serve all readers of the broken wire, even where several ports read it, so
    // none may follow the first.
    EXPECT_EQ(std::string::npos,
              Scripted::find(std::vector<std::string>(lines.begin() + from + 1, lines.end()), "aSFrom"));
    // Either wire of the loop may be the broken one, so the test does not fix which block comes
    // first. Its label must be available before the earlier of the two constructors.
    EXPECT_LT(from, std::min(delayLine, addLine));
    // The goto comes right after the constructor of the block driving the
    // loop wire.
    EXPECT_EQ(goTo, std::max(delayLine, addLine) + 1);
    // Every block comes after its drivers: the multiplier after the delay.
    EXPECT_LT(delayLine, Scripted::find(lines, "= aMul(top, "));
    EXPECT_NE(std::string::npos, Scripted::find(lines, "'grow', 'block_acc');"));
    EXPECT_EQ(std::string::npos, Scripted::find(lines, "accType"));
}

TEST(ScriptPass, ModelVariablesAreUniqueAndNeverKeywordsOrTheScriptsOwnNames) {
    Scripted s;
    const NumTypeSpec s8 = NumTypeSpec::sfixed(8, 0);
    // Two instances of "end", and a model named like the layout manager.
    Model& end = s.model("end");
    Block& endIn = s.block(end, "i", A_INPUT_BLOCK);
    Block& endNeg = s.block(end, "n", A_NEG_BLOCK);
    s.connect(s.wire(endIn, s.num(0)), endNeg, 0);
    s.connect(s.out(endNeg), s.block(end, "o", A_OUTPUT_BLOCK), 0);
    Model& layout = s.model("layout");
    Block& layoutIn = s.block(layout, "i", A_INPUT_BLOCK);
    s.connect(s.wire(layoutIn, s.num(0)), s.block(layout, "o", A_OUTPUT_BLOCK), 0);
    Block& out = s.block(s.top, "out", A_OUTPUT_BLOCK);
    int k = 0;
    for (const char* name : {"e1", "e2", "l1"}) {
        Block& ref = s.block(s.top, name, A_MODEL_BLOCK);
        // The first letter of the reference's name picks the model: "e1" and "e2" are instances of
        // "end", "l1" of "layout".
        ref.setParam(s.key(A_MODEL_NODE), name[0] == 'e' ? end : layout);
        s.connect(s.input(0, s8), ref, 0);
        s.connect(s.wire(ref, s.num(0)), out, k++);
    }
    const std::vector<std::string> lines = s.write();
    std::set<std::string> models;
    for (const std::string& line : lines) {
        // The text before this match is the variable that holds the model instance.
        const size_t at = line.find(" = Block(top, '");
        if (at != std::string::npos) models.insert(line.substr(0, at));
    }
    // Bare names are unavailable, so numbering starts at 1 for each model. Being a set, the result
    // has three entries only if the three variables differ.
    EXPECT_EQ((std::set<std::string>{"end_1", "end_2", "layout_1"}), models);
    // Output ports are labelled from 0 in the order of connection, so the first instance must
    // drive '0' and the second '1'.
    EXPECT_NE(std::string::npos, Scripted::find(lines, "aOutPort(top, end_1.p_outPorts(1), '0')"));
    EXPECT_NE(std::string::npos, Scripted::find(lines, "aOutPort(top, end_2.p_outPorts(1), '1')"));
}

// A model marked for the script that two references instantiate, each
// giving its input another type: each instance is a test bench of its own,
// typed as it is, its loop broken with labels of its own; with no HDL root
// above it, the model is refused by name.
TEST(ScriptPass, EachInstanceOfATargetIsATestBenchAndATargetOutsideTheRootsIsRefused) {
    Scripted s;
    // Here "top" stays the HDL root but is no target, so the test benches come from the instances
    // of "acc" alone.
    s.top[folder::A_MBITS_PASS_GENERATE_FOR_MODEL] = A_FALSE.get(s.ctx);
    // acc = x + z^-1 acc, in a model of its own.
    Model& acc = s.model("acc");
    acc[folder::A_MBITS_PASS_GENERATE_FOR_MODEL] = A_TRUE.get(s.ctx);
    acc[folder::A_MBITS_PASS_GENERATE_TYPE_MAPPING] = A_TRUE.get(s.ctx);
    Block& accIn = s.block(acc, "i", A_INPUT_BLOCK);
    Block& add = s.block(acc, "sum", A_ADD_BLOCK);
    Block& delay = s.block(acc, "dly", A_DELAY_BLOCK);
    delay.setParam(s.key(A_DELAY_LENGTH), s.num(1));
    s.connect(s.wire(accIn, s.num(0)), add, 0);
    s.connect(s.out(delay), add, 1);
    s.connect(s.out(add), delay, 0);
    s.connect(s.out(add), s.block(acc, "o", A_OUTPUT_BLOCK), 0);
    Block& out = s.block(s.top, "out", A_OUTPUT_BLOCK);
    const NumTypeSpec types[] = {NumTypeSpec::sfixed(8, 0), NumTypeSpec::sfixed(12, 0)};
    for (int k = 0; k < 2; ++k) {
        Block& ref = s.block(s.top, "r" + std::to_string(k), A_MODEL_BLOCK);
        ref.setParam(s.key(A_MODEL_NODE), acc);
        s.connect(s.input(k, types[k]), ref, 0);
        Wire& sum = s.wire(ref, s.num(0));
        s.connect(sum, out, k);
        // The loop's width, pinned outside.
        s.pin(s.top, sum, NumTypeSpec::sfixed(16 + 4 * k, 0), "sumType" + std::to_string(k));
    }
    const std::vector<std::string> lines = s.write();
    ASSERT_FALSE(lines.empty());
    ASSERT_NE(0u, lines[0].find("error")) << lines[0];
    const size_t first = Scripted::find(lines, "tb = Block([], 'acc_testBench');");
    const size_t second = Scripted::find(lines, "tb = Block([], 'acc_1_testBench');");
    ASSERT_NE(std::string::npos, first);
    ASSERT_NE(std::string::npos, second);
    ASSERT_LT(first, second);
    // Cuts the script at the second test bench line, so each search below sees the text of one
    // instance only. This needs first < second, asserted above.
    const std::vector<std::string> benches[] = {{lines.begin() + first, lines.begin() + second},
                                                {lines.begin() + second, lines.end()}};
    const char* const variables[] = {"acc", "acc_1"};
    std::set<std::string> labels;
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(variables[k]);
        const std::vector<std::string>& bench = benches[k];
        const std::string variable = variables[k];
        // Input widths are 8 and 12 bits and output widths 16 and 20, for k = 0 and 1.
        EXPECT_NE(std::string::npos,
                  Scripted::find(bench, "_inType0 = Type(" + std::to_string(8 + 4 * k) + ", 0, true);"));
        EXPECT_NE(std::string::npos,
                  Scripted::find(bench, "_outType0 = Type(" + std::to_string(16 + 4 * k) + ", 0, true);"));
        const size_t from = Scripted::find(bench, "= aSFrom(" + variable + ", 'loopBreakLabel_");
        const size_t goTo = Scripted::find(bench, "aSGoto(" + variable + ", 'loopBreakLabel_");
        ASSERT_NE(std::string::npos, from);
        ASSERT_NE(std::string::npos, goTo);
        // The label runs from its opening quote to the end of the line. For the comparison with
        // the goto it is cut before the closing quote, since the rest of the two lines may differ.
        const std::string label = bench[from].substr(bench[from].find("'loopBreakLabel_"));
        EXPECT_NE(std::string::npos, bench[goTo].find(label.substr(0, label.find("')")))) << bench[goTo];
        labels.insert(label);
    }
    // Equal labels would collapse in the set, so two entries prove that the instances do not share
    // one.
    EXPECT_EQ(2u, labels.size());

    // With its synthesis mode cleared, "top" is no longer an HDL root, so neither instance of
    // "acc" has one above it.
    s.top[A_SYNTH_OUTPUT_MODE] = ValueRefBase<Value>();
    EXPECT_EQ(std::vector<std::string>{"error MBITS_PASS_MODEL_OUTSIDE_HDL_ROOTS"}, s.write());
}

TEST(ScriptPass, BlocksWithoutAConstructorAndReinterpretingCasts) {
    Scripted s;
    const NumTypeSpec s8 = NumTypeSpec::sfixed(8, 0);
    Block& cast = s.block(s.top, "c", A_CAST_BLOCK);
    cast.setParam(s.key(A_CAST_MODE), A_CAST_MODE_REINTERP.get(s.ctx));
    cast.setParam(s.key(A_CAST_OUTPUT_TYPE), s.type(NumTypeSpec::ufixed(8, 0)));
    s.connect(s.input(0, s8), cast, 0);
    s.connect(s.out(cast), s.block(s.top, "out", A_OUTPUT_BLOCK), 0);
    // The cast mode decides the constructor, just as in the expected lines of the Octave test.
    EXPECT_NE(std::string::npos, Scripted::find(s.write(), "= aReinterpretCast(top, nM"));
    // Added to the design that just ran without error, so the new error comes from this block.
    Block& odd = s.block(s.top, "odd", A_FIFO_BLOCK);
    odd.setParam(s.key(A_PRIM_RELAX_BOOLS), s.str("x"));
    EXPECT_EQ(std::vector<std::string>{"error MBITS_PASS_UNSUPPORTED_BLOCK_IN_MBITS"}, s.write());
    // The fifo is still in the design, so this block's error has to be reported ahead of the
    // fifo's.
    s.block(s.top, "0unsupported", A_UNSUPPORTED_BLOCK);
    EXPECT_EQ(std::vector<std::string>{"error MBITS_PASS_UNSUPPORTED_BLOCK_IN_FSDK"}, s.write());
}

TEST(ScriptPass, TypeStringsOfTheTypeMapping) {
    Scripted s;
    s.top[folder::A_MBITS_PASS_GENERATE_TYPE_MAPPING] = A_TRUE.get(s.ctx);
    // Eight doubles in a vector: the type text must wrap that of the element, not replace it.
    NumTypeSpec vector = NumTypeSpec::sfloatIEEE(52, 11);
    vector.addVector(8);
    // Type() takes the total width, the fraction bits and the sign: 4 integer and 12 fraction bits
    // give Type(16, 12, true). Single and double precision have names of their own.
    const std::vector<std::pair<NumTypeSpec, std::string>> types = {{NumTypeSpec::sfixed(4, 12), "Type(16, 12, true)"},
                                                                    {NumTypeSpec::ufixed(3, 1), "Type(4, 1, false)"},
                                                                    {NumTypeSpec::sfloatIEEE(23, 8), "Single()"},
                                                                    {NumTypeSpec::sfloatIEEE(52, 11), "Double()"},
                                                                    {vector, "createVectorType(Double(), 8)"}};
    Block& out = s.block(s.top, "out", A_OUTPUT_BLOCK);
    for (size_t k = 0; k < types.size(); ++k) {
        Block& delay = s.block(s.top, "d" + std::to_string(k), A_DELAY_BLOCK);
        delay.setParam(s.key(A_DELAY_LENGTH), s.num(1));
        s.connect(s.input(static_cast<int>(k), types[k].first), delay, 0);
        s.connect(s.out(delay), out, static_cast<int>(k));
        // Latencies run from 0 to 4, one per delay, so the check for "_latency = 4;" below looks
        // for the last delay's.
        delay.setParam(s.key(folder::A_LATENCY_OF_BLOCK), s.num(static_cast<int>(k)));
    }
    const std::vector<std::string> lines = s.write();
    for (const auto& type : types)
        EXPECT_NE(std::string::npos, Scripted::find(lines, "_inType0 = " + type.second + ";")) << type.second;
    EXPECT_NE(std::string::npos, Scripted::find(lines, "blockTypeInfoMapping = containers.Map(nM"));
    EXPECT_NE(std::string::npos, Scripted::find(lines, "_latency = 4;"));
    // Only lines that begin with the text count, and there must be exactly one: the latencies of
    // all five delays go into a single map.
    EXPECT_EQ(1u, std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
                  return l.find("blockLatencyMapping = containers.Map(") == 0;
              }));
}

TEST(ScriptPass, AnUntypedSignalIsTracedAndFailsTheRun) {
    Scripted s;
    s.top[folder::A_MBITS_PASS_GENERATE_TYPE_MAPPING] = A_TRUE.get(s.ctx);
    Block& delay = s.block(s.top, "d", A_DELAY_BLOCK);
    delay.setParam(s.key(A_DELAY_LENGTH), s.num(1));
    s.connect(s.wire(s.in, s.num(0)), delay, 0);  // no type anywhere
    s.connect(s.out(delay), s.block(s.top, "out", A_OUTPUT_BLOCK), 0);
    EXPECT_EQ(std::vector<std::string>{"error MBITS_PASS_TYPE_INFRERENCE_FAILED"}, s.write());
    // The trace must have been written to the output directory even though the run ended with an
    // error.
    EXPECT_NE("", testsupport::readFile(s.dir.file("typeTrace.txt")));
}

TEST(ScriptPass, AChannelOutputEndingAtABooleanPinIsBoolean) {
    Scripted s;
    s.top[folder::A_MBITS_PASS_GENERATE_TYPE_MAPPING] = A_TRUE.get(s.ctx);
    const NumTypeSpec u1 = NumTypeSpec::ufixed(1, 0), u8 = NumTypeSpec::ufixed(8, 0);
    Block& cout = s.block(s.top, "cout", A_CHANNEL_OUT_BLOCK);
    s.connect(s.input(0, u1), cout, s.key(A_PORT_VALID));
    s.connect(s.input(1, u8), cout, s.key(A_PORT_CHANNEL));
    s.connect(s.input(2, u8), cout, 0);
    // The valid output crosses into a subsystem and ends at a pin marked
    // boolean; the channel output at an unmarked one.
    Model& sub = s.model("sub");
    Block& subIn = s.block(sub, "subIn", A_INPUT_BLOCK);
    // The pin sits on the far side of a model boundary, so the type of the valid output is found
    // only by following its wire into the subsystem.
    Block& flag = s.pin(sub, s.wire(subIn, s.num(0)), u1, "flag");
    flag.setParam(s.key(A_HAS_BOOLEAN_TYPE), A_TRUE.get(s.ctx));
    Block& ref = s.block(s.top, "ref", A_MODEL_BLOCK);
    ref.setParam(s.key(A_MODEL_NODE), sub);
    s.connect(s.wire(cout, s.key(A_WIRE_VALID)), ref, 0);
    s.pin(s.top, s.wire(cout, s.key(A_WIRE_CHANNEL)), u8, "plain");
    // Asking for the wire creates the data output, which nothing reads, so the block has its third
    // output as well.
    s.wire(cout, s.num(0));
    const std::vector<std::string> lines = s.write();
    const size_t valid = Scripted::find(lines, "_outType0 = ");
    ASSERT_NE(std::string::npos, valid);
    // Without the mark the one-bit type would be written in the Type(...) form; the channel output
    // checked next shows that form for an unmarked pin.
    EXPECT_NE(std::string::npos, lines[valid].find("Boolean()")) << lines[valid];
    EXPECT_NE(std::string::npos, Scripted::find(lines, "_outType1 = Type(8, 0, false);"));
}

}  // namespace
}  // namespace foldertest
