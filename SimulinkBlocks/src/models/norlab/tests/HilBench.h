// A board for the hardware-in-the-loop tests: one cable whose chain holds a
// device with a debug hub, and on it a hardware-in-the-loop node running a
// design simulated here; plus the design itself, for the reference run.
#pragma once

#include "HILLink.h"

#include "scanclient/board.h"
#include "scanclient/hilnode.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace hiltest {

// A small datapath over ports of given widths: output 0 is the sum of the
// inputs as signed numbers (input 0 signed, the others unsigned), output 1
// counts the steps since the last clear (or since an input 2 of 1), and any
// further output is the lowest bit of that count. All values wrap to their
// widths.
class Datapath : public scanclient::HilDesign {
public:
    Datapath(std::vector<int> in_, std::vector<int> out_) : in(std::move(in_)), out(std::move(out_)) {}

    int inputBits() const override { return total(in); }
    int outputBits() const override { return total(out); }
    void clear() override
    {
        count = 0;
        ++clears;
    }

    // One clock with the inputs as numbers: the outputs as numbers.
    std::vector<std::int64_t> step(std::vector<std::int64_t> const& values)
    {
        std::int64_t sum = 0;
        for (std::size_t k = 0; k < values.size(); ++k)
            sum += values[k];
        if (values.size() > 2 && values[2] == 1)
            count = 0;
        std::vector<std::int64_t> result;
        for (std::size_t j = 0; j < out.size(); ++j)
            result.push_back(wrap(j == 0 ? sum : j == 1 ? count : count & 1, out[j], j == 0));
        ++count;
        return result;
    }

    std::vector<bool> clock(std::vector<bool> const& bits) override
    {
        std::vector<std::int64_t> values;
        std::size_t at = 0;
        for (std::size_t k = 0; k < in.size(); ++k) {
            std::int64_t v = 0;
            for (int b = 0; b < in[k]; ++b)
                v |= static_cast<std::int64_t>(bits[at++]) << b;
            values.push_back(wrap(v, in[k], k == 0));
        }
        std::vector<bool> result;
        std::vector<std::int64_t> const outputs = step(values);
        for (std::size_t j = 0; j < out.size(); ++j)
            for (int b = 0; b < out[j]; ++b)
                result.push_back((outputs[j] >> b & 1) != 0);
        return result;
    }

    static std::int64_t wrap(std::int64_t v, int width, bool is_signed)
    {
        std::int64_t const m = std::int64_t{1} << width;
        v = ((v % m) + m) % m;
        return is_signed && v >= m / 2 ? v - m : v;
    }

    std::vector<int> in, out;
    std::int64_t count = 0;
    int clears = 0;

private:
    static int total(std::vector<int> const& widths)
    {
        int t = 0;
        for (int w : widths)
            t += w;
        return t;
    }
};

struct BenchSettings {
    int frameBytes = 3;
    int scanDelay = 5;
    std::uint8_t romManufacturer = kHilManufacturerId;
    std::uint32_t designId = 0xC0FFEE;
    std::uint16_t nodeManufacturer = kHilManufacturerId;
    std::uint8_t nodeId = 6;
    int extraHilNodes = 0; // more hardware-in-the-loop nodes after the first
    bool hilNodeFirst = true;
    bool configured = true;
};

// Sets up the board: cable "JTAG-1" with a CPLD and the FPGA "FPGA0" (the
// second device) carrying the node.
inline std::shared_ptr<scanclient::HilNode> setUpBoard(std::shared_ptr<Datapath> design, BenchSettings const& s = {})
{
    using namespace scanclient;
    Board::instance().reset();
    auto node =
        std::make_shared<HilNode>(design, HilNode::Settings{s.romManufacturer, s.designId, s.frameBytes, s.scanDelay});
    Node hil{s.nodeManufacturer, s.nodeId, 1, 0, node};
    Node other{0x2F3, 9, 1, 0, nullptr};
    Device fpga{0x0A5A5001, "FPGA0", 10, s.configured, {}};
    if (s.hilNodeFirst) {
        fpga.hub = {hil, other};
    } else {
        fpga.hub = {other, hil};
    }
    for (int k = 0; k < s.extraHilNodes; ++k)
        fpga.hub.push_back(hil);
    Board::instance().addCable(Cable{"JTAG-1", "port-0", "localhost", 1, {Device{0x0A, "CPLD"}, fpga}});
    return node;
}

} // namespace hiltest
