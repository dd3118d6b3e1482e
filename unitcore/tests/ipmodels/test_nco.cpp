// The numerically controlled oscillator: the NCO model driven through its
// boundary units as its host drives it, and NCO blocks inside designs,
// both against a reference oscillator written here from the datapath's
// definition, with its sine table from MPFR.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <testsupport/mpfr.h>
#include <testsupport/process.h>
#include <testsupport/tempdir.h>

#include "fsdk/busblocks_names.h"
#include "fsdk/corridorblocks.h"
#include "fsdk/ipblocks_names.h"
#include "modelgen_support.h"
#include "unitcore/boundary.h"
#include "unitcore/ipmodels.h"
#include "unitcore/memorymap.h"
#include "unitcore/messages.h"
#include "unitcore/model.h"
#include "unitcore/modeloptions.h"

namespace {

using namespace fsdk;
using namespace mgtest;

// sin(2πj/N)·2^F with π at 256 bits, rounded half away from zero, clamped
// to ±(2^(W-1) - 1).
std::vector<std::int64_t> sineTable(int N, int W, int F) {
    // 256 bits leave far more precision than the widest output needs, so the rounding of π and of
    // the sine does not decide the last bit of an entry.
    testsupport::Mpfr x(256), pi(256);
    mpfr_const_pi(pi, MPFR_RNDN);
    mpz_class units;
    // The limit is symmetric, so an entry can be negated without leaving W bits. It takes effect
    // when F = W - 1: with W = 6 and F = 5 the peak is 32 and becomes 31.
    const mpz_class limit = (mpz_class(1) << (W - 1)) - 1;
    std::vector<std::int64_t> table;
    for (int j = 0; j < N; ++j) {
        mpfr_mul_si(x, pi, 2 * j, MPFR_RNDN);
        mpfr_div_si(x, x, N, MPFR_RNDN);
        mpfr_sin(x, x, MPFR_RNDN);
        // Multiplying by a power of two is exact, so the only rounding to an integer is the one in
        // the next step.
        mpfr_mul_2si(x, x, F, MPFR_RNDN);
        // After this x is a whole number, and the conversion to an integer below has nothing left
        // to round.
        mpfr_round(x, x);
        mpfr_get_z(units.get_mpz_t(), x, MPFR_RNDN);
        if (units > limit) units = limit;
        if (units < -limit) units = -limit;
        // For W up to 64 the clamped value lies within ±(2^63 - 1), so it fits a 64-bit long.
        table.push_back(units.get_si());
    }
    return table;
}

// Shifting a 64-bit value by 64 is undefined in C++, so full width is handled apart. Example:
// lowBits(0x1FF, 8) is 0xFF.
std::uint64_t lowBits(std::uint64_t v, int bits) { return bits >= 64 ? v : v & ((std::uint64_t(1) << bits) - 1); }

// The oscillator by its definition, one cycle at a time.
struct ReferenceNco {
    // These must stay ahead of the other members: members are initialised in the order of
    // declaration, and S is built from N while `acc` takes its size from C.
    int C, B, L, A, N;
    // The low A bits of a word are the phase increment, bit A negates the sine and bit A + 1 the
    // cosine.
    std::vector<std::uint64_t> words;  // (b, c) at b·C + c
    std::vector<std::int64_t> S;
    // One accumulator per channel, shared by the banks: changing the bank changes the increment
    // and the signs but keeps the phase.
    std::vector<std::uint64_t> acc = std::vector<std::uint64_t>(static_cast<size_t>(C), 0);

    ReferenceNco(int channels, int banks, int lanes, int accum, int tableSize, int W, int F,
                 std::vector<std::uint64_t> initial)
        : C(channels), B(banks), L(lanes), A(accum), N(tableSize), words(std::move(initial)), S(sineTable(N, W, F)) {}

    // A lane without a channel, or a cycle that is not valid, leaves zeros in the outputs, and
    // `readData` stays 0 when no read is answered.
    struct Cycle {
        std::vector<std::int64_t> sine, cosine;
        bool readValid = false;
        std::uint64_t readData = 0;
    };

