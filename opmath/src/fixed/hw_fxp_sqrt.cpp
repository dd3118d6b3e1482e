// The fixed-point square root.
#include "opmath/fixed/hw_fxp_sqrt.h"

#include <cstdio>

#include <simulation/amath.h>
#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "fixed/fxp_support.h"
#include "fixed/root_datapaths.h"
#include "framework/check.h"
#include "framework/frame.h"

namespace {

// Builds a hardware unit for sqrt(x), evaluates the same function in MPFR, and holds two numerical
// studies of approximation error. The datapath follows from the input width, then from the [1, 2)
// flag and, above 24 bits, from the method number. Inputs wider than 16 bits are normalised before
// the approximation and denormalised after it unless the flag is set. The two studies build no
// hardware: they run through input values in MPFR and print what they find.
constexpr const char* kSourceFile = "opmath/hw_fxp_sqrt";

using opmath::fixed::RootDatapath;
using simulation::MPFR;

}  // namespace

DMFUniqueId DMFxPSQRT::m_classId;

DMFxPSQRT::DMFxPSQRT(const FixedPoint& inFormat, const FixedPoint& outFormat, bool inputInOneToTwo, int method)
    : DMFxPMethodFunc(inFormat, outFormat, inputInOneToTwo, method, Operation::SquareRoot) {}

// A negative input gives NaN, as MPFR defines it; the result is rounded once, to the first
// precision and mode.
void DMFxPSQRT::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                         std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    mpfr_sqrt(result.mpfr(), in[0].mpfr(), roundings[0]);
    out.push_back(std::move(result));
}

bool DMFxPSQRT::decompose(CMathFunc* unit) {
    requireDatapath(kSourceFile, kNoDatapathCondition,
                    "DMFxPSQRT: no datapath for more than 32 input bits, nor for a method other than 0, 1 and 2 "
                    "at 25 to 32 bits");
    const int wIn = m_inFormat.width();
    const bool flag = m_inputInOneToTwo != 0;
    auto [path, x] = RootDatapath::take(RootDatapath::Root::Square, unit, m_inFormat, m_outFormat, flag);
    Signal* plain = x.plain;
    Signal* oneToTwo = x.oneToTwo;

    Signal* h;
    if (wIn <= 11) {
        m_methodName = "tables";
        h = path.tables(plain);
    } else if (wIn <= 16) {
        m_methodName = "multipartite tables";
        if (flag) {
            h = path.bipartite(oneToTwo);
        } else {
            const Split s = splitInput(wIn, true);
            const int smallBits = smallTableBits(wIn);
            h = path.piecewiseLinear(plain, smallBits, s.a, s.b, s.c);
        }
    } else {
        // Left empty when the flag is set, so denormalise below has to keep the same condition as
        // normalise.
        RootDatapath::Normalised n{};
        Signal* m = oneToTwo;
        if (!flag) {
            n = path.normalise(plain);
            m = n.m;
        }
        if (wIn <= 24) {
            m_methodName = "table and multiplication";
            // Up to 24 bits the method number is ignored. Above that, methods 1 and 2 serve
            // normalised inputs as well as those already in [1, 2).
            h = path.tableAndMultiplication(m);
        } else if (m_method == 1) {
            m_methodName = "taylor";
            h = path.taylor(m);
        } else if (m_method == 2) {
            m_methodName = "halley";
            h = path.halley(m);
        } else {
            m_methodName = "multipartite tables + newton-rapshon";
            h = path.newtonRaphson(m);
        }
        if (!flag) h = path.denormalise(h, n);
    }
    opmath::driveOutput(unit, 0, path.outputWord(h, x), m_outFormat.width() - 1, 0, "fxpInvSQRT");
    return true;
}

