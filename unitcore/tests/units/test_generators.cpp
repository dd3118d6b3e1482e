// Generators as the operator library writes them: an absolute value and a
// cast into an extended internal format, each decomposed through its unit,
// executed, and compared bit for bit with its own reference Function,
// exhaustively at (5, 10), on edges and random values at (8, 23) and
// (11, 52), and wider than a machine word at (15, 112).
#include <gtest/gtest.h>

#include <testsupport/ieee.h>

#include "netlist_support.h"
#include "unitcore/cells.h"
#include "unitcore/generator.h"
#include "unitcore/numeric.h"
#include "unitcore/signalops.h"

namespace {

using testsupport::IeeeFormat;

using uctest::Mpz;
using uctest::NetlistFixture;

// The frame's last step: output j of the unit driven from `result` through a
// bit select named after `prefix`.
CBitSelect* driveOutput(CMathFunc* unit, int j, Signal* result, const char* prefix) {
    CModel* model = unit->getModel();
    // The counter plus one goes into the name, so that two outputs of one unit driven through the
    // same prefix do not rely on the prefix alone to be told apart.
    const std::string name = model->CreateLocalName(
        std::string(prefix) + "_uid" + std::to_string(model->getUnitCounter() + 1), unit->GetName());
    // The range runs from width - 1 down to 0, so the select passes every bit of the result
    // unchanged. It is there to give the output net a driver.
    auto* select = new CBitSelect(model, name, result->width() - 1, 0);
    // The net is taken off the unit's port and becomes the select's output, so whatever already
    // reads that net now sees the result. This hands the port's net over, so call it once for each
    // output.
    select->Connect(unit->getOutPort(j).disconnectAndGetOldNet(), result->net());
    select->PropagateClocksAndWidths(nullptr);
    return select;
}

// |x| of an IEEE or FPLib value: the sign cleared, an FPLib code kept.
class AbsGenerator : public DMUnaryFunc {
public:
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override {
        // The first entry appended is output 0. The reference into the vector would dangle if
        // another entry were appended while it was in use.
        NumValue& r = out.emplace_back(precisions[0]);
        // The last argument forces a positive sign whatever the input's sign, so -0 becomes +0 and
        // minus infinity becomes plus infinity.
        mpfr_set4(r.mpfr(), in[0].mpfr(), roundings[0], 1);
    }
    int getTypeId() const override { return sId.getId(); }
    bool decompose(CMathFunc* unit) override {
        CFuncUnit::Port& portX = unit->getInPort(0);
        // The layout and field widths come from the port, not from the generator, so one generator
        // serves every format. The port's type has to be set before decomposition.
        const bool ieee = portX.isIEEE();
        const int wE = portX.getWE(), wF = portX.getWF();
        Signal* x = buildFPSignal(ieee, wE, wF, portX.disconnectAndGetOldNet(), "x", unit->GetName());
        // Bits wE + wF - 1 down to 0 are the exponent and fraction; the sign just above them is
        // left out. At (5, 10) that is bits 14 to 0, with the sign at 15.
        Signal* expFrac = range(x, wE + wF - 1, 0, Unsigned(wE + wF), "expFracX");
        // A zero bit takes the sign's place, which keeps the width and leaves exponent and
        // fraction untouched, a NaN's payload included. At (5, 10), 0xBC00 (-1) becomes 0x3C00.
        Signal* cleared = conc(zero(unit->getModel(), unit->GetName()), expFrac, "R");
        // An IEEE result is complete at this point. An FPLib value has two more bits above the
        // sign, at (5, 10) bits 17 and 16, which are copied back on top so that the class
        // survives.
        Signal* result = ieee ? new Signal(cleared)
                              : conc(range(x, wE + wF + 2, wE + wF + 1, Unsigned(2), "excX"), cleared, "outRes");
        CBitSelect* select = driveOutput(unit, 0, result, "absR");
        if (ieee)
            select->getOutPort(CBitSelect::O_DATA0).setIEEE(wE, wF);
        else
            select->getOutPort(CBitSelect::O_DATA0).setFPLib(wE, wF);
        return true;
    }

private:
    static DMFUniqueId sId;
};
DMFUniqueId AbsGenerator::sId;

// IEEE (wE, wF) into the extended format (wE + 2, W): the exponent with two
// zero bits on top, the significand 1.f padded to W = wF + 2h + 1 bits with
// h zero bits on either side, and the classes infinity, zero (subnormals
// flushed) and NaN as a three-bit code.
class CastToExtended : public DecomposeMathFunc {
public:
    explicit CastToExtended(int h) : mPad(h) {}
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t>) override {
        // The order of the two appends fixes the output indices: value first, class code second. W
        // is at least wF + 1, so the value is copied without rounding.
        mpfr_set(out.emplace_back(precisions[0]).mpfr(), in[0].mpfr(), MPFR_RNDN);
        mpfr_srcptr x = in[0].mpfr();
        // Four bits of precision hold each of the codes 0, 1, 2 and 4 exactly. The numbers must
        // agree with the bit order of the code built in decompose.
        mpfr_set_ui(out.emplace_back(4).mpfr(),
                    mpfr_nan_p(x)    ? 1
                    : mpfr_zero_p(x) ? 2
                    : mpfr_inf_p(x)  ? 4
                                     : 0,
                    MPFR_RNDN);
    }
    int getTypeId() const override { return sId.getId(); }
    // Input 0 is the value and input 1 the enable; decompose takes both ports by these indices.
    int countInputs() const override { return 2; }
    int countOutputs() const override { return 2; }
    bool decompose(CMathFunc* unit) override {
        CModel* model = unit->getModel();
        const std::string& base = unit->GetName();
        CFuncUnit::Port& portX = unit->getInPort(0);
        const int wE = portX.getWE(), wF = portX.getWF();
        Signal* x = buildFPSignal(true, wE, wF, portX.disconnectAndGetOldNet(), "x", base);
        Signal* enable = new Signal(Boolean(), unit->getInPort(1).disconnectAndGetOldNet(), "enableSignal", base);
        const _ExceptionSignals e = getExceptions(x, enable, true);
        // The first operand lands on top, so infinity weighs 4, zero 2 and NaN 1, the same numbers
        // Function returns. A regular value leaves all three bits clear.
        Signal* code = conc(e.infinity, e.zero, e.nan, "outExc");
        // The exponent is widened but not rebiased: it still counts from the input format's bias,
        // not from that of a format with wE + 2 exponent bits. Readers of the result must decode
        // it that way.
        Signal* exponent = conc(constant(model, Unsigned(2), 0, "zz", base), x->exponent(), "expR");
        // The value 1 in h + 1 bits gives h zeros followed by the significand's leading one, for
        // example 001 for h = 2. The one is thus stored explicitly, unlike in an ordinary IEEE
        // fraction field.
        Signal* lead = constant(model, Unsigned(mPad + 1), 1, "leftPad", base);
        // Without padding the right-hand constant would have no bits, so it is left out. With h =
        // 2 and wF = 10 the widths are 3 + 10 + 2 = 15, which is W.
        Signal* mantissa =
            mPad == 0 ? conc(lead, x->fraction(), "fracXPost")
                      : conc(lead, x->fraction(), constant(model, Unsigned(mPad), 0, "rightPad", base), "fracXPost");
        Signal* value = conc(x->sign(), exponent, mantissa, "r", FloatingPoint::get(wE + 2, wF + 2 * mPad + 1));
        driveOutput(unit, 0, value, "rCastFPToFPC")->getOutPort(CBitSelect::O_DATA0).setIEEE(wE + 2, wF + 2 * mPad + 1);
        driveOutput(unit, 1, code, "rCastFPToFPCExc")->getOutPort(CBitSelect::O_DATA0).setFixedPoint(false, 3, 0);
        return true;
    }

private:
    static DMFUniqueId sId;
    int mPad;
};
DMFUniqueId CastToExtended::sId;

