// What the checks of the control primitives tell the user, each from a
// minimal block whose dialog or layout is wrong; and that a layout no work
// simulates is refused rather than simulated as zeros.
#include "primsim_fixture.h"

#include <string>
#include <vector>

namespace {

class PrimChecks : public Primsim {
protected:
    // A block top/P with a source of each type ("int8", "int8[3]" for a
    // vector, "int8*" for a complex one) and a terminator per output.
    static std::string block(const std::string& primitive, const std::vector<std::string>& inputs, int outputs,
                             const std::string& value, const std::string& mode = "4", const std::string& type = "''") {
        // The port count of the dialog is taken from the list of sources, so the two agree.
        // Callers give value and type as dialog text, quotes included. The default mode 4 inherits
        // the output type by the internal rule, which needs an input to take it from.
        return blockLine(prim("top/P", primitive, static_cast<int>(inputs.size()), outputs, mode, type, value), inputs,
                         outputs);
    }
    // Completes a given block line to a model with its ports wired. Passing 0 for the outputs adds
    // no terminators, which lets a caller connect blocks of its own there. The number of sources
    // follows the list, whatever count the block's own dialog states.
    static std::string blockLine(const std::string& line, const std::vector<std::string>& inputs, int outputs) {
        std::string text = line;
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            std::string type = inputs[k], dims = "1";
            const bool complex = !type.empty() && type.back() == '*';
            // The star is taken off before the bracket is looked for, so a complex vector is
            // written int8[3]* with the star last.
            if (complex) type.pop_back();
            if (const auto open = type.find('['); open != std::string::npos) {
                // The closing bracket must be the last character. For int8[2] the bracket opens at
                // 4 and one character is taken from position 5, giving the width 2 and the type
                // int8.
                dims = type.substr(open + 1, type.size() - open - 2);
                type = type.substr(0, open);
            }
            const std::string n = std::to_string(k + 1);
            std::string zeros;
            // Stored needs one value per element. The width is read as a single number, so a
            // matrix size would not be filled properly.
            for (int e = 0; e < std::stoi(dims); ++e) zeros += " 0";
            text += "block top/S" + n + " Stimulus OutType='" + type + "' Dims=[" + dims + "]" +
                    (complex ? " Complex=true" : "") + " Stored=[" + zeros + "]\nline top/S" + n + ":1 -> top/P:" + n +
                    "\n";
        }
        for (int j = 1; j <= outputs; ++j)
            text += "block top/T" + std::to_string(j) + " Terminator\nline top/P:" + std::to_string(j) + " -> top/T" +
                    std::to_string(j) + ":1\n";
        return text;
    }
    // The demultiplexer's dialog: channels in parameter 10, the selection in 9.
    static std::string demux(const std::string& selection, const std::string& channels) {
        // The line is written out in full because the selection sits in a parameter that block()
        // does not offer. Parameters are counted from 0, and both arguments are pasted as dialog
        // text, so vectors keep their brackets.
        return blockLine(
            "block top/P S-Function FunctionName='primsim' Parameters={'Demux',3,1,4,'','',"
            "'Truncate','','None'," +
                selection + "," + channels + "}\n",
            {"int8[2]", "boolean", "uint8"}, 1);
    }
};

