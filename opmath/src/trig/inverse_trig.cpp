// Steps shared by the inverse trigonometric decompositions.
#include "trig/inverse_trig.h"

#include <cmath>
#include <memory>

#include <simulation/amath.h>
#include <unitcore/model.h>
#include <unitcore/units.h>

#include "framework/frame.h"
#include "framework/subnormals.h"
#include "framework/table_polynomial.h"
#include "opmath/framework/builder_fp.h"
#include "opmath/framework/hw_fxp_table_generator.h"

namespace opmath::invtrig {

void reference(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), const DecomposeMathFunc* subnormalize,
               std::vector<NumValue>& out, const std::vector<NumValue>& in, const std::vector<unsigned>& precisions,
               const std::vector<mpfr_rnd_t>& roundings) {
    NumValue result(precisions[0]);
    // The ternary value tells which way MPFR rounded. The subnormal step receives it because a
    // second rounding to fewer bits would otherwise not know on which side the exact value lies. A
    // null subnormalize leaves the result as first rounded.
    const int ternary = f(result.mpfr(), in[0].mpfr(), roundings[0]);
    if (subnormalize) subnormalizeReference(*subnormalize, result.mpfr(), ternary, roundings[0]);
    out.push_back(std::move(result));
}

Signal* Operand::cst(int width, long value, const std::string& name) const {
    return constant(model, Unsigned(width), value, name, base);
}

// Port 0 carries the operand and port 1 the enable. Both nets are disconnected as they are read,
// so this runs once per unit. The flush argument affects only the class flags; the exponent and
// fraction fields are passed on as they are.
Operand openOperand(CMathFunc* unit, bool ieee, bool flush) {
    Operand op{};
    op.unit = unit;
    op.model = unit->getModel();
    op.base = unit->GetName();
    CFuncUnit::Port& portX = unit->getInPort(0);
    op.wE = portX.getWE();
    op.wF = portX.getWF();
    op.bias = (1 << (op.wE - 1)) - 1;
    // About half the precision: 12 for wF = 23, 27 for wF = 52. Below roughly 2^-k the square of
    // the operand drops out of the result's precision.
    op.k = static_cast<int>(std::ceil((op.wF + 1) / 2.0));
    op.x = buildFPSignal(ieee, op.wE, op.wF, portX.disconnectAndGetOldNet(), "x", op.base);
    op.en = new Signal(Boolean(), unit->getInPort(1).disconnectAndGetOldNet(), "enableSignal", op.base);
    op.expX = op.x->exponent();
    op.fracX = op.x->fraction();
    op.signX = op.x->sign();
    op.classes = getExceptions(op.x, op.en, flush, false);
    return op;
}

// The top bits of y address the table and the bits below them, down to fraction place argFraction,
// form the polynomial argument; anything lower in y is ignored. So y must be a pure fraction of at
// least argFraction bits. The number of address bits is known only once the table exists, hence
// the callback.
Approximation approximate(const Operand& op, Signal* y, const TabGenParams& params, const char* cache,
                          const char* tableName, const char* evalName, const char* outName, int argFraction) {
    const int w = y->width();
    const CoefficientTable table = coefficientTable(
        op.model,
        std::make_unique<DMFxPTableGenerator>(op.model->getOptions(), static_cast<unsigned>(params.wIn),
                                              static_cast<unsigned>(params.wOut), static_cast<unsigned>(params.degree),
                                              cache, ""),
        [&](int a) { return range(y, w - 1, w - a, Unsigned(a), std::string(tableName) + "Addr"); }, op.en->net(),
        op.model->CreateLocalName(tableName, op.base));
    const int a = table.addressBits;
    Signal* argument = range(y, w - a - 1, w - argFraction, FixedPoint::get(argFraction - a, argFraction, false),
                             std::string(evalName) + "Arg");
    return {evaluatePolynomial(argument, table, op.en->net(), op.model->CreateLocalName(evalName, op.base), outName,
                               argument->basename()),
            params.wOut};
}

// The bit at position top is itself excluded, so passing the position of a leading one gives the
// fraction under it.
Signal* bitsBelow(Signal* v, int top, int n, const Type* type, const std::string& name) {
    return range(v, top - 1, top - n, type, name);
}

// The leading one must sit at position lead or lead - 1. The flag is 1 in the first case, and the
// caller adjusts the exponent from it.
Normalised normalise(const Operand& op, Signal* v, int lead, int n, const std::string& name) {
    Signal* norm = of(v, lead, name + "Norm");
    Signal* high = bitsBelow(v, lead, n, Fraction(n), name + "High");
    Signal* low = bitsBelow(v, lead - 1, n, Fraction(n), name + "Low");
    return {norm, mux(low, high, norm, op.en, name + "Pre")};
}

