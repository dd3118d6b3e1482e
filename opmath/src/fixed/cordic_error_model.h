// The error model of the CORDIC atan2 exploration (hw_fxp_atan2).
//
// The model is defined on 100-bit MPFR values: on a grid of the first
// quadrant (x = i 2^(1-w), y = j 2^(1-w)) it runs n vectoring iterations
// with the shifted terms cut toward zero to multiples of 2^p and the angle
// constants atan(2^-k) rounded to 2^b (or, with tables, the partial angle of
// each chunk of iterations rounded to 2^b), and counts the points whose
// angle misses atan2(y, x) by more than the bound.
//
// It computes the same values faster. Where the MPFR values are exact (x, y
// and the shifted terms are dyadic and fit 100 bits; so are the angle
// sums on the 2^b grid) it works on exact integers; where MPFR rounds it
// keeps the rounded values once: the reference atan2 of every grid point,
// the rounded constants, and the tables' partial sums per chunk and
// direction pattern. The failure count and the largest error are therefore
// those of the plain MPFR evaluation.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include <simulation/amath.h>

namespace opmath {
namespace fixed {

class CordicErrorModel {
public:
    struct Setting {
        int w;           // the grid width
        int F;           // the output's fraction width
        bool isSigned;   // a signed input: the bound 2^-(F+1), else 2^-F
        bool useTables;  // the angle from chunk tables
        int L;           // the chunk width (lutSize)
        int verbosity;   // the report (1) and the trace (2)
        int inputWidth;  // the width of the trace's binary strings
        bool operator==(const Setting& o) const;
    };

    explicit CordicErrorModel(const Setting& s);

    const Setting& setting() const { return mSetting; }

    // The failing points for (p, b, n).
    int failures(int p, int b, int n);

private:
    struct Point {
        long i, j;
        simulation::MPFR reference{100};
    };
    // atan(2^-k) at 100 bits rounded to a multiple of 2^b, in units of 2^b.
    __int128 roundedConstant(int k, int b);
    // The partial angle of iterations first .. first + count - 1 with the
    // direction bits `pattern` (bit 0 for the first iteration; 1 turns
    // clockwise, y < 0), summed at 100 bits as the MPFR model sums.
    const simulation::MPFR& partialAngle(int first, int count, unsigned pattern);

    Setting mSetting;
    std::vector<Point> mPoints;
    simulation::MPFR mHalfPi{100};
    std::map<std::pair<int, int>, __int128> mConstants;
    std::map<std::pair<std::pair<int, int>, unsigned>, simulation::MPFR> mPartials;
};

}  // namespace fixed
}  // namespace opmath
