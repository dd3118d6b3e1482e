// The two units of a piecewise-polynomial approximation, for the builders
// that name them and their signals themselves: the coefficient table
// addressed by the top bits of an argument, and the polynomial evaluator on
// the argument's next bits at their true weight.
#pragma once

#include <string>
#include <vector>

#include <unitcore/signalops.h>

#include "opmath/tabgenparams.h"

namespace opmath {

// The table's coefficient nets (coefficient 0 first), its address width and
// its coefficient formats.
struct CoefficientTable {
    std::vector<CNet*> nets;
    int addressBits;
    std::vector<const FixedPoint*> formats;
};

// The table of `params` from `cache`, a unit named `unit`, addressed by the
// top bitsForAddr(intervals) bits of x, Unsigned, on a signal `address`.
// `enable` may be null.
CoefficientTable coefficientTable(Signal* x, const TabGenParams& params, const std::string& cache, CNet* enable,
                                  const std::string& unit, const std::string& address);

// The evaluator, a unit named `unit`, on the bits of x after the table's
// address down to its bits-th bit from the top, on a signal `argument`
// (bits - addressBits bits of weight 2^-(addressBits + 1) down to 2^-bits);
// returns its output, a signal `output` under `base`.
Signal* evaluatePolynomial(Signal* x, int bits, const CoefficientTable& table, CNet* enable, const std::string& unit,
                           const std::string& argument, const std::string& output, const std::string& base);

}  // namespace opmath
