// The arcsine.
#include "opmath/trig/hw_fp_arcsinx.h"

#include <memory>

#include "framework/builder_support.h"
#include "framework/check.h"
#include "framework/subnormals.h"
#include "opmath/framework/builder_fp.h"
#include "trig/inverse_trig.h"

namespace {

// Builds arcsin(x) from four candidates computed side by side: pi/2 for |x| = 1, x itself for tiny
// x, and a table path on each side of |x| = 1/2. decompose turns |x| into the fixed-point y that
// both table paths read, then lets finish pick one candidate and apply the NaN and zero cases. A
// path also runs on inputs outside its range, so its output means something only when the select
// bits choose it.
constexpr const char* kSourceFile = "opmath/hw_fp_arcsinx";

using opmath::invtrig::Operand;

// |x| < 1/2: arcsin|x| = 2|x| Q(y), Q(v) = asin(v)/(2v) in [1/2, 0.524).
opmath::invtrig::Fields smallPath(const Operand& op, Signal* y, Signal* significand, const TabGenParams& params) {
    using namespace opmath::invtrig;
    const Approximation q = approximate(op, y, params, "arcsinxo2x.cache", "arcsinXO2XTabGen", "arcsinXO2XPolyEval",
                                        "peArcsinXO2XOut", op.wF + 3);
    const int f = q.value->fxp()->fraction();
    Signal* qBits = bitsBelow(q.value, f, q.g, Unsigned(q.g), "fxpArcSinXO2XRes");
    // 1.fracX times Q as an integer of g bits: weight 1 of the real product
    // is bit g + wF, and 2|x| Q has x's exponent plus that bit.
    Signal* product = mult(significand, qBits, op.en, "mul2XArcsinXO2XRes");
    // The product lies in [1/2, 1.05), so one normalising bit is enough. x = 0.25 has significand
    // 1.0 and Q = 0.5054: the product stays below 1, the exponent stays -2, and the result is
    // 1.0107 * 2^-2 = 0.2527. x = 0.49 gives 1.96 * 0.5225 = 1.024, which raises the exponent to
    // -1.
    const Normalised n = normalise(op, product, q.g + op.wF, op.wF + 1, "fracRPath2");
    Signal* exponent = add(op.expX, n.norm, op.en, "expRPath2Pre");
    return roundFields(op, exponent, n.fraction, "expFracRPath2");
}

// 1/2 <= |x| < 1: arcsin|x| = pi/2 - 2 asin(s), s = sqrt((1 - |x|)/2).
opmath::invtrig::Fields largePath(const Operand& op, Signal* y, Signal* piO2, const TabGenParams& params) {
    using namespace opmath::invtrig;
    Signal* s = halfComplementSqrt(op, y);
    // s in [2^-(wF/2 + 2), 1/2] as a fraction of wF + 3 bits.
    Signal* aligned = alignSignificand(op, s, op.cst(op.wE, op.bias - 1, "cstBiasM1"), 2, "sqrt");
    const Approximation t = approximate(op, aligned, params, "arcsinx.cache", "arcsinXTabGen", "arcsinXPolyEval",
                                        "peArcsinXOut", op.wF + 2);
    const int f = t.value->fxp()->fraction();
    // The top g + 2 fraction bits read with one fraction bit fewer: twice
    // asin(s).
    Signal* twice = bitsBelow(t.value, f, t.g + 2, FixedPoint::get(t.g + 2, t.g + 1, false), "fxpArcsinX");
    // x = 1/2 gives s = 1/2, twice = 1.0472 and a difference of 0.5236; towards |x| = 1 the
    // difference grows to 1.5708. It therefore needs one normalising bit, and the exponent is
    // either bias - 1 or bias.
    Signal* diff = sub(piO2, twice, op.en, "path3Diff");
    const Normalised n = normalise(op, diff, diff->fxp()->fraction(), op.wF + 1, "path3Diff");
    Signal* exponent =
        mux(op.cst(op.wE, op.bias - 1, "cstBiasM1"), op.cst(op.wE, op.bias, "cstBias"), n.norm, op.en, "expRPath3Pre");
    return roundFields(op, exponent, n.fraction, "expFracRPath3");
}

}  // namespace

DMFUniqueId DMFloatArcSinX::m_classId;

// Format of the asin(s) table in largePath. Its wOut also sets the width of the pi/2 constant, so
// a change here alters both operands of that subtraction.
TabGenParams DMFloatArcSinX::getTableParams(int wF) { return opmath::selectTableParams(opmath::TableSelector::B, wF); }

TabGenParams DMFloatArcSinX::getTableParamsArcsinxo2x(int wF) {
    return opmath::selectTableParams(opmath::TableSelector::C, wF);
}

void DMFloatArcSinX::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                              std::vector<mpfr_rnd_t> roundings) {
    opmath::invtrig::reference(mpfr_asin, this, out, in, precisions, roundings);
}

