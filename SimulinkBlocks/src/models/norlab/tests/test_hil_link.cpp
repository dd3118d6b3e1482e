// The link and the frames on their own: the exact bit layout of a frame,
// the overlays selected, the node lock renewed after pauses measured on the
// link's clock, and a teardown that reports instead of throwing.
#include "HILLink.h"
#include "HILSession.h"
#include "HilBench.h"
#include "NorLabExceptions.h"
#include "hdx_frame.h"

#include <mexhost/host.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using hiltest::Datapath;
using namespace std::chrono_literals;

TEST(HilFrame, ValuesArePackedBitByBitFromBitZero)
{
    // A 12-bit and a 4-bit value fill two bytes.
    FENB_Unsigned a(12, 12, 3, 5), b(4, 4, 3, 5);
    a = 0xABC;
    b = 0x5;
    std::uint8_t two[3] = {0, 0, 0};
    pack_frame({&a, &b}, two, 3);
    EXPECT_EQ(two[0], 0xBC);
    EXPECT_EQ(two[1], 0x5A);

    // Random widths against the layout written out bit by bit.
    std::mt19937 random(3);
    for (int round = 0; round < 50; ++round) {
        std::vector<std::unique_ptr<FENB_Signed>> values;
        PortValues ports;
        std::vector<bool> bits;
        int total = 0;
        while (true) {
            int const w = std::uniform_int_distribution<int>(1, 20)(random);
            if (total + w > 8 * 6 - 1)
                break;
            values.push_back(std::make_unique<FENB_Signed>(w, w, 3, 5));
            std::uint32_t const raw = static_cast<std::uint32_t>(random()) & ((1u << w) - 1);
            values.back()->setRange(0, w - 1, raw);
            for (int k = 0; k < w; ++k)
                bits.push_back(raw >> k & 1);
            ports.push_back(values.back().get());
            total += w;
        }
        std::vector<std::uint8_t> frame(6, 0), expected(6, 0);
        for (std::size_t k = 0; k < bits.size(); ++k)
            expected[k / 8] = static_cast<std::uint8_t>(expected[k / 8] | bits[k] << (k % 8));
        pack_frame(ports, frame.data(), 6);
        ASSERT_EQ(frame, expected) << round;

        std::vector<std::unique_ptr<FENB_Signed>> copies;
        PortValues unpacked;
        for (auto const& v : values) {
            copies.push_back(std::make_unique<FENB_Signed>(v->getWidth(), v->getWidth(), 3, 5));
            unpacked.push_back(copies.back().get());
        }
        unpack_frame(unpacked, frame.data(), 6);
        for (std::size_t k = 0; k < values.size(); ++k)
            ASSERT_EQ(copies[k]->toDouble(), values[k]->toDouble()) << round << " value " << k;
    }

    // The marker bit stays free.
    FENB_Unsigned full(16, 16, 3, 5);
    EXPECT_THROW(pack_frame({&full}, two, 2), HILException);
}

class Link : public ::testing::Test {
protected:
    Link() { hiltest::setUpBoard(design); }
    ~Link() override { scanclient::Board::instance().reset(); }

    // The client calls of the board's log that name `prefix`.
    std::vector<std::string> calls(std::string const& prefix) const
    {
        std::vector<std::string> found;
        for (std::string const& line : scanclient::Board::instance().log())
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        return found;
    }

    std::chrono::steady_clock::time_point now{};
    HILLink::Clock clock = [this] { return now; };
    std::shared_ptr<Datapath> design = std::make_shared<Datapath>(std::vector<int>{7, 5, 1}, std::vector<int>{8, 6, 1});
    mexhost::Host host;
};

TEST_F(Link, TheNodeLockIsRenewedAfterPauses)
{
    HILLink link(clock);
    link.connect("JTAG-1", "FPGA0");
    link.lock_node();
    std::uint32_t id = 0;
    int outBits = 0, inBits = 0;
    link.read_config_rom(id, outBits, inBits);
    EXPECT_EQ(id, 0xC0FFEEu);
    EXPECT_EQ(inBits, 13);
    EXPECT_EQ(outBits, 15);

    scanclient::Board::instance().clearLog();
    std::uint8_t data[9] = {0}, received[9];
    now += 500ms;
    link.exchange(data, received, 9);
    now += 500ms; // 1 s after the lock, 0.5 s after the last exchange
    link.exchange(data, received, 9);
    EXPECT_EQ(calls("zji_lock"), (std::vector<std::string>{"zji_lock"}));
    now += 800ms;
    link.exchange(data, received, 9);
    EXPECT_EQ(calls("zji_lock"), (std::vector<std::string>{"zji_lock", "zji_lock"}));
    // Overlay 0 was selected once; a lock forgets the selection.
    EXPECT_EQ(calls("zji_access_overlay"), (std::vector<std::string>{"zji_access_overlay 0"}));
    link.lock_node();
    link.select_overlay(0);
    EXPECT_EQ(calls("zji_access_overlay"), (std::vector<std::string>{"zji_access_overlay 0", "zji_access_overlay 0"}));
    link.unlock_node();
    link.close();
}

TEST_F(Link, ACalibrationOffsetOfTwoToTheWidthIsTooLarge)
{
    // Frames of 13 and 15 bits: w = 16, so the offset has four bits.
    for (int delay : {15, 16}) {
        SCOPED_TRACE(delay);
        hiltest::BenchSettings s;
        s.scanDelay = delay;
        auto node = hiltest::setUpBoard(design, s);
        HILLink link(clock);
        link.connect("JTAG-1", "FPGA0");
        link.lock_node();
        std::uint32_t id = 0;
        int outBits = 0, inBits = 0;
        std::string error;
        try {
            link.read_config_rom(id, outBits, inBits);
        } catch (HILException const& e) {
            error = e.what();
        }
        EXPECT_EQ(error, delay == 16 ? "HIL ERROR: offset is too large" : "");
        if (error.empty()) {
            EXPECT_EQ(node->offsetRegister(), 15u);
        }
    }
}

TEST_F(Link, TeardownFailuresArePrintedNotThrown)
{
    {
        HILSession session(24, false, 0, false, 0, 0, clock);
        session.open("JTAG-1", "FPGA0", false, 0xC0FFEE);
        scanclient::Board::instance().loseLocks();
    }
    EXPECT_EQ(host.transcript(), "HIL ERROR: Failed to unlock HDX node\n");
    EXPECT_EQ(calls("zji_close_device").size(), 1u); // closed all the same
}

TEST(HilNumbers, EveryRunOfDigitsIsANumber)
{
    EXPECT_EQ(numberList("8, 16;-4 x07"), (std::vector<int>{8, 16, 4, 7}));
    EXPECT_EQ(numberList(""), std::vector<int>{});
    EXPECT_EQ(numberList("99999999999999999999"), std::vector<int>{2147483647});
}

} // namespace
