// The arctangent.
#include "opmath/trig/hw_fp_arctanx.h"

#include <memory>

#include <unitcore/model.h>

#include "framework/builder_support.h"
#include "framework/check.h"
#include "opmath/framework/builder_fp.h"
#include "trig/inverse_trig.h"

namespace {

// Builds arctan(x) by opening the input as an operand, letting the shared arctanPaths compute the
// candidate results with their select bits, and having finish choose one and apply the NaN and
// zero cases.
constexpr const char* kSourceFile = "opmath/hw_fp_arctanx";

}  // namespace

DMFUniqueId DMFloatArcTanX::m_classId;

// Uses the same selector as DMFloatArcTan2, whose quotient runs through the same arctanPaths.
TabGenParams DMFloatArcTanX::getTableParamsAtanxOx(int wF) {
    return opmath::selectTableParams(opmath::TableSelector::E, wF);
}

void DMFloatArcTanX::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                              std::vector<mpfr_rnd_t> roundings) {
    opmath::invtrig::reference(mpfr_atan, nullptr, out, in, precisions, roundings);
}

bool DMFloatArcTanX::decompose(CMathFunc* unit) {
    using namespace opmath::invtrig;
    if (!unit->getInPort(0).isIEEE()) OPMATH_FAIL("DMFloatArcTanX: input format unsupported");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatArcTanX");
    const Operand op = openOperand(unit, true, true);
    m_wE = static_cast<unsigned>(op.wE);
    m_wF = static_cast<unsigned>(op.wF);
    const int wF = op.wF;

    const ArctanPaths p = arctanPaths(op, getTableParamsAtanxOx(wF));
    // Infinity is not treated as an error: arctan tends to +-pi/2 there, so the sign must survive.
    // Only a NaN clears it, and a zero keeps its own.
    Signal* sign = And(op.signX, inv(op.classes.nan, op.en), op.en, "signR");
    // The order of the select bits is the index into kArctanPaths, so it must stay isConst, uIsU,
    // path2, as in the two-argument version.
    finish(op, conc(p.isConst, p.uIsU, p.path2, "pathSelBits"), kArctanPaths, p.fracs, p.exps, op.classes.nan,
           op.classes.zero, sign, "atanR");
    return true;
}

// --- The builder.

Signal* fpArctanX(Signal* x, Signal* en, std::string name) {
    OPMATH_BUILDER_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                           "fpArctanX: The input signal must have floating-point semantics");
    const int e = x->fp()->exp(), f = x->fp()->frac();
    return opmath::ieeeUnaryUnit(x, en, name, "fpArctanX",
                                 std::make_unique<DMFloatArcTanX>(opmath::widthOf(e), opmath::widthOf(f)), f);
}
