// The passes at the ends of the main schedule: adder splitting, parameter
// simplification, the block analysis, latency determination, channel vector
// widths, ready signals, and the schedule itself.
#include <tdmshare/common/names.h>
#include <tdmshare/common/tdmshare_exception.h>
#include <tdmshare/prepare/block_analysis_pass.h>
#include <tdmshare/prepare/tdmshare_preparation.h>

#include <fsdk/passregistry.h>
#include <fsdk/typeinferpass.h>
#include <testsupport/tempdir.h>
#include <unitcore/features.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "support/example_designs.h"
#include "support/fused_unit.h"

namespace foldertest {
namespace {

// A parameter that is not set reads as "-", so a test can compare against "-" for "the pass left
// or made this absent" and against any other text for a value, without testing for validity first.
std::string attr(const Node& node, const PureValueRef& key) {
    ValueRefBase<const Value> v = node.getParam(key);
    return v.valid() ? v->toString() : "-";
}

// A marked model "m" with an input block of typed wires.
struct Marked : Kit {
    Model& m = model("m");
    // Members are initialised in the order they are declared, so m has to stay above in, and both
    // exist before the constructor body adds wires.
    Block& in = block(m, "in", A_INPUT_BLOCK);
    // Input k becomes the wire with key k, typed by inputs[k] through a pin named after its
    // number. Without types the model is still marked and has an input block, but no wires.
    explicit Marked(const std::vector<NumTypeSpec>& inputs = {}) {
        mark(m);
        for (size_t k = 0; k < inputs.size(); ++k)
            pin(m, wire(in, num(static_cast<int>(k))), inputs[k], "pin" + std::to_string(k));
    }
    // Looks the wire up by its number. The tests compare addresses of what this returns with wires
    // found by walking the graph, so they depend on the same number giving the same object as in
    // the constructor.
    Wire& input(int k) { return wire(in, num(k)); }
    // The position in the list becomes the port number on the output block, so a test that checks
    // a consumer by port must keep the order it passed here.
    Block& sink(const std::vector<Wire*>& wires) {
        Block& o = block(m, "out", A_OUTPUT_BLOCK);
        for (size_t k = 0; k < wires.size(); ++k) connect(*wires[k], o, static_cast<int>(k));
        return o;
    }
    // The list is a snapshot of m at the time of the call. Call it after the pass has run, or
    // blocks the pass adds are missing from it.
    std::vector<Block*> ofType(const StaticString& type) {
        std::vector<Block*> found;
        for (Block& b : m)
            if (b.getParam(key(A_BLOCK_TYPE)) == type.get(ctx)) found.push_back(&b);
        return found;
    }
};

// ------------------------------------------------------------ adders

TEST(SplitAdders, WideAddersBecomeBalancedTreesWithTheLastInputAddedLast) {
    const NumTypeSpec s4 = NumTypeSpec::sfixed(4, 0);
    // Five terms are an odd count on purpose: four of them pair up as (0+1)+(2+3), and input 4 is
    // left over to be added at the end.
    Marked t(std::vector<NumTypeSpec>(5, s4));
    Block& sum = t.block(t.m, "sum", A_ADD_BLOCK);
    for (int k = 0; k < 5; ++k) t.connect(t.input(k), sum, k);
    Block& two = t.block(t.m, "two", A_ADD_BLOCK);
    t.connect(t.input(0), two, 0);
    t.connect(t.input(1), two, 1);
    Block& out = t.sink({&t.out(sum), &t.out(two)});
    // The type has to be read before the pass runs. Afterwards the consumer no longer reads this
    // adder, and the value kept here is what the new tree's result is measured against.
    const PureValueRef oldType = GlobalTypePass().getType(t.out(sum), {});
    t.run({"SplitAddersPass"});
    const std::vector<Block*> adders = t.ofType(A_ADD_BLOCK);
    // Adding five terms two at a time takes four additions: 0+1, 2+3, the sum of those two, and
    // that sum plus input 4.
    EXPECT_EQ(6u, adders.size());  // the two, the old and four splitAdders
    // The old adder is cut off rather than erased: nothing reads its output any more, while its
    // five inputs stay connected. That is why it still counts among the six.
    EXPECT_EQ(0u, t.out(sum).port_size());
    EXPECT_EQ(5u, sum.port_size());
    // The consumer reads the last adder (or the cast after it), whose second
    // input is input 4 itself.
    const Block* last = &out.getPort(t.num(0))->getWire().getBlock();
    // Both shapes are accepted, with or without a cast behind the last adder. If there is one,
    // step through its input 0 so that the walk below starts at an adder in either case.
    if (attr(*last, t.key(A_BLOCK_TYPE)) == "castBlock") {
        EXPECT_EQ("adderSplitCast", last->getName()->toString());
        last = &last->getPort(t.num(0))->getWire().getBlock();
    }
    EXPECT_EQ(&t.input(4), &last->getPort(t.num(1))->getWire());
    // From here the tree is walked backwards from the root. Input 0 of the last adder leads to the
    // sum of the first four terms, whose own inputs lead to the two leaf adders.
    const Block& abcd = last->getPort(t.num(0))->getWire().getBlock();
    const Block& ab = abcd.getPort(t.num(0))->getWire().getBlock();
    EXPECT_EQ(&t.input(0), &ab.getPort(t.num(0))->getWire());
    EXPECT_EQ(&t.input(1), &ab.getPort(t.num(1))->getWire());
    const Block& cd = abcd.getPort(t.num(1))->getWire().getBlock();
    EXPECT_EQ(&t.input(2), &cd.getPort(t.num(0))->getWire());
    EXPECT_EQ(&t.input(3), &cd.getPort(t.num(1))->getWire());
    // The consumer sees the old adder's type again; the two-input adder stays.
    EXPECT_EQ(oldType, GlobalTypePass().getType(out.getPort(t.num(0)), {}));
    EXPECT_EQ(&t.out(two), &out.getPort(t.num(1))->getWire());
}

// ------------------------------------------------------------ parameters

TEST(SimplifyParams, RulesGiveEachKindItsCanonicalParameters) {
    const NumTypeSpec single = NumTypeSpec::sfloatIEEE(23, 8), s4 = NumTypeSpec::sfixed(4, 0);
    // Inputs 0 and 1 are floating point and input 2 is fixed point, so the input numbers given to
    // each operation below decide which rules apply to it.
    Marked t({single, single, s4});
    const PureValueRef fused = t.key(A_FUSED_DATAPATH), threshold = t.key(A_FPC_NORM_THRESHOLD),
                       rounding = t.key(A_FLOAT_ROUNDING), arch = t.key(A_ADD_FP_ARCH);
    // Builds a two-input operation reading inputs a and b and then sets the given parameters. What
    // is not listed stays unset, which matters for the blocks that are meant to start without a
    // rounding mode.
    const auto with = [&](const std::string& name, const StaticString& kind, int a, int b,
                          std::vector<std::pair<PureValueRef, PureValueRef>> params) -> Block& {
        Block& op = t.block(t.m, name, kind);
        t.connect(t.input(a), op, 0);
        t.connect(t.input(b), op, 1);
        for (const auto& p : params) op.setParam(p.first, p.second);
        return op;
    };
    const PureValueRef faithful = A_FAITHFUL_ROUNDING.get(t.ctx), correct = A_CORRECT_ROUNDING.get(t.ctx);
    // All four options are set on a fixed-point adder so that the test can see each of them
    // removed. The text "x" is only a marker: it vanishes here, is replaced on floatAdd and
    // survives on fusedAddSub.
    Block& fixedAdd = with("fixedAdd", A_ADD_BLOCK, 2, 2,
                           {{fused, t.num(1)}, {threshold, t.num(3)}, {rounding, faithful}, {arch, t.str("x")}});
    // No rounding mode is given here on purpose. The default it receives is correct rounding, and
    // that is what lifts faithfulAdd, although faithfulAdd asked for less.
    Block& floatAdd = with("floatAdd", A_ADD_BLOCK, 0, 1, {{fused, t.num(1)}, {arch, t.str("x")}});
    Block& faithfulAdd = with("faithfulAdd", A_ADD_BLOCK, 0, 1, {{rounding, faithful}});
    Block& fusedAddSub = with("fusedAddSub", A_ADDSUBFUSED_BLOCK, 0, 1, {{arch, t.str("x")}});
    Block& mult = with("mult", A_MULT_BLOCK, 0, 1, {});
    Block& faithfulMult = with("faithfulMult", A_MULT_BLOCK, 0, 1, {{rounding, faithful}, {fused, t.num(5)}});
    // The pass runs once, after all blocks are in place, because the rounding mode of one block
    // depends on the other blocks of its kind in the model.
    t.run({"SimplifyParamsPass"});

    const std::vector<std::pair<PureValueRef, std::string>> none = {
        {fused, "-"}, {threshold, "-"}, {rounding, "-"}, {arch, "-"}};
    for (const auto& p : none) EXPECT_EQ(p.second, attr(fixedAdd, p.first)) << "fixed add " << p.first->toString();
    EXPECT_EQ("0", attr(floatAdd, fused));
    EXPECT_EQ("0", attr(floatAdd, threshold));
    EXPECT_EQ("addFpArchDualDatapath", attr(floatAdd, arch));
    // The float adder without a mode got correct rounding: the faithful one
    // of the same class is raised to it.
    EXPECT_EQ("correctRounding", attr(floatAdd, rounding));
    EXPECT_EQ("correctRounding", attr(faithfulAdd, rounding));
    EXPECT_EQ("0", attr(fusedAddSub, fused));
    EXPECT_EQ("x", attr(fusedAddSub, arch));
    // A multiplier without a mode gets one, which raises the other one;
    // the datapath options are only fixed for the adders.
    EXPECT_EQ("correctRounding", attr(mult, rounding));
    EXPECT_EQ("correctRounding", attr(faithfulMult, rounding));
    EXPECT_EQ("5", attr(faithfulMult, fused));
}

TEST(SimplifyParams, FaithfulStaysWithoutACorrectlyRoundedBlockOfItsKind) {
    const NumTypeSpec single = NumTypeSpec::sfloatIEEE(23, 8);
    Marked t({single, single});
    const PureValueRef rounding = t.key(A_FLOAT_ROUNDING);
    // Both subtractors ask for faithful rounding, so there is no correctly rounded one to raise
    // them. An unset mode on either would turn into correct rounding and change the outcome for
    // both.
    for (const char* name : {"a", "b"}) {
        Block& op = t.block(t.m, name, A_SUB_BLOCK);
        t.connect(t.input(0), op, 0);
        t.connect(t.input(1), op, 1);
        op.setParam(rounding, A_FAITHFUL_ROUNDING.get(t.ctx));
    }
    Marked unmarked;
    // The constructor has already marked this model, so the flag is set back to false. The adder's
    // option 1 then has to survive, whereas in a marked model the same option ends up as 0 or
    // removed.
    unmarked.m[A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD] = A_FALSE.get(unmarked.ctx);
    Block& kept = unmarked.block(unmarked.m, "kept", A_ADD_BLOCK);
    kept.setParam(unmarked.key(A_FUSED_DATAPATH), unmarked.num(1));
    t.run({"SimplifyParamsPass"});
    unmarked.run({"SimplifyParamsPass"});
    for (Block* op : t.ofType(A_SUB_BLOCK)) EXPECT_EQ("faithfulRounding", attr(*op, rounding));
    EXPECT_EQ("1", attr(kept, unmarked.key(A_FUSED_DATAPATH)));
}

// ------------------------------------------------------------ block analysis

TEST(BlockAnalysis, OneLinePerKindOfBlockPerModel) {
    // The log is read below by a bare file name, so the directory has to be set up before the
    // first pass runs. Being declared first, it is also destroyed last.
    testsupport::TempDir dir(true);
    Kit kit;
    Model& top = kit.model("top");
    Model& empty = kit.model("empty");
    Model& shared = kit.model("shared");
    // The hierarchy covers three cases: a model referenced once that has no blocks, a model
    // referenced twice, and the top model itself. The delay in the twice-referenced model must not
    // show up in the log.
    kit.block(top, "e", A_MODEL_BLOCK).setParam(kit.key(A_MODEL_NODE), empty);
    kit.block(top, "s1", A_MODEL_BLOCK).setParam(kit.key(A_MODEL_NODE), shared);
    kit.block(top, "s2", A_MODEL_BLOCK).setParam(kit.key(A_MODEL_NODE), shared);
    kit.block(shared, "never", A_DELAY_BLOCK);
    Block& in = kit.block(top, "in", A_INPUT_BLOCK);
    kit.pin(top, kit.wire(in, kit.num(0)), NumTypeSpec::sfixed(4, 0));
    for (const char* name : {"a1", "a2", "a3"}) {
        Block& add = kit.block(top, name, A_ADD_BLOCK);
        kit.connect(kit.wire(in, kit.num(0)), add, 0);
        kit.connect(kit.wire(in, kit.num(0)), add, 1);
        // The three adders agree in type, ports and signal types, and differ only in p: 1 for a1
        // and a2, 2 for a3. Parameters are thus shown to be part of what makes a kind.
        add.setParam(kit.str("p"), kit.num(name == std::string("a3") ? 2 : 1));
        // The result is not needed. The call gives the adder its output wire, which the expected
        // key lists together with its type.
        kit.out(add);
    }
    kit.run({"BlockAnalysisPass"});
    kit.run({"BlockAnalysisPass"});  // the second run replaces the file
    const std::string log = testsupport::readFile("block_analysis.log");
    // The kind of a1 and a2, written from the definition of the key.
    const std::string adder =
        "\t(addBlock (0 1) (primWireOut) ((typeSFixed 4 0) (typeSFixed 4 0)) ((typeSFixed 5 0)) ((p 1)))\n";
    EXPECT_NE(std::string::npos, log.find(adder)) << log;
    // a1 and a2 are one kind, a3 another.
    std::stringstream lines(log);
    int adders = 0;
    // Position 1 is right behind the leading tab, so a line counts only if the adder is its own
    // entry and not text further along in another one.
    for (std::string line; std::getline(lines, line);) adders += line.find("(addBlock ") == 1 ? 1 : 0;
    EXPECT_EQ(2, adders) << log;
    // The empty model gets a heading with no lines under it, and it comes before the model that
    // references it. The model with two references gets no heading at all.
    EXPECT_NE(std::string::npos, log.find("empty:\ntop:\n")) << log;
    EXPECT_EQ(std::string::npos, log.find("shared:")) << log;
    EXPECT_EQ(0u, log.find("empty:\n")) << log;
}

// ------------------------------------------------------------ latencies

// A marked model "m" instantiated by "top": one wide adder, two identical
// comparisons, a constant.
struct Measured : Kit {
    Model& top = model("top");
    Model& m = model("m");
    Block& ref = block(top, "ref", A_MODEL_BLOCK);
    // These point at blocks owned by the model and are filled in by the constructor. The tests use
    // them after passes have run, which works as long as a pass changes such a block in place.
    Block *adder = nullptr, *constant = nullptr, *in = nullptr, *outBlock = nullptr;
    std::vector<Block*> compares;
    Measured() {
        ref.setParam(key(A_MODEL_NODE), m);
        in = &block(m, "in", A_INPUT_BLOCK);
        const NumTypeSpec wide = NumTypeSpec::sfixed(60, 0);
        for (int k = 0; k < 3; ++k) pin(m, wire(*in, num(k)), wide, "pin" + std::to_string(k));
        adder = &block(m, "add", A_ADD_BLOCK);
        for (int k = 0; k < 3; ++k) connect(wire(*in, num(k)), *adder, k);
        outBlock = &block(m, "out", A_OUTPUT_BLOCK);
        connect(out(*adder), *outBlock, 0);
        for (int k = 0; k < 2; ++k) {
            Block& cmp = block(m, "cmp" + std::to_string(k), A_CMP_LT_BLOCK);
            connect(wire(*in, num(0)), cmp, 0);
            connect(wire(*in, num(1)), cmp, 1);
            // Port 0 of the output block belongs to the adder, so the comparisons take ports 1 and
            // 2 and the constant takes port 3.
            connect(out(cmp), *outBlock, k + 1);
            compares.push_back(&cmp);
        }
        constant = &block(m, "k", A_CONST_BLOCK);
        constant->setParam(key(A_CONST_VALUE), num(1));
        connect(out(*constant), *outBlock, 3);
    }
    // Gives "-" for a block that no latency was determined for, which is different from a
    // determined latency of "0".
    std::string latency(const Block& b) const { return attr(b, key(folder::A_LATENCY_OF_BLOCK)); }
};

TEST(LatencyDetermination, BlocksGetTheLatencyOfTheirOwnModelAtTheReferencingModelsClock) {
    // The parent's clock, not the model's own, decides: the sum of three
    // 60-bit terms, two additions of about 1.5 ns, fits a cycle at 50 MHz
    // but not at 1 GHz.
    for (const auto& clocks : {std::make_pair(1000, 50), std::make_pair(50, 1000)}) {
        Measured t;
        t.top[A_SYNTH_CLOCK_FREQ] = t.num(clocks.first);
        t.m[A_SYNTH_CLOCK_FREQ] = t.num(clocks.second);
        t.run({"LatencyDeterminePass"});
        // At 1000 MHz a cycle lasts 1 ns, less than the roughly 3 ns of two additions, so the
        // adder needs at least one register stage. At 50 MHz the cycle is 20 ns and the sum fits
        // without any.
        if (clocks.first == 1000)
            EXPECT_NE("0", t.latency(*t.adder));
        else
            EXPECT_EQ("0", t.latency(*t.adder));
        // Blocks that compute nothing have latency 0 at either clock, and it is written out as "0"
        // rather than left unset.
        for (const Block* b : {t.in, t.outBlock, t.constant}) EXPECT_EQ("0", t.latency(*b));
        EXPECT_EQ(t.latency(*t.compares[0]), t.latency(*t.compares[1]));
    }
}

TEST(LatencyDetermination, EachKindOfBlockIsMeasuredOnce) {
    // The factory has to be in place before the mapping pass and the measurement, since its
    // counter is what shows how many units were built.
    FusedUnitFactory& factory = useFusedUnitFactory();
    Measured t;
    // Mapped, the comparisons are function units the factory builds.
    t.mark(t.m);
    t.run({"FolderMappingPass"});
    // Stops the test if the comparison was not mapped, because the counter would then say nothing
    // about how often a unit is measured.
    ASSERT_EQ("sensitiveUnitBlock", attr(*t.compares[1], t.key(A_BLOCK_TYPE)));
    // The count is taken after the mapping, so units created up to that point do not matter and
    // only those built for measuring are compared.
    const int before = factory.created;
    t.run({"LatencyDeterminePass"});
    // Two identical comparisons cost one unit; the second block receives the latency found for the
    // first.
    EXPECT_EQ(1, factory.created - before);
    EXPECT_NE("-", t.latency(*t.compares[0]));
    EXPECT_EQ(t.latency(*t.compares[0]), t.latency(*t.compares[1]));
}

TEST(LatencyDetermination, AModelWithoutOneChainGetsNothing) {
    Measured t;
    // A second reference means there is no longer one single path from the top to m, and so no
    // single parent clock to measure with. Its blocks stay without a latency, while the two
    // reference blocks in top still get 0.
    t.block(t.top, "ref2", A_MODEL_BLOCK).setParam(t.key(A_MODEL_NODE), t.m);
    t.run({"LatencyDeterminePass"});
    for (const Block& b : t.m) EXPECT_EQ("-", t.latency(b)) << b.getName()->toString();
    for (const Block& b : t.top) EXPECT_EQ("0", t.latency(b));
}

TEST(ChannelVectorWidths, OneCountPerSignalWithoutThePacketBegin) {
    Kit kit;
    Model& m = kit.model("m");
    Block& in = kit.block(m, "in", A_INPUT_BLOCK);
    Block& cin = kit.block(m, "cin", A_CHANNEL_IN_BLOCK);
    Block& cout = kit.block(m, "cout", A_CHANNEL_OUT_BLOCK);
    // addVector changes the type in place, turning the 8-bit signal into a vector of four such
    // elements. It is the one entry expected to count 4 instead of 1.
    NumTypeSpec vector4 = NumTypeSpec::sfixed(8, 0);
    vector4.addVector(4);
    const std::vector<NumTypeSpec> types = {NumTypeSpec::ufixed(1, 0), NumTypeSpec::ufixed(8, 0), vector4,
                                            NumTypeSpec::sfixed(8, 0), NumTypeSpec::ufixed(1, 0)};
    // The types, ports and wires lists run in parallel: index k names the same signal in all
    // three, so an entry added to one needs its partner in the others.
    const std::vector<PureValueRef> ports = {kit.key(A_PORT_VALID), kit.key(A_PORT_CHANNEL), kit.num(0), kit.num(1),
                                             kit.key(A_PORT_PACKET_BEGIN)};
    const std::vector<PureValueRef> wires = {kit.key(A_WIRE_VALID), kit.key(A_WIRE_CHANNEL), kit.num(0), kit.num(1),
                                             kit.key(A_WIRE_PACKET_BEGIN)};
    for (size_t k = 0; k < ports.size(); ++k) {
        Wire& w = kit.wire(in, kit.num(static_cast<int>(k)));
        kit.pin(m, w, types[k], "pin" + std::to_string(k));
        kit.connect(w, cin, ports[k]);
        // Each signal runs from the input block through the channel-in block into the channel-out
        // block, so both see the same types and must record the same widths.
        kit.connect(kit.wire(cin, wires[k]), cout, ports[k]);
        kit.wire(cout, wires[k]);
    }
    kit.run({"RecordChanInOutVectorInfoPass"});
    // Valid, channel, the vector and the scalar give 1, 1, 4 and 1. The fifth signal, the packet
    // begin, would add another 1 and is left out. The entries count vector elements, not bits: the
    // 8-bit scalar counts 1.
    EXPECT_EQ("(1 1 4 1)", attr(cin, kit.key(folder::A_REC_VECTOR_WIDTHS)));
    EXPECT_EQ("(1 1 4 1)", attr(cout, kit.key(folder::A_REC_VECTOR_WIDTHS)));
}

// ------------------------------------------------------------ ready signals

TEST(ReadySignals, ReadyBlocksLeaveTheFoldedModelAndTheirChannelOutInputIsMarked) {
    Kit kit;
    Model& top = kit.model("top");
    Model& sub = kit.model("sub");
    Model& unmarked = kit.model("unmarked");
    kit.mark(sub);
    Block& ready = kit.block(sub, "ready", A_READY_BLOCK);
    Block& subOut = kit.block(sub, "out", A_OUTPUT_BLOCK);
    // The ready signal leaves the model on output port "r", so each reference block in top offers
    // it on a wire of that name.
    kit.connect(kit.out(ready), subOut, kit.str("r"));
    kit.block(unmarked, "keep", A_READY_BLOCK);
    // Two references: the ready signal leaves through both; one passes a
    // delay into input 2 of a channel-out block, the other an adder.
    for (const char* name : {"r1", "r2"}) kit.block(top, name, A_MODEL_BLOCK).setParam(kit.key(A_MODEL_NODE), sub);
    Block& delay = kit.block(top, "delay", A_DELAY_BLOCK);
    kit.connect(kit.wire(*top.getBlock(kit.str("r1")), kit.str("r")), delay, 0);
    Block& cout = kit.block(top, "cout", A_CHANNEL_OUT_BLOCK);
    kit.connect(kit.out(delay), cout, 2);
    Block& cout2 = kit.block(top, "cout2", A_CHANNEL_OUT_BLOCK);
    Block& add = kit.block(top, "add", A_ADD_BLOCK);
    kit.connect(kit.wire(*top.getBlock(kit.str("r2")), kit.str("r")), add, 0);
    // The adder mixes the direct ready signal of r2 with the delayed one of r1. Both end there: a
    // ready signal is followed through a delay but not through an adder, so cout2 stays unmarked.
    kit.connect(kit.out(delay), add, 1);
    kit.connect(kit.out(add), cout2, 0);
    // The order is that of the main schedule, where flagging the channel-out blocks comes last of
    // all.
    kit.run({"ElideReadyBlocksPass", "FlagReadyOnChannelOutPass"});
    EXPECT_EQ(nullptr, sub.getBlock(kit.str("ready")));
    EXPECT_EQ("true", attr(sub, kit.key(A_FOLDING_HAS_IDLE_STATE)));
    EXPECT_EQ("r", attr(subOut, kit.key(A_OUTPUT_READY_PORT_NAME)));
    // The value is the key of the port where the signal arrives, 2 from the connection above, and
    // not the name "r" it had inside the model.
    EXPECT_EQ("2", attr(cout, kit.key(A_CHANNEL_OUT_READY_PORT_NAME)));
    EXPECT_EQ("-", attr(cout2, kit.key(A_CHANNEL_OUT_READY_PORT_NAME)));
    EXPECT_NE(nullptr, unmarked.getBlock(kit.str("keep")));
    // A model that is not marked gets no idle-state flag at all, while a marked one without ready
    // blocks gets an explicit "false".
    EXPECT_EQ("-", attr(unmarked, kit.key(A_FOLDING_HAS_IDLE_STATE)));
}

TEST(ReadySignals, WithoutReadyBlocksNoIdleState) {
    Kit kit;
    Model& sub = kit.model("sub");
    kit.mark(sub);
    kit.block(sub, "out", A_OUTPUT_BLOCK);
    kit.run({"ElideReadyBlocksPass", "FlagReadyOnChannelOutPass"});
    EXPECT_EQ("false", attr(sub, kit.key(A_FOLDING_HAS_IDLE_STATE)));
}

// ------------------------------------------------------------ the schedule

TEST(PreparationSchedule, TheMainScheduleInItsOrder) {
    const std::vector<std::string> plain = folder::TdmsharePreparation::mainSchedule(false);
    const std::vector<std::string> analysed = folder::TdmsharePreparation::mainSchedule(true);
    EXPECT_EQ(22u, plain.size());
    EXPECT_EQ(23u, analysed.size());
    EXPECT_EQ(2, std::count(plain.begin(), plain.end(), "UnrollVectorPass"));
    EXPECT_EQ("RemoveResShareFoldingPass", plain.front());
    EXPECT_EQ("FlagReadyOnChannelOutPass", plain.back());
    // The switch inserts one pass directly before the latency determination, which therefore moves
    // from index 19 to 20.
    EXPECT_EQ("BlockAnalysisPass", analysed[19]);
    EXPECT_EQ("LatencyDeterminePass", analysed[20]);
    // Gives the index of the first pass with this name, or the length of the schedule if the name
    // does not occur.
    const auto at = [&plain](const char* name) { return std::find(plain.begin(), plain.end(), name) - plain.begin(); };
    EXPECT_LT(at("SplitAddersPass"), at("FolderWideningPass"));
    EXPECT_LT(at("FolderLiftWidenedPass"), at("FolderMappingPass"));
}

TEST(PreparationSchedule, ADesignWithoutAMarkedModelIsLeftAlone) {
    Kit kit;
    buildFir(kit, 2);
    // Looks up the model that buildFir has made and clears its mark, so the design is complete
    // except that nothing asks for folding.
    kit.model("filt")[A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD] = A_FALSE.get(kit.ctx);
    EXPECT_FALSE(folder::TdmsharePreparation::determineIfFoldingRequired(kit.design));
    // The whole design is compared as text before and after, so any added block, parameter or
    // renamed wire would show.
    const std::string before = kit.xml();
    folder::TdmsharePreparation::doPreProcessing(kit.design);
    EXPECT_EQ(before, kit.xml());
}

TEST(PreparationSchedule, TheBlockAnalysisOnlyWithItsSwitchAndASecondRunFails) {
    testsupport::TempDir dir(true);
    Kit kit;
    buildFir(kit, 2);
    folder::TdmsharePreparation::doPreProcessing(kit.design);
    EXPECT_EQ("", testsupport::readFile("block_analysis.log"));
    // Prepared, the marked model is the wide model, without channel blocks.
    try {
        folder::TdmsharePreparation::doPreProcessing(kit.design);
        FAIL() << "no exception";
    } catch (const folder::TdmshareException& e) {
        EXPECT_EQ(
            "ALU Folding only supported on systems with exactly one Channel In block and exactly one "
            "Channel Out block.",
            e.message());
    }

    // The switch is global, not tied to a Kit. It has to be on before the preparation starts and
    // is cleared right after it, so that later tests run without the analysis.
    SetFeatureBoolean("GenALUUnitsList", true);
    // A new design is needed because, as shown above, one that has been prepared cannot go through
    // the preparation again.
    Kit analysed;
    buildFir(analysed, 2);
    folder::TdmsharePreparation::doPreProcessing(analysed.design);
    ClearFeatures();
    EXPECT_NE(std::string::npos, testsupport::readFile("block_analysis.log").find("multiplyUnitBlock"));
}

TEST(PassRegistration, RegisteringTwiceKeepsEveryNameCreatingItsPass) {
    Kit kit;
    // The other tests run passes by name without registering them themselves, so this call
    // registers names that are already known.
    init_tdmshare_passes(kit.ctx);
    for (const char* name : {"LatencyDeterminePass",
                             "RecordChanInOutVectorInfoPass",
                             "RemoveResShareFoldingPass",
                             "ExtractCoreForFoldingPass",
                             "FlattenPreFoldingPass",
                             "FolderInputCheckingPass",
                             "PropagateFoldingOptionsPass",
                             "SetFoldingHierToplevelFlagPass",
                             "RemoveNoOpConvertsPass",
                             "DecomposeWideUnitsPass",
                             "FolderWideningPass",
                             "FolderLiftWidenedPass",
                             "TestSetFoldingFlagPass",
                             "FolderMappingPass",
                             "ElideReadyBlocksPass",
                             "FlagReadyOnChannelOutPass",
                             "SplitAddersPass",
                             "SimplifyParamsPass",
                             "BlockAnalysisPass",
                             "FlattenFoldedPass",
                             "ConstSplitPass"}) {
        PassFactory factory = internal::findPass(name);
        // Ends the test at the first unknown name, before the null factory would be called.
        ASSERT_NE(nullptr, factory) << name;
        // The factory hands out a bare pointer, and the unique_ptr takes ownership so that each
        // pass is freed at the end of its round.
        std::unique_ptr<Pass> pass(factory());
        EXPECT_EQ(name, pass->getName());
    }
}

}  // namespace
}  // namespace foldertest
