// The cube root.
#include "opmath/explog/hw_fp_cbrt.h"

#include <cstdio>
#include <memory>
#include <vector>

#include <unitcore/model.h>

#include "explog/exp_reduction.h"
#include "framework/check.h"
#include "framework/table_polynomial.h"
#include "opmath/framework/hw_fxp_table_generator.h"

namespace {

// Builds the hardware for a floating-point cube root and supplies its MPFR reference value. Two
// lookup tables split the exponent into a third of itself and a remainder. The remainder and the
// fraction's top bits address a table of polynomial coefficients, and the fraction's low bits are
// the polynomial's argument. The doubled polynomial gives the result's fraction, and its carry
// corrects the exponent before the result is driven.
constexpr const char* kSourceFile = "opmath/hw_fp_cbrt";

}  // namespace

DMFUniqueId DMFloatCbrt::m_classId;

void DMFloatCbrt::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                           std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    mpfr_cbrt(result.mpfr(), in[0].mpfr(), roundings[0]);
    out.push_back(std::move(result));
}

bool DMFloatCbrt::decompose(CMathFunc* unit) {
    using namespace opmath::explog;
    if (!floatingPointInput(unit)) OPMATH_FAIL("DMFloatCbrt: input format unsupported");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatCbrt");
    const Operand s = takeOperand(unit, true);
    m_wE = static_cast<unsigned>(s.wE);
    m_wF = static_cast<unsigned>(s.wF);
    const int wE = s.wE, wF = s.wF;
    Signal* en = s.en;

    // e = 3q + r, r in {0, 1, 2}, by the exponent field; the all-ones one
    // (infinities and NaN) keeps its field.
    std::vector<SINT> remainders, quotients;
    const SINT ones = (SINT{1} << wE) - 1;
    for (SINT i = 0; i < ones; ++i) {
        const SINT e = i - s.bias;
        // C++'s % takes the dividend's sign, hence the second step: e = -1 gives -1, then 2, so q
        // = (-1 - 2) / 3 = -1. The remainder stays in 0 to 2 and the division is exact.
        const SINT r = ((e % 3) + 3) % 3;
        remainders.push_back(r);
        quotients.push_back((e - r) / 3 + s.bias);
    }
    remainders.push_back(0);
    quotients.push_back(ones);
    Signal* rem = table(s.expX, remainders, Unsigned(2), en, "divBy3Rem", true);
    Signal* quotient = table(s.expX, quotients, Unsigned(wE), en, "divBy3DivRes", true);

    const TabGenParams params = getTableParams(wF);
    const opmath::CoefficientTable table = opmath::coefficientTable(
        s.model,
        std::make_unique<DMFxPTableGenerator>(
            s.model->getOptions(), std::vector<TabGenParams>{params, params, params},
            std::vector<std::string>{"cbrt1pxo2.cache", "cbrt2p2xo2.cache", "cbrt4p4xo2.cache"}),
        [&](int a) {
            std::printf("Nb of bits for addr = %d \n", a);
            // Two of the a address bits hold the remainder, so the other a - 2 must come from the
            // fraction.
            OPMATH_REQUIRE(a - 2 <= wF, "a - 2 <= wF",
                           "DMFloatCbrt: the fraction is narrower than the table's address");
            Signal* fracXAddr = range(s.fracX, wF - 1, wF - a + 2, Unsigned(a - 2), "fracXAddr");
            return conc({fracXAddr, rem}, "addrTable");
        },
        en->net(), "cbrtTableGenerator");
    const int a = table.addressBits;
    Signal* y = range(s.fracX, wF - a + 1, 0, FixedPoint::get(wF - a + 2, wF, false), "y");
    Signal* p = opmath::evaluatePolynomial(y, table, en->net(), "cbrtPolyEval", "polyEvaluatorOut", s.base);
    // p in [1/2, 1]; where it reaches 1 (cbrt(4 + 4t) / 2 as t nears 1) the
    // exponent moves up.
    const Mantissa twoP = mantissaOfTwice(s, p, wF, Unsigned(wF));
    Signal* exponent = range(add(quotient, twoP.inc, en, "expRInc"), wE - 1, 0, Unsigned(wE), "expR");
    // The exponent shrinks to about a third, so no finite operand overflows or underflows and the
    // operand's own class decides the result's. The root is odd, so x's sign passes straight
    // through.
    Signal* code = classCode(s, s.exc.nan, s.exc.infinity, s.exc.zero);
    driveResult(unit, s, code, s.signX, exponent, twoP.fraction, "RCbrt", "cbrtR");
    return true;
}
