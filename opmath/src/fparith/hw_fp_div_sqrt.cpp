// The divide and square-root unit.
#include "opmath/fparith/hw_fp_div_sqrt.h"

#include <cmath>
#include <memory>

#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "fparith/fp_class.h"
#include "framework/check.h"
#include "framework/frame.h"
#include "framework/table_polynomial.h"
#include "opmath/fparith/hw_fp_div.h"
#include "opmath/fparith/hw_fp_sqrt.h"
#include "opmath/framework/hw_fxp_table_generator.h"

namespace {

// Computes x/y or the square root of x in one datapath, chosen by a select input that is high for
// the root. Function does this on MPFR values, while decompose builds the circuit. There a single
// coefficient table and polynomial evaluator yield either the reciprocal of y's mantissa or half
// the root of x's, a multiplier scales the reciprocal by x's mantissa, and one adder rounds and
// corrects the exponent. Exception classes worked out beside that path finally override the
// exponent and fraction fields.
constexpr const char* kSourceFile = "opmath/hw_fp_div_sqrt";

}  // namespace

DMFUniqueId DMFloatDivSqrt::m_classId;

DMFloatDivSqrt::DMFloatDivSqrt(unsigned wE, unsigned wF) : m_wE(wE), m_wF(wF) {}

TabGenParams DMFloatDivSqrt::getTableParamsINVERSE(int wF) { return DMFloatDiv::getTableParamsPolyApproxFR(wF); }

TabGenParams DMFloatDivSqrt::getTableParamsSQRT(int wF) { return DMFloatSqrt::getTableParams(wF); }

// Inputs follow the port order x, y, select, enable. The enable is not read, and y is ignored for
// a root. A NaN select counts as nonzero and so takes the root.
void DMFloatDivSqrt::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                              std::vector<mpfr_rnd_t> roundings) {
    const double select = mpfr_get_d(in[2].mpfr(), MPFR_RNDN);
    NumValue r(precisions[0]);
    if (select != 0 || std::isnan(select))
        mpfr_sqrt(r.mpfr(), in[0].mpfr(), roundings[0]);
    else
        mpfr_div(r.mpfr(), in[0].mpfr(), in[1].mpfr(), roundings[0]);
    out.push_back(std::move(r));
}

