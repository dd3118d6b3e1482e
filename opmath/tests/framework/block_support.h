// Helpers of the operator-block tests: an operator's generator in a model
// of its own with ports typed as a design types them, the kit's types as
// the layer's formats, patterns read as numbers, and results judged against
// exact values at a bound in units of the last place.
#pragma once

#include <gmpxx.h>
#include <mpfr.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fsdk/types.h>
#include <unitcore/generator.h>
#include <unitcore/model.h>
#include <unitcore/modeloptions.h>
#include <unitcore/types.h>

#include "horner_check.h"

namespace blocktest {

using fsdk::NumTypeSpec;
using optest::IeeeFormat;
using optest::Mpfr;

inline IeeeFormat ieeeOf(const NumTypeSpec& t) { return {t.exponentWidth(), t.significandWidth()}; }

// The layer's format of a kit type, as model generation types a signal.
inline const Type* layerType(const NumTypeSpec& t) {
    if (t.isFixed()) return FixedPoint::get(t.fixedBits(), t.fracBits(), t.isSigned());
    return FloatingPoint::get(t.exponentWidth(), t.significandWidth());
}

inline int widthOf(const NumTypeSpec& t) {
    return t.isFixed() ? t.fixedBits() : t.exponentWidth() + t.significandWidth() + 1;
}

// The number a pattern of the type holds (a fixed-point one exactly).
inline void valueOf(mpfr_ptr out, const mpz_class& pattern, const NumTypeSpec& t) {
    if (!t.isFixed()) {
        optest::decodeIeee(out, pattern.get_mpz_t(), ieeeOf(t));
        return;
    }
    mpz_class units = pattern;
    if (t.isSigned() && mpz_tstbit(units.get_mpz_t(), static_cast<mp_bitcnt_t>(t.fixedBits() - 1)))
        units -= mpz_class(1) << t.fixedBits();
    mpfr_set_prec(out, std::max<mpfr_prec_t>(t.fixedBits() + 2, MPFR_PREC_MIN));
    mpfr_set_z_2exp(out, units.get_mpz_t(), -t.fracBits(), MPFR_RNDN);
}

// An IEEE pattern that is a subnormal number.
inline bool isSubnormal(const mpz_class& pattern, const NumTypeSpec& t) {
    if (t.isFixed()) return false;
    const optest::IeeeFields fields = optest::ieeeFields(pattern.get_mpz_t(), ieeeOf(t));
    return fields.exponent == 0 && mpz_sgn(fields.fraction.value) != 0;
}

// A generator in a combinational model of its own: input k typed in[k],
// output j out[j], the enable tied high, run one set of patterns at a time.
class AloneUnit {
public:
    AloneUnit(std::unique_ptr<DecomposeMathFunc> generator, const std::vector<NumTypeSpec>& in,
              const std::vector<NumTypeSpec>& out) {
        mOptions.combinatorial = true;
        const int enable = generator->countInputs() - 1;
        auto* unit = new CMathFunc(&mModel, "alone", generator.release(), true);  // the model owns it
        for (std::size_t k = 0; k < in.size(); ++k) {
            mIn.push_back(new CNet(&mModel));
            unit->getInPort(static_cast<int>(k)).connect(mIn.back());
            unit->getInPort(static_cast<int>(k)).setType(layerType(in[k]));
        }
        unit->getInPort(enable).connect(mModel.GetVCC());
        for (std::size_t j = 0; j < out.size(); ++j) {
            mOut.push_back(new CNet(&mModel));
            unit->getOutPort(static_cast<int>(j)).connect(mOut.back());
            unit->getOutPort(static_cast<int>(j)).setType(layerType(out[j]));
        }
        unit->PropagateClocksAndWidths(nullptr);
        mModel.Reset();
    }

