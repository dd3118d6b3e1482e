// One design, two simulations: a primitive block through the harness and
// the same block built by model generation and run in its generated model,
// on the same random stimuli. The two agree cycle by cycle (the generated
// model's outputs come its latency later), bit for bit in the output word.
#include "prim_bench.h"

#include "modelgen_support.h"

#include <deque>

namespace {

using bench::Block;
using bench::Port;
using bench::Sample;
using bench::Stream;

// One row names the same function twice: once as the harness's primitive and once as the block
// kind of model generation. The reducing kinds take one input and share the primitive name of the
// two-input form.
struct AgreeCase {
    const char* primitive;
    const char* kind;
    int inputs;
    // When set, the inputs after the first take the type drawn for input 0.
    bool sameTypes;
    // Input 0 goes to this key, the others to numbers from 0.
    const fsdk::StaticString* controlKey = nullptr;
    // The block's own output type rule rather than the generated model's type.
    bool inherit = false;
};

// The Simulink name of a fixed-point type of w bits and f >= 0 fraction bits.
std::string nameOf(const fsdk::NumTypeSpec& t) {
    // One unsigned bit without fraction is named boolean and not ufix1. Otherwise the total width
    // comes first: 12 signed bits with 4 of them fraction give sfix12_En4, and without fraction
    // bits the suffix is left out.
    if (t.fixedBits() == 1 && !t.isSigned() && t.fracBits() == 0) return "boolean";
    const std::string base = std::string(t.isSigned() ? "sfix" : "ufix") + std::to_string(t.fixedBits());
    return t.fracBits() ? base + "_En" + std::to_string(t.fracBits()) : base;
}

class ModelGenAgree : public bench::PrimBench {
protected:
    // The fixed seed makes a failure repeatable. Types and stimuli of all cases come from this one
    // sequence, so inserting or moving a row changes what the later rows are tried with.
    std::mt19937_64 random{5656};
};

TEST_F(ModelGenAgree, BitLevelAndSelectionBlocksAgreeWithTheirGeneratedModels) {
    const AgreeCase cases[] = {
        {"And", "andBlock", 2, true},
        {"Or", "orBlock", 2, true},
        {"Xor", "xorBlock", 2, true},
        {"Nand", "nandBlock", 2, true},
        {"Nor", "norBlock", 2, true},
        {"Xnor", "xnorBlock", 2, true},
        {"Not", "notBlock", 1, false, nullptr, true},
        {"And", "andReduceBlock", 1, false},
        {"Or", "orReduceBlock", 1, false},
        {"Xor", "xorReduceBlock", 1, false},
        {"Nand", "nandReduceBlock", 1, false},
        {"BitReverse", "reverseBlock", 1, false, nullptr, true},
        {"BitCombine", "bitJoinBlock", 3, false},
        {"Mux", "muxBlock", 3, false, &fsdk::A_MUX_PORT_SELECT},
    };
    const int steps = 40;
    for (const AgreeCase& c : cases)
        for (int trial = 0; trial < 3; ++trial) {
            const std::string label = std::string(c.kind) + " trial " + std::to_string(trial);
            mgtest::DesignBuilder d;
            fsdk::Model& top = *fsdk::Model::create(d.design, "top");
            fsdk::Block* in = d.block(top, "in", fsdk::A_INPUT_BLOCK);
            fsdk::Block* b = fsdk::Block::create(top, "b");
            b->setParam(fsdk::A_BLOCK_TYPE.get(d.ctx), d.str(c.kind));
            std::vector<fsdk::NumTypeSpec> types;
            for (int k = 0; k < c.inputs; ++k) {
                // Widths run from 2 to 11 and the fraction from 0 to w - 1, which leaves at least
                // one integer bit. With w = 8 and f = 3 the type has 5 integer and 3 fraction
                // bits.
                const int w = 2 + static_cast<int>(random() % 10);
                const int f = static_cast<int>(random() % static_cast<unsigned>(w));
                fsdk::NumTypeSpec t = fsdk::NumTypeSpec::fixed(random() % 2 == 1, w - f, f);
                // The overrides follow the draws, so each input uses up the same number of random
                // values whatever its row asks for. For the multiplexer, input 0 becomes a single
                // unsigned bit and input 2 takes the type of input 1.
                if (c.controlKey && k == 0) t = fsdk::NumTypeSpec::fixed(false, 1, 0);
                if (c.sameTypes && k > 0) t = types[0];
                if (c.controlKey && k > 1) t = types[1];
                types.push_back(t);
                fsdk::Wire& x = d.typedInput(top, *in, k, t);
                d.connect(x, *b, c.controlKey ? (k == 0 ? c.controlKey->get(d.ctx) : d.num(k - 1)) : d.num(k));
            }
            fsdk::Block* out = d.block(top, "out", fsdk::A_OUTPUT_BLOCK);
            d.connect(d.wire(*b, fsdk::A_PRIM_WIRE_OUT.get(d.ctx)), *out, d.num(0));
            mgtest::Generated generated(d.design);
            ASSERT_EQ(generated.outputTypes.size(), 1u) << label;
            // Generation comes first because the harness needs its result: unless the row
            // inherits, this type is passed to the primitive as its specified output type, so both
            // sides produce words of the same format.
            const fsdk::NumTypeSpec outType = generated.outputTypes[0];
            mgtest::Runner runner(generated.model("top"));
            const int latency = runner.model.inputToOutputLatency(true);
            ASSERT_GE(latency, 0) << label;

            // The same stimuli for both.
            std::vector<Port> ports;
            std::vector<Stream> streams;
            for (const fsdk::NumTypeSpec& t : types) {
                ports.push_back({nameOf(t)});
                streams.push_back(bench::randomStream(ports.back(), steps, random));
            }
            const int width = outType.fixedBits();
            const Result r =
                run(Block{c.primitive, ports, 1, c.inherit ? "4" : "0", c.inherit ? "''" : "'" + nameOf(outType) + "'"},
                    streams, steps);
            ASSERT_EQ(r.error, "") << label;
            // Keeps the low bits of the output word, so that a value held sign-extended on one
            // side and as an unsigned word on the other compares equal: at width 4, -3 and 13 both
            // become 13. The width must stay below 64, as the shift is undefined from there on.
            auto pattern = [width](std::int64_t v) {
                return static_cast<std::uint64_t>(v) & ((std::uint64_t(1) << width) - 1);
            };
            // The extra cycles feed zeros and bring out the last results. With a latency of 2 the
            // model runs 42 cycles, and its output in cycle 5 is compared with the harness's cycle
            // 3.
            for (int n = 0; n < steps + latency; ++n) {
                for (int k = 0; k < c.inputs; ++k)
                    runner.in[static_cast<std::size_t>(k)] =
                        n < steps ? streams[static_cast<std::size_t>(k)][static_cast<std::size_t>(n)][0] : 0;
                const std::vector<std::int64_t> generatedOut = runner.step();
                // The skip comes after the step, since the model has to advance through its first
                // cycles although their outputs answer no stimulus yet.
                if (n < latency) continue;
                ASSERT_EQ(pattern(generatedOut.at(0)),
                          pattern(r.outputs.at(0).at(static_cast<std::size_t>(n - latency)).at(0)))
                    << label << ", cycle " << n - latency << ", output " << nameOf(outType);
            }
        }
}

}  // namespace
