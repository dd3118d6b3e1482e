// The comparator of one fixed comparison.
#include "opmath/fparith/hw_fp_compare.h"

#include <unitcore/signalops.h>

#include "fparith/fp_ordering.h"
#include "fparith/ieee_inputs.h"
#include "framework/check.h"
#include "framework/frame.h"

namespace {

// Compares two IEEE operands by one relation fixed at construction and yields 1 or 0. The
// constructor vets the type code, and both Function, on MPFR numbers, and decompose, on signals,
// map it through comparisonOf.
constexpr const char* kSourceFile = "opmath/hw_fp_compare";

// The comparison of a code -2 to 3.
opmath::Comparison comparisonOf(int type) { return static_cast<opmath::Comparison>(type + 2); }

}  // namespace

DMFUniqueId DMFloatCompare::m_classId;

DMFloatCompare::DMFloatCompare(unsigned wE, unsigned wF, int type) : m_wE(wE), m_wF(wF), m_type(type) {
    // comparisonOf casts without a check, so this bound keeps its result within 0 to 5: type -2
    // maps to 0 and type 3 to 5.
    OPMATH_REQUIRE(type >= -2 && type <= 3, "type >= -2 && type <= 3", "DMFloatCompare: Unsupported comparison type");
}

void DMFloatCompare::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                              std::vector<mpfr_rnd_t>) {
    NumValue r(precisions[0]);
    if (opmath::compareValues(comparisonOf(m_type), in[0].mpfr(), in[1].mpfr()))
        mpfr_set_ui(r.mpfr(), 1, MPFR_RNDN);
    else
        mpfr_set_zero(r.mpfr(), 1);
    out.push_back(std::move(r));
}

bool DMFloatCompare::decompose(CMathFunc* unit) {
    const opmath::IEEEPair in = opmath::takeIEEEPair(unit, "DMFloatCompare", kSourceFile, m_wE, m_wF);
    Signal* en = in.take(unit, 2, Boolean(), "enableSignal");
    const opmath::CompareOperands c = opmath::compareOperands(in, en, true);
    Signal* r = opmath::comparisons(c, {comparisonOf(m_type)})[0];
    // A NaN on either side forces 0 whichever relation was chosen, overriding what the field
    // comparison gave.
    Signal* result = mux(r, zero(in.model, in.base), Or(c.nX, c.nY, en, "oneIsNaN"), en, "rPostExc");
    opmath::driveOutput(unit, 0, result, "R");
    return true;
}
