// The adder tree of the explicit FPC form.
#include "opmath/fparith/hw_fpc_adder_tree.h"

#include <unitcore/types.h>

#include "fparith/fpc_arith.h"
#include "fparith/fpc_model.h"
#include "fparith/fpc_tree.h"
#include "framework/check.h"
#include "opmath/framework/builder_fp.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fpc_adder_tree";

}  // namespace

DMFUniqueId DMFloatFPCAdderTree::m_classId;

// A count of 1 is accepted: there is then nothing to add, and the operand only passes through the
// conversions.
DMFloatFPCAdderTree::DMFloatFPCAdderTree(unsigned wE, unsigned wF, int count, int roundingType, int normInterval)
    : m_wE(wE), m_wF(wF), m_count(count), m_normInterval(normInterval), m_roundingType(roundingType) {
    OPMATH_REQUIRE(count >= 1, "count >= 1", "DMFloatFPCAdderTree: at least one operand is needed");
    if (!opmath::isRoundingType(roundingType)) OPMATH_FAIL("DMFloatFPCAdderTree: Unsupported rounding type");
}

// The reference is asked for rounding to nearest whatever rounding type the tree has; the caller's
// modes are ignored.
void DMFloatFPCAdderTree::Function(std::vector<NumValue>& out, std::vector<NumValue> in,
                                   std::vector<unsigned> precisions, std::vector<mpfr_rnd_t>) {
    opmath::treeReference(out, in, m_count, false, precisions[0], MPFR_RNDN);
}

// Runs the tree of decompose on software values, with the same normalisation schedule and rounding
// type. A change to the schedule in one has to be made in the other and in statedErrorUnits.
NumValue DMFloatFPCAdderTree::emulate(const std::vector<NumValue>& in) const {
    namespace model = opmath::fpcmodel;
    const int wE = static_cast<int>(m_wE), wF = static_cast<int>(m_wF);
    std::vector<model::Value> leaves;
    for (int i = 0; i < m_count; ++i) leaves.push_back(model::fromIeee(in[static_cast<std::size_t>(i)].mpfr(), wE, wF));
    opmath::NormalisationCounter counter(m_normInterval);
    model::Value sum = opmath::reduceTreeOf<model::Value>(leaves, 0, [&](int level) {
        const bool normalise = counter.normalises(level >= 1);
        return [=](model::Value a, model::Value b, const std::string&, int) {
            // Explicit sums grow by two bits in the datapath, so with three operands the sum of
            // two meets a narrower third. At most one of these two lines takes effect.
            if (a.width < b.width) a = model::widened(a, b.width);
            if (b.width < a.width) b = model::widened(b, a.width);
            const model::Value s = model::sum(a, b, m_roundingType);
            return normalise ? model::normalised(s, wF, m_roundingType) : s;
        };
    });
    // A sum already at wF + 1 bits needs no last normalisation, as with a single operand.
    if (sum.width != wF + 1) sum = model::normalised(sum, wF, m_roundingType);
    NumValue out(wF + 1);
    model::toIeee(out.mpfr(), sum, wE, wF);
    return out;
}

// Reduces the same tree over error nodes instead of values and gives the bound in units of the
// last place of wF.
double DMFloatFPCAdderTree::statedErrorUnits() const {
    opmath::ExplicitTreeError error(static_cast<int>(m_wF), m_roundingType);
    using Node = opmath::ExplicitTreeError::Node;
    const std::vector<Node> leaves(static_cast<std::size_t>(m_count), error.leaf(0, false));
    // The schedule of decompose: level 0 counts but never normalises.
    opmath::NormalisationCounter counter(m_normInterval);
    const Node root = opmath::reduceTreeOf<Node>(leaves, 0, [&](int level) {
        const bool normalise = counter.normalises(level >= 1);
        // The error object is captured by reference because it is asked for the terms of the root
        // afterwards.
        return [&error, normalise](const Node& a, const Node& b, const std::string&, int) {
            return error.sum(a, b, normalise);
        };
    });
    return opmath::lastPlaceUnits(error.terms(root), static_cast<int>(m_wF));
}

bool DMFloatFPCAdderTree::decompose(CMathFunc* unit) {
    const opmath::TreeOperands operands = opmath::takeTreeOperands(unit, m_count, m_wE, m_wF, kSourceFile);
    Signal* en = operands.enable;
    std::vector<opmath::FPCPair> converted;
    // One bit more than the fraction makes the leading one explicit without padding, e.g. 24 bits
    // for wF = 23. Subnormal operands become zeros here.
    for (Signal* x : operands.x) converted.push_back(castIEEEToFPC(x, en, "CastIEEEToFPC", static_cast<int>(m_wF) + 1));
    const FloatingPoint* target = FloatingPoint::get(static_cast<int>(m_wE), static_cast<int>(m_wF));
    // Level 0 counts but never normalises.
    opmath::NormalisationCounter counter(m_normInterval);
    const opmath::FPCPair sum = opmath::reduceTree(converted, 0, [&](int level) -> opmath::TreeStep {
        // Asked once per call of the outer function, not per sum, so the sums made by one step
        // share the answer.
        const bool normalise = counter.normalises(level >= 1);
        return [=](opmath::FPCPair a, opmath::FPCPair b, const std::string& name, int i) {
            return opmath::explicitSum(a, b, name, i, normalise, en, target, m_roundingType);
        };
    });
    // Brings the sum, whose exponent is two bits wider, back to the operands' IEEE format.
    Signal* result = opmath::explicitResult(sum, en, m_wE, m_wF, m_roundingType, "finalAdderTreeCast");
    opmath::driveTreeOutput(unit, result, m_wE, m_wF, "adderTree");
    return true;
}
