// The sine-cosine pair.
#include "opmath/trig/hw_fp_sincosx.h"

#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "framework/check.h"
#include "framework/frame.h"
#include "trig/sincos_datapath.h"

namespace {

// Builds the sine and cosine of one x together, so that both share a single argument reduction.
// decompose opens the input, reduces and folds it once, then hands the same Start and Fold to the
// sine and cosine builders. Output 0 is the sine and output 1 the cosine, the order in which
// Function appends its values.
constexpr const char* kSourceFile = "opmath/hw_fp_sincosx";

}  // namespace

DMFUniqueId DMFloatSinCosX::m_classId;

TabGenParams DMFloatSinCosX::getTableParams(int wF) { return opmath::selectTableParams(opmath::TableSelector::B, wF); }

void DMFloatSinCosX::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                              std::vector<mpfr_rnd_t> roundings) {
    NumValue sine(precisions[0]);
    // A single given precision serves both results; roundings[0] serves both in any case.
    NumValue cosine(precisions.size() > 1 ? precisions[1] : precisions[0]);
    mpfr_sin(sine.mpfr(), in[0].mpfr(), roundings[0]);
    mpfr_cos(cosine.mpfr(), in[0].mpfr(), roundings[0]);
    out.push_back(std::move(sine));
    out.push_back(std::move(cosine));
}

bool DMFloatSinCosX::decompose(CMathFunc* unit) {
    using namespace opmath::sincos;
    if (!unit->getInPort(0).isIEEE()) OPMATH_FAIL("DMFloatSinCosX: input format unsupported");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatSinCosX");
    // The pair has no subnormal support: subnormals are zeros.
    const Start s = start(unit, false);
    m_wE = static_cast<unsigned>(s.wE);
    m_wF = static_cast<unsigned>(s.wF);
    const Fold f = reduceAndFold(s);
    const TabGenParams params = getTableParams(s.wF);
    Signal* sine = sineWord(s, f, params, 0);
    Signal* cosine = cosineWord(s, f, params, 0);

    // The sine's NaN takes sign 0, as the cosine's does.
    Signal* number = inv(Or(s.exc.nan, s.exc.infinity, s.en, "sinNotNumber"), s.en, "sinNumber");
    // sineWord's sign starts from x's, so a negative NaN or infinity could give a NaN with sign 1.
    // number is 0 in those cases and clears it, while -0 keeps its sign.
    Signal* sign = And(of(sine, s.wE + s.wF, "signRSinFull"), number, s.en, "signR");
    Signal* fpSin = conc(sign, range(sine, s.wE + s.wF - 1, 0, Unsigned(s.wE + s.wF), "sinExpFrac"), "fpSin");
    opmath::driveOutput(unit, 0, fpSin, "sinXR")->getOutPort(CBitSelect::O_DATA0).setIEEE(s.wE, s.wF);
    opmath::driveOutput(unit, 1, cosine, "cosXR")->getOutPort(CBitSelect::O_DATA0).setIEEE(s.wE, s.wF);
    return true;
}