// Searches for inputs at which a table value C times a corrected operand misses 1/sqrt(y + z) by
// more than half an output unit. The input is split into y, its top a bits, and z, the rest. The
// product follows the first-order expansion about y + h, the middle of the interval, with C in the
// place of (y + h)^(-3/2). The scan runs downwards and stops at the first miss, so the index it
// records is the largest one.
int DMFxPSQRT::computeMethod24Error(int wIn, int) const {
    const mpfr_prec_t prec = 10 * wIn;
    const int a = wIn / 2;
    MPFR limit(prec), half(prec), y(prec), C(prec), term(prec), z(prec), xp(prec), exact(prec), error(prec);
    mpfr_set_ui_2exp(limit, 1, -(m_outFraction + 1), MPFR_RNDN);
    // h, half the spacing between neighbouring values of y.
    mpfr_set_ui_2exp(half, 1, -(a - m_inInteger + 1), MPFR_RNDN);
    MPFR recordedError(prec);
    // Stays -1 while no miss is found; the outer loop uses it as its stop condition, since the
    // break further down leaves only the inner loop.
    long recorded = -1;
    for (long t = (1L << a) - 1; t >= 0 && recorded < 0; --t) {
        mpfr_set_si_2exp(y, t, -(a - m_inInteger), MPFR_RNDN);
        // y^-3/2 - 3 y^-5/2 2^-(a+1) + 33 y^-7/2 2^-(2a+4).
        mpfr_pow_ui(C, y, 3, MPFR_RNDN);
        mpfr_rec_sqrt(C, C, MPFR_RNDN);
        mpfr_pow_ui(term, y, 5, MPFR_RNDN);
        mpfr_rec_sqrt(term, term, MPFR_RNDN);
        mpfr_mul_ui(term, term, 3, MPFR_RNDN);
        mpfr_div_2ui(term, term, static_cast<unsigned long>(a + 1), MPFR_RNDN);
        mpfr_sub(C, C, term, MPFR_RNDN);
        mpfr_pow_ui(term, y, 7, MPFR_RNDN);
        mpfr_rec_sqrt(term, term, MPFR_RNDN);
        mpfr_mul_ui(term, term, 33, MPFR_RNDN);
        mpfr_div_2ui(term, term, static_cast<unsigned long>(2 * a + 4), MPFR_RNDN);
        mpfr_add(C, C, term, MPFR_RNDN);
        // Only C is rounded to a grid, as a stored table entry would be. The rest of the
        // arithmetic keeps 10 wIn bits, so its own error does not disturb the comparison.
        opmath::fixed::roundToGrid(C, wIn);
        for (long r = (1L << (wIn - a)) - 1; r >= 0; --r) {
            mpfr_set_si_2exp(z, r, -m_inFraction, MPFR_RNDN);
            // x' = y + h - (z - h) / 2.
            mpfr_sub(xp, z, half, MPFR_RNDN);
            mpfr_div_2ui(xp, xp, 1, MPFR_RNDN);
            mpfr_sub(xp, half, xp, MPFR_RNDN);
            mpfr_add(xp, xp, y, MPFR_RNDN);
            mpfr_mul(xp, xp, C, MPFR_RNDN);
            mpfr_add(exact, y, z, MPFR_RNDN);
            mpfr_rec_sqrt(exact, exact, MPFR_RNDN);
            mpfr_sub(error, xp, exact, MPFR_RNDN);
            mpfr_abs(error, error, MPFR_RNDN);
            if (mpfr_greater_p(error, limit)) {
                // Rebuilds the input's integer pattern from y + z. With wIn = 20 and a = 10, t =
                // 1000 and r = 5 give 1000 * 1024 + 5 = 1024005.
                mpfr_add(exact, y, z, MPFR_RNDN);
                mpfr_mul_2si(exact, exact, m_inFraction, MPFR_RNDN);
                recorded = mpfr_get_si(exact, MPFR_RNDN);
                mpfr_set(recordedError, error, MPFR_RNDN);
                break;
            }
        }
    }
    // Without a miss a tiny value is printed instead: 2^-199 at wIn = 20, which %f shows as
    // 0.000000.
    if (recorded < 0) mpfr_set_ui_2exp(recordedError, 1, 1 - prec, MPFR_RNDN);
    std::printf("\nThe index where the first error appeared:%d\n", static_cast<int>(recorded));
    std::printf("\nThe error at the index :%f, with max error limit :%f\n", mpfr_get_d(recordedError, MPFR_RNDN),
                mpfr_get_d(limit, MPFR_RNDN));
    return static_cast<int>(simulation::bitsForValue(static_cast<SINT>(recorded)));
}

