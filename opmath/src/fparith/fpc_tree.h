// What the FPC adder trees and dot products share: the operands taken from
// the unit's ports, the balanced tree schedule with its level names, the
// combining steps of both forms, the normalisation counter of the explicit
// form, the output stage and the reference model.
//
// The schedule: a level of v entries gives ceil(v / 2); entry i combines
// entries 2i and 2i + 1, an odd last entry is carried over untouched. The
// tree stops at the first level that leaves one entry. Level L is named
// "l<L>"; the units a level builds for its entry i are "l<L>__add<i>",
// "l<L>__Cast<i>" and "l<L>__norm<i>" (products "l0__mul<i>").
#pragma once

#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <simulation/amath.h>
#include <unitcore/generator.h>

#include "opmath/fparith/fpc.h"

class FloatingPoint;
class Signal;

namespace opmath {

// The operand signals "x0", "x1", ... of a unit of `count` operands and its
// enable. The widths come from in-port 0 when it is IEEE (else wE and wF
// stay); every other operand port must have them, which is checked before
// any port is taken over.
struct TreeOperands {
    std::vector<Signal*> x;
    Signal* enable;
};
TreeOperands takeTreeOperands(CMathFunc* unit, int count, unsigned& wE, unsigned& wF, const char* source);

// The name of level L and the name of a unit a level builds for its entry.
std::string levelName(int level);
std::string entryName(const std::string& level, const char* tag, int entry);

// One level's combining step: entry `entry` of the level from its two
// operands.
template <class T>
using TreeStepOf = std::function<T(T first, T second, const std::string& level, int entry)>;
using TreeStep = TreeStepOf<FPCPair>;

// The tree over `entries` (signals, or values where a datapath is followed
// on numbers), the first level numbered `firstLevel`; stepAt is asked once
// per level, before its entries are built, for the level's step.
template <class T>
T reduceTreeOf(std::vector<T> entries, int firstLevel, const std::function<TreeStepOf<T>(int level)>& stepAt) {
    for (int level = firstLevel; entries.size() >= 2; ++level) {
        const TreeStepOf<T> step = stepAt(level);
        const std::string name = levelName(level);
        const std::size_t v = entries.size();
        std::vector<T> next;
        for (std::size_t i = 0; i < (v + 1) / 2; ++i)
            next.push_back(2 * i + 1 < v ? step(entries[2 * i], entries[2 * i + 1], name, static_cast<int>(i))
                                         : entries[v - 1]);
        entries = std::move(next);
    }
    return entries[0];
}
FPCPair reduceTree(std::vector<FPCPair> entries, int firstLevel, const std::function<TreeStep(int level)>& stepAt);

// The levels at which the explicit form normalises: a counter starting at
// `interval`, decreased at every level it is asked about; a level that may
// normalise and finds it at 0 normalises and sets it back.
class NormalisationCounter {
public:
    explicit NormalisationCounter(int interval) : mInterval(interval), mCounter(interval) {}
    bool normalises(bool mayNormalise);

private:
    int mInterval;
    int mCounter;
};

// The explicit form's step: the narrower operand widened to the other's
// mantissa, the sum, and, when `normalise`, the sum normalised to `target`.
FPCPair explicitSum(FPCPair first, FPCPair second, const std::string& level, int entry, bool normalise, Signal* enable,
                    const FloatingPoint* target, int rounding);
// The FPC/IEEE form's step: the rounded sum.
FPCPair ieeeFormSum(FPCPair first, FPCPair second, const std::string& level, int entry, Signal* enable, int rounding);

// The explicit form's result in IEEE (wE, wF): normalised by "finalNorm"
// unless its mantissa already is wF + 1, then cast back as `castName`.
Signal* explicitResult(FPCPair result, Signal* enable, unsigned wE, unsigned wF, int rounding, const char* castName);

// Drives out-port 0 with `result` through the output unit of `prefix`,
// typed IEEE (wE, wF).
void driveTreeOutput(CMathFunc* unit, Signal* result, unsigned wE, unsigned wF, const char* prefix);

// x as the casts and multipliers into the FPC forms read an IEEE (wE, wF)
// value: a subnormal is a zero of its sign; `out` takes x's precision.
void readAsFPC(mpfr_ptr out, mpfr_srcptr x, int wE);

// The FPC/IEEE form's result from its leaves (the operands as read, or
// the products rounded once): summed in the tree's pairs and levels, every
// sum rounded to wF + 1 bits with the rounding type, then cast back to
// IEEE (wE, wF): zeros from exponent 0 down, infinities beyond the largest;
// with `boundedLevels` every sum is cast back so before the next level.
NumValue ieeeFormResult(const std::vector<simulation::MPFR>& leaves, int wE, int wF, int roundingType,
                        bool boundedLevels = false);

// What the explicit form's datapath may lose before its final rounding,
// followed along the tree on the leaves' exponents: a leaf rounded once
// (a product) is off by a unit in its last place (half a unit to nearest),
// a sum by less than one unit in its last place (the larger operand's
// exponent, one more bit of headroom than the wider operand), and a
// normalisation of a sum of headroom h by a unit (half a unit to nearest)
// of wF + 1 bits h binades above the sum's exponent, which the sum takes.
// The rounding that made the tree's result is its final rounding, which
// the bound leaves out. The bound is kept as its powers of two, which may
// lie the whole exponent range apart: a result range rounded from a value
// plus the bound is only right when that sum is exact.
class ExplicitTreeError {
public:
    // An entry: the exponent of its binade (unbiased; LONG_MIN for a zero),
    // its headroom, and the exponent of the unit its own rounding may cost
    // (LONG_MIN for none).
    struct Node {
        long exponent = LONG_MIN;
        int headroom = 0;
        long rounding = LONG_MIN;
    };
    ExplicitTreeError(int wF, int roundingType);
    Node leaf(long exponent, bool rounded);
    Node sum(const Node& a, const Node& b, bool normalise);
    // The bound of the error before the rounding that made `result`, as
    // the powers of two it adds up (none where the tree is exact).
    std::vector<simulation::MPFR> terms(const Node& result) const;

private:
    // Adds the unit 2^exponent, or half of it when the rounding is to
    // nearest and `rounds`.
    long cost(long exponent, bool rounds);

    int mWF;
    bool mNearest;
    std::vector<long> mUnits;  // the exponents of the bound's powers of two
};

// The exact sum of `terms` rounded once with `rounding` (+0 for none).
void sumOf(mpfr_ptr out, std::vector<simulation::MPFR> terms, mpfr_rnd_t rounding);
// The exact sum of `terms` of a tree of operands in the binade 2^0, rounded
// up, in units in the last place of wF + 1 bits there.
double lastPlaceUnits(std::vector<simulation::MPFR> terms, int wF);

// The reference: with `products` first in[2i] * in[2i + 1], else the
// operands themselves, then summed in the pairs and levels of the tree,
// each operation at `precision` rounded with `rounding` (a carried entry
// copied to nearest); with an exponent width `boundedExponent` above 0,
// every sum is cast back into that format's range as ieeeFormResult casts.
void treeReference(std::vector<NumValue>& out, const std::vector<NumValue>& in, int count, bool products,
                   unsigned precision, mpfr_rnd_t rounding, int boundedExponent = 0);

}  // namespace opmath
