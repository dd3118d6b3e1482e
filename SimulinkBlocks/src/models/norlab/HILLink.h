// The link of a hardware-in-the-loop model to its design in the FPGA: the
// cable and device found through the debug hub, the one hardware-in-the-loop
// node of the device's hub opened through the JTAG client, its
// configuration ROM read and its scan offset calibrated, and the frame
// bytes of every exchange shifted through the node's data register.
//
// The node's instruction values (overlays): 0 data exchange, 1 synchronous
// clear, 2 offset register, 3 configuration ROM. The node is held locked
// from lock_node to unlock_node and locked again before an exchange that
// follows a pause of more than 0.75 s, measured on a steady clock. Every
// failure is a HILException.
#pragma once

#include "scanclient/scanclient.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

// The JTAG manufacturer code (11 bits, below 256) that the
// hardware-in-the-loop node of our FPGA designs carries; the node's ROM
// holds it in two nibbles.
constexpr std::uint16_t kHilManufacturerId = 0x5B;

class HILLink {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit HILLink(Clock clock = &std::chrono::steady_clock::now);
    HILLink(HILLink const&) = delete;
    HILLink& operator=(HILLink const&) = delete;

    void connect(std::string const& cable, std::string const& device);
    void lock_node();
    void unlock_node();
    // Closes the node and the hub; the first failure is thrown once both
    // were tried.
    void close();
    void select_overlay(int overlay);
    // Holds the design in synchronous clear until the first exchange.
    void assert_sclr();
    // The ROM's design ID and frame sizes; then the scan offset is found
    // and written to the node.
    void read_config_rom(std::uint32_t& designId, int& outputBits, int& inputBits);
    // Shifts n bytes through the data register and receives as many.
    void exchange(std::uint8_t const* data, std::uint8_t* received, int bytes);

private:
    int findNode(std::string const& cable, std::string const& device);
    void calibrate(std::uint8_t const* scanned, int inputBits, int outputBits);

    int hub = -1;
    std::chrono::steady_clock::time_point lastLock;
    std::uint32_t lockTimeout = 10000; // ms
    ZJI_OPEN node = nullptr;
    int currentOverlay = 1023; // 1023 after connecting, -1 after a lock: none selected
    Clock clock;
};
