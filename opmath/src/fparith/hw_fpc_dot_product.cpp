// The dot product of the explicit FPC form.
#include "opmath/fparith/hw_fpc_dot_product.h"

#include <unitcore/types.h>

#include "fparith/fpc_arith.h"
#include "fparith/fpc_tree.h"
#include "framework/check.h"
#include "opmath/framework/builder_fp.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fpc_dot_product";

}  // namespace

DMFUniqueId DMFloatFPCDotProduct::m_classId;

DMFloatFPCDotProduct::DMFloatFPCDotProduct(unsigned wE, unsigned wF, int count, int roundingType, int normInterval)
    : m_wE(wE), m_wF(wF), m_count(count), m_normInterval(normInterval), m_roundingType(roundingType) {
    OPMATH_REQUIRE(count % 2 == 0, "count %2 == 0", "Number of inputs must be even");
    OPMATH_REQUIRE(count >= 2, "count >= 2", "DMFloatFPCDotProduct: at least two inputs are needed");
    if (!opmath::isRoundingType(roundingType)) OPMATH_FAIL("DMFloatFPCDotProduct: Unsupported rounding type");
}

void DMFloatFPCDotProduct::Function(std::vector<NumValue>& out, std::vector<NumValue> in,
                                    std::vector<unsigned> precisions, std::vector<mpfr_rnd_t>) {
    opmath::treeReference(out, in, m_count, true, precisions[0], MPFR_RNDN);
}

bool DMFloatFPCDotProduct::decompose(CMathFunc* unit) {
    const opmath::TreeOperands operands = opmath::takeTreeOperands(unit, m_count, m_wE, m_wF, kSourceFile);
    Signal* en = operands.enable;
    // Level 0 multiplies; the products leave the multipliers normalised.
    std::vector<opmath::FPCPair> products;
    for (int i = 0; 2 * i < m_count; ++i)
        products.push_back(fpcMul(operands.x[2 * i], operands.x[2 * i + 1], en,
                                  opmath::entryName(opmath::levelName(0), "_mul", i), m_roundingType));
    const FloatingPoint* target = FloatingPoint::get(static_cast<int>(m_wE), static_cast<int>(m_wF));
    // Only the addition levels count.
    opmath::NormalisationCounter counter(m_normInterval);
    const opmath::FPCPair sum = opmath::reduceTree(products, 1, [&](int) -> opmath::TreeStep {
        const bool normalise = counter.normalises(true);
        return [=](opmath::FPCPair a, opmath::FPCPair b, const std::string& name, int i) {
            return opmath::explicitSum(a, b, name, i, normalise, en, target, m_roundingType);
        };
    });
    Signal* result = opmath::explicitResult(sum, en, m_wE, m_wF, m_roundingType, "finalDotProductCast");
    opmath::driveTreeOutput(unit, result, m_wE, m_wF, "dotProduct");
    return true;
}
