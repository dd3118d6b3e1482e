// Wide integer values of the netlist simulator.
//
// VLIB_UINTEGER is an unsigned integer of 1 to 2147483647 bits with a per-bit
// unknown ('X') mask and four whole-value states (undefined, Z, L, H).
// VLIB_SINTEGER reads the same bits as a two's-complement number.
//
// The memory layout is shared with separately built model libraries, which
// read and write port values through pointers, so it must not change: 40
// bytes, no virtual functions, little-endian fields
//   0 width (int32) | 8 value | 16 unknown | 24 hex text | 32 flags.
// Up to 32 bits the value and unknown words sit inline in the low half of
// their 8-byte fields; wider values point to arrays of (width + 31) / 32
// words, least significant first. Bits at and above the width are always 0.
#pragma once

#include <cstddef>
#include <cstdint>

class VLIB_UINTEGER {
public:
    enum Flag : uint32_t {
        kUndefined = 1u << 0,
        kZ = 1u << 1,
        kL = 1u << 2,
        kH = 1u << 3,
        kHexStale = 1u << 4,
        kReserved = 1u << 5,
    };
    // The whole-value states that copies carry and comparisons consult.
    static constexpr uint32_t kStateFlags = kUndefined | kZ | kL | kH;

    // A width of 0 or below becomes 1; value is masked to the width.
    VLIB_UINTEGER(unsigned value, int width);
    VLIB_UINTEGER(const VLIB_UINTEGER& other);
    // Shift constructor: left widens by n with nothing lost; right keeps the
    // width and shifts zeros in.
    VLIB_UINTEGER(const VLIB_UINTEGER& source, int n, bool left);
    ~VLIB_UINTEGER();

    // Keeps this width: words truncated or zero-extended, state flags copied.
    VLIB_UINTEGER& operator=(const VLIB_UINTEGER& other);
    // Value := v masked to the width, all known, flags cleared.
    VLIB_UINTEGER& operator=(unsigned v);

    void resize(int width);

    int width() const { return width_; }
    int word_count() const { return wordCount(width_); }

    // Value bit at pos; throws "VLIB_UINTEGER::bit() called with illegal
    // bit_position" (as const char*) outside 0..width-1.
    unsigned bit(int pos) const;
    // Value bit pos := v, bit known; throws like bit().
    void set_bit(int pos, unsigned v);
    bool is_unknown(int pos) const;

    unsigned low_word() const { return values()[0]; }
    unsigned get_word(int i) const;
    unsigned get_unknown_word(int i) const;
    void set_word(int i, unsigned w);
    void set_unknown_word(int i, unsigned w);

    bool is_zero() const;
    bool is_undefined() const { return (flags_ & kUndefined) != 0; }
    bool is_z() const { return (flags_ & kZ) != 0; }
    // The state flags (undefined, Z, L, H) and the reserved bit.
    uint32_t get_flags() const { return flags_ & (kStateFlags | kReserved); }
    void set_flags(uint32_t flags);

    // Sets undefined and every unknown bit; the value bits stay.
    void set_undefined();
    void set_z();

    // Most significant nibble first: 'X' for a nibble with unknown bits, else
    // 'Z', 'L' or 'H' for those states, else the hex digit. The text belongs
    // to the value and stays valid until the value changes.
    const char* to_hex_string() const;

    VLIB_UINTEGER operator&(const VLIB_UINTEGER& b) const;
    VLIB_UINTEGER operator|(const VLIB_UINTEGER& b) const;
    VLIB_UINTEGER operator^(const VLIB_UINTEGER& b) const;
    VLIB_UINTEGER operator~() const;
    VLIB_UINTEGER operator+(const VLIB_UINTEGER& b) const;
    VLIB_UINTEGER operator-(const VLIB_UINTEGER& b) const;
    VLIB_UINTEGER operator*(const VLIB_UINTEGER& b) const;
    // Both operands must have at most 32 bits (throws a std::string otherwise);
    // a zero divisor gives an undefined result.
    VLIB_UINTEGER operator/(const VLIB_UINTEGER& b) const;
    VLIB_UINTEGER operator%(const VLIB_UINTEGER& b) const;
    VLIB_UINTEGER operator<<(int n) const;
    VLIB_UINTEGER operator>>(int n) const;

    VLIB_UINTEGER& operator&=(const VLIB_UINTEGER& b);
    VLIB_UINTEGER& operator|=(const VLIB_UINTEGER& b);
    VLIB_UINTEGER& operator+=(const VLIB_UINTEGER& b);
    VLIB_UINTEGER& operator<<=(int n);
    VLIB_UINTEGER& operator>>=(int n);
    VLIB_UINTEGER& operator++();

