// The stateful control primitives through the harness on random inputs,
// each against a model of its definition written here: the dual memory,
// the counters, the loop controllers and the FIFO. Every block runs plain
// and in a folded subsystem of three channels, where each channel keeps a
// state of its own and the steps visit the channels in turn (only the
// sequencer keeps one state for all).
#include "prim_bench.h"

#include <functional>
#include <memory>

namespace {

using bench::at;
using bench::Block;
using bench::Port;
using bench::Sample;
using bench::Stream;

// One step of a reference: the outputs' raw values from the inputs.
using Reference = std::function<std::vector<Sample>(const std::vector<Sample>&)>;

// GoogleTest builds a new fixture for each test, so every test starts from the same seed whatever
// ran before it. Within a test the order of the draws decides the data, so a stream drawn earlier
// or twice changes all later ones.
class ControlPrims : public bench::PrimBench {
protected:
    // Random streams where none are given; the outputs stored in their
    // types; `makeReference` gives a fresh state per channel (one state for
    // all channels with `oneState`).
    void expectBlock(const Block& block, std::vector<Stream> streams, const std::vector<std::string>& outTypes,
                     const std::function<Reference()>& makeReference, const std::string& label, int steps = 24,
                     bool oneState = false) {
        // Given streams belong to the first inputs in port order; only the inputs behind them are
        // filled here. Each stream needs at least `steps` samples, since the loop below indexes
        // them by step.
        for (std::size_t k = streams.size(); k < block.inputs.size(); ++k)
            streams.push_back(bench::randomStream(block.inputs[k], steps, random));
        // The same streams serve both runs. With three channels each one sees every third sample,
        // so its state moves through a different history than in the plain run.
        for (int channels : {1, 3}) {
            const Result r = run(block, streams, steps, channels == 1 ? "" : foldingRows(channels));
            // A failed ASSERT returns from this function only, so a caller that loops over cases
            // goes on with its next case. The label is what tells the cases apart.
            ASSERT_EQ(r.error, "") << label << ", " << channels << " channels";
            std::vector<Reference> references;
            for (int c = 0; c < (oneState ? 1 : channels); ++c) references.push_back(makeReference());
            for (int n = 0; n < steps; ++n) {
                std::vector<Sample> in;
                for (const Stream& s : streams) in.push_back(s[static_cast<std::size_t>(n)]);
                // Picks the state whose turn it is: with three references, steps 0, 3, 6 go to the
                // first and steps 1, 4, 7 to the second. With one reference the index is 0 at
                // every step.
                std::vector<Sample> expected = references[static_cast<std::size_t>(n % references.size())](in);
                for (std::size_t j = 0; j < expected.size(); ++j) {
                    // References may compute in plain 64-bit integers, because their results pass
                    // through the output's type only here. The state inside a reference is not
                    // narrowed, so a model whose state must wrap has to do that itself.
                    for (std::int64_t& v : expected[j]) v = bench::stored(v, bench::typeOf(outTypes[j]));
                    ASSERT_EQ(r.outputs.at(j).at(static_cast<std::size_t>(n)), expected[j])
                        << label << ", " << channels << " channels, output " << j << ", step " << n;
                }
            }
        }
    }

    // The default length equals the default `steps` of `expectBlock`; a test that changes one has
    // to change the other.
    Stream drawn(const Port& port, int lo, int hi, int steps = 24) { return bench::drawn(port, lo, hi, steps, random); }