TEST_F(PrimChecks, EachCheckNamesTheBlockAndItsProblem) {
    struct Row {
        const char* what;
        std::string model;
        const char* key;
        // The placeholders of the message without the block's name, which is the same in all rows
        // and is added in the loop.
        FENBAException::Params params;
    };
    // Rows hold the key as a bare pointer, so this string must live as long as the table does.
    const std::string range = "SEQCOUNT_PARAMETER_RANGE_VIOLATION";
    // Some expected values are not the ones typed. Bit position -9 of an 8-bit word is reported as
    // -9 + 8 = -1, counted from the top of the word. The demultiplexer's 3.6 is reported as 4 and
    // its -1.6 as -1, which is what adding one half and dropping the fraction gives. A counter
    // modulo of 0.5 meets the same refusal as 0. Where rows and columns are named, they count from
    // 0.
    const Row rows[] = {
        {"bit extract without positions",
         block("BitExtract", {"uint8"}, 1, "[]"),
         "MISSING_INITIALIZATION_BITEXTRACT",
         {}},
        {"bit extract beyond the word",
         block("BitExtract", {"uint8"}, 1, "[3 9]"),
         "BITEXTRACT_OUT_OF_RANGE",
         {{"pos", "9"}, {"msb", "7"}}},
        {"bit extract below the word",
         block("BitExtract", {"uint8"}, 1, "-9"),
         "BITEXTRACT_OUT_OF_RANGE",
         {{"pos", "-1"}, {"msb", "7"}}},
        {"choose bits beyond the word",
         block("ChooseBits", {"int8"}, 1, "[0 8 1]"),
         "CHOOSEBITS_OUT_OF_RANGE",
         {{"pos", "8"}, {"msb", "7"}}},
        {"table columns for no element",
         block("LUT", {"uint8[2]"}, 1, "[1 2 3;4 5 6;7 8 9;10 11 12]"),
         "DUALMEM_INIT_DIMENSIONS_MISMATCH",
         {{"vecsize", "2"}, {"initcols", "3"}}},
        {"table of no addresses", block("LUT", {"uint8"}, 1, "[]"), "ZERO_SIZE_DUALMEM_LUT", {}},
        {"memory columns for no element",
         block("DualMem", {"int8[2]", "uint8[2]", "boolean", "uint8[2]"}, 2, "[1 2 3;4 5 6;7 8 9;10 11 12]"),
         "DUALMEM_INIT_DIMENSIONS_MISMATCH",
         {{"vecsize", "2"}, {"initcols", "3"}}},
        {"memory of no addresses",
         block("DualMem", {"int8", "uint8", "boolean", "uint8"}, 2, "[]"),
         "ZERO_SIZE_DUALMEM_LUT",
         {}},
        {"counter of two settings",
         block("Counter", {"boolean"}, 1, "[0 5]", "0", "'uint8'"),
         "SEQCOUNT_WRONG_NUMBER_INITVALUES",
         {}},
        {"counter modulo 0", block("Counter", {"boolean"}, 1, "[0 0 1]", "0", "'uint8'"), "COUNTER_ZERO_MODULUS", {}},
        {"counter modulo 0.5",
         block("Counter", {"boolean"}, 1, "[0 0.5 1]", "0", "'uint8'"),
         "COUNTER_ZERO_MODULUS",
         {}},
        {"sequencer period 0", block("Sequencer", {"boolean"}, 1, "[0 1 0]"), "SEQUENCER_ZERO_MODULUS", {}},
        {"negative counter modulo",
         block("Counter", {"boolean"}, 1, "[0 -5 1]", "0", "'uint8'"),
         range.c_str(),
         {{"ptype", "Counter"}, {"pname", "modulo"}, {"val", "-5"}, {"min", "0"}, {"max", "2147483647"}}},
        {"loadable counter step beyond 32 bits",
         block("LoadableCounter", {"boolean", "boolean", "uint8", "int8", "uint8"}, 1, "[0 5 3e9]", "0", "'uint8'"),
         range.c_str(),
         {{"ptype", "Counter"},
          {"pname", "step"},
          {"val", "3000000000"},
          {"min", "-2147483648"},
          {"max", "2147483647"}}},
        {"sequencer step of no number",
         block("Sequencer", {"boolean"}, 1, "[0 NaN 4]"),
         range.c_str(),
         {{"ptype", "Sequencer"}, {"pname", "step"}, {"val", "nan"}, {"min", "-2147483648"}, {"max", "2147483647"}}},
        {"demux selection below 0",
         demux("[1 -1.6]", "4"),
         "DEMUX_VECTOR_INDEX_BELOW_ZERO",
         {{"outchan", "1"}, {"index", "-1"}}},
        {"demux selection beyond the channels",
         demux("[3.6 0]", "4"),
         "DEMUX_VECTOR_INDEX_TOOBIG",
         {{"outchan", "0"}, {"index", "4"}}},
        {"demux of no channels",
         demux("0", "-2"),
         "DEMUX_CHANNEL_COUNT_INVALID",
         {{"channels", "-2"}, {"limit", "65536"}}},
        {"FIFO of depth 0",
         block("FIFO", {"boolean", "int8", "boolean"}, 4, "[0 1 1]"),
         "FIFO_DEPTH_INVALID",
         {{"row", "0"}, {"depth", "0"}}},
        {"FIFO without bound",
         block("FIFO", {"boolean", "int8", "boolean"}, 4, "[1e9 1 1]"),
         "FIFO_DEPTH_TOO_LARGE",
         {{"row", "0"}, {"depth", "1000000000"}, {"limit", "16777215"}}},
        {"FIFO threshold of no number",
         block("FIFO", {"boolean", "int8", "boolean"}, 4, "[4 NaN 1]"),
         "FIFO_SETTING_INVALID",
         {{"row", "0"}, {"column", "1"}, {"value", "nan"}}},
        {"mux select wider than one element, narrower than the data",
         block("Mux", {"int8[2]", "int8[3]", "int8[3]"}, 1, "[]"),
         "MUX_SELECT_VECTOR_MISMATCH",
         {}},
        {"mux select wider than the data",
         block("Mux", {"int8[3]", "int8[2]", "int8"}, 1, "[]"),
         "MUX_SELECT_VECTOR_MISMATCH",
         {}},
        {"FIFO holding entries before the first step",
         block("FIFO", {"boolean", "int8", "boolean"}, 4, "[4 1 1 2; 4 1 1 0]"),
         "FIFO_PRESET_NOT_SUPPORTED",
         {{"value", "2"}}},
        {"FIFO preset of no number",
         block("FIFO", {"boolean", "int8", "boolean"}, 4, "[4 1 1 NaN]"),
         "FIFO_PRESET_NOT_SUPPORTED",
         {{"value", "nan"}}},
        {"logic with a complex output",
         block("And", {"int8*", "int8*"}, 1, "[]"),
         "PRIMITIVE_LAYOUT_NOT_SIMULATED",
         {{"primitive", "And"}, {"inputs", "2"}, {"outputs", "1"}}},
        {"memory of five inputs",
         block("DualMem", {"int8", "uint8", "boolean", "uint8", "int8"}, 2, "[1;2]"),
         "PRIMITIVE_LAYOUT_NOT_SIMULATED",
         {{"primitive", "DualMem"}, {"inputs", "5"}, {"outputs", "2"}}},
    };
    for (const Row& r : rows) {
        auto m = build("model top FixedStep=1 StopTime=0\n" + r.model);
        FENBAException::Params params = r.params;
        params["block"] = "top/P";
        // The whole message is compared, not just its key, so a wrong position, limit or setting
        // name in the text fails the row too.
        EXPECT_EQ(errorOf([&] { m->run(); }), failure("top/P", r.key, params)) << r.what;
    }
}

