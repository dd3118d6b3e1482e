// What the functor tests share: float formats, descriptions with integer
// and double parameters, words that own their integer, value access on the
// four kinds of reference, and comparisons that tell signed zeros and NaN.
#pragma once

#include <gtest/gtest.h>

#include <testsupport/float_bits.h>
#include <testsupport/mpfr.h>
#include <testsupport/word.h>

#include <simulation/amath_dataimpl.h>
#include <simulation/execution_ops.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace functortest {

using simulation::DoubleRef;
using simulation::FixedRef;
using simulation::SingleRef;
using simulation::VarFloatRef;
using simulation::VarFloatType;
using simulation::VarType;

// The MPFR twins of single and double, and formats of other widths.
inline const VarFloatType kM23("float32_m23", 8, 23, true);
inline const VarFloatType kM52("float64_m52", 11, 52, true);
inline const VarFloatType kF8x30("float39_m30", 8, 30, true);
inline const VarFloatType kF15x112("float128_m112", 15, 112, true);
inline const VarFloatType kF20x300("float321_m300", 20, 300, true);
inline const VarFloatType kReference("floatSilver", 23, 1000, true);
inline const VarType* const kSingle = &simulation::SysSingleType::builtIn;
inline const VarType* const kDouble = &simulation::SysDoubleType::builtIn;
inline const VarType* const kFixed = &simulation::WideFixedType::legacy;

// An operator description: output and input types, integers, and double
// parameters read by index (the imaginary parts with the flag).
class Description : public simulation::OperatorInfo {
public:
    Description(std::initializer_list<const VarType*> outputs, std::initializer_list<int> params = {},
                std::initializer_list<const VarType*> inputs = {}) {
        m_outTypes = outputs;
        m_inTypes = inputs;
        m_params = params;
    }
    double getDoubleParam(unsigned i, bool imaginary) const override { return (imaginary ? im : re).at(i); }

    std::vector<double> re;
    std::vector<double> im;
};

using testsupport::OwnedWord;

// Values into references (their own storage, or what they are bound to).
inline void set(SingleRef& r, double v) { r.getRef() = static_cast<float>(v); }
inline void set(DoubleRef& r, double v) { r.getRef() = v; }
inline void set(VarFloatRef& r, double v) { mpfr_set_d(r.getRef(), v, MPFR_RNDN); }
// Fixed-point test values are whole numbers, given as integers or doubles.
template <class V>
void set(FixedRef& r, V v) {
    mpz_set_si(r.getRef(), static_cast<long>(v));
}

inline double get(const SingleRef& r) { return r.getRef(); }
inline double get(const DoubleRef& r) { return r.getRef(); }
inline double get(const VarFloatRef& r) { return mpfr_get_d(r.getRef(), MPFR_RNDN); }
inline long get(const FixedRef& r) { return mpz_get_si(r.getRef()); }

using testsupport::bitsOf;

// Equal values, a zero's sign included; every NaN equals every NaN.
inline bool same(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}
inline bool same(mpfr_srcptr a, mpfr_srcptr b) {
    if (mpfr_nan_p(a) || mpfr_nan_p(b)) return mpfr_nan_p(a) && mpfr_nan_p(b);
    return mpfr_equal_p(a, b) && mpfr_signbit(a) == mpfr_signbit(b);
}

inline std::string text(mpfr_srcptr v) {
    char* s = nullptr;
    mpfr_asprintf(&s, "%.40Rg", v);
    std::string t(s);
    mpfr_free_str(s);
    return t;
}

// A random double spread over many binades, both signs; every `special`-th
// draw is a zero, an infinity or NaN.
inline double randomDouble(std::mt19937_64& engine, int maxExponent = 60, int special = 0) {
    if (special > 0 && engine() % static_cast<unsigned>(special) == 0) {
        const double specials[] = {0.0, -0.0, INFINITY, -INFINITY, NAN};
        return specials[engine() % 5];
    }
    std::uniform_real_distribution<double> unit(1.0, 2.0);
    const int e = static_cast<int>(engine() % static_cast<unsigned>(2 * maxExponent + 1)) - maxExponent;
    const double v = std::ldexp(unit(engine), e);
    return engine() % 2 ? -v : v;
}

// Draws of a random double that is a normal single.
inline float randomFloat(std::mt19937_64& engine, int maxExponent = 30) {
    return static_cast<float>(randomDouble(engine, maxExponent));
}

// Reference values of a given precision.
using testsupport::Mpfr;

inline mpfr_prec_t precisionOf(const VarFloatType& t) { return t.getWF() + 1; }

// A one-operand functor over the three float representations.
struct FloatUnary {
    std::string name;
    std::function<void(SingleRef&, SingleRef&)> single;
    std::function<void(DoubleRef&, DoubleRef&)> dbl;
    std::function<void(VarFloatRef&, VarFloatRef&)> mpfr;
};

// F<T> for each float T, built without a description.
template <template <class> class F>
FloatUnary floatUnary(const char* name) {
    return {name, [](SingleRef& r, SingleRef& x) { F<SingleRef>().apply1Op(r, x); },
            [](DoubleRef& r, DoubleRef& x) { F<DoubleRef>().apply1Op(r, x); },
            [](VarFloatRef& r, VarFloatRef& x) { F<VarFloatRef>().apply1Op(r, x); }};
}

inline const FloatUnary& named(const std::vector<FloatUnary>& functors, const std::string& name) {
    for (const FloatUnary& f : functors)
        if (f.name == name) return f;
    throw std::logic_error(name);
}

// Special operands where every representation gives the same value (the
// single result that value rounded to single; the MPFR one in a format of
// 31 bits).
struct SpecialRow {
    const char* function;
    double x;
    double expected;
};

inline void expectSpecialRows(const std::vector<FloatUnary>& functors, std::initializer_list<SpecialRow> rows) {
    for (const SpecialRow& row : rows) {
        const FloatUnary& f = named(functors, row.function);
        SingleRef xs(kSingle), rs(kSingle);
        DoubleRef xd(kDouble), rd(kDouble);
        VarFloatRef xv(&kF8x30), rv(&kF8x30);
        set(xs, row.x);
        set(xd, row.x);
        set(xv, row.x);
        f.single(rs, xs);
        f.dbl(rd, xd);
        f.mpfr(rv, xv);
        const double single = static_cast<float>(row.expected);
        EXPECT_TRUE(same(get(rs), single)) << row.function << " single " << row.x << " gave " << get(rs);
        EXPECT_TRUE(same(get(rd), row.expected)) << row.function << " double " << row.x << " gave " << get(rd);
        EXPECT_TRUE(same(get(rv), row.expected)) << row.function << " mpfr " << row.x << " gave " << get(rv);
    }
}

}  // namespace functortest
