// The logarithms' shared steps.
#include "explog/log_steps.h"

#include <cstdio>
#include <memory>

#include <simulation/amath.h>

#include <unitcore/model.h>

#include "framework/check.h"
#include "framework/table_polynomial.h"
#include "opmath/framework/hw_fxp_table_generator.h"

namespace opmath {
namespace explog {

// Carries a logarithm from the split operand to the result's fields, class code and sign.
// logDatapath is the chain: the exponent term, twoBankPolynomial, the product and sum, then
// normaliseMagnitude and roundNormalised for the fields and logClass for the rest. The fields are
// computed for special operands too, so they count only with the class code. The polynomial,
// normalising and rounding steps also serve the power datapath, so a change here reaches both.
Signal* twoBankPolynomial(const Operand& s, Signal* z, Signal* bank, const TabGenParams& bank0,
                          const TabGenParams& bank1, const char* cache0, const char* cache1,
                          const LogTableNames& names) {
    CNet* enable = s.en->net();
    const int n = z->width();
    const CoefficientTable table = coefficientTable(
        s.model,
        std::make_unique<DMFxPTableGenerator>(s.model->getOptions(), std::vector<TabGenParams>{bank0, bank1},
                                              std::vector<std::string>{cache0, cache1}),
        [&](int a) {
            std::printf("Nb of bits for addr = %d \n", a);
            // The bank takes one of the a address bits, which leaves a - 1 for z: each bank is cut
            // into 2^(a - 1) equal intervals.
            Signal* zAddrLow = range(z, n - 1, n - a + 1, Unsigned(a - 1), "zAddrLow");
            return conc(bank, zAddrLow, "addr");
        },
        enable, names.tableUnit);
    const int a = table.addressBits;
    // For n = 23 and a = 9 the address uses bits 22 to 15 of z, and bits 14 to 0 remain. The
    // format keeps their weights, so the argument is the offset within the interval, below 2^-8.
    Signal* argument = range(z, n - a, 0, FixedPoint::get(n - a + 1, n, false), "zPPolyEval");
    return evaluatePolynomial(argument, table, enable, names.evaluatorUnit, names.output, s.base);
}

Normalised normaliseMagnitude(const Operand& s, Signal* finalSum) {
    Signal* en = s.en;
    Signal* sign = msbU(finalSum, "s");
    // Inverting a negative v gives -v - 1: 1010 (-6) becomes 0101 (5), and the sign bit added
    // below makes it 6. A positive sum passes unchanged.
    Signal* ones = Xor(finalSum, CastSigned(sign), en, "finalSumOneComp", false);
    // The sign bit added at the last place completes the negation.
    Signal* unit = reinterpret(sign, FixedPoint::get(1, finalSum->fxp()->fraction(), false), "sUlp");
    Signal* magnitude = add(ones, unit, en, "finalSumAbs");
    // The magnitude's top bit has the weight 2^top; its leading one, countZ
    // places lower, gives the exponent.
    const int top = magnitude->width() - 1 - magnitude->fxp()->fraction();
    Signal* countZ = lzc(magnitude, en, "countZ");
    Signal* normVal = leftShift(magnitude, countZ, s.wF + 1, en, "normVal");
    // With 8 bits, 4 of them fraction, top is 3; 0001.0000 has 3 leading zeros, so the exponent is
    // bias + 3 - 3 = bias. A sum of 0 has no leading one and its fields mean nothing; for the
    // logarithm of 1, logClass reports zero instead.
    Signal* msbExponent = s.cst(s.wE + 1, s.bias + top, "cstMSBFinalSumPBias");
    return {sign, sub(msbExponent, countZ, en, "expRExt"), normVal};
}

Fields roundNormalised(const Operand& s, Signal* expRExt, Signal* normVal) {
    // Keeps only the low wE bits of the exponent. The power datapath calls the other overload with
    // Signed(wE + 1) instead.
    return roundNormalised(s, expRExt, normVal, Unsigned(s.wE));
}

Fields roundNormalised(const Operand& s, Signal* expRExt, Signal* normVal, const FixedPoint* exponent) {
    const int w = normVal->width();
    Signal* fracR = range(normVal, w - 2, w - s.wF - 2, Unsigned(s.wF + 1), "fracRPreRnd");
    Signal* expFracConc = conc(expRExt, fracR, "expFracConc");
    // Exponent and fraction are added as one word so that a carry can cross. With wF = 3, exponent
    // 5 and bits 1111 (the last is the round bit) become exponent 6 and 0000.
    Signal* rounded = add(expFracConc, one(s.model, s.base), s.en, "expFracPostRnd");
    return {range(rounded, s.wF + exponent->width(), s.wF + 1, exponent, "expR"),
            range(rounded, s.wF, 1, Unsigned(s.wF), "fracR")};
}

LogClass logClass(const Operand& s, Signal* secondBank, Signal* sumSign, Signal* finite) {
    Signal* en = s.en;
    // +1.0 as the whole pattern of x, its code 1 above it for FPLib.
    Signal* onePattern = conc(s.ieeeIn ? zero(s.model, s.base) : s.cst(3, 2, "two"), s.cst(s.wE, s.bias, "cstBias"),
                              s.cst(s.wF, 0, "cstAllZWF"), "FPOne");
    Signal* rX = reinterpret(s.x, Unsigned(s.x->width()), "rX");
    // The comparison includes the sign, so -1 does not match and falls under negNonZero.
    Signal* excRZero = compareEQ(rX, onePattern, en, "excRZero");
    Signal* excRInf = Or(And(s.exc.infinity, inv(s.signX, en), en, "excRInfC1"), s.exc.zero, en, "excRInf");
    // Zeros are taken out because the logarithm of -0 is -infinity, not NaN; -infinity stays in.
    Signal* excRNaN = Or(And(inv(s.exc.zero, en), s.signX, en, "negNonZero"), s.exc.nan, en, "excRNaN");
    Signal* signTerm2 = And(inv(secondBank, en, "notC"), sumSign, en, "signTerm2");
    // The second bank's sum (1 - z) P is positive although the logarithm is negative, so there the
    // bank gives the sign and the sum's own sign is ignored.
    Signal* signRC1 = Or(secondBank, signTerm2, en, "signRC1");
    Signal* signR = Or(s.exc.zero, And(finite, signRC1, en, "signRC11"), en, "signR");
    Signal* sign = And(inv(excRNaN, en), signR, en, "signRFull");
    return {classCode(s, excRNaN, excRInf, excRZero), sign};
}

LogResult logDatapath(const Operand& s, Signal* eB, Signal* z, Signal* finite, const LogSpec& spec) {
    Signal* en = s.en;
    Signal* e = sub(eB, s.cst(s.wE, s.bias, "cstBias"), en, "e");
    Signal* eTerm = e;
    if (spec.term != LogSpec::Term::Integer) {
        simulation::MPFR constant(s.wF + 2), two(2);
        mpfr_set_ui(two, 2, MPFR_RNDN);
        if (spec.term == LogSpec::Term::Ln2)
            mpfr_const_log2(constant, MPFR_RNDN);
        else
            mpfr_log10(constant, two, MPFR_RNDN);
        eTerm =
            fxpCstMult(e, constant, s.wE + s.wF + 4, en, spec.term == LogSpec::Term::Ln2 ? "eLn2" : "eLog102", 0, -1);
    }
    // c steers three choices that belong together: the bank, the factor 1 - z and the dropped
    // exponent term. For ln 0.75, z = 0.5 and P = ln(0.75) / (0.5 - 1) = 0.5754, so the sum is 0.5
    // * 0.5754 = 0.2877, the magnitude of the result.
    Signal* c = compareEQ(eB, s.cst(s.wE, s.bias - 1, "cstBiasMO"), en, "c");
    Signal* P = twoBankPolynomial(s, z, c, spec.bank0, spec.bank1, spec.cache0, spec.cache1, spec.names);
    const int F = P->fxp()->fraction(), wF = s.wF;
    Signal* peOR;
    if (spec.cut == LogSpec::Cut::Signed)
        peOR = range(P, F + 1, F - wF - 1, FixedPoint::get(wF + 3, wF + 1, true), "peOR");
    else if (spec.cut == LogSpec::Cut::Half)  // the weights 2^-1 to 2^-(wF + 2) read one place lower
        peOR = range(P, F - 1, F - wF - 2, FixedPoint::get(wF + 2, wF + 3, false), "peOR");
    else
        peOR = range(P, F, F - wF - 2, FixedPoint::get(wF + 3, wF + 2, false), "peOR");

    // z (2z) for the first bank, 1 - z for the second, which takes no
    // exponent term: x in [0.5, 1) has E = -1.
    Signal* oMz = sub(s.cst(1, 1, "o"), z, en, "oMz");
    // Reading z with one fraction bit fewer doubles it without logic: 0.25 becomes 0.5.
    Signal* zTerm = spec.twiceZ ? reinterpret(z, FixedPoint::get(wF, wF - 1, false), "sEz") : z;
    Signal* multTermOne = mux(zTerm, oMz, c, en, "multTermOne");
    Signal* postPEMul = mult(multTermOne, peOR, en, "postPEMul");
    Signal* wideZero = constant(s.model, eTerm->type(), 0, "wideZero", s.base);
    Signal* finalSum = add(mux(eTerm, wideZero, c, en, "addTermOne"), postPEMul, en, "finalSum");

    const Normalised n = normaliseMagnitude(s, finalSum);
    return {roundNormalised(s, n.expRExt, n.normVal), logClass(s, c, n.sign, finite)};
}

// The x nearest to 1 is 1 - 2^-(wF + 1), and its ln is about -2^-(wF + 1), so the exponent field
// is bias - wF - 1 and must be at least 1. log10 gives smaller values and needs a larger extra.
// With wE = 5 the bias is 15: at extra = 1, wF = 10 passes and wF = 14 is refused.
void requireLogRange(CMathFunc* unit, const char* sourceFile, const char* generator, int extra) {
    const CFuncUnit::Port& portX = unit->getInPort(0);
    const int wE = portX.getWE(), wF = portX.getWF();
    const long bias = (1L << (wE - 1)) - 1;
    const std::string message = std::string(generator) + ": the format (" + std::to_string(wE) + ", " +
                                std::to_string(wF) + ") has too few exponent bits: its bias " + std::to_string(bias) +
                                " must exceed wF + " + std::to_string(extra) + " to hold the results closest to zero";
    OPMATH_REQUIRE_IN(sourceFile, bias > wF + extra, "bias > wF + extra", message.c_str());
}

}  // namespace explog
}  // namespace opmath
