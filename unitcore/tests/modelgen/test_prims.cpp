// Model generation of the bit-gathering, load, decode, constant-product,
// conjugate, scalar-product, ready and enable kinds: random types,
// parameters and stimuli through the generated model against each kind's
// value-level definition.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <random>

#include "fsdk/corevalues.h"
#include "fsdk/design.h"
#include "fsdk/globals.h"
#include "fsdk/passregistry.h"
#include "fsdk/primblocks_names.h"
#include "fsdk/typeinferpass.h"
#include "fsdk/types.h"
#include "fsdk/wire.h"
#include "unitcore/boundary.h"
#include "unitcore/cells.h"
#include "unitcore/messages.h"
#include "unitcore/modelgenpass.h"

#include "modelgen_support.h"

namespace {

using namespace fsdk;
using mgtest::scaled;
using mgtest::unitsOf;

// One block "b" in model "top", its inputs typed by pins on the input
// block's wires and each of its listed outputs on the output block.
struct Bench {
    // Members are built in declaration order, and the later ones use the earlier: design needs
    // ctx, top needs design, and in needs both top and ctx through blockOf. Moving one of these
    // above what it uses would read an unbuilt member.
    ContextMgr scope;
    Context* ctx = scope.context();
    Design design{ctx};
    Model& top = *Model::create(design, "top");
    Block& in = blockOf("in", A_INPUT_BLOCK.get(ctx));
    Block& b;
    // The position in this list is the input's number throughout: the wire's name on the input
    // block, the number in the pin's name, and the index into the stimulus and into Inputs. It
    // follows the order of the input() calls, not the port keys of b.
    std::vector<NumTypeSpec> inTypes;

    // b is a reference, so it has to be bound here. Calling the member function blockOf before the
    // constructor has finished works because ctx and top, all that it touches, are declared above
    // b and already built.
    explicit Bench(const std::string& kind) : b(blockOf("b", StringValue::get(kind, ctx))) {}

