// The square root.
#include "opmath/fparith/hw_fp_sqrt.h"

#include <memory>

#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "framework/builder_support.h"
#include "framework/check.h"
#include "framework/frame.h"
#include "framework/subnormals.h"
#include "framework/table_polynomial.h"
#include "opmath/framework/builder_fp.h"
#include "opmath/framework/hw_fxp_table_generator.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fp_sqrt";

// Bank 0 serves even unbiased exponents, bank 1 odd ones.
constexpr const char* kEvenBank = "sqrt1pxo2.cache";
constexpr const char* kOddBank = "sqrt2p2xo2.cache";

// The result's class for each index (sign, NaN result, +infinity, zero),
// the sign most significant: 0 zero, 1 computed, 2 infinity, 3 NaN.
constexpr const char* kResultClasses = "1 0 2 0 3 0 2 0 3 0 3 3 3 3 3 3";

}  // namespace

DMFUniqueId DMFloatSqrt::m_classId;

DMFloatSqrt::DMFloatSqrt(unsigned wE, unsigned wF, bool correctRounding)
    : m_wE(wE), m_wF(wF), m_correctRounding(correctRounding) {}

TabGenParams DMFloatSqrt::getTableParams(int wF) { return opmath::selectGuardedTableParams(wF, 1); }

TabGenParams DMFloatSqrt::getTableParamsCR(int wF) { return opmath::selectGuardedTableParams(wF, 2); }

void DMFloatSqrt::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                           std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    const int ternary = mpfr_sqrt(result.mpfr(), in[0].mpfr(), roundings[0]);
    opmath::subnormalizeReference(*this, result.mpfr(), ternary, roundings[0]);
    out.push_back(std::move(result));
}

