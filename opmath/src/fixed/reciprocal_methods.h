// The method datapaths of the fixed-point reciprocal (hw_fxp_reciprocal):
// the multipartite tables, the table and multiplication, and the three
// iterative methods. Each returns its result r; the generator chooses the
// method and normalises and denormalises around it.
#pragma once

#include <string>

#include <simulation/amath.h>
#include <unitcore/signal.h>
#include <unitcore/types.h>

class CModel;

namespace opmath {
namespace fixed {

class ReciprocalMethods {
public:
    // The input format (w, f, signed), the output format and the [1, 2) flag.
    ReciprocalMethods(CModel* model, const std::string& base, Signal* enable, const FixedPoint& inFormat,
                      const FixedPoint& outFormat, bool inputInOneToTwo);

    // The magnitude of a signed x as w - 1 unsigned bits, the most negative
    // input taken as the largest magnitude; and the sign bit.
    struct Magnitude {
        Signal* y;
        Signal* sign;
    };
    Magnitude magnitude(Signal* x) const;

    // "multipartite tables", on the raw input: the bipartite pair with the
    // flag, else the value and slope tables above 2^smallBits and a direct
    // table below. (alpha, beta, gamma) split the magnitude bits.
    Signal* multipartite(Signal* x, int smallBits, int alpha, int beta, int gamma) const;
    // "table and multiplication" on y of n bits, its leading bit the integer
    // bit: the normalised input, or with the flag the raw input (its
    // magnitude when signed).
    Signal* tableAndMultiplication(Signal* x) const;
    // The iterative methods on x of m bits, x in [1, 2).
    Signal* newtonRaphson(Signal* x) const;
    Signal* taylor(Signal* x) const;
    Signal* halley(Signal* x) const;

private:
    Signal* cst(const Type* type, SINT value, const std::string& name) const;
    Signal* cst(const Type* type, const simulation::MPZ& value, const std::string& name) const;
    Signal* bipartite(const Magnitude& mag, int alpha, int beta, int gamma) const;
    Signal* fullRange(const Magnitude& mag, int smallBits, int alpha, int beta, int gamma) const;
    // With the flag the results are rounded here: the magnitude r with the
    // sign (null for a positive result), half up onto the output's grid,
    // saturated at its ends.
    Signal* roundOnto(Signal* r, Signal* sign, const std::string& name) const;

    CModel* mModel;
    std::string mBase;
    Signal* mEn;
    int w, f, I;
    bool mSigned;
    int Wo, Fo;
    bool mOutSigned;
    bool mFlag;
    const FixedPoint* mOutType;
};

}  // namespace fixed
}  // namespace opmath