    Block& blockOf(const std::string& name, const PureValueRef& kind) {
        Block* block = Block::create(top, name);
        block->setParam(A_BLOCK_TYPE.get(ctx), kind);
        return *block;
    }
    PureValueRef keyOf(const std::string& name) const { return StringValue::get(name, ctx); }
    PureValueRef num(int n) const { return NumberValue::get(n, ctx); }
    // The new wire gets three connections: the input block drives it, port 0 of a type pin reads
    // it so that it carries the given type, and the chosen port of b reads it. The port may be a
    // name instead of a number; the add-with-load control, for example, is input 2 because it is
    // added third.
    void input(const PureValueRef& port, const NumTypeSpec& type) {
        const int k = static_cast<int>(inTypes.size());
        Wire& w = *Wire::create(in, NumberValue::get(k, ctx));
        Block& pin = blockOf("pin" + std::to_string(k), A_TYPE_PIN_BLOCK.get(ctx));
        pin.setParam(A_TYPE_PIN_TYPE.get(ctx), type.toValue(ctx));
        pin.setParam(NumberValue::get(0, ctx), w);
        b.setParam(port, w);
        // Appended last, because k above is the count before this input; the first call therefore
        // uses 0.
        inTypes.push_back(type);
    }
    void param(const StaticString& name, const PureValueRef& value) { b.setParam(name.get(ctx), value); }
    // The output types, in order.
    std::vector<NumTypeSpec> outputs(const std::vector<std::string>& wires) {
        // Call this once per bench, after the inputs and parameters are set: it adds a block named
        // "out", and the types are inferred from b as it stands at this moment. Callers that
        // ignore the returned types still need the call, since it creates the output wires and
        // connects them. Port k of the output block is element k of the result and of the model's
        // output words.
        Block& out = blockOf("out", A_OUTPUT_BLOCK.get(ctx));
        for (size_t k = 0; k < wires.size(); ++k)
            out.setParam(NumberValue::get(static_cast<int>(k), ctx), *Wire::create(b, keyOf(wires[k])));
        GlobalTypePass typing;
        std::vector<NumTypeSpec> types;
        for (const std::string& wire : wires) types.emplace_back(typing.getType(b.getWire(keyOf(wire)), {}), ctx);
        return types;
    }
    // Runs the model generation pass over the bench's design. The scheduler and the results are
    // locals that end with this call, so callers hold the returned handle in a variable of their
    // own for as long as they use a model from it.
    CModelDatabaseHandle generate() {
        internal::registerPass(CModelGenPass::sName, CModelGenPass::create);
        PassScheduler scheduler;
        scheduler.requirePass(CModelGenPass::sName);
        PassResults results = scheduler.apply(design);
        return static_cast<CModelGenPass&>(results.getPass(CModelGenPass::sName)).getCModelDatabase();
    }
};

NumTypeSpec randomFixed(std::mt19937_64& r, int lowest = 2) {
    // The word has lowest to lowest + 11 bits.
    const int w = lowest + static_cast<int>(r() % 12);
    // The fraction runs from -2 to w + 1, so it can be negative or longer than the word. With w =
    // 5 it is -2 to 6, which leaves 7 down to -1 integer bits: the binary point may lie outside
    // the word on either side.
    const int f = static_cast<int>(r() % static_cast<unsigned>(w + 4)) - 2;
    return NumTypeSpec::fixed(r() % 2 != 0, w - f, f);
}
const NumTypeSpec kBool = NumTypeSpec::fixed(false, 1, 0);

// Units wrapped into the type's word, read with its signedness; a
// floating-point word is its pattern.
std::int64_t wrapped(mpz_class units, const NumTypeSpec& type) {
    // Float patterns here are held as non-negative numbers, the 32 bits widened without sign, so
    // they need neither the cut nor the sign step below.
    if (type.isFloat()) return units.get_si();
    const auto w = static_cast<mp_bitcnt_t>(type.fixedBits());
    // The floor remainder is non-negative for negative units too, which gives the two's-complement
    // bits directly; a truncating remainder would keep the sign. With 4 bits, -9 becomes 7 and 9
    // stays 9.
    mpz_fdiv_r_2exp(units.get_mpz_t(), units.get_mpz_t(), w);
    // A set top bit of a signed word weighs negative: the 4-bit pattern 9 becomes 9 - 16 = -7,
    // while 7 stays 7.
    if (type.isSigned() && mpz_tstbit(units.get_mpz_t(), w - 1)) units -= mpz_class(1) << w;
    return units.get_si();
}
// The word's two's-complement bits as an unsigned integer.
mpz_class bitsOf(const mpz_class& units, const NumTypeSpec& type) {
    // For definitions that read bit positions and not values. Unlike wrapped, the result is not
    // negative whatever the signedness: -3 in a 5-bit word gives 29.
    mpz_class bits;
    mpz_fdiv_r_2exp(bits.get_mpz_t(), units.get_mpz_t(), static_cast<mp_bitcnt_t>(type.fixedBits()));
    return bits;
}

// What a kind's case sees of one input vector.
struct Inputs {
    std::vector<mpz_class> units;  // the raw words
    // The same words scaled by their fraction bits, as exact rationals, so a reference can add,
    // multiply and compare without rounding of its own. Both vectors are indexed by the order of
    // the bench's input() calls.
    std::vector<mpq_class> values;
    const std::vector<NumTypeSpec>& types;
};

// One row of the table. For each trial the test makes a Bench of this kind, runs setup, creates
// the outputs, and then calls reference once per cycle. The parameters are random, so reference
// reads them back from the bench and does not assume values.
struct PrimCase {
    const char* kind;
    // Types the inputs and sets the parameters of one trial.
    std::function<void(Bench&, std::mt19937_64&)> setup;
    // Wire names on the block. Their order fixes the order of the output types and of the units
    // that reference must return.
    std::vector<std::string> outputs;
    // Per output: its units at the output type's fraction, before the wrap,
    // from the definition of the kind (the trial's bench for its parameters).
    std::function<std::vector<mpz_class>(const Inputs&, const Bench&, const std::vector<NumTypeSpec>&)> reference;
};

// The parameter must be present and a number: the cast is to a reference, so another kind of value
// throws std::bad_cast. A caller with an optional parameter checks valid() first, as the decoder's
// reference does.
const NumberValue& numberParam(const Bench& bench, const StaticString& name) {
    return dynamic_cast<const NumberValue&>(*bench.b.getParam(name.get(bench.ctx)).get_ptr());
}
// The call fills in an integer and returns how many fraction bits it carries, so the parameter is
// rebuilt without passing through a double. An integer of -200 with 3 fraction bits is -25.
mpq_class exactValue(const NumberValue& number) {
    mpz_class units;
    const int fraction = number.toUpscaledMPZ(units.get_mpz_t());
    return scaled(units, fraction);
}

// The lambdas in the table capture nothing from outside; what varies between trials lives in the
// Bench, so a row can be run any number of times. Each reference indexes its inputs by the order
// in which its own setup adds them, so the two must be changed together.
std::vector<PrimCase> primCases() {
    using Out = std::vector<NumTypeSpec>;
    using R = std::vector<mpz_class>;
    return {
        {"addSLoadBlock",
         [](Bench& b, std::mt19937_64& r) {
             // The inputs are numbered 0 and 1 for the addends, 2 for the load control and 3 for
             // the load value; the reference relies on this order.
             b.input(b.num(0), randomFixed(r));
             b.input(b.num(1), randomFixed(r));
             b.input(A_ADD_SLOAD_PORT_LOAD_CTRL.get(b.ctx), kBool);
             b.input(A_ADD_SLOAD_PORT_LOAD_VALUE.get(b.ctx), randomFixed(r));
         },
         {"primWireOut"},
         [](const Inputs& in, const Bench&, const Out& out) {
             // The sum is wrapped in mpq_class because gmpxx operators yield expression objects,
             // and both branches of the conditional need one type.
             return R{
                 unitsOf(in.units[2] != 0 ? in.values[3] : mpq_class(in.values[0] + in.values[1]), out[0].fracBits())};
         }},
        {"chooseBitsBlock",
         [](Bench& b, std::mt19937_64& r) {
             const NumTypeSpec x = randomFixed(r);
             b.input(b.num(0), x);
             TupleValue::Elements positions;
             const int n = 1 + static_cast<int>(r() % 6);
             // Positions from the bottom and, negative, from the top.
             for (int j = 0; j < n; ++j)
                 positions.push_back(NumberValue::get(
                     static_cast<int>(r() % static_cast<unsigned>(2 * x.fixedBits())) - x.fixedBits(), b.ctx));
             // With a word of w bits the drawn positions run from -w to w - 1, all of them inside
             // the word: for 5 bits, -5 names bit 0 and 4 names bit 4. A position may occur more
             // than once.
             b.param(A_CHOOSE_BITS_BIT_OFFSETS, TupleValue::get(positions, b.ctx));
             // The output has n - 1, n or n + 1 bits, so chosen bits are cut off, fit exactly or
             // leave a spare bit. The lower limit of 1 keeps a single chosen bit from giving an
             // empty word.
             b.param(
                 A_CHOOSE_BITS_OUTPUT_TYPE,
                 NumTypeSpec::fixed(r() % 2 != 0, std::max(1, n + static_cast<int>(r() % 3) - 1), 0).toValue(b.ctx));
         },
         {"primWireOut"},
         [](const Inputs& in, const Bench& b, const Out&) {
             const auto& positions =
                 dynamic_cast<const TupleValue&>(*b.b.getParam(A_CHOOSE_BITS_BIT_OFFSETS.get(b.ctx)).get_ptr());
             const int w = in.types[0].fixedBits();
             const mpz_class bits = bitsOf(in.units[0], in.types[0]);
             // Chosen bit j lands at bit j of the result, whatever its place in the input. For the
             // word 1010 and positions 1, -1, 0 the bits read are 1, 1, 0, so the result is 011,
             // or 3. Cutting to the output width and applying its sign are left to wrapped.
             mpz_class result = 0;
             for (size_t j = 0; j < positions.size(); ++j) {
                 int at = dynamic_cast<const NumberValue&>(*positions.at(j).get_ptr()).toInt();
                 if (at < 0) at += w;
                 if (mpz_tstbit(bits.get_mpz_t(), static_cast<mp_bitcnt_t>(at))) mpz_setbit(result.get_mpz_t(), j);
             }
             return R{result};
         }},
        {"constMultBlock",
         [](Bench& b, std::mt19937_64& r) {
             b.input(b.num(0), randomFixed(r));
             // Constants from -200 to 200 with -3 to 5 fraction bits. A negative fraction scales
             // up: 3 with -3 fraction bits is 24. The cast comes before the subtraction because
             // the generator's numbers are unsigned and would wrap below zero.
             const mpz_class c = static_cast<long>(r() % 401) - 200;
             b.param(A_CONST_VALUE, NumberValue::fromMPZ(c.get_mpz_t(), static_cast<int>(r() % 9) - 3, b.ctx));
         },
         {"primWireOut"},
         [](const Inputs& in, const Bench& b, const Out& out) {
             return R{unitsOf(in.values[0] * exactValue(numberParam(b, A_CONST_VALUE)), out[0].fracBits())};
         }},
        // A real input is its own conjugate.
        {"complexConjugateBlock",
         [](Bench& b, std::mt19937_64& r) { b.input(b.num(0), randomFixed(r)); },
         {"primWireOut"},
         [](const Inputs& in, const Bench&, const Out& out) { return R{unitsOf(in.values[0], out[0].fracBits())}; }},
        {"decodeBlock",
         [](Bench& b, std::mt19937_64& r) {
             const int w = 2 + static_cast<int>(r() % 6);
             b.input(A_DECODE_PORT_ADDR.get(b.ctx), NumTypeSpec::fixed(r() % 2 != 0, w, 0));
             b.input(A_DECODE_PORT_WREN.get(b.ctx), kBool);
             // A field of at most three bits, so that random addresses match.
             const int low = static_cast<int>(r() % static_cast<unsigned>(w));
             // The field is cut at the word's top bit, so it has one to three bits and lies inside
             // the address.
             const int high = std::min(w - 1, low + static_cast<int>(r() % 3));
             // About a third of the trials leave both bounds unset, which makes the whole address
             // word the field.
             if (r() % 3 != 0) {
                 b.param(A_DECODE_LOW_BIT, NumberValue::get(low, b.ctx));
                 b.param(A_DECODE_HIGH_BIT, NumberValue::get(high, b.ctx));
             }
             // The address to match is below 2 to the field's width, so it can be met. It still
             // fits when the bounds are left unset, since the whole word is at least as wide as
             // the drawn field.
             b.param(A_DECODE_ADDRESS, NumberValue::get(static_cast<int>(r() % (1u << (high - low + 1))), b.ctx));
         },
         {"decodeWireMatch", "decodeWireWren"},
         [](const Inputs& in, const Bench& b, const Out&) {
             // Unset bounds default to the whole word. The default of -1 for the address matches
             // nothing, because the extracted field is not negative.
             const auto param = [&](const StaticString& name, int absent) {
                 return b.b.getParam(name.get(b.ctx)).valid() ? numberParam(b, name).toInt() : absent;
             };
             const int low = param(A_DECODE_LOW_BIT, 0), high = param(A_DECODE_HIGH_BIT, in.types[0].fixedBits() - 1);
             // Taking the bits first makes a signed address compare by its pattern. With address
             // 45, low bit 2 and high bit 4, the shift gives 11 and the three-bit cut gives 3, so
             // the decoder matches address 3.
             mpz_class field = bitsOf(in.units[0], in.types[0]) >> low;
             mpz_fdiv_r_2exp(field.get_mpz_t(), field.get_mpz_t(), static_cast<mp_bitcnt_t>(high - low + 1));
             const bool match = field == param(A_DECODE_ADDRESS, -1);
             return R{match ? 1 : 0, match && in.units[1] != 0 ? 1 : 0};
         }},
        {"scalarProductBlock",
         [](Bench& b, std::mt19937_64& r) {
             // Every product of one type, as the typing requires.
             const NumTypeSpec x = randomFixed(r), y = randomFixed(r);
             const int terms = 1 + static_cast<int>(r() % 3);
             for (int k = 0; k < terms; ++k) {
                 b.input(b.num(2 * k), x);
                 b.input(b.num(2 * k + 1), y);
             }
         },
         {"primWireOut"},
         [](const Inputs& in, const Bench&, const Out& out) {
             mpq_class sum = 0;
             // Inputs 2k and 2k + 1 form one product. The sum is kept exact and converted to
             // output units once, after the loop.
             for (size_t k = 0; k + 1 < in.values.size(); k += 2) sum += in.values[k] * in.values[k + 1];
             return R{unitsOf(sum, out[0].fracBits())};
         }},
        {"compareBlock",
         [](Bench& b, std::mt19937_64& r) {
             // Selects from -4 or 0 to 7: every relation and some others.
             b.input(A_COMPARE_PORT_SELECT.get(b.ctx), NumTypeSpec::fixed(r() % 2 != 0, 3 + (r() % 2 == 0 ? 1 : 0), 0));
             const NumTypeSpec x = randomFixed(r);
             b.input(b.num(0), x);
             // Now and then both of one type, so that equal values occur.
             b.input(b.num(1), r() % 2 ? x : randomFixed(r));
         },
         {"primWireOut"},
         [](const Inputs& in, const Bench&, const Out&) {
             // Input 0 is the select, so the operands are inputs 1 and 2. They are compared as
             // exact values, which is what makes operands with different fraction lengths
             // comparable.
             const mpq_class &a = in.values[1], &c = in.values[2];
             const long select = in.units[0].get_si();
             const bool relation[] = {a<c, a <= c, a == c, a >= c, a> c};
             // The range test stands in front of the indexing. Selects 0 to 4 pick less, less or
             // equal, equal, greater or equal, greater; other selects, such as -1 or 5, mean not
             // equal.
             return R{select >= 0 && select <= 4 ? relation[select] : a != c};
         }},
        {"rawShiftBlock",
         [](Bench& b, std::mt19937_64& r) {
             b.input(b.num(0), randomFixed(r));
             const StaticString* modes[] = {&A_RAW_SHIFT_MODE_LEFT, &A_RAW_SHIFT_MODE_SPECIAL_RIGHT, &A_CONST_VALUE};
             // Any mode but left shifts right.
             b.param(A_RAW_SHIFT_MODE, modes[r() % 3]->get(b.ctx));
             // Distances run from -4 to 4, so both modes are also tried with zero and with
             // negative distances.
             b.param(A_RAW_SHIFT_VALUE, b.num(static_cast<int>(r() % 9) - 4));
         },
         {"primWireOut"},
         [](const Inputs& in, const Bench& b, const Out& out) {
             const bool left = b.b.getParam(A_RAW_SHIFT_MODE.get(b.ctx)) == A_RAW_SHIFT_MODE_LEFT.get(b.ctx);
             const int distance = numberParam(b, A_RAW_SHIFT_VALUE).toInt();
             // A left shift by d multiplies by 2^d and a right shift divides by it. A negative
             // distance turns the direction round: left by -2 is the same as right by 2.
             return R{unitsOf(in.values[0] * scaled(1, left ? -distance : distance), out[0].fracBits())};
         }},
        {"bitJoinReduceBlock",
         [](Bench& b, std::mt19937_64& r) { b.input(b.num(0), randomFixed(r)); },
         {"primWireOut"},
         [](const Inputs& in, const Bench&, const Out& out) { return R{unitsOf(in.values[0], out[0].fracBits())}; }},
        // The raw quotient of the raw words, scaled by the word lengths:
        // floor(a 2^p / b + 1/2), p = wo - so - wa; the largest value of
        // wo - so bits where a quotient of operands of one sign reaches bit
        // wo - so; -1 for a zero divisor. Either signedness of every port.
        {"divideBlock",
         [](Bench& b, std::mt19937_64& r) {
             b.input(b.num(0), randomFixed(r));
             // Divisors may be a single bit wide, so zero, 1 and, for a signed port, -1 turn up
             // often.
             b.input(b.num(1), randomFixed(r, 1));
             b.param(A_DIVIDE_TYPE, randomFixed(r).toValue(b.ctx));
         },
         {"primWireOut"},
         [](const Inputs& in, const Bench&, const Out& out) {
             const mpz_class &a = in.units[0], &d = in.units[1];
             if (d == 0) return R{-1};
             // The bits of the result without its sign bit. p below comes from this and the
             // dividend's width, and is negative when the dividend is wider than the result.
             const int top = out[0].fixedBits() - (out[0].isSigned() ? 1 : 0);
             const int p = top - in.types[0].fixedBits();
             // Exact up to the floor below, which makes halves round upward. For a 4-bit dividend
             // 3, divisor 5 and top = 6, p is 2: 12/5 + 1/2 = 2.9, so q is 2.
             const mpq_class t = mpq_class(a) * scaled(1, -p) / mpq_class(d) + mpq_class(1, 2);
             mpz_class q;
             mpz_fdiv_q(q.get_mpz_t(), t.get_num_mpz_t(), t.get_den_mpz_t());
             // GMP tests bits of negative numbers in two's complement, so a negative quotient has
             // this bit set as well; the sign comparison keeps it out of the limit. With a 4-bit
             // unsigned dividend 15, divisor 1 and top = 2, p is -2: 15/4 + 1/2 = 4.25 gives 4,
             // bit 2 is set, and q becomes 3.
             if (mpz_tstbit(q.get_mpz_t(), static_cast<mp_bitcnt_t>(top)) && (a < 0) == (d < 0))
                 q = (mpz_class(1) << top) - 1;
             return R{q};
         }},
        {"readyBlock",
         [](Bench&, std::mt19937_64&) {},
         {"primWireOut"},
         [](const Inputs&, const Bench&, const Out&) { return R{1}; }},
        // A generated model is enabled every cycle.
        {"enableSrcBlock",
         [](Bench&, std::mt19937_64&) {},
         {"primWireOut"},
         [](const Inputs&, const Bench&, const Out&) { return R{1}; }},
        {"enableSinkBlock",
         [](Bench& b, std::mt19937_64& r) { b.input(b.num(0), randomFixed(r)); },
         {"primWireOut"},
         [](const Inputs& in, const Bench&, const Out&) { return R{in.values[0] != 0 ? 1 : 0}; }},
    };
}

// An input word of a type, uniformly random.
using Stimulus = std::function<std::int64_t(size_t input, std::mt19937_64&)>;
// Per output, its units at the output type's fraction before the wrap.
using Reference = std::function<std::vector<mpz_class>(const Inputs&)>;

// Generates the bench's model and runs 200 random input vectors through
// it against the reference, the outputs `latency` cycles late.
void expectDefinition(Bench& bench, const std::vector<NumTypeSpec>& outTypes, std::mt19937_64& random,
                      const Stimulus& stimulus, const Reference& reference, const std::string& label) {
    // A failed ASSERT returns from this function only, so the caller goes on with its next trial.
    for (const NumTypeSpec& t : outTypes) ASSERT_TRUE(t.valid()) << label;
    // The model below is a reference into this database, so the handle stays in scope to the end
    // of the run.
    CModelDatabaseHandle database = bench.generate();
    CModel& model = *database.getCModel(bench.top);
    // The spare input word keeps the array non-empty for kinds without inputs, so data() points at
    // a real word. Neither vector may be resized after this, as the model's units hold pointers
    // into them.
    std::vector<std::int64_t> in(bench.inTypes.size() + 1, 0), out(outTypes.size(), 0);
    for (const auto& unit : model.getUnits()) {
        if (auto* gpIn = dynamic_cast<CGPIn*>(unit.get())) gpIn->SetValuePtr(in.data());
        if (auto* gpOut = dynamic_cast<CGPOut*>(unit.get())) gpOut->SetValuePtr(out.data());
    }
    // Make and then Reset come after the buffers are attached and before the latency query and the
    // first Execute; wordsThrough keeps the same order.
    model.Make("");
    model.Reset();
    // A constant output has no path from an input.
    const int latency = bench.inTypes.empty() ? 0 : model.inputToOutputLatency(true);
    ASSERT_GE(latency, 0) << label;

    // Results waiting for the model to catch up. With latency 2 the queue holds three entries
    // after cycle 2, and its front, the result for cycle 0, is compared and dropped. The first
    // `latency` outputs are not compared, and the last `latency` expectations stay in the queue
    // unread.
    std::deque<std::vector<std::int64_t>> expected;
    for (int cycle = 0; cycle < 200; ++cycle) {
        Inputs inputs{{}, {}, bench.inTypes};
        for (size_t k = 0; k < bench.inTypes.size(); ++k) {
            in[k] = stimulus(k, random);
            // The cast picks one of the constructors mpz_class has; it has none for long long,
            // which std::int64_t is on some platforms.
            inputs.units.emplace_back(static_cast<long>(in[k]));
            inputs.values.push_back(scaled(inputs.units.back(), bench.inTypes[k].fracBits()));
        }
        std::vector<std::int64_t> want;
        // Called exactly once per cycle, in order. The accumulator's reference keeps running state
        // between calls and would drift from the model with an extra or a skipped call.
        const std::vector<mpz_class> units = reference(inputs);
        for (size_t k = 0; k < units.size(); ++k) want.push_back(wrapped(units[k], outTypes[k]));
        expected.push_back(want);
        model.Execute();
        if (static_cast<int>(expected.size()) > latency) {
            ASSERT_EQ(expected.front(), out) << label << ", cycle " << cycle;
            expected.pop_front();
        }
    }
}

TEST(ModelGenPrims, EachKindMatchesItsDefinitionOnRandomStimuli) {
    // The fixed seed makes a failing trial repeatable. One generator serves the whole table, so
    // adding, removing or reordering a row changes the types and stimuli of the rows after it.
    std::mt19937_64 random(23);
    for (const PrimCase& c : primCases()) {
        for (int trial = 0; trial < 8; ++trial) {
            // A fresh bench per trial, since the types, the parameters and the output block are
            // set once on a design.
            Bench bench(c.kind);
            c.setup(bench, random);
            const std::vector<NumTypeSpec> outTypes = bench.outputs(c.outputs);
            expectDefinition(
                bench, outTypes, random,
                [&](size_t k, std::mt19937_64& r) {
                    // The raw random number is cut to the input's width and read with its sign, so
                    // each pattern of these fixed-point types is equally likely.
                    return wrapped(mpz_class(static_cast<unsigned long>(r())), bench.inTypes[k]);
                },
                [&](const Inputs& inputs) { return c.reference(inputs, bench, outTypes); },
                std::string(c.kind) + " trial " + std::to_string(trial));
        }
    }
}

std::int64_t bitsOfFloat(float x) {
    std::uint32_t bits;
    // Copying the bytes reads the pattern without breaking the aliasing rules. The return widens
    // an unsigned 32-bit number, so -0.0f gives 2147483648 and not a negative number; expected
    // words and model outputs are compared in this form.
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}
float floatOf(const mpz_class& bits) {
    const auto pattern = static_cast<std::uint32_t>(bits.get_ui());
    float x;
    std::memcpy(&x, &pattern, sizeof x);
    return x;
}
// The base-2 exponent: zero and not-a-number the lowest, infinities the
// highest.
int exponentOf(float x) {
    // Handled before ilogb, whose results for zero, NaN and infinity are special codes and not
    // exponents. The extremes chosen here let plain comparisons work: zero lies below any lower
    // bound and infinity above any upper one.
    if (x == 0 || std::isnan(x)) return std::numeric_limits<int>::min();
    if (std::isinf(x)) return std::numeric_limits<int>::max();
    return std::ilogb(x);
}

// Words through a bench's model of no latency, one a cycle.
std::vector<std::int64_t> wordsThrough(Bench& bench, const std::vector<std::int64_t>& words, const std::string& label) {
    CModelDatabaseHandle database = bench.generate();
    CModel& model = *database.getCModel(bench.top);
    // There is a single input word, so this serves benches with one input. The output starts at
    // -1, which none of the callers expects, so a model that wrote nothing would show as a
    // mismatch.
    std::int64_t in = 0, out = -1;
    for (const auto& unit : model.getUnits()) {
        if (auto* gpIn = dynamic_cast<CGPIn*>(unit.get())) gpIn->SetValuePtr(&in);
        if (auto* gpOut = dynamic_cast<CGPOut*>(unit.get())) gpOut->SetValuePtr(&out);
    }
    model.Make("");
    model.Reset();
    // EXPECT and not ASSERT, because the ASSERT macros cannot be used in a function that returns a
    // value. Zero latency is required because each output is recorded in the same cycle as its
    // input.
    EXPECT_EQ(0, model.inputToOutputLatency(true)) << label;
    std::vector<std::int64_t> outs;
    for (std::int64_t word : words) {
        in = word;
        model.Execute();
        outs.push_back(out);
    }
    return outs;
}

// The constant 2.5 and the load control 1 feeding the bench's block, a
// multiplexer, as the floating-point decomposition wires an adder with
// synchronous load: the load value on input 1, the block itself left
// behind reading the same wires.
void asLoadingMultiplexer(Bench& bench) {
    const auto constant = [&](const std::string& name, double value, const NumTypeSpec& type) -> Wire& {
        Block& k = bench.blockOf(name, A_CONST_BLOCK.get(bench.ctx));
        k.setParam(A_CONST_VALUE.get(bench.ctx), NumberValue::get(value, bench.ctx));
        k.setParam(A_CONST_TYPE.get(bench.ctx), type.toValue(bench.ctx));
        return *Wire::create(k, A_PRIM_WIRE_OUT.get(bench.ctx));
    };
    // The sum only fills the input that is not selected: the control is the constant 1, so the
    // multiplexer passes input 1, where the test's words enter.
    Wire& sum = constant("sum", 2.5, NumTypeSpec::sfloatIEEE(23, 8));
    Wire& load = constant("load", 1, kBool);
    bench.b.setParam(bench.num(0), sum);
    bench.b.setParam(A_MUX_PORT_SELECT.get(bench.ctx), load);
    Block& left = bench.blockOf("left", A_ADD_SLOAD_BLOCK.get(bench.ctx));
    left.setParam(bench.num(0), sum);
    left.setParam(bench.num(1), sum);
    left.setParam(A_ADD_SLOAD_PORT_LOAD_CTRL.get(bench.ctx), load);
    // Takes the wire already on the multiplexer's input 1, so the bench's input must be added to
    // port 1 before this setup runs. Sharing this wire and the load wire is what ties the
    // multiplexer to the adder left behind.
    left.setParam(A_ADD_SLOAD_PORT_LOAD_VALUE.get(bench.ctx), bench.b.getPort(bench.num(1))->getWire());
    // The adder's output wire exists but has no reader.
    Wire::create(left, A_PRIM_WIRE_OUT.get(bench.ctx));
}

// Float patterns on chosen words: a real conjugate, and the multiplexer of
// a decomposed adder with synchronous load on its load value, pass their
// input as the simulation writes a float result (a subnormal as a zero of
// its sign, a NaN and an infinity as they are); a plain multiplexer passes
// the pattern unchanged, and a bit selection reads the fields of a float's
// pattern.
TEST(ModelGenPrims, FloatPatternsPassAsTheSimulationWritesThem) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The third and fourth words are subnormal: the smallest positive one and the negative one of
    // largest size. The last is the smallest normal number, so the two sides of the flushing limit
    // are both covered.
    const std::vector<std::int64_t> words = {
        bitsOfFloat(0.0f),  bitsOfFloat(-0.0f), bitsOfFloat(1e-45f), bitsOfFloat(-1.1754942e-38f),
        bitsOfFloat(-1.5f), bitsOfFloat(nan),   bitsOfFloat(-inf),   bitsOfFloat(1.17549435e-38f)};
    // Differs from words at the two subnormals only, which become +0 and -0.
    const std::vector<std::int64_t> flushed = {bitsOfFloat(0.0f),  bitsOfFloat(-0.0f),          bitsOfFloat(0.0f),
                                               bitsOfFloat(-0.0f), bitsOfFloat(-1.5f),          bitsOfFloat(nan),
                                               bitsOfFloat(-inf),  bitsOfFloat(1.17549435e-38f)};
    struct Row {
        const char* label;
        const char* kind;
        int port;  // the input the words enter
        std::function<void(Bench&)> setup;
        std::vector<std::int64_t> expected;
    };
    const std::vector<Row> rows = {
        {"conjugate", "complexConjugateBlock", 0, [](Bench&) {}, flushed},
        {"load value of an adder with load", "muxBlock", 1, asLoadingMultiplexer, flushed},
        {"multiplexer", "muxBlock", 1,
         [](Bench& b) {
             asLoadingMultiplexer(b);
             // Read on another control, the load value is only a data input.
             Block& other = b.blockOf("other", A_CONST_BLOCK.get(b.ctx));
             // Also the constant 1, so input 1 is still the one selected. The only difference from
             // the row above is that the select no longer shares its wire with the adder's load
             // control.
             other.setParam(A_CONST_VALUE.get(b.ctx), b.num(1));
             other.setParam(A_CONST_TYPE.get(b.ctx), kBool.toValue(b.ctx));
             b.b.setParam(A_MUX_PORT_SELECT.get(b.ctx), *Wire::create(other, A_PRIM_WIRE_OUT.get(b.ctx)));
         },
         words},
        {"exponent field",
         "bitSelectBlock",
         0,
         [](Bench& b) {
             // Bits 23 to 30, above the 23 fraction bits and below the sign. Hence -1.5 gives 127,
             // minus infinity gives 255 with its sign left out, and the smallest normal number
             // gives 1 where the subnormals give 0.
             b.param(A_BIT_SELECT_BIT_OFFSET, b.num(23));
             b.param(A_BIT_SELECT_OUTPUT_TYPE, NumTypeSpec::ufixed(8, 0).toValue(b.ctx));
         },
         {0, 0, 0, 0, 127, 255, 255, 1}},
    };
    for (const Row& row : rows) {
        Bench bench(row.kind);
        // The input comes before the row's setup, which may look up the wire on this port. It is
        // input 0 of the bench even when it enters port 1.
        bench.input(bench.num(row.port), NumTypeSpec::sfloatIEEE(23, 8));
        row.setup(bench);
        bench.outputs({"primWireOut"});
        EXPECT_EQ(row.expected, wordsThrough(bench, words, row.label)) << row.label;
    }
}

