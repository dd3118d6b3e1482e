// Complex unrolling of primitive blocks through the complex unroll pass:
// real and imaginary copies that share their control inputs, equality
// combiners, and the product and conjugate networks; the design types again
// afterwards.
#include <array>
#include <map>
#include <set>

#include "fsdk/unrollcomplexpass.h"
#include "primtesting.h"

namespace fsdk {
namespace {

using test::addBlock;
using test::T;
using test::wireOf;

// The tests build a block named b, give its outputs readers, run the complex pass and then compare
// the resulting graph as text. The feeding helper turns whatever drives an input into a short
// string, so a table row can state the wiring of both copies. The readers must be in place before
// the pass runs, because b is gone after a successful split and its results are then found through
// them.
class PrimComplex : public test::PrimTest {
protected:
    // The second step types the design again, which the later checks for untyped signals and for
    // wire types on the new blocks rely on.
    void unroll() {
        run({UnrollComplexPass::sName});
        retype();
    }

    // What feeds a copy's input: "<source>" for a source's wire, "re <source>"
    // or "im <source>" for a part of a complex source, "zero <type>" for a
    // zero constant, "<block>.<wire>" for anything else.
    std::string feeding(const Block& copy, const std::string& input) {
        // A missing input comes back as "-", so a wrong key shows up as a failed comparison
        // instead of a null dereference.
        const Port* port = copy.getPort(key(input));
        if (!port) return "-";
        const Wire& wire = port->getWire();
        const Block& driver = wire.getBlock();
        const std::string kind = typeOf(driver);
        // An unpack block is looked through: the name of its output wire picks the part and its
        // own input names the source. A copy fed by the real output of an unpack on s0.o therefore
        // reads "re s0.o".
        if (kind == "complexUnpackBlock") {
            const std::string part = wire.getName() == A_CUNPACK_WIRE_REAL ? "re " : "im ";
            return part + feed(driver, A_CUNPACK_PORT_IN.getString());
        }
        // The constant must be exactly zero to match, and its type is part of the text, so a zero
        // of the wrong type fails the comparison. Any other constant falls through and is named
        // like an ordinary block.
        if (kind == "constBlock" && driver.getParam(A_CONST_VALUE.get(ctx)) == num(0))
            return "zero " + driver.getParam(A_CONST_TYPE.get(ctx))->toString();
        return driver.getName()->toString() + "." + wire.getName()->toString();
    }