TEST_F(PrimChecks, DialogConstantsOfNoNumber) {
    // NaN gives 0; an infinite constant has no word and stops the run.
    auto nan = build("model top FixedStep=1 StopTime=0\n" + prim("top/P", "Const", 0, 1, "0", "'int8'", "[NaN 3]") +
                     "block top/R Recorder\nline top/P:1 -> top/R:1\n");
    ASSERT_EQ(errorOf([&] { nan->run(); }), "");
    // Both elements are read from the first recorded sample as stored words. The 3 next to the NaN
    // shows that replacing one element leaves its neighbour alone.
    EXPECT_EQ(nan->recorded("top/R").at(0).stored, (std::vector<std::string>{"0", "3"}));
    // The second element is the infinite one and the message counts elements from 1, hence element
    // 2.
    auto inf = build("model top FixedStep=1 StopTime=0\n" + prim("top/P", "Const", 0, 1, "0", "'int8'", "[1 Inf]") +
                     "block top/R Recorder\nline top/P:1 -> top/R:1\n");
    EXPECT_EQ(errorOf([&] { inf->run(); }),
              "top/P: Block 'top/P': its value is Inf (element 2); it takes finite numbers: an infinity has no word "
              "of the fixed-point type it is stored in.");
}

// The kinds this S-function does not compute say so once per block, each
// step keeping their outputs 0; a settings kind without outputs loses
// nothing and says nothing.
TEST_F(PrimChecks, KindsNotComputedSayTheyAreNotSimulated) {
    struct Row {
        const char* primitive;
        std::vector<std::string> inputs;
        int outputs;
    };
    const Row rows[] = {
        {"AddSLoadValid", {"int8", "int8", "boolean", "int8", "boolean", "boolean"}, 2},
        {"ForLoop", {"boolean"}, 1},
    };
    for (const Row& r : rows) {
        // Times 0 to 3 give four steps, enough to show a message that is repeated per step. The
        // block line is made with 0 outputs so that the loop below can attach recorders where
        // terminators would otherwise stand.
        std::string text =
            "model top FixedStep=1 StopTime=3\n" +
            blockLine(prim("top/P", r.primitive, static_cast<int>(r.inputs.size()), r.outputs, "4", "''", "[]"),
                      r.inputs, 0);
        for (int j = 1; j <= r.outputs; ++j)
            text += "block top/R" + std::to_string(j) + " Recorder\nline top/P:" + std::to_string(j) + " -> top/R" +
                    std::to_string(j) + ":1\n";
        auto m = build(text);
        // The host's list of warnings keeps growing over the test, so the count starts from its
        // length at this point and covers just the run that follows.
        const std::size_t before = host.warnings().size();
        ASSERT_EQ(errorOf([&] { m->run(); }), "") << r.primitive;
        // The exception is built to get its text and is not thrown. The text is then searched for
        // within each warning, so anything the host puts around it does not matter.
        const std::string told =
            FENBAException("PRIMITIVE_NOT_SIMULATED", {{"block", "top/P"}, {"primitive", r.primitive}}).getMessage();
        int times = 0;
        for (std::size_t k = before; k < host.warnings().size(); ++k)
            times += host.warnings()[k].find(told) != std::string::npos ? 1 : 0;
        EXPECT_EQ(times, 1) << r.primitive;
        for (int j = 1; j <= r.outputs; ++j)
            for (const slhost::RecordedSample& sample : m->recorded("top/R" + std::to_string(j)))
                for (double v : sample.values) EXPECT_EQ(v, 0.0) << r.primitive << " output " << j;
    }

    auto settings =
        build("model top FixedStep=1 StopTime=1\n" +
              prim("top/P", "SynthInfo", 0, 0, "4", "''", "[]", "style='0' constraintInUse='off' bitAccurate='off'"));
    // Taken after the build, so the comparison below covers the run alone. The block has neither
    // inputs nor outputs and needs no other block in the model.
    const std::size_t before = host.warnings().size();
    ASSERT_EQ(errorOf([&] { settings->run(); }), "");
    EXPECT_EQ(host.warnings().size(), before);
}

