// The adder tree of the explicit FPC form.
#include "opmath/fparith/hw_fpc_adder_tree.h"

#include <unitcore/types.h>

#include "fparith/fpc_arith.h"
#include "fparith/fpc_tree.h"
#include "framework/check.h"
#include "opmath/framework/builder_fp.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fpc_adder_tree";

}  // namespace

DMFUniqueId DMFloatFPCAdderTree::m_classId;

DMFloatFPCAdderTree::DMFloatFPCAdderTree(unsigned wE, unsigned wF, int count, int roundingType, int normInterval)
    : m_wE(wE), m_wF(wF), m_count(count), m_normInterval(normInterval), m_roundingType(roundingType) {
    OPMATH_REQUIRE(count >= 2, "count >= 2", "DMFloatFPCAdderTree: at least two operands are needed");
    if (!opmath::isRoundingType(roundingType)) OPMATH_FAIL("DMFloatFPCAdderTree: Unsupported rounding type");
}

void DMFloatFPCAdderTree::Function(std::vector<NumValue>& out, std::vector<NumValue> in,
                                   std::vector<unsigned> precisions, std::vector<mpfr_rnd_t>) {
    opmath::treeReference(out, in, m_count, false, precisions[0], MPFR_RNDN);
}

bool DMFloatFPCAdderTree::decompose(CMathFunc* unit) {
    const opmath::TreeOperands operands = opmath::takeTreeOperands(unit, m_count, m_wE, m_wF, kSourceFile);
    Signal* en = operands.enable;
    std::vector<opmath::FPCPair> converted;
    for (Signal* x : operands.x) converted.push_back(castIEEEToFPC(x, en, "CastIEEEToFPC", static_cast<int>(m_wF) + 1));
    const FloatingPoint* target = FloatingPoint::get(static_cast<int>(m_wE), static_cast<int>(m_wF));
    // Level 0 counts but never normalises.
    opmath::NormalisationCounter counter(m_normInterval);
    const opmath::FPCPair sum = opmath::reduceTree(converted, 0, [&](int level) -> opmath::TreeStep {
        const bool normalise = counter.normalises(level >= 1);
        return [=](opmath::FPCPair a, opmath::FPCPair b, const std::string& name, int i) {
            return opmath::explicitSum(a, b, name, i, normalise, en, target, m_roundingType);
        };
    });
    Signal* result = opmath::explicitResult(sum, en, m_wE, m_wF, m_roundingType, "finalAdderTreeCast");
    opmath::driveTreeOutput(unit, result, m_wE, m_wF, "adderTree");
    return true;
}
