// The natural logarithm ln x.
#include "opmath/explog/hw_fp_loge.h"

#include "explog/log_hardfp.h"
#include "explog/log_steps.h"
#include "framework/check.h"
#include "framework/hard_fp.h"
#include "framework/subnormals.h"

namespace {

// Builds the natural logarithm in one of two ways: through hardLogarithm when the unit has hard
// floating-point cells and subnormals are not numbers, otherwise through the shared logDatapath.
// On the general path split first brings x to a normalised exponent and fraction, shifting
// subnormals when they are supported. Function gives the MPFR reference, and statedErrorUlps
// reports the bound of whichever path decompose takes.
constexpr const char* kSourceFile = "opmath/hw_fp_loge";

using opmath::explog::Fields;
using opmath::explog::Operand;

// x = 2^E (1 + z), subnormal x normalised when they are numbers.
struct Split {
    Signal* eB;  // the biased exponent
    Signal* z;   // Fraction(wF)
    // Null when subnormals are not supported, so it may be used only under that same condition.
    Signal* subnormal;
};

Split split(const Operand& s, bool subnormals) {
    if (!subnormals) return {s.expX, s.fracX, nullptr};
    Signal* en = s.en;
    // A subnormal is recognised by belonging to none of the four classes, which is why the operand
    // must be taken with subnormals kept out of the zero class.
    Signal* classified = Or({s.exc.zero, s.exc.normal, s.exc.infinity, s.exc.nan}, en, "xNotSubnormal");
    Signal* excXSubnorm = inv(classified, en, "excXSubnorm");
    // The leading bit is 1 for a normal x and 0 for a subnormal one. A normal x then counts no
    // leading zeros and passes through the shift unchanged.
    Signal* oFracX = conc(inv(excXSubnorm, en), s.fracX, "oFracX", Unsigned(s.wF + 1));
    Signal* lzx = lzc(oFracX, en, "lzx");
    Signal* aligX = leftShift(oFracX, lzx, s.wF + 1, en, "aligX");
    Signal* z = range(aligX, s.wF - 1, 0, Fraction(s.wF), "z");
    // A subnormal's exponent field 0 counts as 1, less the shift.
    Signal* eB = sub(add(s.expX, excXSubnorm, en, "expXPostSubnormPostSubnormOffset"), lzx, en, "expXPostSubnorm");
    // For wE = 8, x = 2^-130 is 2^-126 * 0.0001 in binary: lzx = 4, eB = 0 + 1 - 4 = -3, and -3 -
    // 127 = -130. eB can thus be negative, unlike the exponent field.
    return {eB, z, excXSubnorm};
}

}  // namespace

DMFUniqueId DMFloatLoge::m_classId;

opmath::Accuracy DMFloatLoge::accuracy(int) { return {2.5}; }

DMFloatLoge::DMFloatLoge(unsigned wE, unsigned wF, bool flag) : m_wE(wE), m_wF(wF), m_flag(flag) {}

TabGenParams DMFloatLoge::getTableParamsCase1(int wF) {
    return opmath::selectTableParams(opmath::TableSelector::D, wF);
}

TabGenParams DMFloatLoge::getTableParamsCase2(int wF) {
    return opmath::selectTableParams(opmath::TableSelector::D, wF);
}

void DMFloatLoge::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                           std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    // The ternary value tells on which side of the exact logarithm this rounding fell; the
    // subnormal step receives it so that a second rounding can allow for the first.
    const int ternary = mpfr_log(result.mpfr(), in[0].mpfr(), roundings[0]);
    opmath::subnormalizeReference(*this, result.mpfr(), ternary, roundings[0]);
    out.push_back(std::move(result));
}

bool DMFloatLoge::decompose(CMathFunc* unit) {
    using namespace opmath::explog;
    if (!floatingPointInput(unit)) OPMATH_FAIL("DMFloatLoge: supported input formats are IEEE and FPLib");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatLoge");
    const bool subnormals = opmath::subnormalSupport(unit);
    OPMATH_REQUIRE(!subnormals || unit->getInPort(0).isIEEE(), "!subnormals || (portX.isIEEE() && subnormals)",
                   "Floating-point natural logarithm requires IEEE-754 formats on ports in order to support "
                   "subnormal handling.");
    requireLogRange(unit, kSourceFile, "DMFloatLoge", 1);
    // The hard datapath would read a subnormal x as a number of exponent
    // field 0: with subnormals as numbers the general one normalises them.
    const bool hard = opmath::hardFloatingPointCells(unit) && !subnormals;
    const Operand s = takeOperand(unit, !subnormals);
    m_wE = static_cast<unsigned>(s.wE);
    m_wF = static_cast<unsigned>(s.wF);
    // The hard path supplies sign, exponent and fraction, while the class still comes from
    // logClass, so special inputs are encoded as on the general path.
    if (hard) {
        Signal* s3 = hardLogarithm(s);
        const LogClass cls = logClass(s, zero(s.model, s.base), s3->sign(), s.exc.normal);
        driveResult(unit, s, cls.code, cls.sign, s3->exponent(), reinterpret(s3->fraction(), Unsigned(s.wF)), "RLn",
                    "lnR");
        return true;
    }
    const Split x = split(s, subnormals);
    // Subnormals must be added here, since exc.normal does not cover them and the datapath would
    // otherwise not see them as finite numbers.
    Signal* finite = subnormals ? Or(s.exc.normal, x.subnormal, s.en, "xRegOrSubnorm") : s.exc.normal;
    const LogSpec spec{LogSpec::Term::Ln2,
                       LogSpec::Cut::Signed,
                       false,
                       getTableParamsCase1(s.wF),
                       getTableParamsCase2(s.wF),
                       "log1pxox.cache",
                       "log1pxo2oxm1.cache",
                       {"natLogTabGen", "natLogPolyEval", "natLogPolyEvalOut"}};
    const LogResult r = logDatapath(s, x.eB, x.z, finite, spec);
    driveResult(unit, s, r.cls.code, r.cls.sign, r.fields.exponent, r.fields.fraction, "RLn", "lnR");
    return true;
}

double DMFloatLoge::statedErrorUlps(CMathFunc* unit, int) const {
    // The condition must stay the same as that of hard in decompose, or the bound would describe
    // the other path. 2.5 is also the figure in accuracy.
    return opmath::hardFloatingPointCells(unit) && !opmath::subnormalSupport(unit) ? 2.0 : 2.5;
}
