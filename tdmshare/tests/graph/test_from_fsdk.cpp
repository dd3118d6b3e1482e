// The operation graph built from a typed kit model: which casts and
// pass-through blocks are passed over, the operation types and latencies,
// the port numbering, the split of constants, the distinct types and the
// log dump.
#include <tdmshare/common/names.h>
#include <tdmshare/graph/input_description.h>

#include <fsdk/busblocks_names.h>

#include "folder_test.h"
#include "kit_design.h"

namespace folder {
namespace test {
namespace {

using namespace fromFSDKUtils;

// Each test wires up blocks in `kit`, then either calls the fromFSDKUtils functions on them
// directly or turns the whole model into a graph with build() and reads it back through named(),
// names() and consumers().
class FromFsdkTest : public FolderTest {
protected:
    fsdk::PureValueRef key(const fsdk::StaticString& s) const { return fsdk::PureValueRef(s.get(ctx)); }

    std::unique_ptr<InputDescription> build(bool tight = false, const std::vector<fsdk::PureValueRef>& overhead = {},
                                            int numChannels = 1) {
        return InputDescription::newFromFSDK(*kit.model, {}, numChannels, kit.types, tight, overhead);
    }
    // Takes the first match and returns null when there is none. Callers dereference the result at
    // once, so a missing operation crashes the test rather than failing an expectation. Operations
    // that share a name, such as the split constants, have to be reached by index instead.
    static const Operation* named(const InputDescription& g, const std::string& name) {
        for (const Operation* op : g.getOperationsConst())
            if (op->getName() == name) return op;
        return nullptr;
    }
    static std::vector<std::string> names(const InputDescription& g) {
        std::vector<std::string> result;
        for (const Operation* op : g.getOperationsConst()) result.push_back(op->getName());
        return result;
    }
    // "consumer.input" of every input terminal an operation's output drives.
    static std::vector<std::string> consumers(const Operation* op, int output = 0) {
        // Only ports that an operation in the graph owns appear here, so a reader behind a
        // passed-over cast is listed as if it were wired straight to this output.
        std::vector<std::string> result;
        for (const TerminalSpecification& t : op->getDrivenList(output))
            result.push_back(t.getOpPortPair().first->getName() + "." + std::to_string(t.getOpPortPair().second));
        return result;
    }
    // An input block with one wire "a" of the type, for what follows it.
    fsdk::Wire& source(const fsdk::PureValueRef& type) {
        fsdk::Block* in = kit.block("input", fsdk::A_INPUT_BLOCK);
        fsdk::Wire& a = kit.wire(*in, str("a"));
        // The pin gives the wire its type and is itself one more reader of it. It is passed over
        // when the graph is built, so neither names() nor consumers() shows it.
        kit.pin(a, type);
        return a;
    }
    fsdk::Block* cast(const std::string& name, fsdk::Wire& from, const fsdk::PureValueRef& type) {
        fsdk::Block* c = kit.block(name, fsdk::A_CAST_BLOCK);
        kit.set(*c, fsdk::A_CAST_OUTPUT_TYPE, type);
        kit.connect(from, *c, 0);
        // The output wire is made here, so even a cast that no test reads has one.
        kit.out(*c);
        return c;
    }
    // The first wire goes to port 0 and the second to port 1, which is what the numbers in
    // expectations like "add.1" refer to. No output wire is made; callers that need the result ask
    // for it with kit.out().
    fsdk::Block* sum(const std::string& name, fsdk::Wire& a, fsdk::Wire& b) {
        fsdk::Block* s = kit.block(name, fsdk::A_ADD_BLOCK);
        kit.connect(a, *s, 0);
        kit.connect(b, *s, 1);
        return s;
    }
    fsdk::Block* output(fsdk::Wire& from) {
        fsdk::Block* out = kit.block("output", fsdk::A_OUTPUT_BLOCK);
        kit.connect(from, *out, str("y"));
        return out;
    }

