// The JTAG client over the simulated board: hardware and chain lists with
// their counts, node opening and locks, the hardware-in-the-loop node's
// overlays, and the injected faults.
#include "scanclient/board.h"
#include "scanclient/hilnode.h"
#include "scanclient/scanclient.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace scanclient;

// Output = input + 1 (input bits wide), and a count of clears.
class Increment : public HilDesign {
public:
    explicit Increment(int bits_) : bits(bits_) {}
    int inputBits() const override { return bits; }
    int outputBits() const override { return bits; }
    void clear() override { ++clears; }
    std::vector<bool> clock(std::vector<bool> const& in) override {
        std::vector<bool> out(in);
        for (std::size_t k = 0; k < out.size() && (out[k] = !out[k]) == false; ++k) {
        }
        return out;
    }
    int bits;
    int clears = 0;
};

class Client : public ::testing::Test {
protected:
    Client() { Board::instance().reset(); }
    ~Client() override { Board::instance().reset(); }

    // One cable with a device whose hub holds a plain node and a
    // hardware-in-the-loop node (manufacturer 0x45, node id 6).
    void hilBoard(HilNode::Settings settings, int bits = 6) {
        design = std::make_shared<Increment>(bits);
        node = std::make_shared<HilNode>(design, settings);
        Device fpga{0x12345678, "FPGA", 10, true, {Node{0x45, 9, 1, 0, nullptr}, Node{0x45, 6, 1, 0, node}}};
        Board::instance().addCable(Cable{"Cable-A", "usb-1", "local", 7, {Device{0x1, "CPLD"}, fpga}});
    }

    ZJI_OPEN open() {
        ZJI_HARDWARE hw;
        EXPECT_EQ(zji_find_hardware("Cable-A", &hw, 5000), ZJI_SUCCESS);
        EXPECT_EQ(zji_lock_chain(hw.chain, 10000), ZJI_SUCCESS);
        ZJI_CLAIM const claims[] = {{1, 0}, {1, 1}};
        ZJI_OPEN n = nullptr;
        uint32_t count = 1;
        EXPECT_EQ(zji_find_node(hw.chain, 1, 0, 6 * 2048 + 0x45, claims, 2, "test", &n, &count), ZJI_SUCCESS);
        EXPECT_EQ(zji_unlock_chain(hw.chain), ZJI_SUCCESS);
        EXPECT_EQ(zji_lock(n, 10000, ZJI_PACK_STREAM), ZJI_SUCCESS);
        return n;
    }

    static std::vector<uint8_t> scan(ZJI_OPEN n, std::vector<uint8_t> const& write, ZJI_ERROR expected = ZJI_SUCCESS) {
        std::vector<uint8_t> read(write.size(), 0xee);
        auto const bits = static_cast<uint32_t>(8 * write.size());
        EXPECT_EQ(zji_access_dr(n, bits, ZJI_DR_UPDATE | ZJI_DR_CAPTURE, 0, bits, write.data(), 0, bits, read.data()),
                  expected);
        return read;
    }

    std::shared_ptr<Increment> design;
    std::shared_ptr<HilNode> node;
};

