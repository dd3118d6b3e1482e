/*
 * Builds a graph by wiring operations one at a time in the requested shape, between one input and
 * one output operation. A shape function takes the input operation and returns the one whose
 * result feeds the output; make() then runs the two passes that rework the finished graph. Loops
 * are made by creating a delay first and connecting its input once the operation that drives it
 * exists. Random choices share one generator seeded from the spec, so adding or moving a draw
 * changes the graphs that a seed gives.
 */
#include "graphs.h"

#include <tdmshare/graph/outputs_and_state_handler.h>
#include <tdmshare/graph/sample_delay_splitter.h>

#include <fsdk/context.h>
#include <fsdk/globals.h>
#include <fsdk/primblocks_names.h>
#include <fsdk/types.h>

#include <random>
#include <vector>

namespace folder {
namespace test {

namespace {

// Holds the state of one generation: the graph under construction, the random generator and the
// name counter. A Maker serves for a single graph, because make() moves the graph out.
class Maker {
public:
    Maker(const GraphSpec& spec, const std::function<void()>& between)
        : mCtx(fsdk::ContextMgr::get()),
          mSpec(spec),
          mBetween(between),
          mRandom(spec.seed),
          mGraph(std::make_unique<InputDescription>(spec.numChannels)) {}

    std::unique_ptr<InputDescription> make();

private:
    OperationType type(const fsdk::StaticString& block, int latency, int inputs, int outputs,
                       OperationType::ParamMap params = {}) const {
        // Every port gets this one type, so the shapes can wire any output to any input without
        // matching types. Ports are named by their numbers from 0.
        const fsdk::PureValueRef portType = fsdk::NumTypeSpec::ufixed(16, 0).toValue(mCtx);
        OperationType::ValueList names, outNames;
        for (int i = 0; i < inputs; ++i) names.push_back(fsdk::NumberValue::get(i, mCtx));
        for (int j = 0; j < outputs; ++j) outNames.push_back(fsdk::NumberValue::get(j, mCtx));
        return OperationType(fsdk::PureValueRef(block.get(mCtx)), params, latency, names, outNames,
                             OperationType::ValueList(inputs, portType), OperationType::ValueList(outputs, portType));
    }
    const Operation* add(const OperationType& t) {
        // The callback may be an empty function, hence the test. It runs before the allocation, as
        // the heap layout is what it is meant to vary.
        if (mBetween) mBetween();
        return mGraph->addNewOperation(t, mSpec.numChannels, "op" + std::to_string(mNamed++));
    }
    void connect(const Operation* from, const Operation* to, int port) { mGraph->addConnection(from, 0, to, port); }
    // Draws from 0 to n - 1, both included, so n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(mRandom); }

    const Operation* neg(const Operation* x) {
        const Operation* op = add(type(fsdk::A_NEG_BLOCK, 2, 1, 1));
        connect(x, op, 0);
        return op;
    }
    const Operation* sum(const Operation* a, const Operation* b, int latency = 3) {
        const Operation* op = add(type(fsdk::A_ADD_BLOCK, latency, 2, 1));
        connect(a, op, 0);
        connect(b, op, 1);
        return op;
    }
    // A delay whose input is connected later.
    const Operation* delay(int length) {
        // Has latency 0, and its length in samples travels as a parameter. The caller must connect
        // port 0 before the graph is handed on.
        return add(type(fsdk::A_DELAY_BLOCK, 0, 1, 1,
                        {{fsdk::PureValueRef(fsdk::A_DELAY_LENGTH.get(mCtx)), fsdk::NumberValue::get(length, mCtx)}}));
    }

    const Operation* chain(const Operation* in);
    const Operation* tree(const Operation* in);
    const Operation* diamonds(const Operation* in);
    const Operation* delayLoops(const Operation* in);
    const Operation* random(const Operation* in);
    const Operation* layered(const Operation* in);

