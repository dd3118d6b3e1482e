// The smallest turn of a format: against an exhaustive search over every
// significand and binade with MPFR where that is small, and against the
// values of a search over every binade's continued fraction at full
// precision, up to the widest exponents.
#include <mpfr.h>

#include <algorithm>
#include <climits>

#include <gtest/gtest.h>
#include <testsupport/mpfr.h>

#include "trig/turn_bound.h"

namespace {

// floor(log2) of the least distance from an integer of M 2^(E - wF) / 2pi
// over the significands M below 2^(wF + 1) and E = 2 .. bias, or the turn
// of the smallest x reduced below 4, whichever is less.
long exhaustiveClosestTurn(int wE, int wF) {
    const long bias = (1L << (wE - 1)) - 1;
    long least = 1 - (wF + 2) / 2 - 3;
    testsupport::Mpfr inverse(600), t(600), nearest(600);
    mpfr_const_pi(inverse, MPFR_RNDN);
    mpfr_mul_2ui(inverse, inverse, 1, MPFR_RNDN);
    mpfr_ui_div(inverse, 1, inverse, MPFR_RNDN);
    for (long E = 2; E <= bias; ++E)
        for (unsigned long M = 1; M < (1UL << (wF + 1)); ++M) {
            mpfr_mul_ui(t, inverse, M, MPFR_RNDN);
            mpfr_mul_2si(t, t, E - wF, MPFR_RNDN);
            mpfr_rint(nearest, t, MPFR_RNDN);
            mpfr_sub(t, t, nearest, MPFR_RNDN);
            least = std::min(least, static_cast<long>(mpfr_get_exp(t)) - 1);
        }
    return least;
}

TEST(TurnBound, IsTheExhaustiveSearchsOnSmallFormats) {
    for (int wE = 3; wE <= 8; ++wE)
        for (int wF = 1; wF <= 8; ++wF)
            EXPECT_EQ(exhaustiveClosestTurn(wE, wF), opmath::reduction::closestTurnExponent(wE, wF)) << wE << " " << wF;
}

// The values of the search that expanded every binade's continued fraction
// from all the bits of 1/2pi it holds (minutes from wE 19 up), fractions
// from 1 bit to quadruple precision's.
TEST(TurnBound, IsTheFullPrecisionSearchsUpToTheWidestExponents) {
    const struct {
        int wE, wF;
        long closest;
    } cases[] = {
        {8, 1, -8},    {8, 2, -9},    {8, 4, -10},   {8, 10, -17},  {8, 23, -30},  {8, 52, -62},  {8, 112, -120},
        {9, 1, -9},    {9, 2, -11},   {9, 4, -11},   {9, 10, -18},  {9, 23, -31},  {9, 52, -62},  {9, 112, -123},
        {10, 1, -11},  {10, 2, -12},  {10, 4, -12},  {10, 10, -21}, {10, 23, -38}, {10, 52, -62}, {10, 112, -123},
        {11, 1, -14},  {11, 2, -14},  {11, 4, -14},  {11, 10, -21}, {11, 23, -38}, {11, 52, -62}, {11, 112, -124},
        {12, 1, -14},  {12, 2, -14},  {12, 4, -17},  {12, 10, -21}, {12, 23, -38}, {12, 52, -64}, {12, 112, -124},
        {13, 1, -17},  {13, 2, -17},  {13, 4, -17},  {13, 10, -22}, {13, 23, -38}, {13, 52, -66}, {13, 112, -124},
        {14, 1, -17},  {14, 2, -17},  {14, 4, -18},  {14, 10, -24}, {14, 23, -38}, {14, 52, -68}, {14, 112, -124},
        {15, 1, -17},  {15, 2, -17},  {15, 4, -22},  {15, 10, -27}, {15, 23, -38}, {15, 52, -68}, {15, 112, -124},
        {16, 10, -27}, {16, 23, -39}, {17, 23, -39}, {17, 52, -68}, {18, 23, -39}, {19, 23, -40}, {20, 23, -40},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.closest, opmath::reduction::closestTurnExponent(c.wE, c.wF)) << c.wE << " " << c.wF;
}

}  // namespace
