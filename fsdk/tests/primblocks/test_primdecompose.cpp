// The composite decomposers but the cast's: their networks, their values
// against the definition of the kind they replace, the kinds they leave
// alone, and the blocks they refuse because an input or output is missing.
#include <testsupport/random.h>

#include <array>

#include "primdecomposetesting.h"

namespace fsdk {
namespace {

using test::T;

// Fixture for the composite kinds. prim() makes the block under test, named "b", on sources named
// s0, s1 and so on in input order, and decompose() then rewrites it. The tests look at what is
// left through network(), which lists neither sources nor readers, and through the values that
// arrive at a reader.
class PrimDecompose : public test::DecomposeTest {
protected:
    // A block of the kind on sources of the types, read by "k" on its
    // result.
    Block* composite(const std::string& kind, const test::Pairs& inputs, const std::string& result = "primWireOut") {
        // The block gets no parameters and a single output wire, so kinds that need either are
        // built with prim() directly.
        Block* b = prim(kind, inputs, {}, {result});
        reader(*b, result, "k");
        return b;
    }
    // The answer has the form "block.wire", such as "s0.o", so one comparison checks both the
    // driver and the wire it drives from.
    std::string readerFeed(const std::string& readerName = "k") const { return feed(*block(readerName), "i"); }
};

// ------------------------------------------------------ demultiplexer

TEST_F(PrimDecompose, DemultiplexerBecomesOneRegisterPerOutput) {
    Block* b = prim("demuxBlock", {{"demuxPortData", "s(8,2)"}, {"portValid", "u(1,0)"}, {"portChannel", "u(2,0)"}},
                    {{"demuxChannelCount", "4"}}, {"0", "1", "2", "3"});
    for (int n = 0; n < 4; ++n) reader(*b, std::to_string(n), "k" + std::to_string(n));
    decompose(*b);
    EXPECT_EQ(nullptr, block("b"));
    // Four outputs times four blocks each: decoder, mux, feedback and type pin.
    EXPECT_EQ(16u, network().size());
    for (int n = 0; n < 4; ++n) {
        const std::string tag = "(b " + std::to_string(n) + " ";
        const Block* decoder = block(tag + "decoder)");
        const Block* mux = block(tag + "mux)");
        const Block* feedback = block(tag + "feedback)");
        const Block* pin = block(tag + "typePin)");
        ASSERT_TRUE(decoder && mux && feedback && pin) << n;
        EXPECT_EQ("decodeBlock", typeOf(*decoder));
        EXPECT_EQ(num(n), decoder->getParam(A_DECODE_ADDRESS.get(ctx)));
        // The third source, the channel, is the decoder's address and the second, the valid bit,
        // its enable. With the address parameter equal to n, output n is selected when valid data
        // arrives for channel n.
        EXPECT_EQ("s2.o", feed(*decoder, "decodePortAddr"));
        EXPECT_EQ("s1.o", feed(*decoder, "decodePortWren"));
        EXPECT_EQ(tag + "decoder).decodeWireWren", feed(*mux, "muxPortSelect"));
        // Input 0 holds and input 1 loads: while the decoder is low the mux repeats its own output
        // from one step earlier, and when it is high it passes the new data. Swapping the two
        // would load on each step without data for this channel.
        EXPECT_EQ(tag + "feedback).primWireOut", feed(*mux, num(0)));
        EXPECT_EQ("s0.o", feed(*mux, num(1)));
        EXPECT_EQ("delayBlock", typeOf(*feedback));
        EXPECT_EQ(num(1), feedback->getParam(A_DELAY_LENGTH.get(ctx)));
        EXPECT_EQ(tag + "mux).primWireOut", feed(*feedback, num(0)));
        EXPECT_EQ(tag + "mux).primWireOut", feed(*pin, num(0)));
        EXPECT_EQ(type(T("s(8,2)")), pin->getParam(A_TYPE_PIN_TYPE.get(ctx)));
        // Readers take the mux's output, not the delay's, so a new value is seen in the step in
        // which it arrives and not one later.
        EXPECT_EQ(tag + "mux).primWireOut", readerFeed("k" + std::to_string(n)));
        EXPECT_EQ(T("s(8,2)"), wireType(*mux, "primWireOut"));
    }
    EXPECT_EQ(std::vector<std::string>{}, untypedSignals());
}

// Numbered outputs are rebuilt; another output that feeds anything would
// lose its driver, so such a block is refused.
TEST_F(PrimDecompose, DemultiplexerKeepsEveryReader) {
    const test::Pairs inputs = {{"demuxPortData", "s(8,0)"}, {"portValid", "u(1,0)"}, {"portChannel", "u(1,0)"}};
    // One output name is a channel number and the other is not. A reader hangs on the second
    // alone, which is what decides between refusing the block and rebuilding it.
    Block* b = prim("demuxBlock", inputs, {}, {"0", "extra"});
    reader(*b, "extra", "k");
    decompose(*b);
    EXPECT_EQ(b, block("b"));
    EXPECT_EQ(std::vector<std::string>{"b demuxBlock"}, network());
    // This has to be an ASSERT, because the next check takes the last log entry and there would be
    // none if nothing had been reported.
    ASSERT_EQ(std::vector<std::string>{"PRIM_BLOCK_UNEXPECTED_OUTPUT"}, errors());
    EXPECT_EQ("extra", log.entries.back().params.at("wire"));

    // Without a reader the other output goes with the block; without any
    // output nothing is built.
    clearDesign();
    // The log is emptied once for both of the following blocks, so the errors().empty() at the end
    // covers the pair.
    log.entries.clear();
    decompose(*prim("demuxBlock", inputs, {}, {"0", "extra"}));
    // Only output "0" is built, at four blocks per output. It has no reader here, so a numbered
    // output is rebuilt whether or not it is read.
    EXPECT_EQ(4u, network().size());
    clearDesign();
    decompose(*prim("demuxBlock", inputs, {}, {}));
    EXPECT_EQ(std::vector<std::string>{}, network());
    EXPECT_TRUE(errors().empty());
}

// ------------------------------------------- sums, clamps and differences

TEST_F(PrimDecompose, FusedAddSubtractBecomesAnAdderAndASubtractor) {
    Block* b = prim("addSubFusedBlock", {{"0", "s(8,0)"}, {"1", "s(6,0)"}}, {}, {"primWireOut", "primWireAux"});
    reader(*b, "primWireOut", "kSum");
    reader(*b, "primWireAux", "kDiff");
    decompose(*b);
    EXPECT_EQ((std::vector<std::string>{"(dupName 0 b) addBlock", "(dupName 1 b) subBlock"}), network());
    // -128 and 31 are the lowest s(8,0) and the highest s(6,0) value. Their difference, -159, lies
    // outside both input types, so the case fails if the subtractor's result is kept at an input's
    // width.
    for (const auto& xy : std::vector<std::pair<int, int>>{{5, -3}, {-128, 31}, {0, 0}}) {
        EXPECT_EQ(xy.first + xy.second, readValue("kSum", {xy.first, xy.second}));
        EXPECT_EQ(xy.first - xy.second, readValue("kDiff", {xy.first, xy.second}));
    }
    EXPECT_EQ(std::vector<std::string>{}, untypedSignals());

    // Only a floating-point result keeps the block; an untyped one does not.
    clearDesign();
    b = prim("addSubFusedBlock", {{"0", "ieee"}, {"1", "ieee"}}, {}, {"primWireOut", "primWireAux"});
    decompose(*b);
    EXPECT_EQ(b, block("b"));
    clearDesign();
    b = prim("addSubFusedBlock", {{"0", "-"}, {"1", "-"}}, {}, {"primWireOut", "primWireAux"});
    decompose(*b);
    EXPECT_EQ(nullptr, block("b"));
}

// The value on input 0 is first limited by input 1 from above, then by input 2 from below. The
// order matters only when the bounds cross.
TEST_F(PrimDecompose, SaturationClampsFromAboveThenBelow) {
    Block* b = composite("saturateBlock", {{"0", "s(8,0)"}, {"1", "s(8,0)"}, {"2", "s(8,0)"}});
    decompose(*b);
    EXPECT_EQ((std::vector<std::string>{"(dupName 0 b) minBlock", "(dupName 1 b) maxBlock"}), network());
    const auto check = [&](const char* stage) {
        // The first three cases clip from above (5 to 3), clip from below (-7 to -2) and pass
        // through (1). In the last the bounds cross: min(4, 0) is 0, then max(0, 9) is 9. Clamping
        // in the other order would give 0, so this case pins down the order.
        for (const auto& v : std::vector<std::array<int, 3>>{{5, 3, -2}, {-7, 3, -2}, {1, 3, -2}, {4, 0, 9}})
            EXPECT_EQ(std::max(std::min(v[0], v[1]), v[2]), readValue("k", {v[0], v[1], v[2]}))
                << stage << " " << v[0] << " " << v[1] << " " << v[2];
    };
    check("min and max");
    // The minimum and maximum decompose in turn, to the same values.
    decompose(*block("(dupName 0 b)"));
    decompose(*block("(dupName 1 b)"));
    // The same inputs are read again through different blocks, so the values worked out for the
    // first network must be dropped, or the second check would prove nothing about the
    // multiplexers.
    forgetValues();
    check("multiplexers");
    EXPECT_EQ(std::vector<std::string>{}, untypedSignals());
}

// The result is x - y where that is positive and 0 elsewhere, built as a comparison that selects
// between the subtractor and a constant.
TEST_F(PrimDecompose, PositiveDifference) {
    Block* b = composite("dimBlock", {{"0", "s(8,0)"}, {"1", "s(8,0)"}});
    decompose(*b);
    EXPECT_EQ((std::vector<std::string>{"(dupName 0 b) cmpLTBlock", "(dupName 1 b) constBlock",
                                        "(dupName 2 b) subBlock", "(dupName 3 b) muxBlock"}),
              network());
    // Covers a difference clamped to 0 (3, 5), one that passes (5, 3 gives 2), equal inputs, and
    // two negative inputs with a large positive difference: -1 - -128 is 127.
    for (const auto& xy : std::vector<std::pair<int, int>>{{3, 5}, {5, 3}, {-4, -4}, {-1, -128}})
        EXPECT_EQ(std::max(xy.first - xy.second, 0), readValue("k", {xy.first, xy.second}))
            << xy.first << " " << xy.second;
    EXPECT_EQ(std::vector<std::string>{}, untypedSignals());

    // An untyped result keeps this block, unlike the fused adder and subtractor, which is split up
    // when its type is unknown.
    for (const char* notFixed : {"ieee", "-"}) {
        clearDesign();
        b = composite("dimBlock", {{"0", notFixed}, {"1", notFixed}});
        decompose(*b);
        EXPECT_EQ(std::vector<std::string>{"b dimBlock"}, network()) << notFixed;
    }
}

// ----------------------------------------------- multiplication by 2^n

TEST_F(PrimDecompose, PowerOfTwoMultiplier) {
    // An unsigned amount can only shift left, so one barrel shifter does the whole job and needs
    // no bias.
    Block* b = composite("multPow2Block", {{"0", "s(8,2)"}, {"1", "u(3,0)"}});
    decompose(*b);
    EXPECT_EQ(std::vector<std::string>{"(dupName 0 b) barrelLeftBlock"}, network());
    EXPECT_EQ("s0.o", feed(*block("(dupName 0 b)"), num(0)));
    EXPECT_EQ("s1.o", feed(*block("(dupName 0 b)"), "barrelPortShift"));
    EXPECT_EQ("(dupName 0 b).primWireOut", readerFeed());

    clearDesign();
    b = composite("multPow2Block", {{"0", "s(8,2)"}, {"1", "s(8,0)"}});
    // The type is taken before decompose() because the block is gone afterwards. The last cast of
    // the network and the reader's input are both held to it.
    const std::string result = wireType(*b, "primWireOut");
    decompose(*b);
    // A signed amount can also shift right, so 128 is added to it, the value is shifted left by
    // the biased amount, and a fixed right shift by 128 takes the bias out again. The list is in
    // the order of the dupName numbers, which is not the order of the data flow: the barrel
    // shifter is number 0 but works on the results of 5 and 6.
    const std::vector<std::string> kinds = {"barrelLeftBlock", "rawShiftBlock", "castBlock",
                                            "notBlock",        "castBlock",     "bitJoinBlock",
                                            "castBlock",       "rawShiftBlock", "castBlock"};
    ASSERT_EQ(kinds.size(), network().size());
    const auto made = [&](int n) { return block("(dupName " + std::to_string(n) + " b)"); };
    for (int n = 0; n < 9; ++n) EXPECT_EQ(kinds[static_cast<std::size_t>(n)], typeOf(*made(n))) << n;
    const auto param = [&](int n, const StaticString& key) { return made(n)->getParam(key.get(ctx))->toString(); };
    // Shifting the 8-bit amount right by 7 brings its sign bit to the bottom, where the one-bit
    // cast picks it out.
    EXPECT_EQ("7", param(1, A_RAW_SHIFT_VALUE));
    EXPECT_EQ("rawShiftModeSpecialRight", param(1, A_RAW_SHIFT_MODE));
    EXPECT_EQ(T("u(1,0)"), param(2, A_CAST_OUTPUT_TYPE));
    EXPECT_EQ(T("u(7,0)"), param(4, A_CAST_OUTPUT_TYPE));
    // The value's 8 integer bits are widened by the bias of 128 to 136, and its 2 fraction bits
    // stay as they are.
    EXPECT_EQ(T("s(136,2)"), param(6, A_CAST_OUTPUT_TYPE));
    EXPECT_EQ("128", param(7, A_RAW_SHIFT_VALUE));
    EXPECT_EQ(result, param(8, A_CAST_OUTPUT_TYPE));
    // These casts reread bits and must not convert values. A converting cast to u(7,0), for
    // instance, would be free to round or clamp the amount.
    for (int n : {2, 4, 6, 8}) EXPECT_EQ("castModeReinterp", param(n, A_CAST_MODE)) << n;
    // The low seven bits joined with the inverted sign bit equal the amount plus 128, with no
    // adder. For -3 the bits are 11111101: the low seven give 125, the inverted sign gives 0, and
    // the result is 125. For 5 the sign inverts to 1, which gives 128 + 5 = 133.
    EXPECT_EQ("(dupName 4 b).primWireOut", feed(*made(5), num(0)));
    EXPECT_EQ("(dupName 3 b).primWireOut", feed(*made(5), num(1)));
    EXPECT_EQ("(dupName 6 b).primWireOut", feed(*made(0), num(0)));
    EXPECT_EQ("(dupName 5 b).primWireOut", feed(*made(0), "barrelPortShift"));
    EXPECT_EQ("(dupName 8 b).primWireOut", readerFeed());
    EXPECT_EQ(result, portType(*block("k"), "i"));

    // A floating-point result is left alone; a signed amount too wide to
    // bias in 32 bits is refused.
    clearDesign();
    b = composite("multPow2Block", {{"0", "ieee"}, {"1", "s(8,0)"}});
    decompose(*b);
    EXPECT_EQ(std::vector<std::string>{"b multPow2Block"}, network());
    EXPECT_TRUE(errors().empty());
    clearDesign();
    // By the rule that gives 128 for eight bits, this amount would need a bias of 2^31, one more
    // than a signed 32-bit integer can hold.
    b = composite("multPow2Block", {{"0", "s(8,2)"}, {"1", "s(32,0)"}});
    decompose(*b);
    EXPECT_EQ(std::vector<std::string>{"b multPow2Block"}, network());
    EXPECT_EQ(std::vector<std::string>{"PRIM_BLOCK_UNUSABLE_TYPE"}, errors());
}

// ------------------------------------------------ magnitude min and max

TEST_F(PrimDecompose, MagnitudeMinimumAndMaximum) {
    struct Case {
        std::string kind, a, b;
        std::size_t blocks;
    };
    // The four-block cases pair s(8,0) with u(7,0), whose values 0 to 127 all fit in s(8,0). In
    // the last case an input is unsigned too, but s(6,0) ends at 31 and cannot hold the other's
    // range, and the network has eight blocks.
    const std::vector<Case> cases = {
        {"magMinBlock", "s(8,0)", "s(8,0)", 8}, {"magMaxBlock", "s(8,0)", "s(8,0)", 8},
        {"magMinBlock", "s(8,0)", "u(7,0)", 4}, {"magMaxBlock", "u(7,0)", "s(8,0)", 4},
        {"magMaxBlock", "s(6,0)", "u(7,0)", 8},
    };
    // One generator serves all cases in turn, so adding a case or changing the number of samples
    // changes the values that later cases see.
    testsupport::RandomOperands random(171);
    for (const Case& c : cases) {
        clearDesign();
        forgetValues();
        composite(c.kind, {{"0", c.a}, {"1", c.b}});
        decompose(*block("b"));
        const std::string label = c.kind + " " + c.a + " " + c.b;
        EXPECT_EQ(c.blocks, network().size()) << label;
        const bool maximum = c.kind == "magMaxBlock";
        // The magnitudes decide first and the signed values only break a tie. For 3 and -5 the
        // maximum is -5 and the minimum 3; for 3 and -3 the maximum is 3 and the minimum -3. The
        // comparison with "maximum" lets one line serve both kinds: y is taken when it is larger
        // and the maximum is wanted, or when it is not and the minimum is.
        const auto definition = [&](const mpq_class& x, const mpq_class& y) {
            if (abs(x) != abs(y)) return (abs(x) < abs(y)) == maximum ? y : x;
            return maximum ? std::max(x, y) : std::min(x, y);
        };
        // Edge-biased values of the input's type.
        const auto sample = [&](const std::string& t) {
            const NumTypeSpec spec = test::specOf(t, ctx);
            mpz_class v;
            // Unsigned types draw a signed number one bit wider, which is then reduced to its low
            // bits. For u(7,0) a draw of -1 becomes 127 and -128 becomes 0, so results stay in 0
            // to 127.
            random.signedOperand(v.get_mpz_t(), static_cast<unsigned>(spec.fixedBits() + (spec.isSigned() ? 0 : 1)));
            if (!spec.isSigned())
                mpz_fdiv_r_2exp(v.get_mpz_t(), v.get_mpz_t(), static_cast<mp_bitcnt_t>(spec.fixedBits()));
            // The integer is used as the value itself, which holds only while the types in the
            // table have no fraction bits.
            return mpq_class(v);
        };
        std::vector<std::pair<mpq_class, mpq_class>> values;
        for (const auto& tie : std::vector<std::pair<int, int>>{{3, -3}, {-3, 3}, {0, 0}, {5, 5}, {-5, -5}}) {
            // A type's first letter tells whether it is signed, and a negative number is given
            // only to a signed input. With u(7,0) first and s(8,0) second, the tie (3, -3) is kept
            // and (-3, 3) dropped.
            const bool fits = (tie.first >= 0 || c.a[0] == 's') && (tie.second >= 0 || c.b[0] == 's');
            if (fits) values.emplace_back(tie.first, tie.second);
        }
        for (int i = 0; i < 40; ++i) values.emplace_back(sample(c.a), sample(c.b));
        for (const auto& xy : values)
            EXPECT_EQ(definition(xy.first, xy.second), readValue("k", {xy.first, xy.second}))
                << label << " at " << xy.first << ", " << xy.second;
        EXPECT_EQ(std::vector<std::string>{}, untypedSignals()) << label;
    }

    clearDesign();
    composite("magMinBlock", {{"0", "ieee"}, {"1", "ieee"}});
    decompose(*block("b"));
    EXPECT_EQ(std::vector<std::string>{"b magMinBlock"}, network());
}

// ------------------------------------------- floating-point classifier

TEST_F(PrimDecompose, FloatClassifierReadsTheFields) {
    Block* b = prim("floatClassifierBlock", {{"0", "ieee"}}, {},
                    {"fpClassWireZero", "fpClassWireSign", "fpClassWireInf", "fpClassWireNaN"});
    for (const char* wire : {"fpClassWireZero", "fpClassWireSign", "fpClassWireInf", "fpClassWireNaN"})
        reader(*b, wire, std::string("k_") + wire);
    decompose(*b);
    EXPECT_EQ(nullptr, block("b"));
    EXPECT_EQ(12u, network().size());
    // The first three blocks select the fields of an IEEE single: the exponent from bit 23, the
    // fraction from bit 0 and the sign at bit 31.
    const auto offset = [&](int n) {
        return block("(dupName " + std::to_string(n) + " b)")->getParam(A_BIT_SELECT_BIT_OFFSET.get(ctx))->toString();
    };
    EXPECT_EQ("23", offset(0));
    EXPECT_EQ("0", offset(1));
    EXPECT_EQ("31", offset(2));
    // zero, sign, infinity, not-a-number for IEEE single bit patterns.
    const struct {
        const char* label;
        unsigned long bits;
        // The expected flags follow from the fields. An exponent of zero counts as zero whatever
        // the fraction, so the subnormal does too. An exponent of all ones is infinity with a zero
        // fraction and not-a-number otherwise. The sign is reported independently, even for a
        // not-a-number. The largest finite value has an exponent one below all ones and sets no
        // flag.
        int zero, sign, inf, nan;
    } values[] = {
        {"+0", 0x00000000, 1, 0, 0, 0},   {"-0", 0x80000000, 1, 1, 0, 0},   {"subnormal", 0x00000001, 1, 0, 0, 0},
        {"+inf", 0x7f800000, 0, 0, 1, 0}, {"-inf", 0xff800000, 0, 1, 1, 0}, {"nan", 0x7fc00001, 0, 0, 0, 1},
        {"-nan", 0xff800001, 0, 1, 0, 1}, {"1.0", 0x3f800000, 0, 0, 0, 0},  {"largest", 0x7f7fffff, 0, 0, 0, 0},
    };
    for (const auto& v : values) {
        // The source gets the bit pattern as an integer, not the number it encodes: 1.0 goes in as
        // 0x3f800000. The fields are cut from these bits.
        const std::vector<mpq_class> pattern = {mpq_class(mpz_class(v.bits))};
        EXPECT_EQ(v.zero, readValue("k_fpClassWireZero", pattern)) << v.label;
        EXPECT_EQ(v.sign, readValue("k_fpClassWireSign", pattern)) << v.label;
        EXPECT_EQ(v.inf, readValue("k_fpClassWireInf", pattern)) << v.label;
        EXPECT_EQ(v.nan, readValue("k_fpClassWireNaN", pattern)) << v.label;
    }
    EXPECT_EQ(std::vector<std::string>{}, untypedSignals());

    // A fixed-point input has no fields to read.
    clearDesign();
    log.entries.clear();
    // The input is as wide as an IEEE single, so it is the type and not the width that gets the
    // block refused.
    b = prim("floatClassifierBlock", {{"0", "u(32,0)"}}, {},
             {"fpClassWireZero", "fpClassWireSign", "fpClassWireInf", "fpClassWireNaN"});
    decompose(*b);
    EXPECT_EQ(std::vector<std::string>{"b floatClassifierBlock"}, network());
    EXPECT_EQ(std::vector<std::string>{"PRIM_BLOCK_UNUSABLE_TYPE"}, errors());
}

// ---------------------------------------- absolute value, min and max

TEST_F(PrimDecompose, AbsoluteValue) {
    Block* b = composite("absBlock", {{"0", "s(8,0)"}});
    decompose(*b);
    EXPECT_EQ((std::vector<std::string>{"(b mux) muxBlock", "(b neg) negateBlock", "(b signBit) bitSelectBlock"}),
              network());
    EXPECT_EQ("7", block("(b signBit)")->getParam(A_BIT_SELECT_BIT_OFFSET.get(ctx))->toString());
    // The magnitude of -128 is 128, which s(8,0) cannot hold, so the result must be wider than the
    // input.
    for (int x : {-128, -1, 0, 1, 127}) EXPECT_EQ(std::abs(x), readValue("k", {x})) << x;
    EXPECT_EQ(std::vector<std::string>{}, untypedSignals());

    // An unsigned input is its own magnitude: the block stays behind,
    // feeding nothing, for the dead-block removal.
    clearDesign();
    b = composite("absBlock", {{"0", "u(8,0)"}});
    decompose(*b);
    EXPECT_EQ(std::vector<std::string>{"b absBlock"}, network());
    // The reader now hangs directly on the source, with no block in between.
    EXPECT_EQ("s0.o", readerFeed());
    EXPECT_EQ(0u, b->getWire(A_PRIM_WIRE_OUT.get(ctx))->port_size());
}

// A comparison steers one multiplexer. The minimum uses "greater or equal" and the maximum "less
// than", so with the operands in the order x, y a true comparison means in both kinds that y is
// the result. On a tie either input will do.
TEST_F(PrimDecompose, MinimumAndMaximum) {
    for (const char* kind : {"minBlock", "maxBlock"}) {
        clearDesign();
        forgetValues();
        Block* b = composite(kind, {{"0", "s(8,0)"}, {"1", "s(6,0)"}});
        decompose(*b);
        const std::string comparison = std::string(kind) == "minBlock" ? "cmpGEBlock" : "cmpLTBlock";
        EXPECT_EQ((std::vector<std::string>{"(b mux) muxBlock", "(b signBit) " + comparison, "b " + std::string(kind)}),
                  network());
        // The block stays behind, feeding nothing.
        EXPECT_EQ(0u, b->getWire(A_PRIM_WIRE_OUT.get(ctx))->port_size());
        // The pairs with mixed signs fail if the bits are compared as unsigned, where -1 would
        // rank above 1. The last pair takes the lowest value of each input type.
        for (const auto& xy : std::vector<std::pair<int, int>>{{-1, 1}, {1, -1}, {5, 5}, {-128, -32}}) {
            const int expected =
                std::string(kind) == "minBlock" ? std::min(xy.first, xy.second) : std::max(xy.first, xy.second);
            EXPECT_EQ(expected, readValue("k", {xy.first, xy.second})) << kind << " " << xy.first << " " << xy.second;
        }
        EXPECT_EQ(std::vector<std::string>{}, untypedSignals());
    }
    clearDesign();
    composite("maxBlock", {{"0", "ieee"}, {"1", "ieee"}});
    decompose(*block("b"));
    EXPECT_EQ(std::vector<std::string>{"b maxBlock"}, network());
}

// ------------------------------------------------------------ refusals

// A decomposer that misses an input or an output it needs reports it and
// leaves the block as it was.
TEST_F(PrimDecompose, MissingInputsAndOutputsAreReported) {
    // Holds the block to build, the message expected for it, and the log parameter that must name
    // what is missing: "port" for an input, "wire" for an output.
    struct Case {
        std::string kind;
        test::Pairs inputs;
        std::vector<std::string> wires;
        std::string message, detailKey, detail;
    };
    const std::string unconnected = "PRIM_BLOCK_UNCONNECTED_INPUT", missing = "PRIM_BLOCK_MISSING_OUTPUT";
    // Each case leaves out one input or one output and expects exactly one report. Nothing reads
    // these blocks, so a missing output is reported even when no reader would notice.
    const std::vector<Case> cases = {
        {"castBlock", {}, {"primWireOut"}, unconnected, "port", "0"},
        {"castBlock", {{"0", "s(8,0)"}}, {}, missing, "wire", "primWireOut"},
        {"demuxBlock",
         {{"demuxPortData", "s(8,0)"}, {"portValid", "u(1,0)"}},
         {"0"},
         unconnected,
         "port",
         "portChannel"},
        {"addSubFusedBlock", {{"0", "s(8,0)"}, {"1", "s(8,0)"}}, {"primWireOut"}, missing, "wire", "primWireAux"},
        {"saturateBlock", {{"0", "s(8,0)"}, {"1", "s(8,0)"}}, {"primWireOut"}, unconnected, "port", "2"},
        {"dimBlock", {{"1", "s(8,0)"}}, {"primWireOut"}, unconnected, "port", "0"},
        {"multPow2Block", {{"0", "s(8,0)"}}, {"primWireOut"}, unconnected, "port", "1"},
        {"magMinBlock", {{"0", "s(8,0)"}, {"1", "s(8,0)"}}, {}, missing, "wire", "primWireOut"},
        {"magMaxBlock", {{"1", "s(8,0)"}}, {"primWireOut"}, unconnected, "port", "0"},
        {"floatClassifierBlock",
         {{"0", "ieee"}},
         {"fpClassWireZero", "fpClassWireSign", "fpClassWireInf"},
         missing,
         "wire",
         "fpClassWireNaN"},
        {"absBlock", {}, {"primWireOut"}, unconnected, "port", "0"},
        {"minBlock", {{"0", "s(8,0)"}}, {"primWireOut"}, unconnected, "port", "1"},
        {"maxBlock", {{"0", "s(8,0)"}, {"1", "s(8,0)"}}, {}, missing, "wire", "primWireOut"},
    };
    for (const Case& c : cases) {
        clearDesign();
        log.entries.clear();
        Block* b = prim(c.kind, c.inputs, {}, c.wires);
        // Comparing the names before and after shows that no half-built network is left beside the
        // block. The pointer check adds that "b" is still the same object and not a replacement of
        // that name.
        const std::vector<std::string> before = network();
        decompose(*b);
        EXPECT_EQ(b, block("b")) << c.kind;
        EXPECT_EQ(before, network()) << c.kind;
        // Checked with ASSERT because the entry read next would not exist if the log were empty.
        ASSERT_EQ(std::vector<std::string>{c.message}, errors()) << c.kind;
        const testsupport::KitLog::Entry& entry = log.entries.back();
        EXPECT_EQ(c.kind, entry.params.at("blockType")) << c.kind;
        EXPECT_EQ("[/top/b]", entry.params.at("block")) << c.kind;
        EXPECT_EQ(c.detail, entry.params.at(c.detailKey)) << c.kind;
    }
}

}  // namespace
}  // namespace fsdk