    // One cycle: the outputs of the state before it, then the updates. A
    // bus read answers when `read` (else no write) and the address hits.
    Cycle step(bool valid, int k, const std::vector<std::uint64_t>& phase, const std::vector<int>& sync, int bank,
               std::int64_t base = 0, std::int64_t address = -1, std::uint64_t writeData = 0, bool write = false,
               const bool* read = nullptr, bool readable = true) {
        Cycle out;
        out.sine.assign(static_cast<size_t>(L), 0);
        out.cosine.assign(static_cast<size_t>(L), 0);
        // N is a power of two, so this ends at its exact logarithm, for example 6 for N = 64.
        int log2N = 0;
        while ((1 << log2N) < N) ++log2N;
        std::vector<std::pair<int, std::uint64_t>> advances;
        for (int l = 0; l < L; ++l) {
            // Slot k carries the channels k·L to k·L + L - 1. With five channels on two lanes slot
            // 2 holds channel 4, and its second lane would be channel 5, which does not exist and
            // is skipped.
            const int c = k * L + l;
            if (!valid || c >= C) continue;
            // A bank out of range acts as a word of zero: no increment and no negation, while the
            // phase input is still added.
            const std::uint64_t word = bank < B ? words[static_cast<size_t>(bank * C + c)] : 0;
            // A sync replaces the stored phase with 0 both for this output and as the start of the
            // update below.
            const std::uint64_t p = sync[static_cast<size_t>(l)] ? 0 : acc[static_cast<size_t>(c)];
            const std::uint64_t inc = lowBits(word, A);
            // The phase input goes into the accumulator, so it first shows at the next valid cycle
            // of this channel and then stays. The sum may wrap at 64 bits without harm, because
            // the low A bits are unaffected.
            advances.emplace_back(c, lowBits(p + inc + phase[static_cast<size_t>(l)], A));
            // The top bits of the phase select the entry. With A = 16 and N = 64 the shift is 10,
            // so phase 0x4000 gives entry 16, a quarter turn and the peak of the sine.
            const std::uint64_t i = p >> (A - log2N);
            // The cosine is the sine a quarter of the table ahead, wrapped at the end; N has to be
            // a multiple of 4 for this to be exact.
            const std::int64_t s = S[i],
                               co = S[(i + static_cast<std::uint64_t>(N / 4)) % static_cast<std::uint64_t>(N)];
            out.sine[static_cast<size_t>(l)] = (word >> A) & 1 ? -s : s;
            out.cosine[static_cast<size_t>(l)] = (word >> (A + 1)) & 1 ? -co : co;
        }
        // The lanes of a slot have different channels, so no accumulator is written twice in a
        // cycle.
        for (const auto& a : advances) acc[static_cast<size_t>(a.first)] = a.second;
        // Unsigned distance: the addresses tried reach both ends of the range.
        const std::uint64_t offset = static_cast<std::uint64_t>(address) - static_cast<std::uint64_t>(base);
        // The signed comparison comes first because an address below the base turns into a huge
        // unsigned offset. The default address of -1 with base 0 therefore never hits.
        const bool hit = address >= base && offset < words.size();
        // Without a read signal every cycle that does not write counts as a read; with one, a
        // cycle may do both.
        out.readValid = readable && hit && (read ? *read : !write);
        // The read comes before the write, so a cycle that does both on one address answers with
        // the old word. The lanes above have used the old words too.
        if (out.readValid) out.readData = words[offset];
        // The upper bits of the bus data are dropped: with A = 16 a word keeps 18 bits.
        if (hit && write) words[offset] = lowBits(writeData, A + 2);
        return out;
    }
};

// Random initial words below 2^(A+2), exact as doubles.
std::vector<std::uint64_t> randomWords(std::mt19937_64& random, int count, int A) {
    std::vector<std::uint64_t> words;
    const int bits = A + 2;
    for (int i = 0; i < count; ++i) {
        // A double holds 53 significant bits. Wider words get 53 random bits moved to the top:
        // with A = 62 the word has 64 bits and its lowest 11 are zero, so the conversion to double
        // loses nothing.
        std::uint64_t w = lowBits(random(), std::min(bits, 53));
        if (bits > 53) w <<= bits - 53;
        words.push_back(w);
    }
    return words;
}

// As the host stores them: bank b, channel c at [b + c·B].
std::vector<double> hostMatrix(const std::vector<std::uint64_t>& words, int C, int B) {
    // The bank runs fastest here and the channel in the reference. With C = 3 and B = 2, bank 1 of
    // channel 0 moves from index 3 to index 1.
    std::vector<double> m(words.size());
    for (int b = 0; b < B; ++b)
        for (int c = 0; c < C; ++c)
            m[static_cast<size_t>(b + c * B)] = static_cast<double>(words[static_cast<size_t>(b * C + c)]);
    return m;
}

// Returns null both when no unit has the name and when the unit is of another type. The pointer is
// borrowed from the model and must not be deleted.
template <class Unit>
Unit* unitNamed(CModel& model, const std::string& name) {
    for (const auto& unit : model.getUnits())
        if (unit->GetName() == name) return dynamic_cast<Unit*>(unit.get());
    return nullptr;
}

// The model bound as its host binds it: "xIn" and "qOut" on buffers.
struct HostedNco {
    // Declared ahead of the model, which is given its address: it is built first and destroyed
    // last.
    CModelOptions options{false};
    CNCO model;
    int L, B;
    // `x` holds L phases, then L syncs, then the bank; `q` holds L sines, then L cosines, then the
    // bank. The last element is there even with one bank, when the tests neither set nor read it.
    std::vector<std::int64_t> x, q;
    bool valid = false, validOut = false;
    int channel = 0, channelOut = 0;

