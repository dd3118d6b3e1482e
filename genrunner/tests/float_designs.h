// Floating-point subsystems to fold: one operation of each kind the
// folding preparation widens or maps onto a function unit, over the data
// inputs a and b of one IEEE format; and a filter with two loops, with the
// definition of its outputs in MPFR.
#pragma once

#include <testsupport/ieee.h>
#include <testsupport/mpfr.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fold_harness.h"
#include "support/example_designs.h"

namespace foldertest {

// The IEEE format of a type of the kit: wE exponent and wF fraction bits.
inline testsupport::IeeeFormat ieeeOf(int wE, int wF) { return {wE, wF}; }
inline NumTypeSpec floatType(const testsupport::IeeeFormat& f) { return NumTypeSpec::sfloatIEEE(f.wF, f.wE); }

// Equal patterns, or two NaNs: IEEE fixes no NaN's payload, and the
// generated test benches take any NaN for any other.
inline std::function<bool(std::int64_t, std::int64_t)> samePatternOrNaN(testsupport::IeeeFormat f) {
    return [f](std::int64_t a, std::int64_t b) {
        const auto isNaN = [f](std::int64_t x) {
            const std::uint64_t bits = static_cast<std::uint64_t>(x);
            const std::uint64_t field = (bits >> f.wF) & ((1ull << f.wE) - 1);
            return field == (1ull << f.wE) - 1 && (bits & ((1ull << f.wF) - 1)) != 0;
        };
        return a == b || (isNaN(a) && isNaN(b));
    };
}

// The settings of the filter's foldings: 64 cycles a sample for two
// channels with a packet begin, the samples drawn by the sampler.
inline FoldSettings floatFilterSettings(const testsupport::IeeeFormat& f, testsupport::IeeeSampler& sampler) {
    FoldSettings settings;
    settings.factor = 64;
    settings.channels = 2;
    settings.packetBegin = true;
    settings.sameWord = samePatternOrNaN(f);
    settings.word = [&sampler](std::mt19937_64&) {
        testsupport::Mpz pattern;
        sampler.draw(pattern.value);
        return static_cast<std::int64_t>(mpz_get_ui(pattern.value));
    };
    return settings;
}

struct FloatOperation {
    std::string name;
    // Builds the operation on the inputs a and b and gives its results to
    // the subsystem.
    std::function<void(Kit&, Subsystem&, const NumTypeSpec&)> build;
};

inline Block& castTo(Kit& kit, Model& m, const std::string& name, Wire& from, const NumTypeSpec& type) {
    Block& cast = kit.block(m, name, A_CAST_BLOCK);
    cast.setParam(kit.key(A_CAST_OUTPUT_TYPE), kit.type(type));
    cast.setParam(kit.key(A_CAST_MODE), A_CAST_MODE_CONVERT.get(kit.ctx));
    kit.connect(from, cast, 0);
    return cast;
}

inline std::vector<FloatOperation> floatOperations() {
    using Build = std::function<void(Kit&, Subsystem&, const NumTypeSpec&)>;
    const auto binaryOp = [](const StaticString& kind) -> Build {
        return [&kind](Kit& kit, Subsystem& s, const NumTypeSpec&) {
            s.result(kit, kit.out(binary(kit, *s.filt, "op", kind, *s.data[0], *s.data[1])));
        };
    };
    const auto unaryOp = [](const StaticString& kind) -> Build {
        return [&kind](Kit& kit, Subsystem& s, const NumTypeSpec&) {
            Block& op = kit.block(*s.filt, "op", kind);
            kit.connect(*s.data[0], op, 0);
            s.result(kit, kit.out(op));
        };
    };
    std::vector<FloatOperation> ops = {
        {"add", binaryOp(A_ADD_BLOCK)},
        {"subtract", binaryOp(A_SUB_BLOCK)},
        {"multiply", binaryOp(A_MULT_BLOCK)},
        {"minimum", binaryOp(A_MIN_BLOCK)},
        {"maximum", binaryOp(A_MAX_BLOCK)},
        {"magnitude minimum", binaryOp(A_MAGMIN_BLOCK)},
        {"magnitude maximum", binaryOp(A_MAGMAX_BLOCK)},
        {"equal", binaryOp(A_CMP_EQ_BLOCK)},
        {"not equal", binaryOp(A_CMP_NE_BLOCK)},
        {"less", binaryOp(A_CMP_LT_BLOCK)},
        {"greater or equal", binaryOp(A_CMP_GE_BLOCK)},
        {"and", binaryOp(A_AND_BLOCK)},
        {"or", binaryOp(A_OR_BLOCK)},
        {"xor", binaryOp(A_XOR_BLOCK)},
        {"negate", unaryOp(A_NEG_BLOCK)},
        {"absolute value", unaryOp(A_ABS_BLOCK)},
        {"not", unaryOp(A_NOT_BLOCK)},
        {"multiplexer",
         [](Kit& kit, Subsystem& s, const NumTypeSpec&) {
             Model& m = *s.filt;
             Block& select = binary(kit, m, "lt", A_CMP_LT_BLOCK, *s.data[0], *s.data[1]);
             Block& mux = binary(kit, m, "mux", A_MUX_BLOCK, *s.data[0], *s.data[1]);
             kit.connect(kit.out(select), mux, kit.key(A_MUX_PORT_SELECT));
             s.result(kit, kit.out(mux));
         }},
        {"constant and product",
         [](Kit& kit, Subsystem& s, const NumTypeSpec& type) {
             Model& m = *s.filt;
             // 1.3 rounds in every format; -2.5 is exact in all.
             Block& k = constant(kit, m, "k", NumberValue::get(1.3, kit.ctx), type);
             s.result(kit, kit.out(binary(kit, m, "p", A_MULT_BLOCK, *s.data[0], kit.out(k))));
             s.result(kit, kit.out(constant(kit, m, "c", NumberValue::get(-2.5, kit.ctx), type)));
         }},
        {"delay",
         [](Kit& kit, Subsystem& s, const NumTypeSpec&) {
             Block& z = kit.block(*s.filt, "z", A_DELAY_BLOCK);
             z.setParam(kit.key(A_DELAY_LENGTH), kit.num(2));
             kit.connect(*s.data[0], z, 0);
             s.result(kit, kit.out(z));
         }},
        {"casts",
         [](Kit& kit, Subsystem& s, const NumTypeSpec& type) {
             Model& m = *s.filt;
             const NumTypeSpec other =
                 type.significandWidth() == 23 ? NumTypeSpec::sfloatIEEE(52, 11) : NumTypeSpec::sfloatIEEE(23, 8);
             s.result(kit, kit.out(castTo(kit, m, "toFixed", *s.data[0], NumTypeSpec::sfixed(10, 6))));
             s.result(kit, kit.out(castTo(kit, m, "toOther", *s.data[1], other)));
         }},
    };
    return ops;
}

// The floating-point filter of `type` over input x:
//   y[n] = 1.3 x[n] + 0.7 x[n - 1]
//   s[n] = y[n] + 0.75 s[n - 1]          (a loop through one sample delay)
//   t[n] = s[n] - 0.5 t[n - 2]           (a loop through two)
// each operation rounded once, with outputs s and t.
inline void buildFloatFilter(Kit& kit, const NumTypeSpec& type, bool packetBegin) {
    Subsystem s = makeSubsystem(kit, 1, type, packetBegin);
    Model& m = *s.filt;
    const auto k = [&](const std::string& name, double v) -> Wire& {
        return kit.out(constant(kit, m, name, NumberValue::get(v, kit.ctx), type));
    };
    const auto delayed = [&](const std::string& name, Wire& w, int length) -> Wire& {
        Block& z = kit.block(m, name, A_DELAY_BLOCK);
        z.setParam(kit.key(A_DELAY_LENGTH), kit.num(length));
        kit.connect(w, z, 0);
        return kit.out(z);
    };
    Wire& x = *s.data[0];
    Wire& y = kit.out(binary(kit, m, "y", A_ADD_BLOCK, kit.out(binary(kit, m, "px", A_MULT_BLOCK, x, k("c0", 1.3))),
                             kit.out(binary(kit, m, "pz", A_MULT_BLOCK, delayed("zx", x, 1), k("c1", 0.7)))));
    Block& sum = kit.block(m, "sum", A_ADD_BLOCK);
    kit.connect(y, sum, 0);
    Wire& sOut = kit.out(castTo(kit, m, "s", kit.out(sum), type));
    kit.connect(kit.out(binary(kit, m, "ps", A_MULT_BLOCK, delayed("zs", sOut, 1), k("a", 0.75))), sum, 1);
    Block& difference = kit.block(m, "difference", A_SUB_BLOCK);
    kit.connect(sOut, difference, 0);
    Wire& tOut = kit.out(castTo(kit, m, "t", kit.out(difference), type));
    kit.connect(kit.out(binary(kit, m, "pt", A_MULT_BLOCK, delayed("zt", tOut, 2), k("b", 0.5))), difference, 1);
    s.result(kit, sOut);
    s.result(kit, tOut);
    finish(kit, s);
}

// IEEE arithmetic as the generated models compute it by default: operands
// below the normal range read as zeros of their sign, every result rounded
// to nearest (ties to even) at the format's precision, then zero when below
// the normal range and infinite above the largest finite value.
class FlushingIeee {
public:
    explicit FlushingIeee(testsupport::IeeeFormat f) : mF(f) {}

