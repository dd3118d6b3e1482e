// The dot product of the FPC/IEEE form.
#include "opmath/fparith/hw_fpc_ieee_dot_product.h"

#include <simulation/amath.h>

#include "fparith/fpc_arith.h"
#include "fparith/fpc_tree.h"
#include "framework/check.h"
#include "opmath/framework/builder_fp.h"

namespace {

// Multiplies operands in pairs and sums the products in a tree that stays in the FPC/IEEE form
// until one cast at the output. emulate follows the steps of the circuit that decompose builds:
// products rounded one by one, then the result of the tree. Function instead gives the reference
// value at the precision and rounding asked for. A change to the steps in decompose needs a
// matching change in emulate.
constexpr const char* kSourceFile = "opmath/hw_fpc_ieee_dot_product";

}  // namespace

DMFUniqueId DMFloatFPCIEEEDotProduct::m_classId;

DMFloatFPCIEEEDotProduct::DMFloatFPCIEEEDotProduct(unsigned wE, unsigned wF, int count, int roundingType)
    : m_wE(wE), m_wF(wF), m_count(count), m_roundingType(roundingType) {
    OPMATH_REQUIRE(count % 2 == 0, "count %2 == 0", "Number of inputs must be even");
    OPMATH_REQUIRE(count >= 2, "count >= 2", "DMFloatFPCIEEEDotProduct: at least two inputs are needed");
    if (!opmath::isRoundingType(roundingType)) OPMATH_FAIL("DMFloatFPCIEEEDotProduct: Unsupported rounding type");
}

void DMFloatFPCIEEEDotProduct::Function(std::vector<NumValue>& out, std::vector<NumValue> in,
                                        std::vector<unsigned> precisions, std::vector<mpfr_rnd_t> roundings) {
    opmath::treeReference(out, in, m_count, true, precisions[0], roundings[0]);
}

NumValue DMFloatFPCIEEEDotProduct::emulate(const std::vector<NumValue>& in) const {
    const int wE = static_cast<int>(m_wE), wF = static_cast<int>(m_wF);
    std::vector<simulation::MPFR> products;
    // The wF fraction bits and the leading one.
    simulation::MPFR x(wF + 1), y(wF + 1);
    for (std::size_t i = 0; 2 * i < static_cast<std::size_t>(m_count); ++i) {
        opmath::readAsFPC(x, in[2 * i].mpfr(), wE);
        opmath::readAsFPC(y, in[2 * i + 1].mpfr(), wE);
        // Each product is rounded before any sum sees it, as the multipliers do: with wF = 2 and
        // rounding to nearest, 1.25 * 1.5 = 1.875 enters the tree as 2. Keeping it exact would
        // give results the circuit does not.
        mpfr_mul(products.emplace_back(wF + 1), x, y, opmath::roundingMode(m_roundingType));
    }
    return opmath::ieeeFormResult(products, wE, wF, m_roundingType);
}

bool DMFloatFPCIEEEDotProduct::decompose(CMathFunc* unit) {
    const opmath::TreeOperands operands = opmath::takeTreeOperands(unit, m_count, m_wE, m_wF, kSourceFile);
    Signal* en = operands.enable;
    std::vector<opmath::FPCPair> products;
    for (int i = 0; 2 * i < m_count; ++i)
        products.push_back(fpcIEEEMul(operands.x[2 * i], operands.x[2 * i + 1], en,
                                      opmath::entryName(opmath::levelName(0), "_mul", i), m_roundingType));
    // Level 0 is taken by the multipliers' names, so the sums start at 1. Every level uses the
    // same step, so no schedule is kept here.
    const opmath::FPCPair sum = opmath::reduceTree(products, 1, [&](int) -> opmath::TreeStep {
        return [=](opmath::FPCPair a, opmath::FPCPair b, const std::string& name, int i) {
            return opmath::ieeeFormSum(a, b, name, i, en, m_roundingType);
        };
    });
    opmath::driveTreeOutput(unit, castFPCIEEEToIEEE(sum, en, "finalDotProductCast"), m_wE, m_wF, "dotProduct");
    return true;
}