Fields roundFields(const Operand& op, Signal* exponent, Signal* fraction, const std::string& name) {
    Signal* joined = conc(exponent, fraction, name + "ExpFracConc");
    // The fraction comes with wF + 1 bits, so adding 1 at the lowest place adds half a unit of the
    // result. A fraction of all ones carries into the exponent and leaves 0, which is the correct
    // next binade.
    Signal* rounded = add(joined, one(op.model, op.base), op.en, name + "PostRnd");
    return {range(rounded, op.wF + op.wE, op.wF + 1, Unsigned(op.wE), name + "Exp"),
            range(rounded, op.wF, 1, Fraction(op.wF), name + "Frac")};
}

// Returns sqrt((1 - y) / 2) for y in [1/2, 1). At y = 1 there would be no leading one to
// normalise.
Signal* halfComplementSqrt(const Operand& op, Signal* y) {
    const int f = y->fxp()->fraction();
    Signal* oMy = sub(op.cst(1, 1, "o"), y, op.en, "oMy");
    Signal* l = range(oMy, f - 1, 0, Fraction(f), "l");
    // 1 - y is a multiple of 2^-(wF + 1) in (0, 1/2]: its significand fits
    // the format, so the normalised value is exact.
    auto [normalised, zeros] = lzcShifter(l, op.en, "fpLOut");
    // With z leading zeros, 1 - y is 1.f * 2^-(z + 1), and halving makes the exponent bias - 2 -
    // z. For y = 0.75 the difference 0.25 has one leading zero, giving bias - 3, which is 0.125.
    Signal* expL = sub(op.cst(op.wE, op.bias - 2, "cstBiasM2"), zeros, op.en, "expL");
    Signal* fraction = bitsBelow(normalised, f - 1, op.wF, Fraction(op.wF), "fpLOutFrac");
    Signal* exponent = range(expL, op.wE - 1, 0, Unsigned(op.wE), "expLRange");
    Signal* halfL = conc(zero(op.model, op.base), exponent, fraction, "fpL");
    Signal* halfLFP = reinterpret(halfL, FloatingPoint::get(op.wE, op.wF), "fpLR");
    return fpSqrt(halfLFP, op.en, "sqrtFPL", false);
}

Signal* alignSignificand(const Operand& op, Signal* v, Signal* reference, int zeros, const std::string& name) {
    const int shiftBits = static_cast<int>(simulation::bitsForValue(op.wF + 1));
    Signal* shift = sub(reference, v->exponent(), op.en, name + "SrVal");
    // Only the low bits of the difference are used, 5 of them at wF = 23, so the caller must keep
    // reference at or above the exponent of v and the distance below 32. A larger distance would
    // wrap to a small shift.
    Signal* shiftRange = range(shift, shiftBits - 1, 0, Unsigned(shiftBits), name + "SrValRange");
    Signal* significand = conc(op.cst(1, 1, "o"), v->fraction(), name + "OFrac");
    if (zeros > 0) significand = conc(significand, op.cst(zeros, 0, "z" + std::to_string(zeros)), name + "OFracZ");
    return rightShiftNoSticky(significand, shiftRange, significand->width(), op.en, name + "Align");
}

// Indexed by the constant, small-u and reciprocal bits, most significant first. The values are
// positions in the lists arctanPaths returns: 0 the operand itself, 1 the reciprocal path, 2 the
// table path, 3 the constant. Index 3 gives 1 because a large |x| has a small u, yet its result is
// near pi/2.
const std::vector<SINT> kArctanPaths{2, 1, 0, 1, 3, 3, 3, 3};

