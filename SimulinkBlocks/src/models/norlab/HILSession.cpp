/*
 * Turns each simulation step into one frame for the design in the FPGA and takes the step's
 * outputs from the replies of the latest exchange. The calls must come in the order open,
 * setup_ports, step: open fetches the hardware's frame sizes, setup_ports holds the block's ports
 * against them, and step relies on the output count kept there. Outgoing frames, flush frames and
 * replies share one buffer, whose offsets follow from the frame bytes and frames per burst fixed
 * at construction.
 */
#include "HILSession.h"

#include "NorLabExceptions.h"
#include "hdx_frame.h"

#include "mex.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace {

// The ports whose export flag is 0, by position; the export list must cover
// the width list.
std::vector<int> keptWidths(std::vector<int> const& widths, std::vector<int> const& exports, char const* direction)
{
    // Surplus export entries are ignored; a list that is too short would be read past its end
    // below.
    if (exports.size() < widths.size())
        throw HILException(std::string("HIL ERROR: ") + direction + "Export lists " + std::to_string(exports.size()) +
                           " ports, " + direction + "Width " + std::to_string(widths.size()));
    std::vector<int> kept;
    for (std::size_t k = 0; k < widths.size(); ++k)
        if (exports[k] == 0)
            kept.push_back(widths[k]);
    return kept;
}

// The bits of the kept ports, taken as 1 below 2.
long frameBits(std::vector<int> const& kept)
{
    long bits = 0;
    for (int w : kept)
        bits += w;
    // A direction without kept ports counts as 1 bit, so the hardware must report 1 for it as
    // well.
    return std::max(bits, 1L);
}

} // namespace

std::vector<int> numberList(std::string const& text)
{
    std::vector<int> numbers;
    for (std::size_t at = 0; at < text.size();) {
        if (!std::isdigit(static_cast<unsigned char>(text[at]))) {
            ++at;
            continue;
        }
        // Clamping after each digit keeps value * 10 well inside long long however long the run
        // is: 99999999999 ends as 2147483647.
        long long value = 0;
        for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
            value = std::min<long long>(value * 10 + (text[at] - '0'), INT_MAX); // a huge width fails the checks
        numbers.push_back(static_cast<int>(value));
    }
    return numbers;
}

HILSession::HILSession(int drLength, bool burstMode, int burstLength, bool frameMode, int syncInput, int outputValid,
                       HILLink::Clock clock)
    : mFrameBytes(drLength / 8),
      mSyncInput(syncInput),
      mOutputValid(outputValid),
      mFrameMode(frameMode),
      mLink(std::make_unique<HILLink>(std::move(clock)))
{
    // A frame of no bytes has no marker bit, and one exchange must fit the
    // buffer.
    if (drLength < kMinFrameBits || drLength > kMaxFrameBits)
        throw HILException("Internal error: a frame of " + std::to_string(drLength) + " bits");
    // extraFrames + 3 is the burst (extraFrames + 1) and its two flush frames, doubled because as
    // many bytes come back. With 8-byte frames the longest burst length that fits is 524285: 2 *
    // 524288 * 8 = 8388608.
    auto const fits = [this](long long extraFrames) {
        return 2 * (extraFrames + 3) * static_cast<long long>(mFrameBytes) <= static_cast<long long>(kBufferBytes);
    };
    // A length that is zero, negative or too long for the buffer falls back to one frame per
    // exchange. In burst mode a length of 4 gives 5 frames.
    int const extra = burstLength <= 0 || !fits(burstLength) ? 0 : burstLength;
    mFramesPerBurst = burstMode ? extra + 1 : 1;
    mBurstBytes = mFramesPerBurst * mFrameBytes;
    mBuffer.assign(kBufferBytes, 0);
}

HILSession::~HILSession()
{
    // Each call has its own try, so a failed unlock still lets the link be closed.
    for (void (HILLink::*teardown)() : {&HILLink::unlock_node, &HILLink::close}) {
        try {
            (mLink.get()->*teardown)();
        } catch (HILException const& e) {
            mexPrintf("%s\n", e.what());
        }
    }
}

