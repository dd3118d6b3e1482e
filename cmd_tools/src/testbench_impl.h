// The state the test-bench paths share while populateStmFilesFP runs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "arithgen/expected.h"
#include "arithgen/stimfiles.h"
#include "arithgen/stimuli.h"
#include "arithgen/testbench.h"

namespace arithgen {

struct TestbenchRun {
    CFuncUnitCleanInterface& unit;
    CSynthSingleEntity& model;
    const PortSpecList& inputs;
    const PortSpecList& outputs;
    int latency;
    const TestingOptions& options;
    StimulusFiles files;
    RandomState random;
    VectorCounts counts;
    std::int64_t vectors = 0;
    int channel = 0;

    std::FILE* stimuli() const { return files.stimuli.get(); }
    std::FILE* responses() const { return files.responses.front().get(); }
    void nextChannel() { channel = (channel + 1) % 256; }
};

// Marks every result don't care when an input of its evaluation was one.
void inheritDontCare(const std::vector<NumValue>& inputs, Results& results);

std::int64_t multiplyAccumulatePath(TestbenchRun& run);
std::int64_t enablePath(TestbenchRun& run);

}  // namespace arithgen
