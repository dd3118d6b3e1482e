// ldexp(x, n) = x 2^n.
#include "opmath/explog/hw_fp_ldexp.h"

#include <cstdint>

#include "explog/explog_frame.h"
#include "framework/check.h"

namespace {

// Multiplies a floating-point x by 2^n by adding the integer n to the exponent field, leaving sign
// and fraction as they are. decompose first checks that x and the result share one IEEE format,
// then forms the sum, sorts it into number, zero or infinity, and drives the result from that
// class. Function is the MPFR reference for the same operation.
constexpr const char* kSourceFile = "opmath/hw_fp_ldexp";

}  // namespace

DMFUniqueId DMFloatLdExp::m_classId;

// The first three arguments are ignored; the formats are read from the unit's ports in decompose.
DMFloatLdExp::DMFloatLdExp(int, int, int, int kept) : m_kept(kept) {}

void DMFloatLdExp::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                            std::vector<mpfr_rnd_t>) {
    NumValue result(precisions[0]);
    // Held to 32 bits like the integer it stands for; every such power
    // already takes a number of any format beyond its range.
    long k = mpfr_get_si(in[1].mpfr(), MPFR_RNDN);
    k = std::min<long>(std::max<long>(k, INT32_MIN), INT32_MAX);
    mpfr_set(result.mpfr(), in[0].mpfr(), MPFR_RNDN);
    // The rounding happened in mpfr_set; scaling by a power of two at the same precision changes
    // the exponent alone.
    mpfr_mul_2si(result.mpfr(), result.mpfr(), k, MPFR_RNDN);
    out.push_back(std::move(result));
}

bool DMFloatLdExp::decompose(CMathFunc* unit) {
    using namespace opmath::explog;
    const CFuncUnit::Port& portX = unit->getInPort(0);
    const CFuncUnit::Port& portQ = unit->getOutPort(0);
    if (!portX.isIEEE() || !portQ.isIEEE()) OPMATH_FAIL("DMFloatLsExp: input format unsupported");
    const int wExp = portX.getWE(), wFrac = portX.getWF();
    OPMATH_REQUIRE(portQ.getWE() == wExp && portQ.getWF() == wFrac, "portQ.getWE() == wExp && portQ.getWF() == wFrac",
                   nullptr);
    CFuncUnit::Port& portN = unit->getInPort(1);
    OPMATH_REQUIRE(portN.isFixedPoint(), "portN.isFixedPoint()", "DMFloatLdExp: n must be a fixed-point integer");

    const int w = portN.getW();
    const Operand s = takeOperand(unit, true, 2);
    Signal* y = new Signal(portN.isSigned() ? Signed(w) : Unsigned(w), portN.disconnectAndGetOldNet(), "y", s.base);
    Signal* en = s.en;
    Signal* expSum = add(s.expX, y, en, "expSum");
    // For wE = 8, x = 1.5 has field 127: n = 3 gives 130, a number; n = 200 gives 327 >= 255,
    // infinity; n = -130 gives -3 <= 0, zero. Results in the subnormal range therefore become
    // zero.
    Signal* sumInf = compareGTE(expSum, s.cst(s.wE, (SINT{1} << s.wE) - 1, "infConst"), en, "sumInf");
    Signal* sumZero = compareLTE(expSum, s.cst(s.wE, 0, "zeroConst"), en, "sumZero");
    // The sum counts for normal x only. Without this, x = 0 with n = 300 would sum to 300 and turn
    // into infinity.
    Signal* infinity = Or(s.exc.infinity, And(s.exc.normal, sumInf, en, "excXRAndSumInf"), en, "excRInf");
    Signal* zeroR = Or(s.exc.zero, And(s.exc.normal, sumZero, en, "excXRAndSumZero"), en, "excRZero");
    // A priority encoding: NaN, then infinity, then zero, then a number.
    Signal* concExc = conc(s.exc.nan, infinity, zeroR, "concExc");
    // The index is nan, infinity, zero from the top bit: 0 gives 1 (number), 1 gives 0 (zero), 2
    // and 3 give 2 (infinity), 4 to 7 give 3 (NaN).
    Signal* code = table(concExc, {1, 0, 2, 2, 3, 3, 3, 3}, Unsigned(2), en, "excREnc", false);
    // These low bits are the true exponent only when the sum lies in 1 to 2^wE - 2; outside that
    // the class code decides.
    Signal* expRFinal = range(expSum, s.wE - 1, 0, Unsigned(s.wE), "expRFinal");
    driveResult(unit, s, code, s.signX, expRFinal, reinterpret(s.fracX, Unsigned(s.wF), "fracXBits"), "R", "ldexpR");
    return true;
}
