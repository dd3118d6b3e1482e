// A floating-point generator in a unit of its own, run pattern by pattern,
// and the IEEE patterns the tests feed it and expect back: special values
// and edge-biased random operands, and an MPFR value packed into a pattern
// the way the operators treat the format's range.
#pragma once

#include <gmp.h>
#include <mpfr.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <testsupport/random.h>
#include <unitcore/generator.h>
#include <unitcore/messages.h>
#include <unitcore/model.h>

#include "horner_check.h"
#include "support.h"

namespace optest {

// A unit around `generator` (which it owns) with one IEEE or FPLib port of
// format f per data input and `outputs` output ports typed as `output`
// (IEEE, FPLib or left untyped), decomposed and ready to run.
class GeneratorUnit {
public:
    enum class Port { IEEE, FPLib, Untyped };

    GeneratorUnit(DecomposeMathFunc* generator, IeeeFormat f, int inputs, Port input = Port::IEEE,
                  Port output = Port::IEEE, int outputs = 1)
        : mFormat(f) {
        std::vector<CNet*> nets;
        for (int i = 0; i < inputs; ++i) nets.push_back(new CNet(&fx.model));
        mInputs = nets;
        for (int j = 0; j < outputs; ++j) mOutputs.push_back(new CNet(&fx.model));
        mOutput = mOutputs[0];
        unit = new CMathFunc(&fx.model, "u", generator, true);
        unit->Connect(mOutputs, nets, nullptr);
        for (int i = 0; i < inputs; ++i) type(unit->getInPort(i), input);
        for (int j = 0; j < outputs; ++j) type(unit->getOutPort(j), output);
    }

    // Decomposes the unit (failed checks of the generator show here).
    void elaborate() {
        unit->PropagateClocksAndWidths(nullptr);
        fx.model.Reset();
    }

    void run(mpz_ptr out, const std::vector<const Mpz*>& in) {
        for (std::size_t i = 0; i < in.size(); ++i) fx.model.setNetValue(mInputs[i], in[i]->value);
        fx.model.Execute();
        fx.model.getNetValue(mOutput, out);
    }

    // Every output, after run.
    void output(int j, mpz_ptr out) { fx.model.getNetValue(mOutputs[static_cast<std::size_t>(j)], out); }

    ModelFixture fx;
    CMathFunc* unit = nullptr;

private:
    void type(CFuncUnit::Port& port, Port kind) {
        if (kind == Port::IEEE) port.setIEEE(mFormat.wE, mFormat.wF);
        if (kind == Port::FPLib) port.setFPLib(mFormat.wE, mFormat.wF);
    }

