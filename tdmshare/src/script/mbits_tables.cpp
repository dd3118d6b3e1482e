// The script's vocabulary: MATLAB names of design names, the text of
// values, the constructor and argument tables of the block kinds and the
// naming of block outputs.
#include <fsdk/corevalues.h>
#include <fsdk/globals.h>
#include <fsdk/primblocks_names.h>
#include <simulation/amath.h>
#include <tdmshare/script/mbits_pass.h>

#include <boost/format.hpp>
#include <cstdio>
#include <set>

#include "common/check.h"
#include "common/folder_support.h"

namespace folder {

namespace {

// Turns design blocks into the pieces of a MATLAB script: variable and output names, literal text
// for values, and the constructor and argument list of each block kind. Nearly everything is keyed
// by the block's type string. buildTables fills the maps that blockCanSetTypeInfo and parametersOf
// read, so it has to run before an argument generator is used. A specialised generator puts its
// own leading arguments first and then hands over to defaultParamGenerator, which appends table
// parameters, inputs, type information and the block name. Parameter values become text through
// getSimulinkSerialisation, whose option bits come from the parameter table.
const char* const kSourceFile = "tdmshare/mbits_pass";

std::string str(int n) { return std::to_string(n); }

}  // namespace

// ------------------------------------------------------------ format managers

std::string MbitsFormatManager::getOutputNameFromIndex(const std::string& variable, int numInputs, int i) const {
    // The index counts from 0 while MATLAB counts from 1, hence the i + 1 below. With x and two
    // outputs, index 0 gives x(1); a sole output is named plainly as x.
    TDMSHARE_REQUIRE(numInputs > 0 && i < numInputs, "numInputs > 0 && i < numInputs");
    return numInputs == 1 ? variable : variable + "(" + str(i + 1) + ")";
}

// One variable holds all outputs as an array, so the left-hand side of the assignment is the bare
// name whatever the count.
std::string MbitsFormatManager::getOutputsFormat(const std::string& variable, int numInputs) const {
    TDMSHARE_REQUIRE(numInputs > 0, "numInputs > 0");
    return variable;
}

// Reads the property from the first element, because the variable may be an array. Indexing with
// (1) is also valid MATLAB when it holds a single object.
std::string MbitsFormatManager::getHardwareFormat(const std::string& variable) const {
    return variable + "(1).p_hardware";
}

// Here each output is a variable of its own rather than an array element: x with three outputs
// gives x_1, x_2 and x_3.
std::string IOFormatManager::getOutputNameFromIndex(const std::string& variable, int numInputs, int i) const {
    TDMSHARE_REQUIRE(numInputs > 0 && i < numInputs, "numInputs > 0 && i < numInputs");
    return numInputs == 1 ? variable : variable + "_" + str(i + 1);
}

std::string IOFormatManager::getOutputsFormat(const std::string& variable, int numInputs) const {
    TDMSHARE_REQUIRE(numInputs > 0, "numInputs > 0");
    if (numInputs == 1) return variable;
    std::string names;
    // Builds the bracketed list from getOutputNameFromIndex, so the names assigned here are the
    // same ones that later references use. For x and two outputs the result is [x_1 x_2].
    for (int i = 0; i < numInputs; ++i) names += (i ? " " : "") + getOutputNameFromIndex(variable, numInputs, i);
    return "[" + names + "]";
}

std::string IOFormatManager::getHardwareFormat(const std::string& variable) const { return variable + ".p_hardware"; }

// Outputs are reached through the p_outPorts property of one object, and the index is written even
// when there is just one output: s.p_outPorts(1).
std::string SubsystemBlockFormatManager::getOutputNameFromIndex(const std::string& variable, int numInputs,
                                                                int i) const {
    TDMSHARE_REQUIRE(numInputs > 0 && i < numInputs, "numInputs > 0 && i < numInputs");
    return variable + ".p_outPorts(" + str(i + 1) + ")";
}

std::string SubsystemBlockFormatManager::getOutputsFormat(const std::string& variable, int) const { return variable; }

std::string SubsystemBlockFormatManager::getHardwareFormat(const std::string& variable) const { return variable; }

// The first two outputs are separate variables and all later ones share a third, which is an
// array. For c with five outputs, indices 0 and 1 give c_1 and c_2, while indices 2 to 4 give
// c_3(1) to c_3(3). That is why the array index is i - 1 and not i + 1.
std::string ChannelInAndOutFormatManager::getOutputNameFromIndex(const std::string& variable, int numInputs,
                                                                 int i) const {
    TDMSHARE_REQUIRE(numInputs >= 3 && i < numInputs, "numInputs >= 3 && i < numInputs");
    return i <= 1 ? variable + "_" + str(i + 1) : variable + "_3(" + str(i - 1) + ")";
}

// Always three names, however many outputs there are, since c_3 takes all from the third onwards.
// This must stay in step with the naming in getOutputNameFromIndex.
std::string ChannelInAndOutFormatManager::getOutputsFormat(const std::string& variable, int numInputs) const {
    TDMSHARE_REQUIRE(numInputs >= 3, "numInputs >= 3");
    return "[" + variable + "_1 " + variable + "_2 " + variable + "_3]";
}

// There is no variable with the bare name for these blocks, so the property is read from the first
// of the three.
std::string ChannelInAndOutFormatManager::getHardwareFormat(const std::string& variable) const {
    return variable + "_1.p_hardware";
}

// Picks the naming scheme by block type. An invalid or non-string type becomes the empty string
// and, like every type not listed, falls through to the base manager. The result is a reference to
// the registry's own object.
const MbitsFormatManager& MbitsFormatManagerRegistry::lookup(
    const fsdk::ValueRefBase<const fsdk::Value>& blockType) const {
    const auto text = fsdk::valueAs<const fsdk::StringValue>(blockType);
    const std::string type = text.valid() ? text->getString() : std::string();
    if (type == "channelInBlock" || type == "channelOutBlock") return mChannel;
    if (type == "modelBlock") return mSubsystem;
    if (type == "inputBlock" || type == "outputBlock") return mIO;
    return mBase;
}

// ------------------------------------------------------------ names

std::string getIdentifierForMatlab(const fsdk::PureValueRef& name) {
    // An invalid name gives an empty string. Each byte outside ASCII letters and digits becomes an
    // underscore, so different names can end up equal: a-b and a.b both give a_b. Uniqueness is
    // left to getNameForMatlab.
    std::string text = name.valid() ? name->toString() : std::string();
    for (char& c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) c = '_';
    // MATLAB identifiers may not start with an underscore, so _x becomes m_x.
    if (!text.empty() && text[0] == '_') text = "m" + text;
    return text;
}

// Makes a name unique among all names returned so far and records it. Asking twice for the same
// name gives two different results, so a caller has to keep the returned string instead of asking
// again.
std::string MbitsPass::getNameForMatlab(const std::string& name) {
    // Process-wide: every name handed out, never emptied.
    static std::set<std::string> names;
    constexpr size_t kLimit = 30;
    std::string s = !name.empty() && name[0] == '_' ? "m" + name : name;
    // Numbered candidates are always formed from this base, not from the previous candidate. A
    // taken adder therefore leads to adder1 and then adder2, not adder12.
    const std::string base = s;
    int count = 0;
    for (;;) {
        if (s.size() > kLimit) {
            // Long names keep their last 30 characters and lose their beginning. The continue
            // sends the shortened form through the uniqueness check, since two long names may
            // share the same tail.
            s = s.substr(s.size() - kLimit);
            continue;
        }
        if (!names.count(s)) break;
        ++count;
        const std::string digits = str(count);
        // Makes room for the number inside the limit, so a candidate built here never needs
        // shortening again and its digits are never lost. A base of 35 characters with count 1
        // keeps its last 29 characters plus the digit, 30 in total; at count 10 it keeps 28.
        const std::string stem =
            base.size() + digits.size() <= kLimit ? base : base.substr(base.size() - (kLimit - digits.size()));
        s = stem + digits;
    }
    names.insert(s);
    return s;
}

// ------------------------------------------------------------ values

std::string MbitsPass::getSimulinkSerialisation(const fsdk::ValueRefBase<const fsdk::Value>& value, unsigned options) {
    // Options is a bit set: bit 1 wraps the finished text in MATLAB quotes, and bit 2 lets a
    // one-element tuple be written without brackets. Bit 1 is removed before the tuple is
    // descended into, so quoting happens once around the whole and not around each element.
    std::string body;
    const auto tuple = fsdk::valueAs<const fsdk::TupleValue>(value);
    const auto number = fsdk::valueAs<const fsdk::NumberValue>(value);
    const auto text = fsdk::valueAs<const fsdk::StringValue>(value);
    if (tuple.valid())
        body = getSimulinkSerialisationTuple(*tuple.get_ptr(), options & ~1u);
    else if (number.valid())
        body = getSimulinkSerialisationNumber(*number.get_ptr());
    else if (text.valid())
        body = getSimulinkSerialisationString(*text.get_ptr());
    else
        TDMSHARE_UNREACHABLE();
    // MATLAB writes a quote inside a quoted string by doubling it. A string value has already been
    // quoted once by its own serialiser, so with bit 1 set the value a becomes '''a''', which
    // evaluates to 'a' with its quotes.
    if (!(options & 1u)) return body;
    std::string quoted = "'";
    for (char c : body) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

std::string MbitsPass::getSimulinkSerialisationNumber(const fsdk::NumberValue& number) {
    // Whole numbers of any size exactly: table data and constants may not
    // fit 32 bits.
    if (!number.isSpecial() && number.isInteger()) {
        simulation::MPZ whole;
        number.toScaledMPZ(whole.value, 0);
        // mpz_sizeinbase counts digits only, so two more characters are reserved for a minus sign
        // and the terminating null.
        std::string digits(mpz_sizeinbase(whole.value, 10) + 2, '\0');
        mpz_get_str(&digits[0], 10, whole.value);
        // Going through c_str drops the unused null characters at the end of the buffer; returning
        // the buffer itself would embed them in the script.
        return digits.c_str();
    }
    char text[128];
    // Fractions and special values take this path. The large precision avoids rounding the double
    // to a few digits, and the g format drops trailing zeros, so 0.5 is still written as 0.5. The
    // buffer has room for 64 digits plus sign, point and exponent.
    std::snprintf(text, sizeof text, "%.64g", number.toDouble());
    return text;
}

std::string MbitsPass::getSimulinkSerialisationString(const fsdk::StringValue& text) {
    std::string quoted = "'";
    for (char c : text.getString()) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

// Writes a row vector and shortens runs of equal elements. An empty tuple gives [].
std::string MbitsPass::getSimulinkSerialisationTuple(const fsdk::TupleValue& tuple, unsigned options) {
    // Passing the options on unchanged keeps bit 2 set, so nested one-element tuples are unwrapped
    // all the way down: a 5 inside two such tuples is written as 5.
    if ((options & 2u) && tuple.size() == 1) return getSimulinkSerialisation(tuple.at(0), options);
    // Once brackets are written, the inner tuples keep theirs too, even those with one element.
    const unsigned elementOptions = options & ~2u;
    fsdk::Context* ctx = fsdk::ContextMgr::get();
    const fsdk::ValueRefBase<fsdk::Value> zero = fsdk::NumberValue::get(0, ctx), one = fsdk::NumberValue::get(1, ctx);
    std::string text = "[";
    size_t k = 0;
    while (k < tuple.size()) {
        const fsdk::ValueRefBase<fsdk::Value> valueRef = tuple.at(k);
        TDMSHARE_REQUIRE(valueRef.valid(), "valueRef.valid()");
        size_t end = k + 1;
        while (end < tuple.size() && tuple.at(end) == valueRef) ++end;
        // The run covers k up to but not including end. Runs shorter than four are written out; 0
        // 0 0 0 5 becomes [zeros(1, 4) 5], while 0 0 0 5 becomes [0 0 0 5].
        const size_t run = end - k;
        const bool last = end == tuple.size();
        const std::string element = getSimulinkSerialisation(valueRef, elementOptions);
        if (run >= 4 && valueRef == zero) {
            text += "zeros(1, " + std::to_string(run) + ")" + (last ? "" : " ");
        } else if (run >= 4 && valueRef == one) {
            text += "ones(1, " + std::to_string(run) + ")" + (last ? "" : " ");
        } else if (last && run >= 4 && run == tuple.size() &&
                   fsdk::valueAs<const fsdk::NumberValue>(valueRef).valid()) {
            // Used only when one number fills the whole tuple, so four sevens give [ones(1, 4)*7].
            // The number check keeps strings and nested tuples out of the multiplication; they are
            // written out element by element.
            text += "ones(1, " + std::to_string(run) + ")*" + element;
        } else {
            // A space follows each element except the very last of the tuple, so runs join up with
            // one separator and nothing trails before the closing bracket.
            for (size_t r = 0; r < run; ++r) text += element + (last && r + 1 == run ? "" : " ");
        }
        k = end;
    }
    return text + "]";
}

// ------------------------------------------------------------ block tables

namespace {

using Arguments = std::vector<std::string>;

// Appends to the list and never clears it, which is what lets the other generators place arguments
// in front. The order is positional: table parameters, inputs, optional type information, optional
// 'grow', then the block name.
void defaultParamGenerator(Arguments& arguments, const Arguments& inputs, const fsdk::Block& block, MbitsPass& pass) {
    fsdk::Context* ctx = block.getContext();
    const auto type = fsdk::valueAs<const fsdk::StringValue>(block.getParam(fsdk::A_BLOCK_TYPE.get(ctx)));
    const std::string blockType = type.valid() ? type->getString() : std::string();
    if (const auto* parameters = pass.parametersOf(blockType))
        for (const auto& parameter : *parameters) {
            const fsdk::ValueRefBase<const fsdk::Value> paramValue =
                block.getParam(fsdk::StringValue::get(parameter.first, ctx));
            // A parameter listed in the table is mandatory on the block. Adding a row in
            // buildTables therefore also demands that every block of that kind carries the
            // parameter.
            TDMSHARE_REQUIRE(paramValue.valid(), "paramValue.valid()");
            arguments.push_back(MbitsPass::getSimulinkSerialisation(paramValue, parameter.second));
        }
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    if (pass.blockCanSetTypeInfo(block)) arguments.push_back(pass.getTypeInfoString(block, false, 0));
    static const std::set<std::string> growing = {
        "absBlock", "addBlock", "addSLoadBlock", "complexConjugateBlock", "scalarProductBlock", "subBlock"};
    if (growing.count(blockType)) arguments.push_back("'grow'");
    // The name passes through getIdentifierForMatlab only, so it is not made unique here. A block
    // named add-1 yields 'block_add_1'.
    arguments.push_back((boost::format("'block_%1%'") % getIdentifierForMatlab(block.getName())).str());
}

void counterParamGenerator(Arguments& arguments, const Arguments& inputs, const fsdk::Block& block, MbitsPass& pass) {
    fsdk::Context* ctx = block.getContext();
    const auto initialValueRef =
        fsdk::valueAs<const fsdk::NumberValue>(block.getParam(fsdk::A_COUNTER_INITIAL.get(ctx)));
    const auto stepValueRef = fsdk::valueAs<const fsdk::NumberValue>(block.getParam(fsdk::A_COUNTER_STEP.get(ctx)));
    const auto limitValueRef = fsdk::valueAs<const fsdk::NumberValue>(block.getParam(fsdk::A_COUNTER_LIMIT.get(ctx)));
    TDMSHARE_REQUIRE(initialValueRef.valid() && stepValueRef.valid() && limitValueRef.valid(),
                     "initialValueRef.valid() && stepValueRef.valid() && limitValueRef.valid()");
    // The order is initial, limit, step, which differs from the order in which they are read
    // above. A counter from 0 to 10 in steps of 1 gives '[0 10 1]' as one quoted argument.
    arguments.push_back("'[" + MbitsPass::getSimulinkSerialisationNumber(*initialValueRef.get_ptr()) + " " +
                        MbitsPass::getSimulinkSerialisationNumber(*limitValueRef.get_ptr()) + " " +
                        MbitsPass::getSimulinkSerialisationNumber(*stepValueRef.get_ptr()) + "]'");
    defaultParamGenerator(arguments, inputs, block, pass);
}

void selectParamGenerator(Arguments& arguments, const Arguments& inputs, const fsdk::Block& block, MbitsPass& pass) {
    // One port is left out and the rest are counted in pairs, so five ports give 2. The cast to
    // int comes before the subtraction so that a count of zero cannot wrap around in an unsigned
    // type.
    arguments.push_back(std::to_string((static_cast<int>(block.port_size()) - 1) / 2));
    defaultParamGenerator(arguments, inputs, block, pass);
}

// Several kinds share one constructor, so the leading mode string tells them apart. A type without
// an entry in the map, or an invalid type, yields an empty quoted string and the argument keeps
// its position.
void mathFunctionParamGenerator(Arguments& arguments, const Arguments& inputs, const fsdk::Block& block,
                                MbitsPass& pass) {
    static const std::map<std::string, std::string> modes = {
        {"cotBlock", "COT"},           {"sinPiXBlock", "SINPIX"},          {"cosPiXBlock", "COSPIX"},
        {"tanPiXBlock", "TANPIX"},     {"cotPiXBlock", "COTPIX"},          {"arcCosPiBlock", "ARCCOSPI"},
        {"arcSinPiBlock", "ARCSINPI"}, {"arcTanPiBlock", "ARCTANPI"},      {"hypotBlock", "HYPOT"},
        {"arcTan2Block", "ARCTAN2"},   {"sinCosFusedBlock", "SINCOSFUSED"}};
    const auto type =
        fsdk::valueAs<const fsdk::StringValue>(block.getParam(fsdk::A_BLOCK_TYPE.get(block.getContext())));
    const auto mode = type.valid() ? modes.find(type->getString()) : modes.end();
    arguments.push_back("'" + (mode == modes.end() ? std::string() : mode->second) + "'");
    defaultParamGenerator(arguments, inputs, block, pass);
}

void bitCountParamGenerator(Arguments& arguments, const Arguments& inputs, const fsdk::Block& block, MbitsPass& pass) {
    // Stays empty when none of the three modes matches; the quoted argument is still added so that
    // those after it do not shift.
    std::string mode;
    if (support::hasValue(block, fsdk::A_BIT_COUNT_MODE, fsdk::A_BIT_COUNT_MODE_LEAD_ZEROS))
        mode = "Count Leading Zeros";
    else if (support::hasValue(block, fsdk::A_BIT_COUNT_MODE, fsdk::A_BIT_COUNT_MODE_LEAD_ONES))
        mode = "Count Leading Ones";
    else if (support::hasValue(block, fsdk::A_BIT_COUNT_MODE, fsdk::A_BIT_COUNT_MODE_LEAD_DIGITS))
        mode = "Count Leading Digits";
    arguments.push_back("'" + mode + "'");
    defaultParamGenerator(arguments, inputs, block, pass);
}

void vectorSizeParamGenerator(Arguments& arguments, const Arguments& inputs, const fsdk::Block& block,
                              MbitsPass& pass) {
    // The block's own size goes first, ahead of the inputs.
    arguments.push_back(std::to_string(block.size()));
    defaultParamGenerator(arguments, inputs, block, pass);
}

// Leads with the name of the model the block refers to, cleaned by getIdentifierForMatlab. The
// node parameter must be present, but a value that does not resolve to a model is tolerated and
// gives an empty quoted name.
void subsystemParamGenerator(Arguments& arguments, const Arguments& inputs, const fsdk::Block& block, MbitsPass& pass) {
    const fsdk::ValueRefBase<const fsdk::Value> nodeRef = block.getParam(fsdk::A_MODEL_NODE.get(block.getContext()));
    TDMSHARE_REQUIRE(nodeRef.valid(), "nodeRef.valid()");
    const fsdk::Model* model = fsdk::nodeValueToNode<fsdk::Model>(nodeRef);
    arguments.push_back("'" + (model ? getIdentifierForMatlab(model->getName()) : std::string()) + "'");
    defaultParamGenerator(arguments, inputs, block, pass);
}

}  // namespace

void MbitsPass::buildTables() {
    // The constructor of each block kind; kinds may share one.
    const std::vector<std::pair<const char*, std::vector<const fsdk::StaticString*>>> constructors = {
        {"aChannelIn", {&fsdk::A_CHANNEL_IN_BLOCK}},
        {"aChannelOut", {&fsdk::A_CHANNEL_OUT_BLOCK}},
        {"aConst", {&fsdk::A_CONST_BLOCK}},
        {"aConvert", {&fsdk::A_CAST_BLOCK}},
        {"aCmpEQ", {&fsdk::A_CMP_EQ_BLOCK}},
        {"aCmpNE", {&fsdk::A_CMP_NE_BLOCK}},
        {"aCmpGE", {&fsdk::A_CMP_GE_BLOCK}},
        {"aCmpLT", {&fsdk::A_CMP_LT_BLOCK}},
        {"aAnd", {&fsdk::A_AND_BLOCK, &fsdk::A_AND_REDUCE_BLOCK}},
        {"aNand", {&fsdk::A_NAND_BLOCK, &fsdk::A_NAND_REDUCE_BLOCK}},
        {"aOr", {&fsdk::A_OR_BLOCK, &fsdk::A_OR_REDUCE_BLOCK}},
        {"aNor", {&fsdk::A_NOR_BLOCK, &fsdk::A_NOR_REDUCE_BLOCK}},
        {"aXor", {&fsdk::A_XOR_BLOCK, &fsdk::A_XOR_REDUCE_BLOCK}},
        {"aXnor", {&fsdk::A_XNOR_BLOCK, &fsdk::A_XNOR_REDUCE_BLOCK}},
        {"aNot", {&fsdk::A_NOT_BLOCK}},
        {"aBitReverse", {&fsdk::A_REVERSE_BLOCK}},
        {"aLShift", {&fsdk::A_BARREL_LEFT_BLOCK}},
        {"aRShift", {&fsdk::A_BARREL_RIGHT_BLOCK}},
        {"aDelay", {&fsdk::A_DELAY_BLOCK}},
        {"aAdd", {&fsdk::A_ADD_BLOCK, &fsdk::A_ADD_REDUCE_BLOCK}},
        {"aSub", {&fsdk::A_SUB_BLOCK}},
        {"aNeg", {&fsdk::A_NEG_BLOCK}},
        {"aMul", {&fsdk::A_MULT_BLOCK}},
        {"aMin", {&fsdk::A_MIN_BLOCK}},
        {"aMax", {&fsdk::A_MAX_BLOCK}},
        {"aAbs", {&fsdk::A_ABS_BLOCK}},
        {"aSaturate", {&fsdk::A_SATURATE_BLOCK}},
        {"aMinMaxCtrl", {&fsdk::A_MINMAX_BLOCK}},
        {"aReciprocal", {&fsdk::A_RECIPROCAL_BLOCK}},
        {"aRecipSqrt", {&fsdk::A_RECIP_SQRT_BLOCK}},
        {"aLog", {&fsdk::A_LOG_BLOCK}},
        {"aExp", {&fsdk::A_EXP_BLOCK}},
        {"aLdExp", {&fsdk::A_LOAD_EXP_BLOCK, &fsdk::A_MULT_POW2_BLOCK}},
        {"aDivide", {&fsdk::A_DIVIDE_BLOCK}},
        {"aMath", {&fsdk::A_HYPOT_BLOCK}},
        {"aTrig",
         {&fsdk::A_COT_BLOCK, &fsdk::A_SINPIX_BLOCK, &fsdk::A_COSPIX_BLOCK, &fsdk::A_TANPIX_BLOCK,
          &fsdk::A_COTPIX_BLOCK, &fsdk::A_ARCCOSPI_BLOCK, &fsdk::A_ARCSINPI_BLOCK, &fsdk::A_ARCTANPI_BLOCK,
          &fsdk::A_ARCTAN2_BLOCK, &fsdk::A_SINCOSFUSED_BLOCK}},
        {"aCbrt", {&fsdk::A_CUBEROOT_BLOCK}},
        {"aRInt", {&fsdk::A_RINT_BLOCK}},
        {"aRound", {&fsdk::A_ROUND_BLOCK}},
        {"aDim", {&fsdk::A_DIM_BLOCK}},
        {"aMagMin", {&fsdk::A_MAGMIN_BLOCK}},
        {"aMagMax", {&fsdk::A_MAGMAX_BLOCK}},
        {"aAddSubFused", {&fsdk::A_ADDSUBFUSED_BLOCK}},
        {"aFloor", {&fsdk::A_FLOOR_BLOCK}},
        {"aCeil", {&fsdk::A_CEIL_BLOCK}},
        {"aMod", {&fsdk::A_MOD_BLOCK}},
        {"aSqrt", {&fsdk::A_SQRT_BLOCK}},
        {"aSin", {&fsdk::A_SIN_BLOCK}},
        {"aCos", {&fsdk::A_COS_BLOCK}},
        {"aTan", {&fsdk::A_TAN_BLOCK}},
        {"aASin", {&fsdk::A_ASIN_BLOCK}},
        {"aACos", {&fsdk::A_ACOS_BLOCK}},
        {"aATan", {&fsdk::A_ATAN_BLOCK}},
        {"aAcc", {&fsdk::A_ACC_BLOCK}},
        {"aBitCombine", {&fsdk::A_BIT_JOIN_BLOCK, &fsdk::A_BIT_JOIN_REDUCE_BLOCK}},
        {"aBitExtract", {&fsdk::A_RAW_SHIFT_BLOCK}},
        {"aSelect", {&fsdk::A_SELECT_BLOCK}},
        {"aAddSLoad", {&fsdk::A_ADD_SLOAD_BLOCK}},
        {"aAddSub", {&fsdk::A_ADDSUB_BLOCK}},
        {"aCompareCtrl", {&fsdk::A_COMPARECTRL_BLOCK}},
        {"aCordic", {&fsdk::A_CORDIC_BLOCK}},
        {"aMux", {&fsdk::A_MUX_BLOCK}},
        {"aLut", {&fsdk::A_LUT_BLOCK}},
        {"aDualMem", {&fsdk::A_DUAL_MEM_BLOCK}},
        {"aBitCount", {&fsdk::A_BIT_COUNT_BLOCK}},
        {"aCounter", {&fsdk::A_COUNTER_BLOCK}},
        {"aSequence", {&fsdk::A_SEQUENCE_BLOCK}},
        {"Block", {&fsdk::A_MODEL_BLOCK}},
        {"aInPort", {&fsdk::A_INPUT_BLOCK}},
        {"aOutPort", {&fsdk::A_OUTPUT_BLOCK}},
        {"aRealImag2Complex", {&fsdk::A_CPACK_BLOCK}},
        {"aComplex2RealImag", {&fsdk::A_CUNPACK_BLOCK}},
        {"aSMux", {&fsdk::A_VPACK_BLOCK, &fsdk::A_VCONCAT_BLOCK}},
        {"aSDemux", {&fsdk::A_VUNPACK_BLOCK, &fsdk::A_VSPLIT_BLOCK}},
    };
    // Inverts the list above into a map from block type to constructor. Should a type appear under
    // two constructors, the later row would win, so each type belongs in one row.
    for (const auto& entry : constructors)
        for (const fsdk::StaticString* type : entry.second) mConstructorMapping[type->getString()] = entry.first;

    // For these kinds defaultParamGenerator adds a type information argument after the inputs, by
    // way of blockCanSetTypeInfo.
    for (const fsdk::StaticString* type : {&fsdk::A_CONST_BLOCK, &fsdk::A_CAST_BLOCK, &fsdk::A_LUT_BLOCK,
                                           &fsdk::A_DUAL_MEM_BLOCK, &fsdk::A_COUNTER_BLOCK})
        mHasTypeInfoSet.insert(type->getString());

    // Turns the static strings into plain key and option pairs. Their order within a list is the
    // order of the arguments in the script.
    const auto keys = [](std::initializer_list<std::pair<const fsdk::StaticString*, unsigned>> list) {
        std::vector<std::pair<std::string, unsigned>> entries;
        for (const auto& entry : list) entries.emplace_back(entry.first->getString(), entry.second);
        return entries;
    };
    // Option 2 writes a one-element tuple as a scalar, so a constant holding just 5 appears as 5
    // and not as [5].
    mParameterMapping[fsdk::A_CONST_BLOCK.getString()] = keys({{&fsdk::A_CONST_VALUE, 2}});
    mParameterMapping[fsdk::A_DELAY_BLOCK.getString()] = keys({{&fsdk::A_DELAY_LENGTH, 2}});
    mParameterMapping[fsdk::A_RAW_SHIFT_BLOCK.getString()] = keys({{&fsdk::A_RAW_SHIFT_VALUE, 2}});
    // Option 1 passes the table contents as quoted text, for instance '[1 2 3]', instead of as a
    // vector.
    mParameterMapping[fsdk::A_LUT_BLOCK.getString()] = keys({{&fsdk::A_LUT_DATA, 1}});
    mParameterMapping[fsdk::A_DUAL_MEM_BLOCK.getString()] = keys({{&fsdk::A_DUAL_MEM_DATA, 1}});
    mParameterMapping[fsdk::A_SEQUENCE_BLOCK.getString()] =
        keys({{&fsdk::A_SEQUENCE_PHASE, 0}, {&fsdk::A_SEQUENCE_STEP, 0}, {&fsdk::A_SEQUENCE_PERIOD, 0}});
    mParameterMapping[fsdk::A_LD_COUNTER_BLOCK.getString()] =
        keys({{&fsdk::A_LD_COUNTER_INITIAL, 0}, {&fsdk::A_LD_COUNTER_STEP, 0}, {&fsdk::A_LD_COUNTER_LIMIT, 0}});

    // The counter's values are absent from the parameter table because this generator packs them
    // into one argument itself; listing them there as well would emit them twice.
    mParameterGenerators[fsdk::A_COUNTER_BLOCK.getString()] = counterParamGenerator;
    mParameterGenerators[fsdk::A_SELECT_BLOCK.getString()] = selectParamGenerator;
    // A new kind that needs a mode string has to be added here, in the constructor table and in
    // the modes map of mathFunctionParamGenerator.
    for (const fsdk::StaticString* type :
         {&fsdk::A_COT_BLOCK, &fsdk::A_SINPIX_BLOCK, &fsdk::A_COSPIX_BLOCK, &fsdk::A_TANPIX_BLOCK,
          &fsdk::A_COTPIX_BLOCK, &fsdk::A_ARCCOSPI_BLOCK, &fsdk::A_ARCSINPI_BLOCK, &fsdk::A_ARCTANPI_BLOCK,
          &fsdk::A_HYPOT_BLOCK, &fsdk::A_ARCTAN2_BLOCK, &fsdk::A_SINCOSFUSED_BLOCK})
        mParameterGenerators[type->getString()] = mathFunctionParamGenerator;
    mParameterGenerators[fsdk::A_BIT_COUNT_BLOCK.getString()] = bitCountParamGenerator;
    mParameterGenerators[fsdk::A_VUNPACK_BLOCK.getString()] = vectorSizeParamGenerator;
    mParameterGenerators[fsdk::A_VSPLIT_BLOCK.getString()] = vectorSizeParamGenerator;
    mParameterGenerators[fsdk::A_MODEL_BLOCK.getString()] = subsystemParamGenerator;
    // Kept apart from the per-kind map. It is the same function the specialised generators finish
    // with, so a change to it affects those kinds too.
    mDefaultParameterGenerator = defaultParamGenerator;
}

bool MbitsPass::blockCanSetTypeInfo(const fsdk::Block& block) const {
    const auto type =
        fsdk::valueAs<const fsdk::StringValue>(block.getParam(fsdk::A_BLOCK_TYPE.get(block.getContext())));
    // A block whose type is missing or not a string counts as unable to carry type information.
    return type.valid() && mHasTypeInfoSet.count(type->getString());
}

// Returns null for a kind without listed parameters, which defaultParamGenerator takes as nothing
// to add. Otherwise the pointer refers to the entry inside the map, not to a copy.
const std::vector<std::pair<std::string, unsigned>>* MbitsPass::parametersOf(const std::string& blockType) const {
    auto entry = mParameterMapping.find(blockType);
    return entry == mParameterMapping.end() ? nullptr : &entry->second;
}

}  // namespace folder
