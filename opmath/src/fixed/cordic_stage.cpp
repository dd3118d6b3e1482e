// The CORDIC iteration stage and the angle tables of the table phase.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <simulation/amath.h>
#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "fixed/fxp_support.h"
#include "framework/check.h"
#include "opmath/fixed/hw_fxp_atan2.h"

namespace {

using opmath::fixed::fxp;

constexpr const char* kSourceFile = "opmath/hw_fxp_atan2";

std::string indexedName(const std::string& text, int i) { return text + std::to_string(i); }

}  // namespace

// Builds stage i, counted from 0, from the registers x, y and z and returns the next three with
// the direction bit d appended. cParam.mode picks the register that steers the turn, while
// m_config.function picks the constant's precision and the register formats, so the two must
// agree.
std::vector<Signal*> DMFxPAtan2::cordicIteration(std::vector<Signal*> state, Signal* enable, int i,
                                                 cordicIterationStruct cParam) const {
    Signal* x = state[0];
    Signal* y = state[1];
    Signal* z = state[2];
    CModel* model = x->model();
    const std::string& base = x->basename();
    OPMATH_REQUIRE(cParam.mode == VECTOR || cParam.mode == ROTATE, nullptr,
                   "the cordic iteration parameters require either a VECTOR or ROTATION mode");
    const bool vector = cParam.mode == VECTOR;
    const int fn = m_config.function;

    // The direction: 1 turns counter-clockwise (y < 0 in vectoring, z >= 0
    // in rotation).
    Signal* source = vector ? y : z;
    // An unsigned source has no sign bit to read and cannot be negative, so its direction is a
    // constant: 0 for y in vectoring, 1 for z in rotation.
    Signal* d;
    if (!source->fxp()->sign())
        d = vector ? zero(model, base) : one(model, base);
    else if (vector)
        d = msbU(y, indexedName("msbSel", i));
    else
        d = inv(msbU(z, indexedName("msbSel", i)), enable);
    if (m_verbosity >= 1) std::printf("-- Iteration %d \n", i);

    // Both shifted terms come from the incoming x and y, so neither update sees the other's
    // result. The truncation to p bounds the adders' width as i grows.
    Signal* yS = mul2si(y, -i, indexedName("twoToMiSiYi_", i));
    Signal* xS = mul2si(x, -i, indexedName("twoToMiSiXi_", i));
    Signal* xT = truncateToLSB(xS, cParam.p, "twoToMiSiXip");
    Signal* yT = truncateToLSB(yS, cParam.p, "twoToMiSiYip");
    // Vectoring keeps the constant's significant bits as i grows; rotation
    // rounds every constant on the angle register's grid 2^base (fewer
    // fraction bits each stage would lose the late turns).
    const int k = fn <= 1 ? i - cParam.atanPrecisionBase : -cParam.atanPrecisionBase;
    Signal* cA = constantAtan2ToMi(model, k, i, indexedName("cstAtan", i), base);

    Signal* x1;
    Signal* y1;
    Signal* z1;
    if (i == 0 && fn <= 1) {
        // The first vectoring stage turns clockwise: y >= 0 in the first
        // quadrant.
        x1 = add(x, yS, enable, indexedName("xip1E_", 1));
        y1 = sub(y, xS, enable, indexedName("yip1E_", 1));
        z1 = add(z, cA, enable, indexedName("aip1E_", 1));
    } else {
        // A clockwise turn adds to x and z and subtracts from y, as the first vectoring stage does
        // outright, so y's select is the inverse of the other two.
        Signal* notD = inv(d, enable);
        x1 = addSub(x, yT, notD, enable, indexedName("xip1E_", i + 1));
        y1 = addSub(y, xT, d, enable, indexedName("yip1E_", i + 1));
        z1 = addSub(z, cA, notD, enable, indexedName("aip1E_", i + 1));
    }
    if (m_verbosity >= 1) {
        std::printf("\t xp1E msb=%d lsb=%d \n", msbIdx(x1), lsbIdx(x1));
        std::printf("\t yp1E msb=%d lsb=%d \n", msbIdx(y1), lsbIdx(y1));
        std::printf("\t ap1E msb=%d lsb=%d \n", msbIdx(z1), lsbIdx(z1));
    }
    // The fraction widths are read from the sums, so the formats below keep every fraction bit and
    // limit only the integer part.
    const int fx = x1->fxp()->fraction(), fy = y1->fxp()->fraction(), fz = z1->fxp()->fraction();
    if (fn <= 1) {
        // The y register loses an integer bit per stage from stage 2 on.
        x1 = rangeSE(x1, fxp(fx + 3, fx, false), enable, indexedName("xip1_", i + 1), true, true);
        // The signed range is 2^(2 - max(i-1, 0)) either way: 4 at stages 0 and 1, then 1/2 at
        // stage 4. It can shrink because each turn leaves y at about x 2^-i or less.
        y1 = rangeSE(y1, fxp(fy - std::max(i - 1, 0) + 3, fy, true), enable, indexedName("yip1_", i + 1), true, true);
        z1 = rangeSE(z1, fxp(fz + 2, fz, true), enable, "aip1E", false, true);
    } else if (fn == 2) {
        // The angle register has one integer bit fewer per stage.
        x1 = rangeSE(x1, fxp(fx + 3, fx, true), enable, indexedName("xip1_", i + 1), true, true);
        y1 = rangeSE(y1, fxp(fy + 3, fy, true), enable, indexedName("yip1_", i + 1), true, true);
        // The range is 2^(1-i) either way, 1/4 at stage 3, where the angle left is at most about
        // atan(1/8) = 0.124. The width reaches zero at i = 2 - atanPrecisionBase, so i must stay
        // below that.
        z1 = rangeSE(z1, fxp(2 - cParam.atanPrecisionBase - i, -cParam.atanPrecisionBase, true), enable, "aip1E", false,
                     true);
    } else {
        // The rotated vector grows to the gain times 2 sqrt(2), about 4.66.
        x1 = rangeSE(x1, fxp(fx + 4, fx, true), enable, indexedName("xip1_", i + 1), true, true);
        y1 = rangeSE(y1, fxp(fy + 4, fy, true), enable, indexedName("yip1_", i + 1), true, true);
        z1 = rangeSE(z1, fxp(fz + 2, fz, true), enable, "aip1E", false, true);
    }
    return {x1, y1, z1, d};
}

