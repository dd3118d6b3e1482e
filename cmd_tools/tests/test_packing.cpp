// Number packing against the host's own IEEE images, the fixed-point and
// internal-format rules, and the column encodings.
#include <mpfr.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>
#include <testsupport/ieee.h>
#include <testsupport/tempdir.h>
#include <unitcore/messages.h>

#include "arithgen/packing.h"

namespace {

using arithgen::TestingOptions;

// Checks number packing in both directions: a value is built in MPFR, packed to a bit image,
// compared with an image obtained independently, and in many cases unpacked again and compared
// with the start. The reference images come from the host's own floating-point types, from GMP
// arithmetic done here, or from tables of hand-worked constants. Options such as subnormals and
// quietNaN are passed per call in a TestingOptions, so a test changes them between calls. Images
// of at most 64 bits are compared through toU64, which keeps only the low word of the integer;
// wider ones need mpz_cmp. The later tests cover fixed point, the text columns, and the FPC
// format, whose value travels with a separate exception word.
std::uint64_t toU64(mpz_srcptr v) { return mpz_get_ui(v); }

// Bit patterns of one width: the edges of every field and edge-biased
// random ones.
std::vector<std::uint64_t> patterns(int wE, int wF) {
    // For half precision (5, 10) these are 0x7C00, 0x3FF and 0x8000. The 64-bit constants are
    // needed because the sign of binary64 is bit 63.
    const std::uint64_t expOnes = ((1ull << wE) - 1) << wF, fracOnes = (1ull << wF) - 1, sign = 1ull << (wE + wF);
    // In order: zero, negative zero, the smallest and largest subnormal, the smallest normal, the
    // largest finite number, infinity, two NaNs, and one. For half precision the last is 0x4000 -
    // 0x400 = 0x3C00.
    std::vector<std::uint64_t> p = {
        0,           sign,    1,           fracOnes,           1ull << wF,
        expOnes - 1, expOnes, expOnes | 1, expOnes | fracOnes, (1ull << (wE + wF - 1)) - (1ull << wF)};
    // n is fixed before the loop because push_back grows p; testing against p.size() would never
    // end. Entries that already carry the sign are simply repeated.
    for (size_t k = 0, n = p.size(); k < n; ++k) p.push_back(p[k] | sign);
    testsupport::IeeeSampler sampler({wE, wF}, 17);
    testsupport::Mpz drawn;
    for (int k = 0; k < 2000; ++k) {
        sampler.draw(drawn);
        p.push_back(mpz_get_ui(drawn));
    }
    return p;
}

// The host's value of an image: binary16, binary32 or binary64.
double hostValue(std::uint64_t bits, int width) {
    // Widening half or single to double is exact, so one return type serves the three formats. A
    // width other than 16 or 32 is read as binary64.
    if (width == 16) {
        _Float16 h;
        // Narrowing to an integer of the exact size first makes memcpy take the right bytes on
        // either byte order, and memcpy avoids reading the bits through a pointer of another type.
        const std::uint16_t b = static_cast<std::uint16_t>(bits);
        std::memcpy(&h, &b, 2);
        return static_cast<double>(h);
    }
    if (width == 32) {
        float f;
        const std::uint32_t b = static_cast<std::uint32_t>(bits);
        std::memcpy(&f, &b, 4);
        return static_cast<double>(f);
    }
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// Exponent and fraction widths; the sign bit is not counted, so an image has wE + wF + 1 bits.
struct Format {
    int wE, wF;
};

class HostImages : public ::testing::TestWithParam<Format> {};

TEST_P(HostImages, PackAndUnpackAsTheHost) {
    const Format f = GetParam();
    const int width = f.wE + f.wF + 1;
    const FloatingPoint* type = FloatingPoint::get(f.wE, f.wF);
    TestingOptions options;
    options.subnormals = true;
    // The shift binds tighter than the OR: exponent all ones and fraction 1, 0x7C01 for half
    // precision.
    const std::uint64_t nan = ((1ull << f.wE) - 1) << f.wF | 1;
    for (const std::uint64_t bits : patterns(f.wE, f.wF)) {
        const double host = hostValue(bits, width);
        SCOPED_TRACE(::testing::Message() << std::hex << "image 0x" << bits << " host " << host);
        simulation::MPFR value(f.wF + 1);
        mpfr_set_d(value, host, MPFR_RNDN);  // exact: the host value has wF + 1 bits
        // An MPFR NaN carries no payload, so the different NaN patterns must all pack to the one
        // image with fraction 1 and sign 0. Other patterns must come back bit for bit.
        EXPECT_EQ(std::isnan(host) ? nan : bits, toU64(arithgen::packFloatingPointToMPZ(value, *type, options, false)));

        simulation::MPZ image;
        mpz_set_ui(image, bits);
        simulation::MPFR back(f.wF + 1);
        arithgen::unpackFloatingPoint(back, image, f.wE, f.wF, false);
        if (std::isnan(host)) {
            EXPECT_TRUE(mpfr_nan_p(back));
        } else {
            EXPECT_EQ(host, mpfr_get_d(back, MPFR_RNDN));
            // Equality treats -0 and +0 as the same, so the sign needs its own check.
            EXPECT_EQ(std::signbit(host), mpfr_signbit(back) != 0);
        }
    }
    // The quiet NaN: exponent all ones and only the top fraction bit.
    options.quietNaN = true;
    simulation::MPFR qnan(8);
    mpfr_set_nan(qnan);
    // For half precision this is 0x7C00 | 0x200 = 0x7E00. The precision of qnan plays no part,
    // since a NaN has no significand.
    EXPECT_EQ(((1ull << f.wE) - 1) << f.wF | 1ull << (f.wF - 1),
              toU64(arithgen::packFloatingPointToMPZ(qnan, *type, options, false)));
}

INSTANTIATE_TEST_SUITE_P(Binary, HostImages, ::testing::Values(Format{5, 10}, Format{8, 23}, Format{11, 52}),
                         [](const auto& testInfo) {
                             // Names the instances by total width: w16, w32 and w64.
                             return "w" + std::to_string(testInfo.param.wE + testInfo.param.wF + 1);
                         });

// The internal format: two code bits above the IEEE image.
TEST(Packing, InternalFormatCodes) {
    const FPLib* lib = FPLib::get(8, 23);
    TestingOptions options;
    // The code occupies bits 33 and 32: 0 for zero, 1 for a number, 2 for infinity, 3 for NaN. The
    // low 32 bits remain the single-precision image, so negative zero is code 0 with bit 31 still
    // set.
    struct Case {
        const char* what;
        double value;
        std::uint64_t image;
    } cases[] = {
        {"zero", 0.0, 0},
        {"negative zero", -0.0, 1ull << 31},
        {"one", 1.0, 1ull << 32 | 0x3F800000},
        {"minus two", -2.0, 1ull << 32 | 0xC0000000},
        {"infinity", INFINITY, 2ull << 32 | 0x7F800000},
        {"NaN", NAN, 3ull << 32 | 0x7F800001},
    };
    for (const Case& c : cases) {
        simulation::MPFR v(24);
        mpfr_set_d(v, c.value, MPFR_RNDN);
        const simulation::MPZ image = arithgen::packFloatingPointToMPZ(v, *lib, options, true);
        EXPECT_EQ(c.image, toU64(image)) << c.what;
        NumValue in;
        // Only the bits are filled in; bitImageToValue has to derive the MPFR value from them and
        // the port type.
        mpz_set(in.bits, image);
        const NumValue back = arithgen::bitImageToValue(in, lib);
        if (std::isnan(c.value))
            EXPECT_TRUE(mpfr_nan_p(back.mpfr())) << c.what;
        else
            EXPECT_EQ(c.value, mpfr_get_d(back.mpfr(), MPFR_RNDN)) << c.what;
    }
    EXPECT_TRUE(arithgen::isFPLib(PortSpec("x", lib)));
    // An internal-format type must not also pass as an IEEE one, since the two images differ by
    // the code bits.
    EXPECT_FALSE(arithgen::isFloatingPoint(PortSpec("x", lib)));
    EXPECT_TRUE(arithgen::isFloatingPoint(PortSpec("x", FloatingPoint::get(8, 23))));
    EXPECT_TRUE(arithgen::isFixedPoint(PortSpec("x", Unsigned(3))));
}

// Beyond 64 bits: a quadruple-precision image against one assembled here
// from the value's exact significand and exponent.
TEST(Packing, ExactBeyondSixtyFourBits) {
    const int wE = 15, wF = 112;
    const FloatingPoint* type = FloatingPoint::get(wE, wF);
    TestingOptions options;
    gmp_randstate_t random;
    gmp_randinit_mt(random);
    // A fixed seed makes the 200 values the same in each run.
    gmp_randseed_ui(random, 5);
    for (int k = 0; k < 200; ++k) {
        simulation::MPFR v(wF + 1);
        mpfr_urandomb(v, random);
        // A zero has no leading one, so the normalisation below would not apply to it.
        if (mpfr_zero_p(v)) continue;
        // The factor runs from 2^-15000 at k = 0 to 2^4303 at k = 199. A nonzero draw is at least
        // 2^-113, so the products stay above 2^-16382, the smallest normal number of this format.
        mpfr_mul_2si(v, v, k * 97 % 30000 - 15000, MPFR_RNDN);
        if (k % 2) mpfr_neg(v, v, MPFR_RNDN);
        simulation::MPZ significand, expected;
        const long e = mpfr_get_z_2exp(significand, v) + wF;  // |v| = significand 2^(e - wF) after normalising
        // The integer from mpfr_get_z_2exp has the sign of v, while the image stores sign and
        // magnitude apart.
        mpz_abs(significand, significand);
        // The shift brings the leading one to bit wF, and adding it to the exponent keeps the
        // value unchanged.
        const long shift = static_cast<long>(mpz_sizeinbase(significand, 2)) - (wF + 1);
        if (shift > 0) mpz_fdiv_q_2exp(significand, significand, static_cast<mp_bitcnt_t>(shift));
        if (shift < 0) mpz_mul_2exp(significand, significand, static_cast<mp_bitcnt_t>(-shift));
        // Adds the bias 16383 to the exponent of the leading one. For v = 1 the significand 2^112
        // comes with exponent -112, so e is 0, shift is 0 and the field is 16383.
        const long exponent = e + shift + ((1L << (wE - 1)) - 1);
        // The leading one is implicit in the format; left in, it would carry into the exponent
        // field when the parts are added.
        mpz_clrbit(significand, wF);
        // The image is assembled from the top: sign, exponent, fraction. Each shift leaves zeros
        // exactly as wide as the next field, so adding works like joining the bits.
        mpz_set_ui(expected, mpfr_signbit(v) ? 1 : 0);
        mpz_mul_2exp(expected, expected, wE);
        mpz_add_ui(expected, expected, static_cast<unsigned long>(exponent));
        mpz_mul_2exp(expected, expected, wF);
        mpz_add(expected, expected, significand);
        const simulation::MPZ image = arithgen::packFloatingPointToMPZ(v, *type, options, false);
        // The image has 128 bits, so toU64 would miss its upper half.
        EXPECT_EQ(0, mpz_cmp(expected, image)) << k;
        simulation::MPFR back(wF + 1);
        arithgen::unpackFloatingPoint(back, image, wE, wF, false);
        EXPECT_TRUE(mpfr_equal_p(back, v)) << k;
    }
    gmp_randclear(random);
}

TEST(Packing, SubnormalsOnlyWhenAsked) {
    const FloatingPoint* single = FloatingPoint::get(8, 23);
    simulation::MPFR v(24);
    // 2^-130 lies below the smallest normal single, 2^-126. Counted in subnormal steps of 2^-149
    // it is 2^19, which is the whole image.
    mpfr_set_ui_2exp(v, 1, -130, MPFR_RNDN);
    TestingOptions options;
    options.subnormals = true;
    EXPECT_EQ(1ull << 19, toU64(arithgen::packFloatingPointToMPZ(v, *single, options, false)));
    options.subnormals = false;
    // The message goes to standard output before the exception arrives, so the capture has to
    // start ahead of the call.
    testing::internal::CaptureStdout();
    EXPECT_THROW(arithgen::packFloatingPointToMPZ(v, *single, options, false), FENBAException);
    EXPECT_EQ("minExp=-126, currentExponent-130, maxExponent=127 \n", testing::internal::GetCapturedStdout());
}

TEST(Packing, FixedPointImagesSaturate) {
    // w is the total width, f the number of fraction bits and s the signedness. -0.5 with f = 4
    // scales to -8, stored as 256 - 8 = 248; 200 clamps to 127 in signed 8 bits. The last row
    // shows truncation: 0.999 gives 0, not 1. A NaN gives 0.
    struct Case {
        double value;
        int w, f;
        bool s;
        std::uint64_t image;
    } cases[] = {
        {-0.5, 8, 4, true, 248},    {-0.5, 8, 4, false, 0}, {1000.0, 8, 0, false, 255}, {200.0, 8, 0, true, 127},
        {-200.0, 8, 0, true, 128},  {2.75, 8, 2, true, 11}, {-2.75, 8, 2, true, 245},   {INFINITY, 4, 0, true, 7},
        {-INFINITY, 4, 0, true, 8}, {NAN, 4, 0, false, 0},  {0.999, 4, 0, false, 0},
    };
    for (const Case& c : cases) {
        simulation::MPFR v(53);
        mpfr_set_d(v, c.value, MPFR_RNDN);
        EXPECT_EQ(c.image, toU64(arithgen::packFixedPointToMPZ(v, *FixedPoint::get(c.w, c.f, c.s))))
            << c.value << " in (" << c.w << ", " << c.f << ", " << c.s << ")";
    }
    // Exact at 100 bits: 2^99 - 1 in an unsigned 100-bit integer.
    simulation::MPFR wide(100);
    mpfr_set_ui_2exp(wide, 1, 99, MPFR_RNDN);
    mpfr_sub_ui(wide, wide, 1, MPFR_RNDN);
    simulation::MPZ expected;
    mpz_ui_pow_ui(expected, 2, 99);
    mpz_sub_ui(expected, expected, 1);
    EXPECT_EQ(0, mpz_cmp(expected, arithgen::packFixedPointToMPZ(wide, *Unsigned(100))));
}

TEST(Packing, FixedPointValuesAndRanges) {
    NumValue in;
    // 248 is -8 in signed 8 bits, and with 4 fraction bits -8 / 16 = -0.5. The don't-care mark
    // must survive the conversion.
    mpz_set_ui(in.bits, 248);
    in.dontCare = 1;
    const NumValue v = arithgen::bitImageToValue(in, FixedPoint::get(8, 4, true));
    EXPECT_EQ(-0.5, mpfr_get_d(v.mpfr(), MPFR_RNDN));
    EXPECT_EQ(1, v.dontCare);
    // With 4 fraction bits the signed range ends at 127 / 16 = 7.9375 and -8, the unsigned one at
    // 255 / 16 = 15.9375. The NaN here goes to the top of the range, unlike in
    // packFixedPointToMPZ, where the image is 0.
    struct Case {
        double value;
        bool s;
        double saturated;
    } cases[] = {{100.0, true, 7.9375},   {-100.0, true, -8.0},  {-100.0, false, 0.0}, {INFINITY, true, 7.9375},
                 {-INFINITY, true, -8.0}, {NAN, false, 15.9375}, {3.25, true, 3.25}};
    for (const Case& c : cases) {
        NumValue x(53);
        mpfr_set_d(x.mpfr(), c.value, MPFR_RNDN);
        EXPECT_EQ(c.saturated,
                  mpfr_get_d(arithgen::saturateToFixedPoint(x, *FixedPoint::get(8, 4, c.s)).mpfr(), MPFR_RNDN))
            << c.value;
    }
}

TEST(Packing, FormatExtremes) {
    // x starts with 2 bits of precision, yet FLT_MAX needs 24, so the comparisons hold only if the
    // callee sets the precision itself.
    simulation::MPFR x(2);
    arithgen::smallestFloatingPoint(x, 8, 23, false, false);
    EXPECT_EQ(std::ldexp(1.0, -126), mpfr_get_d(x, MPFR_RNDN));
    arithgen::smallestFloatingPoint(x, 8, 23, false, true);
    EXPECT_EQ(std::ldexp(1.0, -149), mpfr_get_d(x, MPFR_RNDN));
    // With this flag the exponent field 0 belongs to ordinary numbers, so the minimum is 2^(0 -
    // 127).
    arithgen::smallestFloatingPoint(x, 8, 23, true, false);
    EXPECT_EQ(std::ldexp(1.0, -127), mpfr_get_d(x, MPFR_RNDN));
    arithgen::largestFloatingPoint(x, 8, 23, false);
    EXPECT_EQ(static_cast<double>(FLT_MAX), mpfr_get_d(x, MPFR_RNDN));
    // Here field 255 counts as a number too, which raises the top exponent from 127 to 128 and
    // doubles the maximum.
    arithgen::largestFloatingPoint(x, 8, 23, true);
    EXPECT_EQ(2.0 * static_cast<double>(FLT_MAX), mpfr_get_d(x, MPFR_RNDN));
}

std::string printed(const std::function<void(std::FILE*)>& print) {
    testsupport::TempDir dir;
    std::FILE* file = std::fopen(dir.file("f").c_str(), "w");
    print(file);
    // Closing flushes the text, so it must precede the read; the directory lives until the
    // returned string has been made.
    std::fclose(file);
    return testsupport::readFile(dir.file("f"));
}

TEST(Packing, ColumnEncodings) {
    simulation::MPZ v;
    // A negative integer is shown in two's complement at the given width, here four ones.
    mpz_set_si(v, -1);
    EXPECT_EQ("1111", arithgen::bitImageText(v, 4, false));
    EXPECT_EQ("----", arithgen::bitImageText(v, 4, true));
    mpz_set_ui(v, 31);
    // The two printers differ by format: for 31, format 1 gives padded hexadecimal from the word
    // printer but octal 37 from the big one, and format 7 pads the binary text only in the word
    // printer.
    struct Case {
        int format;
        std::string word, big;
    } cases[] = {
        {0, " 00011111 ", " 00011111 "}, {1, " 0000001F ", " 37 "}, {2, " 31 ", " 31 "}, {7, " 00011111 ", " 11111 "}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.word, printed([&](std::FILE* f) { arithgen::printWordImage(f, 31, 8, c.format); })) << c.format;
        EXPECT_EQ(c.big, printed([&](std::FILE* f) { arithgen::printBigImage(f, v, 8, c.format, false); })) << c.format;
    }
    EXPECT_EQ(" 11111111 ", printed([](std::FILE* f) { arithgen::printWordImage(f, 255, 8, 0); }));
    // 300 does not fit in 4 bits and prints as the largest value, 1111; its low four bits would
    // have been 1100.
    EXPECT_EQ(" 1111 ", printed([](std::FILE* f) { arithgen::printWordImage(f, 300, 4, 0); }));
    EXPECT_EQ(" 11111111 ", printed([](std::FILE* f) { arithgen::printWordImage(f, ~0ull, 8, 0); }));
    mpz_set_ui(v, 0);
    EXPECT_EQ(" " + std::string(32, '0') + " ",
              printed([&](std::FILE* f) { arithgen::printBigImage(f, v, 32, 0, false); }));
    EXPECT_EQ(" " + std::string(32, '-') + " ",
              printed([&](std::FILE* f) { arithgen::printBigImage(f, v, 32, 0, true); }));
}

}  // namespace

