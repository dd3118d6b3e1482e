// The remainder.
//
// With x = mx 2^(ex - wF) and y = my 2^(ey - wF) (mx, my the significands
// as integers of n = wF + 1 bits, their leading one at bit wF), the
// remainder of |x| by |y| is (mx 2^d mod my) 2^(ey - wF) for d = ex - ey >= 0,
// and |x| itself for d < 0. The datapath forms 2^d mod my by squaring and
// doubling along d's bits, multiplies by mx and reduces once more; the
// reductions multiply by floor(2^(2n) / my), formed once by a restoring
// division. Nothing is rounded, so the result is exact wherever the format
// can hold it.
#include "opmath/fparith/hw_fp_mod.h"

#include <utility>
#include <vector>

#include <simulation/amath.h>
#include <unitcore/signalops.h>

#include "fparith/fp_class.h"
#include "framework/check.h"
#include "framework/frame.h"
#include "framework/subnormals.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fp_mod";

// v rounded to nearest at wF + 1 bits; below the normal range of (wE, wF)
// a zero of its sign unless the format's subnormals are numbers (v is then
// already on their grid).
NumValue fitToFormat(mpfr_srcptr v, unsigned wE, unsigned wF, bool subnormals) {
    NumValue r(wF + 1);
    mpfr_set(r.mpfr(), v, MPFR_RNDN);
    const long e = 1L << (wE - 1);
    if (!subnormals && mpfr_regular_p(r.mpfr()) && mpfr_get_exp(r.mpfr()) < 3 - e)
        mpfr_set_zero(r.mpfr(), mpfr_signbit(r.mpfr()) ? -1 : 1);
    return r;
}

// A finite non-zero operand: its significand as an integer of n bits with
// its leading one at the top, and its biased exponent (below 1 for a
// subnormal moved up to its leading one).
struct Operand {
    Signal* mant;
    Signal* exp;
};

struct Datapath {
    CModel* model;
    std::string base;
    int wE, wF;
    Signal* en;

    int n() const { return wF + 1; }
    Signal* cst(int width, SINT value, const std::string& name) const {
        return constant(model, Unsigned(width), value, name, base);
    }

    // Without subnormals 1.f and the exponent field; with them a subnormal
    // 0.f 2^(1 - bias) shifted to its leading one, the shift taken off an
    // exponent of 1.
    Operand operand(Signal* v, bool subnormals, const std::string& name) const {
        Signal* e = v->exponent();
        if (!subnormals) return {conc(one(model, base), v->fraction(), name + "Mant", Unsigned(n())), e};
        Signal* normal = compareNE(e, cst(wE, 0, name + "ExpZero"), en, name + "Normal");
        Signal* raw = conc(normal, v->fraction(), name + "MantRaw", Unsigned(n()));
        const auto [mant, lz] = lzcShifter(raw, en, name + "MantNorm");
        Signal* lifted = mux(cst(wE, 1, name + "ExpOne"), e, normal, en, name + "ExpLifted");
        return {mant, sub(lifted, lz, en, name + "Exp")};
    }

    // 2^k in `width` bits.
    Signal* powerOf2(int width, int k, const std::string& name) const {
        simulation::MPZ v;
        mpz_setbit(v.value, static_cast<mp_bitcnt_t>(k));
        return constant(model, Unsigned(width), v, name, base);
    }

    // v - m where v (of `width` bits) is at least m, else v; `width` bits.
    Signal* subtractIfAbove(Signal* v, Signal* m, int width, const std::string& name) const {
        Signal* diff = sub(v, m, en, name + "Diff");
        return mux(range(diff, width - 1, 0, Unsigned(width), name + "DiffLow"),
                   range(v, width - 1, 0, Unsigned(width), name + "Kept"), msbU(diff, name + "Below"), en, name);
    }

    // floor(2^(2n) / m), in n + 2 bits, for the reductions below: a
    // restoring division of 2^(2n), whose dividend bits are zeros after the
    // leading 2^(n-2) < m.
    Signal* reciprocal(Signal* m) const {
        Signal* rem = powerOf2(n(), n() - 2, "modMuInit");
        std::vector<Signal*> below;
        for (int i = n() + 1; i >= 0; --i) {
            const std::string step = opmath::indexedName("modMu", static_cast<unsigned>(i));
            Signal* doubled = conc(rem, zero(model, base), step + "Doubled", Unsigned(n() + 1));
            Signal* diff = sub(doubled, m, en, step + "Diff");
            below.insert(below.begin(), msbU(diff, step + "Below"));
            rem = mux(range(diff, n() - 1, 0, Unsigned(n()), step + "DiffLow"),
                      range(doubled, n() - 1, 0, Unsigned(n()), step + "Kept"), below.front(), en, step + "Rem");
        }
        return inv(conc(below, "modMuBelow", Unsigned(n() + 2)), en, "modMu");
    }