    // Both lookups give null when the block was not split, which the invalid-type test expects and
    // the others assert against before dereferencing.
    Block* realCopy() const { return block("(b real)"); }
    Block* imagCopy() const { return block("(b imag)"); }
};

// One row: a kind with its inputs; for each input the feeds of the real and
// the imaginary copy.
struct CopyCase {
    std::string kind;
    // The order counts: the sources are named s0, s1 and so on by position here, and the expected
    // feeds refer to those names.
    test::Pairs inputs;  // key, short-form type
    test::Pairs params;
    // The output wires to create on the block; each gets its own reader, so that the join behind
    // it can be checked.
    std::vector<std::string> wires;
    // key, real copy's feed, imaginary copy's feed
    std::vector<std::array<std::string, 3>> feeds;
    // What the pass reports on the way; the block is split all the same.
    std::vector<std::string> messages = {};
};

// Control inputs reach both copies; data inputs are split, a real one
// reaching the imaginary copy as a zero of its type; a complex control is
// split like data.
TEST_F(PrimComplex, CopiesShareTheirControlInputs) {
    // The zero constants are described by their full type text, so the short form has to be
    // expanded before it is put into an expected feed.
    const std::string s8 = T("s(8,0)");
    // In the addSubBlock row, real input 1 reaches the real copy as s1.o and the imaginary copy as
    // a zero, while the select goes to both as s2.o. Zeroing the select would make the copies
    // choose different operations. The lutBlock row has no complex input at all: its stored
    // contents alone cause the split.
    const std::vector<CopyCase> cases = {
        {"barrelLeftBlock",
         {{"0", "c s(8,0)"}, {"barrelPortShift", "u(3,0)"}},
         {},
         {"primWireOut"},
         {{{"0", "re s0.o", "im s0.o"}}, {{"barrelPortShift", "s1.o", "s1.o"}}}},
        {"barrelRightBlock",
         {{"0", "c s(8,0)"}, {"barrelPortShift", "c u(3,0)"}},
         {},
         {"primWireOut"},
         {{{"0", "re s0.o", "im s0.o"}}, {{"barrelPortShift", "re s1.o", "im s1.o"}}},
         {"REAL_ONLY_PORT_IS_COMPLEX"}},
        {"addSubBlock",
         {{"0", "c s(8,0)"}, {"1", "s(8,0)"}, {"addSubPortSelect", "u(1,0)"}},
         {},
         {"primWireOut"},
         {{{"0", "re s0.o", "im s0.o"}}, {{"1", "s1.o", "zero " + s8}}, {{"addSubPortSelect", "s2.o", "s2.o"}}}},
        {"floatAccBlock",
         {{"0", "u(1,0)"}, {"1", "c f(23,8)"}},
         {},
         {"primWireOut"},
         {{{"0", "s0.o", "s0.o"}}, {{"1", "re s1.o", "im s1.o"}}}},
        {"addSLoadBlock",
         {{"0", "c s(8,0)"}, {"1", "s(8,0)"}, {"addSLoadPortLoadCtrl", "u(1,0)"}, {"addSLoadPortLoadValue", "s(8,0)"}},
         {},
         {"primWireOut"},
         {{{"0", "re s0.o", "im s0.o"}},
          {{"1", "s1.o", "zero " + s8}},
          {{"addSLoadPortLoadCtrl", "s2.o", "s2.o"}},
          {{"addSLoadPortLoadValue", "s3.o", "zero " + s8}}}},
        {"selectBlock",
         {{"(selectPortkeyCtrl 0)", "u(1,0)"},
          {"(selectPortkeyData 0)", "c s(8,0)"},
          {"selectPortDefaultData", "s(8,0)"}},
         {},
         {"primWireOut"},
         {{{"(selectPortkeyCtrl 0)", "s0.o", "s0.o"}},
          {{"(selectPortkeyData 0)", "re s1.o", "im s1.o"}},
          {{"selectPortDefaultData", "s2.o", "zero " + s8}}}},
        {"cordicBlock",
         {{"cordicPortX", "c s(2,14)"},
          {"cordicPortY", "s(2,14)"},
          {"cordicPortAngle", "s(3,13)"},
          {"cordicPortMode", "u(1,0)"}},
         {},
         {"cordicWireX"},
         {{{"cordicPortX", "re s0.o", "im s0.o"}},
          {{"cordicPortY", "s1.o", "zero " + T("s(2,14)")}},
          {{"cordicPortMode", "s3.o", "s3.o"}}}},
        {"muxBlock",
         {{"0", "c s(8,0)"}, {"1", "s(8,0)"}, {"muxPortSelect", "u(1,0)"}},
         {},
         {"primWireOut"},
         {{{"0", "re s0.o", "im s0.o"}}, {{"1", "s1.o", "zero " + s8}}, {{"muxPortSelect", "s2.o", "s2.o"}}}},
        {"demuxBlock",
         {{"demuxPortData", "c s(8,0)"}, {"portValid", "u(1,0)"}, {"portChannel", "u(2,0)"}},
         {{"demuxChannelCount", "2"}},
         {"0", "1"},
         {{{"demuxPortData", "re s0.o", "im s0.o"}},
          {{"portValid", "s1.o", "s1.o"}},
          {{"portChannel", "s2.o", "s2.o"}}}},
        {"lutBlock",
         {{"lutPortAddr", "u(2,0)"}},
         {{"lutData", "(complexRollTag (vectorRollTag 1 3) (vectorRollTag 2 4))"}},
         {"primWireOut"},
         {{{"lutPortAddr", "s0.o", "s0.o"}}}},
        {"dualMemBlock",
         {{"dualMemPortAddr1", "u(2,0)"},
          {"dualMemPortData1", "c s(8,0)"},
          {"dualMemPortWrite1En", "u(1,0)"},
          {"dualMemPortAddr2", "u(2,0)"},
          {"dualMemPortData2", "s(8,0)"},
          {"dualMemPortWrite2En", "u(1,0)"}},
         {},
         {"dualMemWireData1", "dualMemWireData2"},
         {{{"dualMemPortAddr1", "s0.o", "s0.o"}},
          {{"dualMemPortData1", "re s1.o", "im s1.o"}},
          {{"dualMemPortWrite1En", "s2.o", "s2.o"}},
          {{"dualMemPortAddr2", "s3.o", "s3.o"}},
          {{"dualMemPortData2", "s4.o", "zero " + s8}},
          {{"dualMemPortWrite2En", "s5.o", "s5.o"}}}},
        {"fifoBlock",
         {{"fifoPortData", "c s(8,0)"}, {"fifoPortWriteEn", "u(1,0)"}, {"fifoPortReadAck", "u(1,0)"}},
         {},
         {"fifoWireData"},
         {{{"fifoPortData", "re s0.o", "im s0.o"}},
          {{"fifoPortWriteEn", "s1.o", "s1.o"}},
          {{"fifoPortReadAck", "s2.o", "s2.o"}}}},
    };
    for (const CopyCase& c : cases) {
        // Each row reuses the names b, s0 and k0, so the previous design has to go first. The log
        // is emptied as well because the whole of it is compared at the end of the row.
        clearDesign();
        log.entries.clear();
        Block* b = prim(c.kind, c.inputs, c.params, c.wires);
        // The readers are attached before the pass and named by wire position, so k1 reads the
        // second wire of a two-output block such as dualMemBlock.
        for (std::size_t i = 0; i < c.wires.size(); ++i) reader(*b, c.wires[i], "k" + std::to_string(i));
        unroll();
        // This has to be an assertion, since the comparisons below dereference both copies.
        ASSERT_TRUE(realCopy() && imagCopy()) << c.kind;
        EXPECT_EQ(nullptr, block("b")) << c.kind;
        // Each entry holds the input key, the real copy's feed and the imaginary copy's feed.
        // Inputs without an entry are not compared.
        for (const auto& feedRow : c.feeds) {
            EXPECT_EQ(feedRow[1], feeding(*realCopy(), feedRow[0])) << c.kind << " real " << feedRow[0];
            EXPECT_EQ(feedRow[2], feeding(*imagCopy(), feedRow[0])) << c.kind << " imag " << feedRow[0];
        }
        // Readers see the parts joined again, and everything types.
        for (std::size_t i = 0; i < c.wires.size(); ++i)
            EXPECT_EQ("complexPackBlock",
                      typeOf(block("k" + std::to_string(i))->getPort(str("i"))->getWire().getBlock()))
                << c.kind;
        EXPECT_EQ(std::vector<std::string>{}, untypedSignals()) << c.kind;
        // The comparison covers the full message list, so a row with no expected messages also
        // demands silence. The barrelRightBlock row expects one, because its shift input is
        // complex.
        EXPECT_EQ(c.messages, log.messages()) << c.kind;
    }
}

// Table and memory contents in the complex-roll form split into their
// parts; plain real contents leave zeros in the imaginary copy.
TEST_F(PrimComplex, StoredContentsSplitIntoParts) {
    // The address and the data are both real here; the complex lutType alone makes this table
    // complex.
    Block* lut =
        prim("lutBlock", {{"lutPortAddr", "u(1,0)"}}, {{"lutData", "(vectorRollTag 3 5)"}, {"lutType", T("c s(8,0)")}});
    reader(*lut, "primWireOut", "k");
    unroll();
    ASSERT_TRUE(realCopy() && imagCopy());
    EXPECT_EQ("(vectorRollTag 3 5)", realCopy()->getParam(A_LUT_DATA.get(ctx))->toString());
    // The zeros match the real table in length, so both copies answer the same addresses. The
    // entries 3 and 5 become 3 + 0j and 5 + 0j once the parts are joined.
    EXPECT_EQ("(vectorRollTag 0 0)", imagCopy()->getParam(A_LUT_DATA.get(ctx))->toString());
    // Each copy needs the element's real type; with the complex type left on it, the copy would
    // still describe a complex table.
    EXPECT_EQ(T("s(8,0)"), imagCopy()->getParam(A_LUT_TYPE.get(ctx))->toString());

    // The memory is also named b, so the table and its copies are removed before it is built.
    clearDesign();
    Block* memory =
        prim("dualMemBlock",
             {{"dualMemPortAddr1", "u(1,0)"}, {"dualMemPortData1", "c s(8,0)"}, {"dualMemPortWrite1En", "u(1,0)"}},
             {{"dualMemData", "(complexRollTag (vectorRollTag 1 2) (vectorRollTag -1 0))"}}, {"dualMemWireData1"});
    reader(*memory, "dualMemWireData1", "k");
    unroll();
    ASSERT_TRUE(realCopy() && imagCopy());
    // The contents stand for 1 - 1j and 2 + 0j: the first vector of the roll holds the real parts
    // of every address and the second the imaginary parts.
    EXPECT_EQ("(vectorRollTag 1 2)", realCopy()->getParam(A_DUAL_MEM_DATA.get(ctx))->toString());
    EXPECT_EQ("(vectorRollTag -1 0)", imagCopy()->getParam(A_DUAL_MEM_DATA.get(ctx))->toString());
    EXPECT_EQ(std::vector<std::string>{}, untypedSignals());
}

// A block with types the pass cannot read stays whole; every bad port and
// wire is still asked about and reported.
TEST_F(PrimComplex, EveryInvalidTypeIsReported) {
    // Input 0 is complex and would call for a split, but inputs 1 and 2 carry no type, which
    // leaves the output wire untyped too.
    Block* b = prim("muxBlock", {{"0", "c s(8,0)"}, {"1", "-"}, {"2", "-"}, {"muxPortSelect", "u(2,0)"}});
    reader(*b, "primWireOut", "k");
    unroll();
    // The pointer itself is compared, so a rebuilt block of the same name would not pass.
    EXPECT_EQ(b, block("b"));
    EXPECT_EQ(nullptr, realCopy());
    // The order is part of the expectation: the output wire is reported first, then the ports in
    // number order.
    EXPECT_EQ((std::vector<std::string>{"UNCOMPLEX_INVALID_WIRE_TYPE", "UNCOMPLEX_INVALID_PORT_TYPE",
                                        "UNCOMPLEX_INVALID_PORT_TYPE"}),
              errors());
    // Entry 0 is the report on the wire, so the port reports start at index 1.
    EXPECT_EQ("1", log.entries[1].params.at("port"));
    EXPECT_EQ("2", log.entries[2].params.at("port"));
}

// Two complex numbers are equal when both parts are, and differ when either
// part does.
TEST_F(PrimComplex, EqualityCombinesThePartComparisons) {
    for (const char* kind : {"cmpEqBlock", "cmpNEBlock"}) {
        clearDesign();
        log.entries.clear();
        // One operand is real on purpose. Its imaginary part must be compared as zero, otherwise 3
        // + 4j would count as equal to 3.
        Block* b = prim(kind, {{"0", "c s(8,0)"}, {"1", "s(8,0)"}});
        // Two readers on the same wire show that each of them is moved to the combiner, not just
        // the first one found.
        Block* k1 = reader(*b, "primWireOut", "k1");
        Block* k2 = reader(*b, "primWireOut", "k2");
        unroll();
        ASSERT_TRUE(realCopy() && imagCopy()) << kind;
        EXPECT_EQ(kind, typeOf(*realCopy()));
        EXPECT_EQ(kind, typeOf(*imagCopy()));
        // The combiner is called "(b and)" for both kinds, even where its type is orBlock, so the
        // lookup is the same and the kind is checked separately.
        const Block* combine = block("(b and)");
        ASSERT_NE(nullptr, combine) << kind;
        // Comparing 3 + 4j with 3, the real parts match and the imaginary parts do not: the and
        // gives 0 for equality and the or gives 1 for inequality. Using the same gate for both
        // kinds would make one of them wrong.
        EXPECT_EQ(std::string(kind) == "cmpEqBlock" ? "andBlock" : "orBlock", typeOf(*combine));
        EXPECT_EQ("(b real).primWireOut", feed(*combine, num(0)));
        EXPECT_EQ("(b imag).primWireOut", feed(*combine, num(1)));
        EXPECT_EQ("zero " + T("s(8,0)"), feeding(*imagCopy(), "1"));
        for (const Block* k : {k1, k2}) EXPECT_EQ("(b and).primWireOut", feed(*k, "i")) << kind;
        EXPECT_EQ(T("u(1,0)"), wireType(*combine, "primWireOut"));
        EXPECT_EQ(std::vector<std::string>{}, untypedSignals()) << kind;
        EXPECT_TRUE(log.entries.empty()) << kind;
    }
}

// ------------------------------------------------------------ products

struct ProductCase {
    // Appears in the failure text, since the rows of a table share one block name and could not be
    // told apart otherwise.
    std::string label;
    test::Pairs inputs;
    test::Pairs params;
    // block -> (input -> feed), every block the network has
    std::map<std::string, std::map<std::string, std::string>> network;
    // These are plain "block.wire" names taken from the pack block's inputs, without the "re" and
    // "im" shorthand used inside the network.
    std::string real, imag;  // what the readers of each half read
};

// The halves of a product are observed separately by placing an unpack block named u behind it.
// After the pass, u is fed by a pack block, and that block's two inputs show which part of the
// network delivers each half.
class PrimComplexProducts : public PrimComplex {
protected:
    // The readers of the product's real and imaginary parts.
    void readParts(Block& product) {
        // This must run before the pass, while b still exists and its output wire can be connected
        // to the unpack block.
        Wire& out = wireOf(product, "primWireOut");
        Block* unpack = addBlock(*top, "u", A_CUNPACK_BLOCK.getString());
        unpack->setParam(A_CUNPACK_PORT_IN.get(ctx), out);
        reader(*unpack, A_CUNPACK_WIRE_REAL.getString(), "kRe");
        reader(*unpack, A_CUNPACK_WIRE_IMAG.getString(), "kIm");
    }
    // What a half's reader reads, through the pack block the pass made.
    std::string halfRead(const std::string& readerName) const {
        // The path goes backwards from u to the block driving it, which is the pack only once the
        // pass has run. The reader's name merely selects a port: "kRe" picks the real one and any
        // other name the imaginary one.
        const Block& pack = block("u")->getPort(A_CUNPACK_PORT_IN.get(ctx))->getWire().getBlock();
        const std::string part = readerName == "kRe" ? A_CPACK_PORT_REAL.getString() : A_CPACK_PORT_IMAG.getString();
        return feed(pack, part);
    }

