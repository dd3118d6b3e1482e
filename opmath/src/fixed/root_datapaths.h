// The datapaths of the fixed-point square root (sqrt x) and reciprocal
// square root (1/sqrt x), which share their structure: the normalisation
// of x to m 2^e with m in [1, 2) and the denormalisation after, and the
// method datapaths, each written once with the differences of the two
// functions as parameters. The generators (hw_fxp_sqrt, hw_fxp_inv_sqrt)
// choose the method and call these.
//
// Every datapath reads x as it comes: with the [1, 2) flag, or after the
// normalisation, its top bit is the integer bit and the bits below are
// fractions of weight 2^-1 downwards. A signed x is read as its pattern,
// whose non-negative values are the unsigned ones; a negative x has no real
// root, and its result is 0, as the simulation's NaN gives. A signed output
// is built in its non-negative range, below its sign bit, so that results
// beyond it saturate to its largest value.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <simulation/amath.h>
#include <unitcore/signal.h>
#include <unitcore/types.h>

class CMathFunc;
class CModel;

namespace opmath {
namespace fixed {

class RootDatapath {
public:
    enum class Root { Square, Reciprocal };

    RootDatapath(Root root, CModel* model, const std::string& base, Signal* enable, const FixedPoint& inFormat,
                 const FixedPoint& outFormat, bool inputInOneToTwo);

    // The unit's input "xFxp" (in `inFormat`) and enable taken over: the
    // datapath, and x read as it is (unsigned) and with its top bit as the
    // only integer bit; for a signed x, its sign.
    struct Inputs {
        Signal* plain;
        Signal* oneToTwo;
        Signal* negative;  // null for an unsigned x
    };
    static std::pair<RootDatapath, Inputs> take(Root root, CMathFunc* unit, const FixedPoint& inFormat,
                                                const FixedPoint& outFormat, bool inputInOneToTwo);

    // x = m 2^e: m (wIn, wIn - 1, unsigned), the parity of e and the right
    // shift that brings a root in [1, 2) (sqrt) or (1/2, 1] (1/sqrt) of m to
    // the output's weights.
    struct Normalised {
        Signal* m;
        Signal* parity;
        Signal* shiftOutVal;
        Signal* inputZero;  // x = 0, which has no m
    };
    Normalised normalise(Signal* x) const;
    // The root h of m back at x's scale, rounded half up onto the output
    // format; results beyond the output saturate to all ones. A zero x gives
    // 0 (sqrt) or all ones (1/sqrt), whatever the datapath made of m = 0.
    Signal* denormalise(Signal* h, const Normalised& n) const;

    // "tables": one table addressed by x.
    Signal* tables(Signal* x) const;
    // "multipartite tables" with the [1, 2) flag: the symmetric bipartite
    // pair below the leading one.
    Signal* bipartite(Signal* x) const;
    // "multipartite tables" without the flag: a piecewise-linear table on the
    // top bits, a direct table for inputs below 2^smallBits.
    Signal* piecewiseLinear(Signal* x, int smallBits, int a, int b, int c) const;
    // "table and multiplication": a coefficient table on the bits below the
    // leading one and one product with a modified argument.
    Signal* tableAndMultiplication(Signal* x) const;
    // "taylor": a reciprocal-table reduction, a Taylor series of (1 + a)^(1/2)
    // or (1 + a)^(-1/2), and a correction table.
    Signal* taylor(Signal* x) const;
    // "halley": a 1/sqrt seed and one Halley step.
    Signal* halley(Signal* x) const;
    // "multipartite tables + newton-rapshon": a bipartite 1/sqrt seed and one
    // Newton-Raphson step.
    Signal* newtonRaphson(Signal* x) const;

    // The output's word of a datapath's result h: with a zero sign bit for a
    // signed output, and 0 where a signed x is negative.
    Signal* outputWord(Signal* h, const Inputs& x) const;

private:
    // The direct table of the function for inputs of `bits` bits at the
    // input's weights: round(f 2^fOut), all ones where it does not fit (and
    // for 1/sqrt 0), evaluated at `precision`.
    std::vector<simulation::MPZ> directEntries(int bits, mpfr_prec_t precision) const;
    Signal* cst(const Type* type, SINT value, const std::string& name) const;
    Signal* cst(const Type* type, const simulation::MPZ& value, const std::string& name) const;
    // The root y0 of the bipartite seed of 1/sqrt x (Newton-Raphson method)
    // and one Newton-Raphson step on it.
    Signal* newtonRaphsonStep(Signal* x, int W) const;

    Root mRoot;
    CModel* mModel;
    std::string mBase;
    Signal* mEn;
    bool mFlag;
    bool mSignedOut;
    // The layer's instance of the output format the datapaths build: the
    // output's, or its non-negative range for a signed output.
    const FixedPoint* mOutType;
    int wIn, fIn, iIn, wOut, fOut, iOut;
};

}  // namespace fixed
}  // namespace opmath
