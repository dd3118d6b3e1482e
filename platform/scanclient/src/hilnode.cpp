#include "scanclient/hilnode.h"

#include <algorithm>
#include <utility>

namespace scanclient {

HilNode::HilNode(std::shared_ptr<HilDesign> design, Settings settings)
    : mDesign(std::move(design)),
      mSettings(settings),
      mPipeline(2, std::vector<bool>(static_cast<std::size_t>(8 * settings.frameBytes), false)) {}

int HilNode::nibble(int index) const {
    auto const field = [index](std::uint64_t value, int first) {
        return static_cast<int>(value >> 4 * (index - first)) & 15;
    };
    if (index < 2) return field(mSettings.manufacturer, 0);
    if (index < 10) return field(mSettings.designId, 2);
    if (index < 14) return field(static_cast<std::uint64_t>(mDesign->inputBits()), 10);
    return field(static_cast<std::uint64_t>(mDesign->outputBits()), 14);
}

void HilNode::selectOverlay(std::uint32_t overlay) {
    mOverlay = overlay;
    if (overlay == 3) mRomIndex = 0;
    if (overlay == 1) mDesign->clear();
}

std::vector<bool> HilNode::scan(std::vector<bool> const& in) {
    std::vector<bool> out(in.size(), false);
    switch (mOverlay) {
        case 3: {
            int const value = nibble(mRomIndex);
            mRomIndex = (mRomIndex + 1) % 18;
            for (std::size_t j = 0; j < out.size(); ++j) {
                long const from = static_cast<long>(j) - 4 - mSettings.scanDelay;
                out[j] = j < 4 ? (value >> j & 1) != 0 : from >= 0 && in[static_cast<std::size_t>(from)];
            }
            return out;
        }
        case 2:
            mOffset = 0;
            for (std::size_t j = 0; j < std::min<std::size_t>(in.size(), 32); ++j)
                mOffset |= static_cast<std::uint32_t>(in[j]) << j;
            return out;
        case 0:
            return exchange(in);
        default:
            return out;
    }
}

std::vector<bool> HilNode::exchange(std::vector<bool> const& in) {
    std::size_t const frameBits = 8 * static_cast<std::size_t>(mSettings.frameBytes);
    long const shift = static_cast<long>(mSettings.scanDelay) - static_cast<long>(mOffset);
    auto const bitAt = [](std::vector<bool> const& bits, long at) {
        return at >= 0 && at < static_cast<long>(bits.size()) && bits[static_cast<std::size_t>(at)];
    };
    std::size_t const frames = in.size() / frameBits;
    std::vector<std::vector<bool>> sequence = mPipeline;
    for (std::size_t k = 0; k < frames; ++k) {
        long const first = static_cast<long>(k * frameBits) + shift;
        std::vector<bool> result(frameBits, false);
        if (bitAt(in, first + static_cast<long>(frameBits) - 1)) {
            std::vector<bool> inputs(static_cast<std::size_t>(mDesign->inputBits()));
            for (std::size_t b = 0; b < inputs.size(); ++b) inputs[b] = bitAt(in, first + static_cast<long>(b));
            std::vector<bool> const outputs = mDesign->clock(inputs);
            ++mClocks;
            std::copy_n(outputs.begin(), std::min(outputs.size(), frameBits), result.begin());
            result.back() = true;
        }
        sequence.push_back(std::move(result));
    }
    std::vector<bool> shifted(frames * frameBits, false);
    for (std::size_t k = 0; k < frames; ++k)
        std::copy(sequence[k].begin(), sequence[k].end(), shifted.begin() + static_cast<long>(k * frameBits));
    mPipeline.assign(sequence.end() - 2, sequence.end());
    std::vector<bool> out(in.size(), false);
    for (std::size_t p = 0; p < out.size(); ++p) out[p] = bitAt(shifted, static_cast<long>(p) - shift);
    return out;
}

}  // namespace scanclient
