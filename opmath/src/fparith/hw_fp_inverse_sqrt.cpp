// The reciprocal square root.
#include "opmath/fparith/hw_fp_inverse_sqrt.h"

#include <memory>

#include <simulation/amath.h>
#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "fparith/fp_class.h"
#include "framework/check.h"
#include "framework/frame.h"
#include "framework/table_polynomial.h"
#include "opmath/framework/hw_fxp_table_generator.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fp_inverse_sqrt";
// Two tables are needed because halving an odd exponent leaves a factor of the square root of 2 in
// the significand. The parity bit at the top of the address tells them apart.
constexpr const char* kOddBank = "recipSqrtOdd.cache";
constexpr const char* kEvenBank = "recipSqrtEven.cache";

}  // namespace

DMFUniqueId DMFloatInverseSqrt::m_classId;

DMFloatInverseSqrt::DMFloatInverseSqrt(unsigned wE, unsigned wF) : m_wE(wE), m_wF(wF) {}

// Guard argument 1, as for the faithful reciprocal: decompose cuts r to the result's width and has
// no correction step after it.
TabGenParams DMFloatInverseSqrt::getTableParams(int wF) { return opmath::selectGuardedTableParams(wF, 1); }

void DMFloatInverseSqrt::Function(std::vector<NumValue>& out, std::vector<NumValue> in,
                                  std::vector<unsigned> precisions, std::vector<mpfr_rnd_t> roundings) {
    NumValue r(precisions[0]);
    mpfr_srcptr x = in[0].mpfr();
    // mpfr_rec_sqrt returns +infinity for a zero of either sign, whereas the circuit passes the
    // sign of a zero on to the infinity. Negative zero is therefore set by hand; other negative
    // inputs give MPFR's NaN.
    if (mpfr_zero_p(x) && mpfr_signbit(x))
        mpfr_set_inf(r.mpfr(), -1);
    else
        mpfr_rec_sqrt(r.mpfr(), x, roundings[0]);
    out.push_back(std::move(r));
}