namespace {

// An FPC value image of the single-precision pair (10 exponent bits, 23
// fraction bits) from its definition: (-1)^s * 1.f * 2^(e - 127), e in two's
// complement.
std::uint64_t fpcImage(bool negative, long e, std::uint64_t fraction) {
    // The sign is bit 33, the exponent bits 32 to 23. The mask turns a negative e into 10-bit
    // two's complement: -3 becomes 0x3FD.
    return (negative ? 1ull << 33 : 0) | (static_cast<std::uint64_t>(e) & 0x3FF) << 23 | fraction;
}

}  // namespace

TEST(Packing, FPCValuesKeepTheIeeeBias) {
    const arithgen::FPCValue& type = *arithgen::FPCValue::get(10, 23);
    // Inside the IEEE range a value is the host's single image with its
    // exponent zero-extended by two bits.
    for (float x : {1.0f, -1.5f, 3.1415926f, 1.17549435e-38f, -3.40282347e38f, 6.1e-5f}) {
        std::uint32_t b;
        std::memcpy(&b, &x, 4);
        simulation::MPFR v(24);
        mpfr_set_flt(v, x, MPFR_RNDN);
        // These inputs are normal singles, so the 8-bit field can be taken over as it is: 127 for
        // 1.0f.
        EXPECT_EQ(fpcImage(b >> 31, (b >> 23) & 0xFF, b & 0x7FFFFF), toU64(arithgen::packFPCValue(v, type))) << x;
    }
    // Beyond it the two extra exponent bits: down to 2^-639, up to just
    // below 2^385.
    struct Case {
        long exponent;  // of the leading one
        std::uint64_t fraction;
    };
    // The exponents -639 and 384 give e = -512 and 511, the two ends of the 10-bit signed range.
    // Case{-128, 1ull << 22} is 1.5 * 2^-128, subnormal as a single but an ordinary number here
    // with e = -1.
    for (const Case& c : {Case{-130, 0}, Case{-639, 5}, Case{200, 1}, Case{384, 0x7FFFFF}, Case{-128, 1ull << 22}}) {
        simulation::MPFR v(24), back(24);
        mpfr_set_ui(v, (1ull << 23) | c.fraction, MPFR_RNDN);
        // The integer has its leading one at bit 23, hence the 23 taken off the exponent.
        mpfr_mul_2si(v, v, c.exponent - 23, MPFR_RNDN);
        const std::uint64_t image = fpcImage(false, c.exponent + 127, c.fraction);
        EXPECT_EQ(image, toU64(arithgen::packFPCValue(v, type))) << c.exponent;
        simulation::MPZ bits;
        mpz_set_ui(bits, image);
        arithgen::unpackFPCValue(back, bits, type);
        EXPECT_TRUE(mpfr_equal_p(v, back)) << c.exponent;
    }
    simulation::MPFR huge(24);
    // 2^385 would need e = 512, one past the largest exponent, so packing must throw.
    mpfr_set_ui_2exp(huge, 1, 385, MPFR_RNDN);
    testing::internal::CaptureStdout();
    EXPECT_THROW(arithgen::packFPCValue(huge, type), FENBAException);
    testing::internal::GetCapturedStdout();
}