// The floating-point decomposition leaves a float add-with-load behind
// with no reader once an adder and a multiplexer stand in for it: it
// builds nothing. One that something reads has no model of its own.
TEST(ModelGenPrims, AFloatAddWithLoadBuildsOnlyWhenNothingReadsIt) {
    for (bool read : {false, true}) {
        Bench bench("addSLoadBlock");
        const NumTypeSpec single = NumTypeSpec::sfloatIEEE(23, 8);
        bench.input(bench.num(0), single);
        bench.input(bench.num(1), single);
        bench.input(A_ADD_SLOAD_PORT_LOAD_CTRL.get(bench.ctx), kBool);
        bench.input(A_ADD_SLOAD_PORT_LOAD_VALUE.get(bench.ctx), single);
        if (read)
            bench.outputs({"primWireOut"});
        else
            Wire::create(bench.b, A_PRIM_WIRE_OUT.get(bench.ctx));
        // Both outcomes are checked in one place. The line after generate() is reached only if
        // nothing was thrown, which is right just for the unread block; the handler is right just
        // for the read one, and checks the key so that a different error does not pass.
        try {
            bench.generate();
            EXPECT_FALSE(read) << "read: generated";
        } catch (const FENBAException& e) {
            EXPECT_TRUE(read) << e.getMessage();
            EXPECT_EQ("MODELGEN_UNSUPPORTED_BLOCK", e.getKey()) << e.getMessage();
        }
    }
}

