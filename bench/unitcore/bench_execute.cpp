// Throughput of CModel::Execute on a netlist of 10^4 primitive cells,
// reported as cell evaluations per second, beside the same arithmetic
// written as a plain loop over native words. Each stage of the netlist is
// five cells on 64-bit values (an adder, an exclusive or with a constant, a
// slice, a comparison and a multiplexer) fed by the two stages before it.
// The wide variant runs the same stages on 130-bit values, which go through
// GMP integers, beside the same stages written on raw GMP integers. Each
// benchmark first checks that the netlist and its reference agree. The
// targets are printed beside the ratios: at most 10 times the native loop
// at 64 bits, at most 3 times raw GMP at 130 bits.
//
// Execute runs the execution model the netlist compiles to; the last
// benchmark gives the cycles per second of that execution model driven as
// the engine's hosts drive it (group writes, steps, group reads) beside
// Execute on the same netlist through its boundary units' buffers.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include <simulation/execution_model.h>
#include "bench_support.h"

#include "unitcore/boundary.h"
#include "unitcore/cells.h"
#include "unitcore/model.h"
#include "unitcore/modeloptions.h"
#include "unitcore/signal.h"

using simbench::sideBySide;
using unitcore::CellKind;
using unitcore::CellParams;
using unitcore::CompareOp;

namespace {

constexpr int kStages = 2000;  // five cells each
constexpr int kConstants = 16;
constexpr int kShift = 7;

struct Netlist {
    CModelOptions options{true};
    CModel model{&options, "bench"};
    std::vector<CNet*> values;  // stage outputs, the two inputs first
    int cells = 0;

    CNet* cell(CellKind kind, CellParams params, const std::vector<CNet*>& in_, int width) {
        ++cells;
        return (new CCell(&model, "c" + std::to_string(cells), kind, std::move(params), in_, Unsigned(width), nullptr))
            ->getOutput();
    }

    CGPIn* in = nullptr;
    CGPOut* out = nullptr;

    // With `boundary`, a general-purpose unit drives the two inputs and
    // another reads the last stage.
    Netlist(int width, const std::vector<std::uint64_t>& constants, bool boundary = false) {
        if (boundary) in = new CGPIn(&model, "in", {{"x", 0}, {"y", 1}});
        for (int i = 0; i < 2; ++i) {
            auto* net = new CNet(&model);
            if (in) in->getOutPort(i).connect(net);
            values.push_back((new Signal(Unsigned(width), net, "in", ""))->net());
        }
        std::vector<CNet*> cs;
        for (std::uint64_t c : constants) {
            CellParams p;
            mpz_set_ui(p.entries.emplace_back(), c);
            cs.push_back(
                (new CCell(&model, "k", CellKind::Const, std::move(p), {}, Unsigned(width), nullptr))->getOutput());
        }
        for (int k = 0; k < kStages; ++k) {
            CNet* a = values[values.size() - 1];
            CNet* b = values[values.size() - 2];
            CNet* s = cell(CellKind::Add, CellParams(), {a, b}, width);
            CNet* t = cell(CellKind::Xor, CellParams(), {s, cs[static_cast<size_t>(k % kConstants)]}, width);
            CellParams slice;
            slice.low = kShift;
            CNet* u = cell(CellKind::Slice, std::move(slice), {t}, width);
            CellParams less;
            less.compare = CompareOp::LT;
            CNet* m = cell(CellKind::Compare, std::move(less), {u, a}, 1);
            values.push_back(cell(CellKind::Mux, CellParams(), {m, u, s}, width));
        }
        if (boundary) {
            out = new CGPOut(&model, "out", {{"z", 0}});
            out->getInPort(0).connect(values.back());
        }
        model.Reset();
    }
};

// The same stages on native words.
std::uint64_t nativeStages(std::uint64_t x, std::uint64_t y, const std::vector<std::uint64_t>& constants) {
    std::uint64_t b = x, a = y;
    for (int k = 0; k < kStages; ++k) {
        const std::uint64_t s = a + b;
        const std::uint64_t u = (s ^ constants[static_cast<size_t>(k % kConstants)]) >> kShift;
        b = a;
        a = u < b ? s : u;
    }
    return a;
}

// The same stages on GMP integers of `width` bits.
struct GmpStages {
    int width;
    std::vector<simulation::MPZ> constants;
    simulation::MPZ a, b, s, u;

