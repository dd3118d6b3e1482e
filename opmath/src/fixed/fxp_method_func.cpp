// The shared part of the fixed-point reciprocal, square root and reciprocal
// square root: fields, the method by width and the multipartite error scan.
#include "opmath/fixed/fxp_method_func.h"

#include <cmath>
#include <cstdio>

#include <simulation/amath.h>

#include "fixed/fxp_support.h"
#include "framework/check.h"

namespace {

// Names a core's method from its input width, splits the input into three fields and tries the
// table-plus-slope approximation built on that split against MPFR. Up to 24 bits the width alone
// settles the method; from 25 bits to kWidestInput the method argument chooses. The scan takes its
// field widths from splitInput, rebuilds the approximation input by input and stops at the first
// one that misses the exact value by more than half an output unit.
const char* constructorMethodName(int wIn, int method) {
    if (wIn <= 11) return "tables";
    if (wIn <= 16) return "multipartite tables";
    if (wIn <= 24) return "table and multiplication";
    if (wIn <= DMFxPMethodFunc::kWidestInput) {
        if (method == 0) return "multipartite tables + newton-rapshon";
        if (method == 1) return "taylor";
    }
    return "";
}

}  // namespace

DMFxPMethodFunc::DMFxPMethodFunc(const FixedPoint& inFormat, const FixedPoint& outFormat, bool inputInOneToTwo,
                                 int method, Operation operation)
    : m_inFormat(inFormat),
      m_outFormat(outFormat),
      m_inFraction(inFormat.fraction()),
      m_inInteger(inFormat.width() - inFormat.fraction()),
      m_outFraction(outFormat.fraction()),
      m_outInteger(outFormat.width() - outFormat.fraction()),
      m_inputInOneToTwo(inputInOneToTwo ? 1 : 0),
      m_method(method),
      m_methodName(constructorMethodName(inFormat.width(), method)),
      m_operation(operation) {}

// Cuts wIn bits from the top into a, b and c, whose sum stays wIn. For wIn = 16 the plain split is
// 5, 5, 6. With adjust, bits move from c to a until b + 2a reaches m_outFraction + 1: for 16
// fraction bits, 5 + 10 = 15 falls short of 17, so one step gives 6, 5, 5.
DMFxPMethodFunc::Split DMFxPMethodFunc::splitInput(int wIn, bool adjust) const {
    Split s{wIn / 3, 0, 0};
    s.b = (wIn - s.a) / 2;
    s.c = wIn - s.a - s.b;
    if (adjust)
        while (s.b + 2 * s.a < m_outFraction + 1) {
            ++s.a;
            --s.c;
        }
    return s;
}

// The method number matters just above 24 bits, since below that the width decides: a width of 20
// passes with an unknown method number.
void DMFxPMethodFunc::requireDatapath(const char* sourceFile, const char* condition, const char* message) const {
    const int wIn = m_inFormat.width();
    const bool methodKnown = m_method >= 0 && m_method <= 2;
    OPMATH_REQUIRE_IN(sourceFile, wIn <= kWidestInput && (wIn <= 24 || methodKnown), condition, message);
}

int DMFxPMethodFunc::smallTableBits(int wIn) const { return computeMethod16Error(wIn, 2); }