// An infinity in the value a block stores as fixed-point words (a
// constant, a table, a memory's contents) is the user's mistake, named with
// its element, not a failed internal check.
TEST_F(PrimChecks, AnInfinityStoredAsAFixedPointWordIsRefusedByName) {
    struct Row {
        const char* what;
        std::string model;
        const char* value;  // as the refusal names it
    };
    // The element numbers count from 1: the third table entry is -Inf in element 3. Each row has
    // finite neighbours beside the infinity, so the message has to find the right one, and the
    // sign must appear as given.
    const Row rows[] = {
        {"an infinite constant", block("Const", {}, 1, "[1 Inf]", "0", "'int8'"), "Inf (element 2)"},
        {"an infinite table entry", block("LUT", {"uint8"}, 1, "[1;2;-Inf]", "0", "'int8'"), "-Inf (element 3)"},
        {"an infinite memory word",
         block("DualMem", {"int8", "uint8", "boolean", "uint8"}, 2, "[-Inf;2]", "0", "'int8'"), "-Inf (element 1)"},
    };
    for (const Row& r : rows) {
        auto m = build("model top FixedStep=1 StopTime=0\n" + r.model);
        EXPECT_EQ(errorOf([&] { m->run(); }), std::string("top/P: Block 'top/P': its value is ") + r.value +
                                                  "; it takes finite numbers: an infinity has no word of the "
                                                  "fixed-point type it is stored in.")
            << r.what;
    }
}