    testsupport::Mpfr value(std::int64_t pattern) const {
        const std::uint64_t bits = static_cast<std::uint64_t>(pattern) & mask(mF.wE + mF.wF + 1);
        const bool negative = (bits >> (mF.wE + mF.wF)) & 1;
        const std::uint64_t field = (bits >> mF.wF) & mask(mF.wE), fraction = bits & mask(mF.wF);
        testsupport::Mpfr v(mF.wF + 1);
        if (field == mask(mF.wE)) {
            if (fraction != 0)
                mpfr_set_nan(v.value);
            else
                mpfr_set_inf(v.value, negative ? -1 : 1);
        } else if (field == 0) {
            mpfr_set_zero(v.value, negative ? -1 : 1);
        } else {
            mpfr_set_ui_2exp(v.value, static_cast<unsigned long>(fraction | (1ull << mF.wF)),
                             static_cast<mpfr_exp_t>(static_cast<long>(field) - mF.bias() - mF.wF), MPFR_RNDN);
            if (negative) mpfr_neg(v.value, v.value, MPFR_RNDN);
        }
        return v;
    }
    testsupport::Mpfr add(const testsupport::Mpfr& a, const testsupport::Mpfr& b) const {
        return round([&](mpfr_ptr r) { return mpfr_add(r, a.value, b.value, MPFR_RNDN); });
    }
    testsupport::Mpfr sub(const testsupport::Mpfr& a, const testsupport::Mpfr& b) const {
        return round([&](mpfr_ptr r) { return mpfr_sub(r, a.value, b.value, MPFR_RNDN); });
    }
    testsupport::Mpfr mul(const testsupport::Mpfr& a, const testsupport::Mpfr& b) const {
        return round([&](mpfr_ptr r) { return mpfr_mul(r, a.value, b.value, MPFR_RNDN); });
    }
    // A number rounded into the format.
    testsupport::Mpfr constant(double v) const {
        return round([&](mpfr_ptr r) { return mpfr_set_d(r, v, MPFR_RNDN); });
    }
    // Equal patterns, or both NaN.
    bool same(const testsupport::Mpfr& expected, std::int64_t pattern) const {
        const testsupport::Mpfr got = value(pattern);
        if (mpfr_nan_p(expected.value)) return mpfr_nan_p(got.value) != 0;
        return !mpfr_nan_p(got.value) && mpfr_equal_p(expected.value, got.value) &&
               mpfr_signbit(expected.value) == mpfr_signbit(got.value);
    }

private:
    static std::uint64_t mask(int bits) { return bits >= 64 ? ~0ull : (1ull << bits) - 1; }
    // The operation rounded at the format's precision over MPFR's whole
    // exponent range, then brought into the format's.
    template <class Op>
    testsupport::Mpfr round(Op op) const {
        testsupport::Mpfr r(mF.wF + 1);
        op(r.value);
        if (mpfr_regular_p(r.value)) {
            const mpfr_exp_t e = mpfr_get_exp(r.value);  // |r| in [2^(e-1), 2^e)
            if (e - 1 < mF.emin())
                mpfr_set_zero(r.value, mpfr_signbit(r.value) ? -1 : 1);
            else if (e - 1 > mF.bias())
                mpfr_set_inf(r.value, mpfr_signbit(r.value) ? -1 : 1);
        }
        return r;
    }

