// The unit factories of the operator blocks and their registration with
// model generation (opmath/framework/unit_factories.h).
#include "opmath/framework/unit_factories.h"

#include <gmpxx.h>

#include <algorithm>
#include <type_traits>

#include <fsdk/block.h>
#include <fsdk/corevalues.h>
#include <fsdk/design.h>
#include <fsdk/globals.h>
#include <fsdk/primblocks_names.h>
#include <unitcore/messages.h>
#include <unitcore/types.h>

#include "framework/check.h"
#include "opmath/explog/hw_fp_cbrt.h"
#include "opmath/explog/hw_fp_exp.h"
#include "opmath/explog/hw_fp_exp10.h"
#include "opmath/explog/hw_fp_exp2.h"
#include "opmath/explog/hw_fp_expm1.h"
#include "opmath/explog/hw_fp_ilogb.h"
#include "opmath/explog/hw_fp_ldexp.h"
#include "opmath/explog/hw_fp_log10.h"
#include "opmath/explog/hw_fp_log2.h"
#include "opmath/explog/hw_fp_loge.h"
#include "opmath/explog/hw_fp_loge1px.h"
#include "opmath/explog/hw_fp_pow.h"
#include "opmath/explog/hw_fp_powr.h"
#include "opmath/fixed/hw_fp_to_fxp.h"
#include "opmath/fixed/hw_fxp_div.h"
#include "opmath/fixed/hw_fxp_fused_multifunction.h"
#include "opmath/fixed/hw_fxp_inv_sqrt.h"
#include "opmath/fixed/hw_fxp_reciprocal.h"
#include "opmath/fixed/hw_fxp_sincospi.h"
#include "opmath/fixed/hw_fxp_sqrt.h"
#include "opmath/fixed/hw_fxp_to_fp.h"
#include "opmath/fixed/hw_ieee_to_ieee.h"
#include "opmath/fparith/hw_fp_abs.h"
#include "opmath/fparith/hw_fp_compare.h"
#include "opmath/fparith/hw_fp_compare_fused.h"
#include "opmath/fparith/hw_fp_dim.h"
#include "opmath/fparith/hw_fp_div.h"
#include "opmath/fparith/hw_fp_frac.h"
#include "opmath/fparith/hw_fp_fused_addsub.h"
#include "opmath/fparith/hw_fp_fused_minmax.h"
#include "opmath/fparith/hw_fp_fused_multifunction.h"
#include "opmath/fparith/hw_fp_inverse.h"
#include "opmath/fparith/hw_fp_inverse_sqrt.h"
#include "opmath/fparith/hw_fp_minmax.h"
#include "opmath/fparith/hw_fp_mod.h"
#include "opmath/fparith/hw_fp_rounding.h"
#include "opmath/fparith/hw_fp_sqrt.h"
#include "opmath/fparith/hw_fpc_adder_tree.h"
#include "opmath/fparith/hw_fpc_dot_product.h"
#include "opmath/fparith/hw_fpc_ieee_adder_tree.h"
#include "opmath/fparith/hw_fpc_ieee_dot_product.h"
#include "opmath/framework/hw_fp_fused_horner.h"
#include "opmath/trig/hw_fp_arccospi.h"
#include "opmath/trig/hw_fp_arccosx.h"
#include "opmath/trig/hw_fp_arcsinpi.h"
#include "opmath/trig/hw_fp_arcsinx.h"
#include "opmath/trig/hw_fp_arctan2.h"
#include "opmath/trig/hw_fp_arctanpi.h"
#include "opmath/trig/hw_fp_arctanx.h"
#include "opmath/trig/hw_fp_cospix.h"
#include "opmath/trig/hw_fp_cosx.h"
#include "opmath/trig/hw_fp_cotpix.h"
#include "opmath/trig/hw_fp_cotx.h"
#include "opmath/trig/hw_fp_hypot.h"
#include "opmath/trig/hw_fp_hypot3d.h"
#include "opmath/trig/hw_fp_sincosx.h"
#include "opmath/trig/hw_fp_sinpix.h"
#include "opmath/trig/hw_fp_sinx.h"
#include "opmath/trig/hw_fp_tanpix.h"
#include "opmath/trig/hw_fp_tanx.h"

using fsdk::Block;
using fsdk::StaticString;
using fsdk::Value;
using fsdk::ValueRefBase;

