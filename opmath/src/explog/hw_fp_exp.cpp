// The exponential e^x.
#include "opmath/explog/hw_fp_exp.h"

#include "explog/exp_hardfp.h"
#include "explog/exp_reduction.h"
#include "framework/check.h"
#include "framework/hard_fp.h"
#include "framework/subnormals.h"

namespace {

// Builds e^x, either on the hard floating-point path or through a table-and-polynomial datapath,
// and gives the MPFR reference value. decompose checks the input format, settles subnormal support
// and the hard-cell choice from the unit, then takes the operand once for whichever path follows.
// Both paths hand a class code, an exponent and a fraction to the same result driver.
constexpr const char* kSourceFile = "opmath/hw_fp_exp";

}  // namespace

DMFUniqueId DMFloatExpE::m_classId;

DMFloatExpE::DMFloatExpE(unsigned wE, unsigned wF, bool flag) : m_wE(wE), m_wF(wF), m_flag(flag) {}

TabGenParams DMFloatExpE::getTableParamsCase1(int wF) { return opmath::selectGuardedTableParams(wF, 1); }

TabGenParams DMFloatExpE::getTableParamsCase2(int wF) {
    return opmath::selectTableParams(opmath::TableSelector::D, wF);
}

void DMFloatExpE::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                           std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    mpfr_exp(result.mpfr(), in[0].mpfr(), roundings[0]);
    out.push_back(std::move(result));
}

bool DMFloatExpE::decompose(CMathFunc* unit) {
    using namespace opmath::explog;
    if (!floatingPointInput(unit)) OPMATH_FAIL("DMFloatExpE: supported input formats are IEEE and FPLib");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatExpE");
    const bool subnormals = opmath::subnormalSupport(unit);
    const bool ieee = unit->getInPort(0).isIEEE();
    OPMATH_REQUIRE(!subnormals || ieee, "!subnormals || (subnormals && portX.isIEEE())",
                   "Floating-point exponential requires IEEE-754 formats on ports in order to support subnormal "
                   "handling.");
    const bool hard = opmath::hardFloatingPointCells(unit);
    // The second argument depends on subnormals, so the support test must come before the operand
    // is taken. The widths stored next are the operand's and replace those given to the
    // constructor.
    const Operand s = takeOperand(unit, !subnormals);
    m_wE = static_cast<unsigned>(s.wE);
    m_wF = static_cast<unsigned>(s.wF);
    if (hard) {
        const HardResult r = hardExponential(s);
        // e^x is never negative, so the sign is a constant 0 here as on the other path.
        driveResult(unit, s, r.code, zero(s.model, s.base), r.fields.exponent, r.fields.fraction, "finalResult",
                    "expER");
        return true;
    }
    const ExpResult g = expDatapath(s, getTableParamsCase1(s.wF), {"expTabGen", "exp10PolyEval", "exp10PolyEvalOut"});
    driveResult(unit, s, g.code, s.cst(1, 0, "z"), g.fields.exponent, g.fields.fraction, "RExpE", "expER");
    return true;
}
