// Minimax fitting of one interval ("row") of a record.
//
// Row i of a record with 2^a rows holds a polynomial in the offset
// u = t - i*2^-a. The fit works in v = u*2^a in [0, 1], where the basis is
// well conditioned: c_j = b_j * 2^(a*j) exactly. A coefficient with f_j
// fraction bits then sits on the grid 2^-(f_j + a*j) in v.
#pragma once

#include "functions.h"
#include "polycache/real.h"

#include <vector>

namespace polycachegen {

using polycache::Real;

struct RowSetup {
    FunctionEval function = nullptr;
    mpfr_prec_t precision = 128;
    int addressBits = 1;  // a
    long row = 0;
    int degree = 0;
    // The argument grid when the row holds few arguments (2^gridBits of
    // them); negative fits the whole closed interval.
    int gridBits = -1;
    // Bits of the row's widest argument grid: its last argument, short of
    // v = 1, bounds the values a reader can see; negative when unbounded.
    int argumentBits = -1;
};

class RowFit {
public:
    explicit RowFit(const RowSetup& setup);

    // The error of the best polynomial of the row's degree, unquantized.
    Real minimaxError();

    // Rounds c_d down to c_0 in turn to their grids (grid[j] = f_j + a*j),
    // refitting the lower coefficients each time. Returns the integer images
    // C_j, c_j = C_j * 2^-f_j.
    std::vector<mpz_class> quantize(const std::vector<int>& grid);

    // Extremes over the row of p(v) - f (refined between samples) and the
    // largest p(v) at an argument, for coefficients C_j on the grids.
    void errorRange(const std::vector<mpz_class>& coefs, const std::vector<int>& grid, Real& lo, Real& hi,
                    Real& valueMax);

    // The samples: positions v in [0, 1] and f there. In grid mode they are
    // the row's arguments; otherwise m/N for m = 0..N, N a power of two.
    const std::vector<Real>& positions() const { return mV; }
    const std::vector<Real>& values() const { return mF; }
    int sampleBits() const { return mSampleBits; }
    bool gridMode() const { return mSetup.gridBits >= 0; }

private:
    struct Fixed {
        int power;
        Real value;  // b_power
    };
    struct Solution {
        std::vector<Real> b;  // one per free power
        Real level;
        Real maxError;
    };

    void evalF(Real& out, const Real& v) const;
    void polyAt(Real& out, const Real& v, const std::vector<Fixed>& fixed, const std::vector<int>& free,
                const std::vector<Real>& b) const;
    Solution remez(const std::vector<Fixed>& fixed, const std::vector<int>& free, int iterations);
    bool solve(const std::vector<Real>& xs, const std::vector<Real>& ts, const std::vector<int>& free,
               Solution& out) const;

    RowSetup mSetup;
    mpfr_prec_t mPrec;
    int mSampleBits = 0;
    std::vector<Real> mV, mF;
};

}  // namespace polycachegen
