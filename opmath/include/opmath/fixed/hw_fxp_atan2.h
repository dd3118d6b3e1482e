// Fixed-point CORDIC cores: atan2(y, x) (function 0), atan2 with the vector
// magnitude (1), the sine and cosine of an angle (2) and the rotation of a
// vector by an angle (3).
//
// For atan2 the generator chooses its datapath precision p (the weight of
// the lowest bit kept of the shifted terms) and its iteration count n by an
// exploration: an error model of the truncated CORDIC, on a grid of the
// first quadrant, counts the points whose angle misses atan2 by more than
// the output's bound (2^-F unsigned, 2^-(F+1) signed, F the output's
// fraction), and the search lowers p and raises n until no point fails. A
// search that still fails after five extra iterations is a failed check
// ("Error in DSE" is printed first): no core is built that misses its bound.
// With `useTables` the angle comes from tables addressed by the direction
// bits of the iterations, a chunk of lutSize bits per table, instead of an
// angle accumulator; only atan2 (functions 0 and 1) has such an angle.
//
// Ports (the enable last): function 0 x, y -> angle; 1 x, y -> angle,
// magnitude (width F + 3, fraction F, unsigned); 2 angle -> cosine, sine; 3
// x, y, angle -> rotated x, rotated y. The input fraction is fixed by the
// function: x and y in [0, 2) or [-2, 2), the angle of function 2 in [0, 2)
// or [-4, 4), that of function 3 in [-4, 4). The magnitude and the rotated
// vector carry the CORDIC gain (about 1.6468) unless `gainCompensation`,
// which multiplies them by 1/gain. The magnitude is driven at its port's
// width: the documented F + 3 bits, or any width that holds the length (F +
// 2 bits once compensated); a narrower port is refused. An angle on an axis
// (0, pi, +-pi/2) is its exact value rounded once onto the output.
//
// Sine, cosine and the rotation serve their whole input formats: the angle
// is reduced by quarter turns into [0, pi/2) (sine and cosine, of |angle|)
// or [-pi/2, pi/2) (the rotation, whose vector is turned by the quarter
// turns first), and results beyond the output saturate at its ends (an
// unsigned cosine below 0 gives 0). Accuracy, as the tests check it: atan2
// within the exploration's bound and the final rounding (1 ulp signed or
// with the angle tables, 1.5 otherwise), the magnitude, sine, cosine and
// the rotated vector within 1 ulp.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <unitcore/types.h>

#include "opmath/framework/generator.h"

class Signal;

namespace opmath {
namespace fixed {
class CordicErrorModel;
}
}  // namespace opmath

// The configuration of a CORDIC core. The two flags read only their low
// byte.
struct constructConfigStruct {
    int function = 0;          // 0 atan2, 1 atan2 and magnitude, 2 sine and cosine, 3 rotation
    int gainCompensation = 0;  // magnitude and rotation times 1/gain
    int reserved = 0;          // kept, read by nothing
    int iterations = 0;        // > 0: the iteration count the exploration starts from
    int useTables = 0;         // the angle from tables of the direction bits
    int lutInputs = 0;         // > 0 with useTables: the tables' address width
};

// CORDIC parameters: p the weight exponent of the lowest bit kept of the
// shifted terms, a the angle's guard bits beyond the output fraction, n the
// iteration count, w the width of the error model's grid.
struct cordicStruct {
    int p;
    int a;
    int n;
    int w;
};

enum CordicMode { VECTOR = 0, ROTATE = 1 };

// One iteration stage's parameters: the mode, p, the base of the angle
// constants' precision and whether the angle comes from tables.
struct cordicIterationStruct {
    int mode;
    int p;
    int atanPrecisionBase;
    bool useTables;
};

class DMFxPAtan2 : public DecomposeMathFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFxPAtan2(const FixedPoint& inFormat, const FixedPoint& outFormat, constructConfigStruct config);

    // The reference on MPFR values, each result's first integer a domain
    // flag: atan2(in[1], in[0]) (and sqrt(x^2 + y^2), times the gain unless
    // compensated); cos and sin of in[0], flagged beyond +-pi (signed) or
    // pi/2 (unsigned); x cos a - y sin a and x sin a + y cos a (times the
    // gain unless compensated), flagged for a signed input beyond +-pi or
    // outside [-1, 1].
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    int countInputs() const override;
    int countOutputs() const override;
    bool decompose(CMathFunc* unit) override;

    // Empty: nothing names the method.
    std::string getMethod() const { return m_method; }

    // The exploration from the start values; returns the parameters found.
    cordicStruct dseCordicAtan2(cordicStruct start);
    // The number of grid points whose angle, with precision p, angle LSB
    // 2^b and n iterations, misses atan2 by more than the output's bound.
    int dseErrorCordicAtan2(int w, int p, int b, int n);
    // The exploration's step for a failure count: minus its decimal digits,
    // at most 5.
    static int mppDecrement(int failures);

    // One CORDIC stage on {x, y, z} (stage i): {x'', y'', z'', direction}.
    std::vector<Signal*> cordicIteration(std::vector<Signal*> state, Signal* enable, int i,
                                         cordicIterationStruct cParam) const;
    // The angle tables over the direction bits (iteration 0 the top bit), one
    // output per chunk of lutSize bits, the chunk of iteration 0 first.
    std::vector<Signal*> populateTablesSecondPhase(Signal* directions, Signal* enable, int lsbWeight) const;
    // The table of one chunk whose bits carry iterations -top to -bottom.
    Signal* populateAtanTable(Signal* chunk, Signal* enable, int top, int bottom, int lsbWeight, int rounding) const;

    // The parameters decompose used.
    int getP() const { return m_p; }
    int getIterations() const { return m_iterations; }
    int getLutSize() const { return m_lutSize; }
    const FixedPoint& magFormat() const { return m_magFormat; }

private:
    // The parameters of functions 0 to 3 before and after the exploration.
    cordicStruct parameters();
    void checkFunction(const char* message) const;

    FixedPoint m_inFormat;
    FixedPoint m_outFormat;
    FixedPoint m_magFormat;
    int m_verbosity = 0;
    constructConfigStruct m_config;
    int m_p = 0;
    int m_lutSize;
    bool m_gainCompensation;
    bool m_useTables;
    int m_iterations;
    bool m_fixedIterations;
    bool m_lutOverride;
    bool m_signedInput;
    std::string m_method;
    // The error model's cached reference, shared by copies.
    std::shared_ptr<opmath::fixed::CordicErrorModel> m_errorModel;
};
