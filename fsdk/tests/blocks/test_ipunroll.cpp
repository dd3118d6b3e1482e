// Vector unrolling of the IP blocks through the vector unroll pass: the
// element keys of the replacement, signals kept whole, the replacement
// taking the block's name, typing of the element form, the registration,
// and a set select that arrives unsplit beside split data.
#include <gtest/gtest.h>

#include <typeinfo>

#include "blocktesting.h"
#include "fsdk/globals.h"
#include "fsdk/ipblocks.h"
#include "fsdk/unrollaggregatepass.h"
#include "fsdk/unrollcomplexpass.h"

namespace fsdk {
namespace {

const std::string kU12 = "(typeUFixed 12 4)";
// One integer bit more than kU12. The CIC test feeds 12 bits through one stage with a decimation
// of 2 and a delay of 1, and its sum of two samples needs the 13th bit.
const std::string kU13 = "(typeUFixed 13 4)";
const std::string kBit = "(typeUFixed 1 0)";
const std::string kByte = "(typeUFixed 8 0)";
const std::string kS1 = "(typeSFixed 1 15)";

std::string vec(int n, const std::string& t) { return "(typeVector " + std::to_string(n) + " " + t + ")"; }

// Shared setup for the IP tests. Blocks are placed on the root model and configured through
// parameters. Each test then runs the vector pass and looks the result up by name, since an
// unrolled block is a new object.
class IPUnrolling : public test::BlockTest {
protected:
    IPUnrolling() {
        registerIPBlocks(ctx);
        // The rates in the tests are measured against this clock, and channels times rate over
        // clock gives the wires needed. The CIC has 4 * 200 / 200 = 4 wires in and, at half the
        // rate, 2 out. The FIR has 8 * 50 / 200 = 2.
        top->setParam(A_SYNTH_CLOCK_FREQ.get(ctx), num(200));
    }

    PureValueRef real(double x) const { return NumberValue::get(x, ctx); }

