// Port data to and from wide values.
#include "sim_util/port_data.h"

#include "sim_util/float_precisions.h"
#include "sim_util/port_types.h"

#include "fixedpoint.h"

#include <sfuncbase/params.h>

#include <simulation/mpz_word.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_map>

using simulation::fitWidth;
using simulation::WideTypedFormat;
namespace word = simulation::detail;

namespace {

const char kNotSupported[] = "This data type is not supported by this sfunction.";

// How the elements of one data type id are stored.
struct TypeRule {
    bool words = false;                                   // the custom word layout of wide and float types
    const simulation::VarFloatType* precision = nullptr;  // words: a float type
    int wordBits = 0;                                     // words: the type's width W
    int category = FXP_STORAGE_UNKNOWN;                   // containers
    int size = 0;                                         // container bytes of one element
};

// The conversion cache: what each id means, until marked stale.
struct ConversionCache {
    bool stale = true;
    std::unordered_map<DTypeId, TypeRule> rules;
    // An integer port's value on its way to or from a multiword container.
    simulation::MPZ integer;
};

ConversionCache& cache() {
    static ConversionCache c;
    return c;
}

const TypeRule& ruleOf(SimStruct* S, DTypeId id) {
    ConversionCache& c = cache();
    const auto found = c.rules.find(id);
    if (found != c.rules.end()) return found->second;
    TypeRule rule;
    const char* name = ssGetDataTypeName(S, id);
    int wideWidth = 0;
    if (name && (rule.precision = PFloatPrecisionDict::lookupName(name)) != nullptr) {
        rule.words = true;
        rule.wordBits = rule.precision->getW();
    } else if (name && getWideTypeInfo(name, nullptr, &wideWidth, nullptr)) {
        rule.words = true;
        rule.wordBits = wideWidth;
    } else {
        rule.category = ssGetDataTypeStorageContainCat(S, id);
        rule.size = ssGetDataTypeStorageContainerSize(S, id);
    }
    return c.rules.emplace(id, rule).first->second;
}

int valueCount(SimStruct* S, int port, bool input) {
    const int width = input ? ssGetInputPortWidth(S, port) : ssGetOutputPortWidth(S, port);
    const bool complex =
        (input ? ssGetInputPortComplexSignal(S, port) : ssGetOutputPortComplexSignal(S, port)) == COMPLEX_YES;
    return complex ? 2 * width : width;
}

// A bit width as the 64-bit tables take it.
int tableWidth(int bitWidth) { return std::clamp(bitWidth, 1, 64); }

// The low 64 bits of v in two's complement.
std::uint64_t low64(mpz_srcptr v) {
    const std::uint64_t magnitude = word::low64Magnitude(v);
    return mpz_sgn(v) < 0 ? 0 - magnitude : magnitude;
}

// The index of the top 32-bit region of a multiword value of w bits.
int topRegion(int w) { return w > 96 ? 3 : w > 64 ? 2 : w > 32 ? 1 : 0; }

// ---------------------------------------------------------------- input

// Limbs are read and written in place, as mpz_word.h does with words: for
// the few words of a port element, mpz_import and mpz_export cost several
// times the conversion itself. On this little-endian layout two words,
// least significant first, are the bytes of one limb.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "little-endian words expected");

// Limb k of an element of `words` words (an odd count leaves the last limb
// half), which a port need not align. Each limb is assembled in a register
// and stored whole: a limb stored in two parts and read back at once would
// wait for both stores to reach the cache.
mp_limb_t limbAt(const unsigned char* bytes, int k, int words) {
    if (2 * k + 1 < words) {
        std::uint64_t limb;
        std::memcpy(&limb, bytes + 8 * k, sizeof limb);
        return limb;
    }
    std::uint32_t half;
    std::memcpy(&half, bytes + 8 * k, sizeof half);
    return half;
}

void putLimb(unsigned char* bytes, int k, int words, mp_limb_t limb) {
    if (2 * k + 1 < words) {
        std::memcpy(bytes + 8 * k, &limb, sizeof limb);
        return;
    }
    const auto half = static_cast<std::uint32_t>(limb);
    std::memcpy(bytes + 8 * k, &half, sizeof half);
}

// Clears the bits from w upward of a value of n limbs that spans bit w - 1.
void clearAbove(mp_limb_t* limbs, int n, int w) {
    const int top = w % 64;
    if (top != 0) limbs[(w - 1) / 64] &= (mp_limb_t(1) << top) - 1;
    for (int k = (w + 63) / 64; k < n; ++k) limbs[k] = 0;
}

// limbs := 2^(64 n) - limbs, modulo 2^(64 n).
void negateLimbs(mp_limb_t* limbs, int n) {
    mp_limb_t carry = 1;
    for (int k = 0; k < n; ++k) {
        limbs[k] = ~limbs[k] + carry;
        carry = carry & (limbs[k] == 0);
    }
}

// The words of an element: kWords when the caller knows them (so that the
// loops unroll and the half limb at the top is known), else `words`.
template <int kWords>
int wordCount(int words) {
    return kWords > 0 ? kWords : words;
}

// Calls run(std::integral_constant<int, n>()) for the word counts of the
// usual port elements (up to 256 bits), run(std::integral_constant<int,
// 0>()) for the others.
template <class Run>
void byWordCount(int words, Run&& run) {
    switch (words) {
        case 1:
            return run(std::integral_constant<int, 1>());
        case 2:
            return run(std::integral_constant<int, 2>());
        case 3:
            return run(std::integral_constant<int, 3>());
        case 4:
            return run(std::integral_constant<int, 4>());
        case 5:
            return run(std::integral_constant<int, 5>());
        case 6:
            return run(std::integral_constant<int, 6>());
        case 7:
            return run(std::integral_constant<int, 7>());
        case 8:
            return run(std::integral_constant<int, 8>());
        default:
            return run(std::integral_constant<int, 0>());
    }
}

// A negative value's words hold it in two's complement: its magnitude is
// 2^w minus the low w bits. A non-negative one takes every word as it is.
// The words span w tightly, so bit w - 1 is in the top limb. Inlined into
// the element loops, which keep the port's invariants; the limbs stay in
// registers until they are stored.
template <int kWords = 0>
__attribute__((always_inline)) inline void wordsToWide(const void* in, int words, int w, bool isSigned, mpz_ptr value) {
    constexpr int kLimbs = (kWords + 1) / 2;
    constexpr int kRoom = kLimbs > 0 ? kLimbs : 1;
    words = wordCount<kWords>(words);
    int n = (words + 1) / 2;
    mp_limb_t* limbs = value->_mp_alloc >= n ? value->_mp_d : mpz_limbs_write(value, n);
    const auto* bytes = static_cast<const unsigned char*>(in);
    const mp_limb_t top = limbAt(bytes, n - 1, words);
    const bool negative = isSigned && ((top >> ((w - 1) % 64)) & 1);
    if (kLimbs > 0 && !negative) {
        mp_limb_t l[kRoom];
        for (int k = 0; k < kRoom - 1; ++k) l[k] = limbAt(bytes, k, words);
        l[kRoom - 1] = top;
        for (int k = 0; k < kRoom; ++k) limbs[k] = l[k];
        while (n > 0 && l[n - 1] == 0) --n;
        value->_mp_size = n;
        return;
    }
    for (int k = 0; k < n; ++k) limbs[k] = limbAt(bytes, k, words);
    if (negative) {
        clearAbove(limbs, n, w);
        negateLimbs(limbs, n);
        clearAbove(limbs, n, w);
    }
    while (n > 0 && limbs[n - 1] == 0) --n;
    value->_mp_size = negative ? -n : n;
}

void multiwordToWide(SimStruct* S, const void* element, DTypeId id, int bitWidth, bool isSigned, mpz_ptr value) {
    const int w = std::clamp(bitWidth, 1, 128);
    const int t = topRegion(w);
    std::uint32_t regions[4];
    for (int r = 0; r <= t; ++r) regions[r] = ssFxpGetU32BitRegion(S, element, id, r);
    const int topBits = w - 32 * t;
    const bool negative = isSigned && ((regions[t] >> (topBits - 1)) & 1);
    if (!negative && topBits < 32) regions[t] &= (std::uint32_t(1) << topBits) - 1;
    wordsToWide(regions, t + 1, w, isSigned, value);
}

// ---------------------------------------------------------------- output

// The value's low w bits in two's complement, in whole 32-bit words, least
// significant first; above w the words hold the sign when `isSigned` and
// bit w - 1 is set, else zeros. One pass, a limb at a time: a negative
// value's limbs are complemented with the carry of the ones below.
template <int kWords = 0>
__attribute__((always_inline)) inline void wideToWords(mpz_srcptr v, int w, bool isSigned, void* out, int words) {
    constexpr int kLimbs = (kWords + 1) / 2;
    words = wordCount<kWords>(words);
    const int n = (words + 1) / 2;
    const bool minus = v->_mp_size < 0;
    const int size = minus ? -v->_mp_size : v->_mp_size;
    const int top = (w - 1) / 64;  // the limb of bit w - 1
    const mp_limb_t topMask = w % 64 != 0 ? (mp_limb_t(1) << (w % 64)) - 1 : ~mp_limb_t(0);
    auto* bytes = static_cast<unsigned char*>(out);
    // The words of a port element span w tightly: bit w - 1 is in the top
    // limb, and a non-negative value's limbs go out as they are.
    if (kLimbs > 0 && !minus && top == n - 1) {
        mp_limb_t l[kLimbs > 0 ? kLimbs : 1];
        for (int k = 0; k < n; ++k) l[k] = k < size ? v->_mp_d[k] : 0;
        const bool negative = isSigned && ((l[n - 1] >> ((w - 1) % 64)) & 1);
        l[n - 1] = negative ? l[n - 1] | ~topMask : l[n - 1] & topMask;
        for (int k = 0; k < n; ++k) putLimb(bytes, k, words, l[k]);
        return;
    }
    mp_limb_t carry = minus ? 1 : 0;
    mp_limb_t above = 0;  // the limbs above bit w - 1, once the top one is known
    for (int k = 0; k < n; ++k) {
        const mp_limb_t magnitude = k < size ? v->_mp_d[k] : 0;
        mp_limb_t limb = magnitude;
        if (minus) {
            limb = ~magnitude + carry;
            carry = carry & (limb == 0);
        }
        if (k == top) {
            const bool negative = isSigned && ((limb >> ((w - 1) % 64)) & 1);
            above = negative ? ~mp_limb_t(0) : 0;
            limb = (limb & topMask) | (above & ~topMask);
        } else if (k > top) {
            limb = above;
        }
        putLimb(bytes, k, words, limb);
    }
}

void wideToMultiword(SimStruct* S, void* element, DTypeId id, int bitWidth, bool isSigned, mpz_srcptr v) {
    const int w = std::clamp(bitWidth, 1, 128);
    std::uint32_t regions[4];
    wideToWords(v, w, isSigned, regions, 4);
    for (int r = 0; r <= topRegion(w); ++r) ssFxpSetU32BitRegion(S, element, id, regions[r], r);
}

}  // namespace

