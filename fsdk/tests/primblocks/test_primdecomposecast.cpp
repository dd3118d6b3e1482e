// Cast decomposition: the networks of the rounding, wrapping and saturating
// conversions, and their values on edge-biased random inputs against the
// definition of a fixed-point conversion.
#include <testsupport/random.h>

#include <algorithm>

#include "primdecomposetesting.h"

namespace fsdk {
namespace {

using test::Rounding;
using test::T;

// The conversion by definition: the input rounded to the output's last
// place, then clamped to the output range (symmetrically: without its
// lowest value) or wrapped into its bits; clipped when clamping changed it.
struct Converted {
    mpq_class value;
    int clipped;
};

Converted convert(const mpq_class& x, const NumTypeSpec& to, Rounding rounding, const std::string& saturation) {
    mpz_class units = test::roundedUnits(x, to.fracBits(), rounding);
    const int width = to.fixedBits();
    mpz_class lo = 0, hi = (mpz_class(1) << width) - 1;
    if (to.isSigned()) {
        hi = (mpz_class(1) << (width - 1)) - 1;
        lo = saturation == "saturateSymmetric" ? mpz_class(-hi) : mpz_class(-hi - 1);
    }
    int clipped = 0;
    if (saturation == "saturateSymmetric" || saturation == "saturateAsymmetric") {
        clipped = units < lo || units > hi;
        units = std::max(lo, std::min(hi, units));
    } else {
        mpz_fdiv_r_2exp(units.get_mpz_t(), units.get_mpz_t(), static_cast<mp_bitcnt_t>(width));
        if (to.isSigned() && units > hi) units -= mpz_class(1) << width;
    }
    return {test::unitsValue(units, to), clipped};
}

class CastDecompose : public test::DecomposeTest {
protected:
    // A cast from a source of `from` to `to`, read on its result and, when
    // asked for, its clip output.
    Block* cast(const std::string& from, const std::string& to, const test::Pairs& params, bool clip) {
        test::Pairs all = params;
        all.push_back({"castOutputType", T(to)});
        std::vector<std::string> wires = {"primWireOut"};
        if (clip) wires.push_back("castWireClip");
        Block* b = prim("castBlock", {{"0", from}}, all, wires);
        reader(*b, "primWireOut", "kOut");
        if (clip) reader(*b, "castWireClip", "kClip");
        return b;
    }
};

struct NetworkCase {
    std::string from, to;
    test::Pairs params;
    std::vector<std::string> blocks;  // "name kind" in name order
};

// The networks of the edge cases: rounding, the low bits read as the
// output, limits and a select block where the rounded value can leave the
// output range, constants where no input bit is left.
TEST_F(CastDecompose, NetworksFollowWhatTheConversionCanDo) {
    const std::string round = "b_rnd truncateBlock", sel = "(b sel) bitSelectBlock";
    const std::vector<std::string> signedClamp = {
        "(dupName 0 b) notBlock", "(dupName 1 b) notBlock", "(b sel) bitSelectBlock",
        "b_hcmp cmpGEBlock",      "b_hconst constBlock",    "b_lcmp cmpGEBlock",
        "b_lconst constBlock",    "b_mux selectBlock",      "b_rnd truncateBlock"};
    const std::vector<NetworkCase> cases = {
        {"s(8,8)", "s(8,0)", {{"castRoundingMode", "roundingTrunc"}}, {sel, round}},
        {"s(8,8)", "s(8,0)", {{"castSaturateMode", "saturateAsymmetric"}}, {sel, round}},
        {"s(8,8)", "s(8,0)", {{"castSaturateMode", "saturateSymmetric"}}, signedClamp},
        {"s(8,8)",
         "s(9,0)",
         {{"castRoundingMode", "roundingBiased"}, {"castSaturateMode", "saturateAsymmetric"}},
         {sel, "b_rnd biasedRoundBlock"}},
        {"u(8,0)",
         "s(8,0)",
         {{"castSaturateMode", "saturateAsymmetric"}},
         {"(dupName 0 b) notBlock", "(b sel) bitSelectBlock", "b_hcmp cmpGEBlock", "b_hconst constBlock",
          "b_mux selectBlock", "b_rnd truncateBlock"}},
        {"u(8,0)", "s(9,0)", {{"castSaturateMode", "saturateAsymmetric"}}, {sel, round}},
        {"s(2,6)", "s(4,0)", {{"castRoundingMode", "rouningUnbiased"}}, {sel, "b_rnd unbiasedRoundBlock"}},
        {"s(0,8)",
         "s(4,0)",
         {{"castRoundingMode", "roundingTrunc"}},
         {"b_const_select_mux muxBlock", "b_msb_select bitSelectBlock", "b_replace_allones_const constBlock",
          "b_replace_zero_const constBlock"}},
        // Without a rounding mode the cast truncates too: a negative input
        // gives -1, not 0.
        {"s(0,8)",
         "s(4,0)",
         {},
         {"b_const_select_mux muxBlock", "b_msb_select bitSelectBlock", "b_replace_allones_const constBlock",
          "b_replace_zero_const constBlock"}},
        {"s(0,8)", "s(4,0)", {{"castRoundingMode", "roundingBiased"}}, {sel, "b_rnd biasedRoundBlock"}},
        {"u(0,8)", "u(4,0)", {{"castRoundingMode", "roundingTrunc"}}, {"b_replace_constant constBlock"}},
        {"s(6,2)", "s(8,4)", {}, {sel, round}},
    };
    for (const NetworkCase& c : cases) {
        clearDesign();
        log.entries.clear();
        cast(c.from, c.to, c.params, false);
        decompose(*block("b"));
        const std::string label = c.from + " -> " + c.to;
        std::vector<std::string> expected = c.blocks;
        std::sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
            return DeepValueCmp()(key(a.substr(0, a.rfind(' '))), key(b.substr(0, b.rfind(' '))));
        });
        EXPECT_EQ(expected, network()) << label;
        EXPECT_EQ(T(c.to), portType(*block("kOut"), "i")) << label;
        EXPECT_EQ(std::vector<std::string>{}, untypedSignals()) << label;
        EXPECT_TRUE(log.entries.empty()) << label;
    }
}