// All four candidates are computed side by side and returned with the bits that choose between
// them, so a path may produce meaningless fields for operands that select another.
ArctanPaths arctanPaths(const Operand& op, const TabGenParams& params) {
    const int wE = op.wE, wF = op.wF, k = op.k;

    // +-1 and +-infinity give +-pi/4 and +-pi/2 cut to wF bits.
    Signal* cstBias = op.cst(wE, op.bias, "cstBias");
    Signal* cstBiasM1 = op.cst(wE, op.bias - 1, "cstBiasM1");
    Signal* fracXIsZero = compareEQ(op.fracX, op.cst(wF, 0, "cstAllZWF"), op.en, "fracXIsZero");
    Signal* expXIsBias = compareEQ(op.expX, cstBias, op.en, "expXIsBias");
    // One needs its own constant because u would be 1 as well, and y below has fraction bits only,
    // with no place for it.
    Signal* inIsOne = And(fracXIsZero, expXIsBias, op.en, "inIsOne");
    Signal* piO2 = constantPiO2(op.model, wF + 3, "piO2", op.base);
    Signal* piO4 = constantPiO4(op.model, wF + 1, "piO4", op.base);
    Signal* cstPiO2 = bitsBelow(piO2, piO2->width() - 1, wF, Fraction(wF), "cstPiO2");
    Signal* cstPiO4 = bitsBelow(piO4, piO4->width() - 1, wF, Fraction(wF), "cstPiO4");
    Signal* constFrac = mux(cstPiO4, cstPiO2, op.classes.infinity, op.en, "fracOutCst");
    // Both constants are 1.57... times a power of two: pi/2 has exponent bias and pi/4 one less.
    Signal* constExp = mux(cstBiasM1, cstBias, op.classes.infinity, op.en, "expOutCst");
    Signal* isConst = Or(op.classes.infinity, inIsOne, op.en, "arctanIsConst");

    // u = 1/x for |x| >= 1, else x.
    Signal* path2 = compareGTE(op.expX, cstBias, op.en, "path2");
    Signal* recip = fpRecip(op.x, op.en, "z", false);
    Signal* u = mux(op.x, recip, path2, op.en, "u");
    Signal* expU = u->exponent();
    Signal* significand = addLeadingOne(u->fraction(), "oFracU");
    // At wF = 23 and k = 12 this means |u| < 2^-11. The first term left out of the arctangent,
    // u^2/3 relative to u, is then below 2^-23.
    Signal* uIsU = compareLTE(expU, op.cst(wE, op.bias - k, "biasMwShift"), op.en, "atanUIsU");

    // |u| as a fixed-point value: 1.fracU shifted left by its exponent minus
    // bias - k - 1, a negative amount taken as 0.
    const int shiftBits = static_cast<int>(simulation::bitsForValue(k + 1));
    Signal* shift = sub(expU, op.cst(wE, op.bias - k - 1, "shiftBias"), op.en, "shiftValue");
    // With the amount held at 0, y no longer matches |u|, but it stays below 2^-k. The reciprocal
    // path still uses it for a large |x|, and there Q(y) differs from 1 by less than 2^-2k / 3.
    Signal* clamped = mux(shift, constant(op.model, Signed(wE + 1), 0, "zS", op.base),
                          msbU(shift, "msbShiftValNegDetect"), op.en, "shiftValuePostNeg");
    Signal* shiftRange = range(clamped, shiftBits - 1, 0, Unsigned(shiftBits), "fxpShifterBits");
    Signal* extended = conc(op.cst(k + 1, 0, "cst01pWShift"), significand, "oFracUExt");
    Signal* fxpU = leftShift(extended, shiftRange, k, op.en, "fxpU");
    Signal* y = range(fxpU, wF + k, 1, Fraction(wF + k), "y");

    // |u| < 1: arctan|u| = |u| Q(y), Q(v) = atan(v)/v in (pi/4, 1].
    const Approximation q =
        approximate(op, y, params, "arctanxox.cache", "atanXOXTabGen", "atanXOXPolyEval", "peAtanXOXOut", wF + 3);
    const int f = q.value->fxp()->fraction();
    // The window starts at the units bit because Q can reach 1, and it keeps q.g fraction bits
    // below it.
    Signal* qBits = bitsBelow(q.value, f + 1, q.g + 1, Unsigned(q.g + 1), "fxpAtanXOXRes");
    Signal* product = mult(significand, qBits, op.en, "mulXAtanXOXRes");
    const Normalised n = normalise(op, product, q.g + wF, wF + 1, "fracRPath3");
    // The product lies below 2 and above pi/4, so at most one place is lost. For u = 0.5 the
    // exponent is 126 and the product 0.927 has no units bit: 126 - 1 = 125, and 1.854 * 2^-2 =
    // 0.4636 = arctan(0.5).
    Signal* expTable = sub(expU, inv(n.norm, op.en), op.en, "expRPath3Ext");
    const Fields tablePath = roundFields(op, expTable, n.fraction, "expfracRPath3");

    // |x| > 1: arctan|x| = pi/2 - arctan(1/|x|), from the unrounded value;
    // below 2^-wF every bit of arctan(1/|x|) is shifted out.
    const int alignBits = static_cast<int>(simulation::bitsForValue(wF + 2));
    Signal* alignPre = sub(cstBias, expTable, op.en, "shiftValPath2PreSub");
    // Signed: bias - wF is negative for narrow exponents.
    Signal* shiftOut =
        compareLT(expU, constant(op.model, Signed(wE + 1), op.bias - wF, "cstBiasMWF", op.base), op.en, "shiftOut");
    Signal* alignRange = range(alignPre, wE - 1, 0, Unsigned(wE), "shiftValPath2PreSubR");
    // The shifter sees only the low alignBits bits, so a long distance would wrap. The fixed
    // amount wF + 2 equals the width of the shifted value and clears it.
    Signal* align = mux(alignRange, op.cst(wE, wF + 2, "cstWFP2"), shiftOut, op.en, "sValPostSOut");
    Signal* alignAmount = range(align, alignBits - 1, 0, Unsigned(alignBits), "sValPostSOutR");
    Signal* atanU =
        rightShiftNoSticky(addLeadingOne(n.fraction, "oFracRPath2"), alignAmount, wF + 2, op.en, "fxpOp2Path2");
    Signal* diff = sub(piO2, atanU, op.en, "path2Diff");
    // The difference lies between pi/4 and pi/2, so its leading one is the units bit or the one
    // below it. For x = 2, 1.5708 - 0.4636 = 1.1071 takes exponent bias.
    const Normalised d = normalise(op, diff, diff->fxp()->fraction(), wF + 1, "path2Diff");
    Signal* expDiff = mux(cstBiasM1, cstBias, d.norm, op.en, "expRPath2Pre");
    const Fields recipPath = roundFields(op, expDiff, d.fraction, "expFracRPath2");

    return {isConst,
            uIsU,
            path2,
            {op.fracX, recipPath.frac, tablePath.frac, constFrac},
            {op.expX, recipPath.exp, tablePath.exp, constExp}};
}