// A dialog that gives its block no primitive, no whole count of ports, no
// output type mode, an output type that names no number type or a mode
// that leaves a block without inputs nothing to take its type from, or a
// boundary block with nothing to pass its signals to, is the user's
// mistake: the error names the block, what is wrong with the value as given
// and what the block takes. It is the one message, not a warning before
// "Unable to determine data types".
TEST_F(PrimChecks, DialogMistakesAreRefusedByName) {
    // The four arguments are pasted as dialog text, so a row can put a number, a quoted text, a
    // cell or an empty array in any of these places. The wiring stays one int16 source and one
    // terminator, whatever counts the dialog claims.
    const auto dialog = [](const std::string& primitive, const std::string& inputs, const std::string& outputs,
                           const std::string& mode) {
        return blockLine("block top/P S-Function FunctionName='primsim' Parameters={" + primitive + "," + inputs + "," +
                             outputs + "," + mode + ",'int8','','Truncate','','None','',[]}\n",
                         {"int16"}, 1);
    };
    const std::string modes =
        "it takes one of the modes 0 'Specify via dialog', 1 'Single', 2 'Double', 3 'Boolean', 4 'Inherit via "
        "internal rule', 5 'Full precision', 6 'Inherit via back propagation', 7 'Named precision', as the number or "
        "the name.";
    // This tail and the next begin with the semicolon, as they follow directly after the value in
    // the message. The tail for the modes has none, and its rows write it themselves.
    const std::string types =
        "; it takes a number type: fixed point of 1 to 2080 bits ('sfix16_En15', 'ufix8', 'sfix8_E2', "
        "'fixdt(1,16,15)'), 'boolean', 'int8' to 'uint32', 'single', 'double' or a float precision ('float24_m16').";
    const std::string named =
        "; it takes a mode that names its type, 0 'Specify via dialog', 1 'Single', 2 'Double', "
        "3 'Boolean' or 7 'Named precision': it has no inputs to take one from.";
    // The type is passed with its own quotes, which lets a row give the bare number 42 as well.
    const auto add = [](const std::string& type) {
        return block("Add", {"sfix8_En2", "sfix8_En2"}, 1, "[]", "0", type);
    };
    std::string scaled = add("'sfix16'");
    // The scale follows the type in the dialog and block() has no argument for it, so the finished
    // text is patched: the 11 characters of the quoted type, the comma and the empty scale are
    // replaced. Should that text not be found, replace throws std::out_of_range and the test fails
    // instead of trying an unpatched model.
    scaled.replace(scaled.find("'sfix16',''"), 11, "'sfix16',3");
    struct Row {
        const char* what;
        std::string model;
        std::string error;  // after the block's path
    };
    // The value appears as the message shows it: port counts and a numeric type bare, a type mode
    // in quotes even when it is a number, a cell as [cell]. The counter without inputs also has a
    // NaN among its settings, yet the mode is what the error must name, so the type is settled
    // before the settings are judged.
    const Row rows[] = {
        {"a primitive named by a number", dialog("16", "1", "1", "0"),
         "its first dialog parameter is '16'; it takes the name of a primitive as text, such as 'Add'."},
        {"a fraction of an input", dialog("'Abs'", "2.7", "1", "0"),
         "its number of inputs is 2.7; it takes a whole number from 0 to 8192."},
        {"a count of inputs in words", dialog("'Abs'", "'two'", "1", "0"),
         "its number of inputs is 'two'; it takes a whole number from 0 to 8192."},
        {"a count of outputs of no number", dialog("'Abs'", "1", "{1}", "0"),
         "its number of outputs is [cell]; it takes a whole number from 0 to 300."},
        {"a fraction of an output", dialog("'Abs'", "1", "1.5", "0"),
         "its number of outputs is 1.5; it takes a whole number from 0 to 300."},
        {"a type mode past the last", dialog("'Abs'", "1", "1", "99"), "its output type mode is '99'; " + modes},
        {"a negative type mode", dialog("'Abs'", "1", "1", "-1"), "its output type mode is '-1'; " + modes},
        {"a type mode of no number", dialog("'Abs'", "1", "1", "NaN"), "its output type mode is 'nan'; " + modes},
        {"a type mode of no name", dialog("'Abs'", "1", "1", "'x'"), "its output type mode is 'x'; " + modes},
        {"no type mode", dialog("'Abs'", "1", "1", "[]"), "its output type mode is ''; " + modes},
        {"a general-purpose input without a control block", block("GPIn", {"int8"}, 1, "[]"),
         "a GPIn block passes its signals to the hardware a control block generates; give the model a control block "
         "at its top level."},
        {"a general-purpose output without a control block", block("GPOut", {"int8"}, 1, "[]"),
         "a GPOut block passes its signals to the hardware a control block generates; give the model a control "
         "block at its top level."},
        {"a name of no type", add("'nonsense'"), "its output type is 'nonsense'" + types},
        {"no bits", add("'sfix0'"), "its output type is 'sfix0'" + types},
        {"a negative width", add("'ufix-3'"), "its output type is 'ufix-3'" + types},
        {"a negative fraction written as a fraction", add("'sfix8_En-2'"), "its output type is 'sfix8_En-2'" + types},
        {"a number", add("42"), "its output type is 42" + types},
        {"a width beyond any number", add("'sfix99999999999_En15'"),
         "its output type is 'sfix99999999999_En15'" + types},
        {"a scale of no power of two", scaled,
         "its output type scale is 3; it takes a power of two that multiplies the type's unit, such as 2^-3 or 4, or "
         "none."},
        {"an adder of no inputs", block("Add", {}, 1, "[]"),
         "its output type mode is 4 'Inherit via internal rule'" + named},
        {"a counter of no inputs and no settings", block("Counter", {}, 1, "[0 NaN 1]"),
         "its output type mode is 4 'Inherit via internal rule'" + named},
        {"a product in full precision of no inputs", block("Mult", {}, 1, "[]", "5"),
         "its output type mode is 5 'Full precision'" + named},
    };
    for (const Row& r : rows) {
        // The rows share one host, so its record is emptied before each of them; the check for no
        // warnings then speaks of this row alone.
        host.clearTranscript();
        auto m = build("model top FixedStep=1 StopTime=0\n" + r.model);
        EXPECT_EQ(errorOf([&] { m->run(); }), "top/P: Block 'top/P': " + r.error) << r.what;
        EXPECT_TRUE(host.warnings().empty()) << r.what << ": " << host.transcript();
    }
}