// The enable sink's flag on chosen words: any non-zero value is 1, for a
// floating-point input signed zeros are 0 and every other pattern 1.
TEST(ModelGenPrims, EnableSinkFlagsANonZeroInput) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Row {
        const char* label;
        NumTypeSpec type;
        std::vector<std::int64_t> words;
        std::vector<std::int64_t> flags;
    };
    // The words are raw units of each type. The zeros that follow non-zero words show that the
    // flag describes the current input and does not stick.
    const std::vector<Row> rows = {
        {"u(8,0)", NumTypeSpec::ufixed(8, 0), {0, 1, 128, 255, 0}, {0, 1, 1, 1, 0}},
        // -0.25, the most negative -2, 0, 1.75
        {"s(4,2)", NumTypeSpec::sfixed(2, 2), {-1, -8, 0, 7}, {1, 1, 0, 1}},
        {"single",
         NumTypeSpec::sfloatIEEE(23, 8),
         {bitsOfFloat(0.0f), bitsOfFloat(-0.0f), bitsOfFloat(1e-45f), bitsOfFloat(-1.5f), bitsOfFloat(nan),
          bitsOfFloat(-inf)},
         {0, 0, 1, 1, 1, 1}},
    };
    for (const Row& row : rows) {
        Bench bench("enableSinkBlock");
        bench.input(bench.num(0), row.type);
        bench.outputs({"primWireOut"});
        EXPECT_EQ(row.flags, wordsThrough(bench, row.words, row.label)) << row.label;
    }
}