// Patterns to try: every one when few, else edges of each field and random.
std::vector<Mpz> patterns(int wE, int wF, int random, bool withSubnormals) {
    const int w = wE + wF + 1;
    std::vector<Mpz> out;
    // Appends a copy of the pattern, since the caller reuses its variable, and silently drops
    // subnormals when they are not wanted.
    const auto add = [&](mpz_srcptr p) {
        Mpz field;
        mpz_fdiv_q_2exp(field.value, p, static_cast<mp_bitcnt_t>(wF));
        // Keeping wE bits removes the sign, so that negative subnormals are recognised as well.
        mpz_fdiv_r_2exp(field.value, field.value, static_cast<mp_bitcnt_t>(wE));
        Mpz fraction;
        mpz_fdiv_r_2exp(fraction.value, p, static_cast<mp_bitcnt_t>(wF));
        if (!withSubnormals && mpz_sgn(field.value) == 0 && mpz_sgn(fraction.value) != 0) return;
        out.emplace_back();
        mpz_set(out.back().value, p);
    };
    Mpz p;
    // Only (5, 10) is this narrow. It yields all 65536 patterns, or 63490 once the 2046 subnormals
    // are dropped, and the random count plays no part.
    if (w <= 16) {
        for (unsigned long v = 0; v < (1UL << w); ++v) {
            mpz_set_ui(p.value, v);
            add(p.value);
        }
        return out;
    }
    testsupport::RandomOperands operands(static_cast<unsigned long>(w));
    for (int i = 0; i < random; ++i) {
        Mpz e, f;
        operands.signedOperand(e.value, static_cast<unsigned>(wE));
        operands.signedOperand(f.value, static_cast<unsigned>(wF));
        // The drawn fields may be negative. The floor remainder turns them into nonnegative bit
        // patterns that fit their field: -1 in eight bits becomes 255, an exponent of all ones.
        mpz_fdiv_r_2exp(e.value, e.value, static_cast<mp_bitcnt_t>(wE));
        mpz_fdiv_r_2exp(f.value, f.value, static_cast<mp_bitcnt_t>(wF));
        // The sign alternates with the index. Exponent and fraction are then shifted in below it,
        // which works only because each was first reduced to its own width.
        mpz_set_ui(p.value, static_cast<unsigned long>(i % 2));
        mpz_mul_2exp(p.value, p.value, static_cast<mp_bitcnt_t>(wE));
        mpz_ior(p.value, p.value, e.value);
        mpz_mul_2exp(p.value, p.value, static_cast<mp_bitcnt_t>(wF));
        mpz_ior(p.value, p.value, f.value);
        add(p.value);
    }
    return out;
}

