// Signal elements from and to numbers and stored integers.
#include "values.h"

#include "regions.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace slhost::detail {
namespace {

// Seventeen significant digits tell any two doubles apart, so 0.1 reads 0.10000000000000001; the
// longest such text fits the buffer.
std::string numberText(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Rounds up to whole 32-bit regions: 32 bits take one, 33 take two.
int regionCount(const DataType& type) { return (type.wordLength + 31) / 32; }

}  // namespace

void encodeStored(const DataType& type, const mpz_class& stored, unsigned char* element) {
    if (!type.storesInteger()) throw std::invalid_argument("'" + type.name + "' has no stored integers");
    // Eight bits allow -128 to 127 when signed and 0 to 255 when unsigned.
    const mpz_class low = type.isSigned ? -(mpz_class(1) << (type.wordLength - 1)) : mpz_class(0);
    const mpz_class high = (mpz_class(1) << (type.wordLength - (type.isSigned ? 1 : 0))) - 1;
    if (stored < low || stored > high)
        throw std::invalid_argument("the stored integer " + stored.get_str() + " does not fit '" + type.name + "'");
    mpz_class word = stored;
    if (word < 0) word += mpz_class(1) << type.wordLength;  // two's complement
    std::memset(element, 0, type.size);
    // The low 32 bits go to region 0: a 40-bit word puts its upper 8 bits in region 1.
    for (int k = 0; k < regionCount(type); ++k) {
        const mpz_class chunk = (word >> (32 * k)) & mpz_class(0xFFFFFFFFu);
        setRegion(type, element, static_cast<std::uint32_t>(chunk.get_ui()), k);
    }
}

// Writes only values the type holds exactly and throws for the rest, so nothing is rounded
// silently.
void encodeValue(const DataType& type, double value, unsigned char* element) {
    if (type.category == FXP_STORAGE_DOUBLE) {
        std::memcpy(element, &value, sizeof value);
        return;
    }
    if (type.category == FXP_STORAGE_SINGLE) {
        const float single = static_cast<float>(value);
        // NaN compares unequal even to itself, hence the exemption. 0.5 passes, 0.1 does not.
        if (static_cast<double>(single) != value && !std::isnan(value))
            throw std::invalid_argument(numberText(value) + " is not exactly a single");
        std::memcpy(element, &single, sizeof single);
        return;
    }
    if (!type.storesInteger() || !type.scalingPow2())
        throw std::invalid_argument("values of '" + type.name + "' are given as stored integers");
    // With a fraction length of 3, 1.25 becomes the stored integer 10, while 0.1 becomes 0.8 and
    // is refused. The finite check must come before the conversion, as GMP cannot represent
    // infinity or NaN; encodeStored checks the range.
    const double scaled = std::ldexp(value, type.fractionLength);
    if (!std::isfinite(scaled) || std::trunc(scaled) != scaled)
        throw std::invalid_argument(numberText(value) + " is not exactly a value of '" + type.name + "'");
    encodeStored(type, mpz_class(scaled), element);
}

void encodeCustomWords(const DataType& type, const mpz_class& value, unsigned char* element) {
    const size_t bits = 8 * static_cast<size_t>(type.size);
    // Accepts both the signed and the unsigned reading of the bytes: one byte takes -128 to 255,
    // and -1 and 255 both store 0xFF.
    if (value < -(mpz_class(1) << (bits - 1)) || value >= mpz_class(1) << bits)
        throw std::invalid_argument("the integer " + value.get_str() + " does not fit the " +
                                    std::to_string(type.size) + " bytes of '" + type.name + "'");
    mpz_class word = value;
    if (word < 0) word += mpz_class(1) << bits;  // two's complement
    // Needed because mpz_export writes just the significant bytes, lowest first, and none at all
    // for zero.
    std::memset(element, 0, type.size);
    mpz_export(element, nullptr, -1, 1, 0, 0, word.get_mpz_t());
}

mpz_class storedOf(const DataType& type, const unsigned char* element) {
    if (type.category != FXP_STORAGE_CHUNKARRAY) {
        // The container as a whole, as an integer of its own width: bits
        // above the word length that are not its extension change the value.
        const size_t bits = 8 * static_cast<size_t>(type.size);
        mpz_class whole;
        mpz_import(whole.get_mpz_t(), static_cast<size_t>(type.size), -1, 1, 0, 0, element);
        // A signed byte 0xFF is read as 255, has its top bit set and becomes 255 - 256 = -1.
        if (type.isSigned && mpz_tstbit(whole.get_mpz_t(), bits - 1)) whole -= mpz_class(1) << bits;
        return whole;
    }
    // A chunk array holds the word in its low bits, whatever lies above.
    mpz_class word = 0;
    // Goes from the highest region down, so that region 0 ends up in the low 32 bits.
    for (int k = regionCount(type) - 1; k >= 0; --k)
        word = (word << 32) + mpz_class(static_cast<unsigned long>(getRegion(type, element, k)));
    // The mask comes first, so that stray bits above the word length cannot disturb the sign
    // correction below.
    word &= (mpz_class(1) << type.wordLength) - 1;
    if (type.isSigned && mpz_tstbit(word.get_mpz_t(), type.wordLength - 1)) word -= mpz_class(1) << type.wordLength;
    return word;
}

double valueOf(const DataType& type, const unsigned char* element) {
    switch (type.category) {
        case FXP_STORAGE_DOUBLE: {
            double v;
            std::memcpy(&v, element, sizeof v);
            return v;
        }
        case FXP_STORAGE_SINGLE: {
            float v;
            std::memcpy(&v, element, sizeof v);
            return v;
        }
        case FXP_STORAGE_SCALEDDOUBLE: {
            double v;
            std::memcpy(&v, element, sizeof v);
            return v * type.slope + type.bias;
        }
        default:
            // A stored 10 with slope 0.125 and bias 0 gives 1.25. Stored integers wider than 53
            // bits can lose low bits in get_d.
            return storedOf(type, element).get_d() * type.slope + type.bias;
    }
}

}  // namespace slhost::detail