void initDataConversionCache() {
    ConversionCache& c = cache();
    if (!c.stale) return;
    c.rules.clear();
    c.stale = false;
    mpz_realloc2(c.integer, 128);
}

void invalidateDataConversionCache() { cache().stale = true; }

const WideTypedFormat& zeroWide() {
    static const WideTypedFormat* zero = [] {
        static WideTypedFormat w;
        mpz_init(w.value);
        return &w;
    }();
    return *zero;
}

int setInputWide(SimStruct* S, int port, int bitWidth, bool isSigned, WideTypedFormat* values) {
    initDataConversionCache();
    const int n = valueCount(S, port, true);
    const DTypeId id = ssGetInputPortDataType(S, port);
    const TypeRule& rule = ruleOf(S, id);
    const auto* data = static_cast<const unsigned char*>(ssGetInputPortSignal(S, port));
    if (rule.words) {
        const int words = (rule.wordBits + 31) / 32;
        const bool sign = isSigned && !rule.precision;
        const simulation::VarType* type = rule.precision ? static_cast<const simulation::VarType*>(rule.precision)
                                                         : &simulation::WideFixedType::legacy;
        const int wordBits = rule.wordBits;
        byWordCount(words, [&](auto known) {
            for (int i = 0; i < n; ++i) {
                wordsToWide<decltype(known)::value>(data + static_cast<std::size_t>(i) * words * 4, words, wordBits,
                                                    sign, values[i].value);
                // The wires keep their kinds from step to step.
                if (values[i].getVType() != type) values[i].setVType(type);
            }
        });
        return n;
    }
    const int w = tableWidth(bitWidth);
    for (int i = 0; i < n; ++i) {
        const unsigned char* element = data + static_cast<std::size_t>(i) * rule.size;
        WideTypedFormat& v = values[i];
        switch (rule.category) {
            case FXP_STORAGE_DOUBLE: {
                std::uint64_t bits;
                std::memcpy(&bits, element, sizeof bits);
                word::setUnsignedWord(v.value, bits);
                v.setSPType(simulation::SPT_DOUBLE);
                break;
            }
            case FXP_STORAGE_SINGLE: {
                std::uint32_t bits;
                std::memcpy(&bits, element, sizeof bits);
                word::setUnsignedWord(v.value, bits);
                v.setSPType(simulation::SPT_SINGLE);
                break;
            }
            case FXP_STORAGE_UINT8:
            case FXP_STORAGE_UINT16:
            case FXP_STORAGE_UINT32: {
                std::uint32_t bits = 0;
                std::memcpy(&bits, element, static_cast<std::size_t>(rule.size));
                word::setUnsignedWord(v.value, fitWidth(bits, w, false));
                v.setSPType(simulation::SPT_FIXED);
                break;
            }
            case FXP_STORAGE_INT8:
            case FXP_STORAGE_INT16:
            case FXP_STORAGE_INT32: {
                std::uint32_t bits = 0;
                std::memcpy(&bits, element, static_cast<std::size_t>(rule.size));
                word::setWord(v.value, static_cast<long long>(fitWidth(bits, w, true)));
                v.setSPType(simulation::SPT_FIXED);
                break;
            }
            case FXP_STORAGE_OTHER_SINGLE_WL:
            case FXP_STORAGE_MULTIWORD:
                multiwordToWide(S, element, id, bitWidth, isSigned, v.value);
                v.setSPType(simulation::SPT_FIXED);
                break;
            default:
                ssSetErrorStatus(S, kNotSupported);
                return n;
        }
    }
    return n;
}

