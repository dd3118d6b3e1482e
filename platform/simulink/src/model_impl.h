// The state of a harness model: the drawn blocks and lines, and once
// compiled the engine, the flattened signals, the sorted blocks and the
// run's progress. model.cpp builds and answers the model functions,
// compile.cpp compiles, simulate.cpp runs.
#pragma once

#include "harness_blocks.h"
#include "simstruct.h"
#include "tree.h"

#include "slhost/model.h"

#include <mexhost/scope.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace slhost {

namespace detail {

// A flattened signal: a node's output read by a node's input.
struct Edge {
    Block* source;
    int output;
    Block* destination;
    int input;
};

// The node output that drives an input as drawn, if any.
struct Driver {
    Block* node;
    int output;
};

}  // namespace detail

struct Model::Impl {
    Impl(Model& self, mexhost::Host& host, const std::string& name, Options options);

    Model& self;
    mexhost::Host& host;
    std::string name;
    Options options;
    double rootHandle = 1.0;
    double nextHandle = 2.0;
    std::vector<std::pair<std::string, mexhost::ArrayPtr>> modelParams;
    std::vector<std::unique_ptr<detail::Block>> blocks;  // in the order added
    std::map<std::string, detail::Block*> byPath;
    std::vector<detail::Block*> topLevel;
    std::vector<std::unique_ptr<detail::Line>> lines;
    std::vector<ParamChange> history;

    enum class Phase { Built, Compiled, Started, Stopped };
    Phase phase = Phase::Built;
    std::unique_ptr<detail::Engine> engine;
    std::vector<detail::Block*> nodes;  // model order
    std::vector<detail::Edge> edges;
    std::vector<detail::Block*> sorted;
    // What a step reads of each sorted node, side by side in sorted order: a
    // step walks every node twice, and the blocks of a large model lie too
    // far apart in memory to stay in the cache from one step to the next.
    struct StepEntry {
        detail::Block* block;
        SimStruct* S;
        const slhostCallbacks* callbacks;
        std::size_t firstTask, endTask;  // its tasks in stepTasks
    };
    std::vector<StepEntry> stepOrder;
    std::vector<int_T> stepTasks;
    long long steps = 0;
    double lastStepTime = 0.0;
    mexhost::CallbackScope scope;
    detail::Block* current = nullptr;  // whose callback runs

    // ---- the tree (model.cpp)
    // Every block, depth-first in model order, parents before children.
    std::vector<detail::Block*> depthFirst() const;
    detail::Block& block(const std::string& path) const;
    detail::Block* find(const std::string& path) const;
    // Data input and output ports as drawn (S-functions: once sized).
    std::pair<int, int> portCounts(const detail::Block& b) const;
    // The Port number of an Inport or Outport (its place among its kind
    // when it has none).
    int portNumber(const detail::Block& b) const;
    detail::Block* portBlock(const detail::Block& subsystem, detail::Kind kind, int number) const;
    void requireEditable() const;

    // ---- callbacks
    // Runs a callback of the block in the net with the model current, then
    // takes over every new error status; throws ModelError for the first.
    template <class Body>
    void invoke(detail::Block& b, Body&& body) {
        mexhost::Host::CurrentModel currentModel(host, self);
        detail::Block* previous = current;
        current = &b;
        using Fn = std::remove_reference_t<Body>;
        const std::optional<std::string> error = scope.run([](void* f) { (*static_cast<Fn*>(f))(); }, &body);
        current = previous;
        if (error || engine->errorCount != seenErrors) takeErrors(b, error);
    }
    void takeErrors(detail::Block& called, const std::optional<std::string>& error);
    unsigned seenErrors = 0;

    // ---- compiling (compile.cpp)
    void compile();
    void reset();
    void readTimes();
    void createNodes();
    const slhostCallbacks* loadSFunction(const detail::Block& b);
    void sizes();
    void checkLines();
    std::optional<detail::Driver> driverOf(const detail::Block& b, int input, int depth = 0) const;
    std::optional<detail::Driver> behind(const detail::Block& b, int output, int depth) const;
    const detail::Block& gotoFor(const detail::Block& from) const;
    void flatten();
    template <class Property>
    void propagate();
    void sampleTimes();
    void settleTimes();
    double baseStep() const;
    void buildTasks();
    void workWidths();
    void sort();
    void buffers();

    // ---- running (simulate.cpp)
    void start();
    bool step();
    void terminate();
    void tune(const std::string& path, int index, mexhost::ArrayPtr value);
    // Ends a failed compile or run: the blocks whose sizes ran are
    // terminated, then the error goes on.
    [[noreturn]] void fail(const ModelError& error);
};

}  // namespace slhost
