// Number packing, port-type predicates and bit-image text.
#include "arithgen/packing.h"

#include <cinttypes>
#include <cstdio>
#include <map>
#include <memory>

#include <unitcore/numeric.h>

#include "check.h"

namespace arithgen {

namespace {

enum class Kind { Fixed, Lib, Float, Other };

Kind kindOf(const Type* type) {
    if (dynamic_cast<const FixedPoint*>(type)) return Kind::Fixed;
    if (dynamic_cast<const FPLib*>(type)) return Kind::Lib;
    if (dynamic_cast<const FloatingPoint*>(type)) return Kind::Float;
    return Kind::Other;
}

Kind checkedKind(const PortSpec& port, const char* message) {
    const Kind kind = kindOf(port.getType());
    ARITHGEN_CHECK(kind != Kind::Other, "false", message);
    return kind;
}

}  // namespace

bool isFixedPoint(const PortSpec& port) { return checkedKind(port, "problem in isFixedPoint()") == Kind::Fixed; }
bool isFloatingPoint(const PortSpec& port) { return checkedKind(port, "problem in isFloatingPoint()") == Kind::Float; }
bool isFPLib(const PortSpec& port) { return checkedKind(port, "problem in isFPLib()") == Kind::Lib; }

const FloatingPoint* floatingFormat(const Type* type) { return dynamic_cast<const FloatingPoint*>(type); }
const FixedPoint* fixedFormat(const Type* type) { return dynamic_cast<const FixedPoint*>(type); }

const FPCValue* FPCValue::get(int wE, int wF) {
    static std::map<std::pair<int, int>, std::unique_ptr<FPCValue>> formats;
    std::unique_ptr<FPCValue>& format = formats[{wE, wF}];
    if (!format) format = std::make_unique<FPCValue>(wE, wF);
    return format.get();
}

const FloatingPoint* stimulusFormat(const Type* type) {
    if (const auto* fpc = dynamic_cast<const FPCValue*>(type)) return FloatingPoint::get(fpc->ieeeExp(), fpc->frac());
    return floatingFormat(type);
}

namespace {

enum FPCCode { kFPCNumber = 0, kFPCNaN = 1, kFPCZero = 2, kFPCInfinity = 4 };

long fpcBias(const FPCValue& type) { return (1L << (type.ieeeExp() - 1)) - 1; }

// The position of each FPC value whose exception word follows it.
std::vector<size_t> fpcPairs(const PortSpecList& ports) {
    std::vector<size_t> pairs;
    for (size_t k = 0; k + 1 < ports.size(); ++k)
        if (dynamic_cast<const FPCValue*>(ports[k].getType()) && fixedFormat(ports[k + 1].getType()))
            pairs.push_back(k);
    return pairs;
}

}  // namespace

FPCExponents fpcExponents(const FPCValue& type) {
    const long half = 1L << (type.exp() - 1);
    return {-half - fpcBias(type), half - 1 - fpcBias(type)};
}

bool isFPCExceptionWord(const PortSpecList& ports, size_t k) {
    for (size_t pair : fpcPairs(ports))
        if (pair + 1 == k) return true;
    return false;
}

simulation::MPZ packFPCValue(mpfr_srcptr value, const FPCValue& type) {
    const int e = type.exp(), wF = type.frac();
    const long bias = fpcBias(type);
    simulation::MPZ bits, field;
    long exponent = 0;
    const FPCExponents range = fpcExponents(type);
    if (mpfr_nan_p(value) || mpfr_inf_p(value)) {
        exponent = (1L << type.ieeeExp()) - 1;
        if (mpfr_nan_p(value)) mpz_setbit(bits, static_cast<mp_bitcnt_t>(wF - 1));
    } else if (mpfr_regular_p(value)) {
        exponent = static_cast<long>(mpfr_get_exp(value)) - 1 + bias;
        if (exponent - bias < range.smallest || exponent - bias > range.largest) {
            std::printf("minExp=%ld, currentExponent%ld, maxExponent=%ld \n", range.smallest, exponent - bias,
                        range.largest);
            umbrel_assert_handler("assertCondition", __FILE__, __LINE__, __func__,
                                  "packFPCValue input is out of FPC range");
        }
        // The magnitude as 1.f times 2^wF, the hidden one dropped.
        simulation::MPFR scaled(std::max<mpfr_prec_t>(mpfr_get_prec(value), 2));
        mpfr_abs(scaled, value, MPFR_RNDN);
        mpfr_mul_2si(scaled, scaled, wF - (static_cast<long>(mpfr_get_exp(value)) - 1), MPFR_RNDN);
        mpfr_get_z(bits, scaled, MPFR_RNDZ);
        mpz_clrbit(bits, static_cast<mp_bitcnt_t>(wF));
    }
    mpz_set_si(field, exponent);
    mpz_fdiv_r_2exp(field, field, static_cast<mp_bitcnt_t>(e));
    mpz_mul_2exp(field, field, static_cast<mp_bitcnt_t>(wF));
    mpz_ior(bits, bits, field);
    if (mpfr_signbit(value) && !mpfr_nan_p(value)) mpz_setbit(bits, static_cast<mp_bitcnt_t>(e + wF));
    return bits;
}

void unpackFPCValue(mpfr_ptr out, mpz_srcptr bits, const FPCValue& type) {
    const int e = type.exp(), wF = type.frac();
    simulation::MPZ fraction, field;
    mpz_fdiv_r_2exp(fraction, bits, static_cast<mp_bitcnt_t>(wF));
    mpz_fdiv_q_2exp(field, bits, static_cast<mp_bitcnt_t>(wF));
    mpz_fdiv_r_2exp(field, field, static_cast<mp_bitcnt_t>(e));
    long exponent = static_cast<long>(mpz_get_ui(field));
    if (exponent >= 1L << (e - 1)) exponent -= 1L << e;
    mpz_setbit(fraction, static_cast<mp_bitcnt_t>(wF));
    mpfr_set_z(out, fraction, MPFR_RNDN);
    mpfr_mul_2si(out, out, exponent - fpcBias(type) - wF, MPFR_RNDN);
    if (mpz_tstbit(bits, static_cast<mp_bitcnt_t>(e + wF))) mpfr_neg(out, out, MPFR_RNDN);
}

void pairFPCExceptionWords(const PortSpecList& ports, std::vector<NumValue>& values) {
    for (size_t k : fpcPairs(ports)) {
        // A value that is absent or of no interest leaves its word alone.
        const mpfr_srcptr x = values[k].mpfr();
        if (!x || values[k].dontCare == 1) continue;
        const int code = mpfr_nan_p(x)    ? kFPCNaN
                         : mpfr_zero_p(x) ? kFPCZero
                         : mpfr_inf_p(x)  ? kFPCInfinity
                                          : kFPCNumber;
        NumValue word(4);
        mpfr_set_ui(word.mpfr(), static_cast<unsigned long>(code), MPFR_RNDN);
        values[k + 1] = std::move(word);
    }
}

void applyFPCExceptionWords(const PortSpecList& ports, std::vector<NumValue>& values) {
    for (size_t k : fpcPairs(ports)) {
        const mpfr_ptr x = values[k].mpfr();
        if (!x || !values[k + 1].mpfr() || values[k + 1].dontCare == 1) continue;
        const int sign = mpfr_signbit(x) ? -1 : 1;
        switch (mpfr_get_ui(values[k + 1].mpfr(), MPFR_RNDZ)) {
            case kFPCNaN:
                mpfr_set_nan(x);
                break;
            case kFPCZero:
                mpfr_set_zero(x, sign);
                break;
            case kFPCInfinity:
                mpfr_set_inf(x, sign);
                break;
            default:
                break;
        }
    }
}

simulation::MPZ packFloatingPointToMPZ(mpfr_srcptr value, const FloatingPoint& type, const TestingOptions& options,
                                       bool exceptionBits) {
    if (const auto* fpc = dynamic_cast<const FPCValue*>(&type)) return packFPCValue(value, *fpc);
    const int wE = type.exp(), wF = type.frac();
    if (mpfr_regular_p(value)) {
        const long bias = (1L << (wE - 1)) - 1;
        const long emin = 1 - bias;
        const long elow = options.subnormals ? emin - wF : emin;
        const long e = static_cast<long>(mpfr_get_exp(value)) - 1;
        if (e < elow || e > bias) {
            std::printf("minExp=%ld, currentExponent%ld, maxExponent=%ld \n", elow, e, bias);
            umbrel_assert_handler("assertCondition", __FILE__, __LINE__, __func__,
                                  "packFloatingPointToMPZ input is out of FP range");
        }
    }
    return unitcore::packFloatingPointToMPZ(value, wE, wF, exceptionBits, options.quietNaN);
}

simulation::MPZ packFixedPointToMPZ(mpfr_srcptr value, const FixedPoint& type) {
    simulation::MPZ bits;
    if (mpfr_nan_p(value)) {
        mpfr_set_erangeflag();
        return bits;
    }
    const int w = type.width();
    simulation::MPZ low, high;  // the range of words, as signed integers
    if (type.sign()) {
        mpz_ui_pow_ui(high, 2, static_cast<unsigned long>(w - 1));
        mpz_neg(low, high);
        mpz_sub_ui(high, high, 1);
    } else {
        mpz_ui_pow_ui(high, 2, static_cast<unsigned long>(w));
        mpz_sub_ui(high, high, 1);
    }
    if (mpfr_inf_p(value)) {
        mpz_set(bits, mpfr_signbit(value) ? low : high);
    } else {
        // Exact: the scaled value keeps every bit of the input.
        simulation::MPFR scaled(std::max<mpfr_prec_t>(mpfr_get_prec(value), 2));
        mpfr_mul_2si(scaled, value, type.fraction(), MPFR_RNDN);
        mpfr_get_z(bits, scaled, MPFR_RNDZ);
        if (mpz_cmp(bits, low) < 0) mpz_set(bits, low);
        if (mpz_cmp(bits, high) > 0) mpz_set(bits, high);
    }
    if (mpz_sgn(bits.value) < 0) {
        simulation::MPZ wrap;
        mpz_ui_pow_ui(wrap, 2, static_cast<unsigned long>(w));
        mpz_add(bits, bits, wrap);
    }
    return bits;
}

void unpackFloatingPoint(mpfr_ptr out, mpz_srcptr bits, int wE, int wF, bool exceptionBits) {
    simulation::MPZ fraction, rest;
    mpz_fdiv_r_2exp(fraction, bits, static_cast<mp_bitcnt_t>(wF));
    mpz_fdiv_q_2exp(rest, bits, static_cast<mp_bitcnt_t>(wF));
    const bool negative = mpz_tstbit(rest, static_cast<mp_bitcnt_t>(wE)) != 0;
    const unsigned long code = exceptionBits ? mpz_get_ui(rest) >> (wE + 1) & 3 : 1;
    mpz_fdiv_r_2exp(rest, rest, static_cast<mp_bitcnt_t>(wE));
    const long field = static_cast<long>(mpz_get_ui(rest));
    const long allOnes = (1L << wE) - 1;
    const long bias = (1L << (wE - 1)) - 1;
    const int sign = negative ? -1 : 1;
    if (code == 3 || (!exceptionBits && field == allOnes && mpz_sgn(fraction.value) != 0)) {
        mpfr_set_nan(out);
    } else if (code == 2 || (!exceptionBits && field == allOnes)) {
        mpfr_set_inf(out, sign);
    } else if (code == 0 || (field == 0 && mpz_sgn(fraction.value) == 0)) {
        mpfr_set_zero(out, sign);
    } else {
        // A subnormal has no hidden bit and the exponent of field 1.
        if (field != 0) mpz_setbit(fraction, static_cast<mp_bitcnt_t>(wF));
        mpfr_set_z(out, fraction, MPFR_RNDN);
        mpfr_mul_2si(out, out, (field == 0 ? 1 : field) - bias - wF, MPFR_RNDN);
        if (negative) mpfr_neg(out, out, MPFR_RNDN);
    }
}

NumValue bitImageToValue(const NumValue& in, const Type* type) {
    NumValue result;
    if (const FloatingPoint* fp = floatingFormat(type)) {
        result = NumValue(fp->frac() + 1);
        if (const auto* fpc = dynamic_cast<const FPCValue*>(type))
            unpackFPCValue(result.mpfr(), in.bits, *fpc);
        else
            unpackFloatingPoint(result.mpfr(), in.bits, fp->exp(), fp->frac(),
                                dynamic_cast<const FPLib*>(type) != nullptr);
    } else if (const FixedPoint* fx = fixedFormat(type)) {
        const int w = fx->width();
        result = NumValue(w == 1 ? 2 : w);
        simulation::MPZ word;
        mpz_fdiv_r_2exp(word, in.bits, static_cast<mp_bitcnt_t>(w));
        if (fx->sign() && mpz_tstbit(word, static_cast<mp_bitcnt_t>(w - 1))) {
            simulation::MPZ wrap;
            mpz_ui_pow_ui(wrap, 2, static_cast<unsigned long>(w));
            mpz_sub(word, word, wrap);
        }
        mpfr_set_z(result.mpfr(), word, MPFR_RNDN);
        mpfr_div_2si(result.mpfr(), result.mpfr(), fx->fraction(), MPFR_RNDN);
    } else {
        return result;
    }
    result.dontCare = in.dontCare;
    return result;
}

NumValue saturateToFixedPoint(const NumValue& in, const FixedPoint& type) {
    const int w = type.width(), f = type.fraction();
    // The bounds exactly, however wide the format.
    const mpfr_prec_t p = std::max(w + 2, 100);
    simulation::MPFR low(p), high(p), ulp(p);
    mpfr_set_ui_2exp(ulp, 1, -f, MPFR_RNDN);
    mpfr_set_ui_2exp(high, 1, type.sign() ? w - f - 1 : w - f, MPFR_RNDN);
    mpfr_sub(high, high, ulp, MPFR_RNDN);
    if (type.sign())
        mpfr_set_si_2exp(low, -1, w - f - 1, MPFR_RNDN);
    else
        mpfr_set_zero(low, 1);

    NumValue result(mpfr_get_prec(in.mpfr()));
    if (mpfr_nan_p(in.mpfr()) || mpfr_greater_p(in.mpfr(), high))
        mpfr_set(result.mpfr(), high, MPFR_RNDN);
    else if (mpfr_less_p(in.mpfr(), low))
        mpfr_set(result.mpfr(), low, MPFR_RNDN);
    else
        mpfr_set(result.mpfr(), in.mpfr(), MPFR_RNDN);
    result.dontCare = in.dontCare;
    return result;
}

void smallestFloatingPoint(mpfr_ptr out, int wE, int wF, bool internal, bool subnormals) {
    mpfr_set_prec(out, wF + 1);
    const long emin = 2 - (1L << (wE - 1));
    const long e = internal ? 1 - (1L << (wE - 1)) : (subnormals ? emin - wF : emin);
    mpfr_set_ui_2exp(out, 1, e, MPFR_RNDN);
}

void largestFloatingPoint(mpfr_ptr out, int wE, int wF, bool internal) {
    mpfr_set_prec(out, wF + 1);
    mpfr_set_ui_2exp(out, 1, (1L << (wE - 1)) + (internal ? 1 : 0), MPFR_RNDN);
    mpfr_nextbelow(out);
}

std::string bitImageText(mpz_srcptr value, int width, bool dontCare) {
    std::string text(static_cast<size_t>(width), '-');
    if (dontCare) return text;
    for (int k = 0; k < width; ++k)
        text[static_cast<size_t>(width - 1 - k)] = mpz_tstbit(value, static_cast<mp_bitcnt_t>(k)) ? '1' : '0';
    return text;
}

void printWordImage(std::FILE* file, std::uint64_t value, int width, int format) {
    if (format == 1) {
        std::fprintf(file, " %08" PRIX64 " ", value);
    } else if (format == 2) {
        std::fprintf(file, " %" PRId64 " ", static_cast<std::int64_t>(value));
    } else {
        // Values from 2^width up print as all ones.
        const bool saturated = width < 64 && value >> width != 0;
        std::string digits;
        for (int k = width - 1; k >= 0; --k) digits += saturated || (k < 64 && (value >> k & 1)) ? '1' : '0';
        std::fprintf(file, " %s ", digits.c_str());
    }
}

void printBigImage(std::FILE* file, mpz_srcptr value, int width, int format, bool dontCare) {
    if (format == 0) {
        std::fprintf(file, " %s ", bitImageText(value, width, dontCare).c_str());
        return;
    }
    std::fputc(' ', file);
    mpz_out_str(file, format == 1 ? 8 : format == 2 ? 10 : 2, value);
    std::fputc(' ', file);
}

}  // namespace arithgen