bool DMFloatArcSinX::decompose(CMathFunc* unit) {
    using namespace opmath::invtrig;
    CFuncUnit::Port& portX = unit->getInPort(0);
    if (!portX.isIEEE() && !portX.isFPLib()) OPMATH_FAIL("DMFloatArcSinX: input format unsupported");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatArcSinX");
    const bool subnormals = opmath::subnormalSupport(unit);
    // This reduces to one rule: an FPLib input is accepted only while subnormal support is off.
    OPMATH_REQUIRE(!subnormals || (portX.isIEEE() && subnormals), "!subnormals || (portX.isIEEE() && subnormals)",
                   "DMFloatArcSinX: subnormal support needs an IEEE input port");
    const Operand op = openOperand(unit, portX.isIEEE(), !subnormals);
    m_wE = static_cast<unsigned>(op.wE);
    m_wF = static_cast<unsigned>(op.wF);
    const int wF = op.wF, k = op.k;

    // |x| > 1 is out of the domain.
    Signal* fracXIsZero = compareEQ(op.fracX, op.cst(wF, 0, "cstAllZWF"), op.en, "fracXIsZero");
    Signal* cstBias = op.cst(op.wE, op.bias, "cstBias");
    Signal* expGT0 = compareGT(op.expX, cstBias, op.en, "expGT0");
    Signal* expEQ0 = compareEQ(op.expX, cstBias, op.en, "expEQ0");
    // Exponent bias covers all of [1, 2), so the fraction decides: 1.0 is in the domain, 1.5 is
    // not.
    Signal* exp0FracNotZero = And(expEQ0, inv(fracXIsZero, op.en), op.en, "exp0FracNotZero");
    Signal* outOfRange = Or(expGT0, exp0FracNotZero, op.en, "inputOutOfRange");

    Signal* significand = addLeadingOne(op.fracX, "oFracX");
    // This holds for |x| < 2^(1 - k). Returning x drops x^3/6 and the smaller terms of the series,
    // a relative error below 2^(-2k).
    Signal* isX = compareLTE(op.expX, op.cst(op.wE, op.bias - k, "biasMwShift"), op.en, "arcsinXIsX");

    // |x| as a fixed-point value: 1.fracX shifted left by its exponent
    // minus bias - k - 1, which reaches k + 1 at |x| in [1, 2).
    const int shiftBits = static_cast<int>(simulation::bitsForValue(k + 1));
    Signal* shift = sub(op.expX, op.cst(op.wE, op.bias - k - 1, "shiftBias"), op.en, "shiftValue");
    // Only the low bits are kept, so exponents below bias - k - 1 wrap to a meaningless shift that
    // may even set isMax. Those inputs also have isX set, which is why the select table lets isX
    // win over isMax.
    Signal* shiftRange = range(shift, shiftBits - 1, 0, Unsigned(shiftBits), "fxpShifterBits");
    Signal* extended = conc(op.cst(k + 1, 0, "cst01pWShift"), significand, "oFracXExt");
    Signal* fxpX = leftShift(extended, shiftRange, k + 1, op.en, "fxpX");
    // This bit has weight 1. It is set for the whole of [1, 2), but everything above 1 becomes
    // NaN, leaving |x| = 1 as its one real use.
    Signal* isMax = of(fxpX, wF + k + 1, "arcsinIsMax");
    // Dropping bit 0 loses nothing for the table paths: an x that is not tiny is shifted left by
    // at least 2, so that bit is zero. The top bit of y weighs 1/2 and separates the two paths.
    Signal* y = range(fxpX, wF + k, 1, Fraction(wF + k), "y");
    Signal* path2 = inv(of(y, wF + k - 1, "yHalf"), op.en, "path2");

    Signal* piO2 = constantPiO2(op.model, getTableParams(wF).wOut + 2, "piO2", op.base);
    const Fields small = smallPath(op, y, significand, getTableParamsArcsinxo2x(wF));
    const Fields large = largePath(op, y, piO2, getTableParams(wF));
    // The leading one of pi/2 = 1.5708 is implied, so the fraction bits start just below it;
    // finish pairs them with the exponent cstBias.
    Signal* piO2Cut = bitsBelow(piO2, piO2->width() - 1, wF, Fraction(wF), "piO2OutRange");

    Signal* xRegOutOfRange = And(op.classes.normal, outOfRange, op.en, "xRegInOutOfRange");
    Signal* nan = Or({op.classes.nan, op.classes.infinity, xRegOutOfRange}, op.en, "excRNaN");
    // The paths work on |x| and the sign is put back here, as arcsine is odd. A zero keeps its
    // sign, a NaN loses it.
    Signal* sign = And(op.signX, inv(nan, op.en), op.en, "signR");
    // Tiny x wins over |x| = 1, which wins over |x| < 1/2.
    finish(op, conc(isMax, isX, path2, "pathSelBits"), {3, 2, 1, 1, 0, 0, 1, 1},
           {piO2Cut, op.fracX, small.frac, large.frac}, {cstBias, op.expX, small.exp, large.exp}, nan, op.classes.zero,
           sign, "arcsinR");
    return true;
}

// --- The builder.

Signal* fpArcsinX(Signal* x, Signal* en, std::string name) {
    OPMATH_BUILDER_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                           "fpArcsinX: The input signal must have floating-point semantics");
    const int e = x->fp()->exp(), f = x->fp()->frac();
    // The widths come from x, so the unit matches its input; ownership of the function object
    // moves to ieeeUnaryUnit.
    return opmath::ieeeUnaryUnit(x, en, name, "fpArcsinX",
                                 std::make_unique<DMFloatArcSinX>(opmath::widthOf(e), opmath::widthOf(f)), f);
}