// A FIFO acknowledged while empty and written while full tells each once, in
// words, with its path and a time (the S-function gives the model's step
// size there): a queue of one entry, written at every step and acknowledged
// at the first.
TEST_F(PrimChecks, AFifoTellsOfAnIgnoredAcknowledgeAndADroppedWrite) {
    // At the first step the queue is empty, so the acknowledge finds nothing, and the 5 is
    // written. The queue of one entry then stays full, as no further acknowledge comes, and the
    // writes of 6, 7 and 8 are dropped. Three dropped writes must still give one warning, which
    // makes two warnings in total.
    auto m = build(
        "model top FixedStep=1 StopTime=3\n" + prim("top/P", "FIFO", 3, 4, "4", "''", "[1 1 1]") +
        "block top/W Stimulus OutType='boolean' Dims=[1] Stored=[1 1 1 1]\n"
        "block top/D Stimulus OutType='int8' Dims=[1] Stored=[5 6 7 8]\n"
        "block top/A Stimulus OutType='boolean' Dims=[1] Stored=[1 0 0 0]\n"
        "line top/W:1 -> top/P:1\nline top/D:1 -> top/P:2\nline top/A:1 -> top/P:3\n"
        "block top/T1 Terminator\nblock top/T2 Terminator\nblock top/T3 Terminator\nblock top/T4 Terminator\n"
        "line top/P:1 -> top/T1:1\nline top/P:2 -> top/T2:1\nline top/P:3 -> top/T3:1\nline top/P:4 -> top/T4:1\n");
    const std::size_t before = host.warnings().size();
    ASSERT_EQ(errorOf([&] { m->run(); }), "");
    const std::vector<std::string> told(host.warnings().begin() + static_cast<std::ptrdiff_t>(before),
                                        host.warnings().end());
    // The messages are split around the time, which the test leaves open. The order counts: the
    // ignored acknowledge belongs to the first step and is told before the first dropped write.
    const std::pair<std::string, std::string> expected[] = {
        {"FIFO 'top/P' is acknowledged while it has nothing to read at time ", "; the acknowledge is ignored."},
        {"FIFO 'top/P' is written while full at time ", "; the value is dropped."}};
    // This has to stop the test on a mismatch, because the loop below uses the same index for both
    // lists.
    ASSERT_EQ(told.size(), std::size(expected));
    for (std::size_t k = 0; k < told.size(); ++k) {
        EXPECT_EQ(told[k].rfind(expected[k].first, 0), 0u) << told[k];
        // Requires some text for the time between the two halves. It also protects the next line,
        // where the unsigned subtraction would wrap for a warning shorter than the expected
        // ending.
        ASSERT_GT(told[k].size(), expected[k].first.size() + expected[k].second.size());
        EXPECT_EQ(told[k].substr(told[k].size() - expected[k].second.size()), expected[k].second) << told[k];
    }
}

