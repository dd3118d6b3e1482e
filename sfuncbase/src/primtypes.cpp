// The table of primitive types.
#include "sfuncbase/primtypes.h"

#include <fsdk/primblocks_names.h>

#include <algorithm>
#include <map>

namespace {

using namespace fsdk;
using N = PrimPortNaming;
using P = PrimParams;
using K = PrimKeys;

// Keeps one row of facts for each primitive type and answers lookups on those rows by type number,
// by name and by group label. A type number goes through a binary search of the table, so the rows
// have to stay in ascending order of their type. A name goes through a map that is built from the
// same rows on first use and then kept. The yes-or-no queries below combine a row's fields or list
// types directly, so a new primitive needs its row here and perhaps a place in those lists. The
// group labels are plain strings shared by many rows.
const char* const kMath = "Math";
// A row's group is one of these two labels or null. The label is compared as text with the name a
// caller passes, so changing its spelling changes which names isMultiFunctionBlock accepts, while
// the rows themselves need no edit because they refer to the constant.
const char* const kTrig = "Trig";

// type, enum name, name, group, naming, parameters, design type, keys,
// select key, type attribute, value attribute, validator
const std::vector<PrimTypeInfo> kTable = {
    {P_ADD, "P_ADD", "Add", nullptr, N::Adder, P::AdderInputs, &A_ADD_BLOCK, K::Operands, nullptr, &A_ADD_TYPE, nullptr,
     nullptr},
    {P_SUB, "P_SUB", "Sub", nullptr, N::TwoInputs, P::None, &A_SUB_BLOCK, K::Operands, nullptr, &A_ADD_TYPE, nullptr,
     nullptr},
    {P_ADDSUB, "P_ADDSUB", "AddSub", nullptr, N::Unnamed, P::None, &A_ADDSUB_BLOCK, K::SelectFirst,
     &A_ADDSUB_PORT_SELECT, nullptr, nullptr, nullptr},
    {P_MULT, "P_MULT", "Mult", nullptr, N::Unnamed, P::None, &A_MULT_BLOCK, K::Operands, nullptr, &A_MULT_TYPE, nullptr,
     nullptr},
    {P_CONSTMULT, "P_CONSTMULT", "ConstMult", nullptr, N::Unnamed, P::Value, &A_CONSTMULT_BLOCK, K::Operands, nullptr,
     nullptr, &A_CONST_VALUE, nullptr},
    {P_SCALARPRODUCT, "P_SCALARPRODUCT", "ScalarProduct", nullptr, N::Unnamed, P::None, &A_SCALAR_PRODUCT_BLOCK,
     K::Operands, nullptr, &A_MULT_TYPE, nullptr, nullptr},
    {P_NEG, "P_NEG", "Neg", nullptr, N::Unnamed, P::None, &A_NEG_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_CMPGE, "P_CMPGE", "CmpGE", nullptr, N::TwoInputs, P::None, &A_CMP_GE_BLOCK, K::Operands, nullptr, nullptr,
     nullptr, nullptr},
    {P_CMPLT, "P_CMPLT", "CmpLT", nullptr, N::TwoInputs, P::None, &A_CMP_LT_BLOCK, K::Operands, nullptr, nullptr,
     nullptr, nullptr},
    {P_CMPEQ, "P_CMPEQ", "CmpEQ", nullptr, N::TwoInputs, P::None, &A_CMP_EQ_BLOCK, K::Operands, nullptr, nullptr,
     nullptr, nullptr},
    {P_CMPNE, "P_CMPNE", "CmpNE", nullptr, N::Unnamed, P::None, &A_CMP_NE_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_MUX, "P_MUX", "Mux", nullptr, N::Mux, P::MuxInputs, &A_MUX_BLOCK, K::SelectFirst, &A_MUX_PORT_SELECT, nullptr,
     nullptr, nullptr},
    {P_AND, "P_AND", "And", nullptr, N::OneInput, P::None, &A_AND_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_OR, "P_OR", "Or", nullptr, N::OneInput, P::None, &A_OR_BLOCK, K::Operands, nullptr, nullptr, nullptr, nullptr},
    {P_NAND, "P_NAND", "Nand", nullptr, N::Unnamed, P::None, &A_NAND_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_NOR, "P_NOR", "Nor", nullptr, N::Unnamed, P::None, &A_NOR_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_NOT, "P_NOT", "Not", nullptr, N::OneInput, P::None, &A_NOT_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_XOR, "P_XOR", "Xor", nullptr, N::OneInput, P::None, &A_XOR_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_XNOR, "P_XNOR", "Xnor", nullptr, N::Unnamed, P::None, &A_XNOR_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_RSHIFT, "P_RSHIFT", "RShift", nullptr, N::Unnamed, P::None, &A_BARREL_RIGHT_BLOCK, K::Shift, nullptr,
     &A_BARREL_OUTPUT_TYPE, nullptr, nullptr},
    {P_BITEXTRACT, "P_BITEXTRACT", "BitExtract", nullptr, N::Unnamed, P::Value, &A_BIT_SELECT_BLOCK, K::Operands,
     nullptr, &A_BIT_SELECT_OUTPUT_TYPE, nullptr, nullptr},
    {P_CHOOSEBITS, "P_CHOOSEBITS", "ChooseBits", nullptr, N::Unnamed, P::Value, &A_CHOOSE_BITS_BLOCK, K::Operands,
     nullptr, &A_CHOOSE_BITS_OUTPUT_TYPE, nullptr, nullptr},
    {P_BITCOMBINE, "P_BITCOMBINE", "BitCombine", nullptr, N::Unnamed, P::None, &A_BIT_JOIN_BLOCK, K::Operands, nullptr,
     nullptr, nullptr, nullptr},
    {P_CONVERT, "P_CONVERT", "Convert", nullptr, N::Unnamed, P::None, &A_CAST_BLOCK, K::Cast, nullptr,
     &A_CAST_OUTPUT_TYPE, nullptr, nullptr},
    {P_DELAY, "P_DELAY", "Delay", nullptr, N::OneInput, P::Value, &A_DELAY_BLOCK, K::Operands, nullptr, nullptr,
     &A_DELAY_LENGTH, &validateSampleDelay},
    {P_RECIPROCAL, "P_RECIPROCAL", "Reciprocal", kMath, N::Unnamed, P::None, &A_RECIPROCAL_BLOCK, K::Operands, nullptr,
     nullptr, nullptr, nullptr},
    {P_SYNTHINFO, "P_SYNTHINFO", "SynthInfo", nullptr, N::Unnamed, P::SynthSettings, nullptr, K::None, nullptr, nullptr,
     nullptr, nullptr},
    {P_DUALMEM, "P_DUALMEM", "DualMem", nullptr, N::Unnamed, P::Matrix, &A_DUAL_MEM_BLOCK, K::DualMem, nullptr, nullptr,
     &A_DUAL_MEM_DATA, nullptr},
    {P_MINIMUM, "P_MINIMUM", "Minimum", nullptr, N::Unnamed, P::None, &A_MIN_BLOCK, K::Operands, nullptr, nullptr,
     nullptr, nullptr},
    {P_MAXIMUM, "P_MAXIMUM", "Maximum", nullptr, N::Unnamed, P::None, &A_MAX_BLOCK, K::Operands, nullptr, nullptr,
     nullptr, nullptr},
    {P_ABS, "P_ABS", "Abs", nullptr, N::Unnamed, P::None, &A_ABS_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_SATURATE, "P_SATURATE", "Saturate", nullptr, N::Unnamed, P::None, &A_SATURATE_BLOCK, K::Operands, nullptr,
     nullptr, nullptr, nullptr},
    {P_MINMAXCTRL, "P_MINMAXCTRL", "MinMaxCtrl", nullptr, N::Unnamed, P::None, &A_MINMAX_BLOCK, K::SelectFirst,
     &A_MINMAX_PORT_SELECT, nullptr, nullptr, nullptr},
    {P_CMPCTRL, "P_CMPCTRL", "CmpCtrl", nullptr, N::Unnamed, P::None, &A_COMPARECTRL_BLOCK, K::SelectFirst,
     &A_COMPARE_PORT_SELECT, nullptr, nullptr, nullptr},
    {P_LUT, "P_LUT", "LUT", nullptr, N::Unnamed, P::Matrix, &A_LUT_BLOCK, K::Lut, nullptr, &A_LUT_TYPE, &A_LUT_DATA,
     nullptr},
    {P_CHANNELIN, "P_CHANNELIN", "ChannelIn", nullptr, N::Channel, P::ChannelMatrix, &A_CHANNEL_IN_BLOCK, K::Channel,
     nullptr, nullptr, nullptr, nullptr},
    {P_CHANNELOUT, "P_CHANNELOUT", "ChannelOut", nullptr, N::Channel, P::ChannelMatrix, &A_CHANNEL_OUT_BLOCK,
     K::Channel, nullptr, nullptr, nullptr, nullptr},
    {P_CONST, "P_CONST", "Const", nullptr, N::Source, P::Value, &A_CONST_BLOCK, K::Operands, nullptr, &A_CONST_TYPE,
     &A_CONST_VALUE, nullptr},
    {P_SELECTOR, "P_SELECTOR", "Selector", nullptr, N::Selector, P::SelectorPairs, &A_SELECT_BLOCK, K::Selector,
     nullptr, nullptr, nullptr, nullptr},
    {P_SEQUENCER, "P_SEQUENCER", "Sequencer", nullptr, N::Unnamed, P::Value, &A_SEQUENCE_BLOCK, K::Enable, nullptr,
     nullptr, nullptr, nullptr},
    {P_GPIN, "P_GPIN", "GPIn", nullptr, N::Unnamed, P::None, &A_SIGNAL_IN_BLOCK, K::Signals, nullptr, nullptr, nullptr,
     nullptr},
    {P_ADDSLOAD, "P_ADDSLOAD", "AddSLoad", nullptr, N::AddSLoad, P::None, &A_ADD_SLOAD_BLOCK, K::AddSLoad, nullptr,
     nullptr, nullptr, nullptr},
    {P_LSHIFT, "P_LSHIFT", "LShift", nullptr, N::Unnamed, P::None, &A_BARREL_LEFT_BLOCK, K::Shift, nullptr,
     &A_BARREL_OUTPUT_TYPE, nullptr, nullptr},
    {P_SAMPLEDELAY, "P_SAMPLEDELAY", "SampleDelay", nullptr, N::OneInput, P::Value, &A_DELAY_BLOCK, K::Operands,
     nullptr, nullptr, &A_DELAY_LENGTH, &validateSampleDelay},
    {P_COUNTER, "P_COUNTER", "Counter", nullptr, N::Unnamed, P::Value, &A_COUNTER_BLOCK, K::Enable, nullptr, nullptr,
     nullptr, nullptr},
    {P_GPOUT, "P_GPOUT", "GPOut", nullptr, N::Unnamed, P::None, &A_SIGNAL_OUT_BLOCK, K::Signals, nullptr, nullptr,
     nullptr, nullptr},
    {P_COUNTLEADING, "P_COUNTLEADING", "CountLeading", nullptr, N::Unnamed, P::CountMode, &A_BIT_COUNT_BLOCK,
     K::Operands, nullptr, nullptr, nullptr, nullptr},
    {P_ADDSLOADVALID, "P_ADDSLOADVALID", "AddSLoadValid", nullptr, N::AddSLoadValid, P::None, nullptr, K::None, nullptr,
     nullptr, nullptr, nullptr},
    {P_CORDIC, "P_CORDIC", "Cordic", nullptr, N::Unnamed, P::None, &A_CORDIC_BLOCK, K::Cordic, nullptr, nullptr,
     nullptr, nullptr},
    {P_BITREVERSE, "P_BITREVERSE", "BitReverse", nullptr, N::OneInput, P::None, &A_REVERSE_BLOCK, K::Operands, nullptr,
     nullptr, nullptr, nullptr},
    {P_ADD_ALT, "P_ADD_ALT", "AddAlt", nullptr, N::Adder, P::AdderInputs, &A_ADD_BLOCK, K::Operands, nullptr,
     &A_ADD_TYPE, nullptr, nullptr},
    {P_CONJUGATE, "P_CONJUGATE", "Conjugate", nullptr, N::OneInput, P::None, &A_COMPLEX_CONJUGATE_BLOCK, K::Operands,
     nullptr, nullptr, nullptr, nullptr},
    {P_DEMUX, "P_DEMUX", "Demux", nullptr, N::ChannelDemux, P::ChannelSelect, &A_DEMUX_BLOCK, K::Demux, nullptr,
     nullptr, nullptr, nullptr},
    {P_FIFO, "P_FIFO", "FIFO", nullptr, N::Unnamed, P::FifoSettings, &A_FIFO_BLOCK, K::Fifo, nullptr, nullptr, nullptr,
     nullptr},
    {P_NESTEDLOOPS, "P_NESTEDLOOPS", "NestedLoops", nullptr, N::Unnamed, P::None, &A_LOOP_BLOCK, K::Loop, nullptr,
     nullptr, nullptr, nullptr},
    {P_FORLOOPA, "P_FORLOOPA", "ForLoopA", nullptr, N::Unnamed, P::None, nullptr, K::None, nullptr, nullptr, nullptr,
     nullptr},
    {P_FORLOOPB, "P_FORLOOPB", "ForLoopB", nullptr, N::Unnamed, P::None, nullptr, K::None, nullptr, nullptr, nullptr,
     nullptr},
    {P_FORLOOP, "P_FORLOOP", "ForLoop", nullptr, N::Unnamed, P::None, nullptr, K::None, nullptr, nullptr, nullptr,
     nullptr},
    {P_RECIPSQRT, "P_RECIPSQRT", "RecipSqrt", kMath, N::Unnamed, P::None, &A_RECIP_SQRT_BLOCK, K::Operands, nullptr,
     nullptr, nullptr, nullptr},
    {P_LOG, "P_LOG", "Log", kMath, N::Unnamed, P::None, &A_LOG_BLOCK, K::Operands, nullptr, nullptr, nullptr, nullptr},
    {P_EXP, "P_EXP", "Exp", kMath, N::Unnamed, P::None, &A_EXP_BLOCK, K::Operands, nullptr, nullptr, nullptr, nullptr},
    {P_DIV, "P_DIV", "Div", nullptr, N::Unnamed, P::None, &A_DIVIDE_BLOCK, K::Operands, nullptr, &A_DIVIDE_TYPE,
     nullptr, nullptr},
    {P_SIN, "P_SIN", "Sin", kTrig, N::Unnamed, P::None, &A_SIN_BLOCK, K::Operands, nullptr, nullptr, nullptr, nullptr},
    {P_COS, "P_COS", "Cos", kTrig, N::Unnamed, P::None, &A_COS_BLOCK, K::Operands, nullptr, nullptr, nullptr, nullptr},
    {P_TAN, "P_TAN", "Tan", kTrig, N::Unnamed, P::None, &A_TAN_BLOCK, K::Operands, nullptr, nullptr, nullptr, nullptr},
    {P_COT, "P_COT", "Cot", kTrig, N::Unnamed, P::None, &A_COT_BLOCK, K::Operands, nullptr, nullptr, nullptr, nullptr},
    {P_SINPI, "P_SINPI", "SinPi", kTrig, N::Unnamed, P::None, &A_SINPIX_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_COSPI, "P_COSPI", "CosPi", kTrig, N::Unnamed, P::None, &A_COSPIX_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_TANPI, "P_TANPI", "TanPi", kTrig, N::Unnamed, P::None, &A_TANPIX_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_COTPI, "P_COTPI", "CotPi", kTrig, N::Unnamed, P::None, &A_COTPIX_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_ACOSPI, "P_ACOSPI", "ACosPi", kTrig, N::Unnamed, P::None, &A_ARCCOSPI_BLOCK, K::Operands, nullptr, nullptr,
     nullptr, nullptr},
    {P_ASINPI, "P_ASINPI", "ASinPi", kTrig, N::Unnamed, P::None, &A_ARCSINPI_BLOCK, K::Operands, nullptr, nullptr,
     nullptr, nullptr},
    {P_ATANPI, "P_ATANPI", "ATanPi", kTrig, N::Unnamed, P::None, &A_ARCTANPI_BLOCK, K::Operands, nullptr, nullptr,
     nullptr, nullptr},
    {P_CBRT, "P_CBRT", "Cbrt", kMath, N::Unnamed, P::None, &A_CUBEROOT_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_RINT, "P_RINT", "Rint", kMath, N::Unnamed, P::None, &A_RINT_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_ROUND, "P_ROUND", "Round", kMath, N::Unnamed, P::None, &A_ROUND_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_HYPOT, "P_HYPOT", "Hypot", kMath, N::Unnamed, P::None, &A_HYPOT_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_HYPOT3D, "P_HYPOT3D", "Hypot3D", kMath, N::Unnamed, P::None, &A_HYPOT3D_BLOCK, K::Operands, nullptr, nullptr,
     nullptr, nullptr},
    {P_ATAN2, "P_ATAN2", "ATan2", kTrig, N::Unnamed, P::None, &A_ARCTAN2_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_DIM, "P_DIM", "Dim", kMath, N::Unnamed, P::None, &A_DIM_BLOCK, K::Operands, nullptr, nullptr, nullptr, nullptr},
    {P_SINCOS, "P_SINCOS", "SinCos", kTrig, N::Unnamed, P::None, &A_SINCOSFUSED_BLOCK, K::Operands, nullptr, nullptr,
     nullptr, nullptr},
    {P_SINCOSPI, "P_SINCOSPI", "SinCosPi", kTrig, N::Unnamed, P::None, &A_SINCOSPIXFUSED_BLOCK, K::Operands, nullptr,
     nullptr, nullptr, nullptr},
    {P_ADDSUBFUSED, "P_ADDSUBFUSED", "AddSubFused", nullptr, N::Unnamed, P::None, &A_ADDSUBFUSED_BLOCK, K::Operands,
     nullptr, nullptr, nullptr, nullptr},
    {P_FLOOR, "P_FLOOR", "Floor", kMath, N::Unnamed, P::None, &A_FLOOR_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_CEIL, "P_CEIL", "Ceil", kMath, N::Unnamed, P::None, &A_CEIL_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_MOD, "P_MOD", "Mod", kMath, N::Unnamed, P::None, &A_MOD_BLOCK, K::Operands, nullptr, nullptr, nullptr, nullptr},
    {P_SQRT, "P_SQRT", "Sqrt", kMath, N::Unnamed, P::None, &A_SQRT_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_MAGMIN, "P_MAGMIN", "MagMin", kMath, N::Unnamed, P::None, &A_MAGMIN_BLOCK, K::Operands, nullptr, nullptr,
     nullptr, nullptr},
    {P_MAGMAX, "P_MAGMAX", "MagMax", kMath, N::Unnamed, P::None, &A_MAGMAX_BLOCK, K::Operands, nullptr, nullptr,
     nullptr, nullptr},
    {P_EXP2, "P_EXP2", "Exp2", kMath, N::Unnamed, P::None, &A_EXP2_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_EXP10, "P_EXP10", "Exp10", kMath, N::Unnamed, P::None, &A_EXP10_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_LOG2, "P_LOG2", "Log2", kMath, N::Unnamed, P::None, &A_LOG2_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_LOG10, "P_LOG10", "Log10", kMath, N::Unnamed, P::None, &A_LOG10_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_EXPM1, "P_EXPM1", "Expm1", kMath, N::Unnamed, P::None, &A_EXPM1_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_LOG1P, "P_LOG1P", "Log1p", kMath, N::Unnamed, P::None, &A_LOG1P_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_POW, "P_POW", "Pow", kMath, N::Unnamed, P::None, &A_POW_BLOCK, K::Operands, nullptr, nullptr, nullptr, nullptr},
    {P_POWR, "P_POWR", "Powr", kMath, N::Unnamed, P::None, &A_POWR_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_FRAC, "P_FRAC", "Frac", kMath, N::Unnamed, P::None, &A_FRAC_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_FLOATMULTACC, "P_FLOATMULTACC", "FloatMultAcc", nullptr, N::Unnamed, P::None, &A_FLOAT_MULTACC_BLOCK,
     K::Operands, nullptr, nullptr, nullptr, nullptr},
    {P_FLOATACC, "P_FLOATACC", "FloatAcc", nullptr, N::Unnamed, P::None, &A_FLOAT_ACC_BLOCK, K::Operands, nullptr,
     nullptr, nullptr, nullptr},
    {P_ASIN, "P_ASIN", "ASin", kTrig, N::Unnamed, P::None, &A_ASIN_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_ACOS, "P_ACOS", "ACos", kTrig, N::Unnamed, P::None, &A_ACOS_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_ATAN, "P_ATAN", "ATan", kTrig, N::Unnamed, P::None, &A_ATAN_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_POLYNOMIAL, "P_POLYNOMIAL", "Polynomial", nullptr, N::Unnamed, P::Polynomial, &A_POLYNOMIAL_BLOCK, K::Operands,
     nullptr, nullptr, nullptr, nullptr},
    {P_LDEXP, "P_LDEXP", "LdExp", kMath, N::Unnamed, P::None, &A_MULT_POW2_BLOCK, K::Operands, nullptr, nullptr,
     nullptr, nullptr},
    {P_ILOGB, "P_ILOGB", "ILogB", kMath, N::Unnamed, P::None, &A_ILOGB_BLOCK, K::Operands, nullptr, nullptr, nullptr,
     nullptr},
    {P_ACCUMULATOR, "P_ACCUMULATOR", "Accumulator", nullptr, N::Unnamed, P::Value, &A_ACC_BLOCK, K::Accumulator,
     nullptr, nullptr, nullptr, nullptr},
    {P_FLOATCLASSIFIER, "P_FLOATCLASSIFIER", "FloatClassifier", nullptr, N::Unnamed, P::None, &A_FLOAT_CLASS_BLOCK,
     K::FloatClass, nullptr, nullptr, nullptr, nullptr},
    {P_WRAP, "P_WRAP", "Wrap", nullptr, N::Unnamed, P::None, &A_CAST_BLOCK, K::Operands, nullptr, &A_CAST_OUTPUT_TYPE,
     nullptr, nullptr},
    {P_LOADABLECOUNTER, "P_LOADABLECOUNTER", "LoadableCounter", nullptr, N::Unnamed, P::Value, &A_LD_COUNTER_BLOCK,
     K::LoadCounter, nullptr, nullptr, nullptr, nullptr},
    {P_CONST_ALT, "P_CONST_ALT", "ConstAlt", nullptr, N::Source, P::Value, &A_CONST_BLOCK, K::Operands, nullptr,
     &A_CONST_TYPE, &A_CONST_VALUE, nullptr},
    {P_STALLBOUNDARY0, "P_STALLBOUNDARY0", "StallBoundary0", nullptr, N::Unnamed, P::None, nullptr, K::None, nullptr,
     nullptr, nullptr, nullptr},
    {P_STALLBOUNDARY1, "P_STALLBOUNDARY1", "StallBoundary1", nullptr, N::Unnamed, P::None, nullptr, K::None, nullptr,
     nullptr, nullptr, nullptr},
};

// Gives the index from a row's name, such as "Add", to its type. The enum spelling "P_ADD" is a
// separate field of the row and is not a key here. The map is derived from kTable alone, so a new
// row becomes findable by name without any further change.
const std::map<std::string, PRIM_TYPE>& byName() {
    // The lambda runs once, on the first call, and later calls reuse the finished map. The
    // language makes this initialization thread-safe. The first call has to come after kTable has
    // been constructed, so it should not come from the initializer of a global in another source
    // file.
    static const std::map<std::string, PRIM_TYPE> names = [] {
        std::map<std::string, PRIM_TYPE> m;
        // emplace leaves an existing key alone, so if two rows ever carried the same name the
        // earlier row would keep it and the later one could be reached by type only. Paired kinds
        // therefore have names of their own, for example "Add" and "AddAlt", or "Const" and
        // "ConstAlt".
        for (const PrimTypeInfo& info : kTable) m.emplace(info.name, info.type);
        return m;
    }();
    // The reference stays good for later calls, since the map is const and static and nothing adds
    // to it after it is built.
    return names;
}

}  // namespace

