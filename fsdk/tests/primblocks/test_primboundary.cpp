// The boundaries of a primitive subsystem through the three unroll passes:
// one new boundary on which every scalar part of a numbered signal takes a
// number of its own, in order, and named signals keep their keys.
#include <algorithm>
#include <cctype>

#include "fsdk/unrollaggregatepass.h"
#include "fsdk/unrollcomplexpass.h"
#include "fsdk/unrollvectorpass.h"
#include "primtesting.h"

namespace fsdk {
namespace {

using test::T;

const std::string kAggregate3 = "(typeAggregate (typeSFixed 8 0) (typeUFixed 1 0) (typeUFixed 4 2))";

class PrimBoundary : public test::PrimTest {
protected:
    // A boundary of the kind whose inputs are fed by sources of the given
    // full type texts, with the output wires named.
    Block* boundary(const std::string& kind, const test::Pairs& inputs, const std::vector<std::string>& wires,
                    const std::string& name = "b") {
        Block* made = test::addBlock(*top, name, kind);
        for (const auto& input : inputs) feedFrom(*made, key(input.first), input.second);
        for (const std::string& wire : wires) Wire::create(*made, key(wire));
        return made;
    }

    // The new block's input keys with what feeds them, in key order.
    std::vector<std::string> inputsOf(const Block& block) const {
        std::vector<std::string> result;
        for (const Port& port : block.ports())
            result.push_back(port.getName()->toString() + "<-" + describe(port.getWire()));
        return result;
    }