// Measures one Newton-Raphson step for 1/sqrt(x) that starts from y0 = 1/sqrt(v), v being the top
// m bits of x. Both parameters are unused, the findings are only printed and the return value is 0
// in every case. The loops visit 3 * 2^(W-2) inputs, about 3.2 billion at W = 32, so the running
// time doubles with each input bit.
int DMFxPSQRT::computeMethodNRError(const FixedPoint*, const FixedPoint*) const {
    const int W = m_inFraction + m_inInteger;
    const mpfr_prec_t prec = 10 * W;
    // Slightly more than half the bits, because a step roughly squares the relative error: at W =
    // 32, m is 17, x/v exceeds 1 by less than 2^-15, and the error left is below about 3/8 * 2^-30
    // of the result.
    const int m = (W + 1) / 2 + 1;
    MPFR v(prec), y0(prec), x(prec), q(prec), y1(prec), exact(prec), error(prec), limit(prec);
    MPFR lowY0(prec), highY0(prec), lowQ(prec), highQ(prec), lowY1(prec), highY1(prec), maxError(prec);
    // Starting the lows at +Inf and the highs at -Inf lets the first tracked value replace both.
    for (MPFR* low : {&lowY0, &lowQ, &lowY1}) mpfr_set_inf(*low, 1);
    for (MPFR* high : {&highY0, &highQ, &highY1}) mpfr_set_inf(*high, -1);
    mpfr_set_zero(maxError, 1);
    const auto track = [](MPFR& low, MPFR& high, const MPFR& value) {
        mpfr_min(low, low, value, MPFR_RNDN);
        mpfr_max(high, high, value, MPFR_RNDN);
    };
    // The lower bound leaves out patterns whose top two bits are both zero, so v covers the upper
    // three quarters of the input range and is never 0.
    for (long s = (1L << m) - 1; s >= (1L << (m - 2)); --s) {
        mpfr_set_si_2exp(v, s, -(m - m_inInteger), MPFR_RNDN);
        // y0 keeps the full working precision, so the reported error is that of the iteration and
        // includes no rounding of a table.
        mpfr_rec_sqrt(y0, v, MPFR_RNDN);
        track(lowY0, highY0, y0);
        for (long r = (1L << (W - m)) - 1; r >= 0; --r) {
            mpfr_set_si_2exp(x, r, -(W - m_inInteger), MPFR_RNDN);
            mpfr_add(x, x, v, MPFR_RNDN);
            // q = x y0^2, y1 = y0 (3 - q) / 2.
            mpfr_sqr(q, y0, MPFR_RNDN);
            mpfr_mul(q, q, x, MPFR_RNDN);
            track(lowQ, highQ, q);
            mpfr_ui_sub(y1, 3, q, MPFR_RNDN);
            mpfr_mul(y1, y1, y0, MPFR_RNDN);
            mpfr_div_2ui(y1, y1, 1, MPFR_RNDN);
            track(lowY1, highY1, y1);
            mpfr_rec_sqrt(exact, x, MPFR_RNDN);
            mpfr_sub(error, y1, exact, MPFR_RNDN);
            mpfr_abs(error, error, MPFR_RNDN);
            mpfr_max(maxError, maxError, error, MPFR_RNDN);
        }
    }
    mpfr_set_ui_2exp(limit, 1, -(m_outFraction + 1), MPFR_RNDN);
    const auto d = [](const MPFR& value) { return mpfr_get_d(value, MPFR_RNDN); };
    std::printf("\nThe range for the initial approximation: low=%f high=%f\n", d(lowY0), d(highY0));
    std::printf("The range for x*(initApprox^2): low=%f high=%f\n", d(lowQ), d(highQ));
    std::printf("The range for y, the result: low=%f high=%f\n\n", d(lowY1), d(highY1));
    std::printf("The maximum error: maxError=%f\n", d(maxError));
    std::printf("The error limit  : limit   =%f\n\n", d(limit));
    return 0;
}
