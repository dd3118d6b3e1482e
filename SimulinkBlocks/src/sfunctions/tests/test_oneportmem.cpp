// The single-port RAM's memory object step by step: latency, wait states,
// address checks and the same-address error, and words wider than 32 bits
// that keep apart.
#include "OnePortMem.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct In {
    double data;
    std::uint32_t writeAddress, readAddress;
    bool readEnable, writeEnable;
};

struct Out {
    double read;
    bool valid, busy;
    bool operator==(const Out& o) const { return read == o.read && valid == o.valid && busy == o.busy; }
};

std::ostream& operator<<(std::ostream& os, const Out& o)
{
    return os << "{" << o.read << (o.valid ? " valid" : "") << (o.busy ? " busy" : "") << "}";
}

// The outputs of each step, as the block shows them before its update.
std::vector<Out> run(sOnePortMem& m, const std::vector<In>& steps)
{
    std::vector<Out> outs;
    unsigned char none[16] = {0};
    for (const In& in : steps) {
        outs.push_back({m.readData(), m.readValid(), m.busy()});
        m.step(in.data, none, in.writeAddress, in.readAddress, in.readEnable, in.writeEnable);
    }
    return outs;
}

const In kIdle{0, 0, 0, false, false};

TEST(OnePortMem, ReadLatency)
{
    struct Case {
        std::uint32_t latency;
        size_t shows; // the step whose outputs show the read of step 1
    };
    for (const Case c : {Case{1, 3}, Case{2, 4}, Case{4, 6}}) {
        SCOPED_TRACE(c.latency);
        sOnePortMem m(16, 0, c.latency, 8, 0);
        std::vector<In> steps = {{7.5, 3, 0, false, true}, {0, 0, 3, true, false}};
        steps.resize(c.shows + 2, kIdle);
        const std::vector<Out> outs = run(m, steps);
        for (size_t s = 0; s < outs.size(); ++s)
            EXPECT_EQ(outs[s].valid, s == c.shows) << "step " << s;
        // The write of step 0 is stored before the read of step 1 is served.
        EXPECT_EQ(outs[c.shows].read, 7.5);
        // The word is cleared in the update after a step without a read.
        EXPECT_EQ(outs[c.shows + 1].read, 0.0);
        EXPECT_FALSE(m.errorFlag());
    }
}

TEST(OnePortMem, WaitStatesWhileWriteEnableIsHeld)
{
    sOnePortMem m(32, 2, 1, 16, 0);
    std::vector<In> steps;
    for (std::uint32_t k = 0; k < 6; ++k)
        steps.push_back({10.0 + k, k, 0, false, true});
    for (std::uint32_t k = 0; k < 6; ++k)
        steps.push_back({0, 0, k, true, false});
    steps.push_back(kIdle);
    steps.push_back(kIdle);
    const std::vector<Out> outs = run(m, steps);
    std::vector<bool> busy;
    for (size_t s = 1; s <= 6; ++s)
        busy.push_back(outs[s].busy);
    EXPECT_EQ(busy, (std::vector<bool>{true, true, false, true, true, false}));
    // Busy only reports: every enabled write was stored.
    for (std::uint32_t k = 0; k < 6; ++k)
        EXPECT_EQ(outs[8 + k], (Out{10.0 + k, true, false})) << "address " << k;
}

TEST(OnePortMem, AddressesAndTheSameAddressError)
{
    struct Case {
        const char* what;
        In in;
        const char* error; // "" when accepted
    };
    const Case cases[] = {
        {"the last address", {1, 31, 0, false, true}, ""},
        {"the first address", {1, 16, 0, false, true}, ""},
        {"past the end", {1, 32, 0, false, true}, "Address data must be less than the offset + size "},
        {"below the offset", {1, 15, 0, false, true}, "Address data must be greater than the offset parameter "},
        {"a read past the end", {0, 0, 32, true, false}, "Address data must be less than the offset + size "},
        {"a disabled access out of range", {1, 99, 3, false, false}, ""},
        {"read and write of one address",
         {1, 20, 20, true, true},
         "Attempt to read and write simultaneously from/to same address "},
        {"read and write of two addresses", {1, 20, 21, true, true}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sOnePortMem m(16, 0, 1, 16, 16);
        unsigned char none[16] = {0};
        m.step(c.in.data, none, c.in.writeAddress, c.in.readAddress, c.in.readEnable, c.in.writeEnable);
        EXPECT_EQ(m.errorFlag(), *c.error != '\0');
        EXPECT_EQ(m.message(), c.error);
    }
}

TEST(OnePortMem, AFailedStepLatchesNothing)
{
    sOnePortMem m(16, 0, 1, 16, 0);
    const std::vector<Out> outs =
        run(m, {{5, 4, 0, false, true}, {6, 4, 4, true, true}, {0, 0, 4, true, false}, kIdle, kIdle});
    EXPECT_EQ(m.message(), "Attempt to read and write simultaneously from/to same address ");
    // The failed step wrote nothing: address 4 still holds the first write.
    EXPECT_EQ(outs[4], (Out{5, true, false}));
}

TEST(OnePortMem, WideWordsKeepApart)
{
    for (std::uint32_t width : {64u, 128u}) {
        SCOPED_TRACE(width);
        const std::uint32_t bytes = width / 8;
        sOnePortMem m(width, 0, 1, 4, 0);
        ASSERT_EQ(m.bytesPerWord(), bytes);
        auto word = [bytes](unsigned char first) {
            std::vector<unsigned char> w(16, 0);
            for (std::uint32_t i = 0; i < bytes; ++i)
                w[i] = static_cast<unsigned char>(first + i);
            return w;
        };
        // Every address, the last included, holds a whole word of its own.
        for (std::uint32_t a = 0; a < 4; ++a)
            m.step(0, word(static_cast<unsigned char>(16 * a + 1)).data(), a, 0, false, true);
        for (std::uint32_t a = 0; a < 4; ++a) {
            m.step(0, word(0).data(), 0, a, true, false);
            m.step(0, word(0).data(), 0, 0, false, false);
            ASSERT_FALSE(m.errorFlag()) << m.message();
            EXPECT_TRUE(m.readValid());
            const std::vector<unsigned char> expected = word(static_cast<unsigned char>(16 * a + 1));
            EXPECT_EQ(m.readBytes(), std::vector<unsigned char>(expected.begin(), expected.begin() + bytes))
                << "address " << a;
        }
    }
}

} // namespace
