// Rounding to integral values: the four generators' netlists against their
// MPFR reference models on every half-precision pattern and on special and
// random operands at single and double precision, the documented cases one
// by one, rint's FPLib output, the format checks and the floor builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include <unitcore/messages.h>
#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "fp_unit_harness.h"
#include "opmath/fparith/hw_fp_rounding.h"
#include "opmath/framework/builder_fp.h"

namespace {

using optest::GeneratorUnit;
using optest::generatorUnits;
using optest::IeeeFormat;
using optest::Mpfr;
using optest::Mpz;

// Drives netlists and reference models with the same operands and compares the resulting bit
// patterns. A table pairs each operator's name with a factory, and other tests pick entries from
// it by index. The shared checker gives one fresh generator to a unit, which must be elaborated
// before it runs, and keeps a second one for its MPFR model. A helper turns the model's value back
// into a pattern, so signs of zeros and NaN encodings count in the comparison. The later tests
// cover class codes on FPLib ports, refused formats, generator identities and the fpFloor builder.
struct Rounding {
    const char* name;
    std::function<DecomposeMathFunc*(int wE, int wF)> make;
    bool keepsNaN;  // a NaN passes with its sign and fraction
};

// The order is part of the tests: 0 floor, 1 ceil, 2 round, 3 rint. The case tables, the prefix
// list and the FPLib test index into it, so a new entry belongs at the end.
const Rounding kRoundings[] = {
    {"floor", [](int e, int f) { return new DMFloatFloor(e, f); }, true},
    {"ceil", [](int e, int f) { return new DMFloatCeil(e, f); }, true},
    {"round", [](int e, int f) { return new DMFloatRound(e, f); }, false},
    {"rint", [](int e, int f) { return new DMFloatRint(e, f); }, false},
};

// What the netlist must give for x: the reference model on x's value with a
// subnormal read as a zero of its sign.
void expected(mpz_ptr out, DecomposeMathFunc& model, const Rounding& r, mpz_srcptr x, IeeeFormat f) {
    std::vector<NumValue> in(1), result;
    // wF + 1 bits hold the fraction and the implicit leading one, 11 for half precision, so
    // decoding a pattern loses nothing.
    in[0] = NumValue(f.wF + 1);
    optest::decodeFlushed(in[0].mpfr(), x, f);
    // An MPFR NaN has no fraction to carry through the model, so for floor and ceil the expected
    // pattern is copied straight from x. For round and rint the NaN goes on through the model and
    // takes the pattern packIeee gives it.
    if (mpfr_nan_p(in[0].mpfr()) && r.keepsNaN) {
        mpz_set(out, x);
        return;
    }
    model.Function(result, in, {static_cast<unsigned>(f.wF + 1)}, {MPFR_RNDN});
    optest::packIeee(out, result.at(0).mpfr(), f);
}

// One elaborated unit serves the whole operand list. A mismatch ends only this call, since ASSERT
// returns from the function it stands in, so the calling test still goes on to its next rounding.
void checkAll(const Rounding& r, IeeeFormat f, const std::vector<Mpz>& operands) {
    GeneratorUnit u(r.make(f.wE, f.wF), f, 1);
    u.elaborate();
    // A separate instance serves as the model because decomposition changes a generator: it
    // overwrites its widths with those of the port.
    std::unique_ptr<DecomposeMathFunc> model(r.make(f.wE, f.wF));
    Mpz got, want;
    for (const Mpz& x : operands) {
        u.run(got, {&x});
        expected(want, *model, r, x.value, f);
        // Comparing patterns rather than values tells -0 from +0 and lets two NaNs match, neither
        // of which a floating-point comparison would do.
        ASSERT_EQ(mpz_cmp(got, want), 0) << r.name << " (" << f.wE << ", " << f.wF << ") of " << optest::hex(x)
                                         << ": got " << optest::hex(got) << ", want " << optest::hex(want);
    }
}

TEST(IntegralRounding, EveryHalfPrecisionPattern) {
    const IeeeFormat half{5, 10};
    // 1 sign, 5 exponent and 10 fraction bits make 2^16 patterns, so subnormals, infinities and
    // the NaNs of both signs are included.
    std::vector<Mpz> all(1u << 16);
    for (unsigned long v = 0; v < all.size(); ++v) mpz_set_ui(all[v], v);
    for (const Rounding& r : kRoundings) checkAll(r, half, all);
}

// Single precision already has 2^32 patterns, so a list of operands replaces the exhaustive loop
// used for half.
TEST(IntegralRounding, SingleAndDoublePrecision) {
    for (const IeeeFormat f : {IeeeFormat{8, 23}, IeeeFormat{11, 52}})
        for (const Rounding& r : kRoundings) checkAll(r, f, optest::ieeeOperands(f, 20000, 112));
}

// The cases the operators are known by, through both the reference model
// and the netlist at single precision.
TEST(IntegralRounding, DocumentedCases) {
    // The rows separate the tie rules: round takes -2.5 away from zero to -3, while rint takes 2.5
    // to the even 2 and -3.5 to -4. 8388607.5 is 2^23 - 0.5, the largest single with a fractional
    // part; rounding it up carries into the next exponent. 8388609 is above 2^23, where the
    // spacing is 1, and must come back unchanged.
    struct Case {
        int rounding;  // index into kRoundings
        double x;
        double want;
    } cases[] = {
        {0, 0.5, 0.0},
        {0, -0.5, -1.0},
        {0, -1.5, -2.0},
        {0, -3.5, -4.0},
        {0, -2.0, -2.0},
        {0, -0.0, -0.0},
        {0, 7.75, 7.0},
        {1, -0.5, -0.0},
        {1, 0.5, 1.0},
        {1, 1.5, 2.0},
        {1, -1.5, -1.0},
        {1, 3.5, 4.0},
        {1, 0.0, 0.0},
        {2, 0.5, 1.0},
        {2, -0.5, -1.0},
        {2, 0.49, 0.0},
        {2, -2.5, -3.0},
        {2, 2.4, 2.0},
        {2, -0.3, -0.0},
        {3, 0.5, 0.0},
        {3, -0.5, -0.0},
        {3, 0.75, 1.0},
        {3, 1.5, 2.0},
        {3, 2.5, 2.0},
        {3, -3.5, -4.0},
        {3, 8388609.0, 8388609.0},
        {2, 8388607.5, 8388608.0},
        {3, 8388607.5, 8388608.0},
    };
    const IeeeFormat single{8, 23};
    for (const Case& c : cases) {
        const Rounding& r = kRoundings[c.rounding];
        std::unique_ptr<DecomposeMathFunc> model(r.make(8, 23));
        std::vector<NumValue> in(1), out;
        in[0] = NumValue(24);
        // At 24 bits a value such as 0.49 is rounded to single precision here, so the model and
        // the netlist below see the same operand.
        mpfr_set_d(in[0].mpfr(), c.x, MPFR_RNDN);
        model->Function(out, in, {24}, {MPFR_RNDZ});  // the roundings are not read
        EXPECT_EQ(mpfr_get_d(out.at(0).mpfr(), MPFR_RNDN), c.want) << r.name << "(" << c.x << ")";
        // The equality above accepts 0.0 for -0.0, so the sign needs its own check, as for
        // ceil(-0.5) = -0.
        EXPECT_EQ(mpfr_signbit(out.at(0).mpfr()) != 0, std::signbit(c.want)) << r.name << "(" << c.x << ")";

        Mpz x, got, want;
        optest::packIeee(x, in[0].mpfr(), single);
        // The netlist is held to the model's result, which the two checks above have already
        // compared with the table.
        optest::packIeee(want, out[0].mpfr(), single);
        GeneratorUnit u(r.make(8, 23), single, 1);
        u.elaborate();
        u.run(got, {&x});
        EXPECT_EQ(mpz_cmp(got, want), 0) << r.name << "(" << c.x << ") netlist";
    }
}

// Subnormals count as zeros in the netlist while the reference rounds their
// value: the floor of a negative subnormal is -0 there and -1 here.
TEST(IntegralRounding, SubnormalsAreZerosInTheNetlistOnly) {
    const IeeeFormat single{8, 23};
    Mpz x, got, fraction;
    mpz_set_ui(fraction, 5);
    // Sign set, exponent 0 and fraction 5 give 0x80000005, the value -5 * 2^-149.
    optest::encodeIeee(x, true, 0, fraction, single);
    GeneratorUnit u(new DMFloatFloor(), single, 1);
    u.elaborate();
    u.run(got, {&x});
    EXPECT_EQ(optest::hex(got), "80000000");
    DMFloatFloor floor;
    std::vector<NumValue> in(1), out;
    in[0] = NumValue(24);
    // decodeIeee keeps the subnormal's value, unlike the decodeFlushed call in expected, so the
    // model sees a tiny negative number and floors it to -1.
    optest::decodeIeee(in[0].mpfr(), x, single);
    floor.Function(out, in, {24}, {MPFR_RNDN});
    EXPECT_EQ(mpfr_get_d(out.at(0).mpfr(), MPFR_RNDN), -1.0);
}

// Rint with an FPLib input and output: the code of the result, x's own
// fields wherever the rounding range does not compute them.
TEST(IntegralRounding, RintOnFPLibPortsGivesTheClassCode) {
    // The FPLib word here has 18 bits: a two-bit class code (0 zero, 1 normal, 2 infinity, 3 NaN)
    // above the 16 bits of sign, exponent and fraction. The loops run each code with each field
    // pattern, including fields that do not fit the code.
    const IeeeFormat half{5, 10};
    GeneratorUnit u(new DMFloatRint(5, 10), half, 1, GeneratorUnit::Port::FPLib, GeneratorUnit::Port::FPLib);
    u.elaborate();
    DMFloatRint model(5, 10);
    const Rounding& rint = kRoundings[3];
    Mpz x, got, want, fields;
    for (unsigned long code = 0; code < 4; ++code)
        for (unsigned long p = 0; p < (1ul << 16); ++p) {
            mpz_set_ui(x, (code << 16) | p);
            const unsigned long e = (p >> 10) & 31, fraction = p & 1023;
            const long bias = half.bias();
            unsigned long wantCode = code, wantFields = p;
            if (code == 3) wantFields = p & 0x7fff;  // NaN: positive
            // From exponent bias + 10 = 25 on, |x| is at least 2^10 and its 10 fraction bits hold
            // no fractional part, so code and fields pass through unchanged.
            if (code == 1 && static_cast<long>(e) < bias + 10) {
                // Exponents up to 13 mean |x| < 0.5, and exponent 14 with fraction 0 is 0.5
                // itself, a tie that goes to the even 0. Only the code then turns to zero and the
                // fields stay x's: 0x3800 gives code 0 with fields 0x3800, while 0x3801 rounds to
                // 1.0, code 1 with 0x3c00.
                if (static_cast<long>(e) <= bias - 2 || (static_cast<long>(e) == bias - 1 && fraction == 0)) {
                    wantCode = 0;
                } else {
                    // The reference helper takes a plain IEEE pattern, so the fields go in without
                    // the class code that x carries above them.
                    mpz_set_ui(fields, p);
                    expected(want, model, rint, fields, half);
                    wantFields = mpz_get_ui(want);
                }
            }
            u.run(got, {&x});
            ASSERT_EQ(mpz_get_ui(got), (wantCode << 16) | wantFields) << "code " << code << " fields " << p;
        }
    // An FPLib infinity or NaN stays one on an IEEE output whatever fields
    // it carries (small ones look like zeros to the rounding range).
    GeneratorUnit toIeee(new DMFloatRint(5, 10), half, 1, GeneratorUnit::Port::FPLib, GeneratorUnit::Port::IEEE);
    toIeee.elaborate();
    // The fields stand for +0, 0.5, a negative subnormal and 2.0, values the rounding would
    // otherwise treat in different ways.
    for (unsigned long p : {0ul, 0x3800ul, 0x8001ul, 0x4000ul}) {
        mpz_set_ui(x, (2ul << 16) | p);
        toIeee.run(got, {&x});
        // Infinity keeps the sign from its fields: 0x8001 gives 0xfc00. A NaN drops it, so the
        // same fields give 0x7c01 below.
        EXPECT_EQ(mpz_get_ui(got), (p & 0x8000) | 0x7c00) << "infinity with fields " << p;
        mpz_set_ui(x, (3ul << 16) | p);
        toIeee.run(got, {&x});
        EXPECT_EQ(mpz_get_ui(got), 0x7c01ul) << "NaN with fields " << p;
    }
}

TEST(IntegralRounding, OutputUnitNames) {
    // Lined up with kRoundings. Round and rint share a prefix, so this name does not tell the two
    // apart.
    const char* prefixes[] = {"floorX", "ceilX", "roundX", "roundX"};
    for (int k = 0; k < 4; ++k) {
        GeneratorUnit u(kRoundings[k].make(8, 23), {8, 23}, 1);
        u.elaborate();
        EXPECT_TRUE(optest::hasOutputUnit(u.fx.model, "u", prefixes[k])) << prefixes[k];
    }
}

TEST(IntegralRounding, RefusesOtherFormats) {
    struct Case {
        int rounding;
        GeneratorUnit::Port input;
        GeneratorUnit::Port output;
        const char* message;
        const char* file;
        // The position reported by the failing check, compared as text below: 81 for the input
        // format checks, 283 for rint's output check.
        unsigned line;
    } cases[] = {
        {0, GeneratorUnit::Port::FPLib, GeneratorUnit::Port::FPLib, "DMFloatFloor : unsupported data type",
         "opmath/hw_fp_floor", 81},
        {1, GeneratorUnit::Port::FPLib, GeneratorUnit::Port::FPLib, "DMFloatCeil : unsupported data type",
         "opmath/hw_fp_ceil", 81},
        {2, GeneratorUnit::Port::FPLib, GeneratorUnit::Port::IEEE, "DMFloatRound : unsupported data type",
         "opmath/hw_fp_round", 81},
        {3, GeneratorUnit::Port::Untyped, GeneratorUnit::Port::IEEE, "DMFloatRint : unsupported data type",
         "opmath/hw_fp_rint", 81},
        {3, GeneratorUnit::Port::IEEE, GeneratorUnit::Port::Untyped, "DMFloatRint : output type unsupported",
         "opmath/hw_fp_rint", 283},
    };
    for (const Case& c : cases) {
        const Rounding& r = kRoundings[c.rounding];
        GeneratorUnit u(r.make(8, 23), {8, 23}, 1, c.input, c.output);
        // The line number doubles as the marker of an input refusal. If those checks move, this 81
        // must follow the table, or the port check at the end is silently skipped. For the output
        // refusal nothing is asserted about the ports.
        const bool inputRefused = c.line == 81;
        try {
            u.elaborate();
            ADD_FAILURE() << c.message << ": accepted";
        } catch (const unitcore::AssertionFailure& failure) {
            EXPECT_EQ(failure.getParams().at("msg"), c.message);
            EXPECT_EQ(failure.getParams().at("file"), c.file);
            EXPECT_EQ(failure.getParams().at("line"), std::to_string(c.line));
            EXPECT_EQ(failure.getParams().at("cond"), "");
        }
        // A refused input format leaves the ports as they were.
        if (inputRefused) {
            EXPECT_NE(u.unit->getInPort(0).getNet(), nullptr) << c.message;
        }
    }
}

TEST(IntegralRounding, DefaultsAndIdentities) {
    const DMFloatFloor floor;
    const DMFloatCeil ceil;
    const DMFloatRound round;
    const DMFloatRint rint;
    // The casts give the braced list a single element type, which the loop needs because the four
    // objects are of different classes.
    for (const opmath::IntegralRounding* g :
         {static_cast<const opmath::IntegralRounding*>(&floor), static_cast<const opmath::IntegralRounding*>(&ceil),
          static_cast<const opmath::IntegralRounding*>(&round), static_cast<const opmath::IntegralRounding*>(&rint)}) {
        EXPECT_EQ(g->getWE(), 8u);
        EXPECT_EQ(g->getWF(), 23u);
        // Two inputs although the operators take one operand: port 1 is the enable, as the fpFloor
        // test shows.
        EXPECT_EQ(g->countInputs(), 2);
        EXPECT_EQ(g->countOutputs(), 1);
    }
    const int ids[] = {DMFloatFloor::getClassId(), DMFloatCeil::getClassId(), DMFloatRound::getClassId(),
                       DMFloatRint::getClassId()};
    EXPECT_EQ(floor.getTypeId(), ids[0]);
    EXPECT_EQ(rint.getTypeId(), ids[3]);
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) EXPECT_NE(ids[i], ids[j]);
    // decompose takes the widths from the port.
    DMFloatCeil* wide = new DMFloatCeil(5, 10);
    // Built for (5, 10) but placed on (11, 52) ports, so a generator that kept its constructor
    // widths would fail the two checks below.
    GeneratorUnit u(wide, {11, 52}, 1);
    u.elaborate();
    EXPECT_EQ(wide->getWE(), 11u);
    EXPECT_EQ(wide->getWF(), 52u);
}

