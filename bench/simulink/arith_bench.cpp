// The arithmetic primitives' output step per element, beside the raw
// arithmetic it performs.
//
// BM_ArithBlock: a block of width 1, 64 or 1024 between a stimulus and a
// terminator, stepped by the harness; the same model without the block is
// stepped as well and its time taken off, so the figure is the block's
// callbacks (reading its input ports into wide values, the delegate's
// element loop, writing its output port) per output element. Beside it, in
// the same run, the raw loop of the operation on values already in place:
// native int64, float, double or complex float arithmetic, mpz_add and
// mpz_mul at 200 bits, mpfr_add and mpfr_sinpi at the float precision's 27
// bits. The 200-bit stimulus holds operands of 199 bits, as the mpz loops
// do, so that both do the same arithmetic.
//
// BM_PiXFunctor: the sine of pi * x functor alone on MPFR values of 27 bits
// (the general path: operands with a fraction) beside mpfr_sinpi on the same
// operands; the results are checked to agree.
//
// Counters: ns_per_element (block, baseline taken off), ns_raw (the raw
// loop per element), ratio_vs_raw (the two) with its target of 3 for the
// wide fixed-point and MPFR kinds at 64 elements and more, and for the
// functor ns_functor, ns_mpfr_sinpi and ratio.
#include "slhost/model.h"

#include <mexhost/host.hpp>

#include <simulation/amath_dataimpl.h>
#include <simulation/execution_ops.h>

#include "functors/trig.h"

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <gmp.h>
#include <mpfr.h>

#include <chrono>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

enum class Raw { kInt, kIntMul, kFloat, kDoubleMul, kComplexMul, kMpzAdd, kMpzMul, kMpfrAdd, kMpfrSinPi };

struct Case {
    const char* label;
    const char* type;  // the stimulus type settings
    bool complex;
    const char* primitive;
    int inputs;
    Raw raw;
};

const Case kCases[] = {
    {"fix16 add", "OutType='sfix16_En8'", false, "Add", 2, Raw::kInt},
    {"fix16 mult", "OutType='sfix16_En8'", false, "Mult", 2, Raw::kIntMul},
    {"fix200 add", "OutType='wsfix200_En10' TypeBytes=28", false, "Add", 2, Raw::kMpzAdd},
    {"fix200 mult", "OutType='wsfix200_En10' TypeBytes=28", false, "Mult", 2, Raw::kMpzMul},
    {"single add", "OutType='single'", false, "Add", 2, Raw::kFloat},
    {"double mult", "OutType='double'", false, "Mult", 2, Raw::kDoubleMul},
    {"float35_m26 add", "OutType='float35_m26' TypeBytes=8", false, "Add", 2, Raw::kMpfrAdd},
    {"float35_m26 sinpi", "OutType='float35_m26' TypeBytes=8", false, "SinPi", 1, Raw::kMpfrSinPi},
    {"complex single mult", "OutType='single' Complex=true", true, "Mult", 2, Raw::kComplexMul},
};

const int kWidths[] = {1, 64, 1024};
constexpr double kElementsPerRun = 4e5;

// Random operands of 199 bits, the raw mpz loops' operands.
class WideOperands {
public:
    WideOperands() {
        gmp_randinit_default(mState);
        mpz_init(mValue);
    }
    ~WideOperands() {
        mpz_clear(mValue);
        gmp_randclear(mState);
    }
    WideOperands(const WideOperands&) = delete;
    WideOperands& operator=(const WideOperands&) = delete;

    // The next operand in decimal.
    std::string next() {
        mpz_urandomb(mValue, mState, 199);
        std::string text(mpz_sizeinbase(mValue, 10) + 2, '\0');
        mpz_get_str(&text[0], 10, mValue);
        text.resize(std::strlen(text.c_str()));
        return text;
    }

private:
    gmp_randstate_t mState;
    mpz_t mValue;
};

bool wideCase(const Case& c) { return c.raw == Raw::kMpzAdd || c.raw == Raw::kMpzMul; }

// One sample of the stimulus: stored integers (a cell of decimal texts for
// 200 bits), singles' values or packed float precision words, depending on
// the type.
std::string sample(const Case& c, int width, std::mt19937_64& random, WideOperands& wide) {
    const std::string type = c.type;
    std::string row;
    for (int e = 0; e < width; ++e) {
        if (e) row += wideCase(c) ? "," : " ";
        if (wideCase(c)) {
            row += "'" + wide.next() + "'";
        } else if (type.find("float35") != std::string::npos) {
            // 1 + f, f a fraction of 26 bits: exponent field 127.
            row += std::to_string((std::int64_t(127) << 26) | static_cast<std::int64_t>(random() % (1u << 26)));
        } else if (type.find("single") != std::string::npos || type.find("double") != std::string::npos) {
            row += std::to_string(1 + static_cast<int>(random() % 1000)) + "/1024";
            if (c.complex) row += "+" + std::to_string(static_cast<int>(random() % 8)) + "i";
        } else {
            row += std::to_string(static_cast<int>(random() % 30000) - 15000);
        }
    }
    return row;
}

