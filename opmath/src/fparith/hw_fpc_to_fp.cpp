// FPC back to IEEE.
#include "opmath/fparith/hw_fpc_to_fp.h"

#include <unitcore/signalops.h>

#include "fparith/fp_class.h"
#include "framework/builder_support.h"
#include "framework/check.h"
#include "framework/frame.h"
#include "opmath/fparith/fpc.h"
#include "opmath/framework/builder_fp.h"

namespace {

// Turns an FPC number and its exception word into one IEEE word whose exponent is two bits
// narrower. Nothing is normalised or rounded in the netlist: the fraction bits are copied, so the
// mantissa must already have its leading one in place, as fpcNorm leaves it. The two builders
// differ in whether that one is stored in the mantissa; castOutOfFPC does their common work,
// decompose lays out the netlist, and Function models the handling of the exception word on MPFR
// numbers.
constexpr const char* kSourceFile = "opmath/hw_fpc_to_fp";

}  // namespace

DMFUniqueId DMFloatCastFPCToIEEE::m_classId;

DMFloatCastFPCToIEEE::DMFloatCastFPCToIEEE(unsigned wE, unsigned wF, unsigned explicitOne)
    : m_wE(wE), m_wF(wF), m_explicitOne(explicitOne) {}

// Compares the whole exception code and not single bits, so a code equal to none of the three
// constants is taken as a number. Infinity and zero take just the sign of in[0], whatever its
// value; a number is rounded to nearest at precisions[0].
void DMFloatCastFPCToIEEE::Function(std::vector<NumValue>& out, std::vector<NumValue> in,
                                    std::vector<unsigned> precisions, std::vector<mpfr_rnd_t>) {
    NumValue result(precisions[0]);
    mpfr_ptr r = result.mpfr();
    mpfr_srcptr x = in[0].mpfr();
    const unsigned long code = mpfr_get_ui(in[1].mpfr(), MPFR_RNDN);
    if (code == opmath::kFPCInfinity)
        mpfr_set_inf(r, mpfr_signbit(x) ? -1 : 1);
    else if (code == opmath::kFPCZero)
        mpfr_set_zero(r, mpfr_signbit(x) ? -1 : 1);
    else if (code == opmath::kFPCNaN)
        mpfr_set_nan(r);
    else
        mpfr_set(r, x, MPFR_RNDN);
    out.push_back(std::move(result));
}

