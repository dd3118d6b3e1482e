// Cost of the design graph and its XML at 10^4 and 10^5 blocks. Designs are
// chains of blocks spread over 10 models, each block typed, with two number
// parameters, one output wire and one connected input.
//
// Counters: ns_per_block for every step; for the XML read ratio_vs_dom
// against the XML library's bare DOM parse of the same file (the floor,
// with its target target_vs_dom) and ratio_vs_xmllint against `xmllint
// --noout`, all timed side by side; and
// growth_per_block, the time per block at 10^5 over that at 10^4 (1.0 is
// linear growth).
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <spawn.h>
#include <sys/wait.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <testsupport/tempdir.h>

#include "fsdk/design.h"
#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"
#include "fsdk/xmlservices.h"

using namespace fsdk;
namespace xc = XERCES_CPP_NAMESPACE;

namespace {

using Clock = std::chrono::steady_clock;
// Block counts should be multiples of this, because buildDesign divides by it with truncation
// while the counters divide by the full count.
constexpr int kModels = 10;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Keys and the type are looked up once, before the loops, so the cost per block is that of
// creating blocks, parameters and wires. Block names restart at 0 in each model. The values cycle
// through small ranges: block 100 gets gain 100 % 97 = 3 and width 16 + 100 % 8 = 20.
std::unique_ptr<Design> buildDesign(Context* ctx, int blocks) {
    std::unique_ptr<Design> design(new Design(ctx));
    const PureValueRef in = StringValue::get("in", ctx);
    const PureValueRef gain = StringValue::get("gain", ctx);
    const PureValueRef width = StringValue::get("width", ctx);
    const PureValueRef out = A_PRIM_WIRE_OUT.get(ctx);
    const ValueRefBase<Value> type = A_ADD_BLOCK.get(ctx);
    const PureValueRef typeKey = A_BLOCK_TYPE.get(ctx);
    for (int m = 0; m < kModels; ++m) {
        Model* model = Model::create(*design, "model" + std::to_string(m));
        // Reset for each model, so a chain never crosses into the next one and the first block of
        // every model has no input.
        Wire* previous = nullptr;
        for (int b = 0; b < blocks / kModels; ++b) {
            Block* block = Block::create(*model, NumberValue::get(b, ctx));
            block->setParam(typeKey, type);
            block->setParam(gain, NumberValue::get(b % 97, ctx));
            block->setParam(width, NumberValue::get(16 + b % 8, ctx));
            if (previous) block->setParam(in, *previous);
            previous = Wire::create(*block, out);
        }
    }
    return design;
}

// Per-block cost of a step at two sizes, timed in the same iteration.
template <class Step>
void growth(benchmark::State& state, Step step) {
    // Both sums run over the same number of iterations, so that number cancels in the ratio. If
    // the small step takes 10 ms and the large one 110 ms, the growth is 1100 ns over 1000 ns, or
    // 1.1. Only the large step is reported as the iteration time.
    double small = 0, large = 0;
    for (auto _ : state) {
        small += step(10000);
        const double t = step(100000);
        large += t;
        state.SetIterationTime(t);
    }
    state.counters["growth_per_block"] = (large / 100000) / (small / 10000);
}

void BM_Build(benchmark::State& state) {
    ContextMgr scope;
    const int blocks = static_cast<int>(state.range(0));
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::unique_ptr<Design> design = buildDesign(scope.context(), blocks);
        const double t = seconds(t0);
        total += t;
        state.SetIterationTime(t);
        // Tearing the design down is kept out of the figure: t was taken before it, and the
        // library's own timers are paused too.
        state.PauseTiming();
        design.reset();
        state.ResumeTiming();
    }
    state.counters["ns_per_block"] = 1e9 * total / (double(state.iterations()) * blocks);
}