    // The design is cleared on entry and left standing on return, so a caller can go on to inspect
    // the network of the last case it ran.
    void expectNetwork(const std::string& kind, const ProductCase& c) {
        clearDesign();
        log.entries.clear();
        Block* b = prim(kind, c.inputs, c.params);
        readParts(*b);
        unroll();
        EXPECT_EQ(nullptr, block("b")) << c.label;
        std::set<std::string> made;
        // Collects the arithmetic blocks derived from b by their name prefix. Packs, unpacks and
        // constants are left out because they are plumbing that the expected network does not
        // list; constants still show up through the feeds.
        for (const Block& each : *top) {
            const std::string name = each.getName()->toString();
            if (name.compare(0, 3, "(b ") == 0 && typeOf(each) != "complexUnpackBlock" &&
                typeOf(each) != "complexPackBlock" && typeOf(each) != "constBlock")
                made.insert(name);
        }
        std::set<std::string> expected;
        for (const auto& entry : c.network) expected.insert(entry.first);
        // Comparing the sets catches a surplus block as well as a missing one, which looking up
        // the expected names alone would not.
        EXPECT_EQ(expected, made) << c.label;
        for (const auto& entry : c.network) {
            const Block* part = block(entry.first);
            // A missing block has already failed the set comparison, so it is skipped here instead
            // of being dereferenced.
            if (!part) continue;
            for (const auto& input : entry.second)
                EXPECT_EQ(input.second, feeding(*part, input.first))
                    << c.label << " " << entry.first << " " << input.first;
        }
        EXPECT_EQ(c.real, halfRead("kRe")) << c.label;
        EXPECT_EQ(c.imag, halfRead("kIm")) << c.label;
        EXPECT_EQ(std::vector<std::string>{}, untypedSignals()) << c.label;
        EXPECT_TRUE(log.entries.empty()) << c.label;
    }
};

// (a + jb)(c + jd) = (ac − bd) + j(ad + bc), with two products when one
// operand is real and no zero constants for real operands.
TEST_F(PrimComplexProducts, MultiplierNetworkFollowsTheOperands) {
    // For (2 + 3j)(4 + 5j), realMult1 is 8 and realMult2 is 15, so realSub gives -7, while
    // imagMult1 and imagMult2 are 10 and 12 and imagAdd gives 22. The inputs of realSub cannot be
    // exchanged without flipping the sign. With a real right operand 4, the two products 8 and 12
    // are already the halves and no combiner is made.
    const std::vector<ProductCase> cases = {
        {"both complex",
         {{"0", "c s(8,0)"}, {"1", "c s(6,0)"}},
         {},
         {{"(b realMult1)", {{"0", "re s0.o"}, {"1", "re s1.o"}}},
          {"(b realMult2)", {{"0", "im s0.o"}, {"1", "im s1.o"}}},
          {"(b imagMult1)", {{"0", "re s0.o"}, {"1", "im s1.o"}}},
          {"(b imagMult2)", {{"0", "re s1.o"}, {"1", "im s0.o"}}},
          {"(b realSub)", {{"0", "(b realMult1).primWireOut"}, {"1", "(b realMult2).primWireOut"}}},
          {"(b imagAdd)", {{"0", "(b imagMult1).primWireOut"}, {"1", "(b imagMult2).primWireOut"}}}},
         "(b realSub).primWireOut",
         "(b imagAdd).primWireOut"},
        {"right real",
         {{"0", "c s(8,0)"}, {"1", "s(6,0)"}},
         {},
         {{"(b realMult1)", {{"0", "re s0.o"}, {"1", "s1.o"}}}, {"(b imagMult1)", {{"0", "im s0.o"}, {"1", "s1.o"}}}},
         "(b realMult1).primWireOut",
         "(b imagMult1).primWireOut"},
        {"left real",
         {{"0", "s(8,0)"}, {"1", "c s(6,0)"}},
         {},
         {{"(b realMult1)", {{"0", "s0.o"}, {"1", "re s1.o"}}}, {"(b imagMult1)", {{"0", "s0.o"}, {"1", "im s1.o"}}}},
         "(b realMult1).primWireOut",
         "(b imagMult1).primWireOut"},
    };
    for (const ProductCase& c : cases) expectNetwork("multBlock", c);
}

// A fixed-point type is the combiners': the exact products' sum and
// difference are put into it once. A float type rounds each product too.
TEST_F(PrimComplexProducts, MultiplierSettingsReachTheNetwork) {
    struct Typing {
        const char* type;  // of the complex product
        const char* part;  // of each part
        bool products;     // whether the products take the type
    };
    // Both operands are complex in each run, so the four products and both combiners exist and can
    // be checked for either typing.
    const Typing typings[] = {{"c s(16,0)", "s(16,0)", false}, {"c f(23,8)", "f(23,8)", true}};
    for (const Typing& typing : typings) {
        // The empty string means that addNoGrowth is left off the block, which is a different case
        // from setting it to false.
        for (const char* growth : {"", "false", "true"}) {
            SCOPED_TRACE(std::string(typing.type) + ", growth " + growth);
            // lutType has no business on a multiplier; it is set so that the loop below can show
            // that the pass copies chosen parameters and not everything.
            test::Pairs params = {
                {"multType", T(typing.type)}, {"floatRoundingMode", "faithfulRounding"}, {"lutType", T("u(3,0)")}};
            if (*growth) params.push_back({"addNoGrowth", growth});
            clearDesign();
            Block* b = prim("multBlock", {{"0", "c s(8,0)"}, {"1", "c s(6,0)"}}, params);
            readParts(*b);
            unroll();
            for (const char* part : {"(b realMult1)", "(b realMult2)", "(b imagMult1)", "(b imagMult2)"}) {
                ASSERT_NE(nullptr, block(part)) << part;
                // The parameter may be absent, so its validity is tested before its text is taken;
                // for the fixed-point typing, absence is the expected result.
                const ValueRefBase<Value> type = block(part)->getParam(A_MULT_TYPE.get(ctx));
                if (typing.products)
                    EXPECT_EQ(T(typing.part), type.valid() ? type->toString() : "none") << part;
                else
                    EXPECT_FALSE(type.valid()) << part;
                EXPECT_EQ(str("faithfulRounding"), block(part)->getParam(A_FLOAT_ROUNDING.get(ctx))) << part;
                // Nothing else of the block reaches the network.
                EXPECT_FALSE(block(part)->getParam(A_LUT_TYPE.get(ctx)).valid()) << part;
            }
            for (const char* part : {"(b realSub)", "(b imagAdd)"}) {
                ASSERT_NE(nullptr, block(part)) << part;
                EXPECT_EQ(T(typing.part), block(part)->getParam(A_ADD_TYPE.get(ctx))->toString()) << part;
                // Growth is off by default: an absent setting and "true" both give "true" on the
                // combiners, and an explicit "false" is carried over.
                EXPECT_EQ(str(std::string(growth) == "false" ? "false" : "true"),
                          block(part)->getParam(A_ADD_NO_GROWTH.get(ctx)))
                    << part << " " << growth;
            }
        }
    }
}

TEST_F(PrimComplexProducts, ConstantMultiplierNetworkFollowsTheConstant) {
    // The constant is a parameter, so each product has a single input and the feeds do not show
    // which factor it uses. For 2 + 5j times 3 - 2j the products are 6 and -10 for the real half
    // and -4 and 15 for the imaginary half, giving 16 and 11.
    const std::vector<ProductCase> cases = {
        {"complex input, real constant",
         {{"0", "c s(8,0)"}},
         {{"constValue", "3"}},
         {{"(b realMult1)", {{"0", "re s0.o"}}}, {"(b imagMult1)", {{"0", "im s0.o"}}}},
         "(b realMult1).primWireOut",
         "(b imagMult1).primWireOut"},
        {"real input, complex constant",
         {{"0", "s(8,0)"}},
         {{"constValue", "(complexRollTag 3 -2)"}},
         {{"(b realMult1)", {{"0", "s0.o"}}}, {"(b imagMult1)", {{"0", "s0.o"}}}},
         "(b realMult1).primWireOut",
         "(b imagMult1).primWireOut"},
        {"both complex",
         {{"0", "c s(8,0)"}},
         {{"constValue", "(complexRollTag 3 -2)"}},
         {{"(b realMult1)", {{"0", "re s0.o"}}},
          {"(b imagMult1)", {{"0", "re s0.o"}}},
          {"(b realMult2)", {{"0", "im s0.o"}}},
          {"(b imagMult2)", {{"0", "im s0.o"}}},
          {"(b realSub)", {{"0", "(b realMult1).primWireOut"}, {"1", "(b realMult2).primWireOut"}}},
          {"(b imagAdd)", {{"0", "(b imagMult1).primWireOut"}, {"1", "(b imagMult2).primWireOut"}}}},
         "(b realSub).primWireOut",
         "(b imagAdd).primWireOut"},
    };
    // The row with both sides complex has to stay last, because the factor checks below read the
    // network it leaves behind.
    for (const ProductCase& c : cases) expectNetwork("constMultBlock", c);

    // The factors: re·c.re − im·c.im and re·c.im + im·c.re.
    const std::map<std::string, std::string> factors = {
        {"(b realMult1)", "3"}, {"(b imagMult1)", "-2"}, {"(b realMult2)", "-2"}, {"(b imagMult2)", "3"}};
    // Exchanging the factors of realMult2 and imagMult2 would leave the wiring unchanged, so the
    // constants are compared by block name.
    for (const auto& factor : factors)
        EXPECT_EQ(factor.second, block(factor.first)->getParam(A_CONST_VALUE.get(ctx))->toString()) << factor.first;
    clearDesign();
    // With a real constant both halves are scaled by the same 3, and the output precision has to
    // reach both products or the halves would differ in accuracy.
    prim("constMultBlock", {{"0", "c s(8,0)"}}, {{"constValue", "3"}, {"outputPrecision", "12"}});
    unroll();
    for (const char* part : {"(b realMult1)", "(b imagMult1)"}) {
        EXPECT_EQ(num(3), block(part)->getParam(A_CONST_VALUE.get(ctx))) << part;
        EXPECT_EQ(num(12), block(part)->getParam(A_OUTPUT_PRECISION.get(ctx))) << part;
    }
}

// The combiners round correctly unless a lesser rounding is asked for.
TEST_F(PrimComplexProducts, ConstantMultiplierCombinersRounding) {
    // The first entry is the setting on the block, empty for none, and the second is what the
    // combiners must carry. The numeric settings 0 and 1 are expected back in their named form.
    const test::Pairs roundings = {{"", "correctRounding"},
                                   {"faithfulRounding", "faithfulRounding"},
                                   {"correctRounding", "correctRounding"},
                                   {"0", "correctRounding"},
                                   {"1", "faithfulRounding"}};
    for (const auto& rounding : roundings) {
        // The constant must be complex and so must the input, since a real one on either side
        // yields two products and no combiners to inspect.
        test::Pairs params = {{"constValue", "(complexRollTag 1 1)"}};
        if (!rounding.first.empty()) params.push_back({"floatRoundingMode", rounding.first});
        clearDesign();
        prim("constMultBlock", {{"0", "c s(8,0)"}}, params);
        unroll();
        for (const char* part : {"(b realSub)", "(b imagAdd)"}) {
            ASSERT_NE(nullptr, block(part));
            EXPECT_EQ(str(rounding.second), block(part)->getParam(A_FLOAT_ROUNDING.get(ctx))) << rounding.first;
        }
    }
}

// Even inputs hold a, odd ones b: Σ a·b splits into real scalar products
// that keep the input numbers.
TEST_F(PrimComplexProducts, ScalarProductNetworkFollowsTheOperands) {
    // With a = 1 + 2j and b = 3 + 4j, the real half is 1 * 3 - 2 * 4 = -5 and the imaginary half
    // is 2 * 3 + 1 * 4 = 10. Each partial product takes one part from all even inputs and one from
    // all odd inputs, so the pairs 0 with 1 and 2 with 3 stay together. If one side is real, two
    // partial products suffice.
    const std::vector<ProductCase> cases = {
        {"both complex",
         {{"0", "c s(8,0)"}, {"1", "c s(8,0)"}, {"2", "c s(8,0)"}, {"3", "c s(8,0)"}},
         {},
         {{"(b dotRealARealB)", {{"0", "re s0.o"}, {"1", "re s1.o"}, {"2", "re s2.o"}, {"3", "re s3.o"}}},
          {"(b dotRealAImagB)", {{"0", "re s0.o"}, {"1", "im s1.o"}, {"2", "re s2.o"}, {"3", "im s3.o"}}},
          {"(b dotImagARealB)", {{"0", "im s0.o"}, {"1", "re s1.o"}, {"2", "im s2.o"}, {"3", "re s3.o"}}},
          {"(b dotImagAImagB)", {{"0", "im s0.o"}, {"1", "im s1.o"}, {"2", "im s2.o"}, {"3", "im s3.o"}}},
          {"(b realSub)", {{"0", "(b dotRealARealB).primWireOut"}, {"1", "(b dotImagAImagB).primWireOut"}}},
          {"(b imagAdd)", {{"0", "(b dotImagARealB).primWireOut"}, {"1", "(b dotRealAImagB).primWireOut"}}}},
         "(b realSub).primWireOut",
         "(b imagAdd).primWireOut"},
        {"a complex",
         {{"0", "c s(8,0)"}, {"1", "s(8,0)"}, {"2", "c s(8,0)"}, {"3", "s(8,0)"}},
         {},
         {{"(b dotReal)", {{"0", "re s0.o"}, {"1", "s1.o"}, {"2", "re s2.o"}, {"3", "s3.o"}}},
          {"(b dotImag)", {{"0", "im s0.o"}, {"1", "s1.o"}, {"2", "im s2.o"}, {"3", "s3.o"}}}},
         "(b dotReal).primWireOut",
         "(b dotImag).primWireOut"},
        {"b complex",
         {{"0", "s(8,0)"}, {"1", "c s(8,0)"}},
         {},
         {{"(b dotReal)", {{"0", "s0.o"}, {"1", "re s1.o"}}}, {"(b dotImag)", {{"0", "s0.o"}, {"1", "im s1.o"}}}},
         "(b dotReal).primWireOut",
         "(b dotImag).primWireOut"},
    };
    for (const ProductCase& c : cases) expectNetwork("scalarProductBlock", c);
}

// conj(a + jb) = a − jb: readers of the real half read the input's real
// half directly.
TEST_F(PrimComplexProducts, ConjugateNegatesTheImaginaryHalfOnly) {
    // The real half is expected straight from the unpack block made for b, with no arithmetic
    // block in between.
    const ProductCase c = {"conjugate",
                           {{"0", "c s(8,0)"}},
                           {},
                           {{"(b imagNeg)", {{"0", "im s0.o"}}}},
                           "(b cunpack).complexUnpackWireReal",
                           "(b imagNeg).primWireOut"};
    expectNetwork("complexConjugateBlock", c);
    // The network comparison looks at names and feeds but not at block kinds, so the negation is
    // confirmed here on the design it left behind.
    EXPECT_EQ("negateBlock", typeOf(*block("(b imagNeg)")));
    EXPECT_EQ(nullptr, block("(b realTerm)"));
}

}  // namespace
}  // namespace fsdk