// The settings of the blocks: the bits rounded away, the output type of the
// bit selection and the limits in output units.
TEST_F(CastDecompose, NetworkSettings) {
    cast("s(8,2)", "s(12,4)", {}, false);
    decompose(*block("b"));
    EXPECT_EQ(num(-2), block("b_rnd")->getParam(A_ROUND_BITS.get(ctx)));
    EXPECT_EQ(num(0), block("(b sel)")->getParam(A_BIT_SELECT_BIT_OFFSET.get(ctx)));
    EXPECT_EQ(type(T("s(12,4)")), block("(b sel)")->getParam(A_BIT_SELECT_OUTPUT_TYPE.get(ctx)));

    const struct {
        std::string from, to, saturation, lo, hi;
    } limits[] = {
        {"s(8,8)", "s(8,0)", "saturateSymmetric", "-127", "127"},
        {"s(8,8)", "s(8,0)", "saturateAsymmetric", "", ""},
        {"s(8,0)", "u(8,0)", "saturateAsymmetric", "0", "255"},
        {"s(8,4)", "u(4,2)", "saturateSymmetric", "0", "63/4"},
    };
    for (const auto& l : limits) {
        clearDesign();
        cast(l.from, l.to, {{"castSaturateMode", l.saturation}}, false);
        decompose(*block("b"));
        const auto limit = [&](const char* name) -> std::string {
            const Block* constant = block(name);
            if (!constant) return "";
            const NumberValue* value =
                dynamic_cast<const NumberValue*>(constant->getParam(A_CONST_VALUE.get(ctx)).get_ptr());
            return value ? mpq_class(value->toDouble()).get_str() : "?";
        };
        EXPECT_EQ(l.lo, limit("b_lconst")) << l.from << " -> " << l.to;
        EXPECT_EQ(l.hi, limit("b_hconst")) << l.from << " -> " << l.to;
    }
}

// The clip output: ground where nothing can clip, the select's valid output
// where the value is clamped.
TEST_F(CastDecompose, ClipOutput) {
    cast("s(8,8)", "s(8,0)", {}, true);
    decompose(*block("b"));
    EXPECT_EQ("b_gndClip.primWireOut", feed(*block("kClip"), "i"));
    EXPECT_EQ(num(0), block("b_gndClip")->getParam(A_CONST_VALUE.get(ctx)));

    clearDesign();
    cast("s(8,8)", "s(8,0)", {{"castSaturateMode", "saturateSymmetric"}}, true);
    decompose(*block("b"));
    EXPECT_EQ("b_mux.selectWireValid", feed(*block("kClip"), "i"));

    clearDesign();
    cast("u(0,8)", "u(4,0)", {}, true);
    decompose(*block("b"));
    EXPECT_EQ("b_gndClip.primWireOut", feed(*block("kClip"), "i"));
    EXPECT_EQ(std::vector<std::string>{}, untypedSignals());
}

