// The FPC/IEEE adder-subtracter (its datapath is shared with the explicit
// form's, opmath/hw_fpc_alu).
#include "opmath/fparith/hw_fpc_ieee_alu.h"

#include <memory>

#include "fparith/fpc_arith.h"
#include "framework/builder_support.h"
#include "framework/check.h"
#include "opmath/framework/builder_fp.h"

namespace {

// Adds or subtracts two FPC/IEEE values in one unit. fpcIEEEAdd checks the operands, makes a
// generator from the format of x and hands it to sumOfFPC. decompose and Function pass their work
// to the shared sum code, to which decompose adds this class's rounding type and name.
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
    // The widths decomposeFPCSum reports replace those given to the constructor, so m_wE and m_wF
    // are to be read as its result once decompose has run.
    m_wE = w.e;
    m_wF = w.m;
    return true;
}

// --- The builder.

opmath::FPCPair fpcIEEEAdd(opmath::FPCPair x, opmath::FPCPair y, Signal* select, Signal* en, std::string name,
                           int rounding) {
    // The pointer is tested before fp() is called on it, so a pair without a value signal fails
    // the check rather than being dereferenced.
    OPMATH_BUILDER_REQUIRE(x.first && x.first->fp() != nullptr, "x.first->fp()!=NULL",
                           "fpcIEEEAdd: input signal x is not fpc floating point format");
    OPMATH_BUILDER_REQUIRE(y.first && y.first->fp() != nullptr, "y.first->fp()!=NULL",
                           "fpcIEEEAdd: input signal y is not fpc floating point format");
    // The widths are read from the value signal of x, so they are those of the FPC format it
    // carries. The generator's ownership then moves to sumOfFPC.
    auto generator = std::make_unique<DMFloatFPCIEEEALU>(static_cast<unsigned>(x.first->fp()->exp()),
                                                         static_cast<unsigned>(x.first->fp()->frac()), rounding);
    return opmath::sumOfFPC(x, y, select, en, name, "fpcIEEEAdd", std::move(generator), 0);
}
