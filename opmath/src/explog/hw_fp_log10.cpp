// The base-10 logarithm log10 x.
#include "opmath/explog/hw_fp_log10.h"

#include "explog/log_steps.h"
#include "framework/check.h"

namespace {

// Builds the base-10 logarithm from the logarithm steps shared with the other bases. decompose
// checks the format, takes the operand, describes base 10 in a LogSpec and hands both to
// logDatapath, whose class, sign, exponent and fraction drive the output. Function is the MPFR
// reference.
constexpr const char* kSourceFile = "opmath/hw_fp_log10";

}  // namespace

DMFUniqueId DMFloatLog10::m_classId;

TabGenParams DMFloatLog10::getTableParamsCase1(int wF) {
    return opmath::selectTableParams(opmath::TableSelector::F, wF);
}

TabGenParams DMFloatLog10::getTableParamsCase2(int wF) {
    return opmath::selectTableParams(opmath::TableSelector::D, wF);
}

void DMFloatLog10::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                            std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    // MPFR returns NaN for negative x and -infinity for either zero, so the special cases need no
    // code here.
    mpfr_log10(result.mpfr(), in[0].mpfr(), roundings[0]);
    out.push_back(std::move(result));
}

bool DMFloatLog10::decompose(CMathFunc* unit) {
    using namespace opmath::explog;
    if (!floatingPointInput(unit)) OPMATH_FAIL("DMFloatLog10: supported input formats are IEEE and FPLib");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatLog10");
    requireLogRange(unit, kSourceFile, "DMFloatLog10", 2);
    const Operand s = takeOperand(unit, true);
    // The widths found on the unit replace those held by the object.
    m_wE = static_cast<unsigned>(s.wE);
    m_wF = static_cast<unsigned>(s.wF);
    // The identity is log10 x = E log10 2 + log10 m for x = 2^E m: 1000 = 2^9 * 1.953125 gives
    // 2.70927 + 0.29073 = 3. The initialisers are positional, so their order must follow LogSpec's
    // members.
    const LogSpec spec{LogSpec::Term::Log10Of2,
                       LogSpec::Cut::Half,
                       false,
                       getTableParamsCase1(s.wF),
                       getTableParamsCase2(s.wF),
                       "tlog101pxox.cache",
                       "tlog101pxo2ox.cache",
                       {"log10TabGen", "log10PolyEval", "log10PolyEvalOut"}};
    const LogResult r = logDatapath(s, s.expX, s.fracX, s.exc.normal, spec);
    driveResult(unit, s, r.cls.code, r.cls.sign, r.fields.exponent, r.fields.fraction, "RLn", "log10R");
    return true;
}
