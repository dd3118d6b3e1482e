// pow(x, y).
#include "opmath/explog/hw_fp_pow.h"

#include <vector>

#include "explog/pow_datapath.h"
#include "framework/check.h"

namespace {

// Builds pow(x, y) by letting powDatapath compute on the magnitude of x and settling everything
// else around it. integerTest decides whether y is an integer and an odd one, compareWithOne
// places |x| against 1, and decompose combines these with the operands' classes into zero,
// infinity, NaN and exact-one conditions. The sign is formed separately and is set for odd integer
// powers of negative x. Function is the MPFR reference.
constexpr const char* kSourceFile = "opmath/hw_fp_pow";

using opmath::explog::Operand;
using opmath::explog::PowOperands;

// Whether y is an integer, and an odd one, from its fraction bits below
// weight 1 and the bit of weight 1 (k = expY - bias).
struct IntegerTest {
    // Zero y and every exponent field from bias + wF up count as integers too, so cases meant for
    // finite y also ask for Y.normal.
    Signal* yIsInt;
    Signal* yIsOddInt;
};

IntegerTest integerTest(const PowOperands& in, Signal* oFracY) {
    const Operand& s = in.x;
    const int wE = s.wE, wF = s.wF;
    Signal* en = s.en;
    std::vector<SINT> masks, parities;
    // Entry k keeps the fraction bits below weight 1. With wF = 4, y = 6.5 = 1.1010 * 2^2 has mask
    // 0011, which leaves 0010, so it is no integer; y = 6 = 1.1000 * 2^2 leaves 0.
    for (int i = 0; i < wF; ++i) masks.push_back(((SINT{1} << wF) - 1) >> i);
    // Entry k picks the bit of weight 1, with the leading one included so that y = 1 tests as odd.
    // With wF = 4 and k = 2 it is 00100: y = 5 = 10100 hits it, y = 6 = 11000 does not. k = wF has
    // an entry because the last fraction bit then has weight 1.
    for (int i = 0; i <= wF; ++i) parities.push_back((SINT{1} << wF) >> i);
    Signal* cstBias = s.cst(wE, s.bias, "cstBias");
    Signal* cstBiasPWF = s.cst(wE, s.bias + wF, "cstBiasPWF");
    Signal* z = s.cst(1, 0, "z");
    Signal* expYMBias = sub(in.expY, cstBias, en, "expYMBias");
    Signal* expIsGTEWF = compareGTE(in.expY, cstBiasPWF, en, "expIsGTEWF");
    Signal* expIsGTWF = compareGT(in.expY, cstBiasPWF, en, "expIsGTWF");
    Signal* expIsGTZ = compareGTE(in.expY, cstBias, en, "expIsGTZ");
    const int b = static_cast<int>(simulation::bitsForAddr(wF + 1));
    // The address wraps for k outside the tables, so their outputs count only together with the
    // exponent comparisons below.
    Signal* address = range(expYMBias, b - 1, 0, Unsigned(b), "expYMBiasRed");
    Signal* maskTable = table(address, masks, Unsigned(wF), en, "maskTable", true);
    Signal* fracYPostMask = And(maskTable, reinterpret(in.fracY, Unsigned(wF)), en, "fracYPostMask");
    Signal* someFraction = compareGT(fracYPostMask, z, en, "yHasSomeFracBits");
    Signal* noFraction = And(expIsGTZ, inv(someFraction, en), en, "expIsGTZAndNoFracBits");
    Signal* yIsInt = Or({in.excY.zero, expIsGTEWF, noFraction}, en, "yIsInt");
    Signal* parityTable = table(address, parities, Unsigned(wF + 1), en, "maskTableParity", true);
    Signal* oddBit = And(parityTable, reinterpret(oFracY, Unsigned(wF + 1)), en, "oFracYPostMask");
    Signal* odd = compareGT(oddBit, z, en, "intYHasOddItPart");
    Signal* zeroOrBigEven = Or(in.excY.zero, expIsGTWF, en, "notZeroOrBigEven");
    // Above k = wF the bit of weight 1 lies beyond the fraction, so y is even.
    return {yIsInt, And({yIsInt, inv(zeroOrBigEven, en), odd}, en, "yIsOddInt")};
}

}  // namespace

DMFUniqueId DMFloatPow::m_classId;

TabGenParams DMFloatPow::getTableParamsCase1Log(int wF) { return opmath::explog::powLogBank0(wF); }
TabGenParams DMFloatPow::getTableParamsCase2Log(int wF) { return opmath::explog::powLogBank1(wF); }
TabGenParams DMFloatPow::getTableParamsExp(int a) { return opmath::explog::powExp(a); }

void DMFloatPow::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                          std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    mpfr_pow(result.mpfr(), in[0].mpfr(), in[1].mpfr(), roundings[0]);
    out.push_back(std::move(result));
}

