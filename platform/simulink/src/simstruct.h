// What a SimStruct holds, and the state of the model its blocks share (the
// engine): data types, times and hits, the error status count. The C API
// in simstruct.cpp and fixedpoint.cpp reads and writes these; the harness
// fills them while it compiles and runs a model.
#pragma once

#include "datatypes.h"
#include "slhost/callbacks.h"

#include <mexhost/host.hpp>

#include <boost/container/small_vector.hpp>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace slhost::detail {

class Engine;

struct SampleTime {
    double period = INHERITED_SAMPLE_TIME;
    double offset = 0.0;
};

// Dimensions, data type, complexity and sample time of a port, as the
// block declared them and propagation settled them. What a step reads of a
// port lies together, from the data type here to the signal of the derived
// port: a large model fetches every port from memory at each step. Those
// fields start on a 16-byte boundary, so that they share a cache line in
// three of the four places a port can start.
struct PortAttributes {
    std::vector<int_T> dims;  // empty while the width is dynamic
    SampleTime time;          // port-based sample times
    alignas(16) DTypeId dataType = SS_DOUBLE;
    CSignal_T complexity = COMPLEX_NO;
    int_T width = DYNAMICALLY_SIZED;
    int_T sampleTimeIndex = 0;

    bool dimsKnown() const { return width != DYNAMICALLY_SIZED; }
    int_T numDims() const { return dimsKnown() ? static_cast<int_T>(dims.size()) : DYNAMICALLY_SIZED; }
};

// A signal's storage: 8-byte aligned, whatever the element type.
class Buffer {
public:
    void assign(size_t bytes) {
        mWords.assign((bytes + 7) / 8, 0);
        mBytes = bytes;
    }
    unsigned char* data() { return reinterpret_cast<unsigned char*>(mWords.data()); }
    const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(mWords.data()); }
    size_t size() const { return mBytes; }

private:
    size_t mBytes = 0;
    std::vector<std::uint64_t> mWords;
};

struct InputPort : PortAttributes {
    const unsigned char* signal = nullptr;  // the driver's buffer, or ground
    bool contiguous = false;
    bool directFeedthrough = false;
    bool connected = false;
    std::vector<const void*> elements;  // one pointer per element
    Buffer ground;
};

struct OutputPort : PortAttributes {
    Buffer buffer;
    bool connected = false;
};

}  // namespace slhost::detail

struct slDataTypeAccess_tag {
    slhost::detail::Engine* engine;
};

// What a block's step reads comes first, side by side in the structure's
// first lines: a large model fetches every block's structure from memory at
// each step.
struct SimStruct_tag {
    slhost::detail::Engine* engine = nullptr;
    const char* errorStatus = nullptr;
    // The pointer works, a few of them inside the structure: an S-function
    // reads its work at every step, and a buffer of their own is one more
    // line to fetch.
    static constexpr std::size_t kInlinePWork = 2;
    std::size_t pworkSize = 0;
    std::array<void*, kInlinePWork> pworkInline{};
    std::vector<slhost::detail::InputPort> inputs;
    std::vector<slhost::detail::OutputPort> outputs;
    // Per sample time, inside the structure for the few a block has.
    boost::container::small_vector<int_T, 2> taskIds;

    std::string path;
    bool isRoot = false;
    const slhostCallbacks* callbacks = nullptr;
    std::vector<void*> pworkHeap;  // when there are more
    void* harness = nullptr;       // the harness block object of a harness block

    int_T expectedParams = 0;
    std::vector<const mxArray*> params;
    std::vector<bool> tunable;

    bool portBased = false;
    std::vector<slhost::detail::SampleTime> sampleTimes{slhost::detail::SampleTime{}};

    int_T numPWork = 0, numIWork = 0, numRWork = 0, numDWork = 0;
    std::vector<int_T> iwork;
    std::vector<real_T> rwork;
    int_T numContStates = 0, numDiscStates = 0, numModes = 0, numNonsampledZCs = 0;

    uint_T options = 0;
    void* userData = nullptr;
    bool regionCompliant = false;
    bool regionWarned = false;
};

namespace slhost::detail {

// The model-wide state every SimStruct of a model points to.
class Engine {
public:
    Engine(mexhost::Host* host, DTypeId firstCustomId, WideStorage wide, SS_SimMode simMode, bool dataTypeAccess);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    mexhost::Host* host;  // for warnings; may be null
    DataTypeRegistry types;
    SimStruct root;
    slDataTypeAccess access{this};
    bool hasDataTypeAccess;

    SS_SimMode simMode;
    SolverMode solverMode = SOLVER_MODE_SINGLETASKING;
    bool majorStep = true;
    double t = 0.0, tStart = 0.0, tFinal = 0.0, stepSize = 0.0;
    std::vector<SampleTime> tasks;  // the model's sample-time table
    std::vector<int_T> hits;        // per task, at the current time
    std::vector<double> taskTimes;  // per task, the time of its last hit

    std::set<int> refusedInputCounts, refusedOutputCounts;
    unsigned errorCount = 0;  // statuses set so far; the harness looks after each callback
};

}  // namespace slhost::detail
