// 32-bit regions of stored integers.
#include "regions.h"

namespace slhost::detail {
namespace {

// Reads and writes a stored integer in 32-bit pieces, taking bits above the word length from the
// sign and rebuilding them after each write.
bool negative(const DataType& t, const unsigned char* value) {
    const int bit = t.wordLength - 1;
    return t.isSigned && ((value[bit / 8] >> (bit % 8)) & 1) != 0;
}

void extend(const DataType& t, unsigned char* value) {
    const bool ones = negative(t, value);
    for (int bit = t.wordLength; bit < t.size * 8; ++bit) {
        const unsigned char mask = static_cast<unsigned char>(1u << (bit % 8));
        value[bit / 8] = static_cast<unsigned char>(ones ? value[bit / 8] | mask : value[bit / 8] & ~mask);
    }
}

}  // namespace

std::uint32_t getRegion(const DataType& t, const unsigned char* value, int region) {
    const std::uint32_t extension = negative(t, value) ? 0xFFFFFFFFu : 0u;
    const long low = 32L * region;
    // A region wholly above the word has no stored bits of its own.
    if (low >= t.wordLength) return extension;
    std::uint32_t bits = 0;
    for (int b = 0; b < 4; ++b) {
        const long index = 4L * region + b;
        const std::uint32_t byte = index < t.size ? value[index] : extension & 0xFF;
        bits |= byte << (8 * b);
    }
    const long wordBits = t.wordLength - low;
    // The word ends inside this region: for 12 bits the mask is 0xFFF and the upper 20 bits come
    // from the extension. The test also keeps the shift below 32.
    if (wordBits < 32) {
        const std::uint32_t mask = (1u << wordBits) - 1;
        bits = (bits & mask) | (extension & ~mask);
    }
    return bits;
}

void setRegion(const DataType& t, unsigned char* value, std::uint32_t bits, int region) {
    if (32L * region >= t.wordLength) return;
    for (int b = 0; b < 4; ++b) {
        const long index = 4L * region + b;
        if (index < t.size) value[index] = static_cast<unsigned char>(bits >> (8 * b));
    }
    // The new bits may have changed the sign, so the extension is rebuilt last.
    extend(t, value);
}

}  // namespace slhost::detail