void HILSession::open(std::string const& cable, std::string const& device, bool assertClear, int expectedId)
{
    mLink->connect(cable, device);
    mLink->lock_node();
    std::uint32_t designId = 0;
    // The ROM call takes the output size before the input size; both are ints, so a swap would
    // compile.
    mLink->read_config_rom(designId, mHardwareOutputBits, mHardwareInputBits);
    if (assertClear)
        mLink->assert_sclr();
    if (designId != static_cast<std::uint32_t>(expectedId)) {
        mexPrintf("The design in the FPGA has the wrong ID (got %d, expected %d) - simulation results may be "
                  "incorrect\n",
                  static_cast<int>(designId), expectedId);
        throw HILException("The design in the FPGA has the wrong ID");
    }
}

void HILSession::setup_ports(std::string const&, std::string const& inputWidths, std::string const&, std::string const&,
                             std::string const& outputWidths, std::string const&, std::string const& inputExports,
                             std::string const& outputExports)
{
    mInputWidths = keptWidths(numberList(inputWidths), numberList(inputExports), "Input");
    mOutputWidths = keptWidths(numberList(outputWidths), numberList(outputExports), "Output");
    mKeptInputs = mInputWidths.size();
    mKeptOutputs = mOutputWidths.size();
    long const inputBits = frameBits(mInputWidths), outputBits = frameBits(mOutputWidths);
    // The hardware sizes start at 0 and frameBits gives at least 1 for an empty list, so an empty
    // port list is refused until open has read the ROM.
    if (outputBits != mHardwareOutputBits)
        throw HILException("Expected output size does not match output size in hardware");
    if (inputBits != mHardwareInputBits)
        throw HILException("Expected input size does not match output size in hardware");
    long const room = 8L * mFrameBytes - 1;
    if (std::max(inputBits, outputBits) > room)
        throw HILException("HIL ERROR: the ports need " + std::to_string(std::max(inputBits, outputBits)) +
                           " bits, more than the " + std::to_string(room) + " bits of a frame below its marker");
    // Both indices count from 0 among the kept ports and are checked in frame mode only.
    if (mFrameMode && (mSyncInput < 0 || static_cast<std::uint64_t>(mSyncInput) >= mKeptInputs || mOutputValid < 0 ||
                       static_cast<std::uint64_t>(mOutputValid) >= mKeptOutputs))
        throw HILException("Input sync port is out of range");
}

void HILSession::step(PortValues const& inputs, PortValues const& outputs)
{
    if (outputs.size() != mKeptOutputs)
        throw HILException("Internal error: the block has " + std::to_string(outputs.size()) +
                           " outputs, the design sends " + std::to_string(mKeptOutputs));
    std::uint8_t* const frame = mBuffer.data() + static_cast<std::size_t>(mFrame) * mFrameBytes;
    // pack_frame ORs its bits into the frame, so the previous burst's bits must be cleared first.
    std::fill(frame, frame + mFrameBytes, 0);
    pack_frame(inputs, frame, mFrameBytes);
    frame[mFrameBytes - 1] |= 0x80;
    // Advanced before the exchange: a wrap to 0 means that the burst is full and goes out in this
    // step.
    mFrame = (mFrame + 1) % mFramesPerBurst;
    std::uint8_t* const received = mBuffer.data() + mBurstBytes + 2 * mFrameBytes;
    if (mFrame == 0) {
        std::fill(mBuffer.data() + mBurstBytes, received, 0);
        mLink->exchange(mBuffer.data(), received, mBurstBytes + 2 * mFrameBytes);
    }
    // mFrame is already the next slot here. With 3 frames per burst, the step that fills slot 2
    // exchanges and reads reply 0, and the next two steps read replies 1 and 2 while they fill
    // slots 0 and 1. With one frame, a step reads the reply to its own inputs.
    unpack_frame(outputs, received + 2 * mFrameBytes + static_cast<std::size_t>(mFrame) * mFrameBytes, mFrameBytes);
}
