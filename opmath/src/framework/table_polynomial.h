// The two units of a piecewise-polynomial approximation, for the builders
// and generators that name them and their signals themselves: the
// coefficient table addressed by leading bits of an argument, and the
// polynomial evaluator on the bits below them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unitcore/signalops.h>

#include "opmath/framework/tabgenparams.h"

class DMFxPTableGenerator;

namespace opmath {

// The table's coefficient nets (coefficient 0 first), its address width and
// its coefficient formats.
struct CoefficientTable {
    std::vector<CNet*> nets;
    int addressBits;
    std::vector<const FixedPoint*> formats;
};

// A unit named `unit` holding `generator` (which it takes), its address the
// signal `address` builds for the table's address width (bitsForAddr of the
// intervals of every bank). `enable` may be null.
CoefficientTable coefficientTable(CModel* model, std::unique_ptr<DMFxPTableGenerator> generator,
                                  const std::function<Signal*(int addressBits)>& address, CNet* enable,
                                  const std::string& unit);

// The table of `params` from `cache`, a unit named `unit`, addressed by the
// top bitsForAddr(intervals) bits of x, Unsigned, on a signal `address`.
// `enable` may be null.
CoefficientTable coefficientTable(Signal* x, const TabGenParams& params, const std::string& cache, CNet* enable,
                                  const std::string& unit, const std::string& address);

// The evaluator of the table's polynomial at `argument`, a unit named
// `unit`; returns its output, in the evaluator's output format, a signal
// `output` under `base`. `enable` may be null.
Signal* evaluatePolynomial(Signal* argument, const CoefficientTable& table, CNet* enable, const std::string& unit,
                           const std::string& output, const std::string& base);

// The evaluator, a unit named `unit`, on the bits of x after the table's
// address down to its bits-th bit from the top, on a signal `argument`
// (bits - addressBits bits of weight 2^-(addressBits + 1) down to 2^-bits);
// returns its output, a signal `output` under `base`.
Signal* evaluatePolynomial(Signal* x, int bits, const CoefficientTable& table, CNet* enable, const std::string& unit,
                           const std::string& argument, const std::string& output, const std::string& base);

}  // namespace opmath
