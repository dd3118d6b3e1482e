// The pipelined test-bench paths: multiply-accumulate units, and cores with
// a global enable or with output ports of their own latencies.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "arithgen/packing.h"
#include "testbench_impl.h"

namespace arithgen {

// Writes test benches cycle by cycle for cores that can stall, have ports of different latencies
// or feed results back. DelayLine stands for the core's registers: a StimulusLine enters each
// cycle, and the one that leaves is what the core shows then. Both paths draw stimuli, evaluate
// the unit, step their lines, round and write, then go on with invalid cycles until no valid line
// is left inside. Stimuli and responses of the same cycle are written together, so the delay shows
// in the response's own header and no separate fill or flush is needed.
DelayLine::DelayLine(int width, int depth, bool hasValidAndChannel, bool hasEnable) : mDepth(depth) {
    StimulusLine fill;
    // Empty slots start as invalid lines; -1 stands for a valid, channel or enable that the bench
    // does not have.
    fill.valid = fill.channel = hasValidAndChannel ? 0 : -1;
    fill.enable = hasEnable ? 0 : -1;
    for (int k = 0; k < width; ++k) {
        NumValue zero(2);
        mpfr_set_zero(zero.mpfr(), 1);
        // The mark keeps a filler zero from being taken for a real operand or an expected result.
        zero.dontCare = 1;
        fill.values.push_back(std::move(zero));
    }
    // A depth of 0 or less gives no slots, and step then returns its argument at once.
    mSlots.assign(static_cast<size_t>(std::max(depth, 0)), fill);
}

// A ring buffer: the slot at mPosition holds the oldest line, which is copied out before it is
// overwritten. At depth 2, stepping A, B, C returns fill, fill, A. If C comes with enable 0 it is
// dropped and A is returned again on the next step, as registers that do not load behave.
StimulusLine DelayLine::step(const StimulusLine& line) {
    if (mDepth <= 0) return line;
    StimulusLine leaving = mSlots[static_cast<size_t>(mPosition)];
    if (line.enable == 1 || line.enable < 0) {
        mSlots[static_cast<size_t>(mPosition)] = line;
        mPosition = (mPosition + 1) % mDepth;
    }
    return leaving;
}

// Filler with valid -1 counts as valid too, so a bench without a header runs on at least until its
// filler has been replaced.
bool DelayLine::hasValidLine() const {
    return std::any_of(mSlots.begin(), mSlots.end(), [](const StimulusLine& l) { return l.valid != 0; });
}

namespace {

// 81 of the 101 remainders give 1, about 80 percent, which agrees with the 5 cycles per 4 vectors
// that requireTestbenchSize assumes.
int enableValue(const TestingOptions& t) { return t.enable ? (std::rand() % 101 < 81 ? 1 : 0) : 1; }

// Stays between 1 and 1000: testCount 1 gives 1, 500 gives 499 and 5000 gives 1000.
std::int64_t progressInterval(const TestingOptions& t) {
    return std::max<std::int64_t>(std::min<std::int64_t>(t.testCount - 1, 1000), 1);
}

// `format` must take the index first and the MPFR value second.
void verboseValue(const char* format, size_t k, const NumValue& value) {
    if (value.dontCare == 1)
        std::printf("\t out[%zu]=%s \n", k, "DONTCARE");
    else
        mpfr_printf(format, k, value.mpfr());
}

}  // namespace

std::int64_t multiplyAccumulatePath(TestbenchRun& run) {
    const TestingOptions& t = run.options;
    if (t.exhaustiveTests) std::printf("Exhaustive tests are not supported for FloatMultAcc \n");
    const bool header = !t.noChanValid;
    // The result leaves a cycle after its operands, or in their own cycle
    // when the unit has no register at all.
    DelayLine inputLine(static_cast<int>(run.inputs.size()), run.latency - 1, header, t.enable);
    // Together the two lines delay by the latency: 5 splits into 4 and 1, while 0 makes both pass
    // straight through. The split lets operands meet the accumulator's value in the cycle in which
    // they are added. The three values are the lower, upper and chosen results.
    DelayLine resultLine(3, run.latency >= 1 ? 1 : 0, header, t.enable);
    Accumulator accumulator;
    const RoundingVectors rounding = buildRoundingVectors(run.outputs, t);
    for (std::int64_t cycle = 0;; ++cycle) {
        const bool generating = t.randomTests && cycle < t.testCount;
        // Until the last vector's result has left both lines.
        if (!generating && !inputLine.hasValidLine() && !resultLine.hasValidLine()) break;
        printProgressBar(cycle, t.testCount, 40, progressInterval(t));
        StimulusLine now;
        // Operands are drawn in draining cycles too, but those are marked invalid below.
        generateRandomStimuli(now.values, run.random, run.inputs, t);
        pairFPCExceptionWords(run.inputs, now.values);
        now.valid = generating ? 1 : 0;
        now.channel = run.channel;
        now.enable = enableValue(t);
        const StimulusLine delayed = inputLine.step(now);

        std::vector<NumValue> in = delayed.values;
        // The accumulator's value becomes the unit's last operand, after those from the ports.
        in.push_back(accumulator.value());
        Results computed;
        // The unit marks what it computes from an accumulator of no value.
        evaluateUnit(run.unit, in, rounding, computed);
        StimulusLine result;
        result.valid = delayed.valid;
        result.channel = delayed.channel;
        // The enable is global, so the result register obeys this cycle's value and not the one
        // that travelled with the operands.
        result.enable = now.enable;
        result.values = {computed.lower[0], computed.upper[0], computed.chosen[0]};
        const StimulusLine leaving = resultLine.step(result);
        // The sum the core holds: its result rounded once.
        accumulator.take(
            roundChosenToFloatingPoint(computed.lower[0], computed.chosen[0], computed.upper[0],
                                       *floatingFormat(run.outputs[0].getType()), t.subnormals, rounding.chosen[0]),
            run.outputs[0], t.subnormals);

        Results shown;
        shown.lower = {leaving.values[0]};
        shown.upper = {leaving.values[1]};
        shown.chosen = {leaving.values[2]};
        // The result line carries unrounded values; they are rounded into the output format only
        // as they leave.
        roundOutputsToFloatingPoint(run.outputs, shown, t);
        const auto accepted = generateOutputsForBeyondFaithfulTesting(run.outputs, shown, t);
        printToStimuliFile(run.stimuli(), now.values, run.inputs, now.valid, now.channel, t, now.enable);
        // This function takes the channel before the valid bit, the reverse of printToStimuliFile
        // above.
        printToStimuliFileVV(run.responses(), accepted, run.outputs, leaving.channel, leaving.valid, t);
        run.nextChannel();
        ++run.vectors;
    }
    printProgressBar(1, 1, 40, 1);
    return run.vectors;
}

// With one common latency the inputs are delayed and evaluated as they leave; with own port
// latencies the inputs are evaluated at once and each port's results are delayed separately.
std::int64_t enablePath(TestbenchRun& run) {
    const TestingOptions& t = run.options;
    const bool header = !t.noChanValid;
    const bool perPort = !t.outLatency.empty();
    const size_t outputs = run.outputs.size();
    DelayLine inputLine(static_cast<int>(run.inputs.size()), run.latency, header, t.enable);
    std::vector<DelayLine> portLines;
    for (size_t i = 0; perPort && i < outputs; ++i) portLines.emplace_back(3, t.outLatency[i], header, t.enable);
    // Ports of latency 0 have no slots to empty and are passed over.
    const auto draining = [&] {
        if (!perPort) return run.latency >= 1 && inputLine.hasValidLine();
        for (size_t i = 0; i < outputs; ++i)
            if (t.outLatency[i] > 0 && portLines[i].hasValidLine()) return true;
        return false;
    };
    const RoundingVectors rounding = buildRoundingVectors(run.outputs, t);
    const std::int64_t total = t.randomTests ? t.testCount : run.counts.exhaustive;
    std::vector<std::FILE*> files;
    for (const FilePtr& f : run.files.responses) files.push_back(f.get());
    for (std::int64_t cycle = 0;; ++cycle) {
        // With both kinds on, the longer count decides the length and the random generator
        // supplies every vector: testCount 100 and 256 exhaustive vectors give 256 random ones.
        const bool generating =
            (t.randomTests && cycle < t.testCount) || (t.exhaustiveTests && cycle < run.counts.exhaustive);
        if (!generating && !draining()) break;
        printProgressBar(cycle, total, 40, progressInterval(t));
        StimulusLine now;
        if (t.randomTests)
            generateRandomStimuli(now.values, run.random, run.inputs, t);
        else
            generateExhaustiveStimuli(now.values, run.inputs, t, cycle);
        pairFPCExceptionWords(run.inputs, now.values);
        now.valid = generating ? 1 : 0;
        now.channel = run.channel;
        now.enable = enableValue(t);
        if (t.verbosity > 9) {
            std::printf("Clock tick %lld\n", static_cast<long long>(cycle));
            for (size_t k = 0; k < now.values.size(); ++k) mpfr_printf("\t in[%zu]=%Re\n", k, now.values[k].mpfr());
        }

        Results r;
        std::vector<std::pair<int, int>> headers;
        StimulusLine leaving;
        if (!perPort) {
            leaving = inputLine.step(now);
            computeExpected(run.unit, run.model, leaving.values, run.inputs, run.outputs, rounding, t, r);
            // While the line still holds filler, its don't care mark passes to the results here,
            // so nothing is expected of them.
            inheritDontCare(leaving.values, r);
        } else {
            computeExpected(run.unit, run.model, now.values, run.inputs, run.outputs, rounding, t, r);
            // Each port's results leave after its own latency, all three:
            // the chosen one is rounded between the others.
            for (size_t i = 0; i < outputs; ++i) {
                // The braces fill StimulusLine in its field order, and the three values must be
                // unpacked below in the order they are packed here.
                const StimulusLine out =
                    portLines[i].step({now.valid, now.channel, now.enable, {r.lower[i], r.upper[i], r.chosen[i]}});
                // Ports of different latencies show different vectors in the same cycle, so each
                // needs its own valid and channel, kept in port order.
                headers.emplace_back(out.valid, out.channel);
                r.lower[i] = out.values[0];
                r.upper[i] = out.values[1];
                r.chosen[i] = out.values[2];
            }
        }
        if (t.verbosity > 9)
            for (size_t k = 0; k < outputs; ++k)
                verboseValue("\t out[%zu]=%Re \n", k, perPort && t.maxErrors[k] >= 1.0f ? r.lower[k] : r.chosen[k]);

        roundOutputsToFixedPoint(run.outputs, r);
        roundOutputsToFloatingPoint(run.outputs, r, t);
        const auto accepted = generateOutputsForBeyondFaithfulTesting(run.outputs, r, t);
        printToStimuliFile(run.stimuli(), now.values, run.inputs, now.valid, now.channel, t, now.enable);
        if (!perPort)
            printToStimuliFileVV(run.responses(), accepted, run.outputs, leaving.channel, leaving.valid, t);
        else
            printToResponseFiles(files, accepted, run.outputs, headers, t);
        run.nextChannel();
        // Counts cycles written, so stalled and draining ones are included.
        ++run.vectors;
    }
    return run.vectors;
}

}  // namespace arithgen
