// Designs folded through the generation driver against the same designs
// generated unfolded. Both go through the front ends' path (genrunner/front_end.h) and model
// generation and run on the same random samples:
//   - unfolded, one channel at a time: a sample every cycle;
//   - folded: one packet every folding factor cycles, channel c of packet p
//     in the cycle p * factor + c, random words on every other cycle.
// Output k of the folded run (channel k mod N of packet k / N) must show
// the unfolded output of that sample bit for bit, all of them the same
// number of cycles after their sample went in; with latched outputs the
// data hold their last values between packets. On request both models are
// written as VHDL with test benches recording the cycles run (the unfolded
// one's first channel), for GHDL to replay.
#pragma once

#include <genrunner/front_end.h>

#include <gtest/gtest.h>

#include <unitcore/messages.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/example_designs.h"
#include "support/simulate.h"

namespace foldertest {

struct FoldSettings {
    int factor = 16;
    int channels = 1;
    int maxLatency = 1000;
    bool latchOutputs = false;
    // The design's channel blocks carry a packet begin (its last input and
    // output).
    bool packetBegin = false;
    // The last data output is a ready signal: 1 unfolded, the machine's
    // readiness folded.
    bool ready = false;
    // The data words, when not random words of the run's width.
    std::function<std::int64_t(std::mt19937_64&)> word;
    // Whether a folded data word shows the unfolded one, when not equality.
    std::function<bool(std::int64_t, std::int64_t)> sameWord;
    // Where both models' VHDL and test benches go; none when empty.
    std::string hdlDirectory;
};

struct FoldOutcome {
    bool folded = false;
    // The folder's message when the design did not fold.
    std::string refusal;
    // Outputs compared.
    int compared = 0;
    // Cycles from a sample going in to its result coming out.
    int latency = 0;
    // "foldingLatency" of the folded top level.
    int scheduleLatency = -1;
    // inputs[c][p]: the data words of channel c, packet p; unfolded[c][p]
    // its unfolded outputs.
    std::vector<std::vector<std::vector<std::int64_t>>> inputs, unfolded;
    // The models' folders of VHDL and test bench, with hdlDirectory.
    std::string foldedHdl, unfoldedHdl;
    // The folded model's bits of memory, as its resource report charges them.
    int foldedRamBits = 0;
};

// The subsystem "filt" of the design marked for folding.
inline void markForFolding(Kit& kit, const FoldSettings& settings) {
    Model& m = *kit.design.getModel(kit.str("filt"));
    m[kit.key(A_FOLDING_SAMPLE_RATE)] = NumberValue::get(1.0, kit.ctx);
    m[kit.key(A_SYNTH_CLOCK_FREQ)] = NumberValue::get(static_cast<double>(settings.factor), kit.ctx);
    m[kit.key(A_FOLDING_NUM_CHANNELS)] = kit.num(settings.channels);
    m[kit.key(A_FOLDING_MAX_LATENCY)] = kit.num(settings.maxLatency);
    if (settings.latchOutputs) m[kit.key(A_FOLDING_LATCH_OUTPUTS)] = kit.key(A_TRUE);
}

// A signed word of `bits` bits (at most 64).
inline std::int64_t randomWord(std::mt19937_64& random, int bits) {
    const std::uint64_t v = random();
    if (bits >= 64) return static_cast<std::int64_t>(v);
    const std::int64_t low = static_cast<std::int64_t>(v & ((1ull << bits) - 1));
    return low - ((low >> (bits - 1)) << bits);
}

// The model's VHDL and a test bench that records the cycles from now on.
inline std::string startRecording(CModel& model, const std::string& directory) {
    model.setDestRootDirectory(directory);
    model.Generate();
    model.WriteAutomaticKintarTestBench();
    model.Reset();
    return model.getModelDirectory();
}

inline FoldOutcome foldAndCompare(const std::function<void(Kit&)>& build, const FoldSettings& settings, int samples,
                                  int dataBits, unsigned seed) {
    FoldOutcome outcome;
    Kit original;
    build(original);
    Model& subsystem = *original.design.getModel(original.str("filt"));
    subsystem[original.key(A_SIMULINK_PATH)] = original.str("top/filt");
    original.mark(subsystem);
    Kit folding;
    {
        std::stringstream text(original.xml());
        XMLServices xml;
        EXPECT_TRUE(xml.fromXML(text, folding.design, XMLServices::silentErrorFunc));
    }
    subsystem[original.key(A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD)] = ValueRefBase<Value>();
    // Unpipelined, so that the delays hold zeros before the first sample
    // (a pipeline would fill them with results of its reset values).
    (*original.design.getModel(original.str("top")))[original.key(A_SYNTH_CIRCUIT_TIMED)] = original.key(A_FALSE);
    markForFolding(folding, settings);
    fsdk::CModelDatabaseHandle foldedModels;
    try {
        foldedModels = genrunner::generateWithOperators(folding.design);
    } catch (const FENBAException& e) {
        EXPECT_EQ(e.getKey(), "ALUFOLDING_EXCEPTION") << e.getMessage();
        outcome.refusal = e.getMessage();
        return outcome;
    }
    outcome.folded = true;
    const auto latency =
        valueAs<const NumberValue>((*folding.design.getModel(folding.str("filt")))[A_FOLDING_LATENCY.get(folding.ctx)]);
    if (latency.valid()) outcome.scheduleLatency = latency->toInt();
    const fsdk::CModelDatabaseHandle unfoldedModels = genrunner::generateWithOperators(original.design);

    Simulation unfolded(unfoldedModels, *original.design.getModel(original.str("top")));
    Simulation folded(foldedModels, *folding.design.getModel(folding.str("top")));
    EXPECT_TRUE(unfolded.generated() && folded.generated());
    if (!unfolded.generated() || !folded.generated()) return outcome;
    EXPECT_EQ(unfolded.inputs.size(), folded.inputs.size());
    EXPECT_EQ(unfolded.outputs.size(), folded.outputs.size());

    const int n = settings.channels;
    const size_t pb = settings.packetBegin ? 1 : 0;
    const size_t rd = settings.ready ? 1 : 0;
    // Valid, channel, the data words, the packet begin.
    const size_t width = unfolded.inputs.size() - pb;
    std::mt19937_64 random(seed);
    const auto dataWord = [&] { return settings.word ? settings.word(random) : randomWord(random, dataBits); };
    // x[c][p]: the data words of channel c, packet p.
    std::vector<std::vector<std::vector<std::int64_t>>>& x = outcome.inputs;
    x.resize(static_cast<size_t>(n));
    for (auto& channel : x)
        for (int p = 0; p < samples; ++p) {
            std::vector<std::int64_t> words;
            for (size_t k = 2; k < width; ++k) words.push_back(dataWord());
            channel.push_back(words);
        }
    const bool recording = !settings.hdlDirectory.empty();
    if (recording) {
        outcome.unfoldedHdl = startRecording(unfolded.model(), settings.hdlDirectory + "/unfolded");
        outcome.foldedHdl = startRecording(folded.model(), settings.hdlDirectory + "/folded");
    }

    // The unfolded outputs of each channel's samples, in order.
    std::vector<std::vector<std::vector<std::int64_t>>>& y = outcome.unfolded;
    y.resize(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c) {
        if (c > 0) unfolded.reset();
        for (int t = 0; static_cast<int>(y[c].size()) < samples && t < samples + 4 * settings.maxLatency + 64; ++t) {
            unfolded.inputs[0] = 1;
            unfolded.inputs[1] = c;
            if (pb) unfolded.inputs[width] = 1;
            const auto& words = x[c][static_cast<size_t>(std::min(t, samples - 1))];
            std::copy(words.begin(), words.end(), unfolded.inputs.begin() + 2);
            const auto& out = unfolded.step();
            if (recording && c == 0) unfolded.model().StepTestbench();
            if (!out[0]) continue;
            y[c].push_back(std::vector<std::int64_t>(out.begin() + 2, out.end() - pb - rd));
            if (rd) {
                EXPECT_EQ(out[out.size() - pb - 1], 1) << "unfolded ready";
            }
        }
        EXPECT_EQ(static_cast<int>(y[c].size()), samples) << "unfolded channel " << c;
        if (static_cast<int>(y[c].size()) < samples) return outcome;
    }
    if (recording) unfolded.model().CloseTestbenchHandles();

    const int f = settings.factor;
    const int cycles = samples * f + 2 * f + settings.maxLatency;
    // Outputs k = N p + c are due D + p f + c cycles in, D being the cycle of
    // the first; between packets latched outputs hold (valid too, when a
    // packet begin marks the packets), others are not valid.
    int k = 0;
    std::vector<std::int64_t> previous, readiness;
    bool started = false;
    for (int t = 0; t < cycles && k < samples * n; ++t) {
        const int p = t / f, c = t % f;
        const bool sample = c < n && p < samples;
        folded.inputs[0] = sample ? 1 : 0;
        folded.inputs[1] = sample ? c : static_cast<std::int64_t>(random() % 256);
        for (size_t w = 2; w < width; ++w) folded.inputs[w] = sample ? x[c][p][w - 2] : dataWord();
        if (pb) folded.inputs[width] = sample && c == 0;
        const std::vector<std::int64_t> out = folded.step();
        if (recording) folded.model().StepTestbench();
        if (!started) {
            if (!out[0]) continue;
            started = true;
            outcome.latency = t;
        }
        const int r = t - outcome.latency, packet = r / f, channel = r % f;
        const std::vector<std::int64_t> data(out.begin() + 2, out.end() - pb - rd);
        if (rd) readiness.push_back(out[out.size() - pb - 1]);
        std::ostringstream where;
        where << "cycle " << t << ", packet " << packet << ", channel " << channel;
        if (channel < n) {
            EXPECT_EQ(out[0], 1) << where.str();
            EXPECT_EQ(out[1], channel) << where.str();
            if (pb) {
                EXPECT_EQ(out.back(), channel == 0 ? 1 : 0) << where.str();
            }
            const std::vector<std::int64_t>& expected = y[static_cast<size_t>(channel)][static_cast<size_t>(packet)];
            const bool same = settings.sameWord
                                  ? data.size() == expected.size() &&
                                        std::equal(data.begin(), data.end(), expected.begin(), settings.sameWord)
                                  : data == expected;
            EXPECT_TRUE(same) << ::testing::PrintToString(data) << " for " << ::testing::PrintToString(expected) << ", "
                              << where.str();
            ++k;
        } else {
            EXPECT_EQ(out[0], settings.latchOutputs && pb ? 1 : 0) << "between packets, " << where.str();
            if (pb) {
                EXPECT_EQ(out.back(), 0) << "between packets, " << where.str();
            }
            if (settings.latchOutputs) {
                EXPECT_EQ(std::vector<std::int64_t>(out.begin() + 1, out.end() - pb - rd),
                          std::vector<std::int64_t>(previous.begin() + 1, previous.end() - pb - rd))
                    << "held, " << where.str();
            }
        }
        if (::testing::Test::HasFailure()) return outcome;
        previous = out;
    }
    if (recording) folded.model().CloseTestbenchHandles();
    if (rd) {
        // The machine is ready between packets and busy with each: the same
        // pattern every period, low and high in each.
        EXPECT_GT(static_cast<int>(readiness.size()), 2 * f);
        for (size_t t = static_cast<size_t>(f); t + static_cast<size_t>(f) < readiness.size(); ++t)
            EXPECT_EQ(readiness[t], readiness[t + static_cast<size_t>(f)]) << "ready, cycle " << t;
        const auto period = readiness.begin() + f;
        EXPECT_NE(std::find(period, period + f, 0), period + f) << "never busy";
        EXPECT_NE(std::find(period, period + f, 1), period + f) << "never ready";
    }
    outcome.compared = k;
    outcome.foldedRamBits = folded.model().GetResourceUsage().GetRAMBits();
    // The model's latency is the one measured: the machine's schedule and
    // its pipeline.
    if (k > 0) {
        EXPECT_EQ(folded.latency(), outcome.latency) << "the folded model's latency";
    }
    return outcome;
}

}  // namespace foldertest