    // p mod m for an integer p below 2^(2n), with mu = floor(2^(2n) / m)
    // (Barrett's reduction): q = floor(floor(p / 2^(n-1)) mu / 2^(n+1)) is
    // floor(p / m) or up to two less, so p - q m lies in [0, 3m) and two
    // conditional subtractions of m bring it below m.
    Signal* reduce(Signal* p, Signal* m, Signal* mu, const std::string& name) const {
        Signal* head = range(p, 2 * n() - 1, n() - 1, Unsigned(n() + 1), name + "Head");
        Signal* q = range(mult(head, mu, en, name + "Estimate"), 2 * n() + 1, n() + 1, Unsigned(n() + 1), name + "Q");
        Signal* r = range(sub(p, mult(q, m, en, name + "QM"), en, name + "Rest"), n() + 1, 0, Unsigned(n() + 2),
                          name + "RestLow");
        r = subtractIfAbove(r, m, n() + 2, name + "Fix1");
        return range(subtractIfAbove(r, m, n() + 2, name + "Fix2"), n() - 1, 0, Unsigned(n()), name);
    }

    // 2^d mod m for d of `bits` bits, from the top bit down: t^2 for each
    // bit, doubled where the bit is set. The top k bits, 2^k - 1 <= n - 2,
    // give a power of two below m directly.
    Signal* powerOfTwo(Signal* d, int bits, Signal* m, Signal* mu) const {
        int k = 0;
        while (k < bits && (1 << (k + 1)) - 1 <= n() - 2) ++k;
        Signal* t = cst(n(), 1, "modPowInit");
        if (k > 0)
            t = leftShift(t, range(d, bits - 1, bits - k, Unsigned(k), "modPowTopBits"), (1 << k) - 1, en, "modPowTop");
        for (int i = bits - k - 1; i >= 0; --i) {
            const std::string step = opmath::indexedName("modPow", static_cast<unsigned>(i));
            Signal* squared = reduce(mult(t, t, en, step + "Square"), m, mu, step + "Sq");
            Signal* doubled = subtractIfAbove(conc(squared, zero(model, base), step + "Doubled", Unsigned(n() + 1)), m,
                                              n(), step + "Twice");
            t = mux(squared, doubled, of(d, i, step + "Bit"), en, step);
        }
        return t;
    }
};

}  // namespace

DMFUniqueId DMFloatMod::m_classId;

DMFloatMod::DMFloatMod(int wE, int wF) : m_wE(static_cast<unsigned>(wE)), m_wF(static_cast<unsigned>(wF)) {}

void DMFloatMod::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned>,
                          std::vector<mpfr_rnd_t>) {
    const bool subnormals = opmath::subnormalSupport(*this);
    // Without subnormals the operands below the normal range are zeros.
    NumValue x = fitToFormat(in[0].mpfr(), m_wE, m_wF, subnormals);
    const NumValue y = fitToFormat(in[1].mpfr(), m_wE, m_wF, subnormals);
    if (mpfr_inf_p(y.mpfr()) && mpfr_number_p(x.mpfr())) {
        out.push_back(std::move(x));
        return;
    }
    // The exact remainder has at most wF + 1 significant bits.
    NumValue r(m_wF + 1);
    mpfr_fmod(r.mpfr(), x.mpfr(), y.mpfr(), MPFR_RNDN);
    out.push_back(fitToFormat(r.mpfr(), m_wE, m_wF, subnormals));
}