// A setting that is none of its choices is the user's mistake: the error
// names the block, the setting, the value as given and the choices.
TEST_F(PrimChecks, SettingsOutsideTheirChoicesAreRefusedByName) {
    // Rounding and saturation are pasted as dialog text with their own quotes, so a row can spoil
    // one of them with a number or a cell while the other keeps a valid choice.
    const auto convert = [](const std::string& rounding, const std::string& saturation) {
        return blockLine("block top/P S-Function FunctionName='primsim' Parameters={'Convert',1,1,0,'int8',''," +
                             rounding + ",''," + saturation + ",'',[]}\n",
                         {"int16"}, 1);
    };
    const std::string modes = "Count Leading Zeroes, Count Leading Ones or Count Leading Digits.";
    struct Row {
        const char* what;
        std::string model;
        std::string error;  // after the block's path
    };
    // Unlike a port count, a number given for one of these settings is shown in quotes, as in '2'
    // and '7'. The loop test needs the full six inputs and six outputs, so that its setting is the
    // one thing wrong with the block.
    const Row rows[] = {
        {"a rounding of no kind", convert("'Round'", "'None'"),
         "its rounding is 'Round'; it takes Biased, Unbiased or Truncate."},
        {"a rounding given as a number", convert("2", "'None'"),
         "its rounding is '2'; it takes Biased, Unbiased or Truncate."},
        {"a saturation of no kind", convert("'Truncate'", "'Wrap'"),
         "its saturation is 'Wrap'; it takes None, Asymmetric or Symmetric."},
        {"a saturation given as a cell", convert("'Truncate'", "{'None'}"),
         "its saturation is '[cell]'; it takes None, Asymmetric or Symmetric."},
        {"a count of no mode", block("CountLeading", {"uint8"}, 1, "'Count Leading Twos'"),
         "its mode is 'Count Leading Twos'; it takes " + modes},
        {"a count mode given as a number", block("CountLeading", {"uint8"}, 1, "7"),
         "its mode is '7'; it takes " + modes},
        {"a loop test of no kind",
         block("ForLoopB", {"boolean", "boolean", "uint8", "int8", "ufix4", "boolean"}, 6, "'lt'"),
         "its loop test is 'lt'; it takes <, <=, > or >=."},
    };
    for (const Row& r : rows) {
        auto m = build("model top FixedStep=1 StopTime=0\n" + r.model);
        EXPECT_EQ(errorOf([&] { m->run(); }), "top/P: Block 'top/P': " + r.error) << r.what;
    }
}

}  // namespace
