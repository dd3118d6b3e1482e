// The debug hub over the simulated board: hardware and device names, hubs
// of configured devices and their node records.
#include "debughub/debughub.h"

#include "scanclient/board.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace scanclient;

// The board is one instance shared by the whole process, so the fixture resets it before filling
// it and again afterwards; otherwise cables would carry over into the next test.
class Hub : public ::testing::Test {
protected:
    Hub() {
        Board::instance().reset();
        Device fpga{0x20, "FPGA", 10, true, {Node{0x2F3, 6, 1, 0, nullptr}, Node{0x45, 9, 2, 3, nullptr}}};
        // Same device name as on cable A but not configured, so opening it must fail for its state
        // and not for its name.
        Device blank{0x21, "FPGA", 10, false, {}};
        Board::instance().addCable(Cable{"A", "", "", 1, {fpga, Device{0x30, "CPLD"}}});
        Board::instance().addCable(Cable{"B", "", "", 2, {blank}});
    }
    ~Hub() override { Board::instance().reset(); }

    // Copies the texts, since the library's list lasts only until the next call of the same
    // function.
    static std::vector<std::string> names(int count, char const* const* list) {
        return std::vector<std::string>(list, list + count);
    }
};

TEST_F(Hub, NamesOfHardwareAndDevices) {
    int count = 0;
    char const* const* list = nullptr;
    ASSERT_EQ(hdx_get_hardware(&count, &list), HDX_SUCCESS);
    EXPECT_EQ(names(count, list), (std::vector<std::string>{"A", "B"}));
    ASSERT_EQ(hdx_get_device("A", &count, &list), HDX_SUCCESS);
    EXPECT_EQ(names(count, list), (std::vector<std::string>{"FPGA", "CPLD"}));
    EXPECT_EQ(hdx_get_device("C", &count, &list), HDX_NOT_FOUND);
}

TEST_F(Hub, NodeRecordsOfAConfiguredDevice) {
    // Starts at a value that is no valid handle, so the check for 0 or more shows that the open
    // call stored one.
    int hub = -1;
    EXPECT_EQ(hdx_hub_open("B", "FPGA", &hub), HDX_NO_HUB);
    EXPECT_EQ(hdx_hub_open("A", "GPU", &hub), HDX_NOT_FOUND);
    ASSERT_EQ(hdx_hub_open("A", "FPGA", &hub), HDX_SUCCESS);
    EXPECT_GE(hub, 0);
    uint8_t nodes = 0;
    ASSERT_EQ(hdx_hub_get_number_of_nodes(hub, &nodes), HDX_SUCCESS);
    EXPECT_EQ(nodes, 2);
    HDX_NODE_INFO info;
    ASSERT_EQ(hdx_hub_get_node_info(hub, 0, &info), HDX_SUCCESS);
    // Node 0 was set up with manufacturer 0x2F3, node id 6, version 1 and instance 0; the id
    // appears as 0xF3, 0x02 in bytes 2 and 3.
    EXPECT_EQ(std::vector<uint8_t>(info.bytes, info.bytes + 8), (std::vector<uint8_t>{0, 0, 0xF3, 0x02, 6, 1, 0, 0}));
    ASSERT_EQ(hdx_hub_get_node_info(hub, 1, &info), HDX_SUCCESS);
    // Here the instance is 3, which lands in byte 1, and the manufacturer 0x45 leaves its high
    // byte 0.
    EXPECT_EQ(std::vector<uint8_t>(info.bytes, info.bytes + 8), (std::vector<uint8_t>{0, 3, 0x45, 0, 9, 2, 0, 0}));
    // With two nodes, index 2 is the first one past the end.
    EXPECT_EQ(hdx_hub_get_node_info(hub, 2, &info), HDX_NOT_FOUND);
    EXPECT_EQ(hdx_hub_close(hub), HDX_SUCCESS);
    EXPECT_EQ(hdx_hub_close(hub), HDX_INVALID_ARGUMENT);
    // A closed handle counts as an invalid argument, unlike a missing node on an open hub.
    EXPECT_EQ(hdx_hub_get_number_of_nodes(hub, &nodes), HDX_INVALID_ARGUMENT);
}

}  // namespace