namespace {

// Turns operator blocks into units of the model: a factory reads a block's parameters into a
// FuncUnitInfo, picks a generator from the formats and the mode found there, and wrap places it in
// the model as a CMathFunc. Factories that keep state rely on the order initParam, setupParam,
// createUnit, and one factory object serves block after block, so that state has to be renewed for
// the next block. requireMathematicalFunctions declares registerMathUnitFactories as a callback,
// which walks kRegistrations and hands the pass a factory for each block type listed there.
constexpr const char* kSourceFile = "opmath/unit_factories";

// The interned value of a constant in the current Context.
ValueRefBase<const Value> named(const StaticString& constant) { return ValueRefBase<const Value>(constant); }

// Whether the block's parameter holds the constant's value.
bool holds(const Block& block, const StaticString& parameter, const StaticString& value) {
    // Both constants are resolved in the block's own context, not in the current one that named()
    // uses, so the two sides of the comparison belong together.
    return block.getParam(parameter.get(block.getContext())) == value.get(block.getContext());
}

// Null when the parameter holds something other than a number; dynamic_cast also passes a null
// pointer through as null. Callers have to test the result and supply their own default.
const fsdk::NumberValue* numberParam(const Block& block, const StaticString& parameter) {
    return dynamic_cast<const fsdk::NumberValue*>(block.getParam(parameter.get(block.getContext())).get_ptr());
}

// The block's place as shown to the user in error messages. Without a path string it is built from
// the two names: a block "b" in a model "top" gives "top/b".
std::string pathOf(const Block& block) {
    const auto* path =
        dynamic_cast<const fsdk::StringValue*>(block.getParam(fsdk::A_SIMULINK_PATH.get(block.getContext())).get_ptr());
    return path ? path->getString() : block.getModel().getName()->toString() + "/" + block.getName()->toString();
}

}  // namespace

// ------------------------------------------------------------ the base

CFuncUnit* CVarMathFuncInterface::wrap(CModel* model, const std::string& name,
                                       std::unique_ptr<DecomposeMathFunc> generator) {
    // The enable is the last input of a generator, so two operands and an enable give
    // countInputs() 3 and port 2. The count must be read here, since the release below leaves the
    // pointer null.
    const int enable = generator->countInputs() - 1;
    // release() gives the generator away to the unit, so nothing may be asked of it through the
    // unique_ptr from here on.
    auto* unit = new CMathFunc(model, name, generator.release(), true);  // the model owns the unit
    // The blocks have no enable of their own to offer, so the port is tied high and the unit runs
    // permanently enabled.
    unit->getInPort(enable).connect(model->GetVCC());
    return unit;
}

// Returns a reference to the format the info points at, not a copy, so it is good for as long as
// that object lives. CVarDivideFactory uses it for its three fixed-point formats.
const FixedPoint& CVarMathFuncInterface::portFormat(const FuncUnitInfo& info, std::size_t k) {
    // The size test comes first, so that the index is never applied past the end; the second test
    // catches a port that has an entry but no fixed-point format.
    OPMATH_REQUIRE(k < info.portFormats.size() && info.portFormats[k], "info.portFormats[k]",
                   "a fixed-point port format the block does not have");
    return *info.portFormats[k];
}

// Integer parameters are known by position alone, so k has to match the order in which the setup
// pushed them. A k past the end fails the check instead of reading beyond the vector.
int CVarMathFuncInterface::intParam(const FuncUnitInfo& info, std::size_t k) {
    OPMATH_REQUIRE(k < info.intParams.size(), "k < info.intParams.size()", "an integer parameter the block lacks");
    return info.intParams[k];
}

// Writes 1 first and 0 for faithful rounding, so a value left in info by earlier steps does not
// survive. The divide factory tests for exactly 1.
void CVarMathFuncInterface::readRounding(FuncUnitInfo& info, const Block& block) {
    info.rounding = 1;
    if (holds(block, fsdk::A_FLOAT_ROUNDING, fsdk::A_FAITHFUL_ROUNDING)) info.rounding = 0;
}

// Appends 1 unless the parameter holds A_FALSE, so any other value keeps the range reduction. As
// it appends, its index for intParam depends on what was pushed before it.
void CVarMathFuncInterface::readRangeReduction(FuncUnitInfo& info, const Block& block) {
    info.intParams.push_back(holds(block, fsdk::A_TRIG_RANGE_REDUCTION, fsdk::A_FALSE) ? 0 : 1);
}

// Collects what the blocks with both a floating-point and a fixed-point form need: the input
// interval, the method and the rounding.
void CVarMathFuncInterface::readFloatOrFixed(FuncUnitInfo& info, const Block& block) {
    info.inputInterval1To2 = holds(block, fsdk::A_MATH_INPUT_INTERVAL_1TO2, fsdk::A_TRUE);
    // The method travels in info.mode. A block without a numeric method leaves the mode as it was,
    // so a default set earlier stays in force.
    if (const fsdk::NumberValue* method = numberParam(block, fsdk::A_MATH_METHOD)) info.mode = method->toInt();
    readRounding(info, block);
}