// Through the kit's dead-block pass: a sink whose output nothing reads
// stays, in the design and in the netlist, and flags its input; a sink
// without input gives 1, and so does the source, every cycle.
TEST(ModelGenPrims, EnableBlocksInADesign) {
    mgtest::DesignBuilder d;
    Model& top = *Model::create(d.design, "top");
    Block* in = d.block(top, "in", A_INPUT_BLOCK);
    // The sink that nothing reads. Its output wire is still created below, so that there is a net
    // to look up by name later.
    Block* unread = d.block(top, "unread", A_ENABLE_SINK_BLOCK);
    d.connect(d.typedInput(top, *in, 0, NumTypeSpec::ufixed(3, 0)), *unread, d.num(0));
    d.wire(*unread, A_PRIM_WIRE_OUT.get(d.ctx));
    // No input is connected to this sink. It drives output 0 and the source drives output 1, so
    // both outputs are expected to be 1 in each cycle.
    Block* open = d.block(top, "open", A_ENABLE_SINK_BLOCK);
    Block* source = d.block(top, "source", A_ENABLE_SRC_BLOCK);
    Block* out = d.block(top, "out", A_OUTPUT_BLOCK);
    d.connect(d.wire(*open, A_PRIM_WIRE_OUT.get(d.ctx)), *out, d.num(0));
    d.connect(d.wire(*source, A_PRIM_WIRE_OUT.get(d.ctx)), *out, d.num(1));

    mgtest::Generated generated(d.design, nullptr, {"DeadBlockPass"});
    // The lookup uses the context of the generated design, not the builder's: the check is on the
    // design after the pass has run.
    const Model* kept = generated.design.getModel(StringValue::get("top", generated.scope.context()));
    ASSERT_NE(nullptr, kept->getBlock(StringValue::get("unread", generated.scope.context())));
    mgtest::Runner runner(generated.model("top"));
    const CNet* flag = nullptr;
    // The sink is not wired to the output block, so its value has to be read from the net. The
    // test stops if the net is missing or has no driver.
    for (const auto& net : runner.model.getNets())
        if (net->getName() == "top/unread.primWireOut") flag = net.get();
    ASSERT_NE(nullptr, flag);
    ASSERT_NE(nullptr, flag->getDriver());
    mpz_class value;
    for (int n = 0; n < 16; ++n) {
        // Runs through the 3-bit values 0 to 7 twice, so the flag falls back to 0 at n = 8 after
        // seven non-zero inputs.
        runner.in[0] = n % 8;
        EXPECT_EQ((std::vector<std::int64_t>{1, 1}), runner.step()) << "cycle " << n;
        // Read after the step, so the value belongs to the input just applied.
        runner.model.getNetValue(flag, value.get_mpz_t());
        EXPECT_EQ(n % 8 != 0 ? 1 : 0, value) << "cycle " << n;
    }
}

