// The fused divide, exponential and logarithm unit.
#include "opmath/explog/hw_fp_div_exp_ln.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include <unitcore/model.h>

#include "explog/exp_reduction.h"
#include "explog/log_steps.h"
#include "framework/check.h"
#include "framework/frame.h"
#include "framework/table_polynomial.h"
#include "opmath/framework/hw_fxp_table_generator.h"

namespace {

// Builds one unit that gives e^x, ln x or x / y as a two-bit code selects. The exponential has a
// datapath of its own, while the logarithm and the division take turns on one coefficient table,
// one polynomial evaluator and one multiplier, steered by the code's high bit. The shared product
// then goes two ways: the logarithm adds the exponent's share and normalises, and the division
// rounds, optionally corrects the rounding, and classifies. decompose ends by muxing the three
// results onto one output or driving three, and Function gives the matching MPFR reference values.
constexpr const char* kSourceFile = "opmath/hw_fp_div_exp_ln";

using opmath::explog::Fields;
using opmath::explog::Operand;

// One operation's result: its class code, sign and fields.
struct Result {
    Signal* code;
    Signal* sign;
    Fields fields;
};

struct Operands : opmath::explog::SecondOperand {
    Operands(const Operand& xIn, const SecondOperand& yIn, Signal* select)
        : SecondOperand(yIn), x(xIn), divSel(select) {}
    Operand x;
    Signal* divSel;
};

// The shared table's polynomial: ln's banks on x's fraction while divSel is
// 0, the reciprocal's on y's while it is 1.
Signal* sharedPolynomial(const Operands& in, Signal* condBranchLn) {
    const Operand& s = in.x;
    const int wF = s.wF;
    Signal* en = s.en;
    const TabGenParams ln = DMFloatDivExpLn::getTableParamsCase1Ln(wF);
    const opmath::CoefficientTable table = opmath::coefficientTable(
        s.model,
        std::make_unique<DMFxPTableGenerator>(
            s.model->getOptions(),
            std::vector<TabGenParams>{ln, DMFloatDivExpLn::getTableParamsCase2Ln(wF),
                                      DMFloatDivExpLn::getTableParamsDivPolyApproxCR(wF)},
            std::vector<std::string>{"log1pxox.cache", "log1pxo2oxm1.cache", "inverse.cache"}),
        [&](int b) {
            std::printf("Nb of bits for addr = %d \n", b);
            // Both layouts fill b bits. A logarithm address is divSel = 0, condBranchLn and b - 2
            // bits of x's fraction; a division's is divSel = 1 and b - 1 bits of y's, so the
            // reciprocal has twice as many intervals as either logarithm bank.
            Signal* zAddrLowLn = range(s.fracX, wF - 1, wF - b + 2, Unsigned(b - 2), "zAddrLowLn");
            Signal* addrLn = conc(condBranchLn, zAddrLowLn, "addrLn");
            Signal* fracYAddrDiv = range(in.fracY, wF - 1, wF - b + 1, Unsigned(b - 1), "fracYAddrDiv");
            Signal* both = mux(addrLn, fracYAddrDiv, in.divSel, en, "fusedLnDivAddrShort");
            return conc(in.divSel, both, "addrFusedLnDiv");
        },
        en->net(), "natLogTabGenFusedDiv");
    const int b = table.addressBits;
    const FixedPoint* argument = FixedPoint::get(wF - b + 2, wF, false);
    Signal* zPPolyEval = range(s.fracX, wF - b + 1, 0, argument, "zPPolyEval");
    // The division's address took one more fraction bit, so its remaining argument is one bit
    // shorter. The zero put on top brings it to the logarithm's format without changing its value.
    Signal* yBits = range(in.fracY, wF - b, 0, FixedPoint::get(wF - b + 1, wF, false), "yPolyEvaluatorDiv");
    Signal* yPEDivF = conc(zero(s.model, s.base), yBits, "yPEDivF", argument);
    Signal* yPELNDiv = mux(zPPolyEval, yPEDivF, in.divSel, en, "yPELNDiv");
    return opmath::evaluatePolynomial(yPELNDiv, table, en->net(), "natLogPolyEvalFused", "natLogPolyEvalOut", s.base);
}

// x / y from the product 1.fx (2P), P about 1 / 1.fy; the (r)-bit fraction
// rounded to r - 1 bits, r = wF + 2 - faithful.
struct Quotient {
    Signal* fraction;  // Unsigned(r - 1)
    Signal* exponent;  // Signed(wE + 2), biased
    Signal* biased;    // expX - expY + bias - 1, the exponent of a significand quotient below 1
};

Quotient quotient(const Operands& in, Signal* postPEMul, Signal* invYOFused, int faithful) {
    const Operand& s = in.x;
    const int wE = s.wE, wF = s.wF, r = wF + 2 - faithful;
    Signal* en = s.en;
    // 1.fx / 1.fy in (1/2, 2): the product's weights 2^1 to 2^-(wF + 2),
    // halved.
    Signal* twice = rangeS(postPEMul, FixedPoint::get(wF + 4, wF + 2, false), "divValPreNormTwice", true);
    Signal* q = reinterpret(twice, FixedPoint::get(wF + 4, wF + 3, false), "divValPreNorm");
    // normDiv is set when 1.fx / 1.fy >= 1. Then the leading one has weight 2^0 and the fraction
    // starts just below it; otherwise the leading one has weight 2^-1 and the fraction starts a
    // bit lower.
    Signal* normDiv = msbU(q, "normDiv");
    Signal* high = range(q, wF + 2, wF + 3 - r, Fraction(r), "divValPreNormHigh");
    Signal* low = range(q, wF + 1, wF + 2 - r, Fraction(r), "divValPreNormLow");
    Signal* fraction = mux(low, high, normDiv, en, "normFracRndDiv");
    Signal* biased =
        add(sub(s.expX, in.expY, en, "expXmYDiv"), s.cst(wE, s.bias - 1, "cstBiasM1"), en, "expRDivBiased");
    Signal* expFrac = add(biased, fraction, en, "expFracRndDiv");
    // biased assumes a quotient below 1, so 1 is added for one that is not. A divisor significand
    // of 1.0 forces this too, as peORDiv has then lost P's integer bit and normDiv no longer
    // tells.
    Signal* plusOne = reinterpret(Or(normDiv, invYOFused, en, "normAndYODiv"), Unsigned(1), "normUlpExpDiv");
    // One unit at bit r of the fraction is half of the last kept place, so cutting to r - 1 bits
    // below rounds to nearest. The exponent sits directly above the fraction, so a rounding carry
    // reaches it by itself.
    Signal* rounding = add(plusOne, ulp(fraction, "rndOneDiv"), en, "expFracPostRndDivInc");
    Signal* rounded = add(expFrac, rounding, en, "expFracPostRndDiv");
    const int F = rounded->fxp()->fraction();
    Signal* kept = range(rounded, F - 1, F - (r - 1), Unsigned(r - 1), "fracPostRndDivKept");
    // A divisor significand of 1.0: the dividend's own fraction.
    Signal* dividend = faithful ? reinterpret(s.fracX, Unsigned(wF))
                                : conc(s.fracX, zero(s.model, s.base), "fracXExt", Unsigned(wF + 1));
    return {mux(kept, dividend, invYOFused, en, "fracPostRndDivF"),
            range(rounded, F + wE + 1, F, Signed(wE + 2), "expPostRndDivF"), biased};
}

// The quotient of wF + 1 fraction bits rounded to wF by its last bit: up
// when q y < x at the midpoint.
Quotient correctlyRounded(const Operands& in, const Quotient& q) {
    const Operand& s = in.x;
    const int wE = s.wE, wF = s.wF;
    Signal* en = s.en;
    // Example with wF = 2: a quotient fraction of 011 means 1.375, midway between 1.25 and 1.5. If
    // 1.375 y is below x the true quotient is larger and 1.5 is taken, otherwise 1.25. A last bit
    // of 0 needs no correction and is just cut off.
    Signal* oFracQ = addLeadingOne(reinterpret(q.fraction, Fraction(wF + 1)), "oFracPostRndF");
    Signal* product = mult(oFracQ, addLeadingOne(in.fracY, "oFracY"), en, "qDivProd");
    const int w = product->width();
    Signal* productNorm = msbU(product, "qDivProdNorm");
    Signal* productFrac =
        mux(range(product, w - 3, w - wF - 3, Fraction(wF + 1), "qDivProdFracLow"),
            range(product, w - 2, w - wF - 2, Fraction(wF + 1), "qDivProdFracHigh"), productNorm, en, "qDivProdFrac");
    Signal* expQ = range(q.exponent, wE - 1, 0, Unsigned(wE), "expPostRndDivFU");
    // q y's exponent is expY + expQ - bias, plus 1 when the significand product reached 2. It is
    // compared modulo 2^wE: q y lies close to x, so the wrap cancels even where q's exponent is
    // outside the field.
    Signal* productExp = sub(add(in.expY, expQ, en, "qDivProdExp_opA"),
                             sub(s.cst(wE, s.bias, "cstBias"), productNorm, en, "qDivProdExp_opBs"), en, "qDivProdExp");
    // Cutting the product's lower bits does not change the comparison: x has wF fraction bits, so
    // the product cut to that grid is below x exactly when the full product is.
    Signal* opA = conc(range(productExp, wE - 1, 0, Unsigned(wE), "qDivProdExpLow"),
                       range(productFrac, wF, 1, Unsigned(wF), "qDivProdFracWF"), "qDivProdLTX_opA");
    Signal* opB = conc(s.expX, s.fracX, "qDivProdLTX_opB");
    Signal* below = compareLT(opA, opB, en, "qDividerProdLTX");
    Signal* extraUlp = And(below, of(q.fraction, 0, "betweenFPwF"), en, "extraUlp");
    Signal* truncated = range(q.fraction, wF, 1, Unsigned(wF), "fracPostRndFT");
    Signal* up = add(truncated, extraUlp, en, "fracRPreExcExt");
    Signal* fraction =
        mux(truncated, range(up, wF - 1, 0, Unsigned(wF), "fracPostRndFPostUlp"), extraUlp, en, "fracRDiv");
    Signal* carried = add(q.exponent, msbU(up, "ovfIncRnd"), en, "expFracPostRndInc");
    Signal* exponent =
        mux(q.exponent, range(carried, wE + 1, 0, Signed(wE + 2), "expFracPostRndR"), extraUlp, en, "expRDiv");
    return {fraction, exponent, q.biased};
}

// With three outputs x / y is driven on every code, while the shared
// datapath divides only for codes 2 and 3. On the others the quotient's
// exponent comes from the operands alone, 1.fx / 1.fy being at least 1
// exactly when fx >= fy (rounding to wF bits never carries the quotient
// into the next binade), so that the result is zero or infinite exactly
// when x / y is.
Signal* selectedExponent(const Operands& in, const Quotient& q) {
    const Operand& s = in.x;
    Signal* en = s.en;
    // With a bias of 127, 3 / 2 has the fractions 0.5 and 0, so 1 is added: 128 - 128 + 126 + 1 =
    // 127. For 2 / 3 nothing is added and 126 is left, as 2 / 3 = 2^-1 * 1.33.
    Signal* atLeastOne = reinterpret(compareGTE(s.fracX, in.fracY, en, "fracXGTEFracYDiv"), Unsigned(1));
    Signal* fromOperands = add(q.biased, atLeastOne, en, "expOperandsDiv");
    return mux(range(fromOperands, s.wE + 1, 0, Signed(s.wE + 2), "expOperandsDivR"), q.exponent, in.divSel, en,
               "expSelDiv");
}

Result division(const Operands& in, const Quotient& q) {
    const Operand& s = in.x;
    Signal* en = s.en;
    const _ExceptionSignals& X = s.exc;
    const _ExceptionSignals& Y = in.excY;
    // Both tests see the exponent at its full signed width, before it is cut to the field: at wE =
    // 8 a value of 0 or less makes the result zero, and 255 or more makes it infinite. There are
    // no subnormal quotients.
    Signal* udf = compareLTE(q.exponent, zero(s.model, s.base), en, "expUdfDiv");
    Signal* ovf = compareGTE(q.exponent, s.cst(s.wE, (SINT{1} << s.wE) - 1, "cstAllOWE"), en, "expOvfDiv");
    Signal* zeroR =
        Or({And(X.zero, Y.normal, en, "zeroOverReg"), And({udf, X.normal, Y.normal}, en, "regOverRegWithUf"),
            And(Or(X.normal, X.zero, en, "xRegOrZero"), Y.infinity, en, "regOrZeroOverInf")},
           en, "excRZeroDiv");
    Signal* infR = Or({And(X.normal, Y.zero, en, "excXRYZ"), And({X.normal, Y.normal, ovf}, en, "excXRYROvf"),
                       And(X.infinity, Y.zero, en, "excXIYZ"), And(X.infinity, Y.normal, en, "excXIYR")},
                      en, "excRInfDiv");
    Signal* nanR = Or({And(X.zero, Y.zero, en, "excXZYZ"), X.nan, Y.nan, And(X.infinity, Y.infinity, en, "excXIYI")},
                      en, "excRNaNDiv");
    Signal* sign = And(Xor(s.signX, in.signY, en, "signRD", false), inv(nanR, en), en, "signRDiv");
    return {opmath::explog::classCode(s, nanR, infR, zeroR),
            sign,
            {range(q.exponent, s.wE - 1, 0, Unsigned(s.wE), "expRDivFinal"), q.fraction}};
}

}  // namespace

