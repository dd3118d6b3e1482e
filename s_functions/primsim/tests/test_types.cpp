// Data type propagation and the input type checks, through models the
// harness compiles: sources of the given types drive one primitive block,
// whose output types are read back, or whose error is the expected message.
// The expected types are worked out by hand from each kind's rule.
#include "primsim_fixture.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

// One row of the tables below: a block, its inputs and settings, and one of two outcomes. prim
// gets mode, type, value and extra as text for the block's parameters, so a setting that is itself
// a string carries its own quotes, as "'ufix12_En6'" does.
struct TypeCase {
    const char* what;
    const char* primitive;
    // Each input: a type name, "name/bytes" for a custom type of that many
    // bytes, "name[n]" for a vector of n elements.
    std::vector<std::string> inputs;
    // Sets the port count given to prim and must match the number of names in expected, since
    // check compares the full list. A kind may be asked for fewer or more: Convert with two
    // outputs adds a ufix1 behind its data.
    int outputs;
    // Chooses where the output type comes from. In these tests "4" applies the kind's own rule,
    // "5" its full precision form, "0" the type written in the row, "1" single, "6" what back
    // propagation gave and "7" a named float precision. Add of sfix16_En15 and uint8 shows the
    // first two: a common type needs 8 integer bits, a sign and 15 fraction bits, so "4" gives
    // sfix24_En15, and "5" adds one carry bit for sfix25_En15.
    const char* mode;
    // Matters in mode "0", as in the Convert row that asks for 'ufix12_En6' and gets it whatever
    // its input.
    const char* type;
    // The kind's own setting, from which some output types follow. The constants 0.5 and -1.25 are
    // 2 and -5 in quarters and fit a signed 4-bit word with 2 fraction bits, so with an sfix8_En4
    // input the full product is sfix12_En6. The table [0.5 3 -1] is 1, 6 and -2 in halves, hence
    // sfix4_En1. A Counter with limit 10 needs four bits.
    const char* value;
    // Further parameters as name and value pairs. The word growth of 2 in one Mult row widens the
    // product from 32 to 34 bits and leaves its 30 fraction bits alone.
    const char* extra;
    // The outputs' type names, or the error's key and parameters.
    std::vector<std::string> expected;
    // Null for a row that must compile; otherwise the message expected, with params filling its
    // placeholders. Ports in those parameters count from 0, also in running text such as "0, 2 and
    // 4".
    const char* key;
    FENBAException::Params params;
};

// GoogleTest calls this to print a failing row, finding it because it sits in the namespace of
// TypeCase. Without it the parameter would be shown as raw bytes.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.primitive << ": " << c.what; }

// Each row of a table becomes a test of its own: check asks modelOf for the model text, builds and
// runs it, and then compares either the error or the list of output types. Apart from the tables
// no state is shared, so rows can be added or moved freely.
class Types : public Primsim, public ::testing::WithParamInterface<TypeCase> {
protected:
    // The model: a source per input, the block, a terminator per output.
    std::string modelOf(const TypeCase& c, const std::string& sinks = "") {
        std::string text = "model top FixedStep=1 StopTime=0\noption RunMode='compile'\n";
        std::string lines;
        text += sinks;
        for (std::size_t k = 0; k < c.inputs.size(); ++k) {
            // Defaults for a bare type name: a scalar, and no byte count in the source's text.
            std::string type = c.inputs[k], bytes, dims = "1";
            // Cuts "int16[4]" into "int16" and "4"; the 2 taken from the length stands for the two
            // brackets. The brackets must end the string, so an input with both extras has to be
            // written name/bytes[n].
            if (const auto open = type.find('['); open != std::string::npos) {
                dims = type.substr(open + 1, type.size() - open - 2);
                type = type.substr(0, open);
            }
            // Runs after the brackets are gone, so that the byte count is what is left behind the
            // slash: "wsfix200_En10/28" gives 28, which is 224 bits for a 200-bit type.
            if (const auto slash = type.find('/'); slash != std::string::npos) {
                bytes = type.substr(slash + 1);
                type = type.substr(0, slash);
            }
            const std::string src = "top/S" + std::to_string(k);
            std::string zeros;
            // One zero per element. The values do not matter here, since these rows test types and
            // the model is compiled with StopTime=0.
            for (int e = 0; e < std::stoi(dims); ++e) zeros += " 0";
            // Compares the bare name, so it has to come after both cuts. A custom float such as
            // float35_m26 is not native and gets its data as stored integers.
            const bool native = type == "single" || type == "double";
            text += "block " + src + " Stimulus OutType='" + type + "' Dims=[" + dims + "] " +
                    (native ? "Values=[" : "Stored=[") + zeros + "]" + (bytes.empty() ? "" : " TypeBytes=" + bytes) +
                    "\n";
            // k counts from 0 and the ports in the text from 1, so inputs[0] is port 1 here and
            // port 0 in an expected message.
            lines += "line " + src + ":1 -> top/P:" + std::to_string(k + 1) + "\n";
        }
        // The number of inputs comes from the row itself. The row for a missing input uses this:
        // it gives Sub a single type, and the error names port 1.
        text +=
            prim("top/P", c.primitive, static_cast<int>(c.inputs.size()), c.outputs, c.mode, c.type, c.value, c.extra);
        for (int j = 0; j < c.outputs; ++j) {
            if (!sinks.empty() && j == 0) continue;
            const std::string t = "top/T" + std::to_string(j);
            text += "block " + t + " Terminator\n";
            lines += "line top/P:" + std::to_string(j + 1) + " -> " + t + ":1\n";
        }
        return text + lines;
    }

