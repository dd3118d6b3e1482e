// Generated operation graphs for the scheduler tests and the benchmark:
// chains, trees, diamonds, loops through sample delays and random graphs
// with stateful operations, constants and delay loops, over 1 or N
// channels; their delays split and their stateful operations
// de-channelised as the folding flow does it.
#pragma once

#include <tdmshare/graph/input_description.h>

#include <functional>
#include <memory>
#include <string>

namespace folder {
namespace test {

// Layered: rows of 50 operations, each reading two of the row before, with
// a few sample-delay loops; its depth grows with its size only slowly.
enum class Shape { Chain, Tree, Diamond, DelayLoop, Random, Layered };

struct GraphSpec {
    Shape shape;
    int size;  // operations before splitting, about
    int numChannels;
    unsigned seed;
};

std::string describe(const GraphSpec& spec);

// `between` runs before every operation is made (to vary where the heap
// puts them).
std::unique_ptr<InputDescription> generateGraph(const GraphSpec& spec, const std::function<void()>& between = {});

}  // namespace test
}  // namespace folder
