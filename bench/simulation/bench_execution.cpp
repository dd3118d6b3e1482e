// Throughput of the execution model's step loop: one simulated cycle of a
// generated datapath of 1000 operators (writing the inputs, running the
// cycle through the input group, reading the outputs), reported as steps
// per second. The references run the same operators as a plain loop over
// native words (the physical floor) and, for wide values, over raw GMP.
// Each benchmark first checks that the model and its references agree.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "simulation/execution.h"

using namespace simulation;
using simbench::Batch;
using simbench::sideBySide;

namespace {

// Evaluates random operator graphs through the execution model and through plain interpreting
// loops, and times one against the other. A seeded generator lays out a Graph whose operators
// stand in evaluation order over numbered locations; Model turns them into steps, and the loops
// walk the same list over a vector with the same numbering. Both sides start from the same inputs,
// and the last eight locations are compared before the batches go to sideBySide. Model::step and
// the loops each spell out what an operator means, so a change to one must be made in the others.
constexpr int kOperators = 1000;
constexpr int kInputs = 8;
constexpr int kOutputs = 8;

enum class Code { Add, Sub, Mult, And, Xor, ShiftRight, Reduce, Mask, FAdd, FSub, FMult };

// The three numbers are locations, not positions in the operator list. Shifts, reductions and
// masks ignore b, yet the loops load v[b] before they look at the code, so b must still be a valid
// index.
struct Op {
  Code code;
  int out;
  int a;
  int b;
};

// A datapath of kOperators operators on locations 0.. (the inputs first).
// Fixed point alternates a binary operator with a reduction to `width`
// bits of its result, and binary operators read only inputs and reduced
// values, so every value stays within 2 * width bits.
struct Graph {
  std::vector<Op> ops;
  int locations() const { return kInputs + kOperators; }
  // With 1008 locations, outputs 0 to 7 are locations 1000 to 1007, the results of the last eight
  // operators. In a fixed-point graph half of them are unreduced.
  int output(int i) const { return locations() - kOutputs + i; }
};

Graph fixedGraph(unsigned seed) {
  std::mt19937 random(seed);
  std::vector<int> bounded;
  for (int i = 0; i < kInputs; ++i) bounded.push_back(i);
  const Code binary[] = {Code::Add, Code::Sub, Code::Mult, Code::And, Code::Xor, Code::ShiftRight};
  Graph g;
  for (int i = 0; i < kOperators; ++i) {
    const int out = kInputs + i;
    if (i % 2 == 0) {
      const auto pick = [&] { return bounded[random() % bounded.size()]; };
      // The braces fix the order of the draws: code, then a, then b. As arguments of an ordinary
      // call they could be drawn in any order, and one seed could give different graphs.
      g.ops.push_back({binary[random() % 6], out, pick(), pick()});
    } else {
      // At i = 0 an operator writes location 8; at i = 1 this line reads 8 and writes 9, and 9
      // joins the pool. Location 8 never does, since a product fed into a second product could
      // need more than twice the width.
      g.ops.push_back({random() % 4 == 0 ? Code::Mask : Code::Reduce, out, out - 1, 0});
      bounded.push_back(out);
    }
  }
  return g;
}

Graph floatGraph(unsigned seed) {
  std::mt19937 random(seed);
  const Code codes[] = {Code::FAdd, Code::FSub, Code::FMult};
  Graph g;
  for (int i = 0; i < kOperators; ++i) {
    const int out = kInputs + i;
    // The modulo keeps both operands behind the result: the first operator writes 8 and reads from
    // 0 to 7. One forward pass over the list is therefore enough.
    g.ops.push_back({codes[random() % 3], out, static_cast<int>(random() % out),
                     static_cast<int>(random() % out)});
  }
  return g;
}

// The model: one segment gated by the input group.
struct Model {
  // Both groups are named before the segment is opened, because the later calls take their
  // handles. A single segment holds the steps, in graph order, and the output group is tied to it.
  Model(const Graph& g, unsigned width) {
    std::vector<int> ins;
    std::vector<int> outs;
    for (int i = 0; i < kInputs; ++i) ins.push_back(i);
    for (int i = 0; i < kOutputs; ++i) outs.push_back(g.output(i));
    in = model.nameInOutStorage("in", ins);
    in->isTrigger = true;
    out = model.nameInOutStorage("out", outs);
    model.newSegment(in);
    OperatorInfo plain;
    plain.m_params = {static_cast<int>(width), 0};
    for (const Op& op : g.ops) model.appendStep(step(op, width, plain));
    model.outputRequiresCurrentSegment(out);
    model.setStorageLayout(g.locations(), 0);
    model.initStorage("bench", ExecutionModel::getUniqueSimLabel());
  }
  static ExecutionStep* step(const Op& op, unsigned width, OperatorInfo& d) {
    switch (op.code) {
      case Code::Add:
        return createExecStepAdd(d, op.out, op.a, op.b);
      case Code::Sub:
        return createExecStepSub(d, op.out, op.a, op.b);
      case Code::Mult:
        return createExecStepMult(d, op.out, op.a, op.b);
      case Code::And:
        return createExecStepAnd2(d, op.out, op.a, op.b);
      case Code::Xor: {
        ExecStepNode* s = createExecStepXor(d, op.out);
        s->addInput(op.a);
        s->addInput(op.b);
        return s;
      }
      case Code::ShiftRight:
        return createExecStepShift(3, op.out, op.a);
      case Code::Reduce:
        return createExecStepReduce(width, op.out, op.a);
      case Code::Mask:
        // A mask keeps one bit less than the width, so its result is nonnegative and still fits as
        // a signed value. For width 32 the count is 31, matching 0x7FFFFFFF in nativeFixed.
        return createExecStepMask(width - 1, op.out, op.a);
      case Code::FAdd:
        return createExecStepFPAdd(d, op.out, op.a, op.b);
      case Code::FSub:
        return createExecStepFPSub(d, op.out, op.a, op.b);
      case Code::FMult:
        return createExecStepFPMult(d, op.out, op.a, op.b);
    }
    return nullptr;
  }
  void cycle(const std::vector<MPZ>& inputs, std::vector<MPZ>& outputs) {
    // Slot i of the input group is location i, and slot i of the output group is g.output(i). Both
    // vectors need at least eight elements, as they are indexed without a check.
    for (std::uint32_t i = 0; i < kInputs; ++i) model.write(in, i, inputs[i].value);
    model.executeSteps(in);
    model.executeSteps(out);
    for (std::uint32_t i = 0; i < kOutputs; ++i) model.read(out, i, outputs[i].value);
  }
  ExecutionModel model;
  InOutLocations* in;
  InOutLocations* out;
};

// The same operators on machine words, 32-bit reductions.
void nativeFixed(const Graph& g, std::vector<std::int64_t>& v) {
  // Locations 0 to 7 are never written here, so a repeated run computes the same values. Inputs
  // must be signed 32-bit values: the largest product is then (-2^31) * (-2^31) = 2^62, which fits
  // the word.
  for (const Op& op : g.ops) {
    const std::int64_t a = v[static_cast<std::size_t>(op.a)];
    const std::int64_t b = v[static_cast<std::size_t>(op.b)];
    std::int64_t& r = v[static_cast<std::size_t>(op.out)];
    switch (op.code) {
      case Code::Add:
        r = a + b;
        break;
      case Code::Sub:
        r = a - b;
        break;
      case Code::Mult:
        r = a * b;
        break;
      case Code::And:
        r = a & b;
        break;
      case Code::Xor:
        r = a ^ b;
        break;
      case Code::ShiftRight:
        r = a >> 3;
        break;
      case Code::Reduce:
        r = static_cast<std::int32_t>(static_cast<std::uint32_t>(a));
        break;
      case Code::Mask:
        r = a & 0x7FFFFFFF;
        break;
      default:
        break;
    }
  }
}

// The same operators on raw GMP integers.
void rawWide(const Graph& g, std::vector<MPZ>& v, unsigned width, MPZ& half) {
  for (const Op& op : g.ops) {
    mpz_srcptr a = v[static_cast<std::size_t>(op.a)].value;
    mpz_srcptr b = v[static_cast<std::size_t>(op.b)].value;
    mpz_ptr r = v[static_cast<std::size_t>(op.out)].value;
    switch (op.code) {
      case Code::Add:
        mpz_add(r, a, b);
        break;
      case Code::Sub:
        mpz_sub(r, a, b);
        break;
      case Code::Mult:
        mpz_mul(r, a, b);
        break;
      case Code::And:
        mpz_and(r, a, b);
        break;
      case Code::Xor:
        mpz_xor(r, a, b);
        break;
      case Code::ShiftRight:
        // Floor division matches the shift of a negative word: -9 gives -2, where truncation would
        // give -1.
        mpz_fdiv_q_2exp(r, a, 3);
        break;
      case Code::Reduce: {
        // Reads the low `width` bits as a signed number. With width 4, 13 has bit 3 set, its low
        // three bits are 5, and 5 - 8 = -3, so `half` must be 2^(width - 1). GMP treats negative
        // values as two's complement here, so they need no separate case.
        const bool negative = mpz_tstbit(a, width - 1) != 0;
        mpz_fdiv_r_2exp(r, a, width - 1);
        if (negative) mpz_sub(r, r, half.value);
        break;
      }
      case Code::Mask:
        mpz_fdiv_r_2exp(r, a, width - 1);
        break;
      default:
        break;
    }
  }
}

// Results below the smallest normal float become zero. Multiplying by 0.0f keeps the sign, which
// the comparison of bit patterns would notice; a NaN fails the test and passes through unchanged.
float flushed(float x) { return std::fabs(x) < 1.17549435e-38f ? x * 0.0f : x; }

void nativeFloat(const Graph& g, std::vector<float>& v) {
  for (const Op& op : g.ops) {
    const float a = v[static_cast<std::size_t>(op.a)];
    const float b = v[static_cast<std::size_t>(op.b)];
    float r = 0;
    switch (op.code) {
      case Code::FAdd:
        r = a + b;
        break;
      case Code::FSub:
        r = a - b;
        break;
      case Code::FMult:
        r = a * b;
        break;
      default:
        break;
    }
    v[static_cast<std::size_t>(op.out)] = flushed(r);
  }
}

std::uint32_t bitsOf(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

void BM_StepLoopFixed64(benchmark::State& state) {
  const Graph g = fixedGraph(1);
  Model m(g, 32);
  std::mt19937 random(2);
  std::vector<MPZ> inputs(kInputs);
  std::vector<MPZ> outputs(kOutputs);
  std::vector<std::int64_t> native(static_cast<std::size_t>(g.locations()), 0);
  for (int i = 0; i < kInputs; ++i) {
    native[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(random());
    mpz_set_si(inputs[static_cast<std::size_t>(i)].value,
               static_cast<long>(native[static_cast<std::size_t>(i)]));
  }
  m.cycle(inputs, outputs);
  nativeFixed(g, native);
  for (int i = 0; i < kOutputs; ++i)
    if (mpz_cmp_si(outputs[static_cast<std::size_t>(i)].value,
                   static_cast<long>(native[static_cast<std::size_t>(g.output(i))])) != 0)
      state.SkipWithError("model and native loop disagree");
  const Batch candidate = [&] {
    m.cycle(inputs, outputs);
    benchmark::DoNotOptimize(outputs.data());
  };
  const Batch floor = [&] {
    nativeFixed(g, native);
    // The timed loop never reads these results, so without the two calls the compiler could drop
    // stores and the loop would measure less work.
    benchmark::DoNotOptimize(native.data());
    benchmark::ClobberMemory();
  };
  sideBySide(state, candidate, {{"native", floor}}, kOperators);
  simbench::target(state, "native", 2.0);
}

void BM_StepLoopWide(benchmark::State& state) {
  const unsigned width = static_cast<unsigned>(state.range(0));
  const Graph g = fixedGraph(3);
  Model m(g, width);
  gmp_randstate_t rs;
  gmp_randinit_mt(rs);
  gmp_randseed_ui(rs, width);
  std::vector<MPZ> inputs(kInputs);
  std::vector<MPZ> outputs(kOutputs);
  std::vector<MPZ> raw(static_cast<std::size_t>(g.locations()));
  std::vector<std::int64_t> native(static_cast<std::size_t>(g.locations()), 0);
  MPZ half;
  mpz_setbit(half.value, width - 1);
  for (int i = 0; i < kInputs; ++i) {
    mpz_urandomb(inputs[static_cast<std::size_t>(i)].value, rs, width - 1);
    if (i % 2)
      mpz_neg(inputs[static_cast<std::size_t>(i)].value, inputs[static_cast<std::size_t>(i)].value);
    mpz_set(raw[static_cast<std::size_t>(i)].value, inputs[static_cast<std::size_t>(i)].value);
    // The native loop gets the low 32 bits, which keeps its products within a word. Its results
    // differ from the wide ones and are not compared; it serves as a time reference alone.
    native[static_cast<std::size_t>(i)] =
        static_cast<std::int32_t>(mpz_get_si(inputs[static_cast<std::size_t>(i)].value));
  }
  gmp_randclear(rs);
  // Room for every intermediate value, as a running model's storage has.
  m.cycle(inputs, outputs);
  rawWide(g, raw, width, half);
  for (int i = 0; i < kOutputs; ++i)
    if (mpz_cmp(outputs[static_cast<std::size_t>(i)].value,
                raw[static_cast<std::size_t>(g.output(i))].value) != 0)
      state.SkipWithError("model and raw GMP loop disagree");
  const Batch candidate = [&] {
    m.cycle(inputs, outputs);
    benchmark::DoNotOptimize(outputs.data());
  };
  const Batch gmp = [&] {
    rawWide(g, raw, width, half);
    benchmark::ClobberMemory();
  };
  const Batch floor = [&] {
    nativeFixed(g, native);
    benchmark::DoNotOptimize(native.data());
    benchmark::ClobberMemory();
  };
  sideBySide(state, candidate, {{"mpz", gmp}, {"native", floor}}, kOperators);
}

// The model carries floats as bit patterns held in integers, so inputs go in through bitsOf and
// outputs are compared as patterns.
void BM_StepLoopFloat(benchmark::State& state) {
  const Graph g = floatGraph(4);
  Model m(g, 32);
  std::mt19937 random(5);
  std::uniform_real_distribution<float> range(0.5f, 2.0f);
  std::vector<MPZ> inputs(kInputs);
  std::vector<MPZ> outputs(kOutputs);
  std::vector<float> native(static_cast<std::size_t>(g.locations()), 0.0f);
  for (int i = 0; i < kInputs; ++i) {
    native[static_cast<std::size_t>(i)] = range(random);
    mpz_set_ui(inputs[static_cast<std::size_t>(i)].value,
               bitsOf(native[static_cast<std::size_t>(i)]));
  }
  m.cycle(inputs, outputs);
  nativeFloat(g, native);
  for (int i = 0; i < kOutputs; ++i) {
    const float expected = native[static_cast<std::size_t>(g.output(i))];
    // Chained operations can overflow to infinity, and infinity minus infinity gives NaN. A NaN
    // has many bit patterns, so such outputs are left out; the others must match to the bit.
    if (!std::isnan(expected) &&
        mpz_get_ui(outputs[static_cast<std::size_t>(i)].value) != bitsOf(expected))
      state.SkipWithError("model and native loop disagree");
  }
  const Batch candidate = [&] {
    m.cycle(inputs, outputs);
    benchmark::DoNotOptimize(outputs.data());
  };
  const Batch floor = [&] {
    nativeFloat(g, native);
    benchmark::DoNotOptimize(native.data());
    benchmark::ClobberMemory();
  };
  sideBySide(state, candidate, {{"native", floor}}, kOperators);
  simbench::target(state, "native", 3.0);
}

}  // namespace

BENCHMARK(BM_StepLoopFixed64)->UseManualTime()->Repetitions(simbench::kVerdictRepetitions);
BENCHMARK(BM_StepLoopWide)->Arg(128)->Arg(256)->Arg(1024)->UseManualTime();
BENCHMARK(BM_StepLoopFloat)->UseManualTime()->Repetitions(simbench::kVerdictRepetitions);