// Walks the inputs from the largest down, with i, j and k as the values of the three fields, and
// ends the whole scan at the first error over the limit. The index and error printed are those of
// this first point met from the top. The cost is up to 2^wIn MPFR evaluations.
int DMFxPMethodFunc::computeMethod16Error(int wIn, int guardBits) const {
    using simulation::MPFR;
    const bool adjust = m_operation != Operation::ReciprocalSquareRoot;
    const Split s = splitInput(wIn, adjust);
    const int a = s.a, b = s.b, c = s.c;
    // The integer bits of the wIn bits scanned (a signed reciprocal scans
    // its magnitude, one bit narrower than the input).
    const int iIn = wIn - m_inFraction;
    const mpfr_prec_t prec = 10 * wIn;

    MPFR limit(prec), delta2(prec), t(prec);
    mpfr_set_ui_2exp(limit, 1, -(m_outFraction + 1), MPFR_RNDN);
    // delta2 is half the largest value of the low field, so x2 - delta2 lies symmetrically about
    // zero. For a + b = 10, c = 6 and iIn = 0 it is 2^-11 - 2^-17 = 63/2^17, half of 63/2^16.
    mpfr_set_ui_2exp(delta2, 1, -(a + b - iIn + 1), MPFR_RNDN);
    mpfr_set_ui_2exp(t, 1, -(a + b + c - iIn + 1), MPFR_RNDN);
    mpfr_sub(delta2, delta2, t, MPFR_RNDN);

    // The table value at p + delta2 and the slope there (the slope's sign
    // folded in so that the approximation is T + slope (x2 - delta2)).
    const int tableBits = m_outFraction + guardBits;
    // As wIn = a + b + c, this equals m_outFraction + c - a - 2 + guardBits. The split 6, 5, 5
    // with 16 fraction bits and 2 guard bits gives 15 slope bits beside 18 table bits.
    const int slopeBits = m_outFraction + (b + c - 2) + c + guardBits - wIn;
    MPFR p(prec), mid(prec), table(prec), slope(prec), x2(prec), X(prec), exact(prec), approx(prec), error(prec);
    MPFR recordedError(prec);
    long recorded = -1;
    for (long i = (1L << a) - 1; i >= 0 && recorded < 0; --i)
        for (long j = (1L << b) - 1; j >= 0 && recorded < 0; --j) {
            mpfr_set_si_2exp(p, i, -(a - iIn), MPFR_RNDN);
            mpfr_set_si_2exp(t, j, -(a + b - iIn), MPFR_RNDN);
            mpfr_add(p, p, t, MPFR_RNDN);
            mpfr_add(mid, p, delta2, MPFR_RNDN);
            switch (m_operation) {
                case Operation::SquareRoot:
                    mpfr_sqrt(table, mid, MPFR_RNDN);
                    opmath::fixed::roundToGrid(table, tableBits);
                    mpfr_rec_sqrt(slope, mid, MPFR_RNDN);
                    mpfr_div_2ui(slope, slope, 1, MPFR_RNDN);
                    opmath::fixed::roundToGrid(slope, slopeBits);
                    break;
                case Operation::ReciprocalSquareRoot:
                    mpfr_rec_sqrt(table, mid, MPFR_RNDN);
                    opmath::fixed::roundToGrid(table, tableBits);
                    mpfr_pow_ui(slope, mid, 3, MPFR_RNDN);
                    mpfr_rec_sqrt(slope, slope, MPFR_RNDN);
                    mpfr_div_2ui(slope, slope, 1, MPFR_RNDN);
                    opmath::fixed::roundToGrid(slope, slopeBits);
                    mpfr_neg(slope, slope, MPFR_RNDN);
                    break;
                // The slope of 1/mid is -1/mid^2, the negated square of the table value. Neither
                // passes through roundToGrid here, so guardBits has no effect on this operation.
                case Operation::Reciprocal:
                    mpfr_ui_div(table, 1, mid, MPFR_RNDN);
                    mpfr_sqr(slope, table, MPFR_RNDN);
                    mpfr_neg(slope, slope, MPFR_RNDN);
                    break;
            }
            for (long k = (1L << c) - 1; k >= 0; --k) {
                mpfr_set_si_2exp(x2, k, -(a + b + c - iIn), MPFR_RNDN);
                mpfr_add(X, p, x2, MPFR_RNDN);
                switch (m_operation) {
                    case Operation::SquareRoot:
                        mpfr_sqrt(exact, X, MPFR_RNDN);
                        break;
                    case Operation::ReciprocalSquareRoot:
                        mpfr_rec_sqrt(exact, X, MPFR_RNDN);
                        break;
                    case Operation::Reciprocal:
                        mpfr_ui_div(exact, 1, X, MPFR_RNDN);
                        break;
                }
                mpfr_sub(approx, x2, delta2, MPFR_RNDN);
                mpfr_mul(approx, approx, slope, MPFR_RNDN);
                mpfr_add(approx, approx, table, MPFR_RNDN);
                mpfr_sub(error, exact, approx, MPFR_RNDN);
                mpfr_abs(error, error, MPFR_RNDN);
                if (mpfr_greater_p(error, limit)) {
                    // X is a multiple of 2^-m_inFraction, so this scaling turns it back into the
                    // integer of the raw input word.
                    mpfr_mul_2si(X, X, m_inFraction, MPFR_RNDN);
                    recorded = mpfr_get_si(X, MPFR_RNDN);
                    mpfr_set(recordedError, error, MPFR_RNDN);
                    break;
                }
            }
        }
    if (recorded < 0) mpfr_set_ui_2exp(recordedError, 1, 1 - prec, MPFR_RNDN);
    std::printf("\nThe max error index:%d\n", static_cast<int>(recorded));
    std::printf("\nThe max error :%f, with max error limit :%f\n", mpfr_get_d(recordedError, MPFR_RNDN),
                mpfr_get_d(limit, MPFR_RNDN));
    return static_cast<int>(simulation::bitsForValue(static_cast<SINT>(recorded)));
}