    Block* ip(const StaticString& type, const std::string& name) {
        return test::addBlock(*top, name, type.getString());
    }
    // Parameter keys belong to a context, so the key is fetched from the block's own context
    // rather than from the fixture's.
    static void set(Block& block, const StaticString& key, const PureValueRef& value) {
        block.setParam(key.get(block.getContext()), value);
    }
};

using Names = std::vector<std::string>;

TEST_F(IPUnrolling, CICDataSplitControlsWhole) {
    // Four channels at the clock rate on four wires, decimated by 2 onto two.
    Block* c1 = ip(A_CIC_BLOCK, "c1");
    set(*c1, A_CIC_SCALE_TYPE, A_CIC_SCALE_DECIM.get(ctx));
    set(*c1, A_CIC_INPUT_RATE, num(200));
    set(*c1, A_CIC_RATE_FACTOR, real(0.5));
    set(*c1, A_CIC_STAGE_COUNT, num(1));
    set(*c1, A_CIC_CHANNEL_COUNT, num(4));
    set(*c1, A_CIC_DELAY_COUNT, num(1));
    set(*c1, A_FIR_BAND_COUNT, str("carried"));
    feedFrom(*c1, A_CIC_PORT_DATA.get(ctx), vec(4, kU12));
    // The driver is kept because the valid signal is a single bit: after the run the new block
    // must still be fed straight from this source, with no unpack block between.
    Block* valid = feedFrom(*c1, A_PORT_VALID.get(ctx), kBit);
    feedFrom(*c1, A_PORT_CHANNEL.get(ctx), kByte);
    feedFrom(*c1, A_CIC_PORT_BYPASS.get(ctx), kBit);
    Block* data = consume(*c1, A_CIC_WIRE_DATA.get(ctx), vec(2, kU13));
    consume(*c1, A_WIRE_VALID.get(ctx), kBit);
    consume(*c1, A_WIRE_CHANNEL.get(ctx), kByte);
    run({UnrollVectorPass::sName});
    EXPECT_TRUE(messages().empty()) << (messages().empty() ? "" : messages()[0]);

    const Block* c = top->getBlock(str("c1"));
    ASSERT_NE(c, nullptr);
    // The replacement is a new object under the old name, so pointers taken before the run no
    // longer lead to the block in the model. From here on c1 serves only for this address
    // comparison.
    EXPECT_NE(c, c1);
    // No block may remain under the tuple name (c1 vunroll) once the replacement carries the plain
    // name.
    EXPECT_EQ(top->getBlock(PureTupleValue::get(str("c1"), str("vunroll"), ctx)), nullptr);
    EXPECT_EQ(typeOf(*c), "cicBlock");
    // This parameter is not a CIC one. It acts as a marker that parameters are carried over to the
    // replacement even when they mean nothing to its kind.
    EXPECT_EQ(c->getParam(A_FIR_BAND_COUNT.get(ctx))->toString(), "carried");
    // The elements of the data port get bare numbers as keys, while the scalar ports keep their
    // names. The expected list follows the order portKeys returns, numbers first.
    EXPECT_EQ(portKeys(*c), (Names{"0", "1", "2", "3", "cicPortBypass", "portChannel", "portValid"}));
    EXPECT_EQ(wireNames(*c), (Names{"0", "1", "wireChannel", "wireValid"}));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(feed(*c, num(k)), "c1_cicPortData_vup0." + std::to_string(k));
    EXPECT_EQ(feed(*c, A_PORT_VALID.get(ctx)), valid->getName()->toString() + ".o");
    // The consumer still wants a vector, so it now reads a pack block whose input k comes from
    // element wire k of the new block.
    EXPECT_EQ(feed(*data, "i"), "c1_cicWireData_vp0.vectorPackWireOut");
    const Block* pack = top->getBlock(str("c1_cicWireData_vp0"));
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(feed(*pack, num(1)), "c1.1");

    // The element form types as the vector form did.
    GlobalTypePass types;
    // Element 1 must have the plain 13-bit type, not a vector of it. The pass object is created
    // after the run, so it types the unrolled design.
    EXPECT_EQ(types.getType(c->getWire(num(1)), RefChain()), type(kU13));
    EXPECT_EQ(types.getType(c->getPort(num(3)), RefChain()), type(kU12));
}

TEST_F(IPUnrolling, MixerPairsItsElementKeys) {
    // Two channels and four frequencies at the clock rate.
    Block* m = ip(A_MIXER_BLOCK, "m");
    // Replaces the fixture's 200. At 100, two channels need 2 * 100 / 100 = 2 wires and four
    // frequencies need 4, which are the vector widths fed below.
    top->setParam(A_SYNTH_CLOCK_FREQ.get(ctx), num(100));
    set(*m, A_MIXER_INPUT_RATE, num(100));
    set(*m, A_MIXER_CHANNEL_COUNT, num(2));
    set(*m, A_MIXER_FREQ_COUNT, num(4));
    feedFrom(*m, A_MIXER_PORT_REAL.get(ctx), vec(2, kS1));
    feedFrom(*m, A_MIXER_PORT_QUAD.get(ctx), vec(2, kS1));
    feedFrom(*m, A_MIXER_PORT_SIN.get(ctx), vec(4, kS1));
    feedFrom(*m, A_MIXER_PORT_COS.get(ctx), vec(4, kS1));
    // Multiplying two 1.15 values gives 2.30, and adding or subtracting two such products needs
    // one more integer bit, hence 3.30.
    const std::string out = "(typeSFixed 3 30)";
    consume(*m, A_MIXER_WIRE_REAL.get(ctx), vec(4, out));
    consume(*m, A_MIXER_WIRE_QUAD.get(ctx), vec(4, out));
    run({UnrollVectorPass::sName});
    // The width check knows no exemption for the mixer: its channel inputs
    // are reported against the frequency inputs, and the block is unrolled
    // all the same.
    EXPECT_EQ((std::vector<std::string>(2, "UNEQUAL_PORT_VECTOR_WIDTHS_MIXING")), messages());

    const Block* r = top->getBlock(str("m"));
    ASSERT_NE(r, nullptr);
    Names ports, wires;
    // The mixer has several vector ports, so bare numbers would collide and each key is a pair
    // such as (mixerPortCos 0). The names are listed alphabetically because the comparison with
    // portKeys depends on order.
    for (const char* name : {"mixerPortCos", "mixerPortQuadrature", "mixerPortReal", "mixerPortSin"}) {
        // The quadrature and real inputs have one element per channel, 2 in all. Sine and cosine
        // have one per frequency, 4 in all. The name is wrapped in a string so that the text is
        // compared, not the pointer.
        const int n = std::string(name) == "mixerPortQuadrature" || std::string(name) == "mixerPortReal" ? 2 : 4;
        for (int k = 0; k < n; ++k) ports.push_back("(" + std::string(name) + " " + std::to_string(k) + ")");
    }
    for (const char* name : {"mixerWireQuadrature", "mixerWireReal"})
        for (int k = 0; k < 4; ++k) wires.push_back("(" + std::string(name) + " " + std::to_string(k) + ")");
    EXPECT_EQ(portKeys(*r), ports);
    EXPECT_EQ(wireNames(*r), wires);
}

// A block without inputs is unrolled on the strength of its vector outputs alone. Both outputs use
// paired keys, and the scalar bank wire keeps its name.
TEST_F(IPUnrolling, NCOOutputsSplitBankWhole) {
    Block* n = ip(A_NCO_BLOCK, "nco");
    set(*n, A_NCO_OUTPUT_RATE, num(100));
    set(*n, A_NCO_PHASE_DATA, tuple("((1 2 3 4))"));
    set(*n, A_NCO_OUTPUT_TYPE, type(kS1));
    Block* sin = consume(*n, A_NCO_WIRE_SIN.get(ctx), vec(2, kS1));
    consume(*n, A_NCO_WIRE_COS.get(ctx), vec(2, kS1));
    consume(*n, A_NCO_WIRE_BANK.get(ctx), kByte);
    run({UnrollVectorPass::sName});
    EXPECT_TRUE(messages().empty());

    const Block* r = top->getBlock(str("nco"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(wireNames(*r),
              (Names{"(ncoWireCos 0)", "(ncoWireCos 1)", "(ncoWireSin 0)", "(ncoWireSin 1)", "ncoWireBank"}));
    const Block* pack = top->getBlock(str("nco_ncoWireSin_vp0"));
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(feed(*sin, "i"), "nco_ncoWireSin_vp0.vectorPackWireOut");
    // The pack input refers to the element by its full pair key, so the source reads
    // nco.(ncoWireSin 1), unlike the bare c1.1 of the CIC.
    EXPECT_EQ(feed(*pack, num(1)), "nco.(ncoWireSin 1)");
}

TEST_F(IPUnrolling, ScaleAndChannelView) {
    Block* s = ip(A_SCALE_BLOCK, "sc");
    set(*s, A_SCALE_OUTPUT_TYPE, type("(typeSFixed 4 12)"));
    set(*s, A_SCALE_SHIFT_VECTOR, tuple("(0 1)"));
    feedFrom(*s, A_SCALE_PORT_DATA.get(ctx), vec(3, kU12));
    feedFrom(*s, A_SCALE_PORT_SHIFT.get(ctx), kBit);
    consume(*s, A_SCALE_WIRE_DATA.get(ctx), vec(3, "(typeSFixed 4 12)"));
    // Two vector outputs on one block: the data wire takes the bare numbers 0 to 2, so the
    // overflow bits need pair keys to stay apart from them.
    consume(*s, A_SCALE_WIRE_OVERFLOW.get(ctx), vec(3, kBit));

    Block* v = ip(A_CHANVIEW_BLOCK, "view");
    feedFrom(*v, A_CHANVIEW_PORT_DATA.get(ctx), vec(2, kU12));
    // The outputs of this block are numbered scalars from the start. Only the input is a vector,
    // so unrolling must leave wires 0 and 1 as they are while the port becomes 0 and 1.
    consume(*v, num(0), kU12);
    consume(*v, num(1), kU12);
    run({UnrollVectorPass::sName});
    EXPECT_TRUE(messages().empty());

    const Block* rs = top->getBlock(str("sc"));
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(portKeys(*rs), (Names{"0", "1", "2", "scalePortShift"}));
    EXPECT_EQ(wireNames(*rs),
              (Names{"0", "1", "2", "(scaleWireOverflow 0)", "(scaleWireOverflow 1)", "(scaleWireOverflow 2)"}));
    const Block* rv = top->getBlock(str("view"));
    ASSERT_NE(rv, nullptr);
    EXPECT_EQ(portKeys(*rv), (Names{"0", "1"}));
    EXPECT_EQ(wireNames(*rv), (Names{"0", "1"}));
    EXPECT_EQ(feed(*rv, num(1)), "view_chanviewPortData_vup0.1");
}

TEST_F(IPUnrolling, UnsplitSetSelectBesideSplitDataIsKeptAndReported) {
    // Eight channels at a quarter of the clock: the data on two wires, the
    // set select a single one.
    Block* f = ip(A_FIR_BLOCK, "fir");
    set(*f, A_FIR_CHANNEL_COUNT, num(8));
    set(*f, A_FIR_INPUT_RATE, num(50));
    set(*f, A_FIR_COEFS_TYPE, type(kS1));
    Block* select = feedFrom(*f, A_FIR_PORT_BANK.get(ctx), "(typeUFixed 2 0)");
    feedFrom(*f, A_FIR_PORT_DATA.get(ctx), vec(2, kS1));
    consume(*f, A_FIR_WIRE_DATA.get(ctx), vec(2, "(typeSFixed 34 30)"));
    run({UnrollVectorPass::sName});

    // An assertion that stops the test, because the next line reads the first log entry and needs
    // it to exist.
    ASSERT_EQ(messages(), (Names{"IP_UNROLL_ELEMENT_MISMATCH"}));
    EXPECT_EQ(log.entries[0].params.at("port"), "firPortBank");
    const Block* r = top->getBlock(str("fir"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(portKeys(*r), (Names{"0", "1", "firPortBank"}));
    // The select still comes directly from its source: the mismatch is reported, yet the data
    // ports are split and the select connection survives.
    EXPECT_EQ(feed(*r, A_FIR_PORT_BANK.get(ctx)), select->getName()->toString() + ".o");
}

TEST_F(IPUnrolling, ScalarBlocksStayAsTheyAre) {
    Block* s = ip(A_SCALE_BLOCK, "sc");
    set(*s, A_SCALE_OUTPUT_TYPE, type(kS1));
    feedFrom(*s, A_SCALE_PORT_DATA.get(ctx), kU12);
    consume(*s, A_SCALE_WIRE_DATA.get(ctx), kS1);
    consume(*s, A_SCALE_WIRE_OVERFLOW.get(ctx), kBit);
    run({UnrollVectorPass::sName});
    // With no vector on any port or wire there is nothing to split, so the very same object must
    // remain, not an equal copy.
    EXPECT_EQ(top->getBlock(str("sc")), s);
    EXPECT_EQ(wireNames(*s), (Names{"scaleWireData", "scaleWireOverflow"}));
}

TEST_F(IPUnrolling, RegistrationPerTypeAndContext) {
    struct Row {
        const StaticString* type;
        // Held by reference because type_info cannot be copied. The objects that typeid yields
        // live until the program ends.
        const std::type_info& handler;
    };
    const Row rows[] = {{&A_CIC_BLOCK, typeid(internal::CICTypeHandler)},
                        {&A_FIR_BLOCK, typeid(internal::FIRTypeHandler)},
                        {&A_SCALE_BLOCK, typeid(internal::ScaleTypeHandler)},
                        {&A_MIXER_BLOCK, typeid(internal::MixerTypeHandler)},
                        {&A_NCO_BLOCK, typeid(internal::NCOTypeHandler)},
                        {&A_CHANVIEW_BLOCK, typeid(internal::ChanViewTypeHandler)}};
    // A second context with its own registration, used below to show that the two contexts do not
    // share handler objects.
    ContextMgr other;
    registerIPBlocks(other.context());
    for (const Row& row : rows) {
        const BlockClass* here = ctx->getBlockClass(row.type->get(ctx));
        const TypeInferHandler2* typing = here->lookupHandler<TypeInferHandler2>();
        ASSERT_NE(typing, nullptr);
        // Applying typeid to the dereferenced pointer gives the dynamic class of the handler. On a
        // null pointer it would throw, which is why the assertion comes first.
        EXPECT_TRUE(typeid(*typing) == row.handler) << row.type->getString();
        const VectorUnrollHandler* unroll = here->lookupHandler<VectorUnrollHandler>();
        ASSERT_NE(unroll, nullptr);
        // One unroller class serves all six kinds, whereas each kind has a typing class of its
        // own.
        EXPECT_TRUE(typeid(*unroll) == typeid(VectorUnrollHandlerT<internal::IPVectorUnroller>));
        EXPECT_EQ(here->lookupHandler<ComplexUnrollHandler>(), nullptr);
        EXPECT_EQ(here->lookupHandler<AggregateUnrollHandler>(), nullptr);
        const BlockClass* there = other.context()->getBlockClass(row.type->get(other.context()));
        EXPECT_NE(there->lookupHandler<TypeInferHandler2>(), typing) << row.type->getString();
    }
}

}  // namespace
}  // namespace fsdk
