// The adder tree of the FPC/IEEE form.
#include "opmath/fparith/hw_fpc_ieee_adder_tree.h"

#include <simulation/amath.h>

#include "fparith/fpc_arith.h"
#include "fparith/fpc_tree.h"
#include "framework/check.h"
#include "opmath/framework/builder_fp.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fpc_ieee_adder_tree";

}  // namespace

DMFUniqueId DMFloatFPCIEEEAdderTree::m_classId;

DMFloatFPCIEEEAdderTree::DMFloatFPCIEEEAdderTree(unsigned wE, unsigned wF, int count, int roundingType)
    : m_wE(wE), m_wF(wF), m_count(count), m_roundingType(roundingType) {
    OPMATH_REQUIRE(count >= 1, "count >= 1", "DMFloatFPCIEEEAdderTree: at least one operand is needed");
    if (!opmath::isRoundingType(roundingType)) OPMATH_FAIL("DMFloatFPCIEEEAdderTree: Unsupported rounding type");
}

void DMFloatFPCIEEEAdderTree::Function(std::vector<NumValue>& out, std::vector<NumValue> in,
                                       std::vector<unsigned> precisions, std::vector<mpfr_rnd_t> roundings) {
    opmath::treeReference(out, in, m_count, false, precisions[0], roundings[0]);
}

NumValue DMFloatFPCIEEEAdderTree::emulate(const std::vector<NumValue>& in) const {
    const int wE = static_cast<int>(m_wE), wF = static_cast<int>(m_wF);
    const long bias = (1L << (wE - 1)) - 1;
    static const mpfr_rnd_t kModes[] = {MPFR_RNDN, MPFR_RNDD, MPFR_RNDU, MPFR_RNDZ};
    const mpfr_rnd_t mode = kModes[m_roundingType];
    using Number = simulation::MPFR;
    std::vector<Number> leaves;
    for (int i = 0; i < m_count; ++i) {
        mpfr_srcptr x = in[static_cast<std::size_t>(i)].mpfr();
        Number& v = leaves.emplace_back(wF + 1);
        mpfr_set(v, x, MPFR_RNDN);
        if (mpfr_regular_p(x) && mpfr_get_exp(x) - 1 < 1 - bias) mpfr_set_zero(v, mpfr_signbit(x) ? -1 : 1);
    }
    const Number sum = opmath::reduceTreeOf<Number>(leaves, 0, [&](int) {
        return [=](const Number& a, const Number& b, const std::string&, int) {
            Number s(wF + 1);
            mpfr_add(s, a, b, mode);
            return s;
        };
    });
    NumValue out(wF + 1);
    mpfr_ptr r = out.mpfr();
    mpfr_set(r, sum, MPFR_RNDN);
    // The cast back: zeros from exponent 0 down, infinities beyond.
    if (mpfr_regular_p(r) && mpfr_get_exp(r) - 1 > bias) mpfr_set_inf(r, mpfr_signbit(r) ? -1 : 1);
    if (mpfr_regular_p(r) && mpfr_get_exp(r) - 1 < 1 - bias) mpfr_set_zero(r, mpfr_signbit(r) ? -1 : 1);
    return out;
}

bool DMFloatFPCIEEEAdderTree::decompose(CMathFunc* unit) {
    const opmath::TreeOperands operands = opmath::takeTreeOperands(unit, m_count, m_wE, m_wF, kSourceFile);
    Signal* en = operands.enable;
    std::vector<opmath::FPCPair> converted;
    for (Signal* x : operands.x) converted.push_back(castIEEEToFPCIEEE(x, en, "CastIEEEToFPCIEEE"));
    const opmath::FPCPair sum = opmath::reduceTree(converted, 0, [&](int) -> opmath::TreeStep {
        return [=](opmath::FPCPair a, opmath::FPCPair b, const std::string& name, int i) {
            return opmath::ieeeFormSum(a, b, name, i, en, m_roundingType);
        };
    });
    opmath::driveTreeOutput(unit, castFPCIEEEToIEEE(sum, en, "finalAdderTreeeCast"), m_wE, m_wF, "addTree");
    return true;
}
