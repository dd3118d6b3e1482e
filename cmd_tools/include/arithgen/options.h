// The core generator's record of test-bench and stimulus options.
//
// The option loop of the driver fills it, the generation tail completes the
// error budgets and the per-port latencies, and the stimulus writer and the
// accuracy evaluation each take a copy. Copies are deep, except that the
// values given with -injectTestVector are shared: they live until the run
// ends.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <simulation/amath.h>

class NumValue;

namespace arithgen {

// The rounding modes of -roundType.
enum RoundType { kRoundNearestEven = 0, kRoundDown = 1, kRoundUp = 2, kRoundTowardZero = 3 };

struct TestingOptions {
    int testCount = 0;
    bool specialCaseTests = false;
    bool cancellationTests = false;
    bool nearInfinityTests = false;
    bool nearZeroTests = false;
    bool handTesting = false;
    bool randomTests = false;
    bool exhaustiveTests = false;
    bool faithful = false;
    bool subnormals = false;
    // The exponent range is in force only while expMin <= expMax.
    int expMin = 1;
    int expMax = 0;
    bool positiveStimuli = false;
    bool negativeStimuli = false;
    bool genZero = true;
    bool genInf = true;
    bool genNaN = true;
    bool noChanValid = false;
    bool quietNaN = false;
    bool useExecuteModel = false;
    // Accepted error in ulps, one entry per output port.
    std::vector<float> maxErrors;
    int piMultiples = 0;
    int piIntervalSize = 1;
    // 0 binary, 1 hexadecimal, 2 signed decimal.
    int testOutputType = 0;
    bool enable = false;
    int roundType = kRoundNearestEven;
    // The value range is in force only while valRangeLow <= valRangeHigh.
    simulation::MPZ valRangeLow = one();
    simulation::MPZ valRangeHigh;
    // Latency of each output port when the ports have latencies of their own.
    std::vector<int> outLatency;
    std::vector<std::shared_ptr<const simulation::MPFR>> injectedVector;
    bool hasInjectedVector = false;
    // Where the core's outputs are defined bit for bit (an adder tree's own
    // order of operations), they of the inputs: the test bench accepts them
    // alone, not the bracket of the reference model rounded down and up.
    // Empty for the other cores; the accuracy evaluation keeps the model.
    std::function<void(const std::vector<NumValue>& inputs, std::vector<NumValue>& outputs)> exactOutputs;
    // Where the core's outputs are a rounding of a value within a stated
    // error of the exact result (the fused Horner evaluators, the explicit
    // FPC dot product), the least and the greatest output that bound allows
    // for the inputs, at the outputs' precision: the test bench accepts
    // every value between them and no other, and the accuracy evaluation
    // counts the others as failed. Empty for the other cores.
    std::function<void(const std::vector<NumValue>& inputs, std::vector<NumValue>& least,
                       std::vector<NumValue>& greatest)>
        acceptedRange;
    // The error the core's header states, in the unit it gives, for the
    // budgets and the report when -error and -errors give none (0 for a
    // core that states none; faithful or correct rounding then).
    float statedError = 0;
    int verbosity = 0;

    bool hasExpRange() const { return expMin <= expMax; }
    bool hasValRange() const { return mpz_cmp(valRangeLow.value, valRangeHigh.value) <= 0; }

private:
    static simulation::MPZ one() {
        simulation::MPZ v;
        mpz_set_ui(v, 1);
        return v;
    }
};

}  // namespace arithgen