// Hands out the table itself, without a copy, in ascending order of type. A position in the vector
// is not promised to equal the type number, so a caller that has a type should use primTypeInfo
// instead of indexing.
const std::vector<PrimTypeInfo>& primTypeTable() { return kTable; }

// Takes a plain int, so a number that belongs to no row can be asked for and gives null. A result
// that is not null points into kTable, must not be deleted, and stays valid because the table is
// const and never grows.
const PrimTypeInfo* primTypeInfo(int type) {
    // lower_bound halves the range at each step and trusts the rows to ascend by type. A row
    // inserted out of order would make some types unfindable without any error, even though their
    // rows exist. The comparison takes a row on the left and a number on the right, the order in
    // which lower_bound passes them.
    auto it = std::lower_bound(kTable.begin(), kTable.end(), type,
                               [](const PrimTypeInfo& info, int t) { return info.type < t; });
    // The search stops at the first row whose type is not less than the one asked for. For a
    // number that falls in a gap this is the next larger type, and for one beyond the last row it
    // is end(), so both tests are needed, with the end test before the dereference.
    return it != kTable.end() && it->type == type ? &*it : nullptr;
}

// Decides from the row whether a primitive counts as producing hardware. The general rule needs
// both a design type and a way to key its ports; the few types named in the body count although
// their rows have neither.
bool generatesHardware(const PrimTypeInfo& info) {
    // P_ADD has a design block and K::Operands, so the first part accepts it. P_FORLOOPA has a
    // null design type and K::None and passes only because it is named here. P_FORLOOP and
    // P_FORLOOPB have the same empty fields but are not named, so they give false, as do
    // P_SYNTHINFO and P_ADDSLOADVALID.
    return (info.designType && info.keys != PrimKeys::None) || info.type == P_FORLOOPA ||
           info.type == P_STALLBOUNDARY0 || info.type == P_STALLBOUNDARY1;
}

