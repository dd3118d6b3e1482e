// The test-bench writer: entry, path choice, the plain path and the folded
// ALU's operations.
#include "arithgen/testbench.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <opmath/trig/hw_fp_cosx.h>
#include <opmath/trig/hw_fp_cotx.h>
#include <opmath/trig/hw_fp_sincosx.h>
#include <opmath/trig/hw_fp_sinx.h>
#include <opmath/trig/hw_fp_tanx.h>
#include <unitcore/units.h>

#include "arithgen/errors.h"
#include "arithgen/packing.h"
#include "testbench_impl.h"

namespace arithgen {

// Writes the stimulus and response files that a generated core is simulated against. countVectors
// turns the options into counts; chooseDefaultTestKind and requireTestbenchSize use them to pick a
// default kind and to refuse oversized files, and populateStmFilesFP uses them for the run itself.
// That function opens the files, gathers the shared state in one TestbenchRun and hands it to one
// of three paths. The plain path generates a vector, computes its expected results, writes both
// files and advances the channel and the vector count. MPFR's exponent range is narrowed on the
// way, so ExponentRangeGuard must outlive the path.
void printProgressBar(std::int64_t position, std::int64_t total, int width, std::int64_t interval) {
    // The clamp keeps the modulo below from dividing by zero. Nothing is drawn when standard
    // output is not a terminal, so captured logs hold no carriage-return lines.
    if (interval < 1) interval = 1;
    if (position % interval != 0 || total <= 0 || !isatty(fileno(stdout))) return;
    const float q = static_cast<float>(position) / static_cast<float>(total);
    // At position 500 of 1000 and width 40, q is 0.5: 20 cells are filled and the label reads 50%.
    const int filled = static_cast<int>(q * static_cast<float>(width));
    std::printf("%3d%% [", static_cast<int>(q * 100));
    for (int k = 0; k < width; ++k) std::putchar(k < filled ? '=' : ' ');
    std::printf("]\r");
    std::fflush(stdout);
}

// The mark is only added here: a result that is already don't care stays so when all inputs are
// ordinary values.
void inheritDontCare(const std::vector<NumValue>& inputs, Results& results) {
    bool dontCare = false;
    for (const NumValue& v : inputs) dontCare = dontCare || v.dontCare == 1;
    if (!dontCare) return;
    for (auto* list : {&results.lower, &results.upper, &results.chosen})
        for (NumValue& v : *list) v.dontCare = 1;
}

namespace {

// Restores the MPFR exponent range at the end of a run that narrowed it.
class ExponentRangeGuard {
public:
    ExponentRangeGuard() : mMin(mpfr_get_emin()), mMax(mpfr_get_emax()) {}
    ~ExponentRangeGuard() {
        mpfr_set_emin(mMin);
        mpfr_set_emax(mMax);
    }
    // A copy would restore the range a second time, at the end of its own life, so copying is
    // ruled out.
    ExponentRangeGuard(const ExponentRangeGuard&) = delete;
    ExponentRangeGuard& operator=(const ExponentRangeGuard&) = delete;

private:
    mpfr_exp_t mMin, mMax;
};

// True only for a math function unit whose decomposition has the type id of one of the five
// trigonometric classes listed. countVectors relies on it to give other units no pi vectors,
// whatever piMultiples says.
bool isPiTestedClass(const CFuncUnitCleanInterface& unit) {
    const auto* math = dynamic_cast<const CMathFunc*>(&unit);
    if (!math || unit.m_fuType != FU_MATHFUNC) return false;
    const int id = math->getDecompose()->getTypeId();
    return id == DMFloatSinX::getClassId() || id == DMFloatCosX::getClassId() || id == DMFloatSinCosX::getClassId() ||
           id == DMFloatTanX::getClassId() || id == DMFloatCotX::getClassId();
}

// One vector of a region test: its stimulus line and the response of its
// results rounded into the output formats, to nearest or as a pair.
void writeRegionVector(TestbenchRun& run, const std::vector<NumValue>& in, const RoundingVectors& rounding,
                       int channel) {
    const TestingOptions& t = run.options;
    Results r;
    // The results rounded down and up place the chosen one below the
    // normal range.
    evaluateUnit(run.unit, in, rounding, r);
    for (size_t i = 0; i < run.outputs.size(); ++i) {
        const FloatingPoint* fp = floatingFormat(run.outputs[i].getType());
        // Outputs of a format that is not floating point keep the values evaluateUnit gave them.
        if (!fp) continue;
        // The chosen result goes first because its rounding reads the unrounded lower and upper
        // values, which the next two lines overwrite.
        r.chosen[i] = roundChosenToFloatingPoint(r.lower[i], r.chosen[i], r.upper[i], *fp, t.subnormals, MPFR_RNDN);
        r.lower[i] = roundToFloatingPoint(r.lower[i], *fp, t.subnormals, MPFR_RNDD);
        r.upper[i] = roundToFloatingPoint(r.upper[i], *fp, t.subnormals, MPFR_RNDU);
    }
    printToStimuliFile(run.stimuli(), in, run.inputs, 1, channel, t, 1);
    if (t.faithful)
        printStimuliPair(run.responses(), r.lower, r.upper, run.outputs, channel, t);
    else
        printToStimuliFile(run.responses(), r.chosen, run.outputs, 1, channel, t, 1);
}

// Runs the generators for operand regions that suit the unit: three families for an adder, one for
// a multiplier, none for other kinds. Each vector is written as soon as its generator hands it
// over.
void regionTests(TestbenchRun& run) {
    const TestingOptions& t = run.options;
    const int kind = run.unit.m_fuType;
    RoundingVectors rounding;
    const auto family = [&](bool enabled, bool countBefore, auto&& generate) {
        if (!enabled) return;
        // The sink's first callback sets `rounding` to nearest and the second one reads it, so
        // both capture the same variable by reference.
        generate(RegionSink{[&] { rounding = nearestRoundingVectors(run.outputs); },
                            [&](const std::vector<NumValue>& in) {
                                // The channel follows from the vector count and leaves run.channel
                                // alone, so testKinds still starts at channel 0 after these tests.
                                // With 255 vectors written, a family that counts before gets
                                // channel 255 and the others get 0.
                                const int channel = static_cast<int>((run.vectors + (countBefore ? 0 : 1)) % 256);
                                writeRegionVector(run, in, rounding, channel);
                                ++run.vectors;
                            }});
    };
    family(kind == FU_FLOATADD && t.cancellationTests, true,
           [&](const RegionSink& s) { cancellationVectors(run.random, run.inputs, t, s); });
    family(kind == FU_FLOATADD && t.nearInfinityTests, false,
           [&](const RegionSink& s) { nearInfinityVectors(run.inputs, t, s); });
    family(kind == FU_FLOATADD && t.nearZeroTests, false,
           [&](const RegionSink& s) { nearZeroAdderVectors(run.inputs, t, s); });
    family(kind == FU_FLOATMULT && t.nearZeroTests, false,
           [&](const RegionSink& s) { nearZeroMultiplierVectors(run.inputs, t, s); });
}

// Makes MPFR's range match the output format, so that tiny results underflow where the format
// does. It applies only to a unit with a single floating-point output and subnormals on. The
// setting stays in force after the return, until ExponentRangeGuard undoes it.
void narrowExponentRange(const TestbenchRun& run) {
    const FloatingPoint* fp = run.outputs.size() == 1 ? floatingFormat(run.outputs[0].getType()) : nullptr;
    if (!fp || !run.options.subnormals) return;
    mpfr_set_emax(1L << (fp->exp() - 1));
    // MPFR significands lie in [1/2, 1). With exp 8 and frac 23 the limits are 128 and 3 - 128 -
    // 23 = -148, so the smallest positive value is 2^-149, the lowest subnormal of that format.
    mpfr_set_emin(3 - (1L << (fp->exp() - 1)) - fp->frac());
}

// The folded ALU: operation s of x and y (the vector's first three values)
// takes its own number of cycles from the cycle in which n is 1; its result
// is expected in the last, anything before it.
void foldedOperation(TestbenchRun& run, std::vector<NumValue> in, const RoundingVectors& rounding) {
    // `in` is a copy because n, its fourth value, is changed here and again in the loop. The
    // vector must hold four values: x, y, s and n.
    mpfr_set_ui(in[3].mpfr(), 1, MPFR_RNDN);
    Results results;
    evaluateUnit(run.unit, in, rounding, results);
    // The lines before the last carry the same values marked don't care, so they have the right
    // shape but expect nothing.
    Results waiting = results;
    for (auto* list : {&waiting.lower, &waiting.upper, &waiting.chosen})
        for (NumValue& v : *list) v.dontCare = 1;
    const int last = CFPFoldedALUNR::cycles(static_cast<int>(mpfr_get_si(in[2].mpfr(), MPFR_RNDZ)));
    // Writes one line more than the cycle count. For an operation of 3 cycles, n is 1, 0, 0, 0 on
    // four lines, and only the fourth has the real result.
    for (int cycle = 0; cycle <= last; ++cycle) {
        if (cycle == 1) mpfr_set_ui(in[3].mpfr(), 0, MPFR_RNDN);
        // Each line gets its own copy, so a change made while writing it cannot reach the next
        // line.
        Results copy = cycle < last ? waiting : results;
        writeTestVector(run.outputs, copy, run.inputs, in, run.options, run.stimuli(), run.responses(), run.channel, 1);
    }
    // All lines of one operation share a channel, and the operation counts as one vector however
    // many lines it took.
    run.nextChannel();
    ++run.vectors;
}

// Runs the enabled kinds one after another from a table, whose order is the order of their vectors
// in the files. The generators are lambdas without captures, since they must convert to plain
// function pointers; that is why they receive the run as an argument.
void testKinds(TestbenchRun& run) {
    const TestingOptions& t = run.options;
    using Generator = void (*)(TestbenchRun&, std::vector<NumValue>&, std::int64_t);
    struct Kind {
        bool enabled;
        std::int64_t count;
        Generator generate;
    };
    const VectorCounts& n = run.counts;
    const Kind kinds[] = {
        {n.random > 0, n.random,
         [](TestbenchRun& r, std::vector<NumValue>& v, std::int64_t) {
             generateRandomStimuli(v, r.random, r.inputs, r.options);
         }},
        {t.exhaustiveTests, n.exhaustive,
         [](TestbenchRun& r, std::vector<NumValue>& v, std::int64_t i) {
             generateExhaustiveStimuli(v, r.inputs, r.options, i);
         }},
        {n.pi > 0, n.pi,
         [](TestbenchRun& r, std::vector<NumValue>& v, std::int64_t i) {
             generatePiOverTwoRegionStimuli(v, r.inputs, r.options, i);
         }},
        {t.handTesting, n.hand,
         [](TestbenchRun& r, std::vector<NumValue>& v, std::int64_t i) {
             generateHandTestStimuli(v, r.inputs, i, r.unit);
         }},
        {t.specialCaseTests, n.special,
         [](TestbenchRun& r, std::vector<NumValue>& v, std::int64_t i) {
             generateSpecialCasesStimuli(v, r.inputs, r.options, i);
         }},
        {t.hasInjectedVector, n.injected,
         [](TestbenchRun& r, std::vector<NumValue>& v, std::int64_t) {
             generateInjectedStimuli(v, r.inputs, r.options);
         }},
    };
    const bool folded = run.unit.m_fuType == FU_FPFOLDEDALU;
    std::vector<NumValue> in;
    Results results;
    for (const Kind& kind : kinds) {
        if (!kind.enabled) continue;
        narrowExponentRange(run);
        const RoundingVectors rounding = buildRoundingVectors(run.outputs, t);
        for (std::int64_t i = 0; i < kind.count; ++i) {
            printProgressBar(i, kind.count, 40, 1000);
            kind.generate(run, in, i);
            // foldedOperation evaluates the unit, writes the lines and advances the channel and
            // count itself, so the rest of the loop body must be skipped.
            if (folded) {
                foldedOperation(run, in, rounding);
                continue;
            }
            // Has to come after generation and before the expected results, so that the results
            // belong to the words that are written as stimuli.
            pairFPCExceptionWords(run.inputs, in);
            computeExpected(run.unit, run.model, in, run.inputs, run.outputs, rounding, t, results);
            writeTestVector(run.outputs, results, run.inputs, in, t, run.stimuli(), run.responses(), run.channel, 1);
            run.nextChannel();
            ++run.vectors;
        }
        // The loop stops at count - 1, so this call draws the full bar; its interval of 1 ensures
        // that no count is skipped.
        printProgressBar(kind.count, kind.count, 40, 1);
        std::printf("\n");
    }
}

// The folded ALU's own operations: op 0 to 4 at random, y = x for the
// operations of one operand.
void foldedAluTests(TestbenchRun& run) {
    const TestingOptions& t = run.options;
    const FloatingPoint* fp = floatingFormat(run.inputs[0].getType());
    const RoundingVectors rounding = buildRoundingVectors(run.outputs, t);
    for (int test = 0; test < t.testCount; ++test) {
        printProgressBar(test, t.testCount, 40, 1000);
        // The operation comes from std::rand and the operands from run.random, two separate
        // sequences.
        const int op = std::rand() % 5;
        std::vector<NumValue> in(4);
        in[0] = randomFloatingPointValue(run.random, *fp, t);
        in[1] = op <= 2 ? in[0] : randomFloatingPointValue(run.random, *fp, t);
        in[2] = NumValue(2);
        mpfr_set_ui(in[2].mpfr(), static_cast<unsigned long>(op), MPFR_RNDN);
        in[3] = NumValue(2);
        // in[3] is only a slot at this point; foldedOperation sets n itself.
        foldedOperation(run, std::move(in), rounding);
    }
}

// A result stands `latency` lines after its stimulus: the response file starts with a fill and the
// stimulus file ends with as many flush lines. The folded ALU needs neither, because
// foldedOperation writes its waiting lines itself. Region tests come before testKinds, hence
// before the exponent range is narrowed.
std::int64_t plainPath(TestbenchRun& run) {
    const bool folded = run.unit.m_fuType == FU_FPFOLDEDALU;
    if (!folded) initialOutputPipelineFill(run.responses(), run.outputs, run.latency, run.options);
    regionTests(run);
    testKinds(run);
    if (!folded)
        for (int k = 0; k < run.latency; ++k) printFlushLine(run.stimuli(), run.inputs, run.options);
    if (folded) foldedAluTests(run);
    printProgressBar(run.options.testCount, run.options.testCount, 40, 1);
    return run.vectors;
}

}  // namespace

// Gives the counts that testKinds loops over, and figures for the region and folded tests that
// serve the size check. A negative testCount counts as 0.
VectorCounts countVectors(const CFuncUnitCleanInterface& unit, const PortSpecList& inputs, const TestingOptions& t) {
    VectorCounts n;
    if (unit.m_fuType == FU_FPFOLDEDALU) {
        // Each vector is an operation of the cycles of the slowest at most.
        for (int op = 0; op < 8; ++op) n.linesPerVector = std::max(n.linesPerVector, CFPFoldedALUNR::cycles(op) + 1);
        n.folded = std::max(t.testCount, 0);
    }
    n.random = t.randomTests ? std::max(t.testCount, 0) : 0;
    if (t.exhaustiveTests) n.exhaustive = getExhaustiveTestCount(inputs, t);
    // One factor is widened first, so the product is formed in 64 bits and not in int.
    if (t.piMultiples >= 1 && isPiTestedClass(unit)) n.pi = static_cast<std::int64_t>(t.piIntervalSize) * t.piMultiples;
    if (t.handTesting) n.hand = getHandTestCount(unit);
    if (t.specialCaseTests) n.special = getSpecialCasesCount(inputs, t);
    if (t.hasInjectedVector) n.injected = 1;
    // Rounds of up to 1000 vectors (2000 for the near-zero families).
    const std::int64_t rounds = std::max(t.testCount, 0) / 10;
    if (unit.m_fuType == FU_FLOATADD)
        n.region = rounds *
                   ((t.cancellationTests ? 1000 : 0) + (t.nearInfinityTests ? 1000 : 0) + (t.nearZeroTests ? 2000 : 0));
    if (unit.m_fuType == FU_FLOATMULT && t.nearZeroTests) n.region = rounds * 2000;
    return n;
}

// Saturates at INT64_MAX, so a sum too large to represent still reads as a huge count and not as a
// negative one.
std::int64_t VectorCounts::total() const {
    std::int64_t sum = 0;
    for (const std::int64_t n : {random, exhaustive, pi, hand, special, injected, region, folded})
        if (__builtin_add_overflow(sum, n, &sum)) return INT64_MAX;
    return sum;
}

namespace {

// The characters of a line: blank-separated columns, binary in the widest
// output type, the valid and channel header, an enable, the line end.
std::int64_t lineBytes(const PortSpecList& ports, const TestingOptions& t, bool stimulus) {
    // A stimulus line with the header, no enable and two ports of width 32 takes 13 + 1 + 2 * 34 =
    // 82 characters. Response ports may take several columns each, according to their maxErrors
    // entry, so that list needs one entry per output.
    std::int64_t bytes = (t.noChanValid ? 0 : 3 + 10) + (stimulus && t.enable ? 3 : 0) + 1;
    for (size_t k = 0; k < ports.size(); ++k)
        bytes += (stimulus ? 1 : acceptedColumns(t.maxErrors[k])) * (ports[k].getType()->width() + 2);
    return bytes;
}

}  // namespace

void chooseDefaultTestKind(const CFuncUnitCleanInterface& unit, const PortSpecList& inputs, TestingOptions& t) {
    const bool asked = t.randomTests || t.exhaustiveTests || t.piMultiples >= 1 || t.handTesting ||
                       t.specialCaseTests || t.hasInjectedVector || t.cancellationTests || t.nearInfinityTests ||
                       t.nearZeroTests;
    // A positive total without any option comes from the folded ALU, which has its own operations;
    // it needs no default kind.
    if (asked || countVectors(unit, inputs, t).total() > 0) return;
    t.randomTests = true;
    std::printf("        No test kind asked for: will generate random test vectors \n");
}

// Estimates both file sizes from the counts alone and throws RunError if there would be no vector
// or if either file would pass the limit.
void requireTestbenchSize(const CFuncUnitCleanInterface& unit, const PortSpecList& inputs, const PortSpecList& outputs,
                          const TestingOptions& options) {
    const VectorCounts counts = countVectors(unit, inputs, options);
    const std::int64_t vectors = counts.total();
    if (vectors == 0)
        throw RunError(
            "Error: the test kinds asked for give this core no test vector: ask for another kind, such as "
            "-randomTests\n");
    // A core with an enable runs about 5 cycles for 4 vectors.
    std::int64_t lines = options.enable ? vectors / 4 * 5 : vectors;
    // linesPerVector covers the folded ALU's several lines per operation. A product that overflows
    // is taken as INT64_MAX, which keeps it above the limit.
    if (__builtin_mul_overflow(lines, counts.linesPerVector, &lines)) lines = INT64_MAX;
    for (const bool stimulus : {true, false}) {
        std::int64_t bytes = 0;
        if (__builtin_mul_overflow(lines, lineBytes(stimulus ? inputs : outputs, options, stimulus), &bytes))
            bytes = INT64_MAX;
        if (bytes > kMaxTestbenchBytes)
            throw RunError("Error: the test bench's " + std::to_string(vectors) + " test vectors would write about " +
                           std::to_string(bytes >> 20) + " MB of " + (stimulus ? "stimuli" : "responses") +
                           ", more than the " + std::to_string(kMaxTestbenchBytes >> 20) +
                           " MB a stimulus or response file may hold: ask for fewer tests or test kinds\n");
    }
}

std::int64_t populateStmFilesFP(CFuncUnitCleanInterface& unit, CSynthSingleEntity& model, const PortSpecList& inputs,
                                const PortSpecList& outputs, int latency, TestingOptions options) {
    // Declared first so that it is destroyed last: the range is restored after everything else
    // here is gone, also when an exception leaves the function.
    const ExponentRangeGuard range;
    model.CreateDestRootDirectory();
    // TestbenchRun refers to `options`, the by-value parameter, so the run must not outlive this
    // call. The random state is seeded with testCount, so equal options start the same random
    // sequence.
    TestbenchRun run{unit,
                     model,
                     inputs,
                     outputs,
                     latency,
                     options,
                     openStimultiFiles(model, options, !options.outLatency.empty()),
                     RandomState(static_cast<unsigned long>(options.testCount)),
                     countVectors(unit, inputs, options)};
    if (options.exhaustiveTests)
        std::printf("\n Should generate at least %lld test vectors \n", static_cast<long long>(run.counts.exhaustive));
    // A multiply-accumulate unit takes its own path even with an enable, which that path handles
    // itself. Own port latencies select enablePath even without an enable.
    const std::int64_t count = unit.m_fuType == FU_FLOATMULTACC                ? multiplyAccumulatePath(run)
                               : options.enable || !options.outLatency.empty() ? enablePath(run)
                                                                               : plainPath(run);
    closeStimulusFiles(run.files);
    return count;
}

}  // namespace arithgen