// The total widths are 16, 32, 64 and 128 bits, which is why patterns travel as multiple-precision
// integers throughout.
const IeeeFormat kFormats[] = {{5, 10}, {8, 23}, {11, 52}, {15, 112}};

// A generator's unit on input nets of the given port widths.
struct UnitUnderTest {
    NetlistFixture fx;
    std::vector<Signal*> outputs;
    Signal* x = nullptr;

    UnitUnderTest(DecomposeMathFunc* generator, const Type* inType, const std::vector<const Type*>& outTypes) {
        x = fx.input(inType, "x");
        std::vector<CNet*> outNets;
        for (const Type* t : outTypes) {
            outNets.push_back(new CNet(&fx.model));
            outputs.push_back(new Signal(t, outNets.back(), "y", "t"));
        }
        auto* unit = new CMathFunc(&fx.model, "core", generator, true);
        unit->Connect(outNets, {x->net()}, nullptr);
        // The generators read their field widths from port 0 when they decompose, so the port
        // types are set before the model is propagated and reset.
        unit->getInPort(0).setType(inType);
        for (size_t j = 0; j < outTypes.size(); ++j) unit->getOutPort(static_cast<int>(j)).setType(outTypes[j]);
        unit->PropagateClocksAndWidths(nullptr);
        fx.model.Reset();
    }
    void run(mpz_srcptr input) {
        fx.set(x, input);
        fx.model.Execute();
    }
    // Reads what the latest run left on the output, so call run first.
    void output(size_t j, mpz_ptr out) { fx.get(outputs[j], out); }
};

}  // namespace

