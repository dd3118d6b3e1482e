// Connection tracing: the classifying walks through pack blocks, the walks
// through chains of single-input blocks, the general tracer across model
// boundaries, and the scheduled-subsystem rules.
#include "fsdk/busblocks_names.h"
#include "fsdk/modeltreepass.h"
#include "fsdk/utils.h"
#include "unrolltesting.h"

namespace fsdk {
namespace {

using test::addBlock;
using test::addModelRef;
using test::connect;
using test::wireOf;
using namespace util;

// Shared fixture: one model named top inside the design that GraphTest provides, plus helpers that
// turn traced wires and ports into text. Tests build their graph by hand, so expected results can
// be written as plain names.
class Tracing : public test::GraphTest {
protected:
    // The base class is constructed before this initializer runs, so design already exists when
    // the model is created in it.
    Tracing() : top(Model::create(*design, "top")) {}

    Block* add(const std::string& name, const StaticString& kind) { return addBlock(*top, name, kind.getString()); }
    Block* add(const std::string& name, const std::string& kind) { return addBlock(*top, name, kind); }

    // Gives each wire as block.wire in the order collected, so a comparison checks both the set
    // and the walk's order. Names go through toString, which is why a port named by the number 0
    // shows up as "sum.0".
    static std::vector<std::string> names(const std::vector<const Wire*>& wires) {
        std::vector<std::string> result;
        for (const Wire* wire : wires)
            result.push_back(wire->getBlock().getName()->toString() + "." + wire->getName()->toString());
        return result;
    }
    static std::vector<std::string> names(const std::vector<const Port*>& ports) {
        std::vector<std::string> result;
        for (const Port* port : ports)
            result.push_back(port->getBlock().getName()->toString() + "." + port->getName()->toString());
        return result;
    }