// Single-precision sums with a load, and the three sticky exponent flags,
// against a running reference of the definition.
TEST(ModelGenPrims, AccumulatorsSumAndFlagTheirExponents) {
    std::mt19937_64 random(29);
    for (int trial = 0; trial < 6; ++trial) {
        Bench bench("accBlock");
        bench.input(bench.num(0), NumTypeSpec::sfloatIEEE(23, 8));
        bench.input(bench.num(1), kBool);
        // The bounds come out in order by construction: lsb from -6 to -4, msb from 2 to 5, and
        // maxMsb from msb to msb + 3. A bound set out of order is refused, as the last test of
        // this file checks.
        const int lsb = -4 - static_cast<int>(random() % 3), msb = 2 + static_cast<int>(random() % 4),
                  maxMsb = msb + static_cast<int>(random() % 4);
        bench.param(A_ACC_LSB, bench.num(lsb));
        bench.param(A_ACC_MSB, bench.num(msb));
        bench.param(A_ACC_MAXMSB, bench.num(maxMsb));
        const std::vector<NumTypeSpec> outTypes =
            bench.outputs({"primWireOut", "accWireXOverflow", "accWireXUnderflow", "accWireOverflow"});
        // The state of the reference, held outside the lambda so that it lasts from cycle to
        // cycle. It is declared inside the trial loop, so each trial starts from zero just as its
        // model starts from a reset.
        float acc = 0;
        bool inOver = false, inUnder = false, accOver = false;
        expectDefinition(
            bench, outTypes, random,
            [](size_t k, std::mt19937_64& r) -> std::int64_t {
                // Input 1 is the load control, set in about one cycle of six, so that runs of
                // additions are long enough for the sum to outgrow its bound.
                if (k == 1) return r() % 6 == 0;
                // Mostly ±(1 + f)·2^e around the bounds, now and then 0 or +infinity.
                switch (r() % 24) {
                    case 0:
                        return bitsOfFloat(0.0f);
                    case 1:
                        return bitsOfFloat(std::numeric_limits<float>::infinity());
                    default:
                        // Exponents from -8 to 7 reach past lsb and msb on both sides. The divisor
                        // is 2^23, so 1 + f is exact in single precision. Minus infinity is not
                        // drawn; infinities of opposite sign therefore do not meet, and the sum
                        // does not become NaN.
                        return bitsOfFloat(std::ldexp(r() % 2 ? -1.0f : 1.0f, static_cast<int>(r() % 16) - 8) *
                                           (1.0f + static_cast<float>(r() % 8388608) / 8388608.0f));
                }
            },
            [&](const Inputs& in) {
                const float x = floatOf(in.units[0]);
                const int e = exponentOf(x);
                // A load replaces the sum and clears the history, so the flags then describe the
                // loaded value alone.
                if (in.units[1] != 0) {
                    acc = x;
                    inOver = e > msb;
                    inUnder = false;
                    accOver = false;
                } else {
                    // Added in single precision at each step, so the rounding builds up in the
                    // order of the inputs; an exact sum rounded at the end would differ in its
                    // last bits.
                    acc = x + acc;
                    inOver = inOver || e > msb;
                    // The input flag is updated first, so an input that is too large blocks this
                    // flag in the same cycle. A flag already set stays. With msb = maxMsb = 2, 7 +
                    // 7 = 14 has exponent 3 and sets it, although neither input is too large.
                    if (!inOver) accOver = accOver || exponentOf(acc) > maxMsb;
                }
                // Outside the branch, so it applies to a loaded value as well. A zero input counts
                // as below the bound, because exponentOf gives it the lowest int.
                inUnder = inUnder || e < lsb;
                return std::vector<mpz_class>{bitsOfFloat(acc), inOver, inUnder, accOver};
            },
            "accumulator trial " + std::to_string(trial));
    }
}