TEST(FpFloor, NamesEnablePortsAndResult) {
    for (bool fplib : {false, true}) {
        optest::ModelFixture fx;
        const FloatingPoint* format = fplib ? FPLib::get(8, 23) : FloatingPoint::get(8, 23);
        Signal* x = fx.input(format, "x");
        Signal* en = fx.input(Boolean(), "en");
        while (fx.model.getUnitCounter() < 41) zero(&fx.model, "pad");
        // The unit takes the counter plus one as its number; padding the counter to 41 first makes
        // the expected name a fixed acc_uid42.
        Signal* named = fpFloor(x, en, "acc");
        EXPECT_EQ(fx.model.getUnitCounter(), 42);
        EXPECT_EQ(named->name(), "acc_uid42");
        EXPECT_EQ(named->basename(), "t");
        // Pointer equality: the result carries the very format object of x, not an equal one.
        EXPECT_EQ(named->fp(), format);
        // Read before the call, because building the unit moves the counter on. The empty name
        // then falls back to the builder's own, and the null enable becomes VCC.
        const std::string n = std::to_string(fx.model.getUnitCounter() + 1);
        Signal* plain = fpFloor(x, nullptr, "");
        EXPECT_EQ(plain->name(), "fpFloor_uid" + n);
        const std::vector<CMathFunc*> units = generatorUnits(fx.model);
        // ASSERT rather than EXPECT, since the lines below index both units.
        ASSERT_EQ(units.size(), 2u);
        EXPECT_EQ(units[0]->GetName(), "t/acc_uid42");
        EXPECT_EQ(units[0]->getInPort(1).getNet(), en->net());
        EXPECT_EQ(units[1]->getInPort(1).getNet(), fx.model.GetVCC());
        for (CMathFunc* unit : units) {
            EXPECT_NE(dynamic_cast<DMFloatFloor*>(unit->getDecompose()), nullptr);
            for (CFuncUnit::Port* port : {&unit->getInPort(0), &unit->getOutPort(0)}) {
                EXPECT_EQ(port->isFPLib(), fplib);
                EXPECT_EQ(port->isIEEE(), !fplib);
                EXPECT_EQ(port->getWE(), 8);
                EXPECT_EQ(port->getWF(), 23);
            }
        }
    }
}