    Model* top;
};

// Graph: in.a feeds pack port 0 and user.d, bus.b feeds pack port 1, and the pack output feeds
// user.p. The result is the set of requested classes that were met, and the wires behind them are
// appended to the list.
TEST_F(Tracing, BackwardClassesAndCollection) {
    Block* in = add("in", A_INPUT_BLOCK);
    Block* bus = add("bus", A_BUS_OUT_BLOCK);
    Block* pack = add("pack", A_VPACK_BLOCK);
    Block* user = add("user", "addBlock");
    connect(*in, "a", *pack, num(0));
    connect(*bus, "b", *pack, num(1));
    const Port& direct = connect(*in, "a", *user, "d");
    const Port& packed = connect(*pack, "vectorPackWireOut", *user, "p");

    std::vector<const Wire*> wires;
    // TRACE_NO_COLLECT only changes what is stored: it does not come back in the result, and the
    // list stays empty although the input block was found.
    EXPECT_EQ(TRACE_MODEL_BOUNDARY, tracePortBackward(direct, TRACE_MODEL_BOUNDARY | TRACE_NO_COLLECT, wires));
    EXPECT_TRUE(wires.empty());
    EXPECT_EQ(TRACE_NONE, tracePortBackward(direct, TRACE_SIGNAL_BOUNDARY, wires));
    // TRACE_THROUGH_PACKING is a mode as well, so it is missing from the result. The walk passes
    // the pack block and classifies the driver of each of its inputs.
    EXPECT_EQ(TRACE_MODEL_BOUNDARY | TRACE_BUS_BOUNDARY,
              tracePortBackward(packed, TRACE_THROUGH_PACKING | TRACE_BUS_BOUNDARY | TRACE_MODEL_BOUNDARY, wires));
    // The exact match also shows that the TRACE_SIGNAL_BOUNDARY call above added nothing, because
    // the same list is used for all three calls.
    EXPECT_EQ((std::vector<std::string>{"in.a", "bus.b"}), names(wires));
    // Without looking through, the pack block is just another block.
    EXPECT_EQ(TRACE_NONE, tracePortBackward(packed, TRACE_BUS_BOUNDARY | TRACE_MODEL_BOUNDARY));
    EXPECT_EQ(TRACE_OTHER_BLOCK, tracePortBackward(packed, TRACE_OTHER_BLOCK));

    // Non-const graphs collect non-const wires.
    std::vector<Wire*> mutableWires;
    // bus.b is reached too, but its class is not requested here, so only in.a is collected.
    tracePortBackward(*user->getPort(str("p")), TRACE_THROUGH_PACKING | TRACE_MODEL_BOUNDARY, mutableWires);
    EXPECT_EQ(std::vector<Wire*>{&wireOf(*in, "a")}, mutableWires);
}

TEST_F(Tracing, ForwardClassesThroughUnpackBlocks) {
    Block* src = add("src", "constBlock");
    Block* out = add("out", A_OUTPUT_BLOCK);
    Block* sig = add("sig", A_SIGNAL_IN_BLOCK);
    Block* unpack = add("unpack", A_CUNPACK_BLOCK);
    Block* bus = add("bus", A_BUS_IN_BLOCK);
    Block* other = add("other", "addBlock");
    connect(*src, "o", *out, "y");
    connect(*src, "o", *sig, "s");
    connect(*src, "o", *unpack, A_CUNPACK_PORT_IN.getString());
    connect(*unpack, A_CUNPACK_WIRE_REAL.getString(), *bus, "r");
    connect(*unpack, A_CUNPACK_WIRE_IMAG.getString(), *other, "i");
    std::vector<const Port*> ports;
    const Wire& wire = wireOf(*src, "o");
    EXPECT_EQ(TRACE_MODEL_BOUNDARY | TRACE_SIGNAL_BOUNDARY | TRACE_BUS_BOUNDARY | TRACE_OTHER_BLOCK,
              traceWireForward(wire,
                               TRACE_THROUGH_PACKING | TRACE_MODEL_BOUNDARY | TRACE_SIGNAL_BOUNDARY |
                                   TRACE_BUS_BOUNDARY | TRACE_OTHER_BLOCK,
                               ports));
    // The port behind the imaginary wire comes before the one behind the real wire, although the
    // real wire was connected first. The expectation fixes the walk's order, so changing the
    // traversal breaks it even if the same ports are found.
    EXPECT_EQ((std::vector<std::string>{"out.y", "sig.s", "other.i", "bus.r"}), names(ports));
    // Without TRACE_THROUGH_PACKING the unpack block itself is the other block. The bus block
    // behind it is not reached, so its requested class is absent.
    EXPECT_EQ(TRACE_OTHER_BLOCK, traceWireForward(wire, TRACE_BUS_BOUNDARY | TRACE_OTHER_BLOCK));
}

// pack feeds unpack, and unpack wire 0 feeds pack port 1 again. Walking back from user.x meets
// in.a through pack port 0, while port 1 leads round to unpack, so the walk has to notice blocks
// it has already passed.
TEST_F(Tracing, LoopsOfPackBlocksEnd) {
    Block* in = add("in", A_INPUT_BLOCK);
    Block* pack = add("pack", A_VPACK_BLOCK);
    Block* unpack = add("unpack", A_VUNPACK_BLOCK);
    connect(*in, "a", *pack, num(0));
    connect(*pack, "vectorPackWireOut", *unpack, A_VUNPACK_PORT_IN.getString());
    connect(*unpack, "0", *pack, num(1));
    Block* user = add("user", "addBlock");
    const Port& port = connect(*unpack, "1", *user, "x");
    std::vector<const Wire*> wires;
    EXPECT_EQ(TRACE_MODEL_BOUNDARY, tracePortBackward(port, TRACE_THROUGH_PACKING | TRACE_MODEL_BOUNDARY, wires));
    EXPECT_EQ(std::vector<std::string>{"in.a"}, names(wires));
    // The forward walk meets the same loop and must end as well. It reaches only user, whose class
    // is not requested.
    EXPECT_EQ(TRACE_NONE, traceWireForward(wireOf(*in, "a"), TRACE_THROUGH_PACKING | TRACE_MODEL_BOUNDARY));
}

TEST_F(Tracing, IndirectConnectionsThroughSingleLinks) {
    // mult -> d1 -> d2 -> user.x; add (two inputs) -> d3 -> user.y.
    Block* mult = add("mult", "multBlock");
    Block* d1 = add("d1", "delayBlock");
    Block* d2 = add("d2", "delayBlock");
    Block* user = add("user", "userBlock");
    connect(*mult, "o", *d1, num(0));
    connect(*d1, "o", *d2, num(0));
    const Port& x = connect(*d2, "o", *user, "x");
    Block* sum = add("sum", "addBlock");
    connect(*mult, "o", *sum, num(0));
    connect(*d1, "o", *sum, num(1));
    Block* d3 = add("d3", "delayBlock");
    connect(*sum, "o", *d3, num(0));
    const Port& y = connect(*d3, "o", *user, "y");
    const std::vector<ValueRefBase<const Value>> types{str("multBlock")};
    // From user.x the walk goes back over d2 and d1, each with a single input, to the multBlock.
    EXPECT_EQ(&wireOf(*mult, "o"), findIndirConnectWire(x, types));
    // Behind d3 stands sum, which has two inputs and is not of a wanted type, so there is no
    // single path to follow and the result is null.
    EXPECT_EQ(nullptr, findIndirConnectWire(y, types));

    std::vector<const Port*> ports;
    findIndirConnectPorts(wireOf(*mult, "o"), {str("userBlock"), str("addBlock")}, ports);
    // sum is listed twice because it is reached by two ports: directly from mult, and through d1.
    // The nearer ports come first, and user.y is absent because the walk does not go on past sum.
    EXPECT_EQ((std::vector<std::string>{"sum.0", "sum.1", "user.x"}), names(ports));
}

TEST_F(Tracing, IndirectWalksStopOnClosedLoops) {
    // a -> b -> a, every block a single link.
    Block* a = add("a", "delayBlock");
    Block* b = add("b", "delayBlock");
    connect(*a, "o", *b, num(0));
    const Port& back = connect(*b, "o", *a, num(0));
    // No block in the ring has the wanted type and each has just one input, so neither a match nor
    // a branch would end this walk. It must detect the repeat and return null.
    EXPECT_EQ(nullptr, findIndirConnectWire(back, {str("multBlock")}));
    std::vector<const Port*> ports;
    findIndirConnectPorts(wireOf(*a, "o"), {str("multBlock")}, ports);
    EXPECT_TRUE(ports.empty());
}

TEST_F(Tracing, NamesAndIPBlocks) {
    EXPECT_EQ("abc", parseName(str("abc")));
    // In these cases a tuple that ends in a string yields that string as it is, without quotes.
    // Anything else yields its text form, so ("abc" 2) gives "(abc 2)" and the plain string x y
    // keeps its quotes.
    EXPECT_EQ("abc", parseName(PureTupleValue::get(str("dupName"), num(2), str("abc"), ctx)));
    EXPECT_EQ("x y", parseName(PureTupleValue::get(num(1), str("x y"), ctx)));
    EXPECT_EQ("(abc 2)", parseName(PureTupleValue::get(str("abc"), num(2), ctx)));
    EXPECT_EQ("\"x y\"", parseName(str("x y")));
    for (const char* kind : {"cicBlock", "firBlock", "scaleBlock", "mixerBlock", "ncoBlock"})
        EXPECT_TRUE(isIPBlock(*add(kind, kind))) << kind;
    EXPECT_FALSE(isIPBlock(*add("chanView", "chanViewBlock")));
    EXPECT_FALSE(isIPBlock(*add("plain", "constBlock")));
}

// Records every element with the length of its chain, and counts visits.
class RecordAll : public ConnectionTrace {
public:
    using ConnectionTrace::ConnectionTrace;
    // The three overloads differ only in the separator: "r.x" is a port, "r:y" a wire and "r" a
    // block. A list of visits thus shows the kind of each element.
    KeepResult keep(const Port& port, const RefChain& chain) override {
        return seen(port.getBlock().getName()->toString() + "." + port.getName()->toString(), chain);
    }
    KeepResult keep(const Wire& wire, const RefChain& chain) override {
        return seen(wire.getBlock().getName()->toString() + ":" + wire.getName()->toString(), chain);
    }
    KeepResult keep(const Block& block, const RefChain& chain) override {
        return seen(block.getName()->toString(), chain);
    }
    std::vector<std::string> visits;
    // Given for every element; a test may change it before tracing to see how the walk reacts.
    KeepResult answer = RecordAndContinue;

private:
    KeepResult seen(const std::string& what, const RefChain& chain) {
        // The visit is logged before the answer is returned, so an element that stops the walk
        // still appears. The number after @ is the depth of model references, 0 being the model
        // where no reference was entered.
        visits.push_back(what + "@" + std::to_string(chain.size()));
        return answer;
    }
};

class ModelTracing : public Tracing {
protected:
    // top: src.o -> r(sub).x, r.y -> sink.i; sub: in.x -> f.0, f.o -> out.y.
    ModelTracing() : sub(Model::create(*design, "sub")) {
        src = add("src", "constBlock");
        ref = addModelRef(*top, "r", *sub);
        sink = add("sink", "addBlock");
        connect(*src, "o", *ref, "x");
        connect(*ref, "y", *sink, "i");
        in = addBlock(*sub, "in", A_INPUT_BLOCK.getString());
        f = addBlock(*sub, "f", "addBlock");
        out = addBlock(*sub, "out", A_OUTPUT_BLOCK.getString());
        connect(*in, "x", *f, num(0));
        connect(*f, "o", *out, "y");
        // The model tree is built only after both models are connected. Tests that add another
        // model reference later apply a fresh ModelTreePass and trace with that one.
        PassContext context(*design, passes);
        tree.apply(context);
    }
    Model* sub;
    Block *src, *ref, *sink, *in, *f, *out;
    PassContext::PassMap passes;
    ModelTreePass tree;
};

TEST_F(ModelTracing, ForwardIntoAndOutOfAReferencedModel) {
    RecordAll trace(tree);
    trace.traceForward(wireOf(*src, "o"));
    EXPECT_EQ((std::vector<std::string>{"src:o@0", "r.x@0", "r@0", "in:x@1", "f.0@1", "f@1", "f:o@1", "out.y@1",
                                        "r:y@0", "sink.i@0", "sink@0"}),
              trace.visits);
    // Everything visited was also recorded: 4 ports, 4 wires and 3 blocks. The input and output
    // blocks of sub are not visited as blocks; the walk crosses the boundary at in:x and out.y.
    EXPECT_EQ(11u, trace.port_size() + trace.wire_size() + trace.block_size());
    // Blocks are kept in visiting order, here r, f, sink, so the second one lies inside sub.
    EXPECT_EQ(f, &*std::next(trace.block_begin()));

    // Without a model tree the model block is a plain block.
    RecordAll flat;
    flat.traceForward(wireOf(*src, "o"));
    EXPECT_EQ((std::vector<std::string>{"src:o@0", "r.x@0", "r@0", "r:y@0", "sink.i@0", "sink@0"}), flat.visits);
}

TEST_F(ModelTracing, BackwardOutOfAModelReachesEveryReference) {
    Block* src2 = add("src2", "constBlock");
    Block* ref2 = addModelRef(*top, "r2", *sub);
    connect(*src2, "o", *ref2, "x");
    // r2 was added after the fixture built its tree, so a new tree is needed for the walk to know
    // both references.
    PassContext context(*design, passes);
    ModelTreePass fresh;
    fresh.apply(context);
    RecordAll trace(fresh);
    trace.traceBackward(*f->getPort(num(0)));
    EXPECT_EQ(
        (std::vector<std::string>{"f.0@0", "in:x@0", "r.x@0", "src:o@0", "src@0", "r2.x@0", "src2:o@0", "src2@0"}),
        trace.visits);

    // Inside the instance of r only, the walk leaves through r.
    RecordAll inner(fresh);
    // Starting with r in the chain places f.0 at depth 1. Leaving sub removes r from the chain, so
    // r.x is at depth 0 and r2 is not visited. With the empty chain above, the instance is unknown
    // and both references are followed.
    const RefChain chain{ref};
    inner.startRefChain(chain);
    inner.traceBackward(*f->getPort(num(0)));
    EXPECT_EQ((std::vector<std::string>{"f.0@1", "in:x@1", "r.x@0", "src:o@0", "src@0"}), inner.visits);
}

TEST_F(ModelTracing, ElementsAreVisitedOncePerChainUntilReset) {
    // The base class records nothing by itself; a subclass has to ask for it through keep.
    ConnectionTrace quiet(tree);
    quiet.traceForward(wireOf(*src, "o"));
    EXPECT_EQ(0u, quiet.port_size() + quiet.wire_size() + quiet.block_size());

    RecordAll trace(tree);
    trace.traceForward(wireOf(*src, "o"));
    const std::size_t once = trace.visits.size();
    trace.traceForward(wireOf(*src, "o"));
    trace.traceBackward(*sink->getPort(str("i")));
    // Both directions share what was visited: the sink's port was reached.
    EXPECT_EQ(once, trace.visits.size());
    trace.reset();
    EXPECT_EQ(0u, trace.wire_size());
    trace.traceForward(wireOf(*src, "o"));
    // reset clears the trace's records and its memory of visited elements, but visits belongs to
    // RecordAll and keeps growing: 11 entries, then 22.
    EXPECT_EQ(2 * once, trace.visits.size());

    // A stop keeps the walk from going on, a record lists the element.
    RecordAll stopping(tree);
    stopping.answer = ConnectionTrace::RecordAndStop;
    stopping.traceForward(wireOf(*src, "o"));
    EXPECT_EQ(std::vector<std::string>{"src:o@0"}, stopping.visits);
    EXPECT_EQ(1u, stopping.wire_size());
}

// Each entry into self would lengthen the chain, and elements are remembered per chain, so that
// memory alone would not end the walk. Entering a model already being walked has to be refused.
TEST_F(ModelTracing, AModelThatReferencesItselfIsEnteredOnce) {
    Block* self = addModelRef(*sub, "self", *sub);
    connect(*f, "o", *self, "x");
    PassContext context(*design, passes);
    ModelTreePass fresh;
    fresh.apply(context);
    RecordAll trace(fresh);
    trace.traceForward(wireOf(*src, "o"));
    // A loose bound: the point is that the walk ends, not its exact visits.
    EXPECT_LT(trace.visits.size(), 40u);
}

TEST_F(ModelTracing, ScheduledSubsystemDecisions) {
    ConnectedToScheduledSubSystem trace(tree);
    const RefChain none;
    Block* d0 = add("d0", "delayBlock");
    d0->setParam(str("delayLength"), num(0));
    Block* d3 = add("d3", "delayBlock");
    d3->setParam(str("delayLength"), num(3));
    Block* dn = add("dn", "delayBlock");
    // A delay of length 0 is passed through, while a delay of length 3 or without a length ends
    // the walk unrecorded.
    EXPECT_EQ(ConnectionTrace::SkipAndContinue, trace.keep(*d0, none));
    EXPECT_EQ(ConnectionTrace::SkipAndStop, trace.keep(*d3, none));
    EXPECT_EQ(ConnectionTrace::SkipAndStop, trace.keep(*dn, none));
    EXPECT_EQ(ConnectionTrace::RecordAndStop, trace.keep(*ref, none));
    sub->setParam(A_SYNTH_CIRCUIT_TIMED.get(ctx), A_TRUE.get(ctx));
    // The decision for a model block depends on a parameter of the model it references, not on the
    // block itself.
    EXPECT_EQ(ConnectionTrace::SkipAndContinue, trace.keep(*ref, none));
    // The string True is not the value of A_TRUE, so the model counts as untimed again. The trace
    // at the end of the test relies on this setting.
    sub->setParam(A_SYNTH_CIRCUIT_TIMED.get(ctx), str("True"));
    EXPECT_EQ(ConnectionTrace::RecordAndStop, trace.keep(*ref, none));
    EXPECT_EQ(ConnectionTrace::RecordAndStop, trace.keep(*add("fir", "firBlock"), none));
    EXPECT_EQ(ConnectionTrace::SkipAndStop, trace.keep(*sink, none));
    EXPECT_EQ(ConnectionTrace::SkipAndContinue, trace.keep(*sink->getPort(str("i")), none));

    // From the source: the untimed model block is recorded, nothing beyond.
    trace.traceForward(wireOf(*src, "o"));
    // keep was called directly before, without recording anything, so the one block listed here
    // comes from the walk alone.
    ASSERT_EQ(1u, trace.block_size());
    EXPECT_EQ(ref, &*trace.block_begin());
}

}  // namespace
}  // namespace fsdk