    HostedNco(int C, int banks, int lanes, int A, int N, int W, const std::vector<double>& words, bool readable,
              bool exposed, std::int64_t base)
        : model(&options, "nco", C, banks, lanes, A, N, W, readable, words.data(), exposed, false, base, "bus"),
          L(lanes),
          B(banks),
          x(static_cast<size_t>(2 * lanes + 1)),
          q(static_cast<size_t>(2 * lanes + 1)) {
        CPortIn* in = unitNamed<CPortIn>(model, "xIn");
        CPortOut* out = unitNamed<CPortOut>(model, "qOut");
        EXPECT_TRUE(in && out);
        // The units are given the addresses of these members and buffers, so the vectors must not
        // be resized and the object must not be copied or moved once it is bound.
        in->SetValuePtr(x.data(), &valid, &channel);
        out->SetValuePtr(q.data(), &validOut, &channelOut);
        // The buffers are bound before Make, and Reset follows it, before the first Execute.
        model.Make("");
        model.Reset();
    }
};

// The dimensions under the same letters as in ReferenceNco, with W for the output bits.
struct Shape {
    int C, B, L, A, N, W;
};

std::string labelOf(const Shape& s) {
    return "C=" + std::to_string(s.C) + " B=" + std::to_string(s.B) + " L=" + std::to_string(s.L) +
           " A=" + std::to_string(s.A) + " N=" + std::to_string(s.N) + " W=" + std::to_string(s.W);
}

// One random cycle of the oscillator's inputs.
struct Stimulus {
    bool valid;
    int k;
    std::vector<std::uint64_t> phase;
    std::vector<int> sync;
    int bank;
};

Stimulus randomStimulus(std::mt19937_64& random, const Shape& s) {
    // Channels divided by lanes, rounded up: five channels on two lanes need 3 slots.
    const int slots = (s.C + s.L - 1) / s.L;
    Stimulus st;
    // Three cycles in four are valid, so the gaps in which the accumulators must hold are tested
    // as well. The tests seed the generator with constants, so a failing cycle comes back on the
    // next run, and adding or moving a draw changes all the cycles after it.
    st.valid = random() % 4 != 0;
    // Mostly the slots, some beyond them.
    st.k = static_cast<int>(random() % 8 == 0 ? random() % 256 : random() % static_cast<unsigned>(slots + 1));
    for (int l = 0; l < s.L; ++l) {
        // Small offsets mostly, so that the programmed frequency shows.
        st.phase.push_back(lowBits(random() % 4 == 0 ? random() : random() % 16, s.A));
        // Rare enough that the phase can run for several cycles between two syncs.
        st.sync.push_back(random() % 8 == 0);
    }
    st.bank = static_cast<int>(random() % static_cast<unsigned>(s.B + 1));  // B is out of range
    return st;
}

// The model's outputs after its latency against the reference's.
TEST(Nco, ModelMatchesTheReferenceOscillator) {
    // The numbers are C, B, L, A, N and W. The last shape has the 64-bit words and 64-bit outputs
    // that strain shifts and clamping most.
    const std::vector<Shape> shapes = {
        {1, 1, 1, 15, 1024, 10},  {5, 1, 2, 20, 256, 12},  // a short last slot
        {1, 1, 2, 16, 64, 8},                              // a lane without channel
        {3, 3, 1, 16, 4, 3},                               // bank selects, some out of range
        {2, 2, 2, 40, 65536, 28}, {1, 1, 1, 62, 1024, 64},
    };
    std::mt19937_64 random(53);
    for (const Shape& s : shapes) {
        const std::string label = labelOf(s);
        const std::vector<std::uint64_t> words = randomWords(random, s.B * s.C, s.A);
        HostedNco host(s.C, s.B, s.L, s.A, s.N, s.W, hostMatrix(words, s.C, s.B), true, false, 0);
        // The model is given no number of fraction bits, and the reference sets it to W - 2: with
        // W = 10 the peak is 256.
        ReferenceNco ref(s.C, s.B, s.L, s.A, s.N, s.W, s.W - 2, words);
        const int latency = host.model.inputToOutputLatency(true);
        // The comparison below counts cycles by the latency, so a negative value would make it
        // meaningless.
        ASSERT_GE(latency, 0) << label;
        // Holds the expected outputs of the cycles whose results have not come out yet, oldest
        // first.
        std::deque<std::vector<std::int64_t>> expected;
        for (int n = 0; n < 400; ++n) {
            const Stimulus st = randomStimulus(random, s);
            host.valid = st.valid;
            host.channel = st.k;
            for (int l = 0; l < s.L; ++l) {
                host.x[static_cast<size_t>(l)] = static_cast<std::int64_t>(st.phase[static_cast<size_t>(l)]);
                // The syncs follow the phases, so lane l has its sync at L + l.
                host.x[static_cast<size_t>(s.L + l)] = st.sync[static_cast<size_t>(l)];
            }
            if (s.B > 1) host.x[static_cast<size_t>(2 * s.L)] = st.bank;
            // With a single bank the drawn value is not given to the model, so the reference has
            // to work with bank 0.
            const ReferenceNco::Cycle c = ref.step(st.valid, st.k, st.phase, st.sync, s.B > 1 ? st.bank : 0);
            // Valid and slot are expected to pass through unchanged, even when the slot lies
            // beyond the channels or the cycle is not valid.
            std::vector<std::int64_t> e = {st.valid, st.k};
            e.insert(e.end(), c.sine.begin(), c.sine.end());
            e.insert(e.end(), c.cosine.begin(), c.cosine.end());
            if (s.B > 1) e.push_back(st.bank);
            expected.push_back(e);
            host.model.Execute();
            // With a latency of 3 the queue first holds four entries at cycle 3, and its front is
            // then cycle 0. From there on one entry goes in and one comes out per cycle.
            if (static_cast<int>(expected.size()) > latency) {
                std::vector<std::int64_t> got = {host.validOut, host.channelOut};
                // Only the part of the buffer in use is compared; the bank element joins when
                // there is more than one bank.
                got.insert(got.end(), host.q.begin(), host.q.begin() + 2 * s.L + (s.B > 1 ? 1 : 0));
                ASSERT_EQ(expected.front(), got) << label << ", cycle " << n;
                expected.pop_front();
            }
        }
    }
}

// Writes through the corridor change increments and negations from the
// next cycle on; reads answer with the words when the model is readable;
// an address outside the window does neither.
TEST(Nco, CorridorWritesAndReadsTheWords) {
    const Shape s = {3, 2, 1, 16, 64, 10};
    // Six words from 0x20 on give a window from 0x20 to 0x25.
    const std::int64_t base = 0x20;
    std::mt19937_64 random(59);
    for (bool readable : {true, false}) {
        const std::string label = readable ? "readable" : "not readable";
        const std::vector<std::uint64_t> words = randomWords(random, s.B * s.C, s.A);
        HostedNco host(s.C, s.B, s.L, s.A, s.N, s.W, hostMatrix(words, s.C, s.B), readable, true, base);
        ReferenceNco ref(s.C, s.B, s.L, s.A, s.N, s.W, s.W - 2, words);
        const int latency = host.model.inputToOutputLatency(true);
        ASSERT_GE(latency, 0) << label;
        std::deque<std::vector<std::int64_t>> expected;
        int reads = 0, writes = 0;
        for (int n = 0; n < 600; ++n) {
            const Stimulus st = randomStimulus(random, s);
            // The neighbours on both sides of the window, a negative address and values near both
            // ends of the 64-bit range, where a signed difference to the base would overflow.
            const std::int64_t outside[] = {base - 1, base + s.B * s.C, -base, INT64_MAX, INT64_MIN + 3};
            const std::int64_t address =
                random() % 5 == 0 ? outside[random() % 5] : base + static_cast<std::int64_t>(random() % 6);
            // All 64 bits are random although a word keeps 18, so the dropping of the upper bits
            // is tested too.
            const std::uint64_t writeData = random();
            const bool write = random() % 3 == 0;
            host.valid = st.valid;
            host.channel = st.k;
            host.x[0] = static_cast<std::int64_t>(st.phase[0]);
            host.x[1] = st.sync[0];
            host.x[2] = st.bank;
            // The corridor values must be set before Execute, like the buffers, to belong to the
            // same cycle.
            host.model.setCorridorInputValues(static_cast<std::int64_t>(writeData), address, write);
            // No read signal is passed, so each cycle that hits the window without writing expects
            // an answer if the model is readable.
            const ReferenceNco::Cycle c = ref.step(st.valid, st.k, st.phase, st.sync, st.bank, base, address, writeData,
                                                   write, nullptr, readable);
            reads += c.readValid;
            writes += write && address >= base && address < base + s.B * s.C;
            // The answers of the corridor are queued with the oscillator outputs, so they are
            // expected after the same latency.
            expected.push_back(
                {st.valid, st.k, c.sine[0], c.cosine[0], st.bank, c.readValid, static_cast<std::int64_t>(c.readData)});
            host.model.Execute();
            if (static_cast<int>(expected.size()) > latency) {
                // Starting values that never match an idle cycle, which expects false and 0. A
                // call that left them untouched would therefore be noticed.
                bool readValid = true;
                std::int64_t readData = -1;
                host.model.readCorridorValues(readValid, readData);
                const std::vector<std::int64_t> got = {host.validOut, host.channelOut, host.q[0], host.q[1],
                                                       host.q[2],     readValid,       readData};
                ASSERT_EQ(expected.front(), got) << label << ", cycle " << n;
                expected.pop_front();
            }
        }
        // Guards the stimulus itself: about a third of 600 cycles write and four in five addresses
        // hit, so some 160 writes are usual.
        EXPECT_GT(writes, 50) << label;
        // One check for both runs: many reads when readable, and none at all otherwise.
        EXPECT_EQ(readable, reads > 50) << label;
    }
}

// A model without a corridor refuses the corridor calls as a failed check.
TEST(Nco, ModelsWithoutCorridorRefuseTheCorridorCalls) {
    CModelOptions options(false);
    const double words[] = {5};
    CNCO internal(&options, "nco", 1, 1, 1, 16, 64, 10, true, words, false, false, 0, "bus");
    // A model without any oscillator, next to one whose words are not exposed: the refusal must
    // not depend on the kind of model.
    CModel plain(&options, "plain");
    for (CModel* model : {static_cast<CModel*>(&internal), &plain}) {
        bool valid = false;
        std::int64_t data = 0;
        // A misuse of the interface is reported by this type, unlike the unusable parameters,
        // which raise FENBAException.
        EXPECT_THROW(model->setCorridorInputValues(1, 0, true), unitcore::AssertionFailure) << model->get_name();
        EXPECT_THROW(model->readCorridorValues(valid, data), unitcore::AssertionFailure) << model->get_name();
    }
}

TEST(Nco, UnusableParametersAreRefused) {
    struct Row {
        const char* parameter;
        int C, B, L, A, N, W;
        // Left empty in the rows with no channel or no bank, where there is no word to give.
        std::vector<double> words;  // one per bank and channel
        bool exposed = false;
        std::int64_t base = 0;
        std::string bus = "bus";
    };
    const double nan = std::nan("");
    // The rows stand just outside the limits where they can: 0 and 63 for the accumulator, 1 and
    // 65 for the output bits, 2 and 2^17 for the table. The table of 2^17 comes with A = 20, so
    // its 17 index bits fit the accumulator and only the size can be at fault.
    const std::vector<Row> rows = {
        {"channels", 0, 1, 1, 16, 64, 10, {}},
        {"banks", 1, 0, 1, 16, 64, 10, {}},
        {"lanes", 1, 1, 0, 16, 64, 10, {1}},
        {"accumBitWidth", 1, 1, 1, 0, 64, 10, {1}},
        {"accumBitWidth", 1, 1, 1, 63, 64, 10, {1}},
        {"tableSize", 1, 1, 1, 16, 48, 10, {1}},
        {"tableSize", 1, 1, 1, 16, 2, 10, {1}},
        {"tableSize", 1, 1, 1, 20, 1 << 17, 10, {1}},
        {"tableSize", 1, 1, 1, 5, 64, 10, {1}},  // log2 N above A
        {"outBitWidth", 1, 1, 1, 16, 64, 1, {1}},
        {"outBitWidth", 1, 1, 1, 16, 64, 65, {1}},
        {"phaseIncrAndInv", 2, 1, 1, 16, 64, 10, {1, 2.5}},
        {"phaseIncrAndInv", 1, 1, 1, 16, 64, 10, {-1}},
        {"phaseIncrAndInv", 1, 1, 1, 16, 64, 10, {262144}},  // 2^(A+2)
        {"phaseIncrAndInv", 1, 1, 1, 16, 64, 10, {nan}},
        {"busName", 1, 1, 1, 16, 64, 10, {1}, true, 0, ""},
        {"baseAddress", 1, 1, 1, 16, 64, 10, {1}, false, -4},
    };
    CModelOptions options(false);
    for (const Row& row : rows) {
        try {
            CNCO nco(&options, "nco", row.C, row.B, row.L, row.A, row.N, row.W, true, row.words.data(), row.exposed,
                     false, row.base, row.bus);
            // Reached only if the constructor accepts the row, since a refusal jumps to the
            // handler.
            ADD_FAILURE() << row.parameter << ": accepted";
        } catch (const FENBAException& e) {
            EXPECT_EQ("IP_MODEL_BAD_PARAMETER", e.getKey()) << row.parameter << ": " << e.getMessage();
            // The row gives the expected name, which shows that the check meant by the row refused
            // it and not an earlier one.
            EXPECT_EQ(row.parameter, e.getParams().at("parameter")) << e.getMessage();
            EXPECT_EQ("nco", e.getParams().at("model")) << e.getMessage();
        }
    }
    // The largest words and shapes pass.
    const double largest[] = {262143};
    EXPECT_NO_THROW(CNCO(&options, "nco", 1, 1, 1, 16, 65536, 64, true, largest, false, false, 0, "bus"));
    // The lower end of the shapes: with A = 2 the largest word is 2^4 - 1 = 15, and the table of 4
    // needs index bits equal to A, which is still allowed.
    const double smallest[] = {15};
    EXPECT_NO_THROW(CNCO(&options, "nco", 1, 1, 1, 2, 4, 2, true, smallest, false, false, 0, "bus"));
}

// Words off the corridor take one window of the system bus, named after
// the model: read and write, or write only.
TEST(Nco, InternalWordsTakeOneWindowOfTheSystemBus) {
    CModelOptions options(false);
    // Three channels in two banks make six words. With A = 30 each one has 32 bits, which is the
    // width expected of the window.
    const std::vector<double> words(6, 3.0);
    for (bool readable : {true, false}) {
        CNCO nco(&options, "top/nco", 3, 2, 1, 30, 64, 10, readable, words.data(), false, true, 0x40, "bus");
        EXPECT_TRUE(nco.isMode4());
        MemoryMap map("system", 16);
        // An entry already in the map, covering 0x10 to 0x17. The model has to add its own behind
        // it and leave it in place, and the two do not overlap.
        map.AddEntry("other", 0x10, 8, 32, MemoryMap::READ);
        nco.AddMemoryMapEntries(map);
        // Ends the test before entry 1 is read if the model added none.
        ASSERT_EQ(2u, map.GetEntries().size());
        const MemoryMap::Entry& e = map.GetEntries()[1];
        EXPECT_EQ("top/nco", e.name);
        EXPECT_EQ(0x40u, e.base);
        EXPECT_EQ(6u, e.words);
        EXPECT_EQ(32, e.width);
        EXPECT_EQ(readable ? MemoryMap::READ_WRITE : MemoryMap::WRITE, e.access);
        EXPECT_TRUE(map.Validate()) << map.GetValidationError();
    }
    // The same words on the corridor: the base address is given, yet the map must stay empty.
    CNCO exposed(&options, "top/nco", 3, 2, 1, 30, 64, 10, true, words.data(), true, false, 0x40, "bus");
    MemoryMap map("system", 16);
    exposed.AddMemoryMapEntries(map);
    EXPECT_TRUE(map.GetEntries().empty());
}

// NCO blocks in designs read back from XML: a block of three channels on
// two lanes with two banks and its words on the bus, and a block of one
// channel on its whole signals with only its phase input connected. Their
// outputs against the reference, and their VHDL, run by GHDL against the
// same cycles.
TEST(Nco, BlocksInADesignMatchTheReferenceAndTheirVhdl) {
    struct Row {
        const char* label;
        int C, B, L, A, W, F;
        // Compared with the clock of 200 set below. No lane count is set on the block; L agrees
        // with channels times rate over clock, rounded up: 3 · 100 / 200 gives 2 lanes and 1 · 200
        // / 200 gives 1.
        double outputRate;
        bool decoded;  // the bus ports connected
    };
    const std::vector<Row> rows = {
        {"lanes, banks and bus", 3, 2, 2, 16, 8, 6, 100, true},
        {"one channel, whole signals", 1, 1, 1, 24, 6, 5, 200, false},
    };
    // The six words take the addresses 8 to 13, inside the 32 that the five address bits can
    // reach.
    const std::int64_t base = 8;
    std::mt19937_64 random(61);
    for (const Row& row : rows) {
        DesignBuilder d;
        Model& top = *Model::create(d.design, "top");
        top.setParam(A_SYNTH_CLOCK_FREQ.get(d.ctx), d.num(200));
        top.setParam(A_SYNTH_BUS_ADDR_WIDTH.get(d.ctx), d.num(5));
        top.setParam(A_SYNTH_BUS_DATA_WIDTH.get(d.ctx), d.num(32));
        Block& in = *d.block(top, "in", A_INPUT_BLOCK);
        Block& outBlock = *d.block(top, "out", A_OUTPUT_BLOCK);
        Block& nco = *d.block(top, "nco", A_NCO_BLOCK);
        const auto set = [&](const StaticString& name, const PureValueRef& value) {
            nco.setParam(name.get(d.ctx), value);
        };
        set(A_NCO_ACCUM_BIT_COUNT, d.num(row.A));
        set(A_NCO_OUTPUT_RATE, NumberValue::get(row.outputRate, d.ctx));
        set(A_NCO_OUTPUT_TYPE, NumTypeSpec::sfixed(row.W - row.F, row.F).toValue(d.ctx));
        const std::vector<std::uint64_t> words = randomWords(random, row.B * row.C, row.A);
        // A tuple of banks, each a tuple of channels. The words have at most 26 bits here, so the
        // cast to int keeps them whole.
        TupleValue::Elements banks;
        for (int b = 0; b < row.B; ++b) {
            TupleValue::Elements channels;
            for (int c = 0; c < row.C; ++c)
                channels.push_back(
                    NumberValue::get(static_cast<int>(words[static_cast<size_t>(b * row.C + c)]), d.ctx));
            banks.push_back(TupleValue::get(channels, d.ctx));
        }
        set(A_NCO_PHASE_DATA, TupleValue::get(banks, d.ctx));
        const ValueRefBase<StringValue> iface = StringValue::get("ctrl", d.ctx);
        set(A_CORRIDOR_MM_SLAVE_INTERFACE_NAME, iface);
        set(A_BUS_BASE_ADDR, d.num(static_cast<int>(base)));
        // The port name joins the role with the interface name, so it has to use the same `iface`
        // value that the block was given.
        const auto bus = [&](const StaticString& role) {
            return PureValueRef(getCorridorMMPortName(role.get(d.ctx), iface));
        };
        // A single lane of a port is addressed by the pair of port name and lane number; the whole
        // port goes by the name alone.
        const auto element = [&](const StaticString& name, int k) {
            return PureValueRef(PureTupleValue::get(name.get(d.ctx), d.num(k), d.ctx));
        };

        // The position in this list is the index in the input vector of the runner. The cycle loop
        // below writes by position, so the two must change together.
        std::vector<std::pair<PureValueRef, NumTypeSpec>> inputs = {
            {A_PORT_VALID.get(d.ctx), NumTypeSpec::ufixed(1, 0)}};
        // The order here is likewise the order of the expected values, with the read data ahead of
        // its valid flag.
        std::vector<PureValueRef> outputs = {A_WIRE_VALID.get(d.ctx)};
        if (row.decoded) {
            inputs.push_back({A_PORT_CHANNEL.get(d.ctx), NumTypeSpec::ufixed(8, 0)});
            for (int l = 0; l < row.L; ++l)
                inputs.push_back({element(A_NCO_PORT_PHASE, l), NumTypeSpec::ufixed(row.A, 0)});
            for (int l = 0; l < row.L; ++l) inputs.push_back({element(A_NCO_PORT_SYNC, l), NumTypeSpec::ufixed(1, 0)});
            inputs.push_back({A_NCO_PORT_BANK.get(d.ctx), NumTypeSpec::ufixed(8, 0)});
            inputs.push_back({bus(A_CORRIDOR_MM_ADDRESS), NumTypeSpec::ufixed(5, 0)});
            inputs.push_back({bus(A_CORRIDOR_MM_WRITEDATA), NumTypeSpec::ufixed(32, 0)});
            inputs.push_back({bus(A_CORRIDOR_MM_WRITE), NumTypeSpec::ufixed(1, 0)});
            inputs.push_back({bus(A_CORRIDOR_MM_READ), NumTypeSpec::ufixed(1, 0)});
            outputs.push_back(A_WIRE_CHANNEL.get(d.ctx));
            for (int l = 0; l < row.L; ++l) outputs.push_back(element(A_NCO_WIRE_SIN, l));
            for (int l = 0; l < row.L; ++l) outputs.push_back(element(A_NCO_WIRE_COS, l));
            outputs.push_back(A_NCO_WIRE_BANK.get(d.ctx));
            outputs.push_back(bus(A_CORRIDOR_MM_READDATA));
            outputs.push_back(bus(A_CORRIDOR_MM_READDATAVALID));
        } else {
            // Without channel, sync, bank and bus ports the phase moves up to index 1, right
            // behind the valid input.
            inputs.push_back({A_NCO_PORT_PHASE.get(d.ctx), NumTypeSpec::ufixed(row.A, 0)});
            outputs.push_back(A_NCO_WIRE_SIN.get(d.ctx));
            outputs.push_back(A_NCO_WIRE_COS.get(d.ctx));
        }
        for (size_t k = 0; k < inputs.size(); ++k)
            d.connect(d.typedInput(top, in, static_cast<int>(k), inputs[k].second), nco, inputs[k].first);
        for (size_t j = 0; j < outputs.size(); ++j)
            d.connect(d.wire(nco, outputs[j]), outBlock, d.num(static_cast<int>(j)));

        Generated generated(d.design);
        CModel& model = generated.model("top");
        testsupport::TempDir dir;
        // The directory is set before Generate and the testbench writer run, so that their output
        // goes to the temporary one.
        model.setDestRootDirectory(dir.path());
        Runner runner(model);
        model.Generate();
        model.WriteAutomaticKintarTestBench();
        // The cycles must start from the reset state, as the reference starts with its
        // accumulators at zero.
        model.Reset();
        // The table size expected of the block: min(16, 10, 16) gives 1024 entries in the first
        // row and min(24, 8, 16) gives 256 in the second.
        const int N = 1 << std::min({row.A, row.W + 2, 16});
        // F comes from the output type here and need not be W - 2. In the second row it is W - 1,
        // so the peak of 32 is clamped to 31.
        ReferenceNco ref(row.C, row.B, row.L, row.A, N, row.W, row.F, words);
        const Shape shape = {row.C, row.B, row.L, row.A, N, row.W};
        std::deque<std::vector<std::int64_t>> expected;
        const int latency = model.inputToOutputLatency(true);
        ASSERT_GE(latency, 0) << row.label;
        for (int n = 0; n < 300; ++n) {
            const Stimulus st = randomStimulus(random, shape);
            std::vector<std::int64_t>& v = runner.in;
            v[0] = st.valid;
            std::vector<std::int64_t> e = {st.valid};
            if (row.decoded) {
                // Six of the 32 addresses hit the window, so misses are frequent on both sides of
                // it.
                const std::int64_t address = static_cast<std::int64_t>(random() % 32);
                const std::uint64_t writeData = random() % (std::uint64_t(1) << 32);
                // Read and write are drawn apart, so cycles with both occur and show that the read
                // returns the word from before the write.
                const bool write = random() % 3 == 0, read = random() % 2 == 0;
                v[1] = st.k;
                for (int l = 0; l < row.L; ++l) {
                    v[static_cast<size_t>(2 + l)] = static_cast<std::int64_t>(st.phase[static_cast<size_t>(l)]);
                    v[static_cast<size_t>(2 + row.L + l)] = st.sync[static_cast<size_t>(l)];
                }
                // The first index behind valid, channel, phases and syncs: with two lanes it is 6,
                // the place of the bank.
                const size_t next = static_cast<size_t>(2 + 2 * row.L);
                v[next] = st.bank;
                v[next + 1] = address;
                v[next + 2] = static_cast<std::int64_t>(writeData);
                v[next + 3] = write;
                v[next + 4] = read;
                const ReferenceNco::Cycle c =
                    ref.step(st.valid, st.k, st.phase, st.sync, st.bank, base, address, writeData, write, &read);
                e.push_back(st.k);
                e.insert(e.end(), c.sine.begin(), c.sine.end());
                e.insert(e.end(), c.cosine.begin(), c.cosine.end());
                e.push_back(st.bank);
                e.push_back(static_cast<std::int64_t>(c.readData));
                e.push_back(c.readValid);
            } else {
                v[1] = static_cast<std::int64_t>(st.phase[0]);
                // The inputs left unconnected count as slot 0, no sync and bank 0; the values
                // drawn for them are not used in this row.
                const ReferenceNco::Cycle c = ref.step(st.valid, 0, st.phase, {0}, 0);
                e.push_back(c.sine[0]);
                e.push_back(c.cosine[0]);
            }
            expected.push_back(e);
            const std::vector<std::int64_t> got = runner.step();
            // Called once after each step of the runner, so the testbench gets the same cycles as
            // the comparison here.
            model.StepTestbench();
            if (static_cast<int>(expected.size()) > latency) {
                ASSERT_EQ(expected.front(), got) << row.label << ", cycle " << n;
                expected.pop_front();
            }
        }
        // The testbench files are closed before GHDL reads them.
        model.CloseTestbenchHandles();
#ifdef FENBA_GHDL
        // GHDL analyses the files in this order, and VHDL needs a unit analysed before those that
        // use it: the cells first, the testbench last.
        const testsupport::CommandResult result = testsupport::runGhdl(
            FENBA_GHDL, model.getModelDirectory(), {"fenba_cells.vhd", "top.vhd", "top_tb.vhd"}, "top_tb");
        EXPECT_EQ(0, result.status) << row.label << ": " << result.output;
#endif
    }
}

}  // namespace
