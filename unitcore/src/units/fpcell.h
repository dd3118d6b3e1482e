// The arithmetic of the floating-point cells (unitcore/cells.h) on bit
// patterns: operands are decoded into exact values sig * 2^exp, combined
// exactly (a term too small to matter becomes a sticky bit) and rounded once
// into the result format. Working values are allocated once, so an
// evaluation allocates nothing.
#pragma once

#include <gmp.h>

#include <simulation/amath.h>

#include "unitcore/cells.h"

namespace unitcore {

class FloatCellArithmetic {
public:
    // Grows the working values for cells with these parameters.
    void reserve(const CellParams& params);
    // out := the result pattern of a cell of `kind` on the operand patterns.
    void evaluate(CellKind kind, const CellParams& params, mpz_srcptr const* operands, mpz_ptr out);

private:
    enum class Class { Zero, Finite, Infinity, NaN };
    // (-1)^negative * sig * 2^exp when finite.
    struct Term {
        Class cls = Class::Zero;
        bool negative = false;
        long exp = 0;
        mpz_ptr sig = nullptr;
    };

    void decode(mpz_srcptr bits, const FloatFormat& format, bool subnormals, Term& term);
    // a + b, rounded: special values, zeros, and the sum proper.
    void add(Term& a, Term& b, const CellParams& params, mpz_ptr out);
    // The exact sum of two finite non-zero terms, rounded.
    void sum(Term& a, Term& b, const CellParams& params, mpz_ptr out);
    void round(bool negative, mpz_ptr sig, long exp, const CellParams& params, mpz_ptr out);

    simulation::MPZ mA, mB, mC, mProduct;
    long mReservedBits = 0;
};

}  // namespace unitcore