    std::mt19937_64 random{5628};
};

// The raw word of an address outside the memory.
constexpr std::int64_t kOutsideMemory = -842150451;

TEST_F(ControlPrims, DualMemoryReadsBeforeItWrites) {
    struct Case {
        bool six;
        bool complex;
    };
    // The two-write-port form and the complex form are each tried on their own, not together.
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        const int width = 2;
        const int parts = c.complex ? 2 : 1;
        const Port data{"int8", width, c.complex}, address{"int8", width}, enable{"boolean", 1};
        // The four-port form has no data or enable for port B, so B's address is input 3 there and
        // input 4 in the six-port form. The reference picks the index by the same test.
        std::vector<Port> ports = c.six ? std::vector<Port>{data, address, enable, data, address, enable}
                                        : std::vector<Port>{data, address, enable, address};
        std::vector<Stream> streams;
        for (const Port& p : ports)
            streams.push_back(p.type == "boolean" ? drawn(p, 0, 1) : bench::randomStream(p, 24, random));
        // The addresses of both ports, -1 to the depth.
        streams[1] = drawn(address, -1, 4);
        // With a depth of 4, both -1 and 4 lie outside the memory, so each side of the range check
        // is reached as well as the four valid addresses.
        streams[c.six ? 4 : 3] = drawn(address, -1, 4);
        // A 4 x 2 array: element e starts with column e, an imaginary
        // memory with the imaginary parts.
        const std::vector<std::vector<std::int64_t>> re = {{1, 2, 3, 4}, {-5, -6, -7, -8}};
        const std::vector<std::vector<std::int64_t>> im = {{9, 0, -9, 1}, {2, 3, 4, -5}};
        // Rows are addresses and columns are elements, so the text is the transpose of `re` and
        // `im`: the second row, 2 and -6+3i, holds address 1 of both elements.
        const std::string table =
            c.complex ? "[1+9i -5+2i; 2 -6+3i; 3-9i -7+4i; 4+1i -8-5i]" : "[1 -5; 2 -6; 3 -7; 4 -8]";
        expectBlock(
            Block{"DualMem", ports, 2, "4", "''", table}, streams, {"int8", "int8"},
            [&]() -> Reference {
                // Memory k = e * parts + part.
                auto memory = std::make_shared<std::vector<std::vector<std::int64_t>>>();
                // The parts of an element lie next to each other. In the complex case the order is
                // re 0, im 0, re 1, im 1, so k = 3 gives e = 1 and the imaginary part.
                for (int e = 0; e < width; ++e) {
                    memory->push_back(re[static_cast<std::size_t>(e)]);
                    if (c.complex) memory->push_back(im[static_cast<std::size_t>(e)]);
                }
                return [=](const std::vector<Sample>& in) {
                    Sample qa, qb;
                    for (int k = 0; k < width * parts; ++k) {
                        const int e = k / parts;
                        std::vector<std::int64_t>& m = (*memory)[static_cast<std::size_t>(k)];
                        auto read = [&](std::int64_t a) {
                            // The outside value goes through the same conversion to the output
                            // type in `expectBlock` as a value that was read.
                            return a >= 0 && a < 4 ? m[static_cast<std::size_t>(a)] : kOutsideMemory;
                        };
                        auto write = [&](std::int64_t a, std::int64_t v) {
                            if (a >= 0 && a < 4) m[static_cast<std::size_t>(a)] = v;
                        };
                        // Addresses exist once per element, so the real and imaginary memories of
                        // an element use the same one, while the data are indexed by k and differ
                        // per part.
                        const std::int64_t a = at(address, in[1], e);
                        const std::int64_t b = at(address, in[c.six ? 4 : 3], e);
                        // Both ports read before either writes. If A writes the address that B
                        // only reads, B still shows the old content in this step and the new one
                        // from the next.
                        std::int64_t outA = read(a), outB = read(b);
                        if (in[2][0] != 0) {
                            // An enabled port shows the data it writes instead of the old content.
                            // This also holds for an address outside the memory, where the write
                            // itself is dropped.
                            outA = in[0][static_cast<std::size_t>(k)];
                            write(a, outA);
                        }
                        // B writes after A, so if both write the same address, B's data stay in
                        // the memory, while each port still shows its own data.
                        if (c.six && in[5][0] != 0) {
                            outB = in[3][static_cast<std::size_t>(k)];
                            write(b, outB);
                        }
                        qa.push_back(outA);
                        qb.push_back(outB);
                    }
                    return std::vector<Sample>{qa, qb};
                };
            },
            std::string(c.six ? "two write ports" : "one write port") + (c.complex ? ", complex" : ""));
    }
}