bool DMFloatPow::decompose(CMathFunc* unit) {
    using namespace opmath::explog;
    const PowOperands in = takePowOperands(unit, kSourceFile, "DMFloatPow: supported input formats are IEEE and FPLib");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatPow");
    const Operand& s = in.x;
    m_wE = static_cast<unsigned>(s.wE);
    m_wF = static_cast<unsigned>(s.wF);
    const int wE = s.wE, wF = s.wF;
    Signal* en = s.en;
    Signal* oFracY = addLeadingOne(in.fracY, "oFracY");
    const IntegerTest yInt = integerTest(in, oFracY);
    const PowResult r = powDatapath(in, oFracY, false);

    const _ExceptionSignals& X = s.exc;
    const _ExceptionSignals& Y = in.excY;
    Signal* sX = s.signX;
    Signal* sY = in.signY;
    const PowCompare one = compareWithOne(in, r);
    Signal* nsX = one.positiveX;
    Signal* nsY = one.positiveY;
    Signal* xLTOneAbs = one.below;
    Signal* xGTOneAbs = one.above;
    Signal* notOne = one.notOne;
    Signal* cstOneFPExpFrac = one.onePattern;
    // The cut keeps sign, exponent and fraction, the width of the patterns of 1 and -1 it is
    // compared with.
    Signal* xFPPart = range(s.x, wE + wF, 0, Unsigned(wE + wF + 1), "xFPPart");
    Signal* excXM1 = compareEQ(xFPPart, conc(s.cst(1, 1, "o"), cstOneFPExpFrac, "CstM1"), en, "excXM1");
    Signal* excX1 = compareEQ(xFPPart, conc(s.cst(1, 0, "z"), cstOneFPExpFrac, "Cst1"), en, "excX1");
    Signal* excXRI = Or(X.normal, X.infinity, en, "excXRI");
    Signal* excYRI = Or(Y.normal, Y.infinity, en, "excYRI");
    Signal* notOvfI = one.notOvfI;
    Signal* positiveProduct = inv(r.signProd, en, "signProdInv");

    // The datapath's results: a positive x, or a negative one other than -1
    // with an integer y; |x| = 1 is 1 whatever its logarithm came out as.
    Signal* computed = Or(And({inv(excXM1, en), X.normal, sX, Y.normal, yInt.yIsInt}, en, "excRZeroSubCon11"),
                          And({X.normal, nsX, Y.normal}, en, "excRZeroSubCon10"), en, "excRZeroSubCon1");
    // Zero comes from 0^y with y > 0, infinity to a negative power, |x| < 1 to +infinity, |x| > 1
    // to -infinity, and results too small. An overflow of the initial exponent with a negative
    // product belongs here as well: 0.5^(10^30) is zero, although the intermediate value is huge.
    Signal* excRZero =
        Or({And({X.zero, excYRI, nsY}, en, "zeroCase0"), And({X.normal, xLTOneAbs, Y.infinity, nsY}, en, "zeroCase2"),
            And({excXRI, xGTOneAbs, Y.infinity, sY}, en, "zeroCase3"),
            And({X.infinity, nsX, Y.normal, sY}, en, "zeroCase4"), And({computed, r.expUdf, notOne}, en, "zeroCase5"),
            And({computed, notOne, r.expOvfInitialExp, r.signProd}, en, "zeroCase6"),
            And({X.infinity, sX, Y.normal, sY}, en, "zeroCase7")},
           en, "excRZero");
    // Mirrors the zero cases with y's sign reversed. r.expOvf counts only while notOvfI holds; a
    // product too large for the initial stage is sorted by its sign instead. notOne keeps 1 to a
    // huge power from being flagged as overflow.
    Signal* excRInf =
        Or({And({X.zero, excYRI, sY}, en, "infCase0"), And({excXRI, xGTOneAbs, Y.infinity, nsY}, en, "infCase2"),
            And({X.normal, xLTOneAbs, Y.infinity, sY}, en, "infCase3"),
            And({X.infinity, nsX, Y.normal, nsY}, en, "infCase4"), And({X.infinity, sX, Y.normal, nsY}, en, "infCase5"),
            And({computed, notOvfI, r.expOvf, notOne}, en, "infCase6"),
            And({X.normal, nsX, Y.normal, r.expOvfInitialExp, positiveProduct, notOne}, en, "infCase7"),
            And({X.normal, sX, Y.normal, yInt.yIsInt, r.expOvfInitialExp, positiveProduct, notOne}, en, "infCase7")},
           en, "excRInf");
    Signal* xIsOne = And(X.normal, excX1, en, "oneCase2");
    // pow(1, NaN) and pow(NaN, 0) are 1, hence the two exclusions. A negative normal x with a
    // non-integer y, such as (-8)^0.5, gives NaN.
    Signal* excRNaN = Or({And(Y.nan, inv(xIsOne, en), en, "nanCase0"), And(X.nan, inv(Y.zero, en), en, "nanCase1"),
                          And({X.normal, sX, inv(yInt.yIsInt, en)}, en, "nanCase2")},
                         en, "excRNaN");
    Signal* code = classCode(s, excRNaN, excRInf, excRZero);
    // With y = 0 none of the zero, infinity and NaN conditions holds, whatever x is, so the class
    // stays a number and the fields are replaced by those of 1. x = -1 is included with every y;
    // signR makes its odd powers -1.
    Signal* excROne = Or({Y.zero, And(excXM1, X.normal, en, "oneCase1"), xIsOne}, en, "excROne");
    const Fields fields = exactOneWhen(s, excROne, {r.expR, r.fracR});
    // Odd integer powers of negative x (zeros and infinities included).
    Signal* oddNegative = And({Y.normal, yInt.yIsOddInt, sX}, en, "oddPowerOfNegative");
    // (-2)^3 is -8 and (-0)^-3 is -infinity. An infinite y fails Y.normal, so (-0.5)^-infinity is
    // +infinity.
    Signal* signR = Or({And(oddNegative, X.normal, en, "signRCond2"), And(oddNegative, X.infinity, en, "signRCond1"),
                        And(oddNegative, X.zero, en, "signRCond0")},
                       en, "signR");
    driveResult(unit, s, code, signR, fields.exponent, fields.fraction, "RPow", "powR");
    return true;
}

// The bound depends on the fraction width of x alone: 1.5 up to 23 bits, 3.0 above.
double DMFloatPow::statedErrorUlps(CMathFunc* unit, int) const { return unit->getInPort(0).getWF() <= 23 ? 1.5 : 3.0; }
