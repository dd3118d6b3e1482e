// The primitive S-function's step on ports of five types: a delay of one
// step on a port of eight elements, run for 10^6 fixed steps of the
// harness (the source, the delay's outputs and update, a sink). Each
// element is read from its port into a wide value, kept in the delay line
// and written back, so the figure is the cost of the port conversions and
// the work per element.
//
// Beside it, in the same run, the same elements moved by plain loops: int64
// values copied with memcpy (the floor of any port copy), and GMP's
// mpz_import and mpz_export of the element's 32-bit words (the raw cost of
// exact wide values). Allocations are counted over the timed steps; the
// step is meant to allocate nothing.
//
// Counters: ns_per_element (whole harness step per element), ns_memcpy and
// ns_mpz_import_export (per element), allocations_per_step.
#include "slhost/model.h"

#include <mexhost/host.hpp>

#include <benchmark/benchmark.h>

#include <gmp.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Every allocation of the process, counted (glibc's allocator underneath;
// sanitizer builds keep their own allocator and count nothing).
#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
}
namespace {
std::atomic<long long> gAllocations{0};
}
extern "C" void* malloc(size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
long long allocations() { return gAllocations.load(std::memory_order_relaxed); }
#else
long long allocations() { return -1; }
#endif

namespace {

constexpr int kElements = 8;
constexpr long kSteps = 1000000;

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct PortType {
    const char* label;
    const char* source;  // the Stimulus settings of the type
    int bits;            // of one element's stored word
};

const PortType kTypes[] = {
    {"fix16", "OutType='sfix16_En8' Stored=[1 -2 3 -4 5 -6 7 -8]", 16},
    {"fix64", "OutType='sfix64_En20' Stored=[1 -2 3 -4 5 -6 7 -8]", 64},
    {"fix200", "OutType='wsfix200_En10' TypeBytes=28 Stored=[1 -2 3 -4 5 -6 7 -8]", 200},
    {"single", "OutType='single' Values=[1 -2 3 -4 5 -6 7 -8]", 32},
    {"float35", "OutType='float35_m26' TypeBytes=8 Stored=[1 2 3 4 5 6 7 8]", 35},
};

std::string delayModel(const PortType& type) {
    return "model top FixedStep=1 StopTime=1e12\n"
           "block top/S Stimulus Dims=[" +
           std::to_string(kElements) + "] " + type.source +
           "\nblock top/D S-Function FunctionName='primsim' flexible='off' "
           "Parameters={'SampleDelay',1,1,4,'','','','','','',1}\n"
           "block top/T Terminator\nline top/S:1 -> top/D:1\nline top/D:1 -> top/T:1\n";
}

// The plain loops over the same number of element moves.
double memcpyLoop(long steps) {
    std::vector<std::int64_t> in(kElements, 5), line(kElements), out(kElements);
    const auto t0 = Clock::now();
    for (long s = 0; s < steps; ++s) {
        std::memcpy(out.data(), line.data(), sizeof(std::int64_t) * kElements);
        std::memcpy(line.data(), in.data(), sizeof(std::int64_t) * kElements);
        in[s % kElements] ^= out[(s + 1) % kElements];
        benchmark::DoNotOptimize(out.data());
    }
    return seconds(t0);
}

double mpzLoop(long steps, int bits) {
    const int words = (bits + 31) / 32;
    std::vector<std::uint32_t> in(static_cast<std::size_t>(words * kElements), 0x5A5A5A5Au), out(in.size());
    std::vector<mpz_t> values(kElements);
    for (auto& v : values) mpz_init2(v, static_cast<mp_bitcnt_t>(bits + 64));
    const auto t0 = Clock::now();
    for (long s = 0; s < steps; ++s)
        for (int e = 0; e < kElements; ++e) {
            mpz_import(values[e], static_cast<std::size_t>(words), -1, 4, 0, 0,
                       &in[static_cast<std::size_t>(e * words)]);
            mpz_export(&out[static_cast<std::size_t>(e * words)], nullptr, -1, 4, 0, 0, values[e]);
        }
    const double t = seconds(t0);
    benchmark::DoNotOptimize(out.data());
    for (auto& v : values) mpz_clear(v);
    return t;
}

void BM_PrimsimDelayStep(benchmark::State& state) {
    const PortType& type = kTypes[state.range(0)];
    state.SetLabel(type.label);
    mexhost::Host host;
    slhost::Options options;
    options.sfunctionPath = {PRIMSIM_DIR};
    const auto model = slhost::parseModel(host, delayModel(type), options);
    double stepping = 0, copies = 0, mpz = 0;
    long long allocated = 0;
    for (auto _ : state) {
        model->compile();
        model->start();
        for (int warm = 0; warm < 10; ++warm) model->step();  // values grow to their widths
        const long long before = allocations();
        const auto t0 = Clock::now();
        for (long s = 0; s < kSteps; ++s) model->step();
        const double t = seconds(t0);
        allocated += allocations() - before;
        model->terminate();
        stepping += t;
        copies += memcpyLoop(kSteps);
        mpz += mpzLoop(kSteps, type.bits);
        state.SetIterationTime(t);
    }
    const double elements = double(state.iterations()) * kSteps * kElements;
    state.counters["ns_per_element"] = 1e9 * stepping / elements;
    state.counters["ns_memcpy"] = 1e9 * copies / elements;
    state.counters["ns_mpz_import_export"] = 1e9 * mpz / elements;
    state.counters["allocations_per_step"] = double(allocated) / (double(state.iterations()) * kSteps);
}

BENCHMARK(BM_PrimsimDelayStep)->DenseRange(0, 4)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