int setOutputWide(SimStruct* S, int port, int bitWidth, bool isSigned, const WideTypedFormat* values) {
    if (ssGetErrorStatus(S)) return 0;
    initDataConversionCache();
    const int n = valueCount(S, port, false);
    const DTypeId id = ssGetOutputPortDataType(S, port);
    const TypeRule& rule = ruleOf(S, id);
    auto* data = static_cast<unsigned char*>(ssGetOutputPortSignal(S, port));
    if (rule.words) {
        const int words = (rule.wordBits + 31) / 32;
        const bool sign = isSigned && !rule.precision;
        const int wordBits = rule.wordBits;
        byWordCount(words, [&](auto known) {
            for (int i = 0; i < n; ++i)
                wideToWords<decltype(known)::value>(values[i].value, wordBits, sign,
                                                    data + static_cast<std::size_t>(i) * words * 4, words);
        });
        return n;
    }
    const int w = tableWidth(bitWidth);
    for (int i = 0; i < n; ++i) {
        unsigned char* element = data + static_cast<std::size_t>(i) * rule.size;
        mpz_srcptr v = values[i].value;
        switch (rule.category) {
            case FXP_STORAGE_DOUBLE: {
                const std::uint64_t bits = word::low64Magnitude(v);
                std::memcpy(element, &bits, sizeof bits);
                break;
            }
            case FXP_STORAGE_SINGLE: {
                const auto bits = static_cast<std::uint32_t>(word::low64Magnitude(v));
                std::memcpy(element, &bits, sizeof bits);
                break;
            }
            case FXP_STORAGE_UINT8:
            case FXP_STORAGE_INT8:
            case FXP_STORAGE_UINT16:
            case FXP_STORAGE_INT16:
            case FXP_STORAGE_UINT32:
            case FXP_STORAGE_INT32: {
                std::uint32_t bits;
                if (id == SS_BOOLEAN)
                    bits = fitWidth(low64(v), w, false) != 0;
                else
                    bits = static_cast<std::uint32_t>(fitWidth(low64(v), w, isSigned));
                std::memcpy(element, &bits, static_cast<std::size_t>(rule.size));  // little-endian: the low bytes
                break;
            }
            case FXP_STORAGE_OTHER_SINGLE_WL:
            case FXP_STORAGE_MULTIWORD:
                wideToMultiword(S, element, id, bitWidth, isSigned, v);
                break;
            default:
                ssSetErrorStatus(S, kNotSupported);
                return n;
        }
    }
    return n;
}

