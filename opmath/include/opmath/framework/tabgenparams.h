// The parameters of a piecewise-polynomial approximation and the selector
// tables that pick them from a requested precision.
//
// TabGenParams is the key of a record in a polynomial cache file (see
// opmath/framework/hw_fxp_table_generator.h): the fraction bits of the argument the
// table and polynomial consume, the fraction bits of the result, and the
// degree. Operator classes choose it with selector members that map their
// precision onto a table below; classes that share a table call the same
// function, so each table exists once.
#pragma once

struct TabGenParams {
    int wIn;     // argument fraction bits used: leading ones address the interval, the rest feed the polynomial
    int wOut;    // result fraction bits, of a result in [0, 1)
    int degree;  // the table delivers degree + 1 coefficients per interval
};

namespace opmath {

// The selector tables, by the letters the operator classes refer to:
//   A  the correctly rounded divider (the fused divide/exp/log unit's too)
//   B  sine, cosine, sincos, tangent, cotangent, arcsine, arccosine (asin)
//   C  the asin(t)/(2t) table of arcsine and arccosine
//   D  the faithful divider, logarithms, exponentials and their banks
//   E  arctangent and atan2
//   F  log10, first bank
//   G  expm1 close to zero
//   H  pow and powr, first logarithm bank
//   I  pow and powr, second logarithm bank
//   J  pow and powr, exponential
enum class TableSelector { A, B, C, D, E, F, G, H, I, J };

// The widest fraction the tables serve: their last bucket is built for
// double precision's 52 bits, and an operator reading them keeps only about
// that many bits right beyond it.
constexpr int kLargestTableFraction = 52;

// The triple of `table` for the requested precision p (fraction bits): p
// falls into the first of the buckets up to 10, 17, 23, 26, 35 and 44 that
// it does not exceed, or the last one above 44.
TabGenParams selectTableParams(TableSelector table, int p);

// The fixed-point divider's table: (11, 12, 1) up to p = 10, else
// (p, p + 1, (p + 2) / 10).
TabGenParams selectFxPDivTableParams(int p);

// The table with two result bits beyond the buckets' argument bits: sin(pi x)
// and cos(pi x) read it. (10, 12, 1), (17, 19, 2), (23, 25, 2), (26, 28, 2),
// (35, 37, 3), (44, 46, 4), (52, 54, 5).
TabGenParams selectPlusTwoTableParams(int p);
// The tables of the reciprocal and the square root: those of
// selectPlusTwoTableParams with wIn + guardBits result bits.
TabGenParams selectGuardedTableParams(int p, int guardBits);

}  // namespace opmath