// Reads the format and widths first, then takes the nets, evaluates r from the table bank of the
// exponent's parity, and computes the exponent separately. The class code finally selects between
// these fields and the special patterns. The output has the input's format.
bool DMFloatInverseSqrt::decompose(CMathFunc* unit) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    if (!portX.isIEEE() && !portX.isFPLib()) OPMATH_FAIL("DMFloatInverseSqrt: input format unsupported");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatInverseSqrt");
    const bool fplib = portX.isFPLib();
    const int wE = portX.getWE(), wF = portX.getWF();
    m_wE = static_cast<unsigned>(wE);
    m_wF = static_cast<unsigned>(wF);
    CModel* model = unit->getModel();
    const std::string& base = unit->GetName();
    Signal* x = buildFPSignal(!fplib, wE, wF, portX.disconnectAndGetOldNet(), "x", base);
    Signal* en = new Signal(Boolean(), unit->getInPort(1).disconnectAndGetOldNet(), "enableSignal", base);
    const SINT bias = (SINT{1} << (wE - 1)) - 1;
    const auto cst = [&](SINT value, const char* name) {
        return constant(model, Unsigned(static_cast<int>(simulation::bitsForValue(value))), value, name, base);
    };

    // The third argument is fixed to true, so a subnormal x counts as a zero and its result is an
    // infinity.
    const _ExceptionSignals exc = getExceptions(x, en, true, false);
    Signal* y = range(x, wF - 1, 0, Fraction(wF), "fracX");
    Signal* expX = range(x, wE + wF - 1, wF, Unsigned(wE), "expX");
    Signal* signX = of(x, wE + wF, "signX");

    // The bank by the exponent's parity: bias is odd, so the biased
    // exponent's lsb is 1 for an even unbiased exponent.
    Signal* evenOddExp = lsbU(expX, "evenOddExp");
    const TabGenParams p = getTableParams(wF);
    const opmath::CoefficientTable table = opmath::coefficientTable(
        model, std::make_unique<DMFxPTableGenerator>(model->getOptions(), p.wIn, p.wOut, p.degree, kOddBank, kEvenBank),
        [&](int a) {
            // Equality is allowed here because one address bit is the parity: a - 1 bits come from
            // the fraction, and even a = wF leaves one bit for the polynomial.
            OPMATH_REQUIRE(a <= wF, "a <= wF", "DMFloatInverseSqrt: the fraction is narrower than the table's address");
            return conc(evenOddExp, range(y, wF - 1, wF - a + 1, Unsigned(a - 1), "yAddr"), "yAddrPEvenOdd");
        },
        en->net(), "invSqrtTabGen");
    const int a = table.addressBits;
    // Starts right below the a - 1 fraction bits used in the address, and keeps wF fraction bits
    // so that each bit retains its weight in y.
    Signal* argument = range(y, wF - a, 0, FixedPoint::get(wF - a + 1, wF, false), "yPPolyEval");
    Signal* r = opmath::evaluatePolynomial(argument, table, en->net(), "invSqrtPolyEval", "peInvSqrt", base);
    const int F = r->fxp()->fraction();
    // The significand 2r: the bits of weight 2^-2 down to 2^-(wF + 1) of r,
    // below its leading one.
    Signal* fracRCalcR = range(r, F - 2, F - wF - 1, Unsigned(wF), "fracRCalcR");

    // The exponent (3 bias - 1) / 2 - floor(e / 2), one less for an even
    // unbiased exponent unless x is a power of four.
    Signal* plus = cst((3 * bias + 1) / 2 - 1, "cst3BiasP1o2M1");
    // The select is fracZero above the parity bit. With bias 127 the entries are 190, 189, 190,
    // 190, and half the biased exponent is subtracted: x = 3 gives 190 - 64 = 126, x = 5 gives 189
    // - 64 = 125, and x = 4, a power of four, gives 190 - 64 = 126, which is 2^-1.
    Signal* cstSel =
        mux(plus, cst((3 * bias - 1) / 2 - 1, "cst3BiasM1o2M1"), plus, cst((3 * bias - 1) / 2, "cst3BiasM1o2"),
            conc(exc.fracZero, lsbU(expX, "oddEvenSel")), en, "cstSel");
    // Needs no overflow or underflow check: for wE = 8 a normal x gives values from 62 to 190,
    // well inside the field.
    Signal* expR =
        range(sub(cstSel, range(expX, wE - 1, 1, Unsigned(wE - 1)), en, "expRExt"), wE - 1, 0, Unsigned(wE), "expR");

    // The classes: a zero gives an infinity, +infinity a zero, a negative
    // number, -infinity or a NaN the NaN.
    Signal* excRZero = And(inv(signX, en), exc.infinity, en, "excRZero");
    // The zero is excluded so that -0 reaches the infinity class rather than NaN. Negative
    // infinity is caught here by its sign, which also keeps it out of excRZero.
    Signal* xNOxRNeg = Or(exc.nan, And(inv(exc.zero, en), signX, en, "xRegNeg"), en, "xNOxRNeg");
    Signal* code = muxSelectEnc(conc(xNOxRNeg, exc.zero, excRZero, "excRConc"), "1 0 2 0 3 0 2 1", Unsigned(2), en,
                                "outMuxSelEnc");
    const auto [exponent, fraction] =
        opmath::fieldsOfClass(model, base, wE, wF, code, expR, fracRCalcR, en, "expRPostExc", "fracRPostExc");
    // The sign survives for a zero x alone, where it signs the infinity; other numeric results are
    // positive and a NaN goes out with sign 0.
    Signal* signR = And(exc.zero, signX, en, "signR");
    std::vector<Signal*> fields{fraction, exponent, signR};
    if (fplib) fields.push_back(code);
    CBitSelect* out = opmath::driveOutput(unit, 0, conc(fields, "R"), "recipSqrtR");
    if (fplib) out->getOutPort(CBitSelect::O_DATA0).setFPLib(wE, wF);
    return true;
}