// ------------------------------------------------------ the generators

namespace opmath {

// Specialised because this generator is built with a third argument, true. The specialisation must
// be declared before the first use that would instantiate the general template, so it cannot
// simply be moved behind the factories.
template <>
std::unique_ptr<DecomposeMathFunc> floatGenerator<DMFloatExpE>(unsigned wE, unsigned wF) {
    return std::make_unique<DMFloatExpE>(wE, wF, true);
}

// Specialised for the same reason as the exponential: a third constructor argument.
template <>
std::unique_ptr<DecomposeMathFunc> floatGenerator<DMFloatLoge>(unsigned wE, unsigned wF) {
    return std::make_unique<DMFloatLoge>(wE, wF, true);
}

// Two bits fewer than the input's fraction, capped at 10: a fraction of 8 bits gives 6, one of 12
// gives 10, and one of 20 still gives 10, which keeps the table from growing with wide inputs.
int sinCosPiTableBits(const FixedPoint& input) { return std::min(input.fraction() - 2, 10); }

// Port format 0 is the input and also sets the table size through sinCosPiTableBits; format 1 is
// passed on as it is. The selector goes to the generator unchecked, and the fused sine and cosine
// factory passes 0.
std::unique_ptr<DecomposeMathFunc> fixedSinCosPi(const fsdk::CModelGenPass::UnitFactory::FuncUnitInfo& info,
                                                 int selector) {
    // Both formats are dereferenced in the next statement, so their presence is tested together
    // here, with the size before the elements.
    OPMATH_REQUIRE(info.portFormats.size() >= 2 && info.portFormats[0] && info.portFormats[1],
                   "info.portFormats[0] && info.portFormats[1]", "a fixed-point port format the block does not have");
    return std::make_unique<DMFxPSinCosPiX>(*info.portFormats[0], *info.portFormats[1],
                                            sinCosPiTableBits(*info.portFormats[0]), selector);
}

}  // namespace opmath

// Of the info just the two widths reach the generator; mode, rounding and port formats have no
// influence on this unit.
CFuncUnit* CMultPow2Factory::createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) {
    return wrap(model, name,
                std::make_unique<DMFloatLdExp>(static_cast<int>(info.wE), static_cast<int>(info.wF), 1, 8));
}

// The four comparison blocks share this factory, so info.mode is what tells them apart here and
// must already be set for the block at hand.
CFuncUnit* CVarPrecCompareFactory::createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) {
    return wrap(model, name, std::make_unique<DMFloatCompare>(info.wE, info.wF, info.mode));
}

// The template argument decides the function at compile time: minFactory uses 0 and passes false,
// maxFactory uses 1 and passes true. info.mode is not consulted.
template <int k>
CFuncUnit* CVarPrecMinMaxFactory<k>::createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) {
    return wrap(model, name, std::make_unique<DMFloatMinMax>(info.wE, info.wF, k == 1, false));
}
// createUnit is defined in this source file, so these instantiations are what other files can link
// against. Another value of k would need its own line here.
template class CVarPrecMinMaxFactory<0>;
template class CVarPrecMinMaxFactory<1>;

// The indicator kept in m_isFloat chooses the generator. The floating-point one takes the widths
// and the rounding as a flag, true for info.rounding 1; the fixed-point one needs port formats 0,
// 1 and 2, and a missing one stops in portFormat.
CFuncUnit* CVarDivideFactory::createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) {
    if (m_isFloat) return wrap(model, name, std::make_unique<DMFloatDiv>(info.wE, info.wF, info.rounding == 1, 0));
    return wrap(model, name, std::make_unique<DMFxPDiv>(portFormat(info, 0), portFormat(info, 1), portFormat(info, 2)));
}

// The data inputs x and y by position, the select by its key.
std::pair<ValueRefBase<const Value>, int> CVarCompareCtrlFactory::portMap(int i) {
    // The empty reference is spelled out because both arms of the conditional need one common
    // type.
    return {i == 2 ? named(fsdk::A_COMPARE_PORT_SELECT) : ValueRefBase<const Value>(), -1};
}

// No mode is passed, unlike for CVarPrecCompareFactory: the choice reaches the unit as a signal,
// through the select port that portMap names at index 2.
CFuncUnit* CVarCompareCtrlFactory::createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) {
    return wrap(model, name, std::make_unique<DMFloatCompareFused>(info.wE, info.wF));
}

// Laid out as for the fused comparison, with the key of this block's own select port at index 2.
std::pair<ValueRefBase<const Value>, int> CVarMinMaxCtrlFactory::portMap(int i) {
    return {i == 2 ? named(fsdk::A_MINMAX_PORT_SELECT) : ValueRefBase<const Value>(), -1};
}