    // Judges one row. The model is built outside errorOf and run inside it, so the text compared
    // is that of the run.
    void check(const TypeCase& c, const std::string& sinks = "") {
        auto m = build(modelOf(c, sinks));
        const std::string error = errorOf([&] { m->run(); });
        // A row with a key is finished after its message; its expected list is empty and the
        // output types are not read.
        if (c.key) {
            EXPECT_EQ(error, failure("top/P", c.key, c.params));
            return;
        }
        // Stops here with the error's text if a row that should compile does not, before its
        // SimStruct is used.
        ASSERT_EQ(error, "");
        SimStruct* S = m->simStruct("top/P");
        std::vector<std::string> got;
        // Loops over the ports the block reports, not over c.outputs, so a wrong port count also
        // makes the comparison fail.
        for (int j = 0; j < ssGetNumOutputPorts(S); ++j)
            got.push_back(ssGetDataTypeName(S, ssGetOutputPortDataType(S, j)));
        // Compares names, and built-in types appear under theirs: the DualMem row feeds sfix8 and
        // expects int8.
        EXPECT_EQ(got, c.expected);
    }
};

using P = FENBAException::Params;
// Fills the key column of rows that must compile; check tests the key against null, so an empty
// string would not do.
const char* const none = nullptr;

// clang-format off
const TypeCase kRules[] = {
    {"unsigned and signed", "Add", {"sfix16_En15", "uint8"}, 1, "4", "''", "[]", "", {"sfix24_En15"}, none, {}},
    {"full precision", "Add", {"sfix16_En15", "uint8"}, 1, "5", "''", "[]", "", {"sfix25_En15"}, none, {}},
    {"three inputs, full precision", "Add", {"uint8", "uint8", "uint8"}, 1, "5", "''", "[]", "", {"ufix10"}, none, {}},
    {"the elements of one input", "AddAlt", {"int16[4]"}, 1, "5", "''", "[]", "", {"sfix18"}, none, {}},
    {"wide", "Add", {"wsfix200_En10/28", "wsfix200_En10/28"}, 1, "4", "''", "[]", "", {"wsfix200_En10"}, none, {}},
    {"unsigned", "Sub", {"uint8", "uint8"}, 1, "4", "''", "[]", "", {"uint8"}, none, {}},
    {"unsigned, full precision", "Sub", {"uint8", "uint8"}, 1, "5", "''", "[]", "", {"sfix9"}, none, {}},
    {"mixed signs", "Sub", {"int8", "uint8"}, 1, "4", "''", "[]", "", {"sfix9"}, none, {}},
    {"unsigned", "AddSub", {"boolean", "uint8", "ufix4"}, 1, "4", "''", "[]", "", {"uint8"}, none, {}},
    {"unsigned, full precision", "AddSub", {"boolean", "uint8", "ufix4"}, 1, "5", "''", "[]", "", {"sfix10"}, none, {}},
    {"both outputs", "AddSubFused", {"sfix8_En2", "ufix6_En3"}, 2, "4", "''", "[]", "", {"sfix9_En3", "sfix9_En3"},
     none, {}},
    {"mixed signs", "Minimum", {"int8", "uint8"}, 1, "4", "''", "[]", "", {"sfix9"}, none, {}},
    {"inputs 1 and 2", "MinMaxCtrl", {"boolean", "ufix4_En1", "ufix6"}, 1, "4", "''", "[]", "", {"ufix7_En1"}, none, {}},
    {"widest signed", "Saturate", {"sfix8_En4", "ufix6", "sfix10_En2"}, 1, "4", "''", "[]", "", {"sfix12_En4"}, none,
     {}},
    {"widest unsigned", "Saturate", {"sfix8_En4", "ufix9", "sfix10_En2"}, 1, "4", "''", "[]", "", {"sfix14_En4"},
     none, {}},
    {"inputs 0, 1 and 3", "AddSLoad", {"sfix8_En1", "uint8", "boolean", "int8"}, 1, "4", "''", "[]", "",
     {"sfix10_En1"}, none, {}},
    {"unsigned", "Neg", {"ufix8_En3"}, 1, "4", "''", "[]", "", {"ufix8_En3"}, none, {}},
    {"full precision", "Neg", {"ufix8_En3"}, 1, "5", "''", "[]", "", {"sfix9_En3"}, none, {}},
    {"signed, full precision", "Abs", {"sfix8_En3"}, 1, "5", "''", "[]", "", {"sfix9_En3"}, none, {}},
    {"unsigned, full precision", "Abs", {"uint8"}, 1, "5", "''", "[]", "", {"uint8"}, none, {}},
    {"fractions", "Mult", {"sfix16_En15", "sfix16_En15"}, 1, "4", "''", "[]", "", {"sfix32_En30"}, none, {}},
    {"word growth", "Mult", {"sfix16_En15", "sfix16_En15"}, 1, "4", "''", "[]", "advOptions='wordGrowth=2;'",
     {"sfix34_En30"}, none, {}},
    {"single and double", "Mult", {"single", "double"}, 1, "4", "''", "[]", "", {"double"}, none, {}},
    {"four elements", "ScalarProduct", {"sfix8_En4[4]", "sfix8_En4[4]"}, 1, "4", "''", "[]", "", {"sfix18_En8"}, none,
     {}},
    {"the input's type", "ConstMult", {"sfix8_En4"}, 1, "4", "''", "[0.5 -1.25]", "", {"sfix8_En4"}, none, {}},
    {"full precision", "ConstMult", {"sfix8_En4"}, 1, "5", "''", "[0.5 -1.25]", "", {"sfix12_En6"}, none, {}},
    {"complex constant", "ConstMult", {"ufix4"}, 1, "5", "''", "1+2i", "", {"sfix7"}, none, {}},
    {"signed", "Div", {"sfix16_En15", "sfix16_En15"}, 1, "4", "''", "[]", "", {"sfix33_En16"}, none, {}},
    {"unsigned", "Div", {"uint8", "ufix4_En2"}, 1, "4", "''", "[]", "", {"ufix12_En2"}, none, {}},
    {"unsigned subtrahend", "Dim", {"sfix8_En2", "ufix6"}, 1, "4", "''", "[]", "", {"ufix7_En2"}, none, {}},
    {"signed subtrahend", "Dim", {"ufix8", "sfix6"}, 1, "4", "''", "[]", "", {"ufix9"}, none, {}},
    {"boolean", "CmpGE", {"int8", "int8"}, 1, "4", "''", "[]", "", {"boolean"}, none, {}},
    {"data inputs", "Mux", {"uint8", "ufix6_En2", "sfix4_En1"}, 1, "4", "''", "[]", "", {"sfix7_En2"}, none, {}},
    {"boolean data", "Mux", {"uint8", "boolean", "boolean"}, 1, "4", "''", "[]", "", {"boolean"}, none, {}},
    {"even inputs", "Selector", {"ufix4", "boolean", "sfix4"}, 2, "4", "''", "[]", "", {"sfix5", "boolean"}, none, {}},
    {"fixed point", "And", {"ufix4", "ufix6_En1"}, 1, "4", "''", "[]", "", {"ufix6_En1"}, none, {}},
    {"booleans", "Xor", {"boolean", "boolean"}, 1, "4", "''", "[]", "", {"boolean"}, none, {}},
    {"one input", "Or", {"uint8"}, 1, "4", "''", "[]", "", {"boolean"}, none, {}},
    {"fixed point", "Not", {"sfix8_En2"}, 1, "4", "''", "[]", "", {"ufix8_En2"}, none, {}},
    {"boolean", "BitReverse", {"boolean"}, 1, "4", "''", "[]", "", {"boolean"}, none, {}},
    {"shift", "RShift", {"sfix8_En2", "uint8"}, 1, "4", "''", "[]", "", {"sfix8_En2"}, none, {}},
    {"signed amount", "LShift", {"int8", "int8"}, 1, "4", "''", "[]", "", {}, "SHIFTBY_FRACTION_OR_SIGNED", {}},
    {"fraction amount", "LdExp", {"single", "ufix4_En1"}, 1, "4", "''", "[]", "", {}, "SHIFTBY_FRACTION_OR_SIGNED",
     {}},
    {"signed amount", "LdExp", {"single", "int8"}, 1, "4", "''", "[]", "", {"single"}, none, {}},
    {"negative position", "BitExtract", {"int16"}, 1, "4", "''", "[3 -1]", "", {"sfix1"}, none, {}},
    {"from bit 2", "BitExtract", {"int16"}, 1, "4", "''", "2", "", {"sfix14"}, none, {}},
    {"no number", "BitExtract", {"int16"}, 1, "4", "''", "NaN", "", {}, "BITEXTRACT_BEYOND_WORD_WIDTH",
     {{"maxpos", "nan"}, {"width", "16"}}},
    {"three bits", "ChooseBits", {"uint8"}, 1, "4", "''", "[1 3 5]", "", {"ufix3"}, none, {}},
    {"two inputs", "BitCombine", {"ufix4", "sfix6_En2"}, 1, "4", "''", "[]", "", {"sfix10_En6"}, none, {}},
    {"one vector input", "BitCombine", {"uint8[3]"}, 1, "4", "''", "[]", "", {"ufix24"}, none, {}},
    {"dialog type", "Convert", {"sfix8_En4"}, 2, "0", "'ufix12_En6'", "[]", "", {"ufix12_En6", "ufix1"}, none, {}},
    {"input type", "Convert", {"sfix8_En4"}, 1, "4", "''", "[]", "", {"sfix8_En4"}, none, {}},
    {"boolean", "SampleDelay", {"boolean"}, 1, "4", "''", "1", "flexible='off'", {"boolean"}, none, {}},
    {"fixed point", "Delay", {"sfix20_En3"}, 1, "4", "''", "1", "flexible='off'", {"sfix20_En3"}, none, {}},
    {"float", "Reciprocal", {"single"}, 1, "4", "''", "[]", "", {"single"}, none, {}},
    {"fixed point", "SinPi", {"sfix10_En8"}, 1, "4", "''", "[]", "", {"sfix10_En8"}, none, {}},
    {"exponent width", "ILogB", {"float35_m26/8"}, 1, "4", "''", "[]", "", {"int8"}, none, {}},
    {"count width", "CountLeading", {"int16"}, 1, "4", "''", "'Count Leading Zeroes'", "", {"ufix5"}, none, {}},
    {"three outputs", "Cordic", {"sfix12_En8", "sfix10_En6", "sfix16_En13", "boolean"}, 3, "4", "''", "[]", "",
     {"sfix14_En8", "sfix14_En8", "sfix16_En13"}, none, {}},
    {"table values", "LUT", {"uint8"}, 1, "4", "''", "[0.5 3 -1]", "", {"sfix4_En1"}, none, {}},
    {"limit", "Counter", {"boolean"}, 1, "4", "''", "[0 10 1]", "", {"ufix4"}, none, {}},
    {"two settings", "Counter", {"boolean"}, 1, "4", "''", "[0 10]", "", {}, "COUNTER_NUMBER_INIT_PARAMS", {}},
    {"signed limit", "LoadableCounter", {"boolean", "boolean", "int8", "uint8", "uint8"}, 1, "4", "''", "[0 10 1]",
     "", {}, "COUNTER_INIT_LIMIT_SIGNED", {}},
    {"data output", "FIFO", {"boolean", "sfix12_En4", "boolean"}, 4, "4", "''", "[8 0 0]", "",
     {"boolean", "sfix12_En4", "boolean", "boolean"}, none, {}},
    {"loop bound", "ForLoopB", {"boolean", "boolean", "uint8", "int8", "ufix4", "boolean"}, 6, "4", "''", "[]", "",
     {"boolean", "boolean", "boolean", "boolean", "boolean", "uint8"}, none, {}},
    {"float", "Accumulator", {"float35_m26/8", "boolean"}, 4, "4", "''", "[0 10 5]", "",
     {"float35_m26", "boolean", "boolean", "boolean"}, none, {}},
    {"float precision of a rule of its own", "Exp", {"single"}, 1, "4", "''", "[]", "", {"single"}, none, {}},
    {"default rule", "Cbrt", {"sfix8"}, 1, "4", "''", "[]", "", {"ufix2_En1"}, none, {}},
    {"named precision", "Add", {"int8", "int8"}, 1, "7", "''", "[]", "floatPrecision='float46_m35'", {},
     "TYPEPROP_FIXEDIN_FLOATOUT", {{"port", "0"}, {"type", "float46_m35"}}},
    {"dialog single for fixed inputs", "Add", {"int8", "int8"}, 1, "1", "''", "[]", "", {},
     "TYPEPROP_FIXEDIN_FLOATOUT", {{"port", "0"}, {"type", "single"}}},
    {"dialog fixed point for floats", "Add", {"single", "single"}, 1, "0", "'sfix8'", "[]", "", {},
     "TYPEPROP_FLOATIN_FIXEDOUT", {{"port", "0"}, {"type", "int8"}}},
    {"too wide", "Mult", {"wsfix1100/140", "wsfix1100/140"}, 1, "4", "''", "[]", "", {}, "OUTPUT_BITWIDTH_EXCEEDED",
     {{"block", "top/P"}, {"width", "2200"}, {"limit", "2080"}}},
    {"no bits", "ChooseBits", {"uint8"}, 1, "4", "''", "[]", "", {}, "OUTPUT_BITWIDTH_NOT_POSITIVE",
     {{"block", "top/P"}, {"width", "0"}}},
    {"missing input", "Sub", {"int8"}, 1, "4", "''", "[]", "", {}, "INPUT_PORT_MISSING",
     {{"block", "top/P"}, {"port", "1"}}},
    {"write enable", "DualMem", {"sfix8", "uint8", "uint8", "uint8"}, 2, "4", "''", "[0 0]", "", {},
     "DUAL_MEM_WEN_NOT_BOOLEAN", {{"portno", "1"}, {"wrongtype", "uint8"}}},
    {"write enable of one bit", "DualMem", {"sfix8", "uint8", "ufix1", "uint8"}, 2, "4", "''", "[0 0]", "",
     {"int8", "int8"}, none, {}},
    {"valid", "StallBoundary0", {"uint8", "int8"}, 2, "4", "''", "[]", "", {}, "STALL_VALID_NOT_BOOLEAN", {}},
    {"valid", "ChannelIn", {"uint8", "uint8", "int8"}, 3, "4", "''", "[]", "packetBeginPresent='off'", {},
     "CHANNEL_BLOCK_BAD_VALID_PORT", {}},
};
// clang-format on

