// sin(pi x) and cos(pi x) in fixed point.
#include "opmath/fixed/hw_fxp_sincospi.h"

#include <algorithm>
#include <vector>

#include <simulation/amath.h>
#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "fixed/fxp_support.h"
#include "framework/check.h"
#include "framework/frame.h"

namespace {

using opmath::fixed::fxp;

constexpr const char* kSourceFile = "opmath/hw_fxp_sincospi";

using simulation::MPFR;
using simulation::MPZ;

// Per (half period, quadrant, octant): which of sin(pi y), -sin, cos, -cos
// each output takes.
const std::vector<SINT> kSineSource{0, 2, 2, 0, 1, 3, 3, 1};
const std::vector<SINT> kCosineSource{2, 0, 1, 3, 3, 1, 0, 2};

// pi at 1000 bits.
MPFR pi() {
    MPFR p(1000);
    mpfr_const_pi(p, MPFR_RNDN);
    return p;
}

// The output's four candidates: sin(pi y), -sin(pi y), cos(pi y), -cos(pi y).
struct Candidates {
    Signal* sin;
    Signal* mSin;
    Signal* cos;
    Signal* mCos;
};

// With fewer than three fraction bits there is no octant to fold: sin(pi x)
// and cos(pi x) depend on x mod 2 alone, which the low f + 1 bits give (all
// of x when it is narrower, read as x is). The outputs come from tables of
// those at most eight values, rounded to nearest; the values of an integer
// or a half integer x are exact.
void fewFractionBits(CMathFunc* unit, const FixedPoint& in, const FixedPoint& out, int selector) {
    const int W = in.width(), f = in.fraction();
    const int n = std::min(W, f + 1);
    Signal* x = opmath::fixed::takeInput(unit, 0, fxp(W, f, in.sign()), "x");
    Signal* en = opmath::fixed::takeEnable(unit);
    Signal* address = range(x, n - 1, 0, Unsigned(n), "xMod2");
    const FixedPoint* outType = fxp(out.width(), out.width() - 2, true);
    const MPFR p = pi();
    std::vector<MPFR> sines, cosines;
    for (long i = 0; i < (1l << n); ++i) {
        const long k = n == W && in.sign() && i >= (1l << (n - 1)) ? i - (1l << n) : i;  // x's own pattern
        MPFR angle(1000);
        mpfr_mul_si(angle, p, k, MPFR_RNDN);
        mpfr_div_2ui(angle, angle, static_cast<unsigned long>(f), MPFR_RNDN);
        mpfr_sin(sines.emplace_back(1000), angle, MPFR_RNDN);
        mpfr_cos(cosines.emplace_back(1000), angle, MPFR_RNDN);
    }
    if (selector == 0 || selector == 1)
        opmath::driveOutput(unit, 0, table(address, sines, outType, en, "outSin"), "RSin");
    if (selector == 0 || selector == 2)
        opmath::driveOutput(unit, selector == 0 ? 1 : 0, table(address, cosines, outType, en, "outCos"), "RCos");
}

}  // namespace

DMFUniqueId DMFxPSinCosPiX::m_classId;

DMFxPSinCosPiX::DMFxPSinCosPiX(const FixedPoint& inFormat, const FixedPoint& outFormat, int wA, int selector)
    : m_inFormat(inFormat), m_outFormat(outFormat), m_wA(wA), m_selector(selector) {}