Fields choosePath(const Operand& op, Signal* pathBits, const std::vector<SINT>& paths,
                  const std::vector<Signal*>& fracs, const std::vector<Signal*>& exps) {
    Signal* pathSel = table(pathBits, paths, Unsigned(2), op.en, "fracOutMuxSelEnc", true);
    return {mux(exps[0], exps[1], exps[2], exps[3], pathSel, op.en, "expRCalc"),
            mux(fracs[0], fracs[1], fracs[2], fracs[3], pathSel, op.en, "fracRCalc")};
}

void finish(const Operand& op, Signal* pathBits, const std::vector<SINT>& paths, const std::vector<Signal*>& fracs,
            const std::vector<Signal*>& exps, Signal* nan, Signal* zeroFlag, Signal* sign, const char* prefix) {
    finishFields(op, choosePath(op, pathBits, paths, fracs, exps), nan, zeroFlag, sign, prefix);
}

void finishFields(const Operand& op, const Fields& computed, Signal* nan, Signal* zeroFlag, Signal* sign,
                  const char* prefix) {
    Signal* fracCalc = computed.frac;
    Signal* expCalc = computed.exp;
    // Zero (selector 0), computed (1), NaN (3).
    Signal* excBits = conc(nan, zero(op.model, op.base), zeroFlag, "excSelBits");
    // The middle index bit is constantly 0, so the infinity code 2 never comes out and an infinite
    // result has no route here. The caller must not raise nan and zeroFlag together: index 5 would
    // let the computed fields through.
    Signal* excSel = table(excBits, {1, 0, 2, 1, 3, 1, 1, 1}, Unsigned(2), op.en, "outMuxSelEnc", true);
    Signal* allZWF = op.cst(op.wF, 0, "cstAllZWF");
    Signal* allZWE = op.cst(op.wE, 0, "cstAllZWE");
    Signal* allOWE = op.cst(op.wE, (1L << op.wE) - 1, "cstAllOWE");
    Signal* fracR = range(fracCalc, op.wF - 1, 0, Unsigned(op.wF), "fracRCalcR");
    Signal* expR = range(expCalc, op.wE - 1, 0, Unsigned(op.wE), "expRCalcR");
    Signal* fracPost = mux(allZWF, fracR, allZWF, op.cst(op.wF, 1, "cstNaNWF"), excSel, op.en, "fracRPostExc");
    Signal* expPost = mux(allZWE, expR, allOWE, allOWE, excSel, op.en, "expRPostExc");
    // The sign goes out unchanged for zeros and NaNs too, so the caller has to settle it for those
    // cases.
    Signal* result = conc(sign, expPost, fracPost, "R");
    driveOutput(op.unit, 0, result, prefix)->getOutPort(CBitSelect::O_DATA0).setIEEE(op.wE, op.wF);
}

