// A hardware-in-the-loop node for the simulated board: a design in the
// FPGA, reached through four overlays of the node's instruction register.
//
//   3  configuration ROM: each scan returns one nibble of the ROM in its
//      first four bits (nibble 0 after the overlay is selected, then the
//      next), followed by the bits shifted in, delayed by the node's scan
//      delay. The ROM: manufacturer id (nibbles 0, 1), design ID (2 to 9),
//      input frame bits (10 to 13) and output frame bits (14 to 17), each
//      lowest nibble first.
//   2  offset register: a scan sets it to the bits shifted in.
//   1  synchronous clear: selecting it clears the design; scans do nothing.
//   0  data: the bits shifted in are frames of the node's frame length. A
//      frame whose last bit (the marker) is set clocks the design once with
//      its first input-bits bits; the design's output bits, packed from
//      bit 0 and marked the same way, leave the node two frames later (the
//      frames between scans carry over). Unmarked frames clock nothing and
//      leave zeros. The stream lines up with the frames only while the
//      offset register holds the scan delay; otherwise it is shifted by
//      their difference.
#pragma once

#include "scanclient/board.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace scanclient {

// The design: fixed input and output widths, a synchronous clear and one
// clock at a time. Bits are least significant first.
class HilDesign {
public:
    virtual ~HilDesign();
    virtual int inputBits() const = 0;
    virtual int outputBits() const = 0;
    virtual void clear() = 0;
    virtual std::vector<bool> clock(std::vector<bool> const& inputs) = 0;
};

class HilNode : public NodeLogic {
public:
    struct Settings {
        std::uint8_t manufacturer = 0;  // as the ROM gives it
        std::uint32_t designId = 0;
        int frameBytes = 1;
        int scanDelay = 0;  // bits of the ROM path beyond its nibble
    };

    HilNode(std::shared_ptr<HilDesign> design, Settings settings);

    void selectOverlay(std::uint32_t overlay) override;
    std::vector<bool> scan(std::vector<bool> const& in) override;

    std::uint32_t offsetRegister() const { return mOffset; }
    int clocks() const { return mClocks; }

private:
    int nibble(int index) const;
    std::vector<bool> exchange(std::vector<bool> const& in);

    std::shared_ptr<HilDesign> mDesign;
    Settings mSettings;
    std::uint32_t mOverlay = 1023;
    int mRomIndex = 0;
    std::uint32_t mOffset = 0;
    int mClocks = 0;
    std::vector<std::vector<bool>> mPipeline;  // the two frames on their way out
};

}  // namespace scanclient
