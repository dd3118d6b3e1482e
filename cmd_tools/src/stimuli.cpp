// Stimulus generators: random, exhaustive, around multiples of pi/2,
// special values, injected and hand-picked vectors, and the region tests.
#include "arithgen/stimuli.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

#include <opmath/fixed/hw_fxp_div.h>
#include <opmath/fparith/hw_fp_dim.h>
#include <opmath/fparith/hw_fp_div.h>
#include <opmath/fparith/hw_fp_fused_addsub.h>
#include <opmath/fparith/hw_fp_inverse.h>
#include <opmath/fparith/hw_fp_inverse_sqrt.h>
#include <opmath/fparith/hw_fp_minmax.h>
#include <opmath/fparith/hw_fp_mod.h>
#include <opmath/fparith/hw_fp_rounding.h>
#include <opmath/fparith/hw_fp_sqrt.h>
#include <opmath/trig/hw_fp_arccospi.h>
#include <opmath/trig/hw_fp_arccosx.h>
#include <opmath/trig/hw_fp_arcsinpi.h>
#include <opmath/trig/hw_fp_arcsinx.h>
#include <opmath/trig/hw_fp_arctan2.h>
#include <opmath/trig/hw_fp_arctanpi.h>
#include <opmath/trig/hw_fp_arctanx.h>
#include <opmath/trig/hw_fp_cospix.h>
#include <opmath/trig/hw_fp_cosx.h>
#include <opmath/trig/hw_fp_cotpix.h>
#include <opmath/trig/hw_fp_cotx.h>
#include <opmath/trig/hw_fp_hypot.h>
#include <opmath/trig/hw_fp_sincosx.h>
#include <opmath/trig/hw_fp_sinpix.h>
#include <opmath/trig/hw_fp_sinx.h>
#include <opmath/trig/hw_fp_tanpix.h>
#include <opmath/trig/hw_fp_tanx.h>
#include <unitcore/messages.h>

#include "arithgen/errors.h"
#include "arithgen/expected.h"
#include "arithgen/packing.h"
#include "check.h"

