// The test-bench writer: the stimulus and response files of a generated
// core (stimfiles.h), written after generation.
//
// populateStmFilesFP opens the files in the model's directory, seeds the
// random state with the test count and writes, per clock cycle, the stimulus
// driven and the response expected. Three paths by the unit's kind and the
// options:
//   - plain: `latency` don't-care response lines, then the region tests
//     (adders and multipliers) and the enabled test kinds (random,
//     exhaustive, around pi/2, hand-picked, special values, injected) one
//     vector per line, then `latency` flush stimulus lines; the folded ALU
//     runs each vector, and operations of its own, as an operation over
//     its cycle count instead;
//   - multiply-accumulate units, whose result feeds the next operation;
//   - a global enable, or output ports with latencies of their own: the
//     core's pipeline modelled by delay lines of test-bench lines, each
//     advancing only in enabled cycles.
// The MPFR exponent range, narrowed for a single floating-point output with
// subnormals, is restored before returning.
#pragma once

#include <cstdint>
#include <vector>

#include <unitcore/entity.h>
#include <unitcore/generator.h>
#include <unitcore/types.h>

#include "arithgen/options.h"

namespace arithgen {

// One clock cycle's line: enable 1 enabled, 0 disabled, -1 for a core
// without an enable.
struct StimulusLine {
    int valid = 0;
    int channel = 0;
    int enable = -1;
    std::vector<NumValue> values;
};

// A pipeline of `depth` lines. Each step shows the line that leaves in this
// cycle (the new line itself when the depth is 0 or less); the new line
// enters, and the pipeline moves, only when its enable is 1 or negative.
class DelayLine {
public:
    // Filled with don't-care lines: valid and channel 0 (or -1 without
    // them), enable 0 (or -1 without one), `width` values +0.
    DelayLine(int width, int depth, bool hasValidAndChannel, bool hasEnable);
    StimulusLine step(const StimulusLine& line);
    // Some line in the pipeline has a valid other than 0.
    bool hasValidLine() const;

private:
    int mDepth;
    int mPosition = 0;
    std::vector<StimulusLine> mSlots;
};

// The test vectors of each kind the options ask for, region tests at their
// most, and the lines a vector takes: one, or for the folded ALU, whose
// every vector is an operation, the cycles of the slowest.
struct VectorCounts {
    std::int64_t random = 0, exhaustive = 0, pi = 0, hand = 0, special = 0, injected = 0, region = 0, folded = 0;
    int linesPerVector = 1;
    // Their sum (INT64_MAX when it does not fit).
    std::int64_t total() const;
};
VectorCounts countVectors(const CFuncUnitCleanInterface& unit, const PortSpecList& inputs, const TestingOptions& t);

// Random tests when the options ask for no kind of test (random,
// exhaustive, around pi/2, hand-picked, special values, region tests or an
// injected vector) and the core has no tests of its own (the folded ALU's
// operations).
void chooseDefaultTestKind(const CFuncUnitCleanInterface& unit, const PortSpecList& inputs, TestingOptions& options);

// No stimulus or response file of a run holds more than this.
constexpr std::int64_t kMaxTestbenchBytes = std::int64_t(1) << 30;
// Ends the run (RunError) when the test kinds the options ask for give the
// core no test vector, or when the files of its test bench would hold more
// than kMaxTestbenchBytes; known before anything is generated.
void requireTestbenchSize(const CFuncUnitCleanInterface& unit, const PortSpecList& inputs, const PortSpecList& outputs,
                          const TestingOptions& options);

// Writes the files and returns the number of test vectors written (cycles
// on the pipelined paths).
std::int64_t populateStmFilesFP(CFuncUnitCleanInterface& unit, CSynthSingleEntity& model, const PortSpecList& inputs,
                                const PortSpecList& outputs, int latency, TestingOptions options);

// A progress bar of `width` characters on standard output at every
// `interval`-th position, while standard output is a terminal.
void printProgressBar(std::int64_t position, std::int64_t total, int width, std::int64_t interval);

}  // namespace arithgen