std::string model(const Case& c, int width, bool withBlock) {
    std::mt19937_64 random(7);
    WideOperands wide;
    const std::string type = c.type;
    const bool values = type.find("single") != std::string::npos || type.find("double") != std::string::npos;
    std::string text = "model top FixedStep=1 StopTime=1e12\n";
    for (int k = 1; k <= c.inputs; ++k) {
        const std::string n = std::to_string(k);
        const std::string row = sample(c, width, random, wide);
        const std::string data =
            wideCase(c) ? " Stored={" + row + "}" : std::string(values ? " Values=[" : " Stored=[") + row + "]";
        text += "block top/S" + n + " Stimulus Dims=[" + std::to_string(width) + "] " + type + data + "\n";
        // The baseline ends every stimulus in a terminator, the block's model
        // only the block.
        if (!withBlock) text += "block top/T" + n + " Terminator\nline top/S" + n + ":1 -> top/T" + n + ":1\n";
    }
    if (!withBlock) return text;
    text += "block top/P S-Function FunctionName='primsim' Parameters={'" + std::string(c.primitive) + "'," +
            std::to_string(c.inputs) +
            ",1,4,'','','','','','',[]}\nblock top/T1 Terminator\nline top/P:1 -> top/T1:1\n";
    for (int k = 1; k <= c.inputs; ++k)
        text += "line top/S" + std::to_string(k) + ":1 -> top/P:" + std::to_string(k) + "\n";
    return text;
}

// The seconds of `steps` steps of the model.
double stepping(mexhost::Host& host, const std::string& text, long steps) {
    slhost::Options options;
    options.sfunctionPath = {PRIMSIM_DIR};
    const auto m = slhost::parseModel(host, text, options);
    m->compile();
    m->start();
    for (int warm = 0; warm < 10; ++warm) m->step();
    const auto t0 = Clock::now();
    for (long s = 0; s < steps; ++s) m->step();
    const double t = seconds(t0);
    m->terminate();
    return t;
}

template <class T, class Op>
double nativeLoop(long count, int width, Op op) {
    std::vector<T> a(static_cast<std::size_t>(width), T(3)), b(a.size(), T(5)), r(a.size());
    const long steps = count / width;
    const auto t0 = Clock::now();
    for (long s = 0; s < steps; ++s) {
        for (int e = 0; e < width; ++e) r[e] = op(a[e], b[e]);
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
    }
    return seconds(t0);
}

double mpzLoop(long count, int width, bool multiply) {
    std::vector<mpz_t> a(static_cast<std::size_t>(width)), b(a.size()), r(a.size());
    gmp_randstate_t state;
    gmp_randinit_default(state);
    for (std::size_t e = 0; e < a.size(); ++e) {
        mpz_inits(a[e], b[e], r[e], nullptr);
        mpz_urandomb(a[e], state, 199);
        mpz_urandomb(b[e], state, 199);
        mpz_mul(r[e], a[e], b[e]);  // room for the result
    }
    const long steps = count / width;
    const auto t0 = Clock::now();
    for (long s = 0; s < steps; ++s)
        for (std::size_t e = 0; e < a.size(); ++e) {
            if (multiply)
                mpz_mul(r[e], a[e], b[e]);
            else
                mpz_add(r[e], a[e], b[e]);
        }
    const double t = seconds(t0);
    for (std::size_t e = 0; e < a.size(); ++e) mpz_clears(a[e], b[e], r[e], nullptr);
    gmp_randclear(state);
    return t;
}

double mpfrLoop(long count, int width, bool sinpi) {
    std::vector<mpfr_t> a(static_cast<std::size_t>(width)), b(a.size()), r(a.size());
    std::mt19937_64 random(3);
    for (std::size_t e = 0; e < a.size(); ++e) {
        mpfr_inits2(27, a[e], b[e], r[e], static_cast<mpfr_ptr>(nullptr));
        mpfr_set_d(a[e], 1 + std::ldexp(static_cast<double>(random() % (1u << 26)), -26), MPFR_RNDN);
        mpfr_set_d(b[e], 1 + std::ldexp(static_cast<double>(random() % (1u << 26)), -26), MPFR_RNDN);
    }
    const long steps = count / width;
    const auto t0 = Clock::now();
    for (long s = 0; s < steps; ++s)
        for (std::size_t e = 0; e < a.size(); ++e) {
            if (sinpi)
                mpfr_sinpi(r[e], a[e], MPFR_RNDN);
            else
                mpfr_add(r[e], a[e], b[e], MPFR_RNDN);
        }
    const double t = seconds(t0);
    for (std::size_t e = 0; e < a.size(); ++e) mpfr_clears(a[e], b[e], r[e], static_cast<mpfr_ptr>(nullptr));
    return t;
}