    KitDesign kit{ctx};
};

// A conversion counts as a reinterpretation when the reader can take the source bits as they are,
// with zeros above or the top bits cut off. Sign extension has to copy the sign bit, and
// saturation has to look at the value, so neither qualifies.
TEST_F(FromFsdkTest, ConversionsThatKeepEveryBit) {
    const fsdk::PureValueRef none = key(fsdk::A_SATURATE_NONE), sym = key(fsdk::A_SATURATE_SYM);
    const fsdk::PureValueRef ieee = value("(typeSFloatIEEE 23 8)");
    const struct {
        const char* label;
        // An empty saturate value stands for a cast that sets no mode, and it gives the same
        // answer as the explicit wrapping mode. Equal widths are not enough: 4.4 to 3.5 bits is 8
        // bits both ways, but the binary point moves, and the 32-bit float against ufix(32) is
        // refused too.
        fsdk::PureValueRef from, to, saturate;
        bool reinterp;
    } rows[] = {
        {"unsigned widening", ufix(8), ufix(12), {}, true},
        {"signed widening", sfix(8), sfix(12), {}, false},
        {"wrapping narrowing", sfix(12, 4), sfix(8, 4), none, true},
        {"narrowing without a mode", sfix(12, 4), sfix(8, 4), {}, true},
        {"saturating narrowing", sfix(12, 4), sfix(8, 4), sym, false},
        {"fraction bits differ", ufix(4, 4), ufix(3, 5), {}, false},
        {"floating point from", ieee, ufix(32), {}, false},
        {"floating point to", ufix(8), ieee, {}, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(typeConversionIsReinterp(row.from, row.to, row.saturate), row.reinterp) << row.label;
}

TEST_F(FromFsdkTest, CastsThatChangeOnlyTheBitPattern) {
    fsdk::Wire& a = source(sfix(8));
    fsdk::Block* same = cast("same", a, sfix(8));
    fsdk::Block* narrowing = cast("narrowing", a, sfix(4));
    // Going from 8 to 4 bits with saturation can change the value, so this cast starts out as a
    // real operation.
    kit.set(*narrowing, fsdk::A_CAST_SATURATE_MODE, key(fsdk::A_SATURATE_SYM));
    EXPECT_TRUE(castChangesOnlyBitPattern(*same, sfix(8), sfix(8)));
    EXPECT_FALSE(castChangesOnlyBitPattern(*narrowing, sfix(8), sfix(4)));
    // The cast mode outranks the saturate mode, which is still set on the block: once the cast is
    // declared a reinterpretation, types and saturation no longer matter.
    kit.set(*narrowing, fsdk::A_CAST_MODE, key(fsdk::A_CAST_MODE_REINTERP));
    EXPECT_TRUE(castChangesOnlyBitPattern(*narrowing, sfix(8), sfix(4))) << "reinterpreting, whatever the widths";

    // A double cast: in, then optionally the pre type, the cast type, the post type.
    fsdk::Block* dbl = kit.block("dbl", A_DBLCAST_UNIT_BLOCK.getString());
    kit.set(*dbl, fsdk::A_CAST_OUTPUT_TYPE, ufix(12));
    // A post type equal to the cast type adds no step of its own, so the double cast is judged
    // like a plain 8 to 12 bit widening.
    kit.set(*dbl, A_DBLCAST_UNIT_POST_TYPE, ufix(12));
    EXPECT_TRUE(isCastBlock(*dbl));
    EXPECT_TRUE(canTreatConvertAsReinterp(*dbl, ufix(8), ufix(12)));
    EXPECT_TRUE(castChangesOnlyBitPattern(*dbl, ufix(8), ufix(12)));
    // The pre type drops bits that the wider cast type would keep.
    kit.set(*dbl, A_DBLCAST_UNIT_PRE_TYPE, ufix(6));
    // End to end this is still 8 to 12 bits, but the value now goes through 6 bits first. Input
    // 200 cut to its low 6 bits is 8, whereas passing the source bits on would give 200, so the
    // whole chain has to be looked at.
    EXPECT_FALSE(canTreatConvertAsReinterp(*dbl, ufix(8), ufix(12)));
    // A pre type that drops bits does not bring a clip wire with it; for a double cast the clip
    // type parameter does.
    EXPECT_FALSE(castHasClipWire(*dbl));
    kit.set(*dbl, A_DBLCAST_UNIT_CLIP_TYPE, ufix(1));
    EXPECT_TRUE(castHasClipWire(*dbl));
    // Asking about a block that is no cast is a caller's error and fails a check instead of
    // answering false.
    EXPECT_EQ(failedCheck([&] {
                  castChangesOnlyBitPattern(*kit.block("add", fsdk::A_ADD_BLOCK), ufix(1), ufix(1));
              }).condition,
              "isCastBlock(castBlock)");
}

TEST_F(FromFsdkTest, PassThroughBlocks) {
    fsdk::Wire& a = source(ufix(8));
    // kit.pin() makes the pin without an output wire, so there is nothing behind it to reconnect.
    fsdk::Block* bare = kit.pin(a, ufix(8));
    fsdk::Block* twoWires = kit.block("twoWires", fsdk::A_TYPE_PIN_BLOCK);
    kit.connect(a, *twoWires, 0);
    kit.wire(*twoWires, str("p"));
    kit.wire(*twoWires, str("q"));
    fsdk::Block* pinned = kit.block("pinnedConst", fsdk::A_CONST_BLOCK);
    kit.pin(kit.out(*pinned), ufix(4));
    kit.pin(kit.out(*pinned), ufix(4));
    // Like the constant above it feeds a type pin, but one real reader, the adder below, is enough
    // to keep it in the graph.
    fsdk::Block* used = kit.block("usedConst", fsdk::A_CONST_BLOCK);
    kit.pin(kit.out(*used), ufix(4));
    fsdk::Block* add = kit.block("add", fsdk::A_ADD_BLOCK);
    kit.connect(kit.out(*used), *add, 0);
    const BlockSet none;
    EXPECT_TRUE(skipOverBlock(*bare, none)) << "a type pin without output wire";
    EXPECT_FALSE(skipOverBlock(*twoWires, none));
    EXPECT_TRUE(skipOverBlock(*pinned, none)) << "a constant that feeds type pins only";
    EXPECT_FALSE(skipOverBlock(*used, none));
    EXPECT_FALSE(skipOverBlock(*add, none));
    // The set adds to the built-in rules: an adder is normally kept, yet is passed over when the
    // caller lists it. This is how the result of determineCastsWeCanIgnore() can take casts out.
    EXPECT_TRUE(skipOverBlock(*add, BlockSet{add}));
    // The walk needs a pin with no output or with a single one to continue through. With two it
    // could not tell which wire carries the input on.
    EXPECT_EQ(failedCheck([&] { getNewPortsFromSkippedOver(*twoWires->getPort(num(0)), none); }).condition,
              "noOutputBlock || inlineBlock");
    // Only type pins and the two kinds of cast can be walked through, because their output stands
    // for their input. An adder's does not.
    EXPECT_EQ(failedCheck([&] { getNewPortsFromSkippedOver(*add->getPort(num(0)), none); }).condition,
              "blockToSkip[A_BLOCK_TYPE] == A_TYPE_PIN_BLOCK || blockToSkip[A_BLOCK_TYPE] == A_CAST_BLOCK || "
              "blockToSkip[A_BLOCK_TYPE] == A_DBLCAST_UNIT_BLOCK");
}

TEST_F(FromFsdkTest, WalkBehindPassedOverBlocksFindsEachConsumerOnce) {
    fsdk::Wire& a = source(ufix(8));
    // a -> p1 -> p2 -> add.0, and p1 -> add.1 as well; p3 reaches add.0 again.
    fsdk::Block* p1 = kit.block("p1", fsdk::A_TYPE_PIN_BLOCK);
    kit.connect(a, *p1, 0);
    fsdk::Block* p2 = kit.block("p2", fsdk::A_TYPE_PIN_BLOCK);
    // p2 is connected to p1's output before the adder is, so a depth-first walk would report add.0
    // first. That makes the order expected below tell the two kinds of walk apart.
    kit.connect(kit.out(*p1), *p2, 0);
    fsdk::Block* add = sum("add", kit.out(*p2), kit.out(*p1));
    // The empty set is enough here, since type pins are passed over by their block type.
    const std::vector<const fsdk::Port*> ports = getNewPortsFromSkippedOver(*p1->getPort(num(0)), {});
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0], add->getPort(num(1))) << "breadth first: the nearer consumer first";
    EXPECT_EQ(ports[1], add->getPort(num(0)));
}

TEST_F(FromFsdkTest, LatencyIsTheUnitsPlusTheMachineOverhead) {
    fsdk::Wire& a = source(ufix(8));
    fsdk::Block* add = sum("add", a, a);
    fsdk::Block* neg = kit.block("neg", fsdk::A_NEG_BLOCK);
    kit.connect(kit.out(*add), *neg, 0);
    fsdk::Block* reg = kit.block("reg", fsdk::A_REGISTER_BLOCK);
    kit.connect(kit.out(*neg), *reg, 0);
    kit.out(*reg);
    fsdk::Block* out = output(kit.out(*reg));
    // `neg` is left out deliberately: without the parameter its latency is 0 and no overhead is
    // added. The register and the input block have it set, and still come out as 0.
    for (fsdk::Block* b : {add, kit.model->getInputBlock(), reg, out}) kit.set(*b, A_LATENCY_OF_BLOCK, num(2));
    const fsdk::PureValueRef addType = key(fsdk::A_ADD_BLOCK);
    // The overhead is 4 cycles normally and 3 in a tight schedule, so a block latency of 2 becomes
    // 6 or 5. A type in the overhead list gets the fourth cycle back, as the last row shows: add 2
    // + 4 = 6, while the output block stays at 2 + 3 = 5.
    const struct {
        const char* label;
        bool tight;
        std::vector<fsdk::PureValueRef> overhead;
        int add, neg, reg, input, output;
    } rows[] = {
        {"four cycles of overhead", false, {}, 6, 0, 0, 0, 6},
        {"the list needs a tight schedule", false, {addType}, 6, 0, 0, 0, 6},
        {"tight", true, {}, 5, 0, 0, 0, 5},
        {"tight but with overhead", true, {addType}, 6, 0, 0, 0, 5},
    };
    for (const auto& row : rows) {
        const auto g = build(row.tight, row.overhead);
        EXPECT_EQ(named(*g, "add")->getOpType().getLatency(), row.add) << row.label;
        EXPECT_EQ(named(*g, "neg")->getOpType().getLatency(), row.neg) << row.label << ": no latencyOfBlock";
        EXPECT_EQ(named(*g, "reg")->getOpType().getLatency(), row.reg) << row.label;
        EXPECT_EQ(named(*g, "input")->getOpType().getLatency(), row.input) << row.label;
        EXPECT_EQ(named(*g, "output")->getOpType().getLatency(), row.output) << row.label;
    }
}

TEST_F(FromFsdkTest, OperationsPortsAndConnections) {
    fsdk::Wire& a = source(ufix(8));
    fsdk::Block* two = kit.block("two", "typed");  // the kit does not type it: its types stay empty
    kit.connect(a, *two, str("x"));
    kit.wire(*two, str("b"));
    kit.wire(*two, str("a"));  // made second, but "a" orders first
    // Asking for wire "b" again gives the existing one; a third wire would break the count of two
    // outputs checked below.
    fsdk::Block* add = sum("add", a, kit.wire(*two, str("b")));
    output(kit.out(*add));
    const auto g = build(false, {}, 3);
    EXPECT_EQ(names(*g), (std::vector<std::string>{"add", "input", "output", "two"})) << "model order";
    const Operation* twoOp = named(*g, "two");
    // Identifiers start at 1 and follow the model order, not the order in which this test made the
    // blocks, where "two" came second.
    EXPECT_EQ(twoOp->getUniqueIdentifier(), 4);
    EXPECT_EQ(twoOp->numOutputs(), 2);
    EXPECT_TRUE(twoOp->getOpType().getOutputName(0) == str("a"));
    EXPECT_TRUE(consumers(twoOp, 0).empty()) << "a wire that feeds nothing keeps its port number";
    EXPECT_EQ(consumers(twoOp, 1), (std::vector<std::string>{"add.1"}));
    // Input "x" of `two` shows up as number 0: ports lose their names to numbers here. The
    // consumers come in the order they were connected.
    EXPECT_EQ(consumers(named(*g, "input")), (std::vector<std::string>{"two.0", "add.0"}));
    EXPECT_EQ(named(*g, "add")->getNumChannels(), 3);
    EXPECT_TRUE(named(*g, "add")->getOpType().getInputType(1) == fsdk::PureValueRef()) << "as the type pass says";
    const OperationType addType = named(*g, "add")->getOpType();
    EXPECT_TRUE(addType.isParam(key(fsdk::A_BLOCK_TYPE))) << "every parameter but the connections";
    // The block stores its connections under port names such as 0, next to its parameters. They
    // must stay out of the type, or two equal adders wired differently would never compare equal.
    EXPECT_FALSE(addType.isParam(num(0)));
    EXPECT_TRUE(addType.getInputType(0) == ufix(8));
    EXPECT_TRUE(addType.getOutputType(0) == kit.types.getType(kit.out(*add), {}));
}

TEST_F(FromFsdkTest, AConstantFeedingSeveralInputsIsSplitPerInput) {
    fsdk::Wire& a = source(ufix(8));
    fsdk::Block* shared = kit.block("shared", fsdk::A_CONST_BLOCK);
    kit.set(*shared, fsdk::A_CONST_VALUE, num(3));
    kit.set(*shared, fsdk::A_CONST_TYPE, ufix(4));
    fsdk::Block* single = kit.block("single", fsdk::A_CONST_BLOCK);
    kit.set(*single, fsdk::A_CONST_VALUE, num(1));
    kit.set(*single, fsdk::A_CONST_TYPE, ufix(4));
    // `shared` drives port 1 of three adders and `single` port 1 of one, so only the first has to
    // be split.
    fsdk::Block* add1 = sum("add1", a, kit.out(*shared));
    fsdk::Block* add2 = sum("add2", kit.out(*add1), kit.out(*shared));
    fsdk::Block* add3 = sum("add3", kit.out(*add2), kit.out(*shared));
    output(kit.out(*sum("add4", kit.out(*add3), kit.out(*single))));
    const auto g = build();
    // Model order: add1..add4 (1-4), input (5), output (6), shared (7), single (8).
    EXPECT_EQ(names(*g), (std::vector<std::string>{"add1", "add2", "add3", "add4", "input", "output", "single",
                                                   "dupConst", "dupConst", "dupConst"}));
    const std::vector<const Operation*> ops = g->getOperationsConst();
    EXPECT_EQ(ops[6]->getUniqueIdentifier(), 8) << "a constant with one consumer stays";
    for (int k = 0; k < 3; ++k) {
        // The copies get fresh identifiers after the last one in use, 9 to 11, and the 7 of the
        // constant they replace is not given out again.
        EXPECT_EQ(ops[7 + k]->getUniqueIdentifier(), 9 + k);
        EXPECT_EQ(consumers(ops[7 + k]), (std::vector<std::string>{"add" + std::to_string(k + 1) + ".1"}));
        EXPECT_TRUE(ops[7 + k]->getOpType() == ops[7]->getOpType());
    }
    // add1 to add3 share one type, add4 reads a narrower sum: the distinct
    // types, each once, in type order.
    const std::vector<OperationType> types = g->getOperationTypes();
    std::set<OperationType> distinct;
    for (const Operation* op : ops) distinct.insert(op->getOpType());
    EXPECT_EQ(types.size(), distinct.size());
    EXPECT_TRUE(std::is_sorted(types.begin(), types.end()));
}

TEST_F(FromFsdkTest, CastsThatKeepTheBitsArePassedOver) {
    fsdk::Wire& a = source(ufix(16));
    // Zero extension: passed over; its reader keeps its own type.
    fsdk::Block* widen = cast("widen", a, ufix(20));
    // Wrapping narrowing, read by 8-bit and by 16-bit readers.
    fsdk::Block* narrowOk = cast("narrowOk", a, ufix(8));
    fsdk::Block* narrowWide = cast("narrowWide", a, ufix(8));
    // This cast is passed over as a zero extension, but narrowWide before it must stay. For an
    // input of 511 it yields 255; if both were skipped, the 9-bit reader would take the low 9 bits
    // of the source and see 511.
    fsdk::Block* rewiden = cast("rewiden", kit.out(*narrowWide), ufix(9));
    // A narrowing cast whose clip output is read, and one read by nobody.
    fsdk::Block* clipped = cast("clipped", a, ufix(8));
    fsdk::Block* unread = cast("unread", a, ufix(8));
    (void)unread;
    fsdk::Block* add = sum("add", kit.out(*widen), kit.out(*narrowOk));
    fsdk::Block* add2 = sum("add2", kit.out(*rewiden), kit.out(*clipped));
    fsdk::Block* flag = kit.block("flag", fsdk::A_NOT_BLOCK);
    // Whether bits were lost is known only inside the cast, so reading the clip wire keeps
    // `clipped` in the graph although its narrowing alone would be passed over.
    kit.connect(kit.wire(*clipped, key(fsdk::A_CAST_WIRE_CLIP)), *flag, 0);
    kit.out(*flag);
    output(kit.out(*sum("sum", kit.out(*add), kit.out(*add2))));

    const BlockSet ignored = determineCastsWeCanIgnore(*kit.model, {}, kit.types);
    EXPECT_EQ(ignored, (BlockSet{widen, narrowOk, rewiden, unread}));
    const auto g = build();
    EXPECT_EQ(names(*g),
              (std::vector<std::string>{"add", "add2", "clipped", "flag", "input", "narrowWide", "output", "sum"}));
    // The type pin and the unread cast lead to no operation and leave no entry, while widen and
    // narrowOk are replaced by the adder ports behind them.
    EXPECT_EQ(consumers(named(*g, "input")), (std::vector<std::string>{"add.0", "add.1", "narrowWide.0", "clipped.0"}))
        << "in the order of the wire's ports, through the passed-over casts";
    EXPECT_EQ(consumers(named(*g, "narrowWide")), (std::vector<std::string>{"add2.0"}));
    // The input block drives 16 bits here, but the adder's type still says 20. The type describes
    // what the operation reads, so skipping a cast must not rewrite it.
    EXPECT_TRUE(named(*g, "add")->getOpType().getInputType(0) == ufix(20));
}

TEST_F(FromFsdkTest, LogListsEveryOperationWithItsType) {
    fsdk::Wire& a = source(ufix(8));
    sum("add1", a, a);
    const auto g = build();
    // Index 1 relies on the model order, in which "add1" comes before "input". The adder keeps its
    // identifier 1 in the text below.
    g->removeAndDeleteOperation(g->getOperations()[1]);  // the input block: one operation is left
    reopenLog(FolderLog::LOG_SUMMARY);
    g->log();
    EXPECT_EQ(logText(), "Operations:\n\t1: add1 OpType(" + str("addBlock")->toString() + ")\n");
    // Done last, because the text above had to be written with a log open. Without one, log()
    // fails its check instead of staying silent.
    g_folderLog = nullptr;
    EXPECT_EQ(failedCheck([&] { g->log(); }).condition, "g_folderLog != NULL");
}

}  // namespace
}  // namespace test
}  // namespace folder