// ---------------------------------------------------------------- 64-bit integers

namespace {

// Which of the built-in floats a rule stands for: 64 (double), 32
// (single), else 0.
int builtInFloatBits(const TypeRule& rule) {
    if (rule.category == FXP_STORAGE_DOUBLE || rule.precision == &simulation::SysDoubleType::builtIn) return 64;
    if (rule.category == FXP_STORAGE_SINGLE || rule.precision == &simulation::SysSingleType::builtIn) return 32;
    return 0;
}

// The port's rule when its values fit `count` and its storage holds
// integers (or, on output, a built-in float); null, with the error status
// set, otherwise.
const TypeRule* integerRule(SimStruct* S, int port, bool input, int count, int& n) {
    initDataConversionCache();
    n = valueCount(S, port, input);
    if (n > count) {
        static std::string text;
        text = std::string(input ? "Input" : "Output") + " port " + std::to_string(port + 1) + " of '" + ssGetPath(S) +
               "' has " + std::to_string(n) + " values; the block has room for " + std::to_string(count) + ".";
        ssSetErrorStatus(S, text.c_str());
        return nullptr;
    }
    const TypeRule& rule = ruleOf(S, input ? ssGetInputPortDataType(S, port) : ssGetOutputPortDataType(S, port));
    const bool floats = !input && builtInFloatBits(rule) != 0;
    const bool integers = !rule.words && rule.category >= FXP_STORAGE_UINT8 && rule.category <= FXP_STORAGE_INT32;
    if (!(floats || integers || (!rule.words && rule.category == FXP_STORAGE_MULTIWORD))) {
        ssSetErrorStatus(S, kNotSupported);
        return nullptr;
    }
    return &rule;
}

bool signedContainer(int category) {
    return category == FXP_STORAGE_INT8 || category == FXP_STORAGE_INT16 || category == FXP_STORAGE_INT32;
}

}  // namespace