void DMFxPSinCosPiX::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                              std::vector<mpfr_rnd_t>) {
    const mpfr_prec_t P = precisions[0];
    mpfr_srcptr x = in[0].mpfr();
    if (m_selector == 0 || m_selector == 1) {
        NumValue s(P);
        if (mpfr_nan_p(x) || mpfr_inf_p(x)) {
            mpfr_set_nan(s.mpfr());
        } else if (mpfr_zero_p(x) || mpfr_get_exp(x) >= P + 1) {
            mpfr_set_zero(s.mpfr(), mpfr_signbit(x) ? -1 : 1);
        } else {
            MPFR product(1000);
            mpfr_mul(product, pi(), x, MPFR_RNDN);
            mpfr_sin(s.mpfr(), product, MPFR_RNDN);
        }
        out.push_back(std::move(s));
    }
    if (m_selector == 0 || m_selector == 2) {
        MPFR p(2000), product(2000);
        mpfr_const_pi(p, MPFR_RNDN);
        mpfr_mul(product, p, x, MPFR_RNDN);
        NumValue c(P);
        mpfr_cos(c.mpfr(), product, MPFR_RNDN);
        out.push_back(std::move(c));
    }
}

bool DMFxPSinCosPiX::decompose(CMathFunc* unit) {
    const int W = m_inFormat.width(), f = m_inFormat.fraction(), wA = m_wA, o = m_outFormat.width();
    const bool isSigned = m_inFormat.sign();
    OPMATH_REQUIRE(f <= W, "fX->fraction()<=fX->width()",
                   "FXPSinCos: Input width sould be wideer or equal to fraction width");
    if (f < 3) {
        fewFractionBits(unit, m_inFormat, m_outFormat, m_selector);
        return true;
    }
    OPMATH_REQUIRE(wA <= f - 2, "widthA<=y->fxp()->width()", "width of A must be smaller or equal to width of y");
    OPMATH_REQUIRE(wA >= 1, "widthA>=1", "FXPSinCos: the table address width must be at least 1");
    // The correction works to the input's precision, and to one bit beyond
    // the output's when the output is the finer. Its series of sin z and cos
    // z (z < pi 2^-(wA+2)) end at the fifth degree: a term z^n / n! counts
    // when it reaches 2^-(precision+4).
    const int precision = std::max(f, o - 1);
    OPMATH_REQUIRE(wA == f - 2 || 6 * wA + 8 > precision, "6*widthA+8>precision",
                   "FXPSinCos: the table address width is too small for the precision: the correction would need "
                   "terms of degree six");
    CModel* model = unit->getModel();
    const std::string& base = unit->GetName();
    const auto cst = [&](const Type* type, const MPZ& value, const std::string& name) {
        return constant(model, type, value, name, base);
    };
    Signal* x = opmath::fixed::takeInput(unit, 0, fxp(W, f, isSigned), "x");
    Signal* en = opmath::fixed::takeEnable(unit);

    // The folding bits and y in [0, 1/4].
    Signal* h = f < W ? of(x, f, "h") : isSigned ? msbU(x, "h") : zero(model, base);
    Signal* q = of(x, f - 1, "q");
    Signal* oct = of(x, f - 2, "o");
    const FixedPoint* yType = fxp(f - 2, f);
    Signal* y0 = rangeS(x, yType, "y0", true);
    Signal* y1Full = sub(constant(model, fxp(1, 2), 1, "oneOverFour", base), y0, en, "y1Full");
    Signal* quarter = of(y1Full, y1Full->fxp()->fraction() - 2, "oneOverFourPosition");
    Signal* atQuarter = And(oct, quarter, en, "oneOverFourWhenOct");
    Signal* y = mux(y0, rangeS(y1Full, yType, "y1", true), oct, en, "y");
    const int wy = f - 2;
    const bool full = wA == wy;
    Signal* a = rangeS(y, fxp(wA, wA + 2), "a");

    // sin(pi a) and cos(pi a) from tables; y = 1/4 takes sqrt(2)/2. The
    // tables carry three guard bits below the output's o - 2 fraction bits,
    // so that their rounding leaves room for the correction's error and the
    // final rounding within one unit.
    const int u = o + 1;
    const FixedPoint* sinType = fxp(u, u);
    const FixedPoint* cosType = fxp(u + 1, u);
    std::vector<MPZ> sinEntries(std::size_t{1} << wA), cosEntries(sinEntries.size());
    MPFR t(1000), v(1000);
    const MPFR p = pi();
    for (std::size_t i = 0; i < sinEntries.size(); ++i) {
        mpfr_set_ui_2exp(t, static_cast<unsigned long>(i), -(wA + 2), MPFR_RNDN);
        mpfr_mul(t, t, p, MPFR_RNDN);
        mpfr_sin(v, t, MPFR_RNDN);
        sinEntries[i] = opmath::fixed::roundScaled(v, u);
        mpfr_cos(v, t, MPFR_RNDN);
        cosEntries[i] = opmath::fixed::roundScaled(v, u);
    }
    mpfr_sqrt_ui(v, 2, MPFR_RNDN);
    mpfr_div_2ui(v, v, 1, MPFR_RNDN);
    Signal* piO4Sin = cst(sinType, opmath::fixed::roundScaled(v, u), "cstPiO4Sin");
    Signal* piO4Cos = reinterpret(conc(zero(model, base), piO4Sin, "cstPiO4Cos"), cosType, "cstPiO4Cosr");
    Signal* sinA = mux(table(a, sinEntries, sinType, en, "sinPiAT", true), piO4Sin, atQuarter, en, "sinPiA");
    Signal* cosA = mux(table(a, cosEntries, cosType, en, "cosPiAT", true), piO4Cos, atQuarter, en, "cosPiA");

    Signal* sinY = sinA;
    Signal* cosY = cosA;
    if (!full) {
        // y = a + z/pi: sin(pi y) = sin A cos Z + cos A sin Z and cos(pi y) =
        // cos A cos Z - sin A sin Z, cos Z and sin Z to first or second
        // order.
        const bool firstOrder = 2 * wA + 4 >= precision + 3;
        const bool needCube = 3 * wA - 3 < precision;
        const bool needQuartic = 4 * wA + 2 <= precision, needQuintic = 5 * wA + 5 <= precision;
        Signal* zPreMul = rangeS(y, fxp(f - wA - 2, f), "zPreMul");
        const int k = firstOrder ? 2 * precision - 3 - wA : precision + 3;
        Signal* z = opmath::fixed::coveringConstantProduct(zPreMul, p, k, en, "z");
        if (firstOrder) {
            sinY = add(sinA, mult(cosA, z, en, "cosAsinZ"), en, "sinPiXR");
            cosY = sub(cosA, mult(sinA, z, en, "sinAsinZ"), en, "cosPiXR");
        } else {
            const int r = precision - wA + 3;
            const int zw = z->width(), zf = z->fxp()->fraction();
            Signal* zIn = rangeS(z, fxp(r, r + zf - zw), "zInSquarer");
            Signal* zSqrFull = mult(zIn, zIn, en, "zSqrFull");
            Signal* zSqr = topRange(zSqrFull, r - 1, "zSqr");
            Signal* zSqrO2 = reinterpret(zSqr, fxp(zSqr->width(), zSqr->fxp()->fraction() + 1), "zSqrO2");
            Signal* cosZ = sub(constant(model, fxp(1, 0), 1, "cstOne", base), zSqrO2, en, "cosZ");
            // z^4 / 24 and z^5 / 120, each to its own top bits.
            const auto overFactorial = [&](Signal* power, unsigned long factorial, int bits, const char* name) {
                MPFR c(1000);
                mpfr_set_ui(c, 1, MPFR_RNDN);
                mpfr_div_ui(c, c, factorial, MPFR_RNDN);
                return opmath::fixed::coveringConstantProduct(power, c, bits, en, name);
            };
            Signal* zFourth = nullptr;
            if (needQuartic) {
                const int m4 = precision - 4 * wA + 6;
                Signal* sq = topRangeS(zSqrFull, m4, "zSqrForQuartic");
                zFourth = topRangeS(mult(sq, sq, en, "zQuarticFull"), m4, "zQuartic");
                cosZ = add(cosZ, overFactorial(zFourth, 24, m4, "zQuarticOver24"), en, "cosZQuartic");
            }
            Signal* sinZ = z;
            if (needCube) {
                const int m = precision - 3 * wA + 6;
                Signal* cubeFull =
                    mult(topRangeS(zSqrFull, m, "zSqrForCube"), topRangeS(z, m, "zSqrForCube"), en, "zCubeFull");
                MPFR sixth(1000);
                mpfr_set_ui(sixth, 1, MPFR_RNDN);
                mpfr_div_ui(sixth, sixth, 6, MPFR_RNDN);
                Signal* cubeO6 = opmath::fixed::coveringConstantProduct(topRangeS(cubeFull, m, "zCube"), sixth, m, en,
                                                                        "zCubeOverSix");
                sinZ = topRangeS(sub(z, cubeO6, en, "sinZFull"), zw, "sinZ");
            }
            if (needQuintic) {
                const int m5 = precision - 5 * wA + 6;
                Signal* fifth = topRangeS(mult(topRangeS(zFourth, m5, "zQuarticForQuintic"),
                                               topRangeS(z, m5, "zForQuintic"), en, "zQuinticFull"),
                                          m5, "zQuintic");
                sinZ = add(sinZ, overFactorial(fifth, 120, m5, "zQuinticOver120"), en, "sinZQuintic");
            }
            sinY = add(mult(sinA, cosZ, en, "sinACosZ"), mult(cosA, sinZ, en, "cosAsinZ"), en, "sinPiXR");
            cosY = sub(mult(cosA, cosZ, en, "cosACosZ"), mult(sinA, sinZ, en, "sinAsinZ"), en, "cosPiXR");
        }
    }
    Candidates c{sinY, sub(zero(model, base), sinY, en, "mSinPiXR"), cosY,
                 sub(zero(model, base), cosY, en, "mCosPiXR")};

    // Onto (o, o - 2, signed): truncated from the tables alone, rounded to
    // nearest after a correction.
    const FixedPoint* outType = fxp(o, o - 2, true);
    const auto reformat = [&](Signal* s, const char* name, const char* sumName, const char* outName) {
        if (full) return rangeSE(s, outType, en, name, true, true);
        Signal* wide = rangeSE(s, fxp(o + 1, o - 1, true), en, name, true, true);
        Signal* rounded = add(wide, constant(model, fxp(1, o - 1), 1, "cstOneRnd", base), en, sumName);
        return rangeS(rounded, outType, outName);
    };
    Signal* sinR = reformat(c.sin, "sinPiXRF", "sinPiXRFPRF", "sinPiXRFPR");
    Signal* mSinR = reformat(c.mSin, "mSinPiXRF", "mSinPiXRF", "mSinPiXRFPR");
    Signal* cosR = reformat(c.cos, "cosPiXRF", "cosPiXRF", "cosPiXRFPR");
    Signal* mCosR = reformat(c.mCos, "mCosPiXRF", "mCosPiXRF", "mCosPiXRFPR");

    Signal* folding = conc(h, q, oct, "allBitsSelRR", Unsigned(3));
    Signal* sinSel = table(folding, kSineSource, Unsigned(2), en, "muxSelSin");
    Signal* cosSel = table(folding, kCosineSource, Unsigned(2), en, "muxSelCos");
    Signal* outSin = mux(sinR, mSinR, cosR, mCosR, sinSel, en, "outSin");
    Signal* outCos = mux(sinR, mSinR, cosR, mCosR, cosSel, en, "outCos");
    if (m_selector == 0 || m_selector == 1) opmath::driveOutput(unit, 0, outSin, "RSin");
    if (m_selector == 0 || m_selector == 2) opmath::driveOutput(unit, m_selector == 0 ? 1 : 0, outCos, "RCos");
    return true;
}
