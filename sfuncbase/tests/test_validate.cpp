// The delays' dialog check, found through the primitive table and run by a
// delay block's start in a model the harness runs: what the user set is
// reported as the block's error.
#include "harness_fixture.h"

#include <unitcore/messages.h>

#include <ostream>
#include <string>

namespace {

// One delay dialog and the error it should give. The block's name is left out of params because
// the test adds it for each case that expects an error.
struct DelayCase {
    const char* what;
    const char* primitive;
    const char* lengths;  // dialog parameter 10
    int width;            // of the delay's input and output
    bool flexible;
    bool control;                   // whether the model has a control block
    const char* key;                // the error, "" for none
    FENBAException::Params params;  // besides "block"
};

const DelayCase kDelayCases[] = {
    {"flexible without a control", "Delay", "3", 1, true, false, "MINIMUM_DELAY_WITHOUT_CONTROL", {}},
    {"flexible without a control", "SampleDelay", "3", 1, true, false, "MINIMUM_DELAY_WITHOUT_CONTROL", {}},
    {"flexible with a control", "Delay", "3", 1, true, true, "", {}},
    {"flexible with a control", "SampleDelay", "[1 2]", 2, true, true, "", {}},
    {"negative length", "Delay", "-1", 1, false, false, "NEGATIVE_SAMPLEDELAY_LENGTH", {}},
    {"a negative single length before the control",
     "SampleDelay",
     "-2",
     3,
     true,
     false,
     "NEGATIVE_SAMPLEDELAY_LENGTH",
     {}},
    {"a length truncating to 0", "SampleDelay", "-0.5", 1, false, false, "", {}},
    {"one length for every element", "Delay", "2", 4, false, false, "", {}},
    {"one length per element, one of them 0", "SampleDelay", "[2 0 3]", 3, false, false, "", {}},
    {"fewer lengths than elements",
     "SampleDelay",
     "[1 2 3]",
     4,
     false,
     false,
     "SAMPDELAY_VECTOR_INIT_MISMATCH",
     {{"vecsize", "4"}, {"initlen", "3"}}},
    {"more lengths than elements, before the control",
     "Delay",
     "[1 2 3]",
     2,
     true,
     false,
     "SAMPDELAY_VECTOR_INIT_MISMATCH",
     {{"vecsize", "2"}, {"initlen", "3"}}},
    {"no lengths",
     "Delay",
     "[]",
     1,
     false,
     false,
     "SAMPDELAY_VECTOR_INIT_MISMATCH",
     {{"vecsize", "1"}, {"initlen", "0"}}},
    {"a negative length of several", "SampleDelay", "[1 -2.5 3]", 3, false, false, "NEGATIVE_SAMPLEDELAY_LENGTH", {}},
    {"the control before the lengths of several",
     "Delay",
     "[1 -2 3]",
     3,
     true,
     false,
     "MINIMUM_DELAY_WITHOUT_CONTROL",
     {}},
    {"a length of several truncating to 0", "Delay", "[1 -0.9]", 2, true, true, "", {}},
    {"lengths that are no numbers", "SampleDelay", "'3'", 1, false, false, "TYPE_UNSUPPORTED_ARRAY_INITIALIZE", {}},
    {"a kind without a check", "Const", "-1", 1, true, false, "", {}},
};

// GoogleTest finds this by its name and argument type and prints a failing case with it, instead
// of the bytes of the struct.
void PrintTo(const DelayCase& c, std::ostream* os) { *os << c.primitive << ": " << c.what; }

// WithParamInterface brings only the parameter, so Harness has to be the test fixture itself.
class SampleDelayCheck : public Harness, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(SampleDelayCheck, ReportsWhatTheUserSet) {
    const DelayCase& c = GetParam();
    const std::string width = std::to_string(c.width);
    std::string text = "model top FixedStep=1\noption RunMode='start'\n";
    // The control is a block like the others, and leaving this line out is all that makes a model
    // without one.
    if (c.control) text += "block top/Control S-Function FunctionName='sfbcontrol'\n";
    std::string ones;
    // Builds one value per element, so a width of 3 gives "[ 1 1 1]" and the input's width matches
    // its Dims.
    for (int k = 0; k < c.width; ++k) ones += " 1";
    text += "block top/In Stimulus Dims=[" + width + "] Values=[" + ones + "]\n";
    // The primitive's name is parameter 0 and nine zeros fill 1 to 9, which puts the lengths at
    // parameter 10. Adding or dropping a zero would move them away from where the check reads
    // them.
    text += std::string("block top/D S-Function FunctionName='sfbdelay' flexible='") + (c.flexible ? "on" : "off") +
            "' Parameters={'" + c.primitive + "',0,0,0,0,0,0,0,0,0," + c.lengths + "}\n";
    text += "block top/T Terminator\nline top/In:1 -> top/D:1\nline top/D:1 -> top/T:1\n";
    auto m = model(text);

    // Stays empty for a case without an error, so the comparison at the end also proves that the
    // run raised nothing.
    std::string expected;
    if (*c.key) {
        FENBAException::Params params = c.params;
        params["block"] = "top/D";
        // The text comes from the same key and parameters that the check should use, so the test
        // holds no wording of its own; the path in front is how the failing block is named.
        expected = "top/D: " + FENBAException(c.key, params).getMessage();
    }
    EXPECT_EQ(errorOf([&] { m->run(); }), expected);
}

INSTANTIATE_TEST_SUITE_P(Delays, SampleDelayCheck, ::testing::ValuesIn(kDelayCases));

}  // namespace
