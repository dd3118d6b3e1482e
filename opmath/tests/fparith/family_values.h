// What the floating-point arithmetic tests share around their operands:
// the formats, patterns in hexadecimal, single-precision patterns of MPFR
// texts, and reference-model inputs and results written as texts.
#pragma once

#include <gmp.h>
#include <mpfr.h>

#include <initializer_list>
#include <string>
#include <vector>

#include <unitcore/generator.h>

#include "horner_check.h"
#include "support.h"

namespace optest {

inline const IeeeFormat kHalf{5, 10}, kSingle{8, 23}, kDouble{11, 52};

inline std::string hexText(mpz_srcptr v) { return "0x" + hex(v); }

// The single-precision pattern of an MPFR text ("-0", "1.5", "@Inf@"),
// subnormals kept.
inline Mpz singlePattern(const char* text) {
    Mpfr v(24);
    mpfr_set_str(v, text, 10, MPFR_RNDN);
    Mpz bits;
    packIeee(bits, v, kSingle, true);
    return bits;
}

// Reference-model inputs of the texts, at `precision` bits.
inline std::vector<NumValue> numValues(std::initializer_list<const char*> texts, mpfr_prec_t precision = 53) {
    std::vector<NumValue> in;
    for (const char* t : texts) {
        in.emplace_back(precision);
        mpfr_set_str(in.back().mpfr(), t, 10, MPFR_RNDN);
    }
    return in;
}

// Empty when v is the number of `expected`, read at v's precision, with
// its sign (any NaN for "@NaN@").
inline std::string valueMismatch(const NumValue& v, const char* expected) {
    Mpfr e(mpfr_get_prec(v.mpfr()));
    mpfr_set_str(e, expected, 10, MPFR_RNDN);
    if (mpfr_nan_p(e)) return mpfr_nan_p(v.mpfr()) ? "" : std::string("NaN expected");
    if (mpfr_nan_p(v.mpfr()) || !mpfr_equal_p(v.mpfr(), e) || mpfr_signbit(v.mpfr()) != mpfr_signbit(e))
        return std::string("expected ") + expected + ", got " + std::to_string(mpfr_get_d(v.mpfr(), MPFR_RNDN));
    return "";
}

}  // namespace optest