// Floating-point and reinterpreting casts stay as they are; so does one
// whose types are not known, reported.
TEST_F(CastDecompose, CastsItDoesNotBuild) {
    const std::vector<std::pair<std::string, std::string>> floats = {{"ieee", "s(8,0)"}, {"s(8,0)", "f(23,8)"}};
    for (const auto& types : floats) {
        clearDesign();
        Block* b = cast(types.first, types.second, {}, false);
        decompose(*b);
        EXPECT_EQ(b, block("b")) << types.first;
        EXPECT_EQ(std::vector<std::string>{"b castBlock"}, network());
    }
    clearDesign();
    Block* b = cast("s(8,4)", "u(2,0)", {{"castMode", "castModeReinterp"}}, false);
    decompose(*b);
    EXPECT_EQ(std::vector<std::string>{"b castBlock"}, network());
    EXPECT_TRUE(errors().empty());

    clearDesign();
    b = prim("castBlock", {{"0", "-"}}, {{"castOutputType", T("s(8,0)")}});
    decompose(*b);
    EXPECT_EQ(std::vector<std::string>{"b castBlock"}, network());
    ASSERT_EQ(std::vector<std::string>{"PRIM_BLOCK_UNUSABLE_TYPE"}, errors());
    EXPECT_EQ("0", log.entries.back().params.at("signal"));
}

// The network gives the definition's value and clip on edge-biased random
// inputs, for every rounding and saturation over a spread of type pairs.
TEST_F(CastDecompose, ValuesMatchTheDefinition) {
    testsupport::RandomOperands random(15);
    const struct {
        const char* param;
        Rounding rounding;
    } roundings[] = {{"roundingTrunc", Rounding::Truncate},
                     {"", Rounding::Truncate},
                     {"roundingBiased", Rounding::TiesUp},
                     {"rouningUnbiased", Rounding::TiesToEven}};
    const char* const saturations[] = {"", "saturateAsymmetric", "saturateSymmetric"};
    std::uniform_int_distribution<int> width(1, 10), fraction(-3, 9), sign(0, 1);
    int pairs = 0;
    for (int trial = 0; trial < 160; ++trial) {
        const int inW = width(random.engine()), inF = fraction(random.engine());
        const int outW = width(random.engine()), outF = fraction(random.engine());
        const bool inSigned = sign(random.engine()), outSigned = sign(random.engine());
        const NumTypeSpec in = NumTypeSpec::fixed(inSigned, inW - inF, inF);
        const NumTypeSpec out = NumTypeSpec::fixed(outSigned, outW - outF, outF);
        const auto shortForm = [](const NumTypeSpec& t) {
            return std::string(t.isSigned() ? "s(" : "u(") + std::to_string(t.intBits()) + "," +
                   std::to_string(t.fracBits()) + ")";
        };
        const auto& rounding = roundings[trial % 4];
        const std::string saturation = saturations[(trial / 4) % 3];
        test::Pairs params;
        if (*rounding.param) params.push_back({"castRoundingMode", rounding.param});
        if (!saturation.empty()) params.push_back({"castSaturateMode", saturation});
        clearDesign();
        log.entries.clear();
        forgetValues();
        cast(shortForm(in), shortForm(out), params, true);
        decompose(*block("b"));
        ASSERT_TRUE(log.entries.empty()) << shortForm(in) << " -> " << shortForm(out);
        ++pairs;
        for (int sample = 0; sample < 24; ++sample) {
            mpz_class units;
            random.signedOperand(units.get_mpz_t(), static_cast<unsigned>(inW + (inSigned ? 0 : 1)));
            if (!inSigned) mpz_fdiv_r_2exp(units.get_mpz_t(), units.get_mpz_t(), static_cast<mp_bitcnt_t>(inW));
            const mpq_class x = test::unitsValue(units, in);
            const Converted expected = convert(x, out, rounding.rounding, saturation);
            const std::string label = shortForm(in) + " -> " + shortForm(out) + " " + rounding.param + " " +
                                      saturation + " at " + x.get_str();
            EXPECT_EQ(expected.value, readValue("kOut", {x})) << label;
            EXPECT_EQ(expected.clipped, readValue("kClip", {x})) << label;
        }
    }
    EXPECT_EQ(160, pairs);
}

}  // namespace
}  // namespace fsdk