CFuncUnit* CVarMinMaxCtrlFactory::createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) {
    return wrap(model, name, std::make_unique<DMFloatFusedMinMax>(info.wE, info.wF, false));
}

namespace {

// The multi-function units' mapping: x, y, z by position, then the select
// and the operation code by their keys; the result and the flag.
std::pair<ValueRefBase<const Value>, int> multiFunctionPort(int i, const StaticString& select,
                                                            const StaticString& opcode) {
    // For example, i = 1 gives an empty reference with 0, while i = 3 gives the select's key with
    // -1. The indices 3 and 4 rest on the three operands coming first, so the order of the
    // generator's inputs must not change.
    if (i == 3) return {named(select), -1};
    if (i == 4) return {named(opcode), -1};
    return {ValueRefBase<const Value>(), 0};
}

}  // namespace

// The fixed-point and floating-point units share one layout and differ in the keys alone, so a
// change to multiFunctionPort affects both.
std::pair<ValueRefBase<const Value>, int> CVarFusedMfuncFixedFactory::portMap(int i) {
    return multiFunctionPort(i, fsdk::A_FIXED_MFUNC_PORT_S, fsdk::A_FIXED_MFUNC_PORT_OPCODE);
}

ValueRefBase<const Value> CVarFusedMfuncFixedFactory::wireMap(int i) {
    // Index 0 is the result; any other index maps to the flag, without a range check.
    return named(i == 0 ? fsdk::A_FIXED_MFUNC_WIRE_OUT : fsdk::A_FIXED_MFUNC_WIRE_FLAG);
}

CFuncUnit* CVarFusedMfuncFixedFactory::createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) {
    // This unit is described by its first integer parameter alone; if the setup pushed none,
    // intParam stops here.
    return wrap(model, name, std::make_unique<DMFxPFusedMultiFunction>(intParam(info, 0)));
}

std::pair<ValueRefBase<const Value>, int> CVarFusedMfuncFloatFactory::portMap(int i) {
    return multiFunctionPort(i, fsdk::A_FLOAT_MFUNC_PORT_S, fsdk::A_FLOAT_MFUNC_PORT_OPCODE);
}

ValueRefBase<const Value> CVarFusedMfuncFloatFactory::wireMap(int i) {
    return named(i == 0 ? fsdk::A_FLOAT_MFUNC_WIRE_OUT : fsdk::A_FLOAT_MFUNC_WIRE_FLAG);
}

// Selector 0 asks for both functions from one generator, whose two outputs wireMap then assigns.
CFuncUnit* CVarFixedSinCosFactory::createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) {
    return wrap(model, name, opmath::fixedSinCosPi(info, 0));
}

// The sine on the block's result wire and the cosine on its second one, as
// the fused floating-point block has them (the block kind has no port
// ordering of its own, and its wires in name order would put the second
// one first).
ValueRefBase<const Value> CVarFixedSinCosFactory::wireMap(int i) {
    return named(i == 0 ? fsdk::A_PRIM_WIRE_OUT : fsdk::A_PRIM_WIRE_AUX);
}

// info.mode tells the direction: 0 is fixed to floating point, 1 is floating to fixed point, and
// anything else is floating to floating point. The integer parameters change meaning with it: mode
// 0 reads none, mode 1 reads three and the last case two.
CFuncUnit* CVarCastFactory::createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) {
    // Fixed point to floating point rounds as MPFR does, ties to even.
    if (info.mode == 0) return wrap(model, name, std::make_unique<DMFxPToFP>(info.wE, info.wF, true));
    if (info.mode == 1) {
        // As the primitive converts: single and double to nearest with ties
        // away from zero, a NaN the largest value; the other formats, float
        // precisions of their layouts included, with ties to even, a NaN 0.
        return wrap(
            model, name,
            std::make_unique<DMFPToFxP>(info.wE, info.wF, intParam(info, 0), intParam(info, 1), intParam(info, 2),
                                        info.hostFloat ? 1 : 2,
                                        info.hostFloat ? DMFPToFxP::NaNResult::Largest : DMFPToFxP::NaNResult::Zero));
    }
    // wE and wF describe the input here, and the two integers the result. The casts to unsigned
    // would turn a negative value into a huge width, so both must be non-negative.
    return wrap(model, name,
                std::make_unique<DMFPIEEEToFPIEEE>(info.wE, info.wF, static_cast<unsigned>(intParam(info, 0)),
                                                   static_cast<unsigned>(intParam(info, 1))));
}

// The generator is built without widths, hence the unnamed info parameter.
CFuncUnit* CVarPrecAbsFactory::createUnit(CModel* model, const std::string& name, const FuncUnitInfo&) {
    return wrap(model, name, std::make_unique<DMFloatAbs>());
}