    std::vector<mpz_class> run(const std::vector<mpz_class>& in) {
        for (std::size_t k = 0; k < in.size(); ++k) mModel.setNetValue(mIn[k], in[k].get_mpz_t());
        mModel.Execute();
        std::vector<mpz_class> out(mOut.size());
        for (std::size_t j = 0; j < mOut.size(); ++j) mModel.getNetValue(mOut[j], out[j].get_mpz_t());
        return out;
    }

private:
    CModelOptions mOptions{false};
    CModel mModel{&mOptions, "alone"};
    std::vector<CNet*> mIn, mOut;
};

// What a result must be: the exact value, within `ulps` units of the last
// place of the binade of `scale` (of the value when scale is NaN); a bound
// of 0 asks for the value itself.
struct Expected {
    Expected() : value(256), scale(256) {}
    Mpfr value;
    Mpfr scale;
    double ulps = 0;
};

// Whether |v| exceeds the format's largest finite number.
inline bool beyondFormat(mpfr_srcptr v, IeeeFormat f) {
    Mpfr largest(f.wF + 1);
    mpfr_set_ui_2exp(largest, 1, f.bias() + 1, MPFR_RNDN);
    mpfr_nextbelow(largest);
    return mpfr_cmpabs(v, largest) > 0;
}

// |r - value| within the bound, in units of the last place of the binade
// of the scale (at least that of the smallest normal number).
inline bool withinBound(mpfr_srcptr r, const Expected& e, IeeeFormat f) {
    Mpfr diff(256), unit(256);
    const bool ownScale = mpfr_nan_p(e.scale) || mpfr_zero_p(e.scale);
    const long binade = std::max<long>(mpfr_get_exp(ownScale ? e.value.value : e.scale.value) - 1, 1 - f.bias());
    mpfr_set_ui_2exp(unit, 1, binade - f.wF, MPFR_RNDN);
    mpfr_mul_d(unit, unit, e.ulps, MPFR_RNDN);
    mpfr_sub(diff, r, e.value, MPFR_RNDN);
    mpfr_abs(diff, diff, MPFR_RNDN);
    return mpfr_cmp(diff, unit) <= 0;
}

inline std::string text(mpfr_srcptr v) {
    std::ostringstream s;
    s << mpfr_get_d(v, MPFR_RNDN);
    return s.str();
}

// The result pattern of type t against the expected value. Floating-point
// values beyond the format's normal range are not judged (the operators
// saturate, flush or keep subnormals in ways of their own); a zero of
// either sign stands for an exact zero; fixed-point values are expected
// saturated into the type's range.
inline ::testing::AssertionResult judge(const mpz_class& result, const Expected& e, const NumTypeSpec& t) {
    Mpfr r(256), diff(256), unit(256), clamped(256);
    valueOf(r, result, t);
    const auto failure = [&](const std::string& why) {
        return ::testing::AssertionFailure() << "result " << result.get_str(16) << " (" << text(r) << ") against "
                                             << text(e.value) << ", bound " << e.ulps << ": " << why;
    };
    if (!t.isFixed()) {
        const IeeeFormat f = ieeeOf(t);
        if (mpfr_nan_p(e.value)) return mpfr_nan_p(r) ? ::testing::AssertionSuccess() : failure("not a NaN");
        if (mpfr_inf_p(e.value))
            return mpfr_inf_p(r) && mpfr_signbit(r) == mpfr_signbit(e.value) ? ::testing::AssertionSuccess()
                                                                             : failure("not the infinity");
        if (mpfr_zero_p(e.value)) return mpfr_zero_p(r) ? ::testing::AssertionSuccess() : failure("not a zero");
        const long exponent = mpfr_get_exp(e.value) - 1;  // |value| in [2^exponent, 2^(exponent + 1))
        if (exponent > f.bias() || exponent < 1 - f.bias()) return ::testing::AssertionSuccess();
        // Beyond the largest finite number a rounding may reach the infinity.
        if (mpfr_inf_p(r) && mpfr_signbit(r) == mpfr_signbit(e.value) && beyondFormat(e.value, f))
            return ::testing::AssertionSuccess();
        if (!mpfr_number_p(r)) return failure("not finite");
        return withinBound(r, e, f) ? ::testing::AssertionSuccess() : failure("beyond the bound");
    }
    // The exact value saturated into the type.
    Mpfr low(256), high(256);
    const long w = t.fixedBits(), frac = t.fracBits();
    if (t.isSigned()) {
        mpfr_set_si_2exp(low, -1, w - 1 - frac, MPFR_RNDN);
        mpfr_set_ui_2exp(high, 1, w - 1 - frac, MPFR_RNDN);
    } else {
        mpfr_set_ui(low, 0, MPFR_RNDN);
        mpfr_set_ui_2exp(high, 1, w - frac, MPFR_RNDN);
    }
    mpfr_set_ui_2exp(unit, 1, -frac, MPFR_RNDN);
    mpfr_sub(high, high, unit, MPFR_RNDN);
    mpfr_min(clamped, e.value, high, MPFR_RNDN);
    mpfr_max(clamped, clamped, low, MPFR_RNDN);
    mpfr_sub(diff, r, clamped, MPFR_RNDN);
    mpfr_abs(diff, diff, MPFR_RNDN);
    mpfr_mul_d(unit, unit, e.ulps, MPFR_RNDN);
    return mpfr_cmp(diff, unit) <= 0 ? ::testing::AssertionSuccess() : failure("beyond the bound");
}

}  // namespace blocktest
