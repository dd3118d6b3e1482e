// Stimulus generators: one vector (a value per input port, in port order)
// per call, for each kind of test, and the counts of the enumerated kinds.
//
// Two random sources: the C library's rand, never seeded, so that every run
// draws the same exponents, signs, special values and run lengths; and a
// Mersenne twister (RandomState), seeded with the test count, for fraction
// bits and fixed-point patterns.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <functional>
#include <vector>

#include <unitcore/generator.h>
#include <unitcore/types.h>

#include "arithgen/options.h"

namespace arithgen {

class RandomState {
public:
    explicit RandomState(unsigned long seed);
    ~RandomState();
    RandomState(const RandomState&) = delete;
    RandomState& operator=(const RandomState&) = delete;
    gmp_randstate_t& state() { return mState; }

private:
    gmp_randstate_t mState;
};

NumValue randomFloatingPointValue(RandomState& random, const FloatingPoint& type, const TestingOptions& options);
NumValue randomFixedPointValue(RandomState& random, const FixedPoint& type, const TestingOptions& options);
void generateRandomStimuli(std::vector<NumValue>& values, RandomState& random, const PortSpecList& ports,
                           const TestingOptions& options);

// The number of vectors of each enumerated kind. A count beyond 2^63 - 1
// ends the run (RunError).
std::int64_t getExhaustiveTestCount(const PortSpecList& ports, const TestingOptions& options);
std::int64_t getSpecialCasesCount(const PortSpecList& ports, const TestingOptions& options);
std::int64_t getHandTestCount(const CFuncUnitCleanInterface& unit);

void generateExhaustiveStimuli(std::vector<NumValue>& values, const PortSpecList& ports, const TestingOptions& options,
                               std::int64_t index);
void generatePiOverTwoRegionStimuli(std::vector<NumValue>& values, const PortSpecList& ports,
                                    const TestingOptions& options, std::int64_t index);
void generateSpecialCasesStimuli(std::vector<NumValue>& values, const PortSpecList& ports,
                                 const TestingOptions& options, std::int64_t index);
// A vector with fewer values than input ports ends the run (RunError).
void generateInjectedStimuli(std::vector<NumValue>& values, const PortSpecList& ports, const TestingOptions& options);
void generateHandTestStimuli(std::vector<NumValue>& values, const PortSpecList& ports, std::int64_t index,
                             const CFuncUnitCleanInterface& unit);

// The region tests of a two-input core: each family calls `vector` once per
// vector with the inputs, and `round` at the start of each round.
struct RegionSink {
    std::function<void()> round;
    std::function<void(const std::vector<NumValue>&)> vector;
};
void cancellationVectors(RandomState& random, const PortSpecList& ports, const TestingOptions& options,
                         const RegionSink& sink);
void nearInfinityVectors(const PortSpecList& ports, const TestingOptions& options, const RegionSink& sink);
void nearZeroAdderVectors(const PortSpecList& ports, const TestingOptions& options, const RegionSink& sink);
void nearZeroMultiplierVectors(const PortSpecList& ports, const TestingOptions& options, const RegionSink& sink);

}  // namespace arithgen
