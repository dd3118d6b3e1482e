// Numbers of arbitrary precision: construction, conversions, orders and the
// text form (decimal for 32-bit integers, else a hex significand with a
// binary exponent).
#include <climits>
#include <cmath>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <typeinfo>

#include <simulation/amath.h>

#include "fsdk/context.h"
#include "fsdk/corevalues.h"
#include "parselimits.h"
#include "textinput.h"

namespace fsdk {

namespace {

// These are exactly the characters on which the Start state of parse moves on, so a new opening
// character belongs in both places.
const char* const kNumberTokens[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "+", "-"};

using simulation::MPFR;
using simulation::MPZ;

// x = m * 2^e exactly; zero gives m = 0, e = 0.
long decompose(mpz_ptr m, mpfr_srcptr x) {
    if (mpfr_zero_p(x)) {
        mpz_set_ui(m, 0);
        return 0;
    }
    return mpfr_get_z_2exp(m, x);
}

mpfr_prec_t bitLength(mpz_srcptr z) {
    const mpfr_prec_t bits = static_cast<mpfr_prec_t>(mpz_sizeinbase(z, 2));
    return bits < MPFR_PREC_MIN ? MPFR_PREC_MIN : bits;
}

char lowerAscii(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); }
bool isLetter(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

const ValueMetaData NumberValue::sMetaData = {kNumberTokens, sizeof(kNumberTokens) / sizeof(kNumberTokens[0])};

const ValueMetaData& NumberValue::getMetaData() const { return sMetaData; }

// ------------------------------------------------------------ construction

NumberValue::NumberValue(Context* ctx, bool special, mpfr_ptr number) : PureValue(ctx), mSpecial(special) {
    // The swap takes the digits over without rounding, whatever their precision. The caller is
    // left with a minimal NaN, which it still has to clear but can no longer use as the number.
    mpfr_init2(mNumber, MPFR_PREC_MIN);
    mpfr_swap(mNumber, number);
}

NumberValue::~NumberValue() { mpfr_clear(mNumber); }

Value* NumberValue::createOnHeap() {
    // The heap copy takes the number; the prototype keeps a minimal one.
    return new NumberValue(mContext, mSpecial, mNumber);
}

// The factories and parse all end here. The number moves into a stack prototype that the context
// interns, so the argument is spent on return, even when the check on ctx fails.
ValueRefBase<NumberValue> NumberValue::getImpl(bool special, mpfr_ptr number, Context* ctx) {
    NumberValue prototype(ctx, special, number);
    if (!FSDK_ASSERT(ctx)) return {};
    return ValueRefBase<NumberValue>(
        FromPtr<NumberValue>(static_cast<NumberValue*>(ctx->internValue(prototype).get_ptr())));
}

ValueRefBase<NumberValue> NumberValue::get(int value, Context* ctx) {
    MPFR number(kDefaultPrecision);
    mpfr_set_si(number, value, MPFR_RNDN);
    return getImpl(false, number, ctx);
}

ValueRefBase<NumberValue> NumberValue::get(double value, Context* ctx) {
    MPFR number(kDefaultPrecision);
    // Infinities and NaN are not stored in mNumber: the flag marks them, and the number holds 1,
    // -1 or 0 for +inf, -inf or NaN. mpfr_cmp and mpfr_sgn thus meet ordinary values, and NaN gets
    // a place in the order.
    const bool special = !std::isfinite(value);
    if (std::isnan(value))
        mpfr_set_si(number, 0, MPFR_RNDN);
    else if (std::isinf(value))
        mpfr_set_si(number, value < 0 ? -1 : 1, MPFR_RNDN);
    else
        mpfr_set_d(number, value, MPFR_RNDN);
    return getImpl(special, number, ctx);
}

ValueRefBase<NumberValue> NumberValue::get(mpz_srcptr value, Context* ctx) { return fromMPZ(value, 0, ctx); }

ValueRefBase<NumberValue> NumberValue::get(mpf_srcptr value, Context* ctx) {
    // An mpf may carry more bits than its nominal precision: widen until
    // the copy is exact.
    mpfr_prec_t precision = static_cast<mpfr_prec_t>(mpf_get_prec(value));
    if (precision < MPFR_PREC_MIN) precision = MPFR_PREC_MIN;
    MPFR number(precision);
    // mpfr_set_f returns 0 only for an exact copy. A value of 100 significant bits with a nominal
    // precision of 64 is rounded at first and fits at 128.
    while (mpfr_set_f(number, value, MPFR_RNDN) != 0) {
        precision *= 2;
        mpfr_set_prec(number, precision);
    }
    return getImpl(false, number, ctx);
}

ValueRefBase<NumberValue> NumberValue::fromInt64(std::int64_t value, int fractionBits, Context* ctx) {
    MPFR number(kDefaultPrecision);
    mpfr_set_sj(number, value, MPFR_RNDN);
    // Only the exponent changes, so no bit is lost here: 5 with 1 fraction bit becomes 2.5, and
    // with -1 it becomes 10.
    mpfr_mul_2si(number, number, -static_cast<long>(fractionBits), MPFR_RNDN);
    return getImpl(false, number, ctx);
}

ValueRefBase<NumberValue> NumberValue::fromUInt64(std::uint64_t value, int fractionBits, Context* ctx) {
    MPFR number(kDefaultPrecision);
    mpfr_set_uj(number, value, MPFR_RNDN);
    mpfr_mul_2si(number, number, -static_cast<long>(fractionBits), MPFR_RNDN);
    return getImpl(false, number, ctx);
}

ValueRefBase<NumberValue> NumberValue::fromMPZ(mpz_srcptr value, int fractionBits, Context* ctx) {
    MPFR number(bitLength(value));
    mpfr_set_z(number, value, MPFR_RNDN);
    mpfr_mul_2si(number, number, -static_cast<long>(fractionBits), MPFR_RNDN);
    return getImpl(false, number, ctx);
}

// ------------------------------------------------------------- conversions

bool NumberValue::isNegative() const { return mpfr_sgn(mNumber) < 0; }

// The flag must be tested too, since special numbers are stored as 0, 1 or -1 and would pass for
// integers.
bool NumberValue::isInteger() const { return !mSpecial && mpfr_integer_p(mNumber); }

bool NumberValue::isInt() const { return isInteger() && mpfr_fits_sint_p(mNumber, MPFR_RNDZ); }

// Cuts toward zero, so -2.75 gives -2, then clamps to the int range. mpfr_get_si itself stops at
// the limits of long, so huge numbers clamp correctly as well.
int NumberValue::toInt() const {
    const long value = mpfr_get_si(mNumber, MPFR_RNDZ);
    if (value < INT_MIN) return INT_MIN;
    if (value > INT_MAX) return INT_MAX;
    return static_cast<int>(value);
}

double NumberValue::toDouble() const {
    if (mSpecial) {
        const int sign = mpfr_sgn(mNumber);
        return sign < 0 ? -HUGE_VAL : sign > 0 ? HUGE_VAL : std::nan("");
    }
    // Rounding toward zero turns a finite number beyond the double range into the largest finite
    // double, so an infinity comes only from a special number.
    return mpfr_get_d(mNumber, MPFR_RNDZ);
}

// Gives the number times 2^scale as an integer, exactly when k >= 0. Otherwise it rounds: 2.5 at
// scale 0, taken as 5 * 2^-1, has shift 1, so no bit is dropped, 5 + 1 = 6 is halved to 3, and
// -2.5 gives -3.
void NumberValue::toScaledMPZ(mpz_ptr target, int scale) const {
    MPZ m;
    const long k = decompose(m.value, mNumber) + scale;
    if (k >= 0) {
        mpz_mul_2exp(target, m.value, static_cast<mp_bitcnt_t>(k));
        return;
    }
    // Round |m| / 2^shift half away from zero: floor((floor(2|p|) + 1) / 2).
    const unsigned long shift = static_cast<unsigned long>(-k);
    // When shift equals the bit count, a non-zero product is at least 1/2 and must go on, to be
    // rounded to 1; hence > and not >=.
    if (shift > mpz_sizeinbase(m.value, 2)) {  // |product| < 1/2
        mpz_set_ui(target, 0);
        return;
    }
    const int sign = mpz_sgn(m.value);
    mpz_abs(m.value, m.value);
    mpz_tdiv_q_2exp(m.value, m.value, shift - 1);
    mpz_add_ui(m.value, m.value, 1);
    mpz_tdiv_q_2exp(target, m.value, 1);
    if (sign < 0) mpz_neg(target, target);
}

std::int64_t NumberValue::toInt64(int scale) const {
    // The fit test and the read below work in long, which must therefore span all of int64_t.
    static_assert(sizeof(long) == sizeof(std::int64_t), "64-bit long expected");
    MPZ z;
    toScaledMPZ(z.value, scale);
    if (mpz_fits_slong_p(z.value)) return mpz_get_si(z.value);
    return mpz_sgn(z.value) < 0 ? INT64_MIN : INT64_MAX;
}

// Writes an integer t and returns s so that the number is exactly t / 2^s. With trim, 0.75 gives 3
// and 2, while 12 gives 3 and -2, a negative s standing for trailing zeros left off. A null target
// asks for s alone.
int NumberValue::toUpscaledMPZ(mpz_ptr target, bool trim) const {
    MPZ m;
    const long e = decompose(m.value, mNumber);
    // Zero must leave early, because mpz_scan1 would find no set bit in it.
    if (mpz_sgn(m.value) == 0) {
        if (target) mpz_set_ui(target, 0);
        return 0;
    }
    // s0 is the fewest fraction bits that hold the number exactly; without
    // trim the precision serves when it is enough.
    const long zeros = static_cast<long>(mpz_scan1(m.value, 0));
    const long exact = -(e + zeros);
    const long precision = static_cast<long>(mpfr_get_prec(mNumber));
    const long s = trim || exact > precision ? exact : precision;
    if (target) {
        // As s is never below exact, shift is never below -zeros, so the right shift drops zero
        // bits only and the result stays exact.
        const long shift = e + s;
        if (shift >= 0)
            mpz_mul_2exp(target, m.value, static_cast<mp_bitcnt_t>(shift));
        else
            mpz_tdiv_q_2exp(target, m.value, static_cast<mp_bitcnt_t>(-shift));
    }
    return static_cast<int>(s);
}

// Returns integer and fraction bits, whose sum is the total width. 12 trims to 3 with -2 fraction
// bits, which yields {4, -2}.
std::pair<int, int> NumberValue::getBitWidths() const {
    MPZ z;
    const int fraction = toUpscaledMPZ(z.value, true);
    std::size_t width;
    if (mpz_sgn(z.value) >= 0) {
        width = mpz_sizeinbase(z.value, 2);  // 1 for zero
    } else {
        // Two's complement needs the bits of |z| - 1 and a sign bit. For -2.5, z is -5 with 1
        // fraction bit; 4 takes 3 bits, the sign makes 4, and the result is {3, 1}.
        mpz_neg(z.value, z.value);
        mpz_sub_ui(z.value, z.value, 1);
        width = mpz_sizeinbase(z.value, 2) + 1;
    }
    return {static_cast<int>(width) - fraction, fraction};
}

// ------------------------------------------------------------------ orders

bool NumberValue::before(const Value* rhs) const {
    FSDK_ASSERT(typeid(NumberValue) == typeid(*rhs));
    const NumberValue* other = static_cast<const NumberValue*>(rhs);
    // Ordinary numbers come before special ones, which then sort by their stored sign as -inf,
    // NaN, +inf. Precision does not count in the comparison.
    if (mSpecial != other->mSpecial) return !mSpecial;
    return mpfr_cmp(mNumber, other->mNumber) < 0;
}

std::size_t NumberValue::hashValue() const {
    // Equal numbers have one sign, one exponent and the same leading limb
    // (the significand is normalised to its top bit), whatever their
    // precisions; both zeros hash alike.
    std::size_t h = mSpecial;
    if (mpfr_regular_p(mNumber)) {
        const mp_limb_t* limbs = static_cast<const mp_limb_t*>(mpfr_custom_get_significand(mNumber));
        // MPFR stores the lowest limb first, so this is the index of the leading one: with 64-bit
        // limbs, a precision of 65 gives 1. Numbers that differ only in lower limbs collide, and
        // before tells them apart.
        const std::size_t top = (mpfr_get_prec(mNumber) - 1) / GMP_NUMB_BITS;
        h = h * 31 + (mpfr_signbit(mNumber) ? 1 : 0);
        h = h * 1000003u ^ std::hash<long>()(mpfr_get_exp(mNumber));
        h = h * 1000003u ^ std::hash<mp_limb_t>()(limbs[top]);
    }
    return h;
}

bool NumberValue::deepBefore(const Value* rhs) const { return before(rhs); }

// -------------------------------------------------------------- text form

void NumberValue::print(std::ostream& os) const {
    if (mSpecial) {
        const int sign = mpfr_sgn(mNumber);
        os << (sign < 0 ? "-inf" : sign > 0 ? "+inf" : "+nan");
        return;
    }
    // Zero ends here too, so the scan for a set bit below always finds one.
    if (isInt()) {
        os << toInt();
        return;
    }
    // 0.DIGITS * 16^e: align the binary exponent to a hex digit boundary.
    MPZ m;
    long e = decompose(m.value, mNumber);
    const bool negative = mpz_sgn(m.value) < 0;
    mpz_abs(m.value, m.value);
    const mp_bitcnt_t zeros = mpz_scan1(m.value, 0);
    mpz_tdiv_q_2exp(m.value, m.value, zeros);
    e += static_cast<long>(zeros);
    // C++ gives e % 4 the sign of e, hence the + 4. For 2.5, m is 5 and e is -1: align is 3, m
    // becomes 40 and e becomes -4.
    const long align = ((e % 4) + 4) % 4;
    mpz_mul_2exp(m.value, m.value, static_cast<mp_bitcnt_t>(align));
    e -= align;
    // m is odd times at most 8, so its last hex digit is not 0.
    std::string digits(mpz_sizeinbase(m.value, 16) + 2, '\0');
    mpz_get_str(&digits[0], 16, m.value);
    digits.resize(digits.find('\0'));
    // The point goes after the first digit, so the other digits count toward the exponent. For 2.5
    // the digits are 28 and e / 4 is -1, giving 4 * (2 - 1 - 1) = 0 and the text 0x2.8p+0.
    const long exponent = 4 * (static_cast<long>(digits.size()) + e / 4 - 1);

    if (negative) os << '-';
    os << "0x" << static_cast<char>(digits[0] >= 'a' ? digits[0] - 'a' + 'A' : digits[0]);
    if (digits.size() > 1) os << '.' << digits.c_str() + 1;
    os << 'p' << (exponent < 0 ? '-' : '+') << (exponent < 0 ? -exponent : exponent);
}

// A state machine gathers sign and digits in buffer, and the conversion follows once the token has
// ended. It accepts decimal integers, the hex form that print writes, and +inf, -inf and +nan. On
// failure the stream's failure flag is set and the result is empty; characters already taken are
// not given back, except the one that stopped the scan.
ValueRefBase<Value> NumberValue::parse(Context* ctx, std::istream& is) {
    enum State { Start, Sign, Decimal, HexStart, Hex, Fraction, ExponentSign, Exponent, Word };
    // Exponent digits beyond this cannot give an acceptable number.
    constexpr long kExponentDigitLimit = 1L << 40;

    internal::skipSpace(is);
    State state = Start;
    std::string buffer;
    long fractionDigits = 0;
    long exponentSign = 1;
    long exponent = 0;
    bool exhausted = false;
    internal::CharInput in(is);
    for (;;) {
        const int raw = in.get();
        if (raw == std::char_traits<char>::eof()) {
            exhausted = true;
            break;
        }
        const char c = lowerAscii(raw);
        bool taken = true;
        switch (state) {
            case Start:
                if (c == '+' || c == '-') {
                    buffer += c;
                    state = Sign;
                } else if (isDigit(c)) {
                    buffer += c;
                    state = Decimal;
                } else {
                    taken = false;
                }
                break;
            case Sign:
                if (isDigit(c)) {
                    buffer += c;
                    state = Decimal;
                } else if (isLetter(c)) {
                    buffer += c;
                    state = Word;
                } else {
                    taken = false;
                }
                break;
            case Decimal:
                if (isDigit(c)) {
                    buffer += c;
                } else if (c == 'x' && (buffer == "0" || buffer == "-0")) {
                    // Dropping the 0 of 0x leaves an empty buffer or a lone minus, so buffer ends
                    // up as sign and hex digits, which mpz_set_str reads in base 16.
                    buffer.pop_back();
                    state = HexStart;
                } else {
                    taken = false;
                }
                break;
            case HexStart:
            case Hex:
                if (isHexDigit(c)) {
                    buffer += c;
                    state = Hex;
                } else if (c == '.') {
                    state = Fraction;
                } else if (c == 'p') {
                    state = ExponentSign;
                } else {
                    taken = false;
                }
                break;
            case Fraction:
                if (isHexDigit(c)) {
                    buffer += c;
                    ++fractionDigits;
                } else if (c == 'p') {
                    state = ExponentSign;
                } else {
                    taken = false;
                }
                break;
            case ExponentSign:
                if (c == '+' || c == '-') {
                    exponentSign = c == '-' ? -1 : 1;
                    state = Exponent;
                } else {
                    taken = false;
                }
                break;
            case Exponent:
                if (isDigit(c)) {
                    // Growth stops at the limit, so a long run of digits cannot overflow. The rest
                    // is still consumed, and the check after the scan rejects the number.
                    if (exponent < kExponentDigitLimit) exponent = exponent * 10 + (c - '0');
                } else {
                    taken = false;
                }
                break;
            case Word:
                if (isLetter(c))
                    buffer += c;
                else
                    taken = false;
                break;
        }
        if (!taken) {
            // The raw character goes back, not its lower-cased form, so the next reader sees the
            // text unchanged.
            is.putback(static_cast<char>(raw));
            break;
        }
    }

    // A token may end only in these states; a lone sign, a bare 0x or a p without its sign is a
    // failure.
    const bool scanned = state == Decimal || state == Hex || state == Fraction || state == Exponent || state == Word;
    if (!scanned) {
        is.setstate(std::ios::failbit);
        return {};
    }
    // Meeting the end of input set the failure flag although the token was complete. It is cleared
    // before the checks below, whose own failure flag has to stay.
    if (exhausted) is.clear();

    auto fail = [&is]() {
        is.setstate(std::ios::failbit);
        return ValueRefBase<Value>();
    };
    if (state == Word) {
        MPFR number(kDefaultPrecision);
        if (buffer == "+inf")
            mpfr_set_si(number, 1, MPFR_RNDN);
        else if (buffer == "-inf")
            mpfr_set_si(number, -1, MPFR_RNDN);
        else if (buffer == "+nan")
            mpfr_set_si(number, 0, MPFR_RNDN);
        else
            return fail();
        return getImpl(true, number, ctx);
    }

    // mpz_set_str takes a minus but no plus. After 0xp+1 the buffer is empty, and buffer[0] is
    // then the terminating zero character.
    if (buffer[0] == '+') buffer.erase(0, 1);
    const bool negative = !buffer.empty() && buffer[0] == '-';
    if (buffer.size() == (negative ? 1u : 0u)) return fail();  // "0x" without digits
    if (exponent >= kExponentDigitLimit) return fail();

    MPZ integer;
    mpz_set_str(integer.value, buffer.c_str(), state == Decimal ? 10 : 16);
    // Each fraction digit is worth 4 bits. For 0x2.8p+0 the integer is 40 and shift is -4, so the
    // result is 2.5.
    const long shift = exponentSign * exponent - 4 * fractionDigits;
    MPFR number(kDefaultPrecision);
    mpfr_set_z(number, integer.value, MPFR_RNDN);
    // Zero has no exponent to read, and scaling would not change it.
    if (!mpfr_zero_p(number.value)) {
        // MPFR keeps the significand in [1/2, 1), so 40 has exponent 6, and a shift of -4 makes it
        // 2. Testing the sum before scaling rejects 0x1p+9999999, while both bounds themselves are
        // allowed.
        const long binaryExponent = mpfr_get_exp(number.value) + shift;
        if (binaryExponent > internal::kMaxParsedExponent || binaryExponent < -internal::kMaxParsedExponent)
            return fail();
        mpfr_mul_2si(number, number, shift, MPFR_RNDN);
    }
    return getImpl(false, number, ctx);
}

}  // namespace fsdk