namespace arithgen {

// Seeds GMP's Mersenne Twister, which serves the significand and fixed-point draws. Exponents,
// signs and the choice of special values come from std::rand, which this seed does not reach, so
// repeating a sequence takes both seeds.
RandomState::RandomState(unsigned long seed) {
    gmp_randinit_mt(mState);
    gmp_randseed_ui(mState, seed);
}

RandomState::~RandomState() { gmp_randclear(mState); }

namespace {

[[noreturn]] void unreachable(const char* message) {
    umbrel_assert_handler("false", __FILE__, __LINE__, __func__, message);
}

// Gives 127 for 8 exponent bits and 1023 for 11. It is also the largest exponent of a normal
// number, and 1 - bias the smallest, which the functions below build on.
long biasOf(const FloatingPoint& type) { return (1L << (type.exp() - 1)) - 1; }

// The sign choice of random and exhaustive stimuli: only one of the two
// options fixes it.
bool signIsFixed(const TestingOptions& options) { return options.positiveStimuli != options.negativeStimuli; }

NumValue inFormat(NumValue value, const Type* type, bool subnormals) {
    if (const FloatingPoint* fp = stimulusFormat(type)) return roundToFloatingPoint(value, *fp, subnormals);
    if (const FixedPoint* fx = fixedFormat(type)) return saturateToFixedPoint(value, *fx);
    return value;
}

// The fraction plus the implicit leading bit for floating point, so 24 for 23 fraction bits, and
// the width for fixed point, though at least 2. At this precision mpfr_nextabove and
// mpfr_nextbelow move a normal floating-point number to its neighbour in the format.
mpfr_prec_t precisionOf(const Type* type) {
    if (const FloatingPoint* fp = stimulusFormat(type)) return fp->frac() + 1;
    return std::max(type->width(), 2);
}

}  // namespace

// Draws the exponent first and the significand second, so that small and large magnitudes come up
// about equally often; a uniform draw over the values would land mostly in the top binades.
NumValue randomFloatingPointValue(RandomState& random, const FloatingPoint& type, const TestingOptions& options) {
    const long bias = biasOf(type);
    const int wF = type.frac();
    long lo = 1 - bias, hi = bias;
    // A given exponent range is cut to the normal exponents. Without one, subnormal support lowers
    // the bottom by the fraction width: from -126 to -149 for 8 exponent and 23 fraction bits.
    if (options.hasExpRange()) {
        lo = std::max<long>(options.expMin, 1 - bias);
        hi = std::min<long>(options.expMax, bias);
    } else if (options.subnormals) {
        lo -= wF;
    }
    // Bounds that miss the format leave hi below lo, and the remainder below could then divide by
    // zero.
    if (hi < lo)
        throw RunError("Error: the exponent range " + std::to_string(options.expMin) + " to " +
                       std::to_string(options.expMax) + " holds no exponent of the format\n");
    const long e = lo + std::rand() % (hi - lo + 1);
    // The bits left at exponent e: below the normal range each step down costs one. With 8
    // exponent and 23 fraction bits, e = -126 has 24, e = -127 has 23 and e = -149 just 1.
    const long p = e < 1 - bias ? e - (1 - bias) + wF + 1 : wF + 1;
    NumValue value(std::max<long>(p, 2));
    const mpfr_ptr x = value.mpfr();
    // At p = 1 the variable still has 2 bits, and a random 2-bit significand could need a bit
    // below the smallest subnormal; a plain 0 or 1 cannot.
    if (p == 1)
        mpfr_set_ui(x, static_cast<unsigned long>(std::rand() % 2), MPFR_RNDN);
    else
        mpfr_urandomb(x, random.state());
    // MPFR keeps significands in [1/2, 1), so exponent e + 1 puts the magnitude in [2^e, 2^(e+1)).
    // A zero has no exponent to set.
    if (!mpfr_zero_p(x)) mpfr_set_exp(x, static_cast<mpfr_exp_t>(e + 1));
    const bool negative = signIsFixed(options) ? options.negativeStimuli : std::rand() % 2 != 0;
    if (negative) mpfr_neg(x, x, MPFR_RNDN);
    const int sign = negative ? -1 : 1;
    // One draw decides among the three, so at most one applies, each at about 1 in 100. With the
    // matching option off the random number stands.
    const int r = std::rand() % 100;
    if (r == 0 && options.genZero) mpfr_set_zero(x, sign);
    if (r == 1 && options.genInf) mpfr_set_inf(x, sign);
    if (r == 2 && options.genNaN) mpfr_set_nan(x);
    return value;
}

NumValue randomFixedPointValue(RandomState& random, const FixedPoint& type, const TestingOptions& options) {
    const int w = type.width();
    simulation::MPZ n;
    if (options.hasValRange()) {
        // Both bounds are included, hence the 1: bounds 10 and 13 give a span of 4. They count
        // units of the port's last place, since the scaling by the fraction comes afterwards.
        simulation::MPZ span;
        mpz_sub(span, options.valRangeHigh, options.valRangeLow);
        mpz_add_ui(span, span, 1);
        mpz_urandomm(n, random.state(), span);
        mpz_add(n, n, options.valRangeLow);
    } else {
        mpz_urandomb(n, random.state(), static_cast<mp_bitcnt_t>(w));
    }
    // A w-bit pattern with its top bit set is negative in two's complement: for w = 8, 200 becomes
    // 200 - 256 = -56, which with 4 fraction bits is the value -3.5.
    if (type.sign() && mpz_tstbit(n, static_cast<mp_bitcnt_t>(w - 1))) {
        simulation::MPZ wrap;
        mpz_ui_pow_ui(wrap, 2, static_cast<unsigned long>(w));
        mpz_sub(n, n, wrap);
    }
    NumValue value(std::max(w + (type.sign() ? 1 : 0), 2));
    mpfr_set_z(value.mpfr(), n, MPFR_RNDN);
    mpfr_div_2si(value.mpfr(), value.mpfr(), type.fraction(), MPFR_RNDN);
    return value;
}

void generateRandomStimuli(std::vector<NumValue>& values, RandomState& random, const PortSpecList& ports,
                           const TestingOptions& options) {
    values.resize(ports.size());
    for (size_t i = 0; i < ports.size(); ++i) {
        const Type* type = ports[i].getType();
        if (const FloatingPoint* fp = stimulusFormat(type))
            values[i] = randomFloatingPointValue(random, *fp, options);
        else if (const FixedPoint* fx = fixedFormat(type))
            values[i] = randomFixedPointValue(random, *fx, options);
        else
            unreachable("Work in progress");
    }
}

namespace {

// The radix of a port in the exhaustive enumeration.
void exhaustiveRadix(mpz_ptr radix, const Type* type, const TestingOptions& options) {
    // With a value range this is the number of bit patterns from bound to bound, both included,
    // and it applies to floating-point ports too.
    if (options.hasValRange()) {
        mpz_sub(radix, options.valRangeHigh, options.valRangeLow);
        mpz_add_ui(radix, radix, 1);
    } else {
        mpz_ui_pow_ui(radix, 2, static_cast<unsigned long>(type->width()));
    }
}

std::int64_t checkedCount(mpz_srcptr count, const char* kind) {
    if (mpz_sizeinbase(count, 2) > 63)
        throw RunError(std::string("Error: the number of ") + kind + " test vectors does not fit in 64 bits\n");
    return static_cast<std::int64_t>(mpz_get_si(count));
}

}  // namespace

// Multiplies the number of values of each port in GMP integers, because the product soon passes 64
// bits: two 32-bit ports already give 2^64. An empty port list counts as one vector.
std::int64_t getExhaustiveTestCount(const PortSpecList& ports, const TestingOptions& options) {
    simulation::MPZ count, factor;
    mpz_set_ui(count, 1);
    const unsigned long signs = signIsFixed(options) ? 1 : 2;
    for (const PortSpec& port : ports) {
        const Type* type = port.getType();
        if (fixedFormat(type)) {
            exhaustiveRadix(factor, type, options);
        } else if (const FloatingPoint* fp = stimulusFormat(type)) {
            // The fraction runs free within each exponent: exponents -1 to 1 with 10 fraction bits
            // and both signs make 1024 * 3 * 2 = 6144 values.
            if (options.hasExpRange()) {
                mpz_ui_pow_ui(factor, 2, static_cast<unsigned long>(fp->frac()));
                mpz_mul_ui(factor, factor, signs * static_cast<unsigned long>(options.expMax - options.expMin + 1));
            } else if (options.hasValRange()) {
                exhaustiveRadix(factor, type, options);
            } else {
                mpz_ui_pow_ui(factor, 2, static_cast<unsigned long>(fp->frac() + fp->exp()));
                mpz_mul_ui(factor, factor, signs);
            }
        } else {
            unreachable("Code should be unreachable");
        }
        mpz_mul(count, count, factor);
    }
    return checkedCount(count, "exhaustive");
}

// Reads vectorIndex as a number with one digit per port, port 0 the lowest and so the fastest to
// vary. For two 8-bit fixed-point ports index 515 = 2 * 256 + 3 gives pattern 3 to port 0 and 2 to
// port 1. No state is kept between calls, so vectors can be made in any order.
void generateExhaustiveStimuli(std::vector<NumValue>& values, const PortSpecList& ports, const TestingOptions& options,
                               std::int64_t vectorIndex) {
    values.resize(ports.size());
    simulation::MPZ index, radix, digit;
    mpz_set_si(index, vectorIndex);
    if (options.verbosity >= 10) std::printf("Test index %lld ", static_cast<long long>(vectorIndex));
    for (size_t i = 0; i < ports.size(); ++i) {
        const Type* type = ports[i].getType();
        exhaustiveRadix(radix, type, options);
        // The quotient goes back into index for the next port. GMP lets it overwrite the dividend,
        // but quotient and remainder must be different variables.
        mpz_fdiv_qr(index, digit, index, radix);
        if (options.hasValRange()) mpz_add(digit, digit, options.valRangeLow);
        if (const FixedPoint* fx = fixedFormat(type)) {
            const int w = fx->width();
            if (fx->sign() && mpz_tstbit(digit, static_cast<mp_bitcnt_t>(w - 1))) {
                simulation::MPZ wrap;
                mpz_ui_pow_ui(wrap, 2, static_cast<unsigned long>(w));
                mpz_sub(digit, digit, wrap);
            }
            values[i] = NumValue(w + 1);
            mpfr_set_z(values[i].mpfr(), digit, MPFR_RNDN);
            mpfr_div_2si(values[i].mpfr(), values[i].mpfr(), fx->fraction(), MPFR_RNDN);
        } else if (const FloatingPoint* fp = stimulusFormat(type)) {
            const int wE = fp->exp(), wF = fp->frac();
            const long bias = biasOf(*fp);
            simulation::MPZ frac, expDigit, e;
            // Takes the digit apart from the bottom: fraction, exponent digit, sign digit. With 5
            // exponent and 10 fraction bits, 16896 = 16 * 1024 + 512 has fraction 512, exponent
            // digit 16 and sign digit 0, and gives (1024 + 512) * 2^(1 - 10) = 3.
            mpz_fdiv_r_2exp(frac, digit, static_cast<mp_bitcnt_t>(wF));
            mpz_fdiv_q_2exp(digit, digit, static_cast<mp_bitcnt_t>(wF));
            if (options.hasExpRange())
                mpz_set_si(e, options.expMax - options.expMin + 1);
            else
                mpz_ui_pow_ui(e, 2, static_cast<unsigned long>(wE));
            mpz_fdiv_qr(digit, expDigit, digit, e);
            const unsigned long signs = signIsFixed(options) ? 1 : 2;
            // With a fixed sign the divisor is 1 and the remainder 0, so the next line takes the
            // sign from the options.
            bool negative = mpz_fdiv_ui(digit, signs) != 0;
            if (signIsFixed(options)) negative = options.negativeStimuli;
            const long ed = mpz_get_si(expDigit);
            values[i] = NumValue(wF + 1);
            const mpfr_ptr x = values[i].mpfr();
            const long allOnes = (1L << wE) - 1;
            // An exponent range counts real exponents from expMin, so its digits all stand for
            // normal numbers; digit 0 is then not the encoding of zero and subnormals.
            if (options.hasExpRange() || (ed > 0 && ed < allOnes)) {
                const long exponent = options.hasExpRange() ? options.expMin + ed : ed - bias;
                mpz_setbit(frac, static_cast<mp_bitcnt_t>(wF));
                mpfr_set_z_2exp(x, frac, exponent - wF, MPFR_RNDN);
            } else if (ed == 0 && mpz_sgn(frac.value) != 0 && options.subnormals) {
                // Subnormals lack the leading bit and share the exponent of the smallest normal:
                // with 5 exponent and 10 fraction bits, fraction 1 is 2^-24.
                mpfr_set_z_2exp(x, frac, 1 - bias - wF, MPFR_RNDN);
            } else if (ed == 0) {
                // With subnormal support off the nonzero fractions arrive here too, so many
                // indexes give this same zero.
                mpfr_set_zero(x, -1);
                negative = false;  // a zero encoding gives -0 whatever the sign digit
            } else if (mpz_sgn(frac.value) != 0) {
                mpfr_set_nan(x);
            } else {
                mpfr_set_inf(x, 1);
            }
            if (negative) mpfr_neg(x, x, MPFR_RNDN);
            if (options.verbosity >= 10) std::printf("e=%ld, f=%lu", ed, mpz_get_ui(frac));
        } else {
            unreachable("Work in progress");
        }
        if (options.verbosity >= 10) mpfr_printf("x=%Re\n", values[i].mpfr());
    }
}

// Walks a window of n neighbouring values around each multiple of pi/2: m picks the multiple, k
// the place in the window. With n = 5, index 7 gives m = 1 and k = 2, the rounded value of pi
// itself, while indexes 5 and 9 lie two steps below and above it. All ports get the same point,
// each in its own precision.
void generatePiOverTwoRegionStimuli(std::vector<NumValue>& values, const PortSpecList& ports,
                                    const TestingOptions& options, std::int64_t index) {
    const std::int64_t n = std::max(options.piIntervalSize, 1);
    const std::int64_t k = index % n, m = index / n;
    values.resize(ports.size());
    for (size_t i = 0; i < ports.size(); ++i) {
        const Type* type = ports[i].getType();
        if (!stimulusFormat(type) && !fixedFormat(type)) unreachable("Code should be unreachable");
        // At 2000 bits the error of pi lies far below the last place of a port, so the product is
        // in effect rounded once, to the port's precision.
        simulation::MPFR halfPi(2000);
        mpfr_const_pi(halfPi, MPFR_RNDN);
        mpfr_div_2ui(halfPi, halfPi, 1, MPFR_RNDN);
        NumValue value(stimulusFormat(type) ? precisionOf(type) : std::max(type->width(), 2));
        mpfr_mul_si(value.mpfr(), halfPi, static_cast<long>(m + 1), MPFR_RNDN);
        // At most one of the two loops runs. For an even n the window reaches one step further
        // down than up: -2 to +1 for n = 4.
        for (std::int64_t s = 0; s < k - n / 2; ++s) mpfr_nextabove(value.mpfr());
        for (std::int64_t s = 0; s < n / 2 - k; ++s) mpfr_nextbelow(value.mpfr());
        values[i] = inFormat(std::move(value), type, false);
    }
}

namespace {

// A fixed-point port of up to this many bits takes all its patterns as
// special values (selects and narrow data); a wider one its edge patterns:
// 0, 1, 2, the top bit alone and its neighbour below, all ones and the
// pattern below.
constexpr int kAllPatternsWidth = 8;
// Has to equal the number of digits edgePattern tells apart, 0 to 6.
constexpr int kEdgePatterns = 7;

// The number of special values of input port k; 1 for the exception word of
// an FPC pair, which the value beside it sets.
long specialRadix(const PortSpecList& ports, size_t k, const TestingOptions& options) {
    const Type* type = ports[k].getType();
    // Digits 13 and 14 of specialFloatingValue are the smallest subnormals; as they come last,
    // leaving them out just shortens the digit range.
    if (stimulusFormat(type)) return options.subnormals ? 15 : 13;
    if (isFPCExceptionWord(ports, k)) return 1;
    ARITHGEN_CHECK(fixedFormat(type), "false", "Code should be unreachable");
    return type->width() <= kAllPatternsWidth ? 1L << type->width() : kEdgePatterns;
}

// The special value 1.0 (digit 7) of a floating-point port, pattern 1 of a
// fixed-point one: where a port rests while others vary.
constexpr long kBaseDigit[] = {7, 1};

// For w = 16, digits 0 to 6 give 0, 1, 2, 0x7FFF, 0x8000, 0xFFFE and 0xFFFF. A signed port reads
// the last four as its largest value, its smallest, -2 and -1.
void edgePattern(mpz_ptr pattern, long d, int w) {
    const unsigned long bits = static_cast<unsigned long>(w);
    switch (d) {
        case 0:
        case 1:
        case 2:
            mpz_set_ui(pattern, static_cast<unsigned long>(d));
            return;
        case 3:
        case 4:
            mpz_ui_pow_ui(pattern, 2, bits - 1);
            if (d == 3) mpz_sub_ui(pattern, pattern, 1);
            return;
        default:
            mpz_ui_pow_ui(pattern, 2, bits);
            mpz_sub_ui(pattern, pattern, d == 5 ? 2 : 1);
            return;
    }
}

void specialFloatingValue(mpfr_ptr x, long d, const FloatingPoint& type) {
    const int wF = type.frac();
    const long bias = biasOf(type);
    switch (d) {
        case 0:
            mpfr_set_zero(x, 1);
            break;
        case 1:
            mpfr_set_zero(x, -1);
            break;
        case 2:
            mpfr_set_d(x, 3.141592, MPFR_RNDN);
            break;
        case 3:
            mpfr_set_d(x, -3.141592, MPFR_RNDN);
            break;
        case 4:
            mpfr_set_inf(x, 1);
            break;
        case 5:
            mpfr_set_inf(x, -1);
            break;
        case 7:
            mpfr_set_si(x, 1, MPFR_RNDN);
            break;
        case 8:
            mpfr_set_si(x, -1, MPFR_RNDN);
            break;
        case 9:
            mpfr_set_ui_2exp(x, 1, bias - 5, MPFR_RNDN);
            break;
        case 10:
            mpfr_set_si_2exp(x, -1, bias - 5, MPFR_RNDN);
            break;
        case 11:
            mpfr_set_ui(x, 2, MPFR_RNDN);
            // x comes with the format's own precision, so this is the format's last value below 2:
            // 2 - 2^-23 for 23 fraction bits. Case 12 is likewise the first one above 1.
            mpfr_nextbelow(x);
            break;
        case 12:
            mpfr_set_ui(x, 1, MPFR_RNDN);
            mpfr_nextabove(x);
            break;
        case 13:
            mpfr_set_ui_2exp(x, 1, 1 - bias - wF, MPFR_RNDN);
            break;
        case 14:
            mpfr_set_si_2exp(x, -1, 1 - bias - wF, MPFR_RNDN);
            break;
        default:
            mpfr_set_nan(x);
            break;
    }
}

}  // namespace

namespace {

// The special-value vectors: every combination of the ports' special values
// while they number at most kAllCombinations; beyond, every pair of values of
// the first varying port with each other one and of each varying port with
// the next, the others at their base value, so that their number grows with
// the ports, not with their combinations.
constexpr std::int64_t kAllCombinations = std::int64_t(1) << 18;

// pairs and firsts stay empty while combinations is true. firsts rises from 0, which lets
// specialDigits find a vector's pair by binary search.
struct SpecialDesign {
    std::vector<long> radix;   // per port
    std::int64_t count = 0;    // 0 when there is nothing to combine
    bool combinations = true;  // every combination, or the pairs
    std::vector<std::pair<size_t, size_t>> pairs;
    std::vector<std::int64_t> firsts;  // the first vector of each pair
};

// Depends on ports and options alone, so the count and the vectors agree although each call builds
// the design anew.
SpecialDesign specialDesign(const PortSpecList& ports, const TestingOptions& options) {
    SpecialDesign d;
    std::vector<size_t> varying;
    // A GMP integer, since 18 floating-point ports of 13 values already pass 2^63.
    simulation::MPZ product;
    mpz_set_ui(product, 1);
    for (size_t k = 0; k < ports.size(); ++k) {
        d.radix.push_back(specialRadix(ports, k, options));
        if (d.radix.back() > 1) varying.push_back(k);
        mpz_mul_si(product, product, d.radix.back());
    }
    // Reached with no ports, or when each has a single value; count stays 0.
    if (mpz_cmp_ui(product.value, 1) == 0) return d;
    // Four floating-point ports of 15 values make 50625 combinations, which are all tried; a fifth
    // makes 759375, over the limit of 262144, and brings in the pairs.
    if (mpz_cmp_si(product.value, kAllCombinations) <= 0) {
        d.count = mpz_get_si(product.value);
        return d;
    }
    d.combinations = false;
    // At least three ports vary here, since one has at most 256 values and two make at most 65536.
    // The pair of the first two comes from this loop, so the next starts at 2. Five ports of 15
    // values give 4 + 3 pairs of 225 vectors, 1575 in all.
    for (size_t j = 1; j < varying.size(); ++j) d.pairs.emplace_back(varying[0], varying[j]);
    for (size_t j = 2; j < varying.size(); ++j) d.pairs.emplace_back(varying[j - 1], varying[j]);
    for (const auto& [a, b] : d.pairs) {
        d.firsts.push_back(d.count);
        d.count += static_cast<std::int64_t>(d.radix[a]) * d.radix[b];
    }
    return d;
}

// The digit of each port in vector `index` of the design.
std::vector<long> specialDigits(const PortSpecList& ports, const SpecialDesign& d, std::int64_t index) {
    const size_t n = ports.size();
    std::vector<long> digits(n, 0);
    if (d.combinations) {
        // The last port varies fastest, each digit in its own port's radix.
        for (size_t k = n; k-- > 0;) {
            // With radices 13 and 4, index 7 gives digit 3 to the last port and 1 to the first.
            digits[k] = static_cast<long>(index % d.radix[k]);
            index /= d.radix[k];
        }
        return digits;
    }
    for (size_t k = 0; k < n; ++k)
        digits[k] = d.radix[k] > 1 ? kBaseDigit[stimulusFormat(ports[k].getType()) ? 0 : 1] : 0;
    // Finds the last pair whose first vector is not after index. With firsts 0, 225, 450 and
    // radices of 15, index 230 is place 5 of pair 1, so port a gets digit 0 and port b digit 5. As
    // firsts begins with 0, the result cannot fall below 0 for a valid index.
    const size_t p =
        static_cast<size_t>(std::upper_bound(d.firsts.begin(), d.firsts.end(), index) - d.firsts.begin()) - 1;
    const auto [a, b] = d.pairs[p];
    const std::int64_t within = index - d.firsts[p];
    digits[a] = static_cast<long>(within / d.radix[b]);
    digits[b] = static_cast<long>(within % d.radix[b]);
    return digits;
}

}  // namespace

std::int64_t getSpecialCasesCount(const PortSpecList& ports, const TestingOptions& options) {
    return specialDesign(ports, options).count;
}

void generateSpecialCasesStimuli(std::vector<NumValue>& values, const PortSpecList& ports,
                                 const TestingOptions& options, std::int64_t vectorIndex) {
    const SpecialDesign design = specialDesign(ports, options);
    const std::vector<long> digits = specialDigits(ports, design, vectorIndex);
    values.resize(ports.size());
    for (size_t k = 0; k < ports.size(); ++k) {
        const Type* type = ports[k].getType();
        NumValue value(precisionOf(type));
        if (const FloatingPoint* fp = stimulusFormat(type)) {
            specialFloatingValue(value.mpfr(), digits[k], *fp);
        } else {
            const FixedPoint* fx = fixedFormat(type);
            const int w = fx->width();
            simulation::MPZ pattern, half;
            if (w <= kAllPatternsWidth)
                mpz_set_si(pattern, digits[k]);
            else
                edgePattern(pattern, digits[k], w);
            // Patterns from half upward are the negative ones of a signed type, so 2 * half = 2^w
            // is taken off: for w = 8, 255 becomes -1 and 128 becomes -128.
            mpz_ui_pow_ui(half, 2, static_cast<unsigned long>(w - 1));
            if (fx->sign() && mpz_cmp(pattern, half) >= 0) mpz_submul_ui(pattern, half, 2);
            mpfr_set_z(value.mpfr(), pattern, MPFR_RNDN);
            mpfr_div_2si(value.mpfr(), value.mpfr(), fx->fraction(), MPFR_RNDN);
        }
        // Formats too narrow for a value of the table get its nearest one.
        values[k] = inFormat(std::move(value), type, options.subnormals);
    }
}

// Gives the same vector at each call. Too few values are an error; surplus ones are ignored.
void generateInjectedStimuli(std::vector<NumValue>& values, const PortSpecList& ports, const TestingOptions& options) {
    if (options.injectedVector.size() < ports.size())
        throw RunError("Error: -injectTestVector gives " + std::to_string(options.injectedVector.size()) +
                       " values for " + std::to_string(ports.size()) + " input ports\n");
    values.resize(ports.size());
    for (size_t i = 0; i < ports.size(); ++i) {
        const Type* type = ports[i].getType();
        if (!stimulusFormat(type) && !fixedFormat(type)) unreachable("Code should be unreachable");
        NumValue value(stimulusFormat(type) ? precisionOf(type) : type->width() + 1);
        mpfr_set(value.mpfr(), *options.injectedVector[i], MPFR_RNDN);
        values[i] = inFormat(std::move(value), type, options.subnormals);
    }
}

namespace {

// count is the number of vectors, not the size of values: the values are a pool that
// generateHandTestStimuli goes round in.
struct HandTable {
    std::int64_t count;
    std::vector<double> values;
};

// The hand-picked vectors of the generator classes: their number and the
// values that vector i gives port p in turn (poles, range limits, exact
// multiples). Built once per process.
const std::map<int, HandTable>& handTables() {
    static const std::map<int, HandTable> tables = [] {
        const std::vector<double> general = {3.1415,
                                             -3.4028235e38,
                                             1.0,
                                             -1.0,
                                             2.0,
                                             -2.0,
                                             0.5,
                                             -0.5,
                                             29.9,
                                             0.00048828125,
                                             0.49,
                                             1063.0,
                                             -60.996952,
                                             -182.212373908208,
                                             7.2903e-21,
                                             5.1494e24,
                                             1.4044477616111843e306};
        const std::vector<double> unitRange = {0.5, -0.5, 1.0, -1.0, 0.49, 0.00048828125, 1e-5, -0.99999, 0.0};
        const std::vector<double> angles = {3.1415,
                                            -3.1415,
                                            1.5707963267948966,
                                            -1.5707963267948966,
                                            4.71238898,
                                            6.2831853,
                                            29.9,
                                            -60.996952,
                                            1063.0,
                                            -182.212373908208,
                                            0.00048828125,
                                            7.2903e-21,
                                            0.5,
                                            -0.5,
                                            2.0,
                                            1.0e10,
                                            -3.4028235e38,
                                            5.1494e24};
        const std::vector<double> halves = {0.5, -0.5, 0.25, 1.5, -1.25, 2.0, 0.0, -0.0, 1.0, -1.0, 0.75, 1e-5};
        std::map<int, HandTable> t;
        t[DMFloatSqrt::getClassId()] = {1, {2.0}};
        t[DMFloatInverse::getClassId()] = {36, general};
        t[DMFloatInverseSqrt::getClassId()] = {1, {4.0}};
        t[DMFloatRint::getClassId()] = {3, {2.5, -2.5, 0.5}};
        t[DMFloatArcSinX::getClassId()] = {3, unitRange};
        t[DMFloatArcCosX::getClassId()] = {3, unitRange};
        t[DMFloatArcTanX::getClassId()] = {3, {1.0, -1.0, 5.1494e24}};
        t[DMFloatSinX::getClassId()] = {36, angles};
        t[DMFloatCosX::getClassId()] = {36, angles};
        t[DMFloatSinCosX::getClassId()] = {36, angles};
        t[DMFloatTanX::getClassId()] = {36, angles};
        t[DMFloatCotX::getClassId()] = {1, {1.5707963267948966}};
        t[DMFloatTanPiX::getClassId()] = {1, {0.25}};
        t[DMFloatCotPiX::getClassId()] = {36, halves};
        t[DMFloatArcSinPi::getClassId()] = {3, unitRange};
        t[DMFloatArcCosPi::getClassId()] = {3, unitRange};
        t[DMFloatArcTanPi::getClassId()] = {1, {1.0}};
        t[DMFloatArcTan2::getClassId()] = {18, general};
        t[DMFloatHypot::getClassId()] = {6, general};
        t[DMFloatSinPiX::getClassId()] = {12, halves};
        t[DMFloatCosPiX::getClassId()] = {12, halves};
        t[DMFloatDim::getClassId()] = {1, {1.0, 2.0}};
        t[DMFloatMinMax::getClassId()] = {10, general};
        t[DMFloatMod::getClassId()] = {5,
                                       {29.9, 3.1415, -60.996952, 2.0, 1063.0, -0.5, 7.2903e-21, 1.0, 5.1494e24, 3.0}};
        t[DMFloatDiv::getClassId()] = {9, general};
        t[DMFloatFusedAddSub::getClassId()] = {9, general};
        t[DMFxPDiv::getClassId()] = {1, {1.0, 3.0}};
        return t;
    }();
    return tables;
}

// Kind codes of the units with hand-picked vectors of their own.
std::int64_t unitHandCount(int kind) {
    // These kinds have no HandTable, so generateHandTestStimuli fills their vectors from
    // kUnitValues.
    switch (kind) {
        case 60:
            return 6;
        case 61:
            return 1;
        case 70:
            return 5;
        default:
            return 0;
    }
}

// Null when the unit is no CMathFunc, is of another kind than FU_MATHFUNC, or its generator class
// has no row. Otherwise the pointer leads into the static map and stays valid.
const HandTable* handTableOf(const CFuncUnitCleanInterface& unit) {
    const auto* math = dynamic_cast<const CMathFunc*>(&unit);
    if (!math || unit.m_fuType != FU_MATHFUNC) return nullptr;
    const auto found = handTables().find(math->getDecompose()->getTypeId());
    return found == handTables().end() ? nullptr : &found->second;
}

}  // namespace

std::int64_t getHandTestCount(const CFuncUnitCleanInterface& unit) {
    if (unit.m_fuType != FU_MATHFUNC) return unitHandCount(unit.m_fuType);
    const HandTable* table = handTableOf(unit);
    return table ? table->count : 0;
}

void generateHandTestStimuli(std::vector<NumValue>& values, const PortSpecList& ports, std::int64_t index,
                             const CFuncUnitCleanInterface& unit) {
    static const std::vector<double> kUnitValues = {1.0, 2.0, 0.5, -1.0, 3.1415, -0.5, 29.9, -2.0, 1063.0, 0.49};
    const HandTable* table = handTableOf(unit);
    const std::vector<double>& pool = table ? table->values : kUnitValues;
    values.resize(ports.size());
    for (size_t p = 0; p < ports.size(); ++p) {
        const Type* type = ports[p].getType();
        if (!stimulusFormat(type) && !fixedFormat(type)) unreachable("Code should be unreachable");
        NumValue value(precisionOf(type));
        // Goes through the pool port by port, vector by vector, and wraps at its end. With three
        // ports and the ten kUnitValues, vector 3 takes places 9, 0 and 1: 0.49, 1 and 2.
        mpfr_set_d(value.mpfr(), pool[(static_cast<size_t>(index) * ports.size() + p) % pool.size()], MPFR_RNDN);
        values[p] = inFormat(std::move(value), type, false);
    }
}

namespace {

// A value of input 0's precision.
NumValue valueOf(const FloatingPoint& type) { return NumValue(type.frac() + 1); }

// The region tests build both operands in the format of port 0, so that port must be floating
// point and a second one must exist.
const FloatingPoint& firstFormat(const PortSpecList& ports) {
    const FloatingPoint* fp = ports.empty() ? nullptr : stimulusFormat(ports[0].getType());
    ARITHGEN_CHECK(fp && ports.size() >= 2, "false", "Code should be unreachable");
    return *fp;
}

// Converts copies, so the calling loops can step on from their own a and b. Ports beyond the
// second get no value.
void emit(const RegionSink& sink, const PortSpecList& ports, const NumValue& a, const NumValue& b) {
    std::vector<NumValue> values;
    values.push_back(inFormat(a, ports[0].getType(), false));
    values.push_back(inFormat(b, ports[1].getType(), false));
    sink.vector(values);
}

}  // namespace

// Aims at sums close to zero: y starts at -x and moves away one neighbour at a time, up in the
// first pass and down in the second. A round makes 1000 vectors; a testCount under 10 makes no
// rounds.
void cancellationVectors(RandomState& random, const PortSpecList& ports, const TestingOptions& options,
                         const RegionSink& sink) {
    const FloatingPoint& type = firstFormat(ports);
    for (int round = 0; round < options.testCount / 10; ++round) {
        sink.round();
        const NumValue x = randomFloatingPointValue(random, type, options);
        for (int pass = 0; pass < 2; ++pass) {
            NumValue y = x;
            mpfr_neg(y.mpfr(), y.mpfr(), MPFR_RNDN);
            for (int v = 0; v < 500; ++v) {
                if (v > 0) pass == 0 ? mpfr_nextabove(y.mpfr()) : mpfr_nextbelow(y.mpfr());
                emit(sink, ports, x, y);
            }
        }
    }
}

// Sums that straddle the largest finite value. u is the gap just below it, a = largest - r * u,
// and b runs from (r + 1) * u down to 2 * u. For r = 3 the sums are largest + u, largest and
// largest - u, so the first vector of a round is the one that passes the range. With r = 0 a round
// has no vectors.
void nearInfinityVectors(const PortSpecList& ports, const TestingOptions& options, const RegionSink& sink) {
    const FloatingPoint& type = firstFormat(ports);
    for (int round = 0; round < options.testCount / 10; ++round) {
        sink.round();
        NumValue largest = valueOf(type), u = valueOf(type), a = valueOf(type), b = valueOf(type);
        largestFloatingPoint(largest.mpfr(), type.exp(), type.frac(), false);
        mpfr_set(u.mpfr(), largest.mpfr(), MPFR_RNDN);
        mpfr_nextbelow(u.mpfr());
        mpfr_sub(u.mpfr(), largest.mpfr(), u.mpfr(), MPFR_RNDN);
        const int r = std::rand() % 1000;
        mpfr_mul_ui(a.mpfr(), u.mpfr(), static_cast<unsigned long>(r), MPFR_RNDN);
        mpfr_sub(a.mpfr(), largest.mpfr(), a.mpfr(), MPFR_RNDN);
        mpfr_mul_ui(b.mpfr(), u.mpfr(), static_cast<unsigned long>(r + 1), MPFR_RNDN);
        for (int v = 0; v < r; ++v) {
            emit(sink, ports, a, b);
            mpfr_sub(b.mpfr(), b.mpfr(), u.mpfr(), MPFR_RNDN);
        }
    }
}

// The first loop starts at a + b = 0 and lowers the sum by u at a time: 0, -u and -2u for r = 3. u
// is the gap between m and its next neighbour.
void nearZeroAdderVectors(const PortSpecList& ports, const TestingOptions& options, const RegionSink& sink) {
    const FloatingPoint& type = firstFormat(ports);
    for (int round = 0; round < options.testCount / 10; ++round) {
        sink.round();
        NumValue m = valueOf(type), u = valueOf(type), a = valueOf(type), b = valueOf(type);
        smallestFloatingPoint(m.mpfr(), type.exp(), type.frac(), false, false);
        mpfr_set(u.mpfr(), m.mpfr(), MPFR_RNDN);
        // MPFR's exponent range is far wider than the format's, so a gap far below m can still be
        // held.
        mpfr_nextabove(u.mpfr());
        mpfr_sub(u.mpfr(), u.mpfr(), m.mpfr(), MPFR_RNDN);
        const int r = std::rand() % 1000;
        mpfr_mul_ui(a.mpfr(), u.mpfr(), static_cast<unsigned long>(r), MPFR_RNDN);
        mpfr_add(a.mpfr(), m.mpfr(), a.mpfr(), MPFR_RNDN);
        mpfr_neg(b.mpfr(), a.mpfr(), MPFR_RNDN);
        for (int v = 0; v < r; ++v) {
            emit(sink, ports, a, b);
            mpfr_sub(b.mpfr(), b.mpfr(), u.mpfr(), MPFR_RNDN);
        }
        // b now starts at about -2a, so the sum starts at about -a, and its magnitude grows as b
        // steps down.
        mpfr_mul_si(b.mpfr(), a.mpfr(), -2, MPFR_RNDN);
        mpfr_add(b.mpfr(), b.mpfr(), u.mpfr(), MPFR_RNDN);
        for (int v = 0; v < r; ++v) {
            emit(sink, ports, a, b);
            mpfr_nextbelow(b.mpfr());
        }
    }
}

// Products close to m, from a = k * m and a b near 1/k. For k = 3 and 23 fraction bits, 3m times
// slightly more than 1/3 begins just above m, and stepping b down carries the product through m
// once r allows enough steps. k starts at 1 because it is a divisor.
void nearZeroMultiplierVectors(const PortSpecList& ports, const TestingOptions& options, const RegionSink& sink) {
    const FloatingPoint& type = firstFormat(ports);
    for (int k = 1; k <= options.testCount / 10; ++k) {
        sink.round();
        NumValue m = valueOf(type), a = valueOf(type), b = valueOf(type);
        smallestFloatingPoint(m.mpfr(), type.exp(), type.frac(), false, false);
        mpfr_mul_si(a.mpfr(), m.mpfr(), k, MPFR_RNDN);
        mpfr_set_d(b.mpfr(), 1 + 4.7683715820312e-07, MPFR_RNDN);
        mpfr_div_si(b.mpfr(), b.mpfr(), k, MPFR_RNDN);
        const int r = std::rand() % 1000;
        for (int v = 0; v < r; ++v) {
            emit(sink, ports, a, b);
            mpfr_nextbelow(b.mpfr());
        }
        // Approaches the same product with a much larger a and a smaller b. b is m / a rounded to
        // nearest, so the product starts within rounding of m and falls from there.
        mpfr_mul_d(a.mpfr(), a.mpfr(), 6170.396201344, MPFR_RNDN);
        mpfr_mul_si(a.mpfr(), a.mpfr(), k, MPFR_RNDN);
        mpfr_div(b.mpfr(), m.mpfr(), a.mpfr(), MPFR_RNDN);
        for (int v = 0; v < r; ++v) {
            emit(sink, ports, a, b);
            mpfr_nextbelow(b.mpfr());
        }
    }
}

}  // namespace arithgen