// One factory object serves all blocks of its kind, so the number of inputs is taken afresh from
// the ports of each block. It is set before the base runs, so that it is already right for
// anything the base calls.
template <class Internal, class Ieee>
void CVarTreeFactory<Internal, Ieee>::initParam(const Block& block, bool isFloat) {
    m_numInputs = block.port_size();
    CVarMathFuncInterface::initParam(block, isFloat);
}

template <class Internal, class Ieee>
CFuncUnit* CVarTreeFactory<Internal, Ieee>::createUnit(CModel* model, const std::string& name,
                                                       const FuncUnitInfo& info) {
    // A positive mode selects the Internal generator and is also its last argument; 0 or less
    // falls through to the Ieee generator. Both take the widths and the integer parameters 0 and 1
    // in the same order.
    if (info.mode > 0)
        return wrap(model, name,
                    std::make_unique<Internal>(info.wE, info.wF, intParam(info, 0), intParam(info, 1), info.mode));
    // The test has to be made at compile time: the branch not taken is discarded, so the dot
    // product need not have a constructor with the fifth argument. An ordinary if would have to
    // compile both calls for both types.
    if constexpr (std::is_same_v<Ieee, DMFloatFPCIEEEAdderTree>) {
        // A single or double sum is rounded into its format at every level,
        // as the add primitive computes it; the other formats, float
        // precisions of their layouts included, keep the wider exponent of
        // their partial sums, as the primitive does.
        return wrap(model, name,
                    std::make_unique<Ieee>(info.wE, info.wF, intParam(info, 0), intParam(info, 1), info.hostFloat));
    } else {
        return wrap(model, name, std::make_unique<Ieee>(info.wE, info.wF, intParam(info, 0), intParam(info, 1)));
    }
}
// The member definitions are in this source file, so the pairs used elsewhere have to be
// instantiated here. The first pair is for sums, the second for scalar products.
template class CVarTreeFactory<DMFloatFPCAdderTree, DMFloatFPCIEEEAdderTree>;
template class CVarTreeFactory<DMFloatFPCDotProduct, DMFloatFPCIEEEDotProduct>;

// ------------------------------------------------------- the polynomial

void CFusedHornerFactory::initParam(const Block& block, bool) {
    // The base is not called: the polynomial is floating point whatever
    // the indicator would say.
    m_coefficientValues.clear();
    // A block that gives no number of banks has one bank, and so no bank select. setupParam
    // compares this count with the data, which is why initParam has to run first.
    const fsdk::NumberValue* banks = numberParam(block, fsdk::A_POLYNOMIAL_BANKS);
    m_banks = banks ? banks->toInt() : 1;
}

namespace {

// Callers go on to use the pointer they have just tested, relying on this function not to return.
// The message call must therefore leave by other means, as returning from a [[noreturn]] function
// is undefined.
[[noreturn]] void unusableData(const Block& block, const std::string& why) {
    FENBA_showErrorMessage(
        "MODELGEN_BAD_PARAMETER",
        {{"block", pathOf(block)}, {"parameter", fsdk::A_POLYNOMIAL_DATA.getString()}, {"value", why}});
}

// value := the number exactly, at the precision it needs.
void setExactly(simulation::MPFR& value, const fsdk::NumberValue& number) {
    // Infinities and NaN have no scaled integer form, so they go through double. The low precision
    // the value was created with is enough, as they carry no significant digits.
    if (number.isSpecial()) {
        mpfr_set_d(value, number.toDouble(), MPFR_RNDN);  // -inf, NaN, +inf
        return;
    }
    // Holds the number as an integer, from which the precision can be counted: 0.75 as units 3 and
    // scale 2 needs two bits.
    mpz_class units;
    const int scale = number.toUpscaledMPZ(units.get_mpz_t(), true);  // number = units / 2^scale
    // The size counts the bits of the magnitude and is 1 for zero. It is raised to at least 2, so
    // units 5 gives 3 bits, and units 1 or 0 gives 2.
    const auto bits = static_cast<mpfr_prec_t>(std::max<std::size_t>(mpz_sizeinbase(units.get_mpz_t(), 2), 2));
    // mpfr_set_prec discards the old value, so it has to come before the assignment.
    mpfr_set_prec(value, std::max<mpfr_prec_t>(bits, MPFR_PREC_MIN));
    mpfr_set_z_2exp(value, units.get_mpz_t(), -scale, MPFR_RNDN);  // exact at that precision
}

}  // namespace