bool DMFloatSqrt::decompose(CMathFunc* unit) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    // Only IEEE ports are accepted, so subnormal support needs no check of
    // its own.
    if (!portX.isIEEE()) OPMATH_FAIL("DMFloatSqrt: input format unsupported");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatSqrt");
    const bool subnormals = opmath::subnormalSupport(unit);
    const int wE = portX.getWE(), wF = portX.getWF();
    m_wE = static_cast<unsigned>(wE);
    m_wF = static_cast<unsigned>(wF);
    CModel* model = unit->getModel();
    const std::string& base = unit->GetName();
    Signal* x = buildFPSignal(true, wE, wF, portX.disconnectAndGetOldNet(), "x", base);
    Signal* en = new Signal(Boolean(), unit->getInPort(1).disconnectAndGetOldNet(), "enableSignal", base);
    const auto cst = [&](int width, SINT value, const char* name) {
        return constant(model, Unsigned(width), value, name, base);
    };
    const SINT bias = (SINT{1} << (wE - 1)) - 1;

    Signal* expX = range(x, wE + wF - 1, wF, Unsigned(wE), "expX");
    Signal* signX = of(x, wE + wF, "signX");
    const _ExceptionSignals exc = getExceptions(x, en, !subnormals, false);

    // The mantissa 1.fracX and the biased exponent E of x, a subnormal x
    // shifted up to its leading one.
    Signal* fracX;
    Signal* E;
    Signal* excXSubnorm = nullptr;
    if (subnormals) {
        Signal* classified = Or({exc.zero, exc.normal, exc.infinity, exc.nan}, en, "xNotSubnormal");
        excXSubnorm = inv(classified, en, "excXSubnorm");
        Signal* tmpFracX = range(x, wF - 1, 0, Unsigned(wF), "tmpFracX");
        Signal* oFracX = conc(inv(excXSubnorm, en), tmpFracX, "oFracX", Unsigned(wF + 1));
        Signal* lzx = lzc(oFracX, en, "lzx");
        Signal* aligX = leftShift(oFracX, lzx, wF + 1, en, "aligX");
        fracX = range(aligX, wF - 1, 0, Fraction(wF), "fracX");
        E = sub(add(expX, excXSubnorm, en, "expXPostSubnormPostSubnormOffset"), lzx, en, "expXPostSubnorm");
    } else {
        fracX = range(x, wF - 1, 0, Fraction(wF), "fracX");
        E = expX;
    }

    // The halved exponent: (E + bias) / 2 for an even unbiased exponent,
    // (E + bias - 1) / 2 for an odd one (bias is odd, so E is even then).
    Signal* expREven = range(add(E, cst(wE, bias, "sBias"), en, "expEvenSig"), wE, 1, Unsigned(wE), "expREven");
    Signal* expROdd = range(add(E, cst(wE, bias - 1, "sBiasM1"), en, "expOddSig"), wE, 1, Unsigned(wE), "expROdd");
    Signal* expOddSelect = inv(of(E, 0, "expX0PS"), en, "expOddSelect");
    Signal* expRMux = mux(expREven, expROdd, expOddSelect, en, "expRMux");

    // sqrt(1 + t) / 2 or sqrt(2 + 2t) / 2 from the table of both banks, the
    // parity as the top address bit.
    const TabGenParams p = m_correctRounding ? getTableParamsCR(wF) : getTableParams(wF);
    const opmath::CoefficientTable table = opmath::coefficientTable(
        model, std::make_unique<DMFxPTableGenerator>(model->getOptions(), p.wIn, p.wOut, p.degree, kEvenBank, kOddBank),
        [&](int a) {
            OPMATH_REQUIRE(a <= wF, "a <= wF", "DMFloatSqrt: the fraction is narrower than the table's address");
            Signal* fracXAddr = range(fracX, wF - 1, wF - a + 1, Unsigned(a - 1), "fracXAddr");
            return conc(expOddSelect, fracXAddr, "addrTable");
        },
        en->net(), "sqrtTableGenerator");
    const int a = table.addressBits;
    Signal* argument = range(fracX, wF - a, 0, FixedPoint::get(wF - a + 1, wF, false));
    Signal* O = opmath::evaluatePolynomial(argument, table, en->net(), "sqrtPolynomialEvaluator", "polyEvaluatorOut",
                                           argument->basename());
    const int F = O->fxp()->fraction();

    // O is half the root's mantissa; its bit F is set only when it reaches 1.
    Signal* fracR;
    Signal* expInc;
    if (!m_correctRounding) {
        fracR = range(O, F - 2, F - wF - 1, Unsigned(wF), "fracRPostProcessings");
        expInc = of(O, F, "expInc");
    } else {
        // The candidate r of wF + 1 fraction bits is raised by one unit of
        // its last place when r^2 lies below the mantissa (below twice it
        // for an odd exponent); dropping the last bit then rounds to
        // nearest. The parity, not r^2 >= 2, picks the mantissa's double:
        // a candidate just below sqrt(2) belongs to an odd exponent all the
        // same.
        Signal* fracRPreCR = range(O, F - 2, F - wF - 2, Fraction(wF + 1), "fracRPreCR");
        Signal* r = add(one(model, base), fracRPreCR, en, "fracPaddingOne");
        Signal* squared = mult(r, r, en, "squaredResult");
        Signal* m = add(one(model, base), fracX, en, "oFracX");
        Signal* twoM = reinterpret(rangeSE(m, FixedPoint::get(wF + 2, wF + 1, false), en, "oFracXZ", true, false),
                                   FixedPoint::get(wF + 2, wF, false), "oFracXZSL1");
        Signal* mExt = rangeSE(m, FixedPoint::get(wF + 2, wF, false), en, "oFracXSignExt", true, false);
        Signal* target = mux(mExt, twoM, expOddSelect, en, "normalizedXForComp");
        Signal* below = inv(compareGTE(squared, target, en, "squaredResultGTEIn"), en, "pLTOne");
        Signal* ulpR = reinterpret(below, FixedPoint::get(1, wF + 1, false), "fxpSqrtResUlp");
        Signal* updated = add(fracRPreCR, ulpR, en, "fxpSqrtResPostUpdateE");
        Signal* carry = rangeS(updated, FixedPoint::get(1, 0, false), "expUpdateCRU", false);
        Signal* reachedOne = of(O, F, "expIncPEOnly");
        Signal* carryOnly = And(inv(reachedOne, en), carry, en, "fracPENotOneAndCRRoundsExp");
        expInc = Or(reachedOne, carryOnly, en, "expInc");
        fracR = reinterpret(rangeS(updated, Fraction(wF), "fracRPostProcessing", false), Unsigned(wF));
    }
    Signal* expRR = range(add(expRMux, expInc, en, "expR"), wE - 1, 0, Unsigned(wE), "expRR");

    // Result classes.
    Signal* inInfAndNotNeg = And(exc.infinity, inv(signX, en), en, "inInfAndNotNeg");
    Signal* finite = subnormals ? Or(exc.normal, excXSubnorm, en, "excXRegOrSubnorm") : exc.normal;
    Signal* minReg = And(finite, signX, en, "minReg");
    Signal* minInf = And(exc.infinity, signX, en, "minInf");
    Signal* excRNaN = Or({exc.nan, minInf, minReg}, en, "excRNaN");
    Signal* fracSelIn = conc(signX, excRNaN, inInfAndNotNeg, exc.zero, "fracSelIn");
    Signal* fracSel = muxSelectEnc(fracSelIn, kResultClasses, Unsigned(2), en, "fracSel");

    Signal* allOnes = cst(wE, (SINT{1} << wE) - 1, "AllOnesExp");
    Signal* expRPostExc = mux(cst(wE, 0, "expAllZeros"), expRR, allOnes, allOnes, fracSel, en, "expRPostExc");
    Signal* fracRPostExc =
        mux(cst(wF, 0, "fracZero"), fracR, cst(wF, 0, "fracInf"), cst(wF, 1, "fracNaN"), fracSel, en, "fracRPostExc");
    Signal* negZero = And(exc.zero, signX, en, "negZero");
    Signal* R = conc(negZero, expRPostExc, fracRPostExc, "RSqrt");
    opmath::driveOutput(unit, 0, R, "sqrtR")->getOutPort(CBitSelect::O_DATA0).setIEEE(wE, wF);
    return true;
}

// --- The builder.

Signal* fpSqrt(Signal* x, Signal* en, std::string name, bool correctRounding) {
    OPMATH_BUILDER_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                           "fpSqrt: The input signals must have floating-point semantics");
    const int e = x->fp()->exp(), f = x->fp()->frac();
    return opmath::ieeeUnaryUnit(x, en, name, "fpSqrt",
                                 std::make_unique<DMFloatSqrt>(opmath::widthOf(e), opmath::widthOf(f), correctRounding),
                                 f);
}