bool setInput(SimStruct* S, int port, std::int64_t* values, int count) {
    int n = 0;
    const TypeRule* rule = integerRule(S, port, true, count, n);
    if (!rule) return false;
    const DTypeId id = ssGetInputPortDataType(S, port);
    const auto* data = static_cast<const unsigned char*>(ssGetInputPortSignal(S, port));
    for (int i = 0; i < n; ++i) {
        const unsigned char* element = data + static_cast<std::size_t>(i) * rule->size;
        if (rule->category == FXP_STORAGE_MULTIWORD) {
            mpz_ptr v = cache().integer;
            multiwordToWide(S, element, id, ssGetDataTypeFxpWordLength(S, id), ssGetDataTypeFxpIsSigned(S, id) != 0, v);
            values[i] = static_cast<std::int64_t>(low64(v));
            continue;
        }
        std::uint32_t bits = 0;
        std::memcpy(&bits, element, static_cast<std::size_t>(rule->size));
        values[i] = static_cast<std::int64_t>(fitWidth(bits, 8 * rule->size, signedContainer(rule->category)));
    }
    return ssGetInputPortComplexSignal(S, port) == COMPLEX_YES;
}

void setOutput(SimStruct* S, int port, const std::int64_t* values, int count) {
    if (ssGetErrorStatus(S)) return;
    int n = 0;
    const TypeRule* rule = integerRule(S, port, false, count, n);
    if (!rule) return;
    const DTypeId id = ssGetOutputPortDataType(S, port);
    auto* data = static_cast<unsigned char*>(ssGetOutputPortSignal(S, port));
    const int floatBits = builtInFloatBits(*rule);
    for (int i = 0; i < n; ++i) {
        if (floatBits == 64) {
            const double v = static_cast<double>(values[i]);
            std::memcpy(data + static_cast<std::size_t>(i) * sizeof v, &v, sizeof v);
            continue;
        }
        if (floatBits == 32) {
            const float v = static_cast<float>(values[i]);
            std::memcpy(data + static_cast<std::size_t>(i) * sizeof v, &v, sizeof v);
            continue;
        }
        unsigned char* element = data + static_cast<std::size_t>(i) * rule->size;
        switch (rule->category) {
            case FXP_STORAGE_MULTIWORD:
                mpz_set_si(cache().integer, static_cast<long>(values[i]));
                wideToMultiword(S, element, id, ssGetDataTypeFxpWordLength(S, id), ssGetDataTypeFxpIsSigned(S, id) != 0,
                                cache().integer);
                break;
            default: {
                const int w = id == SS_BOOLEAN ? 1 : ssGetDataTypeFxpWordLength(S, id);
                std::uint32_t bits;
                if (id == SS_BOOLEAN)
                    bits = values[i] != 0;
                else
                    bits = static_cast<std::uint32_t>(fitWidth(static_cast<std::uint64_t>(values[i]), tableWidth(w),
                                                               ssGetDataTypeFxpIsSigned(S, id) != 0));
                std::memcpy(element, &bits, static_cast<std::size_t>(rule->size));  // little-endian: the low bytes
            }
        }
    }
}