// A block costs one setParam and three lookups here, and ns_per_block covers them together. The
// first iteration adds "latency" to blocks that lack it; later ones set the same key again, to the
// same value, because n restarts at 0.
void BM_Parameters(benchmark::State& state) {
    ContextMgr scope;
    Context* ctx = scope.context();
    const int blocks = static_cast<int>(state.range(0));
    std::unique_ptr<Design> design = buildDesign(ctx, blocks);
    const PureValueRef key = StringValue::get("latency", ctx);
    const PureValueRef gain = StringValue::get("gain", ctx);
    double total = 0;
    long found = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        int n = 0;
        for (Model& model : *design) {
            for (Block& block : model) {
                block.setParam(key, NumberValue::get(n++ % 13, ctx));
                found += block.getParam(gain).valid() + (block[key] == block.getParam(key));
            }
        }
        const double t = seconds(t0);
        total += t;
        state.SetIterationTime(t);
    }
    // Using the tally keeps the compiler from dropping the lookups that feed it.
    benchmark::DoNotOptimize(found);
    state.counters["ns_per_block"] = 1e9 * total / (double(state.iterations()) * blocks);
}

void BM_WriteXml(benchmark::State& state) {
    ContextMgr scope;
    const int blocks = static_cast<int>(state.range(0));
    std::unique_ptr<Design> design = buildDesign(scope.context(), blocks);
    XMLServices xml;
    double total = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A new stream per iteration makes bytes the size of a single document. Growth of the
        // stream's buffer is part of the timed write, while the copy made by str() comes after the
        // clock is read.
        std::ostringstream out;
        const auto t0 = Clock::now();
        xml.toXML(out, *design);
        const double t = seconds(t0);
        total += t;
        bytes = out.str().size();
        state.SetIterationTime(t);
    }
    state.counters["ns_per_block"] = 1e9 * total / (double(state.iterations()) * blocks);
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

// The design as a file in a directory of its own.
class XmlFile {
public:
    // The stream is local, so it is flushed and closed when the constructor returns, and readers
    // see the complete file.
    XmlFile(Context* ctx, int blocks) : mFile(mDir.file("design.xml")) {
        std::unique_ptr<Design> design = buildDesign(ctx, blocks);
        std::ofstream out(mFile.c_str());
        XMLServices().toXML(out, *design);
    }
    const std::string& path() const { return mFile; }

private:
    // Has to be declared before mFile, whose initialiser asks it for the path; members are
    // initialised in declaration order.
    testsupport::TempDir mDir;
    std::string mFile;
};

// Opening the file and destroying the design fall outside the measured time. A read that fails or
// yields another number of models ends the process, since its time would say nothing about a full
// read.
double readOnce(Context* ctx, const std::string& file) {
    XMLServices xml;
    Design design(ctx);
    std::ifstream in(file.c_str());
    const auto t0 = Clock::now();
    xml.fromXML(in, design, XMLServices::silentErrorFunc);
    const double t = seconds(t0);
    if (in.fail() || design.size() != kModels) std::abort();
    return t;
}

// The floor of a read: the XML library building its DOM of the file, with
// the reader's settings, and nothing else.
class DomParse {
public:
    // Xerces counts Initialize and Terminate calls, so each object has to make exactly one of
    // each. A copy would add a Terminate without its Initialize, which is why copying is deleted.
    DomParse() { xc::XMLPlatformUtils::Initialize(); }
    ~DomParse() { xc::XMLPlatformUtils::Terminate(); }
    DomParse(const DomParse&) = delete;
    DomParse& operator=(const DomParse&) = delete;