// C's truncating remainder; a modulus of 0 leaves the value.
std::int64_t rem(std::int64_t x, std::int64_t m) { return m == 0 ? x : x % m; }
// Brings a negative value into 0 to m - 1 for a positive m: mod(-1, 5) is (-1 + 5) % 5 = 4. Unlike
// `rem` it must not be called with a modulus of 0.
std::int64_t mod(std::int64_t x, std::int64_t m) { return ((x % m) + m) % m; }

TEST_F(ControlPrims, CountersAndTheSequencerStepWhenEnabled) {
    const Port enable{"boolean", 1};
    struct Case {
        const char* primitive;
        std::vector<std::int64_t> settings;
        const char* outType;
    };
    // Counter settings are initial value, modulus, step; Sequencer settings are initial value,
    // threshold, modulus. {7, 5, -1} starts at 7 mod 5 = 2 with step 4, so it runs 2, 1, 0, 4: a
    // count downwards made of additions.
    const Case cases[] = {
        {"Counter", {0, 5, 2}, "uint16"},    {"Counter", {7, 5, -1}, "uint16"},   {"Counter", {3, 1000, 37}, "uint16"},
        {"Sequencer", {0, 3, 5}, "boolean"}, {"Sequencer", {7, 2, 5}, "boolean"},
    };
    for (const Case& c : cases) {
        const std::string dialog = "[" + std::to_string(c.settings[0]) + " " + std::to_string(c.settings[1]) + " " +
                                   std::to_string(c.settings[2]) + "]";
        // This flag also ends up as `oneState` below, so in the folded run the sequencer's single
        // count moves on at the steps of all three channels.
        const bool sequencer = std::string(c.primitive) == "Sequencer";
        const Block block(c.primitive, {enable}, 1, sequencer ? "4" : "0", sequencer ? "''" : "'uint16'", dialog);
        expectBlock(
            block, {drawn(enable, 0, 1)}, {c.outType},
            [&]() -> Reference {
                // Counters reduce the initial value and the step, the
                // sequencer only its threshold.
                const std::int64_t modulus = sequencer ? c.settings[2] : c.settings[1];
                // For the sequencer this holds the threshold, not an increment; the count then
                // goes up by 1.
                const std::int64_t step = mod(sequencer ? c.settings[1] : c.settings[2], modulus);
                // The count sits behind a shared_ptr because a lambda's copied captures are const
                // in its call. Each call of the factory makes a new one, which keeps the channels
                // apart.
                auto count = std::make_shared<std::int64_t>(sequencer ? c.settings[0] : mod(c.settings[0], modulus));
                return [=](const std::vector<Sample>& in) {
                    // The count moves before it is shown, so {0, 5, 2} gives 2 at a first step
                    // that is enabled. A sequencer {7, 2, 5} starts unreduced at 7, which is above
                    // the threshold, and then runs 3, 4, 0, 1, 2.
                    if (in[0][0] != 0) *count = rem(*count + (sequencer ? 1 : step), modulus);
                    return std::vector<Sample>{{sequencer ? std::int64_t(*count >= step) : *count}};
                };
            },
            std::string(c.primitive) + " " + dialog, 24, sequencer);
    }
}

TEST_F(ControlPrims, LoadableCounterLoadsBeforeItCounts) {
    const Port flag{"boolean", 1}, value{"uint8", 1}, step{"int8", 1};
    const std::vector<Port> ports{flag, flag, value, step, value};
    // The inputs are enable, load, count, step and modulus. The modulus is drawn from 0 upwards,
    // so the case where `rem` leaves the value alone can occur.
    std::vector<Stream> streams{drawn(flag, 0, 1), drawn(flag, 0, 1), drawn(value, 0, 20), drawn(step, -5, 5),
                                drawn(value, 0, 9)};
    expectBlock(
        Block{"LoadableCounter", ports, 1, "0", "'int32'", "[0 10 1]"}, streams, {"int32"},
        []() -> Reference {
            struct State {
                // These start values match the block's dialog [0 10 1] and hold until the first
                // load.
                std::int64_t count = 0, modulus = 10, step = 1;
            };
            auto s = std::make_shared<State>();
            return [=](const std::vector<Sample>& in) {
                // A load wins over the enable, and the step that loads does not count. The loaded
                // count is not reduced: 20 with modulus 9 is shown as 20 and becomes smaller only
                // at the next count.
                if (in[1][0] != 0) {
                    s->count = in[2][0];
                    s->modulus = in[4][0];
                    // The modulus is added once only. Step -3 with modulus 8 becomes 5, but -5
                    // with modulus 2 stays negative at -3, and from 0 the truncating remainder
                    // then gives -1.
                    s->step = in[3][0] < 0 ? in[3][0] + in[4][0] : in[3][0];
                } else if (in[0][0] != 0) {
                    s->count = rem(s->count + s->step, s->modulus);
                }
                return std::vector<Sample>{{s->count}};
            };
        },
        "loadable counter");
}