TEST(Generators, AbsoluteValueMatchesItsFunctionBitForBit) {
    for (const IeeeFormat& f : kFormats) {
        for (const bool lib : {false, true}) {
            auto* generator = new AbsGenerator;
            const Type* type = lib ? static_cast<const Type*>(FPLib::get(f.wE, f.wF)) : FloatingPoint::get(f.wE, f.wF);
            UnitUnderTest uut(generator, type, {type});
            int checked = 0;
            for (const Mpz& bits : patterns(f.wE, f.wF, 3000, true)) {
                // The fraction's bits and the leading one make wF + 1, so unpacking is exact.
                NumValue in(f.wF + 1);
                uctest::unpackIEEE(in.mpfr(), bits.value, f.wE, f.wF);
                // An FPLib operand carries the code of its class on top.
                Mpz input;
                mpz_set(input.value, bits.value);
                if (lib) {
                    const unsigned long code = mpfr_nan_p(in.mpfr())    ? 3
                                               : mpfr_inf_p(in.mpfr())  ? 2
                                               : mpfr_zero_p(in.mpfr()) ? 0
                                                                        : 1;
                    Mpz top;
                    mpz_set_ui(top.value, code);
                    // The code moves above the sign: at (5, 10), 0xBC00 with code 1 becomes
                    // 0x1BC00.
                    mpz_mul_2exp(top.value, top.value, static_cast<mp_bitcnt_t>(f.wE + f.wF + 1));
                    mpz_ior(input.value, input.value, top.value);
                }
                std::vector<NumValue> out;
                generator->Function(out, {in}, {static_cast<unsigned>(f.wF + 1)}, {MPFR_RNDN});
                uut.run(input.value);
                Mpz got;
                uut.output(0, got.value);
                // An MPFR NaN holds no payload, so packing the reference could not give the
                // expected bits. They are derived from the input pattern instead, where only the
                // sign may change.
                if (mpfr_nan_p(in.mpfr())) {
                    // A NaN stays a NaN with its payload and a clear sign.
                    Mpz expected;
                    mpz_set(expected.value, input.value);
                    mpz_clrbit(expected.value, static_cast<mp_bitcnt_t>(f.wE + f.wF));
                    ASSERT_EQ(0, mpz_cmp(got.value, expected.value)) << testsupport::hexOf(bits.value);
                    continue;
                }
                const simulation::MPZ expected =
                    unitcore::packFloatingPointToMPZ(out[0].mpfr(), f.wE, f.wF, lib, false);
                ASSERT_EQ(0, mpz_cmp(got.value, expected.value))
                    << "(" << f.wE << ", " << f.wF << ") " << testsupport::hexOf(bits.value) << ": got "
                    << testsupport::hexOf(got.value) << ", expected " << testsupport::hexOf(expected.value);
                ++checked;
            }
            // NaNs do not count here. The bound keeps the test from passing on a pattern list that
            // is nearly empty or nearly all NaNs.
            EXPECT_GT(checked, 1000);
        }
    }
}

TEST(Generators, CastToTheExtendedFormatMatchesItsFunction) {
    for (const IeeeFormat& f : kFormats) {
        for (const int h : {0, 2}) {
            const int W = f.wF + 2 * h + 1;
            auto* generator = new CastToExtended(h);
            UnitUnderTest uut(generator, FloatingPoint::get(f.wE, f.wF),
                              {FloatingPoint::get(f.wE + 2, W), Unsigned(3)});
            // Subnormals are left out because the two sides differ on them: Function returns their
            // value with code 0, while the decomposition classes them as zero.
            for (const Mpz& bits : patterns(f.wE, f.wF, 3000, false)) {
                NumValue in(f.wF + 1);
                uctest::unpackIEEE(in.mpfr(), bits.value, f.wE, f.wF);
                std::vector<NumValue> out;
                generator->Function(out, {in}, {static_cast<unsigned>(W), 4}, {MPFR_RNDN, MPFR_RNDN});
                uut.run(bits.value);
                Mpz value, code;
                uut.output(0, value.value);
                uut.output(1, code.value);
                ASSERT_EQ(mpfr_get_ui(out[1].mpfr(), MPFR_RNDN), mpz_get_ui(code.value))
                    << testsupport::hexOf(bits.value);
                if (mpz_sgn(code.value) != 0) continue;  // the value carries only its sign then
                // A regular value: (-1)^s m 2^(e - bias - wF - h).
                Mpz m, e;
                mpz_fdiv_r_2exp(m.value, value.value, static_cast<mp_bitcnt_t>(W));
                mpz_fdiv_q_2exp(e.value, value.value, static_cast<mp_bitcnt_t>(W));
                mpz_fdiv_r_2exp(e.value, e.value, static_cast<mp_bitcnt_t>(f.wE + 2));
                // This is the bias of the input format, since the cast only puts zeros above the
                // exponent.
                const long bias = (1L << (f.wE - 1)) - 1;
                uctest::Mpfr decoded(W);
                // The significand is read as an integer, so its wF fraction bits and h padding
                // bits are taken off the exponent. For 1.0 at (5, 10) with h = 2, m is 4096 and
                // the exponent 15 - 15 - 10 - 2 = -12, which gives 1 again.
                mpfr_set_z_2exp(decoded.value, m.value, static_cast<long>(mpz_get_ui(e.value)) - bias - f.wF - h,
                                MPFR_RNDN);
                // The sign sits above W significand and wE + 2 exponent bits, at bit 22 for (5,
                // 10) with h = 2.
                if (mpz_tstbit(value.value, static_cast<mp_bitcnt_t>(W + f.wE + 2)))
                    mpfr_neg(decoded.value, decoded.value, MPFR_RNDN);
                ASSERT_TRUE(mpfr_equal_p(decoded.value, out[0].mpfr())) << testsupport::hexOf(bits.value);
            }
        }
    }
}