    // A source's wire, or the part an unpack block takes of it.
    static std::string describe(const Wire& wire) {
        const Block& driver = wire.getBlock();
        const std::string kind = typeOf(driver);
        if (kind == "vectorUnpackBlock" || kind == "complexUnpackBlock" || kind == "aggregateUnpackBlock") {
            const Port& input = *driver.ports().begin();
            return describe(input.getWire()) + "[" + wire.getName()->toString() + "]";
        }
        return driver.getName()->toString() + "." + wire.getName()->toString();
    }
};

struct BoundaryCase {
    std::string pass;
    std::string kind;
    test::Pairs inputs;  // key, full type text
    std::vector<std::string> expected;
};

// Numbered signals take consecutive numbers, one per element, part or
// member; named ones keep their keys.
TEST_F(PrimBoundary, NumberedSignalsTakeOneNumberPerScalarPart) {
    const std::vector<BoundaryCase> cases = {
        {UnrollVectorPass::sName,
         "signalInBlock",
         {{"0", T("v3 s(8,0)")}, {"1", T("s(4,0)")}, {"2", T("v2 u(2,0)")}},
         {"0<-s0.o[0]", "1<-s0.o[1]", "2<-s0.o[2]", "3<-s1.o", "4<-s2.o[0]", "5<-s2.o[1]"}},
        {UnrollVectorPass::sName,
         "channelOutBlock",
         {{"0", T("v2 s(8,0)")}, {"portValid", T("u(1,0)")}, {"portChannel", T("u(8,0)")}},
         {"0<-s0.o[0]", "1<-s0.o[1]", "portChannel<-s2.o", "portValid<-s1.o"}},
        {UnrollComplexPass::sName,
         "signalOutBlock",
         {{"0", T("c s(8,0)")}, {"1", T("s(4,0)")}, {"2", T("c u(2,0)")}},
         {"0<-s0.o[complexUnpackWireReal]", "1<-s0.o[complexUnpackWireImag]", "2<-s1.o",
          "3<-s2.o[complexUnpackWireReal]", "4<-s2.o[complexUnpackWireImag]"}},
        {UnrollAggregatePass::sName,
         "signalOutBlock",
         {{"0", T("s(4,0)")}, {"1", kAggregate3}, {"portValid", T("u(1,0)")}},
         {"0<-s0.o", "1<-s1.o[0]", "2<-s1.o[1]", "3<-s1.o[2]", "portValid<-s2.o"}},
    };
    for (const BoundaryCase& c : cases) {
        clearDesign();
        log.entries.clear();
        std::vector<std::string> wires;
        for (const auto& input : c.inputs)
            if (std::isdigit(static_cast<unsigned char>(input.first[0]))) wires.push_back(input.first);
        boundary(c.kind, c.inputs, wires);
        run({c.pass});
        EXPECT_EQ(nullptr, block("b")) << c.kind;
        const Block* made = block(std::string("b_") + (c.pass == UnrollVectorPass::sName    ? "vunroll"
                                                       : c.pass == UnrollComplexPass::sName ? "cunroll"
                                                                                            : "aunroll"));
        ASSERT_NE(nullptr, made) << c.kind;
        EXPECT_EQ(c.kind, typeOf(*made));
        EXPECT_EQ(c.expected, inputsOf(*made)) << c.kind;
        // One new wire per numbered place (named wires come with readers).
        std::vector<std::string> numbered;
        for (const std::string& entry : c.expected)
            if (std::isdigit(static_cast<unsigned char>(entry[0])))
                numbered.push_back(entry.substr(0, entry.find("<-")));
        EXPECT_EQ(numbered, wireNames(*made)) << c.kind;
        EXPECT_TRUE(log.entries.empty()) << c.kind;
    }
}

// Every reader of a numbered output moves to the new wire of its part,
// which takes the old wire's parameters; a scalar, real boundary keeps its
// numbering.
TEST_F(PrimBoundary, ReadersFollowTheirPartOntoTheNewWires) {
    Block* b = boundary("signalInBlock", {{"0", T("v2 s(8,0)")}, {"1", T("u(3,0)")}}, {"0", "1"});
    b->getWire(num(1))->setParam(str("note"), str("kept"));
    Block* k1 = reader(*b, "1", "k1");
    Block* k2 = reader(*b, "1", "k2");
    Block* k3 = reader(*b, "0", "k3");
    run({UnrollVectorPass::sName});
    const Block* made = block("b_vunroll");
    ASSERT_NE(nullptr, made);
    for (const Block* k : {k1, k2}) EXPECT_EQ("b_vunroll.2", feed(*k, "i"));
    EXPECT_EQ(str("kept"), made->getWire(num(2))->getParam(str("note")));
    const Block& pack = k3->getPort(str("i"))->getWire().getBlock();
    EXPECT_EQ("vectorPackBlock", typeOf(pack));
    EXPECT_EQ("b_vunroll.0", feed(pack, num(0)));
    EXPECT_EQ("b_vunroll.1", feed(pack, num(1)));
    EXPECT_EQ(std::vector<std::string>{}, untypedSignals());

    clearDesign();
    boundary("signalInBlock", {{"0", T("c s(8,0)")}, {"1", T("s(4,0)")}, {"portValid", T("u(1,0)")}}, {"0", "1"});
    Block* realReader = reader(*block("b"), "1", "k");
    run({UnrollComplexPass::sName});
    const Block* complexMade = block("b_cunroll");
    ASSERT_NE(nullptr, complexMade);
    EXPECT_EQ("b_cunroll.2", feed(*realReader, "i"));
    EXPECT_EQ("s2.o", feed(*complexMade, "portValid"));
}

// A number missing from the numbering keeps its place, so the numbers after
// it still match between inputs and outputs, but it gets no wire: numbers
// far apart cost nothing between them.
TEST_F(PrimBoundary, AGapInTheNumberingKeepsItsPlace) {
    Block* b = boundary("signalInBlock", {{"0", T("v2 s(8,0)")}, {"2", T("v3 u(3,0)")}}, {"0", "2"});
    Block* k = reader(*b, "2", "k");
    run({UnrollVectorPass::sName});
    const Block* made = block("b_vunroll");
    ASSERT_NE(nullptr, made);
    EXPECT_EQ((std::vector<std::string>{"0<-s0.o[0]", "1<-s0.o[1]", "3<-s1.o[0]", "4<-s1.o[1]", "5<-s1.o[2]"}),
              inputsOf(*made));
    EXPECT_EQ((std::vector<std::string>{"0", "1", "3", "4", "5"}), wireNames(*made));
    const Block& pack = k->getPort(str("i"))->getWire().getBlock();
    for (int i = 0; i < 3; ++i) EXPECT_EQ("b_vunroll." + std::to_string(3 + i), feed(pack, num(i)));
    EXPECT_EQ(std::vector<std::string>{}, untypedSignals());
}

TEST_F(PrimBoundary, NumbersFarApartMakeNoWiresBetweenThem) {
    struct Case {
        std::string pass, made, type, real, imag;
    };
    const std::vector<Case> cases = {
        {UnrollVectorPass::sName, "b_vunroll", T("v2 s(8,0)"), "0", "1"},
        {UnrollComplexPass::sName, "b_cunroll", T("c s(8,0)"), "complexUnpackWireReal", "complexUnpackWireImag"},
        {UnrollAggregatePass::sName, "b_aunroll", "(typeAggregate (typeSFixed 8 0) (typeUFixed 1 0))", "0", "1"},
    };
    for (const Case& c : cases) {
        clearDesign();
        Block* b = boundary("signalInBlock", {{"0", c.type}, {"1000000", c.type}, {"2000000000", c.type}},
                            {"0", "1000000", "2000000000"});
        Block* k = reader(*b, "2000000000", "k");
        run({c.pass});
        const Block* made = block(c.made);
        ASSERT_NE(nullptr, made) << c.pass;
        EXPECT_EQ((std::vector<std::string>{"0<-s0.o[" + c.real + "]", "1<-s0.o[" + c.imag + "]",
                                            "1000001<-s1.o[" + c.real + "]", "1000002<-s1.o[" + c.imag + "]",
                                            "2000000002<-s2.o[" + c.real + "]", "2000000003<-s2.o[" + c.imag + "]"}),
                  inputsOf(*made))
            << c.pass;
        EXPECT_EQ((std::vector<std::string>{"0", "1", "1000001", "1000002", "2000000002", "2000000003"}),
                  wireNames(*made))
            << c.pass;
        std::vector<std::string> packed;
        for (const Port& port : k->getPort(str("i"))->getWire().getBlock().ports())
            packed.push_back(describe(port.getWire()));
        // The pack's ports in key order: which part goes where the inputs show.
        std::sort(packed.begin(), packed.end());
        EXPECT_EQ((std::vector<std::string>{c.made + ".2000000002", c.made + ".2000000003"}), packed) << c.pass;
    }
}

}  // namespace
}  // namespace fsdk