bool DMFloatMod::decompose(CMathFunc* unit) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    CFuncUnit::Port& portY = unit->getInPort(1);
    if (!(portX.isIEEE() || portX.isFPLib()) || !(portY.isIEEE() || portY.isFPLib()))
        OPMATH_FAIL("DMFloatMod: input format unsupported");
    const int wE = portX.getWE(), wF = portX.getWF();
    OPMATH_REQUIRE(portY.getWE() == wE && portY.getWF() == wF,
                   "portY.getWE() == (int)m_wE && portY.getWF() == (int)m_wF", "DMFloatMod: inputs of other widths");
    m_wE = static_cast<unsigned>(wE);
    m_wF = static_cast<unsigned>(wF);
    CModel* model = unit->getModel();
    const std::string& base = unit->GetName();
    const bool fplib = portX.isFPLib();
    const bool subnormals = opmath::subnormalSupport(unit);
    Signal* x = buildFPSignal(portX.isIEEE(), wE, wF, portX.disconnectAndGetOldNet(), "x", base);
    Signal* y = buildFPSignal(portY.isIEEE(), wE, wF, portY.disconnectAndGetOldNet(), "y", base);
    Signal* en = new Signal(Boolean(), unit->getInPort(2).disconnectAndGetOldNet(), "enableSignal", base);
    // The datapath works on IEEE values: FPLib inputs are read as such, and
    // the result is packed back for an FPLib x.
    if (fplib) x = opmath::ieeeOfFPLib(model, base, x, en, "xIEEE");
    if (!portY.isIEEE()) y = opmath::ieeeOfFPLib(model, base, y, en, "yIEEE");
    const Datapath dp{model, base, wE, wF, en};
    const int n = wF + 1;

    const Operand ox = dp.operand(x, subnormals, "x");
    const Operand oy = dp.operand(y, subnormals, "y");
    // d = ex - ey; below 0, |x| < |y| and x is the remainder.
    Signal* d = sub(ox.exp, oy.exp, en, "expDiff");
    Signal* xBelowY = msbU(d, "xBelowY");
    const SINT largestD = (SINT(1) << wE) - 3 + (subnormals ? wF : 0);
    const int dBits = static_cast<int>(simulation::bitsForValue(largestD));
    Signal* dU = range(d, dBits - 1, 0, Unsigned(dBits), "expDiffU");
    Signal* mu = dp.reciprocal(oy.mant);
    Signal* t = dp.powerOfTwo(dU, dBits, oy.mant, mu);
    Signal* R = dp.reduce(mult(ox.mant, t, en, "modScaled"), oy.mant, mu, "modRed");

    // |r| = R 2^(ey - bias - wF): R moved to its leading one, the shift
    // taken off ey; a result below exponent 1 is subnormal.
    Signal* rZero = compareEQ(R, dp.cst(n, 0, "cstZeroR"), en, "remZero");
    const auto [rNorm, lzR] = lzcShifter(R, en, "remNorm");
    Signal* eR = sub(oy.exp, lzR, en, "remExp");
    Signal* tiny = compareLT(eR, dp.cst(1, 1, "cstOne"), en, "remTiny");
    Signal* fraction = range(rNorm, wF - 1, 0, Unsigned(wF), "remFrac");
    if (subnormals) {
        Signal* amount =
            range(sub(dp.cst(1, 1, "cstOneS"), eR, en, "remSubShiftS"), dBits, 0, Unsigned(dBits + 1), "remSubShift");
        Signal* denormal =
            range(rightShiftNoSticky(rNorm, amount, 2 * wF, en, "remSubnormal"), wF - 1, 0, Unsigned(wF), "remSubFrac");
        fraction = mux(fraction, denormal, tiny, en, "remFracSub");
    }
    Signal* field =
        mux(range(eR, wE - 1, 0, Unsigned(wE), "remExpField"), dp.cst(wE, 0, "cstZeroE"), tiny, en, "remExpFieldSub");
    const FloatingPoint* format = FloatingPoint::get(wE, wF);
    Signal* sx = x->sign();
    Signal* zeroOfX = conc(sx, dp.cst(wE + wF, 0, "cstZeroEF"), "zeroOfX", format);
    Signal* result = conc(sx, field, fraction, "remainder", format);
    if (!subnormals) result = mux(result, zeroOfX, tiny, en, "remOrFlushed");

    // The classes, by priority: NaN (a NaN, x infinite, y zero); x mod
    // infinity = x; a zero x gives itself; an exact zero remainder is the
    // zero of x's sign, as C's fmod gives it; |x| < |y| gives x.
    const _ExceptionSignals cx = getExceptions(x, en, !subnormals, false);
    const _ExceptionSignals cy = getExceptions(y, en, !subnormals, false);
    Signal* xFinite = Nor(cx.nan, cx.infinity, en, "xFinite");
    Signal* nanPattern = conc(zero(model, base), dp.cst(wE, (SINT(1) << wE) - 1, "cstNaNExp"),
                              dp.cst(wF, 1, "cstNaNFrac"), "cstNaN", format);
    // x as the datapath reads it: without subnormals a subnormal is a zero.
    Signal* xRead = subnormals ? x : mux(x, zeroOfX, cx.zero, en, "xRead");
    result = mux(result, zeroOfX, rZero, en, "remOrZero");
    result = mux(result, xRead, xBelowY, en, "remOrX");
    result = mux(result, xRead, cx.zero, en, "remXZero");
    result = mux(result, xRead, And(cy.infinity, xFinite, en, "yInfXFinite"), en, "remYInf");
    Signal* nan = Or({cx.nan, cy.nan, cx.infinity, cy.zero}, en, "remNaN");
    result = mux(result, nanPattern, nan, en, "modResFinal");
    if (fplib) result = opmath::fplibOfIEEE(result, en, "modResFPLib");
    CFuncUnit::Port& out = opmath::driveOutput(unit, 0, result, "modR")->getOutPort(CBitSelect::O_DATA0);
    if (fplib)
        out.setFPLib(wE, wF);
    else
        out.setIEEE(wE, wF);
    return true;
}