    GmpStages(int w, const std::vector<std::uint64_t>& words) : width(w), constants(words.size()) {
        for (size_t i = 0; i < words.size(); ++i) mpz_set_ui(constants[i], words[i]);
        for (mpz_ptr v : {a.value, b.value, s.value, u.value}) mpz_realloc2(v, static_cast<mp_bitcnt_t>(w + 64));
    }
    mpz_srcptr run(std::uint64_t x, std::uint64_t y) {
        mpz_set_ui(b, x);
        mpz_set_ui(a, y);
        for (int k = 0; k < kStages; ++k) {
            mpz_add(s, a, b);
            mpz_fdiv_r_2exp(s, s, static_cast<mp_bitcnt_t>(width));
            mpz_xor(u, s, constants[static_cast<size_t>(k % kConstants)]);
            mpz_fdiv_q_2exp(u, u, kShift);
            mpz_swap(a, b);  // b takes the old a
            if (mpz_cmp(u, b) < 0)
                mpz_set(a, s);
            else
                mpz_set(a, u);
        }
        return a;
    }
};

std::vector<std::uint64_t> randomConstants() {
    std::mt19937_64 random(11);
    std::vector<std::uint64_t> constants;
    for (int i = 0; i < kConstants; ++i) constants.push_back(random());
    return constants;
}

void setInputs(Netlist& n, std::uint64_t x, std::uint64_t y) {
    simulation::MPZ v;
    mpz_set_ui(v, x);
    n.model.setNetValue(n.values[0], v);
    mpz_set_ui(v, y);
    n.model.setNetValue(n.values[1], v);
}

void BM_Execute64(benchmark::State& state) {
    const std::vector<std::uint64_t> constants = randomConstants();
    Netlist n(64, constants);
    setInputs(n, 0x123456789abcdefULL, 0xfedcba987654321ULL);
    n.model.Execute();
    simulation::MPZ got;
    n.model.getNetValue(n.values.back(), got);
    if (mpz_get_ui(got) != nativeStages(0x123456789abcdefULL, 0xfedcba987654321ULL, constants))
        throw std::runtime_error("the netlist and the native loop disagree");

    volatile std::uint64_t sink = 0;
    sideBySide(
        state, [&] { n.model.Execute(); },
        {{"native", [&] { sink = nativeStages(sink + 1, 0xfedcba987654321ULL, constants); }}}, n.cells);
    simbench::target(state, "native", 10);
}

void BM_Execute130(benchmark::State& state) {
    Netlist n(130, randomConstants());
    GmpStages gmp(130, randomConstants());
    setInputs(n, 0x123456789abcdefULL, 0xfedcba987654321ULL);
    n.model.Execute();
    simulation::MPZ got;
    n.model.getNetValue(n.values.back(), got);
    if (mpz_cmp(got, gmp.run(0x123456789abcdefULL, 0xfedcba987654321ULL)) != 0)
        throw std::runtime_error("the netlist and the GMP loop disagree");

    sideBySide(
        state, [&] { n.model.Execute(); }, {{"mpz", [&] { gmp.run(0x123456789abcdefULL, 0xfedcba987654321ULL); }}},
        n.cells);
    simbench::target(state, "mpz", 3);
}

// One cycle per run: the execution model on a page of a host's instance
// beside Execute on the model's own page.
void BM_EngineCyclesBesideExecute(benchmark::State& state) {
    const std::vector<std::uint64_t> constants = randomConstants();
    Netlist n(64, constants, true);
    std::int64_t inputs[2] = {0x123456789abcdef, 0xfedcba987654321}, result = 0;
    n.in->SetValuePtr(inputs);
    n.out->SetValuePtr(&result);

    simulation::ExecutionModel* engine = n.model.getExecutionModel();
    const int label = simulation::ExecutionModel::getUniqueSimLabel();
    simulation::InOutLocations* in = engine->getInOut("in");
    simulation::InOutLocations* out = engine->getInOut("out");
    simulation::MPZ x, y, z;
    mpz_set_si(x.value, inputs[0]);
    mpz_set_si(y.value, inputs[1]);
    const auto hostCycle = [&] {
        engine->initStorage("host", label);
        engine->write(in, 0, x.value);
        engine->write(in, 1, y.value);
        engine->executeSteps(in);
        engine->executeSteps(out);
        engine->read(out, 0, z.value);
    };
    hostCycle();
    n.model.Execute();
    if (mpz_get_ui(z.value) != static_cast<std::uint64_t>(result) ||
        static_cast<std::uint64_t>(result) != nativeStages(0x123456789abcdefULL, 0xfedcba987654321ULL, constants))
        throw std::runtime_error("the host, Execute and the native loop disagree");

    sideBySide(state, hostCycle, {{"execute", [&] { n.model.Execute(); }}}, 1);
}

}  // namespace

BENCHMARK(BM_Execute64)->UseManualTime()->Repetitions(simbench::kVerdictRepetitions);
BENCHMARK(BM_Execute130)->UseManualTime()->Repetitions(simbench::kVerdictRepetitions);
BENCHMARK(BM_EngineCyclesBesideExecute)->UseManualTime();