    // Value words, unknown words and the four state flags.
    bool operator==(const VLIB_UINTEGER& b) const;
    bool operator!=(const VLIB_UINTEGER& b) const { return !(*this == b); }
    // False when a state flag is set; else the value equals n.
    bool operator==(unsigned n) const;
    // Unsigned order of the value bits only.
    bool operator<(const VLIB_UINTEGER& b) const { return compareValues(b) < 0; }
    bool operator>(const VLIB_UINTEGER& b) const { return compareValues(b) > 0; }
    bool operator<=(const VLIB_UINTEGER& b) const { return compareValues(b) <= 0; }
    bool operator>=(const VLIB_UINTEGER& b) const { return compareValues(b) >= 0; }

protected:
    union Words {
        uint32_t word;  // width up to 32
        uint32_t* array;  // wider
        uint64_t raw;
    };

    static int wordCount(int width) { return width / 32 + (width % 32 != 0); }
    bool heap() const { return width_ > 32; }
    uint32_t* values() { return heap() ? value_.array : &value_.word; }
    const uint32_t* values() const { return heap() ? value_.array : &value_.word; }
    uint32_t* unknowns() { return heap() ? unknown_.array : &unknown_.word; }
    const uint32_t* unknowns() const { return heap() ? unknown_.array : &unknown_.word; }
    uint32_t topMask() const { return width_ % 32 ? (1u << (width_ % 32)) - 1 : ~0u; }

    // Clears the bits at and above the width and marks the text stale.
    void normalise();
    void touch() const { flags_ |= kHexStale; }
    // Gives the value a new width with zeroed words, keeping the flags.
    void reshape(int width);
    // Sign bit (bit width - 1).
    bool topBit() const;
    // -1, 0 or 1 by the unsigned order of the value words.
    int compareValues(const VLIB_UINTEGER& b) const;
    // Sets bits [from, width) of the value to one.
    void fillOnesFrom(int from);
    // r := this Op b word by word (four-valued AND or OR) over r's words.
    template <class Op>
    void combineInto(VLIB_UINTEGER& r, const VLIB_UINTEGER& b) const;

    int32_t width_;
    int32_t padding_ = 0;
    Words value_;
    Words unknown_;
    mutable char* hex_text_ = nullptr;
    mutable uint32_t flags_;
};

class VLIB_SINTEGER : public VLIB_UINTEGER {
public:
    // Two's complement of value over width bits.
    VLIB_SINTEGER(int value, int width);
    VLIB_SINTEGER(const VLIB_UINTEGER& other) : VLIB_UINTEGER(other) {}
    VLIB_SINTEGER(const VLIB_SINTEGER& other) : VLIB_UINTEGER(other) {}

    // Keeps this width; unsigned source zero-extended.
    VLIB_SINTEGER& operator=(const VLIB_UINTEGER& other);
    // Keeps this width; a negative source is sign-extended.
    VLIB_SINTEGER& operator=(const VLIB_SINTEGER& other);

    // New bits copy the sign.
    void resize(int width);
    void negate();
    VLIB_SINTEGER operator-() const;

    bool is_non_negative() const { return !topBit(); }
    // Meant for widths up to 32 bits.
    int to_int() const;
    unsigned magnitude() const;

    bool operator==(const VLIB_SINTEGER& b) const;
    bool operator!=(const VLIB_SINTEGER& b) const { return !(*this == b); }
    bool operator<(const VLIB_SINTEGER& b) const;
    bool operator>(const VLIB_SINTEGER& b) const { return b < *this; }
    bool operator<=(const VLIB_SINTEGER& b) const { return !(b < *this); }
    bool operator>=(const VLIB_SINTEGER& b) const { return !(*this < b); }

    // Arithmetic shift.
    VLIB_SINTEGER& operator>>=(int n);

    // Exact results: the width grows where the result needs it.
    VLIB_SINTEGER operator+(const VLIB_SINTEGER& b) const;
    VLIB_SINTEGER operator-(const VLIB_SINTEGER& b) const;
    VLIB_SINTEGER operator*(const VLIB_SINTEGER& b) const;
    // 32-bit operands only (throws const char* otherwise); undefined results
    // for a zero divisor, an overflowing quotient or an unfit remainder.
    VLIB_SINTEGER operator/(const VLIB_SINTEGER& b) const;
    VLIB_SINTEGER operator%(const VLIB_SINTEGER& b) const;
    // Exact sum of a signed and an unsigned value; the unknown mask and the
    // state flags are those of u.
    VLIB_SINTEGER operator+(const VLIB_UINTEGER& u) const;

private:
    // A copy extended to width w (no change when already that wide).
    VLIB_SINTEGER extended(int w) const;
    // Grows by one bit whose value is topValue.
    void growWithTop(unsigned topValue);
};

static_assert(sizeof(VLIB_UINTEGER) == 40, "VLIB_UINTEGER layout is shared with model libraries");
static_assert(sizeof(VLIB_SINTEGER) == 40, "VLIB_SINTEGER adds no field");
