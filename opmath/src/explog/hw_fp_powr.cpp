// powr(x, y) = e^(y ln x).
#include "opmath/explog/hw_fp_powr.h"

#include "explog/pow_datapath.h"
#include "framework/check.h"

namespace {

// Describes powr twice, and the two must agree: Function computes the reference value with MPFR,
// and decompose builds the circuit. In Function, specialValue settles the operands with a fixed
// answer before mpfr_pow is called. In decompose, powDatapath computes an exponent and fraction
// for whatever operands arrive, and the exception logic beside it picks zero, infinity, NaN or an
// exact 1. A rule changed in specialValue needs the same change in the excR signals.
constexpr const char* kSourceFile = "opmath/hw_fp_powr";

// The special value of powr(x, y), if any: the first rule that applies.
// Returns false for the computed case.
bool specialValue(mpfr_ptr r, mpfr_srcptr x, mpfr_srcptr y) {
    const bool xZero = mpfr_zero_p(x), yZero = mpfr_zero_p(y);
    const bool xFinite = mpfr_number_p(x), yFinite = mpfr_number_p(y);
    const bool xNaN = mpfr_nan_p(x), yNaN = mpfr_nan_p(y);
    // mpfr_cmp_ui returns 0 for a NaN, which would read as x = 1 and make powr(NaN, 2) = 1; the 2
    // keeps a NaN out of the xOne == 0 tests.
    const int xOne = xNaN ? 2 : mpfr_cmp_ui(x, 1);  // <0, 0, >0 against 1
    const auto unity = [r] {
        mpfr_set_ui(r, 1, MPFR_RNDN);
        return true;
    };
    if (yZero && xFinite && mpfr_sgn(x) > 0) return unity();
    // +infinity below, +0 above: the side of 1 and the sign of y decide.
    const auto infinityOrZero = [r](bool infinity) {
        if (infinity)
            mpfr_set_inf(r, 1);
        else
            mpfr_set_zero(r, 1);
        return true;
    };
    if (xZero && ((yFinite && !yZero) || mpfr_inf_p(y))) return infinityOrZero(mpfr_sgn(y) < 0);
    const auto nan = [r] {
        mpfr_set_nan(r);
        return true;
    };
    if (!xNaN && mpfr_cmp_si(x, -1) == 0 && mpfr_inf_p(y)) return nan();
    if (xOne == 0 && mpfr_inf_p(y)) return nan();
    if (xOne == 0 && !yNaN) return unity();
    if (xZero && yZero) return nan();
    if (mpfr_inf_p(x) && mpfr_sgn(x) > 0 && yZero) return nan();
    // -0 has mpfr_sgn 0 and does not count as negative: powr(-0, 3) has already returned +0 above.
    if (xFinite && mpfr_sgn(x) < 0) return nan();
    if (xFinite && xOne < 0 && mpfr_sgn(x) > 0 && mpfr_inf_p(y)) return infinityOrZero(mpfr_sgn(y) < 0);
    if (xFinite && xOne > 0 && mpfr_inf_p(y)) return infinityOrZero(mpfr_sgn(y) > 0);
    if (mpfr_inf_p(x) && mpfr_sgn(x) > 0 && !yNaN) return infinityOrZero(mpfr_sgn(y) > 0);
    if (mpfr_inf_p(x)) return nan();  // -infinity
    if (xNaN || yNaN) return nan();
    return false;
}

}  // namespace

DMFUniqueId DMFloatPowr::m_classId;

TabGenParams DMFloatPowr::getTableParamsCase1Log(int wF) { return opmath::explog::powLogBank0(wF); }
TabGenParams DMFloatPowr::getTableParamsCase2Log(int wF) { return opmath::explog::powLogBank1(wF); }
// The argument is the fraction width of the exponential, not wF: powDatapath passes wF + 10, so 33
// in single precision.
TabGenParams DMFloatPowr::getTableParamsExp(int a) { return opmath::explog::powExp(a); }

void DMFloatPowr::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                           std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    // What is left for mpfr_pow is finite x > 0 other than 1 with finite nonzero y. The filter has
    // to run first, since mpfr_pow follows the pow rules, where 0^0 and 1^infinity are 1 and not
    // NaN.
    if (!specialValue(result.mpfr(), in[0].mpfr(), in[1].mpfr()))
        mpfr_pow(result.mpfr(), in[0].mpfr(), in[1].mpfr(), roundings[0]);
    out.push_back(std::move(result));
}

