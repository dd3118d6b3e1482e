// The multiplier into the FPC/IEEE form (its datapath is shared with the
// explicit form's, opmath/hw_fpc_mul).
#include "opmath/fparith/hw_fpc_ieee_mul.h"

#include <memory>

#include "fparith/fpc_arith.h"
#include "framework/builder_support.h"
#include "framework/check.h"
#include "opmath/framework/builder_fp.h"

namespace {

// Multiplies two IEEE operands into the FPC/IEEE form, in which the leading one of the fraction
// stays implicit. fpcIEEEMul checks the signals, creates the generator and hands it to
// productIntoFPC. decompose runs the shared datapath with the explicit one turned off, and
// Function calls the shared reference.
constexpr const char* kSourceFile = "opmath/hw_fpc_ieee_mul";

}  // namespace

DMFUniqueId DMFloatFPCIEEEMul::m_classId;

DMFloatFPCIEEEMul::DMFloatFPCIEEEMul(unsigned wE, unsigned wF, int roundingType)
    : m_wE(wE), m_wF(wF), m_roundingType(roundingType) {
    if (!opmath::isRoundingType(roundingType)) OPMATH_FAIL("DMFloatFPCIEEEMul: Unsupported rounding type");
}

void DMFloatFPCIEEEMul::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                                 std::vector<mpfr_rnd_t> roundings) {
    opmath::fpcProductReference(out, in, precisions, roundings);
}

bool DMFloatFPCIEEEMul::decompose(CMathFunc* unit) {
    const opmath::FPCWidths w =
        opmath::decomposeFPCProduct(unit, m_roundingType, false, "DMFloatFPCIEEEMul", kSourceFile);
    m_wE = w.e;
    m_wF = w.m;
    // The product's exponent is two bits wider than the operands', 10 for wE = 8, as
    // decomposeFPCProduct drives it. The fraction keeps wF bits, so it needs no width of its own.
    m_fpcWE = m_wE + 2;
    return true;
}

// --- The builder.

opmath::FPCPair fpcIEEEMul(Signal* x, Signal* y, Signal* en, std::string name, int rounding) {
    OPMATH_BUILDER_REQUIRE(x && y && x->fp() != nullptr && y->fp() != nullptr, "x->fp()!=NULL && y->fp()!=NULL",
                           "fpcIEEEMul: The input signal must have floating-point semantics");
    // Only x sets the widths; decomposeFPCProduct later requires the same ones of y.
    auto generator = std::make_unique<DMFloatFPCIEEEMul>(static_cast<unsigned>(x->fp()->exp()),
                                                         static_cast<unsigned>(x->fp()->frac()), rounding);
    return opmath::productIntoFPC(x, y, en, name, "fpcIEEEMul", std::move(generator), 0);
}
