// The base-2 logarithm log2 x.
#include "opmath/explog/hw_fp_log2.h"

#include "explog/log_steps.h"
#include "framework/check.h"

namespace {

// Builds the base-2 logarithm on the same shared steps as the other bases, with a LogSpec that
// makes the exponent's contribution an integer. decompose validates the format before taking the
// operand, runs logDatapath and drives the output from its class and fields; Function is the MPFR
// reference.
constexpr const char* kSourceFile = "opmath/hw_fp_log2";

}  // namespace

DMFUniqueId DMFloatLog2::m_classId;

// Both banks use the same parameter choice, so they differ in the function tabulated and not in
// the selection rule.
TabGenParams DMFloatLog2::getTableParamsCase1(int wF) { return opmath::selectPlusTwoTableParams(wF); }

TabGenParams DMFloatLog2::getTableParamsCase2(int wF) { return opmath::selectPlusTwoTableParams(wF); }

void DMFloatLog2::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                           std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    mpfr_log2(result.mpfr(), in[0].mpfr(), roundings[0]);
    out.push_back(std::move(result));
}

bool DMFloatLog2::decompose(CMathFunc* unit) {
    using namespace opmath::explog;
    if (!floatingPointInput(unit)) OPMATH_FAIL("DMFloatLog2: supported input formats are IEEE and FPLib");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatLog2");
    requireLogRange(unit, kSourceFile, "DMFloatLog2", 1);
    const Operand s = takeOperand(unit, true);
    m_wE = static_cast<unsigned>(s.wE);
    m_wF = static_cast<unsigned>(s.wF);
    // For x = 2^E m, log2 x = E + log2 m, so E needs no multiplication by an irrational constant:
    // x = 12 = 2^3 * 1.5 gives 3 + 0.58496. The two cache names differ from those of the other
    // bases, which keeps their table contents apart.
    const LogSpec spec{LogSpec::Term::Integer,
                       LogSpec::Cut::Unsigned,
                       true,
                       getTableParamsCase1(s.wF),
                       getTableParamsCase2(s.wF),
                       "log21pxo2x.cache",
                       "log21pxo2oxm1.cache",
                       {"log2TabGen", "log2PolyEval", "log2PolyEvalOut"}};
    const LogResult r = logDatapath(s, s.expX, s.fracX, s.exc.normal, spec);
    driveResult(unit, s, r.cls.code, r.cls.sign, r.fields.exponent, r.fields.fraction, "RLog2", "log2R");
    return true;
}