// A memory read on both ports at every pattern of integer addresses of
// each kind: the word at an address from 0 below the number of words, and
// outside them the filler 0xCDCDCDCD as a signed 32-bit word, wrapped or
// sign-extended into the output word. An address with at most twice as
// many patterns as the memory has words is read without a comparison.
TEST(ModelGenPrims, AMemoryReadsTheFillerOutsideItsWordsAtEveryAddressType) {
    // In raw units of the output word, before the wrap. The 12-bit unsigned word keeps the pattern
    // 0xDCD, or 3533; the signed 16-bit word keeps 0xCDCD, or -12851; the 40-bit word holds the
    // whole negative number.
    const long kFiller = -842150451;
    struct Row {
        NumTypeSpec address;
        int words;
        NumTypeSpec word;
        bool compares;
    };
    const NumTypeSpec wide = NumTypeSpec::sfixed(32, 8), narrow = NumTypeSpec::ufixed(8, 4);
    const NumTypeSpec int16 = NumTypeSpec::sfixed(16, 0);
    // The last column follows from the patterns: a 5-bit address has 32, not more than twice 16
    // words, so no comparison; a 4-bit address has 16, more than twice 6, so there is one. The row
    // with 5 words and a 2-bit address has a word that no address reaches.
    const Row rows[] = {
        {NumTypeSpec::ufixed(1, 0), 1, wide, false},    {NumTypeSpec::ufixed(2, 0), 3, narrow, false},
        {NumTypeSpec::ufixed(2, 0), 4, int16, false},   {NumTypeSpec::ufixed(2, 0), 5, wide, false},
        {NumTypeSpec::ufixed(5, 0), 16, narrow, false}, {NumTypeSpec::sfixed(1, 0), 1, int16, false},
        {NumTypeSpec::sfixed(3, 0), 6, wide, false},    {NumTypeSpec::ufixed(4, 0), 6, int16, true},
        {NumTypeSpec::ufixed(8, 0), 6, wide, true},     {NumTypeSpec::sfixed(8, 0), 6, narrow, true},
        {NumTypeSpec::sfixed(6, 0), 5, int16, true},
    };
    std::mt19937_64 random(31);
    for (const Row& row : rows) {
        const std::string label = std::string(row.address.isSigned() ? "s" : "u") +
                                  std::to_string(row.address.fixedBits()) + " address, " + std::to_string(row.words) +
                                  (row.words == 1 ? " word" : " words");
        // Builds the same memory on whichever bench it is given. It is used twice per row, because
        // expectDefinition generates the model itself and the count of comparisons needs a
        // generation of its own.
        const auto bench = [&row](Bench& b) {
            b.input(A_DUAL_MEM_PORT_ADDR1.get(b.ctx), row.address);
            b.input(A_DUAL_MEM_PORT_ADDR2.get(b.ctx), row.address);
            TupleValue::Elements contents;
            // Word a holds 3a + 1, so the words differ from each other and none is zero; a read of
            // the wrong word cannot look right.
            for (int a = 0; a < row.words; ++a) contents.push_back(NumberValue::get(3 * a + 1, b.ctx));
            b.param(A_DUAL_MEM_DATA, TupleValue::get(contents, b.ctx));
            b.param(A_DUAL_MEM_TYPE_DATA1, row.word.toValue(b.ctx));
            return b.outputs({A_DUAL_MEM_WIRE_DATA1.getString(), A_DUAL_MEM_WIRE_DATA2.getString()});
        };
        {
            Bench b(A_DUAL_MEM_BLOCK.getString());
            bench(b);
            CModelDatabaseHandle database = b.generate();
            int comparisons = 0;
            for (const auto& unit : database.getCModel(b.top)->getUnits()) {
                const auto* cell = dynamic_cast<const CCell*>(unit.get());
                comparisons += cell && cell->getKind() == unitcore::CellKind::Compare ? 1 : 0;
            }
            EXPECT_EQ(row.compares, comparisons > 0) << label << ": " << comparisons << " comparisons";
        }
        Bench b(A_DUAL_MEM_BLOCK.getString());
        const std::vector<NumTypeSpec> outTypes = bench(b);
        // Port 1 steps through every pattern, port 2 reads at random.
        const mpz_class patterns = mpz_class(1) << row.address.fixedBits();
        int cycle = 0;
        const Stimulus stimulus = [&](size_t input, std::mt19937_64& r) {
            // Only input 0 advances the counter, so it moves once per cycle. The pattern is then
            // read with the address's sign: for a signed 3-bit address, pattern 5 is address -3,
            // which lies outside the memory.
            const mpz_class pattern = input == 0 ? mpz_class(cycle++) % patterns : mpz_class(static_cast<long>(r()));
            return wrapped(pattern, row.address);
        };
        const Reference reference = [&](const Inputs& in) {
            std::vector<mpz_class> units;
            for (const mpz_class& a : in.units)
                units.push_back(a >= 0 && a < row.words ? mpz_class(3 * a + 1) << row.word.fracBits()
                                                        : mpz_class(kFiller));
            return units;
        };
        expectDefinition(b, outTypes, random, stimulus, reference, label);
    }
}