// Checks the coefficient data and leaves in info one vector of pointers per bank; the numbers
// themselves stay in m_coefficientValues. At the end the data must agree with the block on having
// one bank or several: two banks of data for a block with m_banks 1 end in the error.
void CFusedHornerFactory::setupParam(FuncUnitInfo& info, const Block& block) {
    const auto* data = dynamic_cast<const fsdk::TupleValue*>(
        block.getParam(fsdk::A_POLYNOMIAL_DATA.get(block.getContext())).get_ptr());
    // Also stops on an empty tuple, so that the loop below yields at least one bank.
    if (!data || data->size() == 0) unusableData(block, "(no coefficient banks)");
    for (const ValueRefBase<Value>& element : *data) {
        // A bare number in place of a bank fails this cast, so a single polynomial must still be a
        // tuple within a tuple.
        const auto* bank = dynamic_cast<const fsdk::TupleValue*>(element.get_ptr());
        if (!bank || bank->size() == 0) unusableData(block, "(a bank that is not a tuple of coefficients)");
        std::vector<mpfr_ptr> coefficients;
        for (const ValueRefBase<Value>& c : *bank) {
            const auto* number = dynamic_cast<const fsdk::NumberValue*>(c.get_ptr());
            if (!number) unusableData(block, "(a coefficient that is not a number)");
            // Pointers to earlier values are kept while the container grows, so it has to be one
            // that leaves its elements in place, as std::deque or std::list does and std::vector
            // does not. The 2 is a starting precision that setExactly replaces for finite numbers.
            setExactly(m_coefficientValues.emplace_back(2), *number);
            coefficients.push_back(m_coefficientValues.back());
        }
        // The pointers are borrowed: they hold until createUnit or the next initParam clears
        // m_coefficientValues.
        info.coefficientBanks.push_back(std::move(coefficients));
    }
    // The unit takes a bank select exactly when the block has one.
    if ((m_banks >= 2) != (info.coefficientBanks.size() >= 2))
        unusableData(block, "(" + std::to_string(info.coefficientBanks.size()) + " banks for \"" +
                                fsdk::A_POLYNOMIAL_BANKS.getString() + "\" " + std::to_string(m_banks) + ")");
}

// Works once per setupParam: the values are cleared before it returns, and the pointers left in
// info.coefficientBanks must not be followed afterwards.
CFuncUnit* CFusedHornerFactory::createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) {
    // A vector of vectors of mpfr_ptr does not convert to one of mpfr_srcptr, so the banks are
    // rebuilt. Pointers are copied here, not numbers.
    std::vector<std::vector<mpfr_srcptr>> banks;
    for (const std::vector<mpfr_ptr>& bank : info.coefficientBanks) banks.emplace_back(bank.begin(), bank.end());
    // The generator must be built before the values are cleared, since its constructor reads the
    // coefficients through these pointers.
    CFuncUnit* unit = wrap(
        model, name, std::make_unique<DMFloatFusedHorner>(banks, info.wE, info.wF, false, 32, 0, false, false, -8));
    // The generator holds its own copies now.
    m_coefficientValues.clear();
    return unit;
}

// ------------------------------------------------------ the registration