TEST_P(Types, RuleOfTheKind) { check(GetParam()); }
// Runs RuleOfTheKind once for each row above. More of their arithmetic: products add word and
// fraction lengths, so two sfix16_En15 give sfix32_En30, and four summed products of sfix8_En4
// need two more bits, sfix18_En8. Dividing uint8 by ufix4_En2 gives at most 255 / 0.25 = 1020, ten
// integer bits, plus two fraction bits: ufix12_En2. Leading bits of an int16 number 0 to 16, which
// takes five bits. Two factors of 1100 bits would need 2200, above the limit of 2080.
INSTANTIATE_TEST_SUITE_P(Rules, Types, ::testing::ValuesIn(kRules));

// The input checks: their messages and parameters.
// clang-format off
const TypeCase kInputChecks[] = {
    {"fixed and single", "Add", {"int8", "int8", "single"}, 1, "4", "''", "[]", "", {},
     "MIXED_DATATYPE_DRIVES_MULTI_PORTS",
     {{"ports", "0, 1 and 2"},
      {"rule", "all fixed point, or all floating point without mixing different precisions"},
      {"violated", "0 and 1 are fixed point; and 2 is single precision."}}},
    {"single and double", "Sub", {"single", "double"}, 1, "4", "''", "[]", "", {}, "MIXED_DATATYPE_DRIVES_MULTI_PORTS",
     {{"ports", "0 and 1"},
      {"rule", "both fixed point, or both floating point without mixing different precisions"},
      {"violated", "0 is single precision; and 1 is double precision."}}},
    {"fixed and float, any precision", "Mult", {"int8", "single"}, 1, "4", "''", "[]", "", {},
     "MIXED_DATATYPE_DRIVES_MULTI_PORTS",
     {{"ports", "0 and 1"},
      {"rule", "both fixed point, or both floating point"},
      {"violated", "0 is fixed point; and 1 is single precision."}}},
    {"even inputs", "Selector", {"int8", "uint8", "single", "uint8", "int8"}, 1, "4", "''", "[]", "", {},
     "MIXED_DATATYPE_DRIVES_MULTI_PORTS",
     {{"ports", "0, 2 and 4"},
      {"rule", "all fixed point, or all floating point without mixing different precisions"},
      {"violated", "0 and 4 are fixed point; and 2 is single precision."}}},
    {"odd input", "Selector", {"int8", "single", "int8"}, 1, "4", "''", "[]", "", {}, "FLOAT_DRIVES_FIXEDPOINT_PORT",
     {{"port", "1"}}},
    {"wide boolean", "ForLoopA", {"boolean", "ufix2", "boolean"}, 2, "4", "''", "[]", "", {}, "BOOLEAN_PORT_TOO_WIDE",
     {{"port", "1"}, {"width", "2"}}},
    {"float boolean", "ForLoopA", {"single", "boolean", "boolean"}, 2, "4", "''", "[]", "", {},
     "FLOAT_DRIVES_BOOLEAN_PORT", {{"port", "0"}}},
    {"two precisions", "Hypot", {"float26_m17/4", "float35_m26/8"}, 1, "4", "''", "[]", "", {},
     "MIXED_PRECISION_INPUT_PORTS", {{"port0", "0"}, {"prec0", "float26_m17"}, {"port1", "1"}, {"prec1", "float35_m26"}}},
    {"fixed point", "Log", {"int8"}, 1, "4", "''", "[]", "", {}, "FIXEDPOINT_DRIVES_FLOAT_PORT", {{"port", "0"}}},
    {"double for single", "FloatAcc", {"boolean", "double"}, 1, "4", "''", "[]", "", {},
     "WRONG_PRECISION_DRIVES_SINGLE_PORT", {{"port", "1"}, {"wrong", "double"}}},
    {"fixed for single", "FloatAcc", {"boolean", "int8"}, 1, "4", "''", "[]", "", {}, "FIXEDPOINT_DRIVES_SINGLE_PORT",
     {{"port", "1"}}},
    {"single's widths", "FloatAcc", {"boolean", "float32_m23/4"}, 1, "4", "''", "[]", "", {"float32_m23"}, none, {}},
    {"single output", "FloatMultAcc", {"boolean", "single", "single"}, 1, "1", "''", "[]", "", {"single"}, none, {}},
    {"no rule: any mix", "Neg", {"int8", "single"}, 1, "4", "''", "[]", "", {"single"}, none, {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(InputChecks, Types, ::testing::ValuesIn(kInputChecks));

// The opposite direction to the tables: the type comes from the block behind top/P. It uses
// Primsim directly, because it has no table row and writes its own model text.
TEST_F(Primsim, TypesPushedBackFromDownstream) {
    // Shared by both models below, which differ in the type mode of top/P alone. The sink insists
    // on int16, while the inputs are those of the first Add row and lead to sfix24_En15.
    const std::string text =
        "model top FixedStep=1 StopTime=0\noption RunMode='compile'\n"
        "block top/K S-Function FunctionName='typedsink' Parameters={'int16',[],-1}\n"
        "block top/A Stimulus OutType='sfix16_En15' Stored=0\nblock top/B Stimulus OutType='uint8' Stored=0\n";
    const std::string lines = "line top/P:1 -> top/K:1\nline top/A:1 -> top/P:1\nline top/B:1 -> top/P:2\n";
    // Leaves the mode to prim's default, under which the kind's rule still decides the type.
    auto m = build(text + prim("top/P", "Add", 2, 1) + lines);
    // typegot is what the sink pushed back and typeexp what the rule worked out; the block refuses
    // the type and does not adapt to it.
    EXPECT_EQ(errorOf([&] { m->run(); }),
              failure("top/P", "BACKPROP_OUTPUT_TYPE_MISMATCH",
                      {{"port", "0"}, {"block", "top/P"}, {"typegot", "int16"}, {"typeexp", "sfix24_En15"}}));
    // Type mode 6 keeps what back propagation gave.
    auto kept = build(text + prim("top/P", "Add", 2, 1, "6") + lines);
    // Must be checked first, since the type name read next is meaningful after a successful
    // compile.
    EXPECT_EQ(errorOf([&] { kept->run(); }), "");
    // The name is a C string, so EXPECT_STREQ compares the characters where EXPECT_EQ would
    // compare pointers. The inputs are unchanged, so int16 can have come from the sink alone.
    EXPECT_STREQ(ssGetDataTypeName(kept->simStruct("top/P"), ssGetOutputPortDataType(kept->simStruct("top/P"), 0)),
                 "int16");
}

}  // namespace