TEST(FpFloor, FloorsThroughItsUnitAndRefusesOtherSignals) {
    optest::ModelFixture fx;
    Signal* x = fx.input(FloatingPoint::get(8, 23), "x");
    Signal* r = fpFloor(x, nullptr, "f");
    // Comes after the builder has added its unit and before the input is set and the model
    // executed.
    fx.model.Reset();
    const IeeeFormat single{8, 23};
    Mpfr v(24);
    Mpz bits;
    // A negative operand with a fractional part tells floor from truncation: -2.25 must give -3,
    // not -2.
    mpfr_set_d(v, -2.25, MPFR_RNDN);
    optest::packIeee(bits, v, single);
    fx.set(x, bits);
    fx.model.Execute();
    // v and bits are reused for the expected result, which is possible because the input has
    // already been set and executed.
    mpfr_set_d(v, -3.0, MPFR_RNDN);
    optest::packIeee(bits, v, single);
    EXPECT_EQ(fx.get(r), mpz_get_ui(bits));

    Signal* fixed = fx.input(FixedPoint::get(16, 8, true), "q");
    optest::expectBuilderRefusal(
        fx, [&] { fpFloor(fixed, nullptr, ""); }, "x->fp()!=NULL",
        "fpFloor: The input signal must have floating-point semantics");
}

}  // namespace