    fsdk::Context* mCtx;
    GraphSpec mSpec;
    std::function<void()> mBetween;
    std::mt19937 mRandom;
    std::unique_ptr<InputDescription> mGraph;
    int mNamed = 0;
};

const Operation* Maker::chain(const Operation* in) {
    const Operation* x = in;
    // Odd steps read the graph's input again, so that value has readers all along the chain. Size
    // 3 gives neg, sum, neg; size 0 returns the input itself.
    for (int k = 0; k < mSpec.size; ++k) x = k % 2 ? sum(x, in) : neg(x);
    return x;
}

const Operation* Maker::tree(const Operation* in) {
    std::vector<const Operation*> level;
    // Half of the size goes to the leaves, since joining n leaves pairwise takes n - 1 sums. Size
    // 10 gives 5 leaves and 4 sums, 9 operations in all.
    for (int k = 0; k < std::max(2, mSpec.size / 2); ++k) level.push_back(neg(in));
    while (level.size() > 1) {
        std::vector<const Operation*> next;
        for (std::size_t i = 0; i + 1 < level.size(); i += 2) next.push_back(sum(level[i], level[i + 1]));
        // An odd one out moves up unchanged: 5 values become 3, then 2, then 1.
        if (level.size() % 2) next.push_back(level.back());
        level = next;
    }
    return level.front();
}

const Operation* Maker::diamonds(const Operation* in) {
    const Operation* x = in;
    // Each diamond is three operations, two negations of one value and their sum, so size 9 gives
    // three. The sum's latency cycles through 1 to 4.
    for (int k = 0; k < std::max(1, mSpec.size / 3); ++k) x = sum(neg(x), neg(x), 1 + k % 4);
    return x;
}

// s = x + delay(s), stage after stage.
const Operation* Maker::delayLoops(const Operation* in) {
    const Operation* x = in;
    for (int k = 0; k < std::max(1, mSpec.size / 2); ++k) {
        // The sum needs the delay as an operand and the delay needs the sum as its input, so the
        // delay is made first and the loop closed afterwards. Lengths alternate between 1 and 2.
        const Operation* d = delay(1 + k % 2);
        const Operation* s = sum(x, d);
        connect(s, d, 0);
        x = s;
    }
    return x;
}

const Operation* Maker::random(const Operation* in) {
    std::vector<const Operation*> nodes{in};
    // Delays handed out as operands before their own input exists. They are closed after the main
    // loop, from index 1 upwards, so that the graph's input never drives one. A delay is only made
    // for an operation that then joins nodes, so there is always one to pick.
    std::vector<const Operation*> pendingDelays;
    const OperationType constant =
        type(fsdk::A_CONST_BLOCK, 0, 0, 1,
             {{fsdk::PureValueRef(fsdk::A_CONST_VALUE.get(mCtx)), fsdk::NumberValue::get(1, mCtx)}});
    // Constants and delays made here are extra: they don't count towards the size and are not put
    // into nodes, so no later operation picks them again.
    auto source = [&]() -> const Operation* {
        const int roll = pick(10);
        if (roll == 0) return add(constant);
        if (roll == 1) {
            const Operation* d = delay(1 + pick(3));
            pendingDelays.push_back(d);
            return d;
        }
        // Mostly recent operations, so that paths grow long.
        const int n = static_cast<int>(nodes.size());
        // Reaches back over at most the six latest entries. With 10 nodes the index lies between 4
        // and 9, with one node it is 0.
        return nodes[std::max(0, n - 1 - pick(std::min(n, 6)))];
    };
    for (int k = 0; k < mSpec.size; ++k) {
        const Operation* op = nullptr;
        switch (pick(6)) {
            case 0:
            case 1:
                op = sum(source(), source(), 1 + pick(4));
                break;
            case 2: {
                op = add(type(fsdk::A_MULT_BLOCK, 5, 2, 1));
                connect(source(), op, 0);
                connect(source(), op, 1);
                break;
            }
            case 3: {
                op = add(type(fsdk::A_ACC_BLOCK, 3, 1, 1));
                connect(source(), op, 0);
                break;
            }
            default:
                op = neg(source());
        }
        nodes.push_back(op);
    }
    // Each delay closes a loop from a later operation, or from anywhere.
    for (const Operation* d : pendingDelays) connect(nodes[1 + pick(static_cast<int>(nodes.size()) - 1)], d, 0);
    // Only the last operation reaches the output, so others may be left without a reader.
    return nodes.back();
}

const Operation* Maker::layered(const Operation* in) {
    const int width = 50;
    std::vector<const Operation*> row{in};
    int made = 0;
    while (made < mSpec.size) {
        std::vector<const Operation*> next;
        // Counts a sum with its delay as one, and the final pairwise sums not at all. Size 120
        // gives rows of 50, 50 and 20, then 19 more sums.
        for (int k = 0; k < width && made < mSpec.size; ++k, ++made) {
            const Operation* a = row[pick(static_cast<int>(row.size()))];
            const Operation* b = row[pick(static_cast<int>(row.size()))];
            if (pick(25) == 0) {
                const Operation* d = delay(1);
                const Operation* s = sum(a, d, 1 + pick(4));
                connect(s, d, 0);
                next.push_back(s);
            } else {
                next.push_back(pick(3) ? sum(a, b, 1 + pick(4)) : neg(a));
            }
        }
        // Operations read only the finished row before them, never their own, so a row adds one
        // step of depth however wide it is.
        row = next;
    }
    // The last row summed pairwise into one result.
    while (row.size() > 1) {
        std::vector<const Operation*> next;
        for (std::size_t i = 0; i + 1 < row.size(); i += 2) next.push_back(sum(row[i], row[i + 1]));
        if (row.size() % 2) next.push_back(row.back());
        row = next;
    }
    return row.front();
}

std::unique_ptr<InputDescription> Maker::make() {
    const Operation* in = add(type(fsdk::A_INPUT_BLOCK, 0, 0, 1));
    const Operation* last = nullptr;
    switch (mSpec.shape) {
        case Shape::Chain:
            last = chain(in);
            break;
        case Shape::Tree:
            last = tree(in);
            break;
        case Shape::Diamond:
            last = diamonds(in);
            break;
        case Shape::DelayLoop:
            last = delayLoops(in);
            break;
        case Shape::Random:
            last = random(in);
            break;
        case Shape::Layered:
            last = layered(in);
            break;
    }
    connect(last, add(type(fsdk::A_OUTPUT_BLOCK, 0, 1, 0)), 0);
    // Both passes run after the output is connected, so they see the whole graph.
    SampleDelaySplitter().splitSampleDelays(*mGraph);
    OutputsAndStateHandler::dechanneliseStatefulOperations(*mGraph);
    return std::move(mGraph);
}

}  // namespace

std::string describe(const GraphSpec& spec) {
    // Indexed by the value of Shape, so the names must keep the order of the enum.
    static const char* const shapes[] = {"chain", "tree", "diamond", "delay loop", "random", "layered"};
    return std::string(shapes[static_cast<int>(spec.shape)]) + " of " + std::to_string(spec.size) + " on " +
           std::to_string(spec.numChannels) + " channels, seed " + std::to_string(spec.seed);
}

std::unique_ptr<InputDescription> generateGraph(const GraphSpec& spec, const std::function<void()>& between) {
    return Maker(spec, between).make();
}

}  // namespace test
}  // namespace folder