DMFUniqueId DMFloatDivExpLn::m_classId;

TabGenParams DMFloatDivExpLn::getTableParamsCaseEXP(int wF) { return opmath::selectGuardedTableParams(wF, 1); }

TabGenParams DMFloatDivExpLn::getTableParamsCase1Ln(int wF) {
    return opmath::selectTableParams(opmath::TableSelector::D, wF);
}

TabGenParams DMFloatDivExpLn::getTableParamsCase2Ln(int wF) {
    return opmath::selectTableParams(opmath::TableSelector::D, wF);
}

TabGenParams DMFloatDivExpLn::getTableParamsDivPolyApproxCR(int wF) {
    return opmath::selectTableParams(opmath::TableSelector::A, wF);
}

void DMFloatDivExpLn::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                               std::vector<mpfr_rnd_t> roundings) {
    const double code = mpfr_get_d(in[2].mpfr(), MPFR_RNDN);
    const auto compute = [&](int operation) {
        NumValue result(precisions[0]);
        if (operation == 0)
            mpfr_exp(result.mpfr(), in[0].mpfr(), roundings[0]);
        else if (operation == 1)
            mpfr_log(result.mpfr(), in[0].mpfr(), roundings[0]);
        else
            mpfr_div(result.mpfr(), in[0].mpfr(), in[1].mpfr(), roundings[0]);
        return result;
    };
    if (m_splitOutputs == 0) {
        out.push_back(compute(code == 0.0 ? 0 : code == 1.0 ? 1 : 2));
        return;
    }
    const double selected = std::trunc(code);
    for (int i = 0; i < 3; ++i) {
        NumValue result = compute(i);
        // Each result is computed, but one the code does not select is marked as don't-care, and
        // an operand x already so marked marks all three.
        result.dontCare = (selected == i && in[0].dontCare != 1) ? 0 : 1;
        out.push_back(std::move(result));
    }
}