bool DMFloatCastFPCToIEEE::decompose(CMathFunc* unit) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    if (!portX.isIEEE()) OPMATH_FAIL("DMFloatCastFPCToIEEE: input format unsupported");
    const int e = portX.getWE(), m = portX.getWF();
    m_wE = static_cast<unsigned>(e);
    m_wF = static_cast<unsigned>(m);
    m_outWE = m_wE - 2;
    // With e = 10, m = 24 and a stored leading one, this gives the 8 and 23 bits of single
    // precision.
    const int wE = e - 2, wF = m - static_cast<int>(m_explicitOne);
    CModel* model = unit->getModel();
    const std::string& base = unit->GetName();
    Signal* x = buildFPSignal(true, e, m, portX.disconnectAndGetOldNet(), "x", base);
    Signal* exception =
        new Signal(Unsigned(opmath::kFPCExceptionWidth), unit->getInPort(1).disconnectAndGetOldNet(), "xExc", base);
    Signal* enable = new Signal(Boolean(), unit->getInPort(2).disconnectAndGetOldNet(), "enableSignal", base);
    Signal* isInf = of(exception, 2, "xExcI");
    Signal* isZero = of(exception, 1, "xExcZ");
    Signal* isNaN = of(exception, 0, "xExcN");
    Signal* expX = reinterpret(x->exponent(), Signed(e), "expX");

    // Range: a number at exponent 0 or below is a zero, one above the
    // largest IEEE exponent an infinity.
    Signal* underflow = compareGTE(constant(model, Unsigned(1), 0, "cZero", base), expX, enable, "expUdf");
    // The exponent is compared and later copied without any rebiasing, so it must already carry
    // the IEEE bias. For wE = 8 the limit is 2^8 - 2 = 254: an exponent of 254 stays a number, 255
    // becomes an infinity, and 0 or -3 becomes a zero, so no subnormal is produced.
    Signal* overflow = compareGT(expX, constant(model, Unsigned(e), (1L << wE) - 2, "cmaxExp", base), enable, "expOvf");
    // The range tests may count only for a plain number, since the exponent bits of a flagged
    // zero, infinity or NaN carry no meaning.
    Signal* regular = inv(Or({isInf, isZero, isNaN}, enable, "excIZNOr"), enable, "excIZN");
    Signal* zeroOut = Or(isZero, And(regular, underflow, enable, "regAndUdf"), enable, "rExcZ");
    Signal* infOut = Or(isInf, And(regular, overflow, enable, "regAndOvf"), enable, "rExcI");
    // The class: 0 zero, 1 number, 2 infinity, 3 NaN.
    Signal* kind = opmath::classCode(isNaN, infOut, zeroOut, enable, "concExc", "excREnc");

    Signal* fractionZeros = constant(model, Unsigned(wF), 0, "fracZeros", base);
    // The mux inputs stand in the order of the class codes. Taking bits wF - 1 to 0 drops the
    // stored leading one when m_explicitOne is 1, and takes the whole fraction when it is 0. NaN
    // needs a fraction other than zero, because an all-ones exponent with a zero fraction reads as
    // infinity.
    Signal* fraction = mux(fractionZeros, range(x->fraction(), wF - 1, 0, Unsigned(wF), "fracXRange"), fractionZeros,
                           constant(model, Unsigned(wF), 1, "fracNaN", base), kind, enable, "fracRPostExc");
    // The value -1 sets all wE bits, the exponent that infinity and NaN share.
    Signal* exponentOnes = constant(model, Unsigned(wE), -1, "expOnes", base);
    Signal* exponent =
        mux(constant(model, Unsigned(wE), 0, "expZeros", base), range(expX, wE - 1, 0, Unsigned(wE), "excRShort"),
            exponentOnes, exponentOnes, kind, enable, "expRPostExc");
    // This list form of conc starts at the low end: the fraction takes the lowest bits and the
    // sign the top one. The sign is x's in all four classes, so a number that becomes a zero or an
    // infinity keeps it.
    Signal* result = conc({fraction, exponent, x->sign()}, "RCastFPCToFP", FloatingPoint::get(wE, wF));

    // The result is marked as IEEE only if the output port was so marked on entry, which
    // castOutOfFPC sees to.
    const bool typed = unit->getOutPort(0).isIEEE();
    CBitSelect* out = opmath::driveOutput(unit, 0, result, "rCastFPCToFP");
    if (typed) out->getOutPort(CBitSelect::O_DATA0).setIEEE(wE, wF);
    return true;
}

// --- The builders.

namespace {

// FPC (E, F) to IEEE (E - 2, F - explicitOne).
Signal* castOutOfFPC(opmath::FPCPair x, Signal* en, const std::string& name, int explicitOne, const char* builder) {
    const int e = x.first->fp()->exp(), f = x.first->fp()->frac();
    const opmath::BuilderSequence s = opmath::startSequence(x.first, en, name, builder);
    auto [unit, nets] = opmath::makeUnit(s,
                                         new DMFloatCastFPCToIEEE(static_cast<unsigned>(e), static_cast<unsigned>(f),
                                                                  static_cast<unsigned>(explicitOne)),
                                         {x.first->net(), x.second->net()}, 1);
    unit->getInPort(0).setIEEE(e, f);
    opmath::typeException(unit->getInPort(1));
    unit->getOutPort(0).setIEEE(e - 2, f - explicitOne);
    unit->PropagateClocksAndWidths(nullptr);
    return new Signal(FloatingPoint::get(e - 2, f - explicitOne), nets[0], s.uniqueName, s.base);
}

}  // namespace

// For a mantissa that stores its leading one, the form fpcNorm returns: widths (10, 24) become (8,
// 23).
Signal* castFPCToIEEE(opmath::FPCPair x, Signal* en, std::string name) {
    OPMATH_BUILDER_REQUIRE(x.first && x.first->fp() != nullptr, "x.first->fp()!=NULL",
                           "castFPCToIEEE: The input signal must have floating-point semantics");
    return castOutOfFPC(x, en, name, 1, "castFPCToIEEE");
}

// For a fraction without a stored leading one, whose width is kept: (10, 23) becomes (8, 23).
Signal* castFPCIEEEToIEEE(opmath::FPCPair x, Signal* en, std::string name) {
    OPMATH_BUILDER_REQUIRE(x.first && x.first->fp() != nullptr, "x.first->fp()!=NULL",
                           "castFPCIEEEToIEEE: The input signal must have floating-point semantics");
    return castOutOfFPC(x, en, name, 0, "castFPCIEEEToIEEE");
}