TEST_F(Client, ListsCountedAndTooSmall) {
    for (uint32_t k = 0; k < 9; ++k)
        Board::instance().addCable(Cable{"C" + std::to_string(k), "p", "s", 100 + k, {Device{0x8000000u + k, "D"}}});
    std::vector<ZJI_HARDWARE> list(8);
    uint32_t count = 8;
    EXPECT_EQ(zji_get_hardware(&count, list.data(), 2147483647), ZJI_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, 9u);
    list.resize(count);
    EXPECT_EQ(zji_get_hardware(&count, list.data(), 2147483647), ZJI_SUCCESS);
    EXPECT_STREQ(list[8].name, "C8");
    EXPECT_EQ(list[8].id, 108u);

    // Chains are read under their lock.
    ZJI_DEVICE devices[1];
    count = 1;
    EXPECT_EQ(zji_read_device_chain(list[3].chain, &count, devices, 1), ZJI_NOT_LOCKED);
    ASSERT_EQ(zji_lock_chain(list[3].chain, 10), ZJI_SUCCESS);
    count = 0;
    EXPECT_EQ(zji_read_device_chain(list[3].chain, &count, devices, 1), ZJI_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(zji_read_device_chain(list[3].chain, &count, devices, 1), ZJI_SUCCESS);
    EXPECT_EQ(devices[0].id, 0x8000003u);

    // A board set up anew makes the old handles stale.
    Board::instance().reset();
    EXPECT_EQ(zji_lock_chain(list[3].chain, 10), ZJI_INVALID_ARGUMENT);
}

TEST_F(Client, TheNodesRomDelayAndOffset) {
    hilBoard({0x45, 0xA1B2C3D4, 2, 37});
    ZJI_OPEN n = open();
    ASSERT_EQ(zji_access_overlay(n, 3, nullptr), ZJI_SUCCESS);
    uint8_t rom[18];
    ASSERT_EQ(zji_access_dr_repeat(n, 4, ZJI_DR_UPDATE | ZJI_DR_CAPTURE, 0, 0, nullptr, 0, 4, rom, 18), ZJI_SUCCESS);
    EXPECT_EQ(std::vector<uint8_t>(rom, rom + 18),
              (std::vector<uint8_t>{5, 4, 4, 0xD, 3, 0xC, 2, 0xB, 1, 0xA, 6, 0, 0, 0, 6, 0, 0, 0}));

    // The written pattern comes back after the nibble and the delay.
    uint8_t const pattern[4] = {0xC0, 0x51, 0x8A, 0x00};
    std::vector<uint8_t> read(65, 0);
    ASSERT_EQ(zji_access_dr(n, 520, ZJI_DR_UPDATE | ZJI_DR_CAPTURE, 0, 32, pattern, 0, 520, read.data()), ZJI_SUCCESS);
    auto const bitAt = [&](int k) { return read[k / 8] >> (k % 8) & 1; };
    for (int k = 0; k < 24; ++k) EXPECT_EQ(bitAt(4 + 37 + k), (0x8A51C0 >> k) & 1) << k;

    uint8_t const offset[1] = {37};
    ASSERT_EQ(zji_access_overlay(n, 2, nullptr), ZJI_SUCCESS);
    ASSERT_EQ(zji_access_dr(n, 6, ZJI_DR_UPDATE, 0, 6, offset, 0, 0, nullptr), ZJI_SUCCESS);
    EXPECT_EQ(node->offsetRegister(), 37u);
}

TEST_F(Client, DataFramesClockTheDesignTwoFramesLater) {
    // Frames of two bytes: six input bits, the marker in bit 15.
    hilBoard({0x45, 1, 2, 3});
    ZJI_OPEN n = open();
    ASSERT_EQ(zji_access_overlay(n, 1, nullptr), ZJI_SUCCESS);
    EXPECT_EQ(design->clears, 1);
    ASSERT_EQ(zji_access_overlay(n, 0, nullptr), ZJI_SUCCESS);
    // Misaligned while the offset register does not hold the delay: the
    // marker is not where the node looks for it.
    EXPECT_EQ(scan(n, {5, 0x80, 0, 0, 0, 0}), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(node->clocks(), 0);

    ASSERT_EQ(zji_access_overlay(n, 2, nullptr), ZJI_SUCCESS);
    uint8_t const offset[1] = {3};
    ASSERT_EQ(zji_access_dr(n, 5, ZJI_DR_UPDATE, 0, 5, offset, 0, 0, nullptr), ZJI_SUCCESS);
    ASSERT_EQ(zji_access_overlay(n, 0, nullptr), ZJI_SUCCESS);
    // Two marked frames and two flush frames: the results of the marked
    // ones come back in frames 2 and 3, marked; an unmarked frame clocks nothing.
    EXPECT_EQ(scan(n, {5, 0x80, 63, 0x80, 0, 0, 0, 0}), (std::vector<uint8_t>{0, 0, 0, 0, 6, 0x80, 0, 0x80}));
    EXPECT_EQ(node->clocks(), 2);
    // Results still in the node leave with the next scan.
    EXPECT_EQ(scan(n, {9, 0x80, 1, 0x00}), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(scan(n, {0, 0, 0, 0}), (std::vector<uint8_t>{10, 0x80, 0, 0}));
}

TEST_F(Client, InjectedFaults) {
    hilBoard({0x45, 1, 1, 0});
    ZJI_OPEN n = open();
    ASSERT_EQ(zji_access_overlay(n, 0, nullptr), ZJI_SUCCESS);

    Board::instance().failDataAccess(1);
    scan(n, {0x81});
    scan(n, {0x81}, ZJI_ACCESS_FAILED);
    scan(n, {0x81});  // once only

    Board::instance().loseLocks();
    scan(n, {0x81}, ZJI_NOT_LOCKED);
    EXPECT_EQ(zji_access_overlay(n, 3, nullptr), ZJI_NOT_LOCKED);
    Board::instance().refuseLocks(true);
    EXPECT_EQ(zji_lock(n, 10, ZJI_PACK_STREAM), ZJI_LOCKED_ELSEWHERE);
    Board::instance().refuseLocks(false);
    EXPECT_EQ(zji_lock(n, 10, ZJI_PACK_STREAM), ZJI_SUCCESS);
    scan(n, {0x81});

    EXPECT_EQ(zji_close_device(n), ZJI_SUCCESS);
    EXPECT_EQ(zji_close_device(n), ZJI_INVALID_ARGUMENT);
    EXPECT_EQ(zji_flush(n), ZJI_INVALID_ARGUMENT);
}

TEST_F(Client, NodesAreFoundByTypeOnALockedChain) {
    hilBoard({0x45, 1, 1, 0});
    ZJI_HARDWARE hw;
    ASSERT_EQ(zji_find_hardware("Cable-A", &hw, 5000), ZJI_SUCCESS);
    EXPECT_EQ(zji_find_hardware("Cable-B", &hw, 5000), ZJI_NOT_FOUND);
    ZJI_OPEN n = nullptr;
    uint32_t count = 1;
    EXPECT_EQ(zji_find_node(hw.chain, 1, 0, 6 * 2048 + 0x45, nullptr, 0, "t", &n, &count), ZJI_NOT_LOCKED);
    ASSERT_EQ(zji_lock_chain(hw.chain, 10), ZJI_SUCCESS);
    EXPECT_EQ(zji_find_node(hw.chain, 0, 0, 6 * 2048 + 0x45, nullptr, 0, "t", &n, &count), ZJI_NOT_FOUND);
    EXPECT_EQ(zji_find_node(hw.chain, 1, 0, 6 * 2048 + 0x46, nullptr, 0, "t", &n, &count), ZJI_NOT_FOUND);
    EXPECT_EQ(zji_find_node(hw.chain, 1, 1, 6 * 2048 + 0x45, nullptr, 0, "t", &n, &count), ZJI_NOT_FOUND);
    // The plain node of id 9 has no logic to open.
    EXPECT_EQ(zji_find_node(hw.chain, 1, 0, 9 * 2048 + 0x45, nullptr, 0, "t", &n, &count), ZJI_NOT_FOUND);
    EXPECT_EQ(zji_find_node(hw.chain, 1, 0, 6 * 2048 + 0x45, nullptr, 0, "t", &n, &count), ZJI_SUCCESS);
    EXPECT_EQ(count, 1u);
}

}  // namespace
