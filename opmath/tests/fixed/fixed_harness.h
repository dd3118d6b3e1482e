// The fixed-point family's test harness: a generator in a unit of its own
// whose ports take fixed-point or floating-point formats, run pattern by
// pattern, and the readings of fixed-point patterns as exact numbers.
#pragma once

#include <gmp.h>
#include <gmpxx.h>
#include <mpfr.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <unitcore/generator.h>
#include <unitcore/messages.h>
#include <unitcore/model.h>

#include "fp_unit_harness.h"
#include "support.h"

namespace optest {

// The format of one port of the unit under test.
struct PortFormat {
    enum class Kind { Fixed, IEEE, FPLib, Untyped };
    Kind kind;
    int a;  // width, or wE
    int b;  // fraction bits, or wF
    bool isSigned;

    static PortFormat fixed(int w, int f, bool s) { return {Kind::Fixed, w, f, s}; }
    static PortFormat ieee(int wE, int wF) { return {Kind::IEEE, wE, wF, false}; }
    static PortFormat fplib(int wE, int wF) { return {Kind::FPLib, wE, wF, false}; }
    static PortFormat untyped() { return {Kind::Untyped, 0, 0, false}; }

    void apply(CFuncUnit::Port& port) const {
        switch (kind) {
            case Kind::Fixed:
                port.setFixedPoint(isSigned, a, b);
                break;
            case Kind::IEEE:
                port.setIEEE(a, b);
                break;
            case Kind::FPLib:
                port.setFPLib(a, b);
                break;
            case Kind::Untyped:
                break;
        }
    }
};

// A unit around `generator` (which it owns), one port per format, the enable
// tied to the constant one; decompose() builds the netlist.
class FixedUnit {
public:
    FixedUnit(DecomposeMathFunc* generator, const std::vector<PortFormat>& inputs, PortFormat output) {
        for (std::size_t i = 0; i < inputs.size(); ++i) mInputs.push_back(new CNet(&fx.model));
        mOutput = new CNet(&fx.model);
        unit = new CMathFunc(&fx.model, "u", generator, true);
        unit->Connect({mOutput}, mInputs, nullptr);
        for (std::size_t i = 0; i < inputs.size(); ++i) inputs[i].apply(unit->getInPort(static_cast<int>(i)));
        output.apply(unit->getOutPort(0));
    }

    // Decomposes the unit (failed checks of the generator show here).
    void decompose() {
        unit->PropagateClocksAndWidths(nullptr);
        fx.model.Reset();
    }

    // The output pattern for the input patterns.
    void run(mpz_ptr out, const std::vector<mpz_srcptr>& in) {
        for (std::size_t i = 0; i < in.size(); ++i) fx.model.setNetValue(mInputs[i], in[i]);
        fx.model.Execute();
        fx.model.getNetValue(mOutput, out);
    }
    mpz_class run(const std::vector<mpz_class>& in) {
        std::vector<mpz_srcptr> raw;
        for (const mpz_class& v : in) raw.push_back(v.get_mpz_t());
        mpz_class out;
        run(out.get_mpz_t(), raw);
        return out;
    }

    ModelFixture fx;
    CMathFunc* unit = nullptr;

private:
    std::vector<CNet*> mInputs;
    CNet* mOutput = nullptr;
};

// The integer a pattern of w bits stands for (two's complement when signed).
inline mpz_class patternValue(const mpz_class& pattern, int w, bool isSigned) {
    mpz_class v = pattern;
    if (isSigned && mpz_tstbit(v.get_mpz_t(), static_cast<mp_bitcnt_t>(w - 1))) v -= mpz_class(1) << w;
    return v;
}

// The w-bit pattern of the integer v.
inline mpz_class patternOf(const mpz_class& v, int w) {
    mpz_class p;
    mpz_fdiv_r_2exp(p.get_mpz_t(), v.get_mpz_t(), static_cast<mp_bitcnt_t>(w));
    return p;
}

// A call that must stop in a failed check with `message`; returns what it
// printed on standard output.
inline std::string expectAssertion(const std::function<void()>& call, const std::string& message) {
    testing::internal::CaptureStdout();
    try {
        call();
        ADD_FAILURE() << message << ": accepted";
    } catch (const unitcore::AssertionFailure& failure) {
        EXPECT_EQ(failure.getParams().at("msg"), message);
    }
    return testing::internal::GetCapturedStdout();
}

// A decomposition that must stop in a failed check with `message` (and,
// when given, the condition text) before any port of the unit was taken.
inline void expectRefusal(FixedUnit& u, const std::string& message, const std::string& condition = "") {
    const int before = u.fx.model.getUnitCounter();
    try {
        u.decompose();
        ADD_FAILURE() << message << ": accepted";
    } catch (const unitcore::AssertionFailure& failure) {
        EXPECT_EQ(failure.getParams().at("msg"), message);
        if (!condition.empty()) {
            EXPECT_EQ(failure.getParams().at("cond"), condition);
        }
    }
    EXPECT_EQ(u.fx.model.getUnitCounter(), before) << message << ": units were made";
}

}  // namespace optest
