// Builders of piecewise-polynomial approximations inside a decomposition: a
// coefficient table (opmath/framework/hw_fxp_table_generator.h) addressed by the
// leading bits of an argument in [0, 1), and a polynomial evaluator
// (opmath/framework/hw_fxp_polynomial_evaluator.h) fed with the remaining bits at
// their true weight and with the table's coefficients.
//
// For one approximation a caller passes the same argument, enable and
// suffix to coefTable and polyEval; the suffix tells the units of several
// approximations in one model apart. Units, nets and signals belong to the
// model of the argument's net; the bus belongs to the caller.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "opmath/framework/tabgenparams.h"

class CMathFunc;
class CNet;
class FixedPoint;
class Signal;

// The coefficients of the addressed interval, as the table delivers them.
class CoeffTableSignalBus {
public:
    CoeffTableSignalBus(std::vector<Signal*> coefficients, int addressBits, std::vector<const FixedPoint*> formats,
                        const TabGenParams& params);

    // Coefficient j on signal j, j from 0 to the degree.
    const std::vector<Signal*>& getCoefficients() const { return mCoefficients; }
    // The nets of the coefficient signals, coefficient 0 first.
    std::vector<CNet*> getCoefNets() const;
    int getAddressBits() const { return mAddressBits; }
    const std::vector<const FixedPoint*>& getCoefFormats() const { return mFormats; }
    const TabGenParams& getParams() const { return mParams; }

private:
    std::vector<Signal*> mCoefficients;
    int mAddressBits;
    std::vector<const FixedPoint*> mFormats;
    TabGenParams mParams;
};

// A one-bank table of `cacheName` under "tableGen" + suffix, addressed by
// the top bitsForAddr(intervals) bits of x.
std::unique_ptr<CoeffTableSignalBus> coefTable(Signal* x, const TabGenParams& params, std::string cacheName, Signal* en,
                                               std::string suffix);

// The polynomial on the bus at the wIn - addressBits bits of x after the
// address bits, under "polyEval" + suffix: the first wOut fraction bits of
// its value, as Fraction(wOut) (its integer bits dropped).
Signal* polyEval(const CoeffTableSignalBus* bus, Signal* x, Signal* en, std::string suffix);

// Connects an evaluator unit: the argument on input 0, the coefficients on
// inputs 1 to degree + 1, then the enable; the result on `output`.
void connectPolyEval(CMathFunc* unit, CNet* output, CNet* argument, const std::vector<CNet*>& coefficients,
                     CNet* enable);
