// The native fixed-point units: the barrel shifter and the truncated and
// constant multipliers.
#include <climits>

#include "base/check.h"
#include "signalops/opbuilder.h"
#include "unitcore/signalops.h"
#include "unitcore/units.h"
#include "units/reference.h"

// --- CBarrelShift

CBarrelShift::CBarrelShift(CModel* model, const std::string& name, int mode, std::int64_t maxShift, int)
    : CNativeUnit(model, name, 2, 1, FU_BARRELSHIFT), mMaxShift(maxShift) {
    // Function and buildNetlist implement the right shift alone, so another mode has to stop here.
    UNITCORE_CHECK(
        mode == 0,
        ("CBarrelShift '" + name + "': mode " + std::to_string(mode) + " is not known; mode 0 shifts right").c_str());
}

// Computes a / 2^s rounded down to an integer, which matches an arithmetic shift that drops low
// bits: -5 shifted by 1 is -2.5 and gives -3, as 1011 becomes 1101.
void CBarrelShift::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                            std::vector<mpfr_rnd_t> roundings) {
    mpfr_srcptr a = operand(in, 0);
    // With the precision of a, dividing by a power of two changes just the exponent and loses no
    // bits.
    simulation::MPFR shifted(mpfr_get_prec(a));
    mpfr_div_2ui(shifted.value, a, mpfr_get_ui(operand(in, 1), MPFR_RNDZ), MPFR_RNDN);  // exact
    mpfr_rint_floor(result(out, precisions), shifted.value, rounding(roundings));
}

bool CBarrelShift::buildNetlist() {
    Signal* a = input(I_A, formatOf(getInPort(I_A), nullptr), "a");
    Signal* s = input(I_B, formatOf(getInPort(I_B), nullptr), "s");
    // The stored maximum has 64 bits but the shift operation takes an int, so it is brought into
    // [0, INT_MAX] before the cast; a negative maximum becomes 0.
    const int maxShift = static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(mMaxShift, 0), INT_MAX));
    Signal* q = rightShiftNoSticky(a, s, maxShift, enable(), "Q");
    const Type* fq = formatOf(getOutPort(O_Q), q->type());
    // The shift keeps the type of a. If the output port has another format, the result goes
    // through reinterpret before it is driven, so that signal and port agree.
    drive(O_Q, fq == q->type() ? q : reinterpret(q, fq, "QOut"), fq);
    return true;
}

// --- CFxPTruncMult

CFxPTruncMult::CFxPTruncMult(CModel* model, const std::string& name, const FixedPoint& a, const FixedPoint& b,
                             const FixedPoint& q, bool)
    : CNativeUnit(model, name, 2, 1, FU_FXPTRUNCMULT), mQ(FixedPoint::get(q.width(), q.fraction(), q.sign())) {
    // The formats are fetched anew from their width, fraction and sign, so the unit keeps no
    // reference to the caller's a, b and q.
    getInPort(I_A).setType(FixedPoint::get(a.width(), a.fraction(), a.sign()));
    getInPort(I_B).setType(FixedPoint::get(b.width(), b.fraction(), b.sign()));
    getOutPort(O_Q).setType(mQ);
}

// The product is rounded once, to the precision of the output and in the requested rounding mode.
void CFxPTruncMult::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                             std::vector<mpfr_rnd_t> roundings) {
    mpfr_mul(result(out, precisions), operand(in, 0), operand(in, 1), rounding(roundings));
}

bool CFxPTruncMult::buildNetlist() {
    Signal* a = input(I_A, formatOf(getInPort(I_A), nullptr), "a");
    Signal* b = input(I_B, formatOf(getInPort(I_B), nullptr), "b");
    // The port may carry a type of another kind, whereas rangeS below needs a fixed-point one; the
    // cast gives null in that case and the check reports it.
    const auto* fq = dynamic_cast<const FixedPoint*>(formatOf(getOutPort(O_Q), mQ));
    UNITCORE_CHECK(fq, ("unit '" + GetName() + "': its output must be fixed point").c_str());
    // The product is formed first, in the format mult gives it, and then brought to the output
    // format by rangeS.
    drive(O_Q, rangeS(mult(a, b, enable(), "product"), fq, "Q"), fq);
    return true;
}

// --- CFxPConstMult

CFxPConstMult::CFxPConstMult(CModel* model, const std::string& name, const FixedPoint& x, int precOut, mpfr_srcptr c,
                             bool architecture, int stages)
    : CNativeUnit(model, name, 1, 1, FU_FXPCONSTMULT),
      mX(FixedPoint::get(x.width(), x.fraction(), x.sign())),
      mPrecOut(precOut),
      mConstant(c ? mpfr_get_prec(c) : 2),
      mArchitecture(architecture ? 1 : 0),
      mStages(stages),
      mOutput(nullptr) {
    // The initializer list falls back to precision 2 for a null constant so that control reaches
    // this check instead of reading through the null pointer.
    UNITCORE_CHECK(c, "CFxPConstMult: the constant is missing");
    // mConstant was created with the precision of c, so this copy is exact despite the rounding
    // argument.
    mpfr_set(mConstant.value, c, MPFR_RNDN);
    // Has to follow the copy, since the output format is derived from the stored constant together
    // with mX and the requested precision.
    mOutput = unitcore::detail::constantProductFormat(*mX, mConstant.value, precOut);
    getInPort(I_X).setType(mX);
    getOutPort(O_R).setType(mOutput);
}

// Uses the same stored constant as the netlist. mArchitecture and mStages have no influence here;
// they are passed on by buildNetlist alone.
void CFxPConstMult::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                             std::vector<mpfr_rnd_t> roundings) {
    mpfr_mul(result(out, precisions), operand(in, 0), mConstant.value, rounding(roundings));
}

bool CFxPConstMult::buildNetlist() {
    Signal* x = input(I_X, formatOf(getInPort(I_X), mX), "x");
    Signal* r = fxpCstMult(x, mConstant.value, mPrecOut, enable(), "R", mArchitecture, mStages);
    // The type that fxpCstMult returns is the fallback when the output port has no format of its
    // own.
    drive(O_R, r, formatOf(getOutPort(O_R), r->type()));
    return true;
}