TEST_F(ControlPrims, ForLoopControllers) {
    const Port flag{"boolean", 2};
    expectBlock(
        Block{"ForLoopA", {flag, flag, flag}, 2}, {drawn(flag, 0, 1), drawn(flag, 0, 1), drawn(flag, 0, 1)},
        {"boolean", "boolean"},
        [&]() -> Reference {
            // This block has no state, so the outputs follow from the inputs of the same step
            // alone, separately for each element.
            return [&](const std::vector<Sample>& in) {
                Sample o0, o1;
                for (int e = 0; e < 2; ++e) {
                    const bool a = in[0][e] != 0, b = in[1][e] != 0, c = in[2][e] != 0;
                    o0.push_back(c && !a);
                    // a alone raises the second output, even while c is false; b counts only
                    // together with c.
                    o1.push_back((c && b) || a);
                }
                return std::vector<Sample>{o0, o1};
            };
        },
        "for loop A");

    const Port control{"boolean", 1}, number{"int8", 1};
    const char* tests[] = {"<", "<=", ">", ">="};
    for (int mode = 0; mode < 4; ++mode) {
        const std::vector<Port> ports{control, control, number, number, number, control};
        // Counts start within 4 of zero and move by at most 2 a step, so in 24 steps they stay far
        // inside the 8 bits of the last output.
        std::vector<Stream> streams{drawn(control, 0, 1), drawn(control, 0, 1), drawn(number, -4, 4),
                                    drawn(number, -2, 2), drawn(number, -6, 6), drawn(control, 0, 1)};
        // Starts rarely, so that loops run.
        for (Sample& s : streams[0]) s[0] = s[0] && random() % 4 == 0;
        auto cond = [mode](std::int64_t x, std::int64_t limit) {
            return mode == 0 ? x < limit : mode == 1 ? x <= limit : mode == 2 ? x > limit : x >= limit;
        };
        expectBlock(
            Block{"ForLoopB", ports, 6, "4", "''", std::string("'") + tests[mode] + "'"}, streams,
            {"boolean", "boolean", "boolean", "boolean", "boolean", "sfix8"},
            [&]() -> Reference {
                // Slots 0 to 5 are the outputs in port order. Slot 6 keeps the condition of the
                // last start or step, and slot 7 the count that the next step will take.
                auto w = std::make_shared<std::vector<std::int64_t>>(8, 0);
                return [=](const std::vector<Sample>& in) {
                    std::vector<std::int64_t>& s = *w;
                    std::vector<Sample> shown;
                    // The outputs are copied before the update, so they lag one step and the first
                    // step of each state shows zeros.
                    for (int k = 0; k < 6; ++k) shown.push_back({s[static_cast<std::size_t>(k)]});
                    const bool A = in[0][0] != 0, B = in[1][0] != 0, C = in[5][0] != 0;
                    const std::int64_t init = in[2][0], incr = in[3][0], limit = in[4][0];
                    // A start wins over a step. With init 0, increment 2, limit 3 and "<", a start
                    // gives count 0 and next 2; a step then gives 2 and 4.
                    if (C && A) {
                        s[5] = init;
                        s[7] = init + incr;
                    } else if (C && B) {
                        s[5] = s[7];
                        s[7] = s[5] + incr;
                    }
                    // Both tests use this step's limit, which is not kept from the start. In the
                    // example above, after the step k is true (2 < 3) and kNext false (4 < 3),
                    // which marks the last pass in slot 2.
                    const bool k = cond(s[5], limit), kNext = cond(s[7], limit);
                    bool r = s[6] != 0;
                    if (C) {
                        if (A || B) {
                            s[6] = k;
                            r = k;
                        }
                        // Set by a start whose condition already fails, so the loop has no pass at
                        // all.
                        s[0] = A && !k;
                        // Without A or B slot 1 keeps its value, unlike slots 0 and 3, which go to
                        // 0 at an enabled step without a start or step.
                        if (A)
                            s[1] = k;
                        else if (B)
                            s[1] = 0;
                        s[2] = r && !kNext;
                        s[3] = (A || B) && k;
                    }
                    // Stands outside the enabled part on purpose of its rule: without C this
                    // output drops to 0, while all other slots hold.
                    s[4] = C && r;
                    return shown;
                };
            },
            std::string("for loop B ") + tests[mode]);
    }
}