    double operator()(const std::string& file) const {
        // XMLCh is not char, so an ordinary string literal does not fit; the trailing 0 ends the
        // string. "LS" asks for an implementation with the DOM Load and Save feature.
        static const XMLCh ls[] = {'L', 'S', 0};
        xc::DOMImplementation* impl = xc::DOMImplementationRegistry::getDOMImplementation(ls);
        xc::DOMLSParser* parser = impl->createLSParser(xc::DOMImplementationLS::MODE_SYNCHRONOUS, nullptr);
        xc::DOMConfiguration* config = parser->getDomConfig();
        // Schema or external DTD work switched on here would raise the floor and make ratio_vs_dom
        // look better than it is.
        config->setParameter(xc::XMLUni::fgDOMNamespaces, true);
        config->setParameter(xc::XMLUni::fgDOMDisallowDoctype, true);
        config->setParameter(xc::XMLUni::fgXercesLoadExternalDTD, false);
        config->setParameter(xc::XMLUni::fgXercesSchema, false);
        const auto t0 = Clock::now();
        const xc::DOMDocument* doc = parser->parseURI(file.c_str());
        const double t = seconds(t0);
        // The parser owns the document, so the result is checked before release() destroys both.
        const bool parsed = doc && doc->getDocumentElement();
        parser->release();
        if (!parsed) std::abort();
        return t;
    }
};

// POSIX leaves it to the program to declare this variable; posix_spawnp needs it to hand the
// environment on to the child.
extern "C" char** environ;

// Runs `xmllint --noout file`; true when it accepts the file. Spawned, not
// forked through the shell: after a fork every page of this process is
// copy-on-write until written, and the next timed step would pay a fault
// per page it writes.
bool lintAccepts(const std::string& file) {
    // argv takes pointers to mutable characters, so the arguments are held in local strings that
    // outlive the spawn call.
    std::string tool = "xmllint", quiet = "--noout", path = file;
    char* argv[] = {&tool[0], &quiet[0], &path[0], nullptr};
    pid_t pid;
    // posix_spawnp returns an error number directly, with 0 for success, and searches PATH for the
    // tool.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    // The exit status means something only after a normal exit, so a child killed by a signal
    // counts as a refusal.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The three reads take turns within each iteration, so a slow phase of the machine tends to touch
// all of them and largely cancels in the ratios. Only the design reader's time is the iteration
// time. The xmllint figure includes starting the process and waiting for it to end. With 3 s in
// total against a floor of 2 s, ratio_vs_dom is 1.5, exactly the target.
void BM_ReadXml(benchmark::State& state) {
    ContextMgr scope;
    const int blocks = static_cast<int>(state.range(0));
    const XmlFile file(scope.context(), blocks);
    const DomParse dom;
    double total = 0, reference = 0, floor = 0;
    for (auto _ : state) {
        const double t = readOnce(scope.context(), file.path());
        total += t;
        state.SetIterationTime(t);
        floor += dom(file.path());
        const auto t0 = Clock::now();
        if (!lintAccepts(file.path())) state.SkipWithError("xmllint refused the file");
        reference += seconds(t0);
    }
    state.counters["ns_per_block"] = 1e9 * total / (double(state.iterations()) * blocks);
    state.counters["ratio_vs_dom"] = total / floor;
    simbench::target(state, "dom", 1.5);
    state.counters["ratio_vs_xmllint"] = total / reference;
}

void BM_BuildGrowth(benchmark::State& state) {
    ContextMgr scope;
    growth(state, [&](int blocks) {
        const auto t0 = Clock::now();
        std::unique_ptr<Design> design = buildDesign(scope.context(), blocks);
        // The elapsed time is computed before the local design is destroyed, so teardown is not
        // counted.
        return seconds(t0);
    });
}

void BM_ReadGrowth(benchmark::State& state) {
    ContextMgr scope;
    const XmlFile small(scope.context(), 10000), large(scope.context(), 100000);
    // The choice of file relies on growth passing exactly 10000 for its small step; any other
    // count reads the large file.
    growth(state, [&](int blocks) { return readOnce(scope.context(), (blocks == 10000 ? small : large).path()); });
}

}  // namespace

// UseManualTime makes the library report the values given to SetIterationTime, which leaves out
// set-up, teardown and the reference runs.
BENCHMARK(BM_Build)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parameters)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteXml)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadXml)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(simbench::kVerdictRepetitions);
// The growth benchmarks take no Arg because growth sets both sizes itself.
BENCHMARK(BM_BuildGrowth)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadGrowth)->UseManualTime()->Unit(benchmark::kMillisecond);
