// One hardware-in-the-loop session: the frame geometry, the ports that
// travel in the frames, and the step that packs the inputs into frames,
// exchanges a burst of them with the design and unpacks the outputs.
//
// The frame buffer (8 MiB) holds the N outgoing frames of a burst at
// [0, B), two flush frames at [B, B + 2F) and the bytes received in one
// exchange at [B + 2F, 2B + 4F), with F the frame bytes and B = N * F. The
// design's reply to frame j arrives two frames later, at 2F + j * F of the
// received bytes. In burst mode the outputs lag the inputs by N - 1 steps
// and read zero before the first exchange.
#pragma once

#include "HILLink.h"

#include <blockdossier/Model.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HILSession {
public:
    static constexpr std::size_t kBufferBytes = 8388608;
    // The frame length in bits: at least one byte, and one exchange (a frame,
    // two flush frames and as many received: six frames) within the buffer.
    static constexpr int kMinFrameBits = 8;
    static constexpr int kMaxFrameBits = 8 * static_cast<int>(kBufferBytes / 6) + 7;

    // The model has checked drLength against the two bounds; one outside
    // them is the system's fault (HILException).
    HILSession(int drLength, bool burstMode, int burstLength, bool frameMode, int syncInput, int outputValid,
               HILLink::Clock clock = &std::chrono::steady_clock::now);
    // Unlocks and closes the link; a failure there is printed, never thrown.
    ~HILSession();
    HILSession(HILSession const&) = delete;
    HILSession& operator=(HILSession const&) = delete;

    void open(std::string const& cable, std::string const& device, bool assertClear, int expectedId);
    // The width lists and the export lists ("0": the port travels in the
    // frames) pick the ports that travel; their sizes must match the
    // hardware's and fit a frame. The names, representations and formats
    // are not used.
    void setup_ports(std::string const& inputNames, std::string const& inputWidths,
                     std::string const& inputRepresentations, std::string const& outputNames,
                     std::string const& outputWidths, std::string const& outputRepresentations,
                     std::string const& inputExports, std::string const& outputExports);
    void step(PortValues const& inputs, PortValues const& outputs);

    int framesPerBurst() const { return mFramesPerBurst; }

private:
    std::vector<std::uint8_t> mBuffer;
    int mFrameBytes;
    int mFramesPerBurst;
    int mBurstBytes;
    int mHardwareInputBits = 0;
    int mHardwareOutputBits = 0;
    int mFrame = 0;
    int mSyncInput;
    int mOutputValid;
    bool mFrameMode;
    std::uint64_t mKeptInputs = 0;
    std::uint64_t mKeptOutputs = 0;
    std::vector<int> mInputWidths;
    std::vector<int> mOutputWidths;
    std::unique_ptr<HILLink> mLink;
};

// The numbers of a list: every run of decimal digits is one number, every
// other character separates (so a minus sign is lost).
std::vector<int> numberList(std::string const& text);