TEST_F(ControlPrims, NestedLoopsCountLikeAnOdometer) {
    const int levels = 3;
    const Port flag{"boolean", 1}, limits{"uint8", levels};
    std::vector<Stream> streams{drawn(flag, 0, 1), drawn(limits, 1, 3), drawn(flag, 0, 1)};
    for (Sample& s : streams[0]) s[0] = s[0] && random() % 5 == 0;
    expectBlock(
        Block{"NestedLoops", {flag, limits, flag}, 4}, streams, {"boolean", "uint8", "boolean", "boolean"},
        [&]() -> Reference {
            struct State {
                bool running = false, pending = false;
                std::vector<std::int64_t> limit = std::vector<std::int64_t>(levels, 0);
                std::vector<std::int64_t> counter = std::vector<std::int64_t>(levels, 0);
            };
            auto s = std::make_shared<State>();
            return [=](const std::vector<Sample>& in) {
                const bool start = in[0][0] != 0, step = in[2][0] != 0;
                if (start) {
                    s->running = true;
                    // The limits are copied at a start, so changes of the input during a run have
                    // no effect until the next start.
                    s->limit.assign(in[1].begin(), in[1].end());
                    s->counter.assign(levels, 0);
                    // If the start comes without a step, the next step only presents the all-zero
                    // counters. If both come together, this step has presented them already and
                    // the next one counts.
                    s->pending = !step;
                } else if (step) {
                    if (s->pending) {
                        s->pending = false;
                    } else if (s->running) {
                        // The last level runs fastest and carries towards level 0. With limits 2,
                        // 1, 3 the counters go 0 0 2, then 1 0 0, since level 1 wraps at once.
                        for (int i = levels - 1; i >= 0; --i) {
                            if (++s->counter[static_cast<std::size_t>(i)] < s->limit[static_cast<std::size_t>(i)])
                                break;
                            s->counter[static_cast<std::size_t>(i)] = 0;
                            // A carry out of level 0 ends the run; all counters are 0 again by
                            // then.
                            if (i == 0) s->running = false;
                        }
                    }
                }
                Sample first, last;
                for (int i = 0; i < levels; ++i) {
                    first.push_back(s->counter[static_cast<std::size_t>(i)] == 0);
                    // Before the first start the limits are 0, so no level is marked last (0 is
                    // not -1), while every level is marked first.
                    last.push_back(s->counter[static_cast<std::size_t>(i)] ==
                                   s->limit[static_cast<std::size_t>(i)] - 1);
                }
                return std::vector<Sample>{{s->running && step}, s->counter, first, last};
            };
        },
        "nested loops");
}

// A show-ahead queue: the outputs show the state before the step's update;
// a write becomes readable two updates later, the fill flags count it at
// once; pointers count modulo twice the depth.
class ReferenceFifo {
public:
    ReferenceFifo(int depth, int fill, int full)
        : mDepth(depth), mFill(fill), mFull(full), mEntries(static_cast<std::size_t>(depth)) {}

