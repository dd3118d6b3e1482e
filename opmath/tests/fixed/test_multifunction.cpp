// The fused fixed-point multifunction unit: every operation code on edge
// and random operands of several widths against the operation table,
// written here from the unit's definition; the reference model against the
// same table, which it follows except for -x and |x| of the most negative x
// (the netlist saturates those to 2^(w-1) - 1).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <testsupport/random.h>

#include "fixed/fixed_harness.h"
#include "opmath/fixed/hw_fxp_fused_multifunction.h"

namespace {

using optest::FixedUnit;
using optest::PortFormat;

// One test vector: x, y and z as signed values that must fit the tested width, and sel in 0..3 for
// its 2-bit port.
struct Operands {
    mpz_class x, y, z;
    int sel;
};

// The w-bit signed value of v's bits.
mpz_class wrap(const mpz_class& v, int w) { return optest::patternValue(optest::patternOf(v, w), w, true); }

// R and F by the table, on the signed values; `saturating` gives the
// netlist's -x and |x| of the most negative x.
std::pair<mpz_class, mpz_class> expected(int code, const Operands& o, int w, bool saturating) {
    const mpz_class &x = o.x, &y = o.y, &z = o.z;
    const mpz_class min = -(mpz_class(1) << (w - 1));
    // mpz_tstbit reads a negative number as two's complement with endless sign bits, so a negative
    // x or y needs no masking first.
    const auto bit = [&](const mpz_class& v, long i) {
        return mpz_tstbit(v.get_mpz_t(), static_cast<mp_bitcnt_t>(i)) != 0;
    };
    // Built as a non-negative pattern up to 2^w - 1, so code 7 has to wrap it into the signed
    // range: with w = 4, x = 1 gives 8, which wraps to -8.
    mpz_class reversed = 0;
    for (int i = 0; i < w; ++i)
        if (bit(x, i)) reversed += mpz_class(1) << (w - 1 - i);
    switch (code) {
        // The bitwise operators of mpz_class also work in endless two's complement, so signed
        // w-bit operands give signed w-bit results and codes 0 to 6 need no wrap.
        case 0:
            return {x & y & z, 0};
        case 1:
            return {x | y | z, 0};
        case 2:
            return {x ^ y, 0};
        case 3:
            return {~(x & y & z), 0};
        case 4:
            return {~(x | y | z), 0};
        case 5:
            return {~(x ^ y), 0};
        case 6:
            return {~x, 0};
        case 7:
            return {wrap(reversed, w), 0};
        case 8:
            return {0, x == y ? 1 : 0};
        case 9:
            return {0, x != y ? 1 : 0};
        case 10:
            return {0, x >= y ? 1 : 0};
        case 11:
            return {0, x < y ? 1 : 0};
        case 12:
            return {x < y ? x : y, 0};
        case 13:
            return {x < y ? y : x, 0};
        // At w = 8 and x = -128 the netlist's value is 127 and the reference model's 128, which w
        // signed bits cannot hold.
        case 14:
            return {saturating && x == min ? mpz_class(-min - 1) : mpz_class(-x), 0};
        case 15:
            return {saturating && x == min ? mpz_class(-min - 1) : mpz_class(abs(x)), 0};
        // As a signed value, -1 is the pattern of all ones, so this flag is the AND of x's bits
        // and code 17 the OR.
        case 16:
            return {0, x == -1 ? 1 : 0};
        case 17:
            return {0, x != 0 ? 1 : 0};
        case 18:
            return {o.sel == 0 ? x : o.sel == 1 ? y : o.sel == 2 ? z : mpz_class(0), 0};
        // The range test comes first so that only an index in 0..w-1 is converted and looked up; a
        // negative y, or one of w or more, gives 0.
        case 19:
            return {0, y >= 0 && y < w && bit(x, y.get_si()) ? 1 : 0};
        // Codes 20 to 31 give zero on both outputs.
        default:
            return {0, 0};
    }
}

std::vector<Operands> operandsOf(int w) {
    const mpz_class min = -(mpz_class(1) << (w - 1)), max = (mpz_class(1) << (w - 1)) - 1;
    std::vector<mpz_class> edges{0, -1, min, max};
    // At w = 1 the only values are -1 and 0, so 1 would not fit its port.
    if (w >= 2) edges.insert(edges.end(), {1, min + 1, max - 1});
    // Mostly bit indices for code 19, on both sides of 0 and of w. Narrow widths drop what they
    // cannot hold: w = 2 ends at 1, so 2 and 3 are left out. Repeated edges do no harm.
    for (int k : {-2, -1, 0, 1, w - 2, w - 1, w, w + 1})
        if (k >= min && k <= max) edges.push_back(k);
    std::vector<Operands> out;
    // z steps through the edges along with y. From w = 4 on there are 15 edges, and 7 shares no
    // factor with 15, so the indices 0, 7, 14, 6, ... reach every edge once for each x.
    for (const mpz_class& x : edges)
        for (const mpz_class& y : edges) out.push_back({x, y, edges[(out.size() * 7) % edges.size()], 0});
    testsupport::RandomOperands random(static_cast<unsigned long>(w));
    optest::Mpz v;
    const auto draw = [&] {
        random.signedOperand(v, static_cast<unsigned>(w));
        return mpz_class(v.value);
    };
    for (int k = 0; k < 300; ++k) {
        const mpz_class x = draw(), y = draw();
        out.push_back({x, y, draw(), 0});
    }
    // Only code 18 reads sel in the table; cycling it by position spreads its four values over
    // edge and random operands alike.
    for (std::size_t k = 0; k < out.size(); ++k) out[k].sel = static_cast<int>(k % 4);
    return out;
}

class FusedMultiFunction : public testing::TestWithParam<int> {};

TEST_P(FusedMultiFunction, EveryCodeFollowsTheTable) {
    const int w = GetParam();
    // The port formats follow the order of the values passed to run(): x, y, z, sel, code.
    FixedUnit u(new DMFxPFusedMultiFunction(w),
                {PortFormat::fixed(w, 0, true), PortFormat::fixed(w, 0, true), PortFormat::fixed(w, 0, true),
                 PortFormat::fixed(2, 0, false), PortFormat::fixed(5, 0, false)},
                PortFormat::fixed(w, 0, true));
    // The second output port.
    CNet* flagNet = new CNet(&u.fx.model);
    // run() returns R alone, so F gets a net of its own, connected before decompose() and read
    // back after each run.
    u.unit->getOutPort(1).connect(flagNet);
    u.decompose();
    EXPECT_TRUE(optest::hasOutputUnit(u.fx.model, "u", "RW"));
    EXPECT_TRUE(optest::hasOutputUnit(u.fx.model, "u", "R1"));
    DMFxPFusedMultiFunction reference(w);
    // Shared by the netlist and reference checks: the first five mismatches are printed, the rest
    // only counted.
    int failures = 0;
    for (int code = 0; code < 32; ++code)
        for (const Operands& o : operandsOf(w)) {
            const mpz_class r =
                optest::patternValue(u.run({optest::patternOf(o.x, w), optest::patternOf(o.y, w),
                                            optest::patternOf(o.z, w), mpz_class(o.sel), mpz_class(code)}),
                                     w, true);
            mpz_class f;
            u.fx.get(flagNet, f.get_mpz_t());
            const auto want = expected(code, o, w, true);
            if ((r != want.first || f != want.second) && ++failures <= 5)
                ADD_FAILURE() << "code " << code << " x=" << o.x << " y=" << o.y << " z=" << o.z << " sel=" << o.sel
                              << ": R=" << r << " F=" << f << ", not " << want.first << " " << want.second;
            // The reference model.
            std::vector<NumValue> in(5), out;
            // Same order as the ports. With w + 8 bits of precision each value is exact, even code
            // 31 at w = 1, so the rounding mode has no effect.
            const mpz_class values[] = {o.x, o.y, o.z, o.sel, code};
            for (int i = 0; i < 5; ++i) {
                in[i] = NumValue(w + 8);
                mpfr_set_z(in[i].mpfr(), values[i].get_mpz_t(), MPFR_RNDN);
            }
            reference.Function(out, in, {static_cast<unsigned>(w + 8), 8}, {MPFR_RNDN, MPFR_RNDN});
            // The unsaturated table: 2^(w-1) is a valid result here, and the output precision of w
            // + 8 bits holds it.
            const auto model = expected(code, o, w, false);
            mpz_class mr, mf;
            mpfr_get_z(mr.get_mpz_t(), out[0].mpfr(), MPFR_RNDN);
            mpfr_get_z(mf.get_mpz_t(), out[1].mpfr(), MPFR_RNDN);
            if ((mr != model.first || mf != model.second) && ++failures <= 5)
                ADD_FAILURE() << "reference, code " << code << " x=" << o.x << " y=" << o.y << ": " << mr << " " << mf;
        }
    EXPECT_EQ(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(Fixed, FusedMultiFunction, testing::Values(1, 2, 4, 5, 8, 13, 16, 33, 64));

TEST(FusedMultiFunctionChecks, RefusesOtherFormatsAndWidths) {
    // Everything but y fits the 8-bit unit, so a refusal can only come from y's format.
    const auto make = [](PortFormat y) {
        return std::make_unique<FixedUnit>(
            new DMFxPFusedMultiFunction(8),
            std::vector<PortFormat>{PortFormat::fixed(8, 0, true), y, PortFormat::fixed(8, 0, true),
                                    PortFormat::fixed(2, 0, false), PortFormat::fixed(5, 0, false)},
            PortFormat::fixed(8, 0, true));
    };
    auto mixed = make(PortFormat::fixed(9, 0, true));
    // The condition's text is compared literally, so rewording that assertion in the unit, even
    // with the same meaning, fails this test.
    try {
        mixed->decompose();
        ADD_FAILURE() << "accepted";
    } catch (const unitcore::AssertionFailure& failure) {
        EXPECT_EQ(failure.getParams().at("cond"), "portY.getW() == (int)m_w && portZ.getW() == (int)m_w");
    }
    // One sign, five exponent and two fraction bits make 8, the unit's own width, so it is the
    // kind of format that is refused and not its size.
    auto floating = make(PortFormat::ieee(5, 2));
    optest::expectRefusal(*floating, "DMFxPFusedMultiFunction: input format unsupported");
}

}  // namespace