bool DMFloatDivSqrt::decompose(CMathFunc* unit) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    CFuncUnit::Port& portY = unit->getInPort(1);
    if (!portX.isIEEE() || !portY.isIEEE()) OPMATH_FAIL("DMFloatDivSqrt: input format unsupported");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatDivSqrt");
    const int wE = portX.getWE(), wF = portX.getWF();
    // The format given to the constructor is replaced by the one found on port x.
    m_wE = static_cast<unsigned>(wE);
    m_wF = static_cast<unsigned>(wF);
    // One wE and wF slice both operands below, so a y of another format would be cut at the wrong
    // bits.
    OPMATH_REQUIRE(portY.getWE() == wE && portY.getWF() == wF,
                   "portX.getWE()==portY.getWE() && portX.getWF() == portY.getWF()", "ports must have the same type");
    CModel* model = unit->getModel();
    const std::string& base = unit->GetName();
    Signal* x = new Signal(FloatingPoint::get(wE, wF), portX.disconnectAndGetOldNet(), "x", base);
    Signal* y = new Signal(FloatingPoint::get(wE, wF), portY.disconnectAndGetOldNet(), "y", base);
    Signal* s = new Signal(Boolean(), unit->getInPort(2).disconnectAndGetOldNet(), "s", base);
    Signal* en = new Signal(Boolean(), unit->getInPort(3).disconnectAndGetOldNet(), "enableSignal", base);
    Signal* div = inv(s, en, "divides");
    const auto cst = [&](int width, SINT value, const char* name) {
        return constant(model, Unsigned(width), value, name, base);
    };
    const SINT bias = (SINT{1} << (wE - 1)) - 1;

    const _ExceptionSignals cx = getExceptions(x, en, true, false);
    const _ExceptionSignals cy = getExceptions(y, en, true, false);
    Signal* expX = range(x, wE + wF - 1, wF, Unsigned(wE), "expX");
    Signal* fracX = range(x, wF - 1, 0, Fraction(wF), "fracX");
    Signal* signX = of(x, wE + wF, "signX");
    Signal* expY = range(y, wE + wF - 1, wF, Unsigned(wE), "expY");
    Signal* fracY = range(y, wF - 1, 0, Fraction(wF), "fracY");
    Signal* signY = of(y, wE + wF, "signY");

    // The exponents: (e + bias + (e mod 2)) / 2 for the root, ex - ey +
    // bias - 1 for the quotient (raised by one when its mantissa reaches 1).
    Signal* expOddSel = lsbU(expX, "expOddSel");
    // With wE = 8 and x = 4, the biased exponent 129 is odd: 129 + 127 + 1 = 257, and dropping the
    // low bit gives 128, the exponent of 2. For x = 2 it is 128 + 127 + 0 = 255, giving 127.
    Signal* sqrtExpRL = add(add(expX, cst(wE, bias, "cstBias"), en, "expEvenSig"), expOddSel, en, "sqrt_expRL");
    const int w = sqrtExpRL->width();
    Signal* sqrtExpR = conc(zero(model, base), range(sqrtExpRL, w - 1, 1, Unsigned(w - 1)), "sqrt_expR");
    // This assumes a mantissa quotient below 1. For 1/1.5 with wE = 8 it is 127 - 127 + 126 = 126,
    // which is right for 0.667; for 1.5/1 the later increment makes it 127.
    Signal* divExpR = add(sub(expX, expY, en, "expXmY"), cst(wE, bias - 1, "cstBiasM1"), en, "div_expR");

    // One table: the reciprocal bank in the lower half of the addresses,
    // the two root banks in the upper, each a quarter of the reciprocal's
    // size. Banks of a lower degree read zeros in the higher coefficients.
    const TabGenParams pInv = getTableParamsINVERSE(wF), pSqrt = getTableParamsSQRT(wF);
    auto generator = std::make_unique<DMFxPTableGenerator>(
        model->getOptions(), std::vector<TabGenParams>{pInv, pSqrt, pSqrt},
        std::vector<std::string>{"inverse.cache", "sqrt1pxo2.cache", "sqrt2p2xo2.cache"});
    // The layout holds for a reciprocal bank four times each root bank:
    // three quarters of the address space in all.
    const unsigned intervals = generator->getIntervals();
    // The generator is moved away in this call, so the address lambda relies on the interval count
    // read beforehand.
    const opmath::CoefficientTable table = opmath::coefficientTable(
        model, std::move(generator),
        [&](int a) {
            // With a = 8 the banks hold 128 + 32 + 32 = 192 intervals, and 4 * 192 = 768 = 3 << 8.
            OPMATH_REQUIRE(4 * static_cast<unsigned long>(intervals) == 3ul << a, "4 * intervals == 3 << a",
                           "DMFloatDivSqrt: the reciprocal bank must hold four times the entries of each root bank");
            // The divide address takes a - 1 bits of fracY, and the root address needs at least
            // one bit of fracX, a - 3 in number.
            OPMATH_REQUIRE(a - 1 <= wF && a >= 4, "a - 1 <= wF && a >= 4",
                           "DMFloatDivSqrt: the fraction is narrower than the table's address");
            // An odd biased exponent means an even true one, so the mantissa stays in [1, 2) and
            // the first root bank is read. An even one selects the second bank, for a mantissa
            // doubled into [2, 4).
            Signal* sqrtAddr = conc(zero(model, base), inv(expOddSel, en),
                                    range(fracX, wF - 1, wF - a + 3, Unsigned(a - 3), "sqrt_fracXAddr"), "sqrt_addr");
            Signal* divAddr = range(fracY, wF - 1, wF - a + 1, Unsigned(a - 1), "div_fracXAddr");
            return conc(s, mux(divAddr, sqrtAddr, s, en, "sel_addr"), "fused_addr");
        },
        en->net(), "fusedTabGen");
    const int a = table.addressBits;
    Signal* sqrtZ = range(fracX, wF - a + 2, 0, FixedPoint::get(wF - a + 3, wF, false), "sqrt_z");
    // The divide address uses two more fraction bits than the root address, leaving two fewer
    // here. The zeros on top make both offsets equally wide for the mux: with wF = 23 and a = 10,
    // 2 + 14 bits against 16.
    Signal* divZ = reinterpret(conc(cst(2, 0, "z2"), range(fracY, wF - a, 0, Unsigned(wF - a + 1), "div_z_s"), "div_z"),
                               FixedPoint::get(wF - a + 3, wF, false), "div_z_r");
    Signal* P = opmath::evaluatePolynomial(mux(divZ, sqrtZ, s, en, "fused_z"), table, en->net(),
                                           "fusedPolynomialEvaluator", "polyEvaluatorOut", base);
    const int F = P->fxp()->fraction();

    // The mantissa: P times 1.fx for a quotient, P for a root. A divisor of
    // fraction 0 (its reciprocal 1, beyond P's fraction bits) gives 1.fx.
    Signal* fracR = range(P, F - 1, F - wF - 3, Fraction(wF + 3), "fracR");
    // A root multiplies by exactly 1.0, so P passes through the shared multiplier unchanged.
    Signal* oFracZ =
        addLeadingOne(mux(fracX, constant(model, Fraction(wF), 0, "cZwF", base), s, en, "fracZ"), "oFracZ");
    Signal* product = truncMult(fracR, oFracZ, wF + 3, en, "valPreNormProd", true);
    Signal* unitsBit = of(P, F, "inverseIsOne");
    // The units bit also catches a reciprocal approximated as 1 for a nonzero fraction. Since
    // fracR leaves that bit out, the product would otherwise collapse towards zero.
    Signal* isOne =
        And(div, Or(compareEQ(fracY, constant(model, Fraction(wF), 0, "cZwFY", base), en, "fracYZero"), unitsBit, en),
            en, "fracYPostZ");
    Signal* xMantissa = rangeSE(oFracZ, product->fxp(), en, "oFracXExt", false, true);
    Signal* valPreNorm = mux(product, xMantissa, isOne, en, "valPreNorm");
    Signal* norm = msbU(valPreNorm, "norm");
    // The bits below the leading one, of weight 1 or 1/2: read at twice
    // the value, where the layer looks for weight 2 or 1.
    Signal* twice = reinterpret(valPreNorm, FixedPoint::get(wF + 3, wF + 1, false), "valPreNormT2");
    Signal* normFracRnd = multNormNoLeadOne(twice, wF + 1, Fraction(wF + 1), en, "normFracRnd");

    // Rounded to nearest (ties up) at the guard bit, a carry running into
    // the exponent; a quotient of 1 or more raises it by one.
    Signal* expFracRnd = conc(mux(divExpR, sqrtExpR, s, en, "fused_expR"), normFracRnd, "expFracRnd");
    Signal* expFracRndR = reinterpret(expFracRnd, Signed(expFracRnd->width()), "expFracRndR");
    Signal* rndOp =
        conc(std::vector<Signal*>{one(model, base), cst(wF, 0, "zwf"), And(norm, div, en, "NormInc")}, "rndOp");
    Signal* R = add(expFracRndR, rndOp, en, "expFracPostRnd");
    Signal* expRExt = range(R, R->width() - 1, wF + 1, Signed(R->width() - wF - 1), "expRExt");
    // Both range tests read the exponent after rounding, so a carry that lifts it to all ones
    // counts as overflow. With wE = 8, exponents 1 and 200 give 1 - 200 + 126 = -73, or -72 after
    // the increment: underflow either way.
    Signal* expUdf = compareLTE(expRExt, constant(model, Unsigned(1), 0, "zeroExp", base), en, "expUdf");
    Signal* expOvf = compareGTE(expRExt, cst(wE, (SINT{1} << wE) - 1, "expWEOutAllO"), en, "expOvf");
    Signal* fracRPreExc = range(R, wF, 1, Unsigned(wF), "fracRPreExc");
    Signal* excRPreExc = range(R, wF + wE, wF + 1, Unsigned(wE), "excRPreExc");

    // The classes of a quotient and of a root.
    Signal* bothReg = And(cx.normal, cy.normal, en, "regOverReg");
    // Underflow and overflow count only when both operands are normal, because the exponent
    // arithmetic means nothing for zeros, infinities and NaNs.
    Signal* divZero = Or({And(cx.zero, cy.normal, en, "zeroOverReg"), And(expUdf, bothReg, en, "regOverRegWithUf"),
                          And(Or(cx.normal, cx.zero, en, "excXOYR"), cy.infinity, en, "regOrZeroOverInf")},
                         en, "div_excRZero");
    Signal* divInf = Or({And(cx.normal, cy.zero, en, "excXYZ"), And(expOvf, bothReg, en, "excXYROvf"),
                         And(cx.infinity, cy.zero, en, "excXIYZ"), And(cx.infinity, cy.normal, en, "excXIYR")},
                        en, "div_excRInf");
    Signal* divNaN =
        Or({And(cx.zero, cy.zero, en, "excXZYZ"), cx.nan, cy.nan, And(cx.infinity, cy.infinity, en, "excXYI")}, en,
           "div_excRNaN");
    // A negative normal value or negative infinity gives NaN. Negative zero is left out here and
    // keeps its sign through signR.
    Signal* sqrtNaN = Or({cx.nan, And(cx.normal, signX, en, "sqrt_excRN"), And(cx.infinity, signX, en, "sqrt_excRI")},
                         en, "sqrt_excRNaN");
    Signal* sqrtInf = And(cx.infinity, inv(signX, en), en, "sqrt_excRInf");
    // For a root only x's classes matter, so whatever y holds cannot affect the result.
    Signal* code = opmath::classCode(mux(divNaN, sqrtNaN, s, en, "excRNaN"), mux(divInf, sqrtInf, s, en, "excRInf"),
                                     mux(divZero, cx.zero, s, en, "excRZero"), en, "concExc", "excREnc");
    const auto [exponent, fraction] =
        opmath::fieldsOfClass(model, base, wE, wF, code, excRPreExc, fracRPreExc, en, "expRPostExc", "fracRPostExc");
    Signal* signR = mux(Xor(signX, signY, en, "div_sign"), And(signX, cx.zero, en, "excMZero"), s, en, "signR");
    Signal* result = conc(signR, exponent, fraction, "fusedSqrtDivR", FloatingPoint::get(wE, wF));
    opmath::driveOutput(unit, 0, result, "sqrtR")->getOutPort(CBitSelect::O_DATA0).setIEEE(wE, wF);
    return true;
}