// Picks out a fixed list of kinds and does not consult the table, so a new primitive gives false
// until it is added here. The arithmetic kinds listed share a property: multiplying all their
// operands by one positive factor multiplies the result by that same factor.
bool isScaledValueKind(PRIM_TYPE type) {
    switch (type) {
        // For a sum with both operands doubled, 2a + 2b = 2(a + b), so the factor carries through
        // unchanged. A product does not behave like this, as 2a * 2b = 4ab, and P_MULT and
        // P_SCALARPRODUCT are not in the list.
        case P_ADD:
        // The alternate kind shares the design block A_ADD_BLOCK with P_ADD, and the two are
        // listed together so that they get the same answer.
        case P_ADD_ALT:
        case P_SUB:
        case P_ADDSUB:
        case P_NEG:
        case P_CONJUGATE:
        // The factor has to be positive from here on: |2a| = 2|a|, but |-2a| is not -2|a|. A
        // negative factor would also swap minimum and maximum.
        case P_ABS:
        case P_MINIMUM:
        case P_MAXIMUM:
        case P_MAGMIN:
        case P_MAGMAX:
        case P_MINMAXCTRL:
        case P_SATURATE:
        // The positive difference max(a - b, 0) keeps the factor too: 5 and 3 give 2, while 10 and
        // 6 give 4.
        case P_DIM:
        // Selecting kinds pass one of their data inputs on, so the result carries the factor of
        // the data. The select input only chooses and is not itself a scaled value.
        case P_MUX:
        case P_SELECTOR:
        case P_ADDSLOAD:
        // Both delay kinds use A_DELAY_BLOCK and the same validator in the table. Delaying a value
        // does not change its size, so they belong here together.
        case P_DELAY:
        case P_SAMPLEDELAY:
            return true;
        // All remaining kinds end here, including P_CONVERT, P_WRAP and P_CONST, and so does a
        // type number that has no row.
        default:
            return false;
    }
}

// Turns a row's name into its type and uses P_INVALID as the answer for an unknown name, so a
// caller has to test for that value before using the result. The match is exact and
// case-sensitive: "Sqrt" gives P_SQRT, while "sqrt", "P_SQRT" and the group label "Math" give
// P_INVALID.
PRIM_TYPE LookupBlockType(const std::string& name) {
    // find is used rather than the map's operator[], which could not be called on this const map
    // and would otherwise insert a new entry for an unknown name.
    auto it = byName().find(name);
    return it == byName().end() ? P_INVALID : it->second;
}

// Tells whether a name is a group label, that is, stands for a set of functions rather than one
// primitive. "Math" and "Trig" give true. "Sqrt" gives false, although its row belongs to the
// group "Math", because only the group field is compared.
bool isMultiFunctionBlock(const std::string& name) {
    // The labels come from the rows, so a new group is recognized as soon as one row uses it. The
    // null test has to come first: many rows have no group, and comparing a std::string with a
    // null character pointer is undefined.
    return std::any_of(kTable.begin(), kTable.end(),
                       [&](const PrimTypeInfo& info) { return info.group && name == info.group; });
}
