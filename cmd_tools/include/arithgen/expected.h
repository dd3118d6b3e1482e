// Expected outputs: per test vector the values each output port may show.
//
// The reference is the test-bench unit's bit-accurate function (or, with
// useExecuteModel, the cycle model of the generated core), evaluated three
// times: rounded down, rounded up and rounded in the chosen mode. Each
// output's accepted values follow from its error budget e in ulps:
//   - e = 0.5 (correct rounding), or any budget below 1: the chosen result;
//   - e >= 1: ceil(e) pairs (lower, upper), the first pair the results
//     rounded down and up, each further pair one step wider on both sides:
//     every result within e is among them.
// A core whose outputs lie in a range around the exact value
// (TestingOptions::acceptedRange) accepts every value of its range and no
// other, in as many columns as its budget gives: the range's images one
// by one when they are that few, else as blocks of 2^k consecutive images,
// their k lowest bits don't care, the smallest k whose blocks fit. A core
// whose outputs are defined bit for bit (TestingOptions::exactOutputs)
// accepts its one value in every column.
#pragma once

#include <mpfr.h>

#include <cstdio>
#include <vector>

#include <unitcore/entity.h>
#include <unitcore/generator.h>
#include <unitcore/types.h>

#include "arithgen/options.h"

namespace arithgen {

// The number of accepted-value columns of a port with budget `e`
// (acceptedValueColumns, unitcore/entity.h).
int acceptedColumns(float e);

// The precision of a port's reference results: wF + 1 for a floating-point
// port, for a fixed-point port its width and 64 bits more, at least 200.
unsigned referencePrecision(const Type* type);
// Per output port: the precision and the three rounding modes.
struct RoundingVectors {
    std::vector<unsigned> precisions;
    std::vector<mpfr_rnd_t> up, down, chosen;
};
// The chosen mode from the record's roundType; a roundType outside 0..3
// prints "Rounding mode is an option in the range 0-3" and ends the run
// (UsageError).
RoundingVectors buildRoundingVectors(const PortSpecList& outputs, const TestingOptions& options);
// The same with the chosen mode to nearest.
RoundingVectors nearestRoundingVectors(const PortSpecList& outputs);

struct Results {
    std::vector<NumValue> lower, upper, chosen;
};

// The unit's function into `out`: one result per entry of `precisions`, a
// don't-care value for each output it gives none for. Returns the number of
// results the function gave.
size_t evaluate(CFuncUnitCleanInterface& unit, std::vector<NumValue>& out, const std::vector<NumValue>& inputs,
                const std::vector<unsigned>& precisions, const std::vector<mpfr_rnd_t>& roundings);
// The unit's function with the downward, upward and chosen modes.
void evaluateUnit(CFuncUnitCleanInterface& unit, const std::vector<NumValue>& inputs, const RoundingVectors& rounding,
                  Results& results);
// The outputs of the generated core on constant inputs, from its cycle model
// run for its latency plus one cycle. Output ports must be floating point.
void executeFunction(const std::vector<NumValue>& inputs, const PortSpecList& inputPorts,
                     std::vector<NumValue>& outputs, const PortSpecList& outputPorts, CSynthSingleEntity& model);
// For a core with TestingOptions::acceptedRange, its least and greatest
// accepted outputs of `inputs` in the outputs' formats, as `lower` and
// `upper` (and `chosen`, the least).
void acceptedResults(const std::vector<NumValue>& inputs, const PortSpecList& outputs, const TestingOptions& options,
                     Results& results);
// The outputs by the route the record asks for.
void computeExpected(CFuncUnitCleanInterface& unit, CSynthSingleEntity& model, const std::vector<NumValue>& inputs,
                     const PortSpecList& inputPorts, const PortSpecList& outputPorts, const RoundingVectors& rounding,
                     const TestingOptions& options, Results& results);

// `value` in the format of `type`: at wF + 1 bits, below the smallest
// exponent a signed zero, above the largest a signed infinity (FPLib reaches
// one exponent further at both ends); with subnormals, values of the
// subnormal range rounded onto the subnormal grid with `mode`. A value
// without an MPFR value is copied.
NumValue roundToFloatingPoint(const NumValue& value, const FloatingPoint& type, bool subnormals,
                              mpfr_rnd_t mode = MPFR_RNDN);
// The reference's result `chosen` at wF + 1 bits in the format of `type`
// with `mode`, rounded once: below the normal range, where the grid is
// coarser, as the exact value rounds, which lies between `lower` and
// `upper`, the results of the same evaluation rounded down and up.
NumValue roundChosenToFloatingPoint(const NumValue& lower, const NumValue& chosen, const NumValue& upper,
                                    const FloatingPoint& type, bool subnormals, mpfr_rnd_t mode);
// Each floating-point output (but the internal format's) in its format:
// the results rounded down and up with those modes, the chosen one as
// roundChosenToFloatingPoint rounds it.
void roundOutputsToFloatingPoint(const PortSpecList& outputs, Results& results, const TestingOptions& options);
// The multiply-accumulator's running value, which its function takes after
// the port inputs: +0 of no value at first, then each result of a value as
// the floating-point `output` holds it (an overflow stays an infinity).
class Accumulator {
public:
    Accumulator();
    const NumValue& value() const { return mValue; }
    void take(const NumValue& result, const PortSpec& output, bool subnormals);

private:
    NumValue mValue;
};
// The leading fixed-point outputs: the chosen result rounded onto the port's
// grid, ties away from zero.
void roundOutputsToFixedPoint(const PortSpecList& outputs, Results& results);
// The images of the values of `type` from `least` to `greatest` (numbers,
// zeros and infinities; both NaN: the NaN) in `columns` accepted values:
// each a value without an MPFR value, its image in `bits` and the count of
// its lowest bits that are don't care in `extra`; the last repeated to fill
// the columns. One column for a range of both signs is every image.
std::vector<NumValue> coveringBlocks(const NumValue& least, const NumValue& greatest, const FloatingPoint& type,
                                     int columns, const TestingOptions& options);
std::vector<std::vector<NumValue>> generateOutputsForBeyondFaithfulTesting(const PortSpecList& outputs,
                                                                           Results& results,
                                                                           const TestingOptions& options);
// One test vector: the outputs brought into their formats, the stimulus line
// (valid 1) and the response line of accepted values.
void writeTestVector(const PortSpecList& outputs, Results& results, const PortSpecList& inputs,
                     const std::vector<NumValue>& inputValues, const TestingOptions& options, std::FILE* stimuli,
                     std::FILE* responses, int channel, int enable);

}  // namespace arithgen