    testsupport::IeeeFormat mF;
};

// The filter's outputs s and t over the samples of one channel.
inline std::vector<std::vector<testsupport::Mpfr>> floatFilterOutputs(
    const testsupport::IeeeFormat& f, const std::vector<std::vector<std::int64_t>>& samples) {
    const FlushingIeee ieee(f);
    const testsupport::Mpfr c0 = ieee.constant(1.3), c1 = ieee.constant(0.7), a = ieee.constant(0.75),
                            b = ieee.constant(0.5);
    testsupport::Mpfr zero = ieee.constant(0), x1 = zero, s1 = zero, t1 = zero, t2 = zero;
    std::vector<std::vector<testsupport::Mpfr>> outputs;
    for (const std::vector<std::int64_t>& sample : samples) {
        const testsupport::Mpfr x = ieee.value(sample[0]);
        const testsupport::Mpfr y = ieee.add(ieee.mul(x, c0), ieee.mul(x1, c1));
        const testsupport::Mpfr s = ieee.add(y, ieee.mul(s1, a));
        const testsupport::Mpfr t = ieee.sub(s, ieee.mul(t2, b));
        outputs.push_back({s, t});
        x1 = x;
        s1 = s;
        t2 = t1;
        t1 = t;
    }
    return outputs;
}

}  // namespace foldertest
