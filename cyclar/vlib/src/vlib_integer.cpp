/*
 * Implements bit-vector arithmetic on word arrays: storage and bit access first, then the unsigned
 * operators, then the signed ones built on them. Unsigned operators work on raw words, reading a
 * shorter operand as zero-extended, and end in normalise, which clears bits above the width and
 * marks the cached hex text stale. Comparisons and carry detection rely on those cleared bits.
 * Signed operators bring operands to a common width or take magnitudes, run the unsigned operator,
 * then correct the sign or width. Value bits, unknown marks and state flags are separate data, and
 * each operator has its own rule for which operand supplies the last two.
 */
#include "cyclar/vlib_integer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Widths that would pass INT_MAX saturate instead of wrapping.
int sumWidth(int64_t w)
{
    return w > INT_MAX ? INT_MAX : static_cast<int>(w);
}

// Reading past either end yields 0, so loops can run over the longer operand and see the shorter
// one as zero-extended. Shifts also rely on this for negative indices.
uint32_t wordAt(const uint32_t* words, int count, int i)
{
    return i >= 0 && i < count ? words[i] : 0u;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and storage

VLIB_UINTEGER::VLIB_UINTEGER(unsigned value, int width) : width_(width <= 0 ? 1 : width), flags_(0)
{
    // Clearing through raw zeroes the full 8-byte field, so the unused upper half is defined when
    // the word is stored inline.
    value_.raw = 0;
    unknown_.raw = 0;
    if (heap()) {
        int n = word_count();
        value_.array = new uint32_t[n]();
        unknown_.array = new uint32_t[n]();
        value_.array[0] = value;
    } else {
        value_.word = value & topMask();
    }
}

// Copies into fresh arrays, so no storage is shared. The hex text is not copied: its pointer
// starts null and to_hex_string builds a new one for the copy on demand.
VLIB_UINTEGER::VLIB_UINTEGER(const VLIB_UINTEGER& other)
    : width_(other.width_), flags_(other.flags_ & (kStateFlags | kReserved))
{
    value_.raw = 0;
    unknown_.raw = 0;
    if (heap()) {
        int n = word_count();
        value_.array = new uint32_t[n];
        unknown_.array = new uint32_t[n];
        std::memcpy(value_.array, other.value_.array, n * sizeof(uint32_t));
        std::memcpy(unknown_.array, other.unknown_.array, n * sizeof(uint32_t));
    } else {
        value_.word = other.value_.word;
        unknown_.word = other.unknown_.word;
    }
}

// The delegated constructor allocates a zeroed result, so a right shift by the full width or more
// needs no further work. A negative n counts as 0. The width sum is taken in 64 bits and saturates
// at INT_MAX.
VLIB_UINTEGER::VLIB_UINTEGER(const VLIB_UINTEGER& source, int n, bool left)
    : VLIB_UINTEGER(0u, left ? sumWidth(int64_t(source.width_) + std::max(n, 0)) : source.width_)
{
    flags_ = source.flags_ & (kStateFlags | kReserved);
    if (n < 0)
        n = 0;
    int count = word_count();
    int srcCount = source.word_count();
    const uint32_t* sv = source.values();
    const uint32_t* su = source.unknowns();
    uint32_t* dv = values();
    uint32_t* du = unknowns();
    if (left) {
        // Each result word joins two neighbouring source words. Shifting a 40-bit value left by 36
        // gives 76 bits with ws = 1 and bs = 4, so word 2 is source word 1 << 4 joined with source
        // word 0 >> 28.
        int ws = n / 32, bs = n % 32;
        for (int i = count - 1; i >= 0; --i) {
            int j = i - ws;
            uint32_t lo = wordAt(sv, srcCount, j), lou = wordAt(su, srcCount, j);
            uint32_t prev = wordAt(sv, srcCount, j - 1), prevu = wordAt(su, srcCount, j - 1);
            // bs = 0 needs its own case because shifting a 32-bit word by 32 is undefined in C++.
            dv[i] = bs ? (lo << bs) | (prev >> (32 - bs)) : lo;
            du[i] = bs ? (lou << bs) | (prevu >> (32 - bs)) : lou;
        }
    } else if (n < width_) {
        int ws = n / 32, bs = n % 32;
        for (int i = 0; i < count; ++i) {
            int j = i + ws;
            uint32_t lo = wordAt(sv, srcCount, j), lou = wordAt(su, srcCount, j);
            uint32_t next = wordAt(sv, srcCount, j + 1), nextu = wordAt(su, srcCount, j + 1);
            dv[i] = bs ? (lo >> bs) | (next << (32 - bs)) : lo;
            du[i] = bs ? (lou >> bs) | (nextu << (32 - bs)) : lou;
        }
    }
    normalise();
}

// heap() depends on the width, so width_ must still describe the storage that was allocated when
// the arrays are released.
VLIB_UINTEGER::~VLIB_UINTEGER()
{
    if (heap()) {
        delete[] value_.array;
        delete[] unknown_.array;
    }
    delete[] hex_text_;
}

void VLIB_UINTEGER::reshape(int width)
{
    if (width <= 0)
        width = 1;
    // The old arrays are released before width_ changes, since heap() would otherwise answer for
    // the new width. Old words are lost here, so resize saves a copy first.
    if (heap()) {
        delete[] value_.array;
        delete[] unknown_.array;
    }
    width_ = width;
    value_.raw = 0;
    unknown_.raw = 0;
    if (heap()) {
        int n = word_count();
        value_.array = new uint32_t[n]();
        unknown_.array = new uint32_t[n]();
    }
    touch();
}

void VLIB_UINTEGER::normalise()
{
    // A width that is a multiple of 32 fills its top word completely and has nothing to clear.
    if (width_ % 32) {
        int top = word_count() - 1;
        values()[top] &= topMask();
        unknowns()[top] &= topMask();
    }
    touch();
}

// The destination width decides how many words are written: missing source words read as 0 and
// surplus bits are masked off. Assigning the 40-bit value 0xFF00000001 to a 33-bit one leaves
// 0x100000001.
VLIB_UINTEGER& VLIB_UINTEGER::operator=(const VLIB_UINTEGER& other)
{
    if (this == &other)
        return *this;
    int count = word_count();
    int srcCount = other.word_count();
    uint32_t* dv = values();
    uint32_t* du = unknowns();
    const uint32_t* sv = other.values();
    const uint32_t* su = other.unknowns();
    for (int i = 0; i < count; ++i) {
        dv[i] = wordAt(sv, srcCount, i);
        du[i] = wordAt(su, srcCount, i);
    }
    flags_ = (flags_ & ~(kStateFlags | kReserved)) | (other.flags_ & (kStateFlags | kReserved));
    normalise();
    return *this;
}

VLIB_UINTEGER& VLIB_UINTEGER::operator=(unsigned v)
{
    int count = word_count();
    uint32_t* dv = values();
    uint32_t* du = unknowns();
    for (int i = 0; i < count; ++i) {
        dv[i] = 0;
        du[i] = 0;
    }
    dv[0] = v;
    flags_ &= ~(kStateFlags | kReserved);
    normalise();
    return *this;
}

void VLIB_UINTEGER::resize(int width)
{
    if (width <= 0)
        width = 1;
    if (width == width_)
        return;
    // When both widths fit the inline word no storage moves. Growing exposes bits that were
    // already 0, and shrinking masks them.
    if (!heap() && width <= 32) {
        width_ = width;
        normalise();
        return;
    }
    // Crossing or staying above 32 bits reallocates, so the old value is copied out and then
    // assigned back, which truncates or zero-extends it to the new width.
    VLIB_UINTEGER old(*this);
    uint32_t keep = flags_ & (kStateFlags | kReserved);
    reshape(width);
    *this = old;
    flags_ = (flags_ & ~(kStateFlags | kReserved)) | keep;
}

// ---------------------------------------------------------------------------
// Access

unsigned VLIB_UINTEGER::bit(int pos) const
{
    if (pos < 0 || pos >= width_)
        throw "VLIB_UINTEGER::bit() called with illegal bit_position";
    return (values()[pos / 32] >> (pos % 32)) & 1u;
}

// Writing a bit makes it known. The undefined flag falls once no unknown mark remains: after
// set_undefined on a 2-bit value, the first bit written leaves the flag set and writing the other
// clears it.
void VLIB_UINTEGER::set_bit(int pos, unsigned v)
{
    if (pos < 0 || pos >= width_)
        throw "VLIB_UINTEGER::set_bit() called with illegal bit_position";
    uint32_t m = 1u << (pos % 32);
    uint32_t& w = values()[pos / 32];
    w = (v & 1u) ? (w | m) : (w & ~m);
    unknowns()[pos / 32] &= ~m;
    if (is_undefined()) {
        const uint32_t* u = unknowns();
        bool anyUnknown = false;
        for (int i = 0, n = word_count(); i < n && !anyUnknown; ++i)
            anyUnknown = u[i] != 0;
        if (!anyUnknown)
            flags_ &= ~kUndefined;
    }
    touch();
}

// A position outside the value counts as known here, whereas bit() throws for it.
bool VLIB_UINTEGER::is_unknown(int pos) const
{
    if (pos < 0 || pos >= width_)
        return false;
    return (unknowns()[pos / 32] >> (pos % 32)) & 1u;
}

unsigned VLIB_UINTEGER::get_word(int i) const
{
    return wordAt(values(), word_count(), i);
}

unsigned VLIB_UINTEGER::get_unknown_word(int i) const
{
    return wordAt(unknowns(), word_count(), i);
}

// The word is stored unmasked. A caller that writes bits above the width has to follow with
// something that normalises, such as set_unknown_word, before comparing or adding.
void VLIB_UINTEGER::set_word(int i, unsigned w)
{
    if (!heap())
        value_.word = w;
    else if (i >= 0 && i < word_count())
        value_.array[i] = w;
    touch();
}

void VLIB_UINTEGER::set_unknown_word(int i, unsigned w)
{
    if (!heap())
        unknown_.word = w;
    else if (i >= 0 && i < word_count())
        unknown_.array[i] = w;
    normalise();
}

bool VLIB_UINTEGER::is_zero() const
{
    const uint32_t* v = values();
    for (int i = 0, n = word_count(); i < n; ++i)
        if (v[i])
            return false;
    return true;
}

void VLIB_UINTEGER::set_flags(uint32_t flags)
{
    flags_ = (flags_ & ~(kStateFlags | kReserved)) | (flags & (kStateFlags | kReserved));
    touch();
}

// Marks are set a whole word at a time, so normalise has to remove those above the width
// afterwards.
void VLIB_UINTEGER::set_undefined()
{
    flags_ |= kUndefined;
    uint32_t* u = unknowns();
    for (int i = 0, n = word_count(); i < n; ++i)
        u[i] = ~0u;
    normalise();
}

// Adds just the flag; value bits and unknown marks stay as they were.
void VLIB_UINTEGER::set_z()
{
    flags_ |= kZ;
    touch();
}

bool VLIB_UINTEGER::topBit() const
{
    int pos = width_ - 1;
    return (values()[pos / 32] >> (pos % 32)) & 1u;
}

// Goes bit by bit up to a word boundary, then by whole words while they fit. From 30 at width 70
// it sets bits 30 and 31 singly, word 1 at once, then bits 64 to 69 singly, so nothing above the
// width is touched.
void VLIB_UINTEGER::fillOnesFrom(int from)
{
    uint32_t* v = values();
    for (int pos = std::max(from, 0); pos < width_;) {
        if (pos % 32 == 0 && pos + 32 <= width_) {
            v[pos / 32] = ~0u;
            pos += 32;
        } else {
            v[pos / 32] |= 1u << (pos % 32);
            ++pos;
        }
    }
    touch();
}

// The text is cached in the object and rebuilt when the stale flag is up, so each change to words
// or flags must go through touch() or normalise(). A rebuild frees the previous buffer, ending the
// life of pointers handed out earlier.
const char* VLIB_UINTEGER::to_hex_string() const
{
    if (hex_text_ && !(flags_ & kHexStale))
        return hex_text_;
    delete[] hex_text_;
    // A partial top nibble gets its own digit: 10 bits give 3 characters, so 0x2A5 reads "2A5".
    // The extra zeroed character terminates the string.
    int n = width_ / 4 + (width_ % 4 != 0);
    hex_text_ = new char[n + 1]();
    const uint32_t* v = values();
    const uint32_t* u = unknowns();
    for (int i = 0; i < n; ++i) {
        int pos = 4 * i;
        // Nibbles start at multiples of 4 and so never straddle two 32-bit words.
        uint32_t nib = (v[pos / 32] >> (pos % 32)) & 0xFu;
        uint32_t unk = (u[pos / 32] >> (pos % 32)) & 0xFu;
        char c;
        if (unk)
            c = 'X';
        else if (flags_ & kZ)
            c = 'Z';
        else if (flags_ & kL)
            c = 'L';
        else if (flags_ & kH)
            c = 'H';
        else
            c = "0123456789ABCDEF"[nib];
        hex_text_[n - 1 - i] = c;
    }
    flags_ &= ~kHexStale;
    return hex_text_;
}

// ---------------------------------------------------------------------------
// Unsigned operators

namespace {

// The wider operand: the one of larger width, the right-hand one at equal
// widths.
const VLIB_UINTEGER& wider(const VLIB_UINTEGER& a, const VLIB_UINTEGER& b)
{
    // The choice at equal widths matters, because + and ^ take their state flags from this
    // operand, and + its unknown marks too.
    return a.width() > b.width() ? a : b;
}

}  // namespace

namespace {

// Four-valued AND and OR of one word of known ones (a1, b1) and unknown
// marks (xa, xb): an unknown meets a known 0 (AND) or 1 (OR) as known.
struct AndWords {
    static uint32_t value(uint32_t a1, uint32_t b1) { return a1 & b1; }
    static uint32_t unknown(uint32_t a1, uint32_t xa, uint32_t b1, uint32_t xb) { return (xa & b1) | (xb & a1); }
};
struct OrWords {
    static uint32_t value(uint32_t a1, uint32_t b1) { return a1 | b1; }
    static uint32_t unknown(uint32_t a1, uint32_t xa, uint32_t b1, uint32_t xb) { return (xa & ~b1) | (xb & ~a1); }
};

}  // namespace

// The width of r sets the number of words computed. r may be *this, as in &= and |=, because both
// operands' words at index i are read before that index is written. State flags are left to the
// caller.
template <class Op>
void VLIB_UINTEGER::combineInto(VLIB_UINTEGER& r, const VLIB_UINTEGER& b) const
{
    int n = r.word_count(), na = word_count(), nb = b.word_count();
    const uint32_t *av = values(), *au = unknowns(), *bv = b.values(), *bu = b.unknowns();
    uint32_t *rv = r.values(), *ru = r.unknowns();
    for (int i = 0; i < n; ++i) {
        uint32_t xa = wordAt(au, na, i), xb = wordAt(bu, nb, i);
        // Value bits under an unknown mark are dropped first, so a1 and b1 hold known ones.
        uint32_t a1 = wordAt(av, na, i) & ~xa, b1 = wordAt(bv, nb, i) & ~xb;
        rv[i] = Op::value(a1, b1);
        ru[i] = Op::unknown(a1, xa, b1, xb);
    }
    r.normalise();
}

VLIB_UINTEGER VLIB_UINTEGER::operator&(const VLIB_UINTEGER& b) const
{
    VLIB_UINTEGER r(0u, std::max(width_, b.width_));
    combineInto<AndWords>(r, b);
    return r;
}

VLIB_UINTEGER VLIB_UINTEGER::operator|(const VLIB_UINTEGER& b) const
{
    VLIB_UINTEGER r(0u, std::max(width_, b.width_));
    combineInto<OrWords>(r, b);
    return r;
}

VLIB_UINTEGER VLIB_UINTEGER::operator^(const VLIB_UINTEGER& b) const
{
    const VLIB_UINTEGER& w = wider(*this, b);
    // Copying the wider operand supplies the result's width and flags, and its unknown marks where
    // the loop does not overwrite them.
    VLIB_UINTEGER r(w);
    if (is_undefined() || b.is_undefined()) {
        r.set_undefined();
        return r;
    }
    int n = r.word_count(), na = word_count(), nb = b.word_count();
    const uint32_t *av = values(), *au = unknowns(), *bv = b.values(), *bu = b.unknowns();
    uint32_t *rv = r.values(), *ru = r.unknowns();
    for (int i = 0; i < n; ++i) {
        rv[i] = wordAt(av, na, i) ^ wordAt(bv, nb, i);
        // Up to 32 bits the masks combine; wider results keep the wider's.
        if (!r.heap())
            ru[i] = wordAt(au, na, i) ^ wordAt(bu, nb, i);
    }
    r.normalise();
    return r;
}

// Inverts value bits and keeps marks and flags. Inversion also sets the spare bits of the top
// word, which normalise clears: 00101 in 5 bits becomes 11010.
VLIB_UINTEGER VLIB_UINTEGER::operator~() const
{
    VLIB_UINTEGER r(*this);
    uint32_t* rv = r.values();
    for (int i = 0, n = r.word_count(); i < n; ++i)
        rv[i] = ~rv[i];
    r.normalise();
    return r;
}

// The result is as wide as the wider operand and grows by one bit when the sum needs it. In 8
// bits, 100 + 100 = 200 stays at 8, while 200 + 100 = 300 has bit 8 set and gets width 9.
VLIB_UINTEGER VLIB_UINTEGER::operator+(const VLIB_UINTEGER& b) const
{
    const VLIB_UINTEGER& w = wider(*this, b);
    if (!heap() && !b.heap()) {
        uint64_t s = uint64_t(value_.word) + b.value_.word;
        int width = w.width_;
        if (s >> 32)
            width = 33;
        else if (width < 32 && ((s >> width) & 1u))
            ++width;
        VLIB_UINTEGER r(0u, width);
        r.flags_ = w.flags_ & (kStateFlags | kReserved);
        r.values()[0] = static_cast<uint32_t>(s);
        r.unknowns()[0] = w.unknown_.word;
        if (r.heap())
            r.values()[1] = static_cast<uint32_t>(s >> 32);
        r.normalise();
        return r;
    }
    const VLIB_UINTEGER& nw = &w == this ? b : *this;
    int n = w.word_count(), nn = nw.word_count();
    const uint32_t *wv = w.values(), *nv = nw.values();
    // The additional word holds a carry out of the top word, which the result reads when growth
    // adds a word, as from width 64 to 65.
    std::vector<uint32_t> sum(n + 1);
    uint64_t carry = 0;
    for (int i = 0; i < n; ++i) {
        uint64_t s = uint64_t(wv[i]) + wordAt(nv, nn, i) + carry;
        sum[i] = static_cast<uint32_t>(s);
        carry = s >> 32;
    }
    int width = w.width_;
    if (carry)
        width = sumWidth(int64_t(width) + 1);
    else if (width % 32 && ((sum[n - 1] >> (width % 32)) & 1u))
        width = width + 1;
    sum[n] = static_cast<uint32_t>(carry);
    VLIB_UINTEGER r(0u, width);
    r.flags_ = w.flags_ & (kStateFlags | kReserved);
    uint32_t *rv = r.values(), *ru = r.unknowns();
    const uint32_t* wu = w.unknowns();
    for (int i = 0, m = r.word_count(); i < m; ++i) {
        rv[i] = sum[i];
        ru[i] = wordAt(wu, n, i);
    }
    r.normalise();
    return r;
}

// Wraps modulo 2 to the power of the left operand's width, and keeps that operand's width, marks
// and flags. In 8 bits, 3 - 5 gives 254.
VLIB_UINTEGER VLIB_UINTEGER::operator-(const VLIB_UINTEGER& b) const
{
    VLIB_UINTEGER r(*this);
    int n = r.word_count(), nb = b.word_count();
    uint32_t* rv = r.values();
    const uint32_t* bv = b.values();
    uint32_t borrow = 0;
    for (int i = 0; i < n; ++i) {
        uint32_t sub = wordAt(bv, nb, i);
        uint32_t a = rv[i];
        rv[i] = a - sub - borrow;
        // When the words are equal, a borrow coming in is what makes this word borrow as well.
        borrow = (a < sub || (a == sub && borrow)) ? 1u : 0u;
    }
    r.normalise();
    return r;
}

// Adding the widths leaves room for the largest product: 255 * 255 = 65025 fits 16 bits. An
// undefined operand makes the whole result undefined; other states and individual unknown marks
// are not carried over.
VLIB_UINTEGER VLIB_UINTEGER::operator*(const VLIB_UINTEGER& b) const
{
    VLIB_UINTEGER r(0u, sumWidth(int64_t(width_) + b.width_));
    if (is_undefined() || b.is_undefined()) {
        r.set_undefined();
        return r;
    }
    uint32_t* rv = r.values();
    if (!heap() && !b.heap()) {
        uint64_t p = uint64_t(value_.word) * b.value_.word;
        rv[0] = static_cast<uint32_t>(p);
        if (r.heap())
            rv[1] = static_cast<uint32_t>(p >> 32);
    } else {
        int n = r.word_count(), na = word_count(), nb = b.word_count();
        const uint32_t *av = values(), *bv = b.values();
        for (int i = 0; i < na; ++i) {
            uint64_t carry = 0;
            for (int j = 0; j < nb && i + j < n; ++j) {
                // This cannot overflow: the largest product of two 32-bit words plus two more such
                // words is exactly 2^64 - 1.
                uint64_t t = uint64_t(av[i]) * bv[j] + rv[i + j] + carry;
                rv[i + j] = static_cast<uint32_t>(t);
                carry = t >> 32;
            }
            for (int k = i + nb; carry && k < n; ++k) {
                uint64_t t = uint64_t(rv[k]) + carry;
                rv[k] = static_cast<uint32_t>(t);
                carry = t >> 32;
            }
        }
    }
    r.normalise();
    return r;
}

namespace {

[[noreturn]] void throwWideDivision(const char* op)
{
    std::ostringstream s;
    s << "VLIB_UINTEGER operator " << op << " only supports division between " << 32 << " bit VLIB_UINTEGERs";
    throw s.str();
}

}  // namespace

// The quotient keeps the dividend's width, which is enough since it cannot exceed the dividend.
VLIB_UINTEGER VLIB_UINTEGER::operator/(const VLIB_UINTEGER& b) const
{
    if (heap() || b.heap())
        throwWideDivision("/");
    VLIB_UINTEGER r(0u, width_);
    if (b.value_.word == 0)
        r.set_undefined();
    else
        r = value_.word / b.value_.word;
    return r;
}

VLIB_UINTEGER VLIB_UINTEGER::operator%(const VLIB_UINTEGER& b) const
{
    if (heap() || b.heap())
        throwWideDivision("%");
    // The remainder takes the divisor's width, which suffices because it is smaller than the
    // divisor.
    VLIB_UINTEGER r(0u, b.width_);
    if (b.value_.word == 0)
        r.set_undefined();
    else
        r = value_.word % b.value_.word;
    return r;
}

VLIB_UINTEGER VLIB_UINTEGER::operator<<(int n) const
{
    return VLIB_UINTEGER(*this, n, true);
}

// Unlike >>=, this narrows the result by n bits. A 40-bit value shifted by 8 has 32 bits, and
// shifting by the width or more leaves a single 0 bit.
VLIB_UINTEGER VLIB_UINTEGER::operator>>(int n) const
{
    VLIB_UINTEGER r(*this, n, false);
    r.resize(width_ - std::max(n, 0));
    return r;
}

VLIB_UINTEGER& VLIB_UINTEGER::operator&=(const VLIB_UINTEGER& b)
{
    // The operator gives the same object back unchanged instead of combining it with itself.
    if (this == &b)
        return *this;  // unchanged, unknown bits included
    combineInto<AndWords>(*this, b);
    flags_ |= b.flags_ & kStateFlags;
    return *this;
}

VLIB_UINTEGER& VLIB_UINTEGER::operator|=(const VLIB_UINTEGER& b)
{
    if (this == &b)
        return *this;
    combineInto<OrWords>(*this, b);
    flags_ |= b.flags_ & kStateFlags;
    return *this;
}

// Unlike +, the width is fixed and the carry beyond it is dropped. Unknown marks and flags of this
// value stay, and those of b are ignored.
VLIB_UINTEGER& VLIB_UINTEGER::operator+=(const VLIB_UINTEGER& b)
{
    int n = word_count(), nb = b.word_count();
    uint32_t* av = values();
    const uint32_t* bv = b.values();
    uint64_t carry = 0;
    for (int i = 0; i < n; ++i) {
        uint64_t s = uint64_t(av[i]) + wordAt(bv, nb, i) + carry;
        av[i] = static_cast<uint32_t>(s);
        carry = s >> 32;
    }
    normalise();
    return *this;
}

VLIB_UINTEGER& VLIB_UINTEGER::operator<<=(int n)
{
    if (n <= 0)
        return *this;
    if (!heap()) {
        uint32_t m = topMask();
        // Shift counts of 32 and above are handled apart because C++ leaves them undefined for a
        // 32-bit word.
        value_.word = n >= 32 ? 0 : (value_.word << n) & m;
        unknown_.word = n >= 32 ? 0 : (unknown_.word << n) & m;
        touch();
        return *this;
    }
    VLIB_UINTEGER shifted(*this, n, true);
    *this = shifted;  // keeps this width, dropping what moved beyond it
    return *this;
}

VLIB_UINTEGER& VLIB_UINTEGER::operator>>=(int n)
{
    if (n <= 0)
        return *this;
    if (!heap()) {
        value_.word = n >= 32 ? 0 : value_.word >> n;
        unknown_.word = n >= 32 ? 0 : unknown_.word >> n;
        touch();
        return *this;
    }
    VLIB_UINTEGER shifted(*this, n, false);
    *this = shifted;
    return *this;
}

// The next word is incremented only if this one wrapped to 0. At 5 bits, 31 becomes 32 in the word
// and normalise turns it into 0.
VLIB_UINTEGER& VLIB_UINTEGER::operator++()
{
    uint32_t* v = values();
    for (int i = 0, n = word_count(); i < n; ++i)
        if (++v[i] != 0)
            break;
    normalise();
    return *this;
}

// Widths are not compared, so 5 in 8 bits equals 5 in 40 bits. The reserved bit is left out as
// well.
bool VLIB_UINTEGER::operator==(const VLIB_UINTEGER& b) const
{
    if ((flags_ & kStateFlags) != (b.flags_ & kStateFlags))
        return false;
    if (!heap() && !b.heap())
        return value_.word == b.value_.word && unknown_.word == b.unknown_.word;
    int na = word_count(), nb = b.word_count(), n = std::max(na, nb);
    const uint32_t *av = values(), *au = unknowns(), *bv = b.values(), *bu = b.unknowns();
    for (int i = 0; i < n; ++i)
        if (wordAt(av, na, i) != wordAt(bv, nb, i) || wordAt(au, na, i) != wordAt(bu, nb, i))
            return false;
    return true;
}

// Unknown marks are not consulted here, just the state flags and the value words.
bool VLIB_UINTEGER::operator==(unsigned n) const
{
    if (flags_ & kStateFlags)
        return false;
    const uint32_t* v = values();
    if (v[0] != n)
        return false;
    for (int i = 1, c = word_count(); i < c; ++i)
        if (v[i])
            return false;
    return true;
}

int VLIB_UINTEGER::compareValues(const VLIB_UINTEGER& b) const
{
    int na = word_count(), nb = b.word_count();
    const uint32_t *av = values(), *bv = b.values();
    for (int i = std::max(na, nb) - 1; i >= 0; --i) {
        uint32_t x = wordAt(av, na, i), y = wordAt(bv, nb, i);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Signed values

VLIB_SINTEGER::VLIB_SINTEGER(int value, int width) : VLIB_UINTEGER(static_cast<unsigned>(value), width)
{
    // The base constructor fills the low word alone, so a negative value needs ones from bit 32
    // up. Narrower values just lose upper bits: -3 in 5 bits is 11101.
    if (value < 0 && heap())
        fillOnesFrom(32);
    normalise();
}

VLIB_SINTEGER& VLIB_SINTEGER::operator=(const VLIB_UINTEGER& other)
{
    VLIB_UINTEGER::operator=(other);
    return *this;
}

// Truncating a non-negative value must not make it negative, so a set top bit is cleared: 12
// (00001100) stored in 4 bits would be 1100 and becomes 0100, which is 4.
VLIB_SINTEGER& VLIB_SINTEGER::operator=(const VLIB_SINTEGER& other)
{
    if (this == &other)
        return *this;
    bool negative = !other.is_non_negative();
    VLIB_UINTEGER::operator=(static_cast<const VLIB_UINTEGER&>(other));
    if (negative && width_ > other.width_)
        fillOnesFrom(other.width_);
    else if (!negative && width_ < other.width_ && topBit())
        values()[(width_ - 1) / 32] &= ~(1u << ((width_ - 1) % 32));
    normalise();
    return *this;
}

// Hides the base resize instead of overriding it. Calls qualified with VLIB_UINTEGER::
// zero-extend, and growWithTop and the mixed-sign sum depend on that. The sign is read before the
// width changes.
void VLIB_SINTEGER::resize(int width)
{
    if (width <= 0)
        width = 1;
    int old = width_;
    bool negative = !is_non_negative();
    VLIB_UINTEGER::resize(width);
    if (negative && width > old) {
        fillOnesFrom(old);
        normalise();
    }
}

// Inverts and adds one. The most negative value maps to itself, 0x80 in 8 bits, and read as
// unsigned that is the correct magnitude 128, which the sum and product below use.
void VLIB_SINTEGER::negate()
{
    uint32_t* v = values();
    int n = word_count();
    for (int i = 0; i < n; ++i)
        v[i] = ~v[i];
    normalise();
    for (int i = 0; i < n; ++i)
        if (++v[i] != 0)
            break;
    normalise();
}

VLIB_SINTEGER VLIB_SINTEGER::operator-() const
{
    VLIB_SINTEGER r(*this);
    r.negate();
    return r;
}

int VLIB_SINTEGER::to_int() const
{
    uint32_t w = low_word();
    // Ones above the width carry the sign into the int: 11101 in 5 bits becomes 0xFFFFFFFD, which
    // is -3.
    if (width_ < 32 && topBit())
        w |= ~topMask();
    return static_cast<int>(w);
}

// Subtracting in unsigned arithmetic keeps the most negative int well defined, giving 2147483648.
unsigned VLIB_SINTEGER::magnitude() const
{
    return is_non_negative() ? low_word() : 0u - static_cast<unsigned>(to_int());
}

VLIB_SINTEGER VLIB_SINTEGER::extended(int w) const
{
    VLIB_SINTEGER r(*this);
    r.resize(w);
    return r;
}

// The unsigned resize adds a 0 bit, which is then set to the wanted sign. At the saturated width
// there is no new bit to write.
void VLIB_SINTEGER::growWithTop(unsigned topValue)
{
    int old = width_;
    VLIB_UINTEGER::resize(sumWidth(int64_t(old) + 1));
    if (width_ > old)
        set_bit(old, topValue);
}

bool VLIB_SINTEGER::operator==(const VLIB_SINTEGER& b) const
{
    bool na = !is_non_negative(), nb = !b.is_non_negative();
    if (na != nb)
        return false;
    if (!na)
        return VLIB_UINTEGER::operator==(b);
    // Negative values of different widths differ in their leading ones, so both are sign-extended
    // before the words are compared.
    int w = std::max(width_, b.width_);
    return extended(w).compareValues(b.extended(w)) == 0;
}

bool VLIB_SINTEGER::operator<(const VLIB_SINTEGER& b) const
{
    bool na = !is_non_negative(), nb = !b.is_non_negative();
    if (na != nb)
        return na;
    // For equal signs and equal widths, two's-complement order is the unsigned order: -3 (11101)
    // is above -5 (11011).
    int w = std::max(width_, b.width_);
    return extended(w).compareValues(b.extended(w)) < 0;
}

// Shifts zeros in, then overwrites the vacated top n bits with the sign. In 8 bits, -20 (0xEC) by
// 2 becomes 0x3B and then 0xFB, which is -5. A negative value shifted by its width or more ends as
// -1.
VLIB_SINTEGER& VLIB_SINTEGER::operator>>=(int n)
{
    if (n <= 0)
        return *this;
    bool negative = !is_non_negative();
    if (negative && n >= width_) {
        fillOnesFrom(0);
        normalise();
        return *this;
    }
    VLIB_UINTEGER::operator>>=(n);
    if (negative) {
        fillOnesFrom(width_ - n);
        normalise();
    }
    return *this;
}

VLIB_SINTEGER VLIB_SINTEGER::operator+(const VLIB_SINTEGER& b) const
{
    int w = std::max(width_, b.width_);
    VLIB_SINTEGER ea = extended(w), eb = b.extended(w);
    // The cast selects the unsigned +, whose result may already be one bit wider than w.
    VLIB_SINTEGER r(static_cast<const VLIB_UINTEGER&>(ea) + eb);
    bool na = !is_non_negative(), nb = !b.is_non_negative(), nr = !r.is_non_negative();
    // With equal signs, a changed sign means overflow: 100 + 100 in 8 bits reads as negative, and
    // a 0 on top makes it 200 in 9 bits.
    if (na == nb) {
        if (na != nr)
            r.growWithTop(nr ? 0u : 1u);  // overflow: one more bit holds the sign
    } else {
        // Magnitudes compared as unsigned values of their own widths.
        VLIB_UINTEGER pa = na ? VLIB_UINTEGER(-*this) : VLIB_UINTEGER(*this);
        VLIB_UINTEGER pb = nb ? VLIB_UINTEGER(-b) : VLIB_UINTEGER(b);
        // The sign of a mixed sum is that of the larger magnitude. For 5 + -3 in 8 bits the words
        // give 5 + 253 = 258, 9 bits with the top one set; clearing it leaves 2. Equal magnitudes
        // count as non-negative, giving 0.
        bool positiveWins = na ? pb >= pa : pa >= pb;
        if (nr && positiveWins) {
            // The carry out of the sum became the sign: drop it.
            r.values()[(r.width_ - 1) / 32] &= ~(1u << ((r.width_ - 1) % 32));
            r.normalise();
        } else if (!nr && !positiveWins) {
            r.growWithTop(1u);
        }
    }
    return r;
}

// Operands of opposite sign are the ones that can overflow. In 8 bits, -100 - 100 gives 156 - 100
// = 56 with a clear top bit; a 1 on top makes it 56 - 256 = -200.
VLIB_SINTEGER VLIB_SINTEGER::operator-(const VLIB_SINTEGER& b) const
{
    int w = std::max(width_, b.width_);
    VLIB_SINTEGER ea = extended(w), eb = b.extended(w);
    VLIB_SINTEGER d(static_cast<const VLIB_UINTEGER&>(ea) - eb);
    bool na = !is_non_negative(), nb = !b.is_non_negative(), nd = !d.is_non_negative();
    if (na && !nb && !nd)
        d.growWithTop(1u);
    else if (!na && nb && nd)
        d.growWithTop(0u);
    return d;
}

// Multiplies magnitudes as unsigned values and negates if the signs differ. In 4 bits, -8 * 7 is 8
// * 7 = 56 in 8 bits, then 11001000, which is -56.
VLIB_SINTEGER VLIB_SINTEGER::operator*(const VLIB_SINTEGER& b) const
{
    bool na = !is_non_negative(), nb = !b.is_non_negative();
    VLIB_SINTEGER ma = na ? -*this : *this;
    VLIB_SINTEGER mb = nb ? -b : b;
    VLIB_SINTEGER r(0, sumWidth(int64_t(width_) + b.width_));
    r = static_cast<const VLIB_UINTEGER&>(ma) * mb;
    if (na != nb)
        r.negate();
    return r;
}

VLIB_SINTEGER VLIB_SINTEGER::operator/(const VLIB_SINTEGER& b) const
{
    VLIB_SINTEGER r(0, width_);
    if (b.get_word(0) == 0) {
        r.set_undefined();
        return r;
    }
    if (heap() || b.heap())
        throw "VLIB_SINTEGER operator// only supports division between 32 bit VLIB_UINTEGERs";
    // The most negative value divided by -1 has no representation in this width: -128 / -1 would
    // need 128 in 8 bits. At 32 bits the int division below would itself overflow.
    bool mostNegative = !is_non_negative() && magnitude() == 1u << (width_ - 1);
    if (mostNegative && b.to_int() == -1) {
        r.set_undefined();
        return r;
    }
    // C++ division truncates toward zero, so -7 / 2 is -3. The signed assignment then fits the
    // quotient to this value's width.
    r = VLIB_SINTEGER(to_int() / b.to_int(), 32);
    return r;
}

VLIB_SINTEGER VLIB_SINTEGER::operator%(const VLIB_SINTEGER& b) const
{
    VLIB_SINTEGER r(0, b.width_);
    if (b.get_word(0) == 0) {
        r.set_undefined();
        return r;
    }
    if (heap() || b.heap())
        throw "VLIB_SINTEGER operator% only supports division between 32 bit VLIB_SINTEGERs";
    if (uint64_t(low_word()) == (uint64_t(1) << (width_ - 1)) && b.to_int() == -1) {
        r.set_undefined();
        return r;
    }
    if ((*this / b).is_undefined()) {
        r.set_undefined();
        return r;
    }
    uint64_t g = magnitude() % b.low_word();
    // The signed range of the result's width runs from -limit to limit - 1. For a 4-bit divisor
    // limit is 8, allowing 7 above zero and 8 below.
    uint64_t limit = uint64_t(1) << (b.width_ - 1);
    if (is_non_negative() ? g > limit - 1 : g > limit) {
        r.set_undefined();
        return r;
    }
    r = VLIB_SINTEGER(to_int() % b.to_int(), b.width_);
    return r;
}

VLIB_SINTEGER VLIB_SINTEGER::operator+(const VLIB_UINTEGER& u) const
{
    int w = std::max(width_, u.width());
    VLIB_SINTEGER ea = extended(w);
    VLIB_UINTEGER eu(u);
    eu.resize(w);
    VLIB_SINTEGER r(0, sumWidth(int64_t(w) + 1));
    if (!is_non_negative()) {
        VLIB_UINTEGER mag(-ea);  // |a| fits w bits as an unsigned value
        VLIB_UINTEGER diff(eu);
        // Widening u by a bit before subtracting lets the wrapped difference carry the sign: for
        // -3 + 1 in 4 bits, 1 - 3 wraps to 11110 in 5 bits, which is -2.
        diff.resize(r.width_);
        r = diff - mag;
    } else {
        VLIB_UINTEGER sum(0u, sumWidth(int64_t(w) + 2));
        sum += ea;
        sum += eu;
        // A sum reaching bit w would land on the sign bit of r. For 7 + 12 in 4 bits, 19 is 10011,
        // which reads as -13 in 5 bits, so r grows to 6 bits; the unsigned resize keeps it
        // positive.
        if ((sum.get_word(w / 32) >> (w % 32)) & 1u)  // a + u >= 2^w
            r.VLIB_UINTEGER::resize(sum.width());
        r = sum;
    }
    // The unsigned operand alone decides unknown bits and states.
    uint32_t* ru = r.unknowns();
    // Runs after the value is assigned, since that assignment also copied marks and flags from the
    // intermediate result.
    for (int i = 0, n = r.word_count(); i < n; ++i)
        ru[i] = u.get_unknown_word(i);
    r.flags_ = (r.flags_ & ~kStateFlags) | (u.get_flags() & kStateFlags);
    r.normalise();
    return r;
}