TEST(Packing, FPCClassesLiveInTheExceptionWord) {
    const PortSpecList ports = {PortSpec("a", arithgen::FPCValue::get(10, 23)), PortSpec("aExc", Unsigned(3))};
    // The word's codes are 0 for a number, 1 for NaN, 2 for zero and 4 for infinity. The value
    // image still keeps the sign of a zero or an infinity.
    struct Case {
        void (*make)(mpfr_ptr);
        unsigned long code;
        std::uint64_t image;
    };
    const Case cases[] = {
        {[](mpfr_ptr x) { mpfr_set_ui(x, 2, MPFR_RNDN); }, 0, fpcImage(false, 128, 0)},
        {[](mpfr_ptr x) { mpfr_set_zero(x, -1); }, 2, fpcImage(true, 0, 0)},
        {[](mpfr_ptr x) { mpfr_set_inf(x, 1); }, 4, fpcImage(false, 255, 0)},
        {[](mpfr_ptr x) { mpfr_set_inf(x, -1); }, 4, fpcImage(true, 255, 0)},
        {[](mpfr_ptr x) { mpfr_set_nan(x); }, 1, fpcImage(false, 255, 1ull << 22)},
    };
    for (const Case& c : cases) {
        std::vector<NumValue> values(2);
        values[0] = NumValue(24);
        values[1] = NumValue(4);
        c.make(values[0].mpfr());
        // Sets the second value from the class of the first, so it has to run before the word is
        // read.
        arithgen::pairFPCExceptionWords(ports, values);
        EXPECT_EQ(c.code, mpfr_get_ui(values[1].mpfr(), MPFR_RNDN)) << c.code;
        const simulation::MPZ image = arithgen::packFPCValue(values[0].mpfr(), *arithgen::FPCValue::get(10, 23));
        EXPECT_EQ(c.image, toU64(image)) << c.code;
        // Read back from the two images, the class comes from the word.
        std::vector<NumValue> read(2);
        read[0].bits = image;
        mpz_set_ui(read[1].bits, c.code);
        // Both images are decoded before the word is applied. On its own the value image of
        // infinity, e = 255, reads as the ordinary number 2^128, so only the word can restore the
        // class.
        for (size_t k = 0; k < 2; ++k) read[k] = arithgen::bitImageToValue(read[k], ports[k].getType());
        arithgen::applyFPCExceptionWords(ports, read);
        const mpfr_srcptr want = values[0].mpfr(), got = read[0].mpfr();
        // A NaN compares unequal even to itself and needs its own branch; the sign check tells -0
        // from +0.
        EXPECT_TRUE(mpfr_nan_p(want) ? mpfr_nan_p(got) != 0
                                     : mpfr_equal_p(want, got) && mpfr_signbit(want) == mpfr_signbit(got))
            << c.code;
    }
}