// Cuts the direction bits into chunks of L from the top, where the first iteration's bit sits, and
// makes one table for each. The angle is the sum of the tables.
std::vector<Signal*> DMFxPAtan2::populateTablesSecondPhase(Signal* directions, Signal* enable, int lsbWeight) const {
    const int L = m_lutSize, V = directions->width();
    const int chunkCount = V / L + (V % L != 0 ? 1 : 0);
    // Only a single table for signed input is cut toward zero; in the other cases each entry is
    // rounded to nearest.
    const int rounding = chunkCount == 1 && m_signedInput ? 0 : 1;
    if (m_verbosity >= 1)
        std::printf("lutSize=%d chunkCount=%d rounding=%d vecsize=%d lsbWeight=%d\n", L, chunkCount, rounding, V,
                    lsbWeight);
    std::vector<Signal*> tables;
    for (int t = V - 1, k = 0;; ++k) {
        const int c = std::min(L, t + 1);
        Signal* chunk = range(directions, t, t - c + 1, Unsigned(c), indexedName("is", k));
        // For V = 10 and L = 4 the chunks are bits 9-6, 5-2 and 1-0, with weights 0 to -3, -4 to
        // -7 and -8 to -9.
        tables.push_back(populateAtanTable(chunk, enable, t - V + 1, t - c - V + 2, lsbWeight, rounding));
        if (t - c < 0) break;
        t -= c;
    }
    return tables;
}

Signal* DMFxPAtan2::populateAtanTable(Signal* chunk, Signal* enable, int top, int bottom, int lsbWeight,
                                      int rounding) const {
    const int c = top - bottom + 1;
    const int F = m_outFormat.fraction();
    // The format reaches 2^(top+1) either way, which holds the chunk because atan(2^-k) is at most
    // 2^-k and the weights halve. For top = 0 the full sum stays below 1.75, within 2.
    const int width = top - lsbWeight + 2;
    std::vector<simulation::MPZ> codes(std::size_t{1} << c);
    simulation::MPFR sum(100), term(100);
    for (std::size_t e = 0; e < codes.size(); ++e) {
        // Bit j turns by atan(2^(bottom + j)), clockwise when clear.
        mpfr_set_zero(sum, 1);
        for (int j = 0; j < c; ++j) {
            mpfr_set_ui_2exp(term, 1, bottom + j, MPFR_RNDN);
            mpfr_atan(term, term, MPFR_RNDN);
            if ((e >> j) & 1u)
                mpfr_sub(sum, sum, term, MPFR_RNDN);
            else
                mpfr_add(sum, sum, term, MPFR_RNDN);
        }
        // Scaling to units of 2^lsbWeight lets the conversion to an integer do the one rounding of
        // the entry.
        mpfr_mul_2si(sum, sum, -lsbWeight, MPFR_RNDN);
        simulation::MPZ& code = codes[e];
        mpfr_get_z(code, sum, rounding == 1 ? MPFR_RNDN : MPFR_RNDZ);
        // Half an output unit in the first table, so that truncating the
        // angle rounds it.
        if (top == 0 && lsbWeight != -F) {
            // For F = 8 and lsbWeight = -11 this sets bit 2, and 4 units of 2^-11 are 2^-9. Only
            // the table with top = 0 gets it, so the sum contains it once. With lsbWeight = -F
            // there is no bit below the output unit to set.
            simulation::MPZ half;
            mpz_setbit(half, static_cast<mp_bitcnt_t>(-lsbWeight - 1 - F));
            mpz_add(code, code, half);
        }
        // Negative codes become two's complement: at width 13, -1 is stored as 8191. This must
        // follow the half unit, since a wrapped 8190 plus 4 would no longer fit 13 bits.
        if (mpz_sgn(code.value) < 0) {
            simulation::MPZ wrap;
            mpz_setbit(wrap, static_cast<mp_bitcnt_t>(width));
            mpz_add(code, code, wrap);
        }
        if (m_verbosity == 2) {
            // mpz_get_str allocates the text when given no buffer, so it is freed here. The
            // printed code is the wrapped one.
            char* text = mpz_get_str(nullptr, 2, code);
            std::printf("%s %d\n", text, static_cast<int>(mpz_get_si(code)));
            std::free(text);
        }
    }
    return table(chunk, codes, fxp(width, -lsbWeight, true), enable, indexedName("table_l", -bottom), true);
}