bool DMFloatPowr::decompose(CMathFunc* unit) {
    using namespace opmath::explog;
    const PowOperands in =
        takePowOperands(unit, kSourceFile, "DMFloatPowr: supported input formats are IEEE and FPLib");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatPowr");
    const Operand& s = in.x;
    m_wE = static_cast<unsigned>(s.wE);
    m_wF = static_cast<unsigned>(s.wF);
    const int wE = s.wE;
    Signal* en = s.en;
    // The last argument clamps a negative exponent of y ln|x| to 0. In single precision, y near
    // 2^-120 (field 7) and ln|x| near 2^-20 (field 107) give 7 + 107 - 127 = -13, which becomes 0.
    const PowResult r = powDatapath(in, addLeadingOne(in.fracY, "oFracY"), true);

    const _ExceptionSignals& X = s.exc;
    const _ExceptionSignals& Y = in.excY;
    Signal* sX = s.signX;
    Signal* sY = in.signY;
    const PowCompare one = compareWithOne(in, r);
    Signal* nsX = one.positiveX;
    Signal* nsY = one.positiveY;
    Signal* xEQOneAbs = one.equal;
    Signal* notOne = one.notOne;
    Signal* xGTOne = And(nsX, one.above, en, "xGTOne");
    Signal* xInZOZPos = And(nsX, compareLT(s.expX, s.cst(wE, s.bias, "cstBias"), en, "xInZO"), en, "xInZOZPos");
    Signal* yRegOrInf = Or(Y.normal, Y.infinity, en, "yRegOrInf");
    Signal* notOvfI = one.notOvfI;

    // x = 1 is 1 whatever the datapath makes of its logarithm, 0.
    Signal* excRZero =
        Or({And({X.zero, yRegOrInf, nsY}, en, "zeroCase0"), And({X.zero, nsX, Y.infinity, nsY}, en, "zeroCase1"),
            And({Y.infinity, nsY, X.normal, xInZOZPos}, en, "zeroCase2"),
            And({Y.infinity, sY, X.normal, xGTOne, nsX}, en, "zeroCase3"),
            And({X.infinity, nsX, yRegOrInf, sY}, en, "zeroCase4"),
            And({X.normal, nsX, Y.normal, r.expUdf, notOne}, en, "zeroCase5"),
            And({X.normal, nsX, Y.normal, r.expOvfInitialExp, r.signProd, notOne}, en, "zeroCase6")},
           en, "excRZero");
    // expOvf counts only while the alignment of the product has not overflowed (infCase4). Once it
    // has, the sign of the product decides: infinity in infCase5, zero in zeroCase6.
    Signal* excRInf =
        Or({And({X.zero, yRegOrInf, sY}, en, "infCase0"), And({X.normal, xGTOne, Y.infinity, nsY}, en, "infCase1"),
            And({X.normal, xInZOZPos, Y.infinity, sY}, en, "infCase2"),
            And({X.infinity, nsX, yRegOrInf, nsY}, en, "infCase3"),
            And({X.normal, nsX, Y.normal, notOvfI, r.expOvf, notOne}, en, "infCase4"),
            And({X.normal, nsX, Y.normal, r.expOvfInitialExp, inv(r.signProd, en), notOne}, en, "infCase5")},
           en, "excRInf");
    // A subnormal x is a zero here too: to the power +-0 it is 0^0, as the
    // simulation reads it.
    Signal* excRNaN =
        Or({And({X.normal, xEQOneAbs, Y.infinity}, en, "nanCase1"), And(X.zero, Y.zero, en, "nanCase2"),
            And({X.infinity, nsX, Y.zero}, en, "nanCase3"),
            And(Or(X.normal, X.infinity, en, "xRegOrInf"), sX, en, "nanCase4"), Or(X.nan, Y.nan, en, "oneIsNaN")},
           en, "excRNaN");
    Signal* code = classCode(s, excRNaN, excRInf, excRZero);
    // High also for x = -1 and for 0^0; the NaN cases there are raised in excRNaN, so these fields
    // count only together with the class code.
    Signal* excROne = Or(Y.zero, xEQOneAbs, en, "excROne");
    const Fields fields = exactOneWhen(s, excROne, {r.expR, r.fracR});
    // The sign is a constant 0: a negative nonzero x gives NaN and -0 is treated like +0, so no
    // result is negative.
    driveResult(unit, s, code, s.cst(1, 0, "z"), fields.exponent, fields.fraction, "RPowr", "powrR");
    return true;
}

// nearUlps in powDatapath rests on the same bounds and the same split at wF = 23: 2 * 1.5 + 1 = 4
// and 2 * 3 + 1 = 7. Change them together.
double DMFloatPowr::statedErrorUlps(CMathFunc* unit, int) const { return unit->getInPort(0).getWF() <= 23 ? 1.5 : 3.0; }
