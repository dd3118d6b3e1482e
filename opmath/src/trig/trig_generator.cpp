// The sine and cosine generators' shared frame.
#include "opmath/trig/trig_generator.h"

#include <cmath>

#include <unitcore/cells.h>

#include "framework/check.h"
#include "framework/frame.h"
#include "opmath/trig/hw_fp_range_reduction.h"
#include "trig/sincos_datapath.h"

void DMFloatTrigXBase::markUndefined(NumValue& result) {
    mpfr_set_zero(result.mpfr(), 1);
    result.dontCare = 1;
}

opmath::Accuracy DMFloatTrigXBase::accuracy(int wF) {
    // The reduction's bound and its result's last place below one turn,
    // times 2pi (taken above by more than the product's rounding).
    const double turn = DMFloatRangeReduction::accuracy(wF).absolute +
                        std::ldexp(1.0, -(DMFloatRangeReduction::reducedFractionWidth(wF) + 1));
    return {2, turn * 6.28318530717959};
}

TabGenParams DMFloatTrigXBase::getTableParams(int wF) {
    return opmath::selectTableParams(opmath::TableSelector::B, wF);
}

bool DMFloatTrigXBase::decomposeWith(CMathFunc* unit, const Datapaths& paths) {
    using namespace opmath::sincos;
    const char* kSourceFile = paths.sourceFile;
    if (!unit->getInPort(0).isIEEE()) OPMATH_FAIL(paths.formatMessage);
    const bool hard = hardFloatingPointAsked(unit, noRangeReduction);
    const Start s = start(unit);
    m_wE = static_cast<unsigned>(s.wE);
    m_wF = static_cast<unsigned>(s.wF);
    Signal* result = hard ? paths.hard(s, useMemoryBlocks) : paths.general(s, getTableParams(s.wF));
    opmath::driveOutput(unit, 0, result, paths.resultPrefix)->getOutPort(CBitSelect::O_DATA0).setIEEE(s.wE, s.wF);
    return true;
}