void referenceOverPi(int (*fOverPi)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), std::vector<NumValue>& out,
                     const std::vector<NumValue>& in, const std::vector<unsigned>& precisions,
                     const std::vector<mpfr_rnd_t>& roundings) {
    NumValue result(precisions[0]);
    // The division by pi has to happen inside fOverPi, so that the quotient is rounded once.
    fOverPi(result.mpfr(), in[0].mpfr(), roundings[0]);
    out.push_back(std::move(result));
}

std::pair<int, int> decomposeOverPi(CMathFunc* unit, const OverPi& how) {
    CModel* model = unit->getModel();
    const std::string& base = unit->GetName();
    CFuncUnit::Port& portX = unit->getInPort(0);
    const int wE = portX.getWE(), wF = portX.getWF();
    Signal* x = buildFPSignal(true, wE, wF, portX.disconnectAndGetOldNet(), "x", base);
    Signal* en = new Signal(Boolean(), unit->getInPort(1).disconnectAndGetOldNet(), "enableSignal", base);

    // 2/pi = 1.f 2^-1: the bits below the leading one of 1/pi's wF + 1
    // first, one binade up. The product is twice the result: it stays
    // normal where the result falls below the normal range, so the
    // halving below decides what such a result becomes.
    const auto cst = [&](int width, SINT value, const char* name) {
        return constant(model, Unsigned(width), value, name, base);
    };
    Signal* ooPi = constantOOPi(model, wF + 1, "ooPi", base);
    Signal* fracOOPi = range(ooPi, wF - 1, 0, Fraction(wF), "fracOOPi");
    // 1/pi is 1.273 * 2^-2, so 2/pi has the same fraction with exponent bias - 1, which is 126 at
    // wE = 8.
    Signal* fpTwoOOPi = conc(cst(1, 0, "z"), cst(wE, (1L << (wE - 1)) - 2, "cstBiasM1"), fracOOPi, "fpTwoOOPi");
    Signal* fpTwoOOPiR = reinterpret(fpTwoOOPi, FloatingPoint::get(wE, wF), "fpTwoOOPiR");

    Signal* inner = how.inner(x, en, how.innerName);
    Signal* twice = fpMul(inner, fpTwoOOPiR, en, how.productName, false);
    Signal* sign = twice->sign();
    Signal* e = twice->exponent();
    Signal* f = reinterpret(twice->fraction(), Unsigned(wF), "fracTwice");
    // Halved: the exponent less one. A result below the normal range (an
    // exponent of 1 in the product) within the bound of the smallest normal
    // may stand for a value at or above it, and gives the smallest normal,
    // the other faithful result of a value below it; further down a zero
    // of the sign. The bounds are below 6 ulps, 12 of the binade below.
    Signal* belowNormal = compareLTE(e, cst(wE, 1, "cstOneE"), en, "resultBelowNormal");
    // At wF = 23 the fraction must be at least 8388596 with exponent 1. Such a product is just
    // under 2^-125, and its half just under the smallest normal number.
    Signal* nearNormal =
        And(compareEQ(e, cst(wE, 1, "cstOneE2"), en, "resultHalfNormal"),
            compareGTE(f, cst(wF, (SINT(1) << wF) - 12, "cstNearNormal"), en, "fracNearNormal"), en, "nearNormal");
    Signal* halved =
        conc(sign, range(sub(e, cst(1, 1, "cstOne"), en, "expHalvedExt"), wE - 1, 0, Unsigned(wE), "expHalved"), f,
             "halved", FloatingPoint::get(wE, wF));
    Signal* low = conc(sign, mux(cst(wE, 0, "cstZeroE"), cst(wE, 1, "cstOneE3"), nearNormal, en, "expLow"),
                       cst(wF, 0, "cstZeroF"), "low", FloatingPoint::get(wE, wF));
    // Infinities and NaNs go past the halving: an exponent of 255 less one would be 254, an
    // ordinary finite number.
    Signal* special = compareEQ(e, cst(wE, (1L << wE) - 1, "cstAllOWE"), en, "twiceSpecial");
    Signal* result = mux(mux(halved, low, belowNormal, en, "halvedOrLow"), twice, special, en, "overPiR");
    driveOutput(unit, 0, result, how.prefix)->getOutPort(CBitSelect::O_DATA0).setIEEE(wE, wF);
    return {wE, wF};
}

}  // namespace opmath::invtrig
