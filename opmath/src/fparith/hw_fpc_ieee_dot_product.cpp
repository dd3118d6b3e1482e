// The dot product of the FPC/IEEE form.
#include "opmath/fparith/hw_fpc_ieee_dot_product.h"

#include "fparith/fpc_arith.h"
#include "fparith/fpc_tree.h"
#include "framework/check.h"
#include "opmath/framework/builder_fp.h"

namespace {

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

bool DMFloatFPCIEEEDotProduct::decompose(CMathFunc* unit) {
    const opmath::TreeOperands operands = opmath::takeTreeOperands(unit, m_count, m_wE, m_wF, kSourceFile);
    Signal* en = operands.enable;
    std::vector<opmath::FPCPair> products;
    for (int i = 0; 2 * i < m_count; ++i)
        products.push_back(fpcIEEEMul(operands.x[2 * i], operands.x[2 * i + 1], en,
                                      opmath::entryName(opmath::levelName(0), "_mul", i), m_roundingType));
    const opmath::FPCPair sum = opmath::reduceTree(products, 1, [&](int) -> opmath::TreeStep {
        return [=](opmath::FPCPair a, opmath::FPCPair b, const std::string& name, int i) {
            return opmath::ieeeFormSum(a, b, name, i, en, m_roundingType);
        };
    });
    opmath::driveTreeOutput(unit, castFPCIEEEToIEEE(sum, en, "finalDotProductCast"), m_wE, m_wF, "dotProduct");
    return true;
}