// Each row breaks one rule and must make generation throw with the bad-parameter key. The setup
// and the typing run outside the try block, so a row has to get through both; an error thrown
// there would fail the test.
TEST(ModelGenPrims, RefusesBadParameters) {
    struct Row {
        const char* label;
        const char* kind;
        std::function<void(Bench&)> setup;
        std::vector<std::string> outputs;
    };
    // The part shared by the decoder rows: a 6-bit address, with bits 0 to 5, and the write
    // enable. It sets no parameter, so it also serves directly as the setup of the row without an
    // address.
    const auto decoder = [](Bench& b) {
        b.input(A_DECODE_PORT_ADDR.get(b.ctx), NumTypeSpec::fixed(false, 6, 0));
        b.input(A_DECODE_PORT_WREN.get(b.ctx), kBool);
    };
    const std::vector<Row> rows = {
        {"a chosen bit above the word",
         "chooseBitsBlock",
         [](Bench& b) {
             b.input(b.num(0), NumTypeSpec::fixed(false, 4, 0));
             // A 4-bit word has positions -4 to 3, so 0 is valid and 4 is the first one above.
             b.param(A_CHOOSE_BITS_BIT_OFFSETS,
                     TupleValue::get(NumberValue::get(0, b.ctx), NumberValue::get(4, b.ctx), b.ctx));
             b.param(A_CHOOSE_BITS_OUTPUT_TYPE, NumTypeSpec::fixed(false, 2, 0).toValue(b.ctx));
         },
         {"primWireOut"}},
        {"a chosen bit below the word",
         "chooseBitsBlock",
         [](Bench& b) {
             b.input(b.num(0), NumTypeSpec::fixed(false, 4, 0));
             // Counted from the top of a 4-bit word, -5 comes to bit -1. The position is given
             // here as a bare number and not as a tuple.
             b.param(A_CHOOSE_BITS_BIT_OFFSETS, NumberValue::get(-5, b.ctx));
             b.param(A_CHOOSE_BITS_OUTPUT_TYPE, NumTypeSpec::fixed(false, 1, 0).toValue(b.ctx));
         },
         {"primWireOut"}},
        {"a decoder field upside down",
         "decodeBlock",
         [&](Bench& b) {
             decoder(b);
             b.param(A_DECODE_LOW_BIT, NumberValue::get(3, b.ctx));
             b.param(A_DECODE_HIGH_BIT, NumberValue::get(2, b.ctx));
             b.param(A_DECODE_ADDRESS, NumberValue::get(1, b.ctx));
         },
         {"decodeWireMatch"}},
        {"a decoder field above the address",
         "decodeBlock",
         [&](Bench& b) {
             decoder(b);
             // One above the address's top bit, 5. The low bound is left unset.
             b.param(A_DECODE_HIGH_BIT, NumberValue::get(6, b.ctx));
             b.param(A_DECODE_ADDRESS, NumberValue::get(1, b.ctx));
         },
         {"decodeWireMatch"}},
        {"a decoder without its address", "decodeBlock", decoder, {"decodeWireWren"}},
        {"a shift by a fraction",
         "rawShiftBlock",
         [](Bench& b) {
             // The input and the mode are ordinary, which leaves the distance of 1.5 as the one
             // thing to refuse.
             b.input(b.num(0), NumTypeSpec::fixed(true, 4, 2));
             b.param(A_RAW_SHIFT_MODE, A_RAW_SHIFT_MODE_LEFT.get(b.ctx));
             b.param(A_RAW_SHIFT_VALUE, NumberValue::get(1.5, b.ctx));
         },
         {"primWireOut"}},
        {"accumulator bounds out of order",
         "accBlock",
         [](Bench& b) {
             b.input(b.num(0), NumTypeSpec::sfloatIEEE(23, 8));
             b.input(b.num(1), kBool);
             // The lower bound 2 lies above msb = 1, while maxMsb = 4 is in order with both.
             b.param(A_ACC_LSB, b.num(2));
             b.param(A_ACC_MSB, b.num(1));
             b.param(A_ACC_MAXMSB, b.num(4));
         },
         {"primWireOut"}},
    };
    for (const Row& row : rows) {
        Bench bench(row.kind);
        row.setup(bench);
        bench.outputs(row.outputs);
        try {
            bench.generate();
            ADD_FAILURE() << row.label << ": generated";
        } catch (const FENBAException& e) {
            // Only the key is compared; the message is printed to help when a row fails for
            // another reason.
            EXPECT_EQ("MODELGEN_BAD_PARAMETER", e.getKey()) << row.label << ": " << e.getMessage();
        }
    }
}

}  // namespace