    // Inputs write, data, acknowledge; outputs valid, head, fill, full.
    std::vector<std::int64_t> step(bool write, std::int64_t data, bool acknowledge) {
        const std::vector<std::int64_t> shown{mValid, mHead, mFillFlag, mFullFlag};
        // Twice the depth tells full from empty: at depth 3, three writes leave the pointers at 3
        // and 0, a count of 3, where modulo 3 both would be 0.
        const std::int64_t wrap = 2 * mDepth;
        auto m = [wrap](std::int64_t x) { return ((x % wrap) + wrap) % wrap; };
        std::int64_t count = m(mWr - mRd);
        mDelay[1] = mDelay[0];
        // Takes the write pointer before this step's write, after the older value has moved on. A
        // write at step n thus reaches mDelay[1] at step n + 2 and is shown as valid at step n +
        // 3.
        mDelay[0] = mWr;
        // The count here is from before the acknowledge, so a write to a full queue is dropped
        // even if the same step frees an entry.
        if (write && count < mDepth) {
            mEntries[static_cast<std::size_t>(mWr % mDepth)] = data;
            mWr = m(mWr + 1);
            ++count;
        }
        std::int64_t readable = m(mDelay[1] - mRd);
        // The test uses what is readable in this update, not the valid flag shown. The read
        // pointer therefore never passes the delayed write pointer, and the difference stays
        // correct modulo `wrap`.
        if (acknowledge && readable > 0) {
            mRd = m(mRd + 1);
            --readable;
            --count;
        }
        mValid = readable > 0;
        mFillFlag = count >= mFill;
        // The full flag is a threshold and does not block writes: with settings 5, 2, 4 it rises
        // at four entries and a fifth is still accepted.
        mFullFlag = count >= mFull;
        // An empty queue keeps the last head, so the data output holds its value while valid is 0.
        if (readable > 0) mHead = mEntries[static_cast<std::size_t>(mRd % mDepth)];
        return shown;
    }

private:
    std::int64_t mDepth, mFill, mFull;
    std::vector<std::int64_t> mEntries;
    std::int64_t mRd = 0, mWr = 0, mDelay[2] = {0, 0};
    std::int64_t mValid = 0, mHead = 0, mFillFlag = 0, mFullFlag = 0;
};

TEST_F(ControlPrims, FifoQueuesEachElementOnItsOwn) {
    const Port flag{"boolean", 1};
    // A fourth column of zeros presets nothing.
    for (const bool complex : {false, true})
        for (const char* settingsText : {"[3 1 3; 5 2 4]", "[3 1 3 0; 5 2 4 0]"}) {
            const Port data{"int8", 2, complex};
            const int parts = complex ? 2 : 1;
            // Row r sets the FIFOs of the elements e with e mod 2 = r.
            const int settings[2][3] = {{3, 1, 3}, {5, 2, 4}};
            expectBlock(
                Block{"FIFO", {flag, data, flag}, 4, "4", "''", settingsText},
                {drawn(flag, 0, 1), bench::randomStream(data, 24, random), drawn(flag, 0, 1)},
                {"boolean", "int8", "boolean", "boolean"},
                [&]() -> Reference {
                    auto fifos = std::make_shared<std::vector<ReferenceFifo>>();
                    // One queue per part, ordered as in the data. For complex data, queues 0 and 1
                    // take the first row of settings and queues 2 and 3 the second.
                    for (int e = 0; e < 2 * parts; ++e) {
                        const int* s = settings[(e / parts) % 2];
                        fifos->emplace_back(s[0], s[1], s[2]);
                    }
                    // Write and acknowledge are common to all queues, but the depths differ, so
                    // the elements drift apart once the shorter queue refuses a write.
                    return [=](const std::vector<Sample>& in) {
                        std::vector<Sample> out(4);
                        for (int k = 0; k < 2 * parts; ++k) {
                            const std::vector<std::int64_t> o = (*fifos)[static_cast<std::size_t>(k)].step(
                                in[0][0] != 0, in[1][static_cast<std::size_t>(k)], in[2][0] != 0);
                            out[1].push_back(o[1]);
                            // The flags are real: the real parts' FIFOs give them.
                            if (k % parts == 0)
                                for (int j : {0, 2, 3})
                                    out[static_cast<std::size_t>(j)].push_back(o[static_cast<std::size_t>(j)]);
                        }
                        return out;
                    };
                },
                std::string(complex ? "complex FIFO " : "FIFO ") + settingsText);
        }
}

}  // namespace
