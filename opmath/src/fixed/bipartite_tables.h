// The contents of the symmetric bipartite tables that the fixed-point root
// and reciprocal datapaths share: for x = 1 + x0 2^-a + x1 2^-(a+b) +
// x2 2^-(a+b+c) (x0, x1, x2 of a, b and c bits), a value table on (x0, x1)
// at the middle of the x2 range and a correction table on x0 and the low
// c - 1 bits of x2, mirrored about that middle, so that f(x) is about
// a0 +- a1.
#pragma once

#include <mpfr.h>

#include <vector>

#include <simulation/amath.h>

namespace opmath {
namespace fixed {

enum class BipartiteFunction { SquareRoot, ReciprocalSquareRoot, Reciprocal };

struct BipartiteSpec {
    BipartiteFunction function;
    int a, b, c;
    int valueScale;  // a0 = f(...) 2^valueScale, rounded to nearest
    int slopeScale;  // a1 = |f'|(...) (delta2 - k 2^-(a+b+c)) 2^slopeScale
    mpfr_prec_t valuePrecision;
    mpfr_prec_t slopePrecision;
    bool slopeRoundedDown;  // a1 rounded down, else to nearest
};

// a0 at (x0 << b) + x1: f(1 + x0 2^-a + x1 2^-(a+b) + delta2); a1 at
// (x0 << (c-1)) + k: |f'|(1 + x0 2^-a + delta1 + delta2) (delta2 - k 2^-(a+b+c)),
// with delta1 = 2^-(a+1) - 2^-(a+b+1) and delta2 = 2^-(a+b+1) - 2^-(a+b+c+1)
// the middles of the x1 and x2 ranges.
struct BipartiteTables {
    std::vector<simulation::MPZ> values;
    std::vector<simulation::MPZ> slopes;
};
BipartiteTables bipartiteTables(const BipartiteSpec& spec);

}  // namespace fixed
}  // namespace opmath
