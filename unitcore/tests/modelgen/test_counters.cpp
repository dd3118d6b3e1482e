// The counting kinds through model generation: random parameters and
// stimuli against references written here from each kind's definition.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "modelgen_support.h"
#include "unitcore/messages.h"

namespace {

using namespace fsdk;
using namespace mgtest;

// The non-negative remainder.
long modulo(long a, long m) { return ((a % m) + m) % m; }

// A stateful reference: one call per cycle, from the inputs to the outputs.
using Machine = std::function<std::vector<std::int64_t>(const std::vector<std::int64_t>&)>;

// One block under test with its parameters, ports, inputs and expected behaviour. The parameters
// are doubles so that fractions and values outside 32 bits can be expressed. A reference keeps its
// state between calls, so a case serves for one stream only.
struct CountingCase {
    std::string label;
    const StaticString* kind;
    std::vector<std::pair<const StaticString*, double>> params;
    std::vector<std::pair<const StaticString*, NumTypeSpec>> inputs;  // port key and type, in input order
    Stimulus stimulus;
    Machine reference;
};

// A parameter value in [lowest, INT_MAX]: at either end, anywhere, or small.
long randomParam(std::mt19937_64& random, long lowest) {
    // A quarter of the draws lie within two of either end, a quarter are uniform over the range,
    // and half come from -20 to 20 raised to lowest. With lowest = 1, 22 of those 41 small values
    // end up as 1.
    switch (random() % 4) {
        case 0:
            return random() % 2 ? INT_MAX - static_cast<long>(random() % 3) : lowest + static_cast<long>(random() % 3);
        case 1:
            // The span needs a 64-bit long: for lowest = INT_MIN it is 2^32.
            return lowest + static_cast<long>(random() % (static_cast<unsigned long>(INT_MAX) - lowest + 1));
        default:
            return std::max(lowest, static_cast<long>(random() % 41) - 20);
    }
}

// Enabled about three cycles in four.
const Stimulus enables = [](std::vector<std::int64_t>& v, std::mt19937_64& r) { v[0] = r() % 4 != 0; };

// Each of the eight trials adds one case per kind. The draws share one generator, so adding or
// moving a draw changes the cases that follow.
std::vector<CountingCase> countingCases(std::mt19937_64& random) {
    std::vector<CountingCase> cases;
    const NumTypeSpec flag = NumTypeSpec::ufixed(1, 0);
    for (int trial = 0; trial < 8; ++trial) {
        {
            // The first five trials keep the limit within 1 to 12 so that the count wraps often in
            // a short stream; the last three try the whole positive int range.
            const long limit = trial < 5 ? 1 + static_cast<long>(random() % 12) : randomParam(random, 1);
            const long initial = randomParam(random, INT_MIN), step = randomParam(random, INT_MIN);
            // The state sits behind a shared_ptr because the lambda captures by value and
            // std::function may copy it: copies then share one count, and the const call operator
            // can still change it. An initial -7 with limit 5 starts at 3.
            auto count = std::make_shared<long>(modulo(initial, limit));
            cases.push_back(
                {"counter " + std::to_string(initial) + " " + std::to_string(limit) + " " + std::to_string(step),
                 &A_COUNTER_BLOCK,
                 {{&A_COUNTER_LIMIT, limit}, {&A_COUNTER_INITIAL, initial}, {&A_COUNTER_STEP, step}},
                 {{&A_PORT_ENABLE, flag}},
                 enables,
                 [=](const std::vector<std::int64_t>& v) {
                     // The output is the count after this cycle's step, so the first enabled cycle
                     // already shows initial plus step. A negative sum wraps upwards: count 3,
                     // step -4 and limit 5 give 4.
                     if (v[0]) *count = modulo(*count + step, limit);
                     return std::vector<std::int64_t>{*count};
                 }});
        }
        {
            const long period = trial < 5 ? 1 + static_cast<long>(random() % 12) : randomParam(random, 1);
            const long phase = trial % 2 ? static_cast<long>(random() % 61) - 30 : randomParam(random, INT_MIN);
            const long step = randomParam(random, INT_MIN);
            // Unlike the counter's initial value, the phase is not reduced before use. It counts
            // as it stands until the first enabled cycle.
            auto count = std::make_shared<long>(phase);
            cases.push_back(
                {"sequence " + std::to_string(phase) + " " + std::to_string(step) + " " + std::to_string(period),
                 &A_SEQUENCE_BLOCK,
                 {{&A_SEQUENCE_PERIOD, period}, {&A_SEQUENCE_PHASE, phase}, {&A_SEQUENCE_STEP, step}},
                 {{&A_PORT_ENABLE, flag}},
                 enables,
                 [=](const std::vector<std::int64_t>& v) {
                     // The plain % keeps the sign, so a negative phase climbs to zero before the
                     // cycle begins: phase -3 with period 4 runs -2, -1, 0, 1, 2, 3, 0. A large
                     // phase drops at once, 30 going to 31 % 4 = 3.
                     if (v[0]) *count = (*count + 1) % period;
                     // The step acts as a threshold reduced into the period: step 6 with period 4
                     // gives 2, so counts 2 and 3 answer 1. A step that is a multiple of the
                     // period gives 0, and then each non-negative count answers 1.
                     return std::vector<std::int64_t>{*count >= modulo(step, period)};
                 }});
        }
        {
            // Small port types, so that loads, wraps and remainders all happen.
            std::vector<NumTypeSpec> types;
            for (int k = 0; k < 3; ++k) {
                // Widths run from 3 to 8 bits with at most 2 fraction bits, so at least one
                // integer bit remains.
                const int w = 3 + static_cast<int>(random() % 6), f = static_cast<int>(random() % 3);
                types.push_back(NumTypeSpec::fixed(random() % 2 != 0, w - f, f));
            }
            // The reference shows its count in the type of the limit port, the third of the random
            // types.
            const NumTypeSpec out = types[2];
            const long limit = 1 + static_cast<long>(random() % 20);
            const long initial = randomParam(random, INT_MIN), step = randomParam(random, INT_MIN);
            // The raw count wrapped into the output's width and signedness.
            const auto shown = [out](long v) {
                // The mask keeps the low bits of an unsigned output: 9 in 3 bits becomes 1.
                return out.isSigned() ? wrapSigned(v, out.fixedBits()) : v & ((1L << out.fixedBits()) - 1);
            };
            struct Held {
                // After a load, modulus and step hold raw port words. The modulus can then be zero
                // or, for a signed type, negative.
                long count, modulus, step;
            };
            // From the parameters, both count and step are first reduced into the limit, and the
            // count is then wrapped to the output. Limit 20 and initial 13 on an unsigned 3-bit
            // output start at 5.
            auto held = std::make_shared<Held>(Held{shown(modulo(initial, limit)), limit, modulo(step, limit)});
            cases.push_back(
                {"loadable counter " + std::to_string(initial) + " " + std::to_string(limit) + " " +
                     std::to_string(step),
                 &A_LD_COUNTER_BLOCK,
                 {{&A_LD_COUNTER_LIMIT, limit}, {&A_LD_COUNTER_INITIAL, initial}, {&A_LD_COUNTER_STEP, step}},
                 {{&A_LD_COUNTER_PORT_ENABLE, flag},
                  {&A_LD_COUNTER_PORT_LOAD, flag},
                  {&A_LD_COUNTER_PORT_INITIAL, types[0]},
                  {&A_LD_COUNTER_PORT_STEP, types[1]},
                  {&A_LD_COUNTER_PORT_LIMIT, types[2]}},
                 [types](std::vector<std::int64_t>& v, std::mt19937_64& r) {
                     v[0] = r() % 4 != 0;
                     v[1] = r() % 8 == 0;
                     for (size_t k = 0; k < 3; ++k) {
                         const int w = types[k].fixedBits();
                         // The stimulus draws raw words over the full width, so the reference
                         // works on raw integers and ignores the fraction bits.
                         const std::int64_t raw = static_cast<std::int64_t>(r() % (std::uint64_t(1) << w));
                         v[k + 2] = types[k].isSigned() ? wrapSigned(raw, w) : raw;
                     }
                 },
                 [=](const std::vector<std::int64_t>& v) {
                     Held& h = *held;
                     // A load wins over enable, and the loaded count is shown in the same cycle.
                     if (v[1]) {
                         // The loaded count is wrapped to the output but not reduced by the new
                         // limit. A negative step has the limit added just once: -3 with limit 5
                         // becomes 2, while -7 becomes -2 and stays negative.
                         h = {shown(v[2]), v[4], v[3] < 0 ? v[3] + v[4] : v[3]};
                     } else if (v[0]) {
                         const long sum = h.count + h.step;
                         // A zero modulus means no remainder, which also avoids dividing by zero.
                         // The remainder keeps the sign of the sum, so -7 with modulus 5 gives -2
                         // before wrapping.
                         h.count = shown(h.modulus == 0 ? sum : sum % h.modulus);
                     }
                     return std::vector<std::int64_t>{h.count};
                 }});
        }
    }
    return cases;
}

// The block of the case between an input and an output block.
void buildCase(DesignBuilder& d, Model& top, const CountingCase& c) {
    // Input k of the case is wired from boundary port k, so c.inputs and the vector filled by the
    // stimulus must keep the same order.
    Block* in = d.block(top, "in", A_INPUT_BLOCK);
    Block* b = d.block(top, "b", *c.kind);
    for (const auto& p : c.params) b->setParam(p.first->get(d.ctx), NumberValue::get(p.second, d.ctx));
    for (size_t k = 0; k < c.inputs.size(); ++k)
        d.connect(d.typedInput(top, *in, static_cast<int>(k), c.inputs[k].second), *b, c.inputs[k].first->get(d.ctx));
    Block* out = d.block(top, "out", A_OUTPUT_BLOCK);
    d.connect(d.wire(*b, A_PRIM_WIRE_OUT.get(d.ctx)), *out, d.num(0));
}

TEST(ModelGenCounters, MatchTheirDefinitionsOnRandomStimuli) {
    std::mt19937_64 random(41);
    // The whole list of cases is built before the first stream runs. The streams then draw from
    // the same generator, so the stimuli depend on the cases and on their order.
    for (const CountingCase& c : countingCases(random)) {
        DesignBuilder d;
        Model& top = *Model::create(d.design, "top");
        buildCase(d, top, c);
        Generated generated(d.design);
        Runner runner(generated.model("top"));
        expectStream(runner, runner.model.inputToOutputLatency(true), 300, random, c.stimulus, c.reference, c.label);
    }
}

// Nested loops of one to three levels with random limits, started and
// stepped at random, against the odometer of the definition.
TEST(ModelGenCounters, NestedLoopsCountLikeAnOdometer) {
    std::mt19937_64 random(47);
    for (int levels = 1; levels <= 3; ++levels)
        for (int trial = 0; trial < 3; ++trial) {
            DesignBuilder d;
            Model& top = *Model::create(d.design, "top");
            Block* in = d.block(top, "in", A_INPUT_BLOCK);
            Block* loop = d.block(top, "loop", A_LOOP_BLOCK);
            Block* out = d.block(top, "out", A_OUTPUT_BLOCK);
            const NumTypeSpec flag = NumTypeSpec::ufixed(1, 0), limitType = NumTypeSpec::ufixed(3, 0);
            d.connect(d.typedInput(top, *in, 0, flag), *loop, A_LOOP_PORT_GO.get(d.ctx));
            d.connect(d.typedInput(top, *in, 1, flag), *loop, A_LOOP_PORT_ENABLE.get(d.ctx));
            d.connect(d.wire(*loop, A_LOOP_WIRE_VALID.get(d.ctx)), *out, d.num(0));
            // One level by the plain keys, more by (key, level).
            const auto key = [&](const StaticString& name, int level) {
                return levels == 1 ? PureValueRef(name.get(d.ctx))
                                   : PureValueRef(PureTupleValue::get(name.get(d.ctx), d.num(level), d.ctx));
            };
            for (int i = 0; i < levels; ++i) {
                d.connect(d.typedInput(top, *in, 2 + i, limitType), *loop, key(A_LOOP_PORT_LIMIT, i));
                // Output 0 is the valid flag and level i takes the three from 1 + 3i, so level 1
                // has outputs 4, 5 and 6: value, first and last. The vector returned by the
                // reference must follow this order.
                int k = 1 + 3 * i;
                for (const StaticString* wire : {&A_LOOP_WIRE_VALUE, &A_LOOP_WIRE_FIRST_ITER, &A_LOOP_WIRE_LAST_ITER})
                    d.connect(d.wire(*loop, key(*wire, i)), *out, d.num(k++));
            }
            Generated generated(d.design);
            Runner runner(generated.model("top"));
            // This state is declared afresh in each trial and captured by reference, so it lasts
            // through the stream and starts at rest for the next design.
            bool running = false, pending = false;
            std::vector<std::int64_t> limit(static_cast<size_t>(levels), 0), counter(static_cast<size_t>(levels), 0);
            expectStream(
                runner, runner.model.inputToOutputLatency(true), 400, random,
                [](std::vector<std::int64_t>& v, std::mt19937_64& r) {
                    v[0] = r() % 12 == 0;
                    v[1] = r() % 3 != 0;
                    // The limits change every cycle, though the reference samples them only on a
                    // start. A block that read them live would disagree. Zero is among the values
                    // drawn.
                    for (size_t k = 2; k < v.size(); ++k) v[k] = static_cast<std::int64_t>(r() % 5);
                },
                [&](const std::vector<std::int64_t>& v) {
                    const bool start = v[0] != 0, step = v[1] != 0;
                    if (start) {
                        running = true;
                        // A start without enable leaves the first iteration to be shown. A start
                        // also restarts a loop that is still running.
                        pending = !step;
                        for (int i = 0; i < levels; ++i) {
                            limit[static_cast<size_t>(i)] = v[static_cast<size_t>(2 + i)];
                            counter[static_cast<size_t>(i)] = 0;
                        }
                    } else if (step && pending) {
                        // The first enabled cycle after such a start shows the all-zero iteration
                        // without advancing, otherwise that iteration would be lost.
                        pending = false;
                    } else if (step && running) {
                        // The last level is the innermost and carries outwards. With limits 2 and
                        // 3, counters (0, 2) become (1, 0), and (1, 2) wraps both levels and ends
                        // the run. A limit of zero fails the comparison at once and so behaves
                        // like a limit of one.
                        for (int i = levels - 1; i >= 0; --i) {
                            if (++counter[static_cast<size_t>(i)] < limit[static_cast<size_t>(i)]) break;
                            counter[static_cast<size_t>(i)] = 0;
                            if (i == 0) running = false;
                        }
                    }
                    // Valid is taken after the update, so the enabled cycle that wraps the
                    // outermost level already shows 0.
                    std::vector<std::int64_t> shown = {running && step};
                    for (int i = 0; i < levels; ++i) {
                        const std::int64_t c = counter[static_cast<size_t>(i)];
                        // The flags follow the counters even while nothing runs. With a limit of
                        // zero the last flag stays 0, because the counter never equals -1.
                        shown.insert(shown.end(), {c, c == 0, c == limit[static_cast<size_t>(i)] - 1});
                    }
                    return shown;
                },
                std::to_string(levels) + " levels, trial " + std::to_string(trial));
        }
}

// Parameters the counting kinds cannot count with are refused.
TEST(ModelGenCounters, RefuseUnusableParameters) {
    struct Row {
        const char* label;
        const StaticString* kind;
        std::vector<std::pair<const StaticString*, double>> params;
        // Selects the five load ports instead of the single enable; the default lets the rows of
        // the other kinds leave it out.
        bool loadable = false;
    };
    const NumTypeSpec flag = NumTypeSpec::ufixed(1, 0), word = NumTypeSpec::sfixed(8, 0);
    const std::vector<std::pair<const StaticString*, NumTypeSpec>> enable = {{&A_PORT_ENABLE, flag}};
    const std::vector<std::pair<const StaticString*, NumTypeSpec>> loadPorts = {{&A_LD_COUNTER_PORT_ENABLE, flag},
                                                                                {&A_LD_COUNTER_PORT_LOAD, flag},
                                                                                {&A_LD_COUNTER_PORT_INITIAL, word},
                                                                                {&A_LD_COUNTER_PORT_STEP, word},
                                                                                {&A_LD_COUNTER_PORT_LIMIT, word}};
    // The two 32-bit rows sit just past the range: 2147483648 is one above the largest int and
    // -2147483649 one below the smallest. The rows lacking a step or a phase check that an absent
    // parameter is refused as well.
    const std::vector<Row> rows = {
        {"a zero limit", &A_COUNTER_BLOCK, {{&A_COUNTER_LIMIT, 0}, {&A_COUNTER_INITIAL, 0}, {&A_COUNTER_STEP, 1}}},
        {"a limit taken to zero",
         &A_COUNTER_BLOCK,
         {{&A_COUNTER_LIMIT, 0.5}, {&A_COUNTER_INITIAL, 0}, {&A_COUNTER_STEP, 1}}},
        {"a negative limit", &A_COUNTER_BLOCK, {{&A_COUNTER_LIMIT, -5}, {&A_COUNTER_INITIAL, 0}, {&A_COUNTER_STEP, 1}}},
        {"a limit beyond 32 bits",
         &A_COUNTER_BLOCK,
         {{&A_COUNTER_LIMIT, 2147483648.0}, {&A_COUNTER_INITIAL, 0}, {&A_COUNTER_STEP, 1}}},
        {"a step beyond 32 bits",
         &A_COUNTER_BLOCK,
         {{&A_COUNTER_LIMIT, 5}, {&A_COUNTER_INITIAL, 0}, {&A_COUNTER_STEP, -2147483649.0}}},
        {"no step", &A_COUNTER_BLOCK, {{&A_COUNTER_LIMIT, 5}, {&A_COUNTER_INITIAL, 0}}},
        {"a zero period", &A_SEQUENCE_BLOCK, {{&A_SEQUENCE_PERIOD, 0}, {&A_SEQUENCE_PHASE, 0}, {&A_SEQUENCE_STEP, 1}}},
        {"no phase", &A_SEQUENCE_BLOCK, {{&A_SEQUENCE_PERIOD, 4}, {&A_SEQUENCE_STEP, 1}}},
        {"a loadable counter's zero limit",
         &A_LD_COUNTER_BLOCK,
         {{&A_LD_COUNTER_LIMIT, 0}, {&A_LD_COUNTER_INITIAL, 0}, {&A_LD_COUNTER_STEP, 1}},
         true},
    };
    for (const Row& row : rows) {
        DesignBuilder d;
        Model& top = *Model::create(d.design, "top");
        // Stimulus and reference may be empty because no runner is created here.
        buildCase(d, top, {row.label, row.kind, row.params, row.loadable ? loadPorts : enable, nullptr, nullptr});
        try {
            Generated generated(d.design);
            // The failure is recorded without leaving the loop, so the remaining rows are still
            // tried.
            ADD_FAILURE() << row.label << ": generated";
        } catch (const FENBAException& e) {
            EXPECT_EQ("MODELGEN_BAD_PARAMETER", e.getKey()) << row.label << ": " << e.getMessage();
        }
    }
}

}  // namespace
