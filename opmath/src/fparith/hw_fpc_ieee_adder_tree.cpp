// The adder tree of the FPC/IEEE form.
#include "opmath/fparith/hw_fpc_ieee_adder_tree.h"

#include <simulation/amath.h>

#include "fparith/fpc_arith.h"
#include "fparith/fpc_tree.h"
#include "framework/check.h"
#include "opmath/framework/builder_fp.h"

namespace {

// Sums m_count operands in a tree that works in the FPC/IEEE form, converting each operand on
// entry and casting the final sum back. decompose builds the circuit, Function gives the reference
// value and emulate computes a result from the operands with the unit's own rounding type. With
// m_boundedLevels set, sums between levels also pass through the plain IEEE format, and all three
// methods must follow that flag alike.
constexpr const char* kSourceFile = "opmath/hw_fpc_ieee_adder_tree";

}  // namespace

DMFUniqueId DMFloatFPCIEEEAdderTree::m_classId;

DMFloatFPCIEEEAdderTree::DMFloatFPCIEEEAdderTree(unsigned wE, unsigned wF, int count, int roundingType,
                                                 bool boundedLevels)
    : m_wE(wE), m_wF(wF), m_count(count), m_roundingType(roundingType), m_boundedLevels(boundedLevels) {
    OPMATH_REQUIRE(count >= 1, "count >= 1", "DMFloatFPCIEEEAdderTree: at least one operand is needed");
    if (!opmath::isRoundingType(roundingType)) OPMATH_FAIL("DMFloatFPCIEEEAdderTree: Unsupported rounding type");
}

void DMFloatFPCIEEEAdderTree::Function(std::vector<NumValue>& out, std::vector<NumValue> in,
                                       std::vector<unsigned> precisions, std::vector<mpfr_rnd_t> roundings) {
    // A width of 0 stands for levels that are not bounded, which keeps the reference on the same
    // flag as the circuit.
    opmath::treeReference(out, in, m_count, false, precisions[0], roundings[0],
                          m_boundedLevels ? static_cast<int>(m_wE) : 0);
}

NumValue DMFloatFPCIEEEAdderTree::emulate(const std::vector<NumValue>& in) const {
    std::vector<simulation::MPFR> leaves;
    for (std::size_t i = 0; i < static_cast<std::size_t>(m_count); ++i)
        opmath::readAsFPC(leaves.emplace_back(2), in[i].mpfr(), static_cast<int>(m_wE));
    return opmath::ieeeFormResult(leaves, static_cast<int>(m_wE), static_cast<int>(m_wF), m_roundingType,
                                  m_boundedLevels);
}

bool DMFloatFPCIEEEAdderTree::decompose(CMathFunc* unit) {
    const opmath::TreeOperands operands = opmath::takeTreeOperands(unit, m_count, m_wE, m_wF, kSourceFile);
    Signal* en = operands.enable;
    std::vector<opmath::FPCPair> converted;
    for (Signal* x : operands.x) converted.push_back(castIEEEToFPCIEEE(x, en, "CastIEEEToFPCIEEE"));
    // The last level's sum is cast back once, by the output's cast.
    int levels = 0;
    // Counts the addition levels, an odd operand being carried over: 5 goes to 3, 2 and 1, which
    // makes three. A single operand gives none.
    for (int v = m_count; v >= 2; v = (v + 1) / 2) ++levels;
    const opmath::FPCPair sum = opmath::reduceTree(converted, 0, [&](int level) -> opmath::TreeStep {
        // Levels count from 0 here, so of three levels 0 and 1 are bounded and 2 is not.
        const bool bounded = m_boundedLevels && level + 1 < levels;
        return [=](opmath::FPCPair a, opmath::FPCPair b, const std::string& name, int i) {
            const opmath::FPCPair added = opmath::ieeeFormSum(a, b, name, i, en, m_roundingType);
            if (!bounded) return added;
            // The round trip brings the sum back to the wE exponent bits of the IEEE format before
            // the next level reads it; without it the sum stays in the FPC form up to the output.
            Signal* back = castFPCIEEEToIEEE(added, en, opmath::entryName(name, "_Bound", i));
            return castIEEEToFPCIEEE(back, en, opmath::entryName(name, "_Rebound", i));
        };
    });
    opmath::driveTreeOutput(unit, castFPCIEEEToIEEE(sum, en, "finalAdderTreeeCast"), m_wE, m_wF, "addTree");
    return true;
}
