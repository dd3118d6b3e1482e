// The comparator of six comparisons chosen at run time.
#include "opmath/fparith/hw_fp_compare_fused.h"

#include <cmath>

#include <unitcore/signalops.h>

#include "fparith/fp_ordering.h"
#include "fparith/ieee_inputs.h"
#include "framework/check.h"
#include "framework/frame.h"

namespace {

// Compares two IEEE operands by a relation picked at run time through a 3-bit select. The hardware
// forms all six relations from one shared set of compare operands, muxes out the selected one and
// clears it for NaNs; Function evaluates just the selected relation.
constexpr const char* kSourceFile = "opmath/hw_fp_compare_fused";

}  // namespace

DMFUniqueId DMFloatCompareFused::m_classId;

DMFloatCompareFused::DMFloatCompareFused(unsigned wE, unsigned wF) : m_wE(wE), m_wF(wF) {}

void DMFloatCompareFused::Function(std::vector<NumValue>& out, std::vector<NumValue> in,
                                   std::vector<unsigned> precisions, std::vector<mpfr_rnd_t>) {
    // Truncation goes towards zero, so 2.9 selects 2.
    const auto select = static_cast<long>(std::trunc(mpfr_get_d(in[2].mpfr(), MPFR_RNDN)));
    NumValue r(precisions[0]);
    mpfr_set_zero(r.mpfr(), 1);
    // The select is cast straight to Comparison, so the enumeration must keep the order of the
    // list muxed in decompose, where select 0 is kLT.
    if (select >= 0 && select < opmath::kComparisons &&
        opmath::compareValues(static_cast<opmath::Comparison>(select), in[0].mpfr(), in[1].mpfr()))
        mpfr_set_ui(r.mpfr(), 1, MPFR_RNDN);
    // A select past the list keeps the value 0 but is flagged as don't-care.
    if (select >= opmath::kComparisons) r.dontCare = 1;
    out.push_back(std::move(r));
}

bool DMFloatCompareFused::decompose(CMathFunc* unit) {
    CFuncUnit::Port& portS = unit->getInPort(2);
    const opmath::IEEEPair in =
        opmath::takeIEEEPair(unit, "DMFloatCompareFused", kSourceFile, m_wE, m_wF, portS.isFixedPoint());
    Signal* s = opmath::takeControl(unit, 2, 3, "s");
    Signal* en = in.take(unit, 3, Boolean(), "enableSignal");
    const opmath::CompareOperands c = opmath::compareOperands(in, en, false);
    // Selects 6 and 7 lie beyond the list: 0.
    Signal* r =
        mux(opmath::comparisons(c, {opmath::kLT, opmath::kLE, opmath::kEQ, opmath::kGE, opmath::kGT, opmath::kNEQ}), s,
            en, "muxResPreExc");
    // Placed after the mux, one NaN override covers every relation.
    Signal* result = mux(r, zero(in.model, in.base), Or(c.nX, c.nY, en, "oneIsNaN"), en, "r");
    opmath::driveOutput(unit, 0, result, "R");
    return true;
}