double rawLoop(Raw raw, long count, int width) {
    switch (raw) {
        case Raw::kInt:
            return nativeLoop<std::int64_t>(count, width, [](std::int64_t x, std::int64_t y) { return x + y; });
        case Raw::kIntMul:
            return nativeLoop<std::int64_t>(count, width, [](std::int64_t x, std::int64_t y) { return x * y; });
        case Raw::kFloat:
            return nativeLoop<float>(count, width, [](float x, float y) { return x + y; });
        case Raw::kDoubleMul:
            return nativeLoop<double>(count, width, [](double x, double y) { return x * y; });
        case Raw::kComplexMul:
            return nativeLoop<std::complex<float>>(count, width,
                                                   [](std::complex<float> x, std::complex<float> y) { return x * y; });
        case Raw::kMpzAdd:
            return mpzLoop(count, width, false);
        case Raw::kMpzMul:
            return mpzLoop(count, width, true);
        case Raw::kMpfrAdd:
            return mpfrLoop(count, width, false);
        case Raw::kMpfrSinPi:
            return mpfrLoop(count, width, true);
    }
    return 0;
}

// The wide fixed-point and MPFR kinds stay within 3 times their raw loops
// from 64 elements up; the native kinds, against loops the compiler
// vectorises, are reported without a target.
bool heldToTarget(const Case& c, int width) {
    const bool wide =
        c.raw == Raw::kMpzAdd || c.raw == Raw::kMpzMul || c.raw == Raw::kMpfrAdd || c.raw == Raw::kMpfrSinPi;
    return wide && width >= 64;
}

void BM_ArithBlock(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    const int width = kWidths[state.range(1)];
    state.SetLabel(std::string(c.label) + " width " + std::to_string(width));
    mexhost::Host host;
    const long steps = static_cast<long>(kElementsPerRun / width);
    const long count = steps * width;
    double block = 0, raw = 0;
    for (auto _ : state) {
        const double with = stepping(host, model(c, width, true), steps);
        const double without = stepping(host, model(c, width, false), steps);
        block += with - without;
        raw += rawLoop(c.raw, count, width);
        state.SetIterationTime(with);
    }
    const double elements = double(state.iterations()) * double(count);
    state.counters["ns_per_element"] = 1e9 * block / elements;
    state.counters["ns_raw"] = 1e9 * raw / elements;
    state.counters["ratio_vs_raw"] = block / raw;
    if (heldToTarget(c, width)) state.counters["target_vs_raw"] = 3;
}

BENCHMARK(BM_ArithBlock)
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(std::size(kCases)) - 1, 1), {0, 1, 2}})
    ->Iterations(1)
    ->Repetitions(simbench::kVerdictRepetitions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_PiXFunctor(benchmark::State& state) {
    const simulation::VarFloatType format("float35_m26", 8, 26, true);
    const simulation::VarFloatType reference("floatSilver", 23, 1000, false);
    simulation::OperatorInfo d;
    d.m_outTypes = {&format, &reference};
    PSinPiX<simulation::VarFloatRef> f(d);
    constexpr int kValues = 1024;
    constexpr long kRounds = 300;
    std::vector<simulation::VarFloatRef> x(kValues, simulation::VarFloatRef(&format));
    std::vector<simulation::MPFR> operands;
    std::mt19937_64 random(5);
    for (int k = 0; k < kValues; ++k) {
        operands.emplace_back(27);
        mpfr_set_d(operands.back().value, 1 + std::ldexp(static_cast<double>(random() % (1u << 26)), -26), MPFR_RNDN);
    }
    for (int k = 0; k < kValues; ++k) x[static_cast<std::size_t>(k)].bind(&operands[static_cast<std::size_t>(k)]);
    simulation::VarFloatRef r(&format);
    simulation::MPFR expected(27);
    double functor = 0, sinpi = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (long n = 0; n < kRounds; ++n)
            for (auto& v : x) f.apply1Op(r, v);
        functor += seconds(t0);
        t0 = Clock::now();
        for (long n = 0; n < kRounds; ++n)
            for (auto& v : operands) mpfr_sinpi(expected.value, v.value, MPFR_RNDN);
        sinpi += seconds(t0);
        state.SetIterationTime(functor);
    }
    for (int k = 0; k < kValues; ++k) {
        f.apply1Op(r, x[static_cast<std::size_t>(k)]);
        mpfr_sinpi(expected.value, operands[static_cast<std::size_t>(k)].value, MPFR_RNDN);
        if (!mpfr_equal_p(r.getRef(), expected.value)) throw std::logic_error("sin(pi x) differs from mpfr_sinpi");
    }
    const double calls = double(state.iterations()) * kRounds * kValues;
    state.counters["ns_functor"] = 1e9 * functor / calls;
    state.counters["ns_mpfr_sinpi"] = 1e9 * sinpi / calls;
    state.counters["ratio"] = functor / sinpi;
}

BENCHMARK(BM_PiXFunctor)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
