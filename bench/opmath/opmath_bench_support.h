// What the operator library's benchmarks share: standard output closed
// while a generator writes its trace, a generator's unit made and run (and
// timed beside a reference), the host's floating-point patterns, and the
// layer's own cost per cell, a chain of adder cells built and elaborated.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "unitcore/cells.h"
#include "unitcore/generator.h"
#include "unitcore/model.h"
#include "unitcore/modeloptions.h"
#include "unitcore/signal.h"

namespace opmathbench {

// Standard output closed while the generator writes its trace.
class QuietStdout {
public:
    QuietStdout() : mSaved(dup(1)) {
        std::fflush(stdout);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        dup2(mSaved, 1);
        close(mSaved);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int mSaved;
};

// A generator's unit in its own model, its ports typed, decomposed.
struct Unit {
    CModelOptions options{true};
    CModel model{&options, "bench"};
    std::vector<CNet*> inputs;
    CNet* output = nullptr;

    int cells() const { return static_cast<int>(model.getUnits().size()); }
    unsigned long run(const std::vector<unsigned long>& in) {
        simulation::MPZ v;
        for (std::size_t i = 0; i < in.size(); ++i) {
            mpz_set_ui(v, in[i]);
            model.setNetValue(inputs[i], v);
        }
        model.Execute();
        model.getNetValue(output, v);
        return mpz_get_ui(v);
    }
};

// `generator` with `ieee` IEEE (wE, wF) inputs, then one-bit inputs up to
// `inputs`, and an IEEE output; `configure` sets the model's options first.
inline std::unique_ptr<Unit> makeUnit(DecomposeMathFunc* generator, int wE, int wF, int ieee, int inputs,
                                      const std::function<void(CModelOptions&)>& configure = nullptr) {
    QuietStdout quiet;
    auto u = std::make_unique<Unit>();
    if (configure) configure(u->options);
    for (int i = 0; i < inputs; ++i) u->inputs.push_back(new CNet(&u->model));
    u->output = new CNet(&u->model);
    auto* unit = new CMathFunc(&u->model, "u", generator, true);
    unit->Connect({u->output}, u->inputs, nullptr);
    for (int i = 0; i < inputs; ++i) {
        if (i < ieee)
            unit->getInPort(i).setIEEE(wE, wF);
        else
            unit->getInPort(i).setFixedPoint(false, 1, 0);
    }
    unit->getOutPort(0).setIEEE(wE, wF);
    unit->PropagateClocksAndWidths(nullptr);
    u->model.Reset();
    return u;
}

// The unit run on every input set, timed beside `reference` (named
// `name`), with its cell count.
inline void executeBeside(benchmark::State& state, Unit& u, const std::vector<std::vector<unsigned long>>& inputs,
                          const std::string& name, const std::function<void()>& reference) {
    simbench::sideBySide(
        state,
        [&] {
            for (const std::vector<unsigned long>& in : inputs) u.run(in);
        },
        {{name, reference}}, static_cast<std::int64_t>(inputs.size()));
    state.counters["cells"] = u.cells();
}

// The host's patterns of single and double precision values.
inline unsigned long bitsOf(double v) {
    unsigned long b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
inline unsigned long bitsOf(float v) {
    unsigned int b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
inline double doubleOf(unsigned long b) {
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}
inline float floatOf(unsigned long bits) {
    const unsigned int b = static_cast<unsigned int>(bits);
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// A chain of `cells` 32-bit adder cells, elaborated.
inline void adderChain(int cells) {
    CModelOptions options(true);
    CModel model(&options, "chain");
    CNet* a = (new Signal(Unsigned(32), new CNet(&model), "a", ""))->net();
    CNet* b = a;
    for (int i = 0; i < cells; ++i) {
        CNet* s =
            (new CCell(&model, "add", unitcore::CellKind::Add, unitcore::CellParams(), {a, b}, Unsigned(32), nullptr))
                ->getOutput();
        b = a;
        a = s;
    }
    model.Reset();
}

}  // namespace opmathbench