bool DMFloatDivExpLn::decompose(CMathFunc* unit) {
    using namespace opmath::explog;
    const CFuncUnit::Port& portX = unit->getInPort(0);
    const CFuncUnit::Port& portY = unit->getInPort(1);
    if (!portX.isIEEE() || !portY.isIEEE()) OPMATH_FAIL("DMFloatDivExpLn: input format unsupported");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatDivExpLn");
    // x's and y's fields meet in the same muxes, subtractions and comparisons, so one wE and one
    // wF must fit both.
    OPMATH_REQUIRE(portX.getWE() == portY.getWE() && portX.getWF() == portY.getWF(),
                   "portX.getWE()==portY.getWE() && portX.getWF() == portY.getWF()", "ports must have the same type");
    requireLogRange(unit, kSourceFile, "DMFloatDivExpLn", 1);
    const Operand s = takeOperand(unit, true, 3);
    m_wE = static_cast<unsigned>(s.wE);
    m_wF = static_cast<unsigned>(s.wF);
    const int wE = s.wE, wF = s.wF;
    Signal* en = s.en;
    const SecondOperand y = takeSecondOperand(unit, s, 1);
    Signal* code = new Signal(Unsigned(2), unit->getInPort(2).disconnectAndGetOldNet(), "s", s.base);
    // Bit 1 of the code is set for 2 and 3, so both mean division, and the final mux puts the
    // quotient in both slots.
    const Operands in(s, y, of(code, 1, "divSel"));

    const ExpResult e = expDatapath(s, getTableParamsCaseEXP(wF), {"expTabGen", "expPolyEval", "expPolyEvalOut"});
    const Result exp{e.code, s.cst(1, 0, "z"), e.fields};

    // The shared product: z P (or (1 - z) P) for ln x, 1.fx (2P) for x / y.
    Signal* condBranchLn = compareEQ(s.expX, s.cst(wE, s.bias - 1, "cstBiasMO"), en, "condBranchLn");
    Signal* P = sharedPolynomial(in, condBranchLn);
    const int f = P->fxp()->fraction();
    const FixedPoint* termFormat = FixedPoint::get(wF + 4, wF + 3, false);
    // The logarithm reads P from its bit of weight 2^0. The division reads from one bit lower into
    // the same format, which doubles P and drops its integer bit. That bit is set when P reaches
    // 1, the case that invYOFused hands to the dividend's own fraction.
    Signal* peORLn = range(P, f, f - wF - 3, termFormat, "peORLn");
    Signal* peORDiv = range(P, f - 1, f - wF - 4, termFormat, "peORDiv");
    Signal* invYOFused = And(in.divSel, of(P, f, "invYO"), en, "invYOFused");
    Signal* oMz = sub(one(s.model, s.base), s.fracX, en, "oMz");
    Signal* multTermOneLn = mux(s.fracX, oMz, condBranchLn, en, "multTermOneLn");
    // 1.fx fills the integer bit, so a zero is put above it to keep it positive in the signed
    // format that the multiplier input takes.
    Signal* multTermOneDiv = conc(zero(s.model, s.base), addLeadingOne(s.fracX, "oFracX"), "multTermOneDiv",
                                  FixedPoint::get(wF + 2, wF, true));
    Signal* multTermOne = mux(multTermOneLn, multTermOneDiv, in.divSel, en, "multTermOne");
    Signal* multTermTwo = mux(peORLn, peORDiv, in.divSel, en, "multTermTwo");
    Signal* postPEMul = mult(multTermOne, multTermTwo, en, "postPEMul");

    // ln x.
    simulation::MPFR ln2(wF + 11);
    mpfr_const_log2(ln2, MPFR_RNDN);
    Signal* eLn2 = fxpCstMult(sub(s.expX, s.cst(wE, s.bias, "cstBias"), en, "e"), ln2, wF + wE + 4, en, "eLn2", 0, -1);
    Signal* wideZero = constant(s.model, eLn2->type(), 0, "wideZero", s.base);
    // x = 2^e 1.z gives ln x = e ln 2 + z P. For x in [1/2, 1) the product is already the whole
    // magnitude, so zero is added instead.
    Signal* finalSum = add(mux(eLn2, wideZero, condBranchLn, en, "addTermOne"), postPEMul, en, "finalSum");
    const Normalised n = normaliseMagnitude(s, finalSum);
    const LogClass lnClass = logClass(s, condBranchLn, n.sign, s.exc.normal);
    const Result ln{lnClass.code, lnClass.sign, roundNormalised(s, n.expRExt, n.normVal)};

    // x / y.
    Quotient q = quotient(in, postPEMul, invYOFused, m_faithfulDivision ? 1 : 0);
    // The faithful quotient already has wF fraction bits. The other has one more, which this step
    // uses up, so it must come before the fraction is driven.
    if (!m_faithfulDivision) q = correctlyRounded(in, q);
    // Done after the rounding, as it replaces the rounded exponent; it needs the biased value that
    // correctlyRounded passes on unchanged.
    if (m_splitOutputs != 0) q.exponent = selectedExponent(in, q);
    const Result div = division(in, q);

    if (m_splitOutputs == 0) {
        const auto select = [&](Signal* a, Signal* b, Signal* c, const char* name) {
            return mux(a, b, c, c, code, en, name);
        };
        driveResult(
            unit, s, select(exp.code, ln.code, div.code, "excREncSel"), select(exp.sign, ln.sign, div.sign, "signR"),
            select(exp.fields.exponent, ln.fields.exponent, div.fields.exponent, "expR"),
            select(exp.fields.fraction, ln.fields.fraction, div.fields.fraction, "fracR"), "RDivExpLn", "div_exp_ln_R");
        return true;
    }
    const Result* results[] = {&exp, &ln, &div};
    const char* prefixes[] = {"exp_R", "ln_R", "div_R"};
    for (int i = 0; i < 3; ++i) {
        // Each port its own format; an untyped one output 0's.
        const CFuncUnit::Port& port = unit->getOutPort(i);
        const bool ieee = port.isIEEE() || (!port.isFPLib() && s.ieeeOut);
        const Result& r = *results[i];
        driveResult(unit, s, r.code, r.sign, r.fields.exponent, r.fields.fraction,
                    opmath::indexedName("RDivExpLn", static_cast<unsigned>(i)), prefixes[i], i, ieee);
    }
    return true;
}

double DMFloatDivExpLn::statedErrorUlps(CMathFunc*, int output) const {
    // One output carries whichever result s selects: e^x's bound.
    if (m_splitOutputs == 0) return 2.5;
    return output == 0 ? 2.5 : output == 1 ? 1.5 : 0.0;
}
