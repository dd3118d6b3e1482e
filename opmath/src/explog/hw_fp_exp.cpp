// The exponential e^x.
#include "opmath/explog/hw_fp_exp.h"

#include "explog/exp_hardfp.h"
#include "explog/exp_reduction.h"
#include "framework/check.h"
#include "framework/hard_fp.h"
#include "framework/subnormals.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fp_exp";

using opmath::explog::Fields;
using opmath::explog::Operand;

// The general datapath: the class code and the fields of 2^E (2 p).
struct General {
    Signal* code;
    Fields fields;
};

General generalDatapath(const Operand& s) {
    using namespace opmath::explog;
    const Alignment a = alignmentShift(s, "");
    Signal* m = signedSignificand(s, s.signX, "fxpInPreAlign");
    const LogConstants constants = logConstants(Base::E, s.wF);
    Signal* E = integerPart(s, m, constants.inverse, a, "xTimesOOlog2");
    Signal* X = alignedOperand(s, m, alignmentShift(s, "_X"));
    Signal* yExt = reducedArgument(s, X, E, constants.log, "eRndXlog2");
    Signal* t = reducedFraction(s, yExt, 1);
    Signal* p = tablePolynomial(s, t, DMFloatExpE::getTableParamsCase1(s.wF), "eatxo2.cache", "expTabGen",
                                "exp10PolyEval", "exp10PolyEvalOut");

    // p = e^y / 2: 2p's fraction, and one more in the exponent where p
    // reached 1.
    const Mantissa twoP = mantissaOfTwice(s, p, s.wF, Unsigned(s.wF));
    Signal* eR = biasedExponent(s, E, twoP.inc);
    Signal* fracR = twoP.fraction;
    Signal* expUdf = compareLTE(eR, zero(s.model, s.base), s.en, "expUdf");
    Signal* expOvf = compareGTE(eR, s.cst(s.wE, (SINT{1} << s.wE) - 1, "expWEOutAllO"), s.en, "expOvf");
    Signal* expR = range(eR, s.wE - 1, 0, Unsigned(s.wE), "expR");
    return {exponentialClass(s, a.overflow, expUdf, expOvf), {expR, fracR}};
}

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
    const bool subnormals = opmath::subnormalSupport(unit);
    const bool ieee = unit->getInPort(0).isIEEE();
    OPMATH_REQUIRE(!subnormals || ieee, "!subnormals || (subnormals && portX.isIEEE())",
                   "Floating-point exponential requires IEEE-754 formats on ports in order to support subnormal "
                   "handling.");
    const bool hard = opmath::hardFloatingPointCells(unit);
    const Operand s = takeOperand(unit, !subnormals);
    m_wE = static_cast<unsigned>(s.wE);
    m_wF = static_cast<unsigned>(s.wF);
    if (hard) {
        const HardResult r = hardExponential(s);
        driveResult(unit, s, r.code, zero(s.model, s.base), r.fields.exponent, r.fields.fraction, "finalResult",
                    "expER");
        return true;
    }
    const General g = generalDatapath(s);
    // |x| < 2^-(wF + 1) gives 1, e^0 exactly: the datapath would give
    // 2^-1 2p(y) for the E = -1 that a tiny negative x aligns to.
    const Fields fields = exactOneWhen(s, tinyOperand(s, 0), g.fields);
    driveResult(unit, s, g.code, s.cst(1, 0, "z"), fields.exponent, fields.fraction, "RExpE", "expER");
    return true;
}
