// The FPC/IEEE adder-subtracter (its datapath is shared with the explicit
// form's, opmath/hw_fpc_alu).
#include "opmath/fparith/hw_fpc_ieee_alu.h"

#include "fparith/fpc_arith.h"
#include "framework/check.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fpc_ieee_alu";

}  // namespace

DMFUniqueId DMFloatFPCIEEEALU::m_classId;

DMFloatFPCIEEEALU::DMFloatFPCIEEEALU(unsigned wE, unsigned wF, int roundingType)
    : m_wE(wE), m_wF(wF), m_roundingType(roundingType) {
    if (!opmath::isRoundingType(roundingType)) OPMATH_FAIL("DMFloatFPCIEEEALU: Unsupported rounding type");
}

void DMFloatFPCIEEEALU::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                                 std::vector<mpfr_rnd_t> roundings) {
    opmath::fpcSumReference(out, in, precisions, roundings);
}

bool DMFloatFPCIEEEALU::decompose(CMathFunc* unit) {
    const opmath::FPCWidths w = opmath::decomposeFPCSum(unit, m_roundingType, true, "DMFloatFPCIEEEALU", kSourceFile);
    m_wE = w.e;
    m_wF = w.m;
    return true;
}