namespace {

// The factories live as long as this library is loaded, because registration hands out their
// addresses and not copies.
CVarMathFuncFactory<DMFloatArcSinX> arcSinFactory;
CVarMathFuncFactory<DMFloatArcCosX> arcCosFactory;
// The first argument is a whole factory for the floating-point form, the second the generator of
// the fixed-point form.
CVarMathFlFiFactory<CVarMathFuncRoundingFactory<DMFloatInverse>, DMFxPReciprocal> reciprocalFactory;
CVarMathFuncFactory<DMFloatExpE> expFactory;
CVarMathFuncFactory<DMFloatLoge> logFactory;
CVarTrigFuncFactory<DMFloatSinX> sinFactory;
CVarTrigFuncFactory<DMFloatCosX> cosFactory;
CVarMathFuncFactory<DMFloatTanX> tanFactory;
CVarMathFuncFactory<DMFloatArcTanX> arcTanFactory;
CVarMathFlFiFactory<CVarMathFuncFactory<DMFloatInverseSqrt>, DMFxPInvSQRT> recipSqrtFactory;
CVarMathFuncFactory<DMFloatILogB> iLogBFactory;
CFusedHornerFactory polynomialFactory;
CVarDivideFactory divideFactory;
CMultPow2Factory multPow2Factory;
CVarPrecMinMaxFactory<0> minFactory;
CVarPrecMinMaxFactory<1> maxFactory;
CVarPrecCompareFactory compareFactory;
CVarCastFactory castFactory;
CVarPrecAbsFactory absFactory;
CVarAdderTreeFactory adderTreeFactory;
CVarScalarProductFactory scalarProductFactory;
CVarMinMaxCtrlFactory minMaxCtrlFactory;
CVarCompareCtrlFactory compareCtrlFactory;
CVarFusedMfuncFixedFactory fixedMultiFunctionFactory;
CVarFusedMfuncFloatFactory floatMultiFunctionFactory;
CVarMathFuncFactory<DMFloatCotX> cotFactory;
// The number goes with the function, 1 with the sine and 2 with the cosine, so the two must be
// changed together.
CVarFlFiSinCosFactory<DMFloatSinPiX, 1> sinPiXFactory;
CVarFlFiSinCosFactory<DMFloatCosPiX, 2> cosPiXFactory;
CVarMathFuncFactory<DMFloatTanPiX> tanPiXFactory;
CVarMathFuncFactory<DMFloatCotPiX> cotPiXFactory;
CVarMathFuncFactory<DMFloatArcCosPi> arcCosPiFactory;
CVarMathFuncFactory<DMFloatArcSinPi> arcSinPiFactory;
CVarMathFuncFactory<DMFloatArcTanPi> arcTanPiFactory;
CVarMathFuncFactory<DMFloatCbrt> cubeRootFactory;
CVarMathFuncFactory<DMFloatRint> rintFactory;
CVarMathFuncFactory<DMFloatRound> roundFactory;
// The numbers count data inputs and outputs without the enable: two and one here, three and one
// for hypot3d, one and two for the fused sine and cosine.
CVarMathInOutFactory<DMFloatHypot, 2, 1> hypotFactory;
CVarMathInOutFactory<DMFloatHypot3d, 3, 1> hypot3dFactory;
CVarMathInOutFactory<DMFloatArcTan2, 2, 1> arcTan2Factory;
CVarMathInOutFactory<DMFloatDim, 2, 1> dimFactory;
CVarMathInOutFactory<DMFloatSinCosX, 1, 2> sinCosFusedFactory;
CVarFixedSinCosFactory sinCosPiXFusedFactory;
CVarPrecIn2Out2RoundFactory<DMFloatFusedAddSub> addSubFusedFactory(true);
CVarMathFuncFactory<DMFloatFloor> floorFactory;
CVarMathFuncFactory<DMFloatCeil> ceilFactory;
CVarMathInOutFactory<DMFloatMod, 2, 1> modFactory;
CVarMathFlFiFactory<CVarMathFuncRoundingFactory<DMFloatSqrt>, DMFxPSQRT> sqrtFactory;
CVarMathInOutFactory<DMFloatMagMin, 2, 1> magMinFactory;
CVarMathInOutFactory<DMFloatMagMax, 2, 1> magMaxFactory;
CVarMathFuncFactory<DMFloatExp2> exp2Factory;
CVarMathFuncFactory<DMFloatExp10> exp10Factory;
CVarMathFuncFactory<DMFloatLog2> log2Factory;
CVarMathFuncFactory<DMFloatLog10> log10Factory;
CVarMathFuncFactory<DMFloatExpEM1> expm1Factory;
CVarMathFuncFactory<DMFloatLoge1px> log1pFactory;
CVarMathInOutFactory<DMFloatPow, 2, 1> powFactory;
CVarMathInOutFactory<DMFloatPowr, 2, 1> powrFactory;
CVarMathFuncFactory<DMFloatFrac> fracFactory;

// A row refers to its block type and factory and owns neither, so both must outlive the table. The
// constant is kept unresolved, as its value depends on the context that is current at
// registration.
struct Registration {
    const StaticString& blockType;
    // A reference member stays mutable in a const row, which lets the pass receive a non-const
    // pointer.
    fsdk::CModelGenPass::UnitFactory& factory;
    bool preferNative;  // a native builder, where there is one, builds fixed-point blocks
};

// In registration order; the four comparisons share one factory.
const Registration kRegistrations[] = {
    {fsdk::A_ASIN_BLOCK, arcSinFactory, false},
    {fsdk::A_ACOS_BLOCK, arcCosFactory, false},
    {fsdk::A_RECIPROCAL_BLOCK, reciprocalFactory, false},
    {fsdk::A_EXP_BLOCK, expFactory, false},
    {fsdk::A_LOG_BLOCK, logFactory, false},
    {fsdk::A_SIN_BLOCK, sinFactory, false},
    {fsdk::A_COS_BLOCK, cosFactory, false},
    {fsdk::A_TAN_BLOCK, tanFactory, false},
    {fsdk::A_ATAN_BLOCK, arcTanFactory, false},
    {fsdk::A_RECIP_SQRT_BLOCK, recipSqrtFactory, false},
    {fsdk::A_ILOGB_BLOCK, iLogBFactory, false},
    {fsdk::A_POLYNOMIAL_BLOCK, polynomialFactory, false},
    {fsdk::A_DIVIDE_BLOCK, divideFactory, true},
    {fsdk::A_MULT_POW2_BLOCK, multPow2Factory, false},
    {fsdk::A_MIN_BLOCK, minFactory, true},
    {fsdk::A_MAX_BLOCK, maxFactory, true},
    {fsdk::A_CMP_LT_BLOCK, compareFactory, true},
    {fsdk::A_CMP_GE_BLOCK, compareFactory, true},
    {fsdk::A_CMP_EQ_BLOCK, compareFactory, true},
    {fsdk::A_CMP_NE_BLOCK, compareFactory, true},
    {fsdk::A_CAST_BLOCK, castFactory, true},
    {fsdk::A_ABS_BLOCK, absFactory, true},
    {fsdk::A_ADD_BLOCK, adderTreeFactory, true},
    {fsdk::A_SCALAR_PRODUCT_BLOCK, scalarProductFactory, true},
    {fsdk::A_MINMAX_BLOCK, minMaxCtrlFactory, true},
    {fsdk::A_COMPARECTRL_BLOCK, compareCtrlFactory, true},
    {fsdk::A_FIXED_MFUNC_BLOCK, fixedMultiFunctionFactory, true},
    {fsdk::A_FLOAT_MFUNC_BLOCK, floatMultiFunctionFactory, true},
    {fsdk::A_COT_BLOCK, cotFactory, false},
    {fsdk::A_SINPIX_BLOCK, sinPiXFactory, false},
    {fsdk::A_COSPIX_BLOCK, cosPiXFactory, false},
    {fsdk::A_TANPIX_BLOCK, tanPiXFactory, false},
    {fsdk::A_COTPIX_BLOCK, cotPiXFactory, false},
    {fsdk::A_ARCCOSPI_BLOCK, arcCosPiFactory, false},
    {fsdk::A_ARCSINPI_BLOCK, arcSinPiFactory, false},
    {fsdk::A_ARCTANPI_BLOCK, arcTanPiFactory, false},
    {fsdk::A_CUBEROOT_BLOCK, cubeRootFactory, false},
    {fsdk::A_RINT_BLOCK, rintFactory, false},
    {fsdk::A_ROUND_BLOCK, roundFactory, false},
    {fsdk::A_HYPOT_BLOCK, hypotFactory, false},
    {fsdk::A_HYPOT3D_BLOCK, hypot3dFactory, false},
    {fsdk::A_ARCTAN2_BLOCK, arcTan2Factory, false},
    {fsdk::A_DIM_BLOCK, dimFactory, false},
    {fsdk::A_SINCOSFUSED_BLOCK, sinCosFusedFactory, false},
    {fsdk::A_SINCOSPIXFUSED_BLOCK, sinCosPiXFusedFactory, false},
    {fsdk::A_ADDSUBFUSED_BLOCK, addSubFusedFactory, false},
    {fsdk::A_FLOOR_BLOCK, floorFactory, false},
    {fsdk::A_CEIL_BLOCK, ceilFactory, false},
    {fsdk::A_MOD_BLOCK, modFactory, false},
    {fsdk::A_SQRT_BLOCK, sqrtFactory, false},
    {fsdk::A_MAGMIN_BLOCK, magMinFactory, false},
    {fsdk::A_MAGMAX_BLOCK, magMaxFactory, false},
    {fsdk::A_EXP2_BLOCK, exp2Factory, false},
    {fsdk::A_EXP10_BLOCK, exp10Factory, false},
    {fsdk::A_LOG2_BLOCK, log2Factory, false},
    {fsdk::A_LOG10_BLOCK, log10Factory, false},
    {fsdk::A_EXPM1_BLOCK, expm1Factory, false},
    {fsdk::A_LOG1P_BLOCK, log1pFactory, false},
    {fsdk::A_POW_BLOCK, powFactory, false},
    {fsdk::A_POWR_BLOCK, powrFactory, false},
    {fsdk::A_FRAC_BLOCK, fracFactory, false},
};

// named() resolves the block types in the current context, so the context of the pass must be the
// current one when this runs. A new factory has no effect until it has a row in the table.
void registerMathUnitFactories(fsdk::CModelGenPass* pass) {
    for (const Registration& r : kRegistrations) pass->setUnitFactory(named(r.blockType), &r.factory, r.preferNative);
}

}  // namespace

// The static inside is constructed by the first call and later calls do nothing, so this may be
// called repeatedly. Its destructor runs when the library goes, which ends the declaration.
void requireMathematicalFunctions() {
    // Declared while this library is loaded: a host that unloads a MEX
    // module unloads the libraries only it loaded, and the passes of a later
    // run must not call into the unloaded code.
    static const fsdk::CModelGenPass::ScopedConfigCallBack declared(registerMathUnitFactories);
}
