// The dot product of the explicit FPC form.
#include "opmath/fparith/hw_fpc_dot_product.h"

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include <simulation/amath.h>
#include <unitcore/types.h>

#include "fparith/fpc_arith.h"
#include "fparith/fpc_tree.h"
#include "framework/check.h"
#include "opmath/framework/builder_fp.h"

namespace {

// Builds and models a dot product in the explicit FPC form: operands 2i and 2i + 1 are multiplied,
// and the products are summed in a tree that normalises at the levels a NormalisationCounter
// picks. decompose lays out the circuit and Function gives the reference value. errorTerms replays
// the same tree over exponents alone; statedErrorUnits and acceptedRange both build on it. The
// trees in errorTerms and decompose must stay in step, or the error figures describe another
// circuit.
constexpr const char* kSourceFile = "opmath/hw_fpc_dot_product";

}  // namespace

DMFUniqueId DMFloatFPCDotProduct::m_classId;

DMFloatFPCDotProduct::DMFloatFPCDotProduct(unsigned wE, unsigned wF, int count, int roundingType, int normInterval)
    : m_wE(wE), m_wF(wF), m_count(count), m_normInterval(normInterval), m_roundingType(roundingType) {
    // The count is of operands, two to a product, so 8 gives four products. Zero and negative even
    // counts pass this test and are stopped by the next one.
    OPMATH_REQUIRE(count % 2 == 0, "count %2 == 0", "Number of inputs must be even");
    OPMATH_REQUIRE(count >= 2, "count >= 2", "DMFloatFPCDotProduct: at least two inputs are needed");
    if (!opmath::isRoundingType(roundingType)) OPMATH_FAIL("DMFloatFPCDotProduct: Unsupported rounding type");
}

// The modes handed in are left unnamed and unused: the reference is rounded to nearest at the
// first output's precision, whatever m_roundingType says.
void DMFloatFPCDotProduct::Function(std::vector<NumValue>& out, std::vector<NumValue> in,
                                    std::vector<unsigned> precisions, std::vector<mpfr_rnd_t>) {
    opmath::treeReference(out, in, m_count, true, precisions[0], MPFR_RNDN);
}

std::vector<simulation::MPFR> DMFloatFPCDotProduct::errorTerms(const std::vector<long>& exponents) const {
    opmath::ExplicitTreeError error(static_cast<int>(m_wF), m_roundingType);
    std::vector<opmath::ExplicitTreeError::Node> leaves;
    for (long e : exponents) leaves.push_back(error.leaf(e, true));
    // The schedule of decompose: the addition levels count from 1.
    opmath::NormalisationCounter counter(m_normInterval);
    using Node = opmath::ExplicitTreeError::Node;
    const Node root = opmath::reduceTreeOf<Node>(leaves, 1, [&](int) {
        // The counter is read outside the inner lambda, so all sums of a level share one decision
        // and the schedule advances by levels, not by single additions.
        const bool normalise = counter.normalises(true);
        return [&error, normalise](const Node& a, const Node& b, const std::string&, int) {
            return error.sum(a, b, normalise);
        };
    });
    return error.terms(root);
}

double DMFloatFPCDotProduct::statedErrorUnits() const {
    // Every product is placed at exponent 0, that is in [1, 2), so the figure holds for products
    // of like size; 8 operands give four zeros.
    return opmath::lastPlaceUnits(errorTerms(std::vector<long>(static_cast<std::size_t>(m_count / 2), 0)),
                                  static_cast<int>(m_wF));
}

void DMFloatFPCDotProduct::acceptedRange(const std::vector<NumValue>& in, NumValue& least, NumValue& greatest) const {
    const mpfr_rnd_t mode = opmath::roundingMode(m_roundingType);
    const mpfr_prec_t p = static_cast<mpfr_prec_t>(m_wF) + 1;
    // The operands as the multipliers read them, their exact products, and
    // the binades of the products rounded.
    std::vector<simulation::MPFR> products;
    std::vector<long> exponents;
    simulation::MPFR x(p), y(p);
    for (std::size_t i = 0; 2 * i < static_cast<std::size_t>(m_count); ++i) {
        opmath::readAsFPC(x, in[2 * i].mpfr(), static_cast<int>(m_wE));
        opmath::readAsFPC(y, in[2 * i + 1].mpfr(), static_cast<int>(m_wE));
        mpfr_mul(products.emplace_back(mpfr_get_prec(x) + mpfr_get_prec(y)), x, y, MPFR_RNDN);  // exact
        simulation::MPFR rounded(p);
        mpfr_set(rounded, products.back(), mode);
        // MPFR keeps significands in [1/2, 1), so one is taken off to get the exponent of 1.f: 1.5
        // has MPFR exponent 1 and gives 0. The rounded product decides, since rounding can reach
        // the next binade: with wF = 2 and rounding to nearest, 1.25 * 1.5 = 1.875 becomes 2 and
        // gives 1. LONG_MIN marks a product that is zero, infinite or NaN.
        exponents.push_back(mpfr_regular_p(rounded) ? static_cast<long>(mpfr_get_exp(rounded)) - 1 : LONG_MIN);
    }
    // p -+ A summed exactly and rounded once: A rounded to a precision of
    // its own first may carry p -+ A across a rounding boundary. An exact
    // tree adds no terms, and a zero keeps the products' sign.
    const std::vector<simulation::MPFR> bound = errorTerms(exponents);
    least = NumValue(p);
    greatest = NumValue(p);
    for (const int side : {-1, 1}) {
        // Each side needs its own copy, because the vector is moved into sumOf. With no error
        // terms both sides sum the same products, and least equals greatest.
        std::vector<simulation::MPFR> terms = products;
        for (const simulation::MPFR& t : bound) mpfr_mul_si(terms.emplace_back(2), t, side, MPFR_RNDN);
        opmath::sumOf((side < 0 ? least : greatest).mpfr(), std::move(terms), mode);
    }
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
    // Starts at level 1 because level 0 already names the multipliers. The counter is captured by
    // reference, so its state carries on from one level to the next.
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