    IeeeFormat mFormat;
    std::vector<CNet*> mInputs;
    std::vector<CNet*> mOutputs;
    CNet* mOutput = nullptr;
};

// Special patterns of both signs (zeros, subnormals, the smallest and
// largest normals, values around one, infinities, NaNs), then edge-biased
// random ones up to `count`.
inline std::vector<Mpz> ieeeOperands(IeeeFormat f, int count, unsigned long seed) {
    std::vector<Mpz> out;
    const unsigned long ones = (1ul << f.wE) - 1;
    for (bool negative : {false, true})
        for (unsigned long e :
             {0ul, 1ul, 2ul, static_cast<unsigned long>(f.bias()) - 1, static_cast<unsigned long>(f.bias()),
              static_cast<unsigned long>(f.bias()) + 1, ones - 2, ones - 1, ones})
            for (int fraction : {0, 1, 2, -1}) {
                Mpz frac, bits;
                mpz_set_si(frac, fraction);
                mpz_fdiv_r_2exp(frac, frac, static_cast<mp_bitcnt_t>(f.wF));
                encodeIeee(bits, negative, e, frac, f);
                out.push_back(bits);
            }
    testsupport::RandomOperands random(seed);
    Mpz v;
    const auto width = static_cast<mp_bitcnt_t>(f.wE + f.wF + 1);
    while (static_cast<int>(out.size()) < count) {
        // Half the time the fraction's edges, with any exponent.
        random.signedOperand(v, static_cast<unsigned>(f.wE + f.wF + 1));
        if (random.engine()() % 2 == 0) {
            Mpz frac, high;
            random.signedOperand(frac, static_cast<unsigned>(f.wF));
            mpz_fdiv_r_2exp(frac, frac, static_cast<mp_bitcnt_t>(f.wF));
            mpz_fdiv_q_2exp(high, v, static_cast<mp_bitcnt_t>(f.wF));
            mpz_mul_2exp(v, high, static_cast<mp_bitcnt_t>(f.wF));
            mpz_add(v, v, frac);
        }
        mpz_fdiv_r_2exp(v, v, width);
        out.push_back(v);
    }
    return out;
}

inline bool isSubnormal(mpz_srcptr bits, IeeeFormat f) {
    const IeeeFields fields = ieeeFields(bits, f);
    return fields.exponent == 0 && mpz_sgn(fields.fraction.value) != 0;
}

// The value of a pattern with a subnormal read as a zero of its sign.
inline void decodeFlushed(mpfr_ptr out, mpz_srcptr bits, IeeeFormat f) {
    decodeIeee(out, bits, f);
    if (isSubnormal(bits, f)) mpfr_set_zero(out, mpfr_signbit(out) ? -1 : 1);
}

// The pattern of v, a number of at most wF + 1 significant bits (or a
// subnormal of the format when `subnormals`): beyond the largest finite
// magnitude an infinity, below the smallest normal one (without
// `subnormals`) a zero of v's sign; a NaN as sign 0, exponent all ones,
// fraction 1.
inline void packIeee(mpz_ptr out, mpfr_srcptr v, IeeeFormat f, bool subnormals = false) {
    const unsigned long ones = (1ul << f.wE) - 1;
    const bool negative = mpfr_signbit(v) != 0;
    Mpz fraction;
    if (mpfr_nan_p(v)) {
        mpz_set_ui(fraction, 1);
        encodeIeee(out, false, ones, fraction, f);
        return;
    }
    const long minExp = 1 - f.bias();  // of the smallest normal, as 1.f * 2^e
    if (mpfr_inf_p(v) || (!mpfr_zero_p(v) && mpfr_get_exp(v) - 1 > f.bias())) {
        encodeIeee(out, negative, ones, fraction, f);
        return;
    }
    if (mpfr_zero_p(v) || (!subnormals && mpfr_get_exp(v) - 1 < minExp)) {
        encodeIeee(out, negative, 0, fraction, f);
        return;
    }
    const long e = std::max(mpfr_get_exp(v) - 1, minExp);
    // |v| / 2^(e - wF) is an integer: the significand (with its hidden one
    // when normal).
    mpfr_exp_t shift = mpfr_get_z_2exp(fraction, v);
    mpz_abs(fraction, fraction);
    shift -= e - f.wF;
    if (shift >= 0)
        mpz_mul_2exp(fraction, fraction, static_cast<mp_bitcnt_t>(shift));
    else
        mpz_fdiv_q_2exp(fraction, fraction, static_cast<mp_bitcnt_t>(-shift));
    const bool normal = mpz_tstbit(fraction.value, static_cast<mp_bitcnt_t>(f.wF)) != 0;
    mpz_fdiv_r_2exp(fraction, fraction, static_cast<mp_bitcnt_t>(f.wF));
    encodeIeee(out, negative, normal ? static_cast<unsigned long>(e + f.bias()) : 0ul, fraction, f);
}

// Whether the model has the output unit "<unit>/<prefix>_uid<N>" (N, the
// unit counter when it was made, is not known beforehand).
inline bool hasOutputUnit(const CModel& model, const std::string& unit, const std::string& prefix) {
    const std::string start = unit + "/" + prefix + "_uid";
    for (const auto& u : model.getUnits()) {
        const std::string& name = u->GetName();
        if (name.size() > start.size() && name.compare(0, start.size(), start) == 0 &&
            name.find_first_not_of("0123456789", start.size()) == std::string::npos)
            return true;
    }
    return false;
}

// "accepted", or the condition, message and source of the failed check
// that stopped `call`, joined by " | ".
inline std::string failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const unitcore::AssertionFailure& failure) {
        return failure.getParams().at("cond") + " | " + failure.getParams().at("msg") + " | " +
               failure.getParams().at("file");
    }
    return "accepted";
}

// A builder call that must stop in its check with `condition` and `message`
// from opmath/builder_fp before making any unit.
inline void expectBuilderRefusal(ModelFixture& fx, const std::function<void()>& call, const std::string& condition,
                                 const std::string& message) {
    const int before = fx.model.getUnitCounter();
    try {
        call();
        ADD_FAILURE() << message << ": accepted";
    } catch (const unitcore::AssertionFailure& failure) {
        EXPECT_EQ(failure.getParams().at("cond"), condition);
        EXPECT_EQ(failure.getParams().at("msg"), message);
        EXPECT_EQ(failure.getParams().at("file"), "opmath/builder_fp");
    }
    EXPECT_EQ(fx.model.getUnitCounter(), before) << message << ": a unit was made";
}

}  // namespace optest
