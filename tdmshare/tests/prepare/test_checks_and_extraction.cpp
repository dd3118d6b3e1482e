// The first preparation steps: the folding flags and their propagation, the
// input checks with their warnings, the core extraction with the flattening
// of the core, and the removal of casts that do nothing.
#include <tdmshare/common/tdmshare_exception.h>
#include <tdmshare/prepare/input_checks.h>

#include <fsdk/ipblocks_names.h>

#include <functional>
#include <map>
#include <set>

#include "support/design_fixture.h"
#include "support/recorded_messages.h"

namespace foldertest {
namespace {

// A missing parameter reads as "-", so a test can tell an absent flag from one that is present and
// false.
std::string attr(const Node& node, const StaticString& key) {
    ValueRefBase<const Value> v = node.getParam(key.get(node.getContext()));
    return v.valid() ? v->toString() : "-";
}

// ------------------------------------------------------------ flags

// top -> mid -> leaf (marked), and a second marked model used twice.
struct Hierarchy : Kit {
    Model& top = model("top");
    Model& mid = model("mid");
    Model& leaf = model("leaf");
    Model& shared = model("shared");
    // The leaf has a single chain of references above it, top to mid to leaf, while shared is
    // referenced by two blocks of top. That difference decides below which model passes its
    // options upwards.
    Hierarchy() {
        block(top, "m", A_MODEL_BLOCK).setParam(key(A_MODEL_NODE), mid);
        block(mid, "l", A_MODEL_BLOCK).setParam(key(A_MODEL_NODE), leaf);
        block(top, "s1", A_MODEL_BLOCK).setParam(key(A_MODEL_NODE), shared);
        block(top, "s2", A_MODEL_BLOCK).setParam(key(A_MODEL_NODE), shared);
        mark(leaf);
        mark(shared);
        // Only the leaf gets this option, so finding it on top and mid afterwards shows that it
        // was copied up the chain.
        leaf[A_FOLDING_PAD_INPUTS] = A_TRUE.get(ctx);
        top[A_FOLDING_FOLDING_FACTOR] = num(4);  // the leaf has none yet: removed
        shared[A_FOLDING_FOLDING_FACTOR] = num(2);
    }
};

TEST(FoldingFlags, FlagTheMarkedModelsAndCopyTheOptionsUpTheirOneChain) {
    Hierarchy h;
    // The expectations below hold for the joint result of the three passes, not for the design
    // after any one of them.
    h.run({"SetFoldingHierToplevelFlagPass", "PropagateFoldingOptionsPass", "RemoveResShareFoldingPass"});
    for (Model* m : {&h.top, &h.mid, &h.leaf}) {
        SCOPED_TRACE(attr(*m, A_BLOCK_TYPE) + m->getName()->toString());
        EXPECT_EQ("true", attr(*m, A_FOLDING_IS_ENABLED_BELOW));
        EXPECT_EQ("true", attr(*m, A_FOLDING_PAD_INPUTS));
        // The leaf's state wins even where it is an absence: top started with a factor of 4, the
        // leaf with none, and none of the three has one at the end.
        EXPECT_EQ("-", attr(*m, A_FOLDING_FOLDING_FACTOR));
    }
    EXPECT_EQ("true", attr(h.leaf, A_FOLDING_IS_HIER_TOPLEVEL));
    // The top-level flag belongs to the marked model itself. A model above it is told only that
    // folding happens somewhere below.
    EXPECT_EQ("-", attr(h.mid, A_FOLDING_IS_HIER_TOPLEVEL));
    // Referenced twice: flagged, but nothing propagates.
    EXPECT_EQ("true", attr(h.shared, A_FOLDING_IS_HIER_TOPLEVEL));
    EXPECT_EQ("-", attr(h.shared, A_FOLDING_IS_ENABLED_BELOW));
    EXPECT_EQ("2", attr(h.shared, A_FOLDING_FOLDING_FACTOR));
}

TEST(FoldingFlags, UnmarkedDesignIsLeftAlone) {
    Hierarchy h;
    // The two marks are taken away in different ways, one by an explicit false and one by a null
    // value reference. Both have to count as not marked.
    h.leaf[A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD] = A_FALSE.get(h.ctx);
    h.shared[A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD] = ValueRefBase<Value>();
    // Comparing the text of the whole design catches a parameter added or dropped on any model.
    // The factor 4 on top, which goes when the leaf is marked, has to survive here.
    const std::string before = h.xml();
    h.run({"SetFoldingHierToplevelFlagPass", "PropagateFoldingOptionsPass", "RemoveResShareFoldingPass"});
    EXPECT_EQ(before, h.xml());
}

// ------------------------------------------------------------ input checks

const char* const kGpMessage = "ALU Folding is not supported on systems with GPIn/GPOut blocks.";
const char* const kChannelMessage =
    "ALU Folding only supported on systems with exactly one Channel In block and exactly one Channel Out block.";
const char* const kPacketMessage =
    "When using ALU Folding with multiple channels, the Channel In and Channel Out blocks must have a Start of "
    "Packet Signal. This can be enabled in the Mask Parameters dialog for the Channel In and Channel Out blocks.";
// The text names all three kinds whichever of them was found, so a lone loop block and a lone FIFO
// expect the same message.
const char* const kUnsupportedMessage =
    "The Tdmshare does not support the following primitive blocks:\nFIFO\nLoop\nForLoop";

// The message of the input check on a marked model "sub" (flagged as the
// folding's top level), or "" when it passes.
std::string checkMessage(const std::function<void(Kit&, Model&)>& build) {
    // Each call builds its own design, so no case can see the blocks or parameters of another.
    Kit kit;
    Model& sub = kit.model("sub");
    kit.mark(sub);
    build(kit, sub);
    try {
        kit.run({"SetFoldingHierToplevelFlagPass", "FolderInputCheckingPass"});
    } catch (const folder::TdmshareException& e) {
        // The exception has to point at the folded model even when the offending block sits in a
        // subsystem. EXPECT is used because the fatal ASSERT macros need a function that returns
        // void.
        EXPECT_EQ(&sub, e.model());
        return e.message();
    }
    return "";
}

// The defaults give one block of each kind, which the channel check accepts. Several blocks are
// all requested under the same name, so a test that must tell them apart creates them itself.
void channels(Kit& k, Model& m, int ins = 1, int outs = 1) {
    for (int i = 0; i < ins; ++i) k.block(m, "cin", A_CHANNEL_IN_BLOCK);
    for (int i = 0; i < outs; ++i) k.block(m, "cout", A_CHANNEL_OUT_BLOCK);
}

// Designs that break more than one rule fix the order of the checks, because the exception carries
// just the first failure.
TEST(FolderInputChecks, RefuseWhatTheFolderCannotFoldWithTheFirstFailingCheck) {
    struct Case {
        const char* what;
        std::function<void(Kit&, Model&)> build;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"one channel block of each", [](Kit& k, Model& m) { channels(k, m); }, ""},
        {"two Channel In blocks", [](Kit& k, Model& m) { channels(k, m, 2, 1); }, kChannelMessage},
        {"no channel blocks", [](Kit&, Model&) {}, kChannelMessage},
        {"signal block before FIFO",
         [](Kit& k, Model& m) {
             // The FIFO is created before the signal block, yet the signal block's message is
             // expected: the order of the checks decides, not the order of the blocks.
             channels(k, m);
             k.block(m, "fifo", A_FIFO_BLOCK);
             k.block(m, "gp", A_SIGNAL_OUT_BLOCK);
         },
         kGpMessage},
        {"loop block",
         [](Kit& k, Model& m) {
             channels(k, m);
             k.block(m, "loop", A_LOOP_BLOCK);
         },
         kUnsupportedMessage},
        // Flattening brings these into the folded model: caught there too.
        {"for loop two subsystems down",
         [](Kit& k, Model& m) {
             // The for loop is reached through two references, sub to inner to innermost, so a
             // search that looked one level down would miss it.
             channels(k, m);
             Model& inner = k.model("inner");
             Model& innermost = k.model("innermost");
             k.block(m, "i", A_MODEL_BLOCK).setParam(k.key(A_MODEL_NODE), inner);
             k.block(inner, "j", A_MODEL_BLOCK).setParam(k.key(A_MODEL_NODE), innermost);
             k.block(innermost, "forloop", A_FOR_LOOP_BLOCK);
         },
         kUnsupportedMessage},
        {"FIFO in a subsystem",
         [](Kit& k, Model& m) {
             channels(k, m);
             Model& inner = k.model("inner");
             k.block(m, "i", A_MODEL_BLOCK).setParam(k.key(A_MODEL_NODE), inner);
             k.block(inner, "fifo", A_FIFO_BLOCK);
         },
         kUnsupportedMessage},
        {"signal block in a subsystem",
         [](Kit& k, Model& m) {
             channels(k, m);
             Model& inner = k.model("inner");
             k.block(m, "i", A_MODEL_BLOCK).setParam(k.key(A_MODEL_NODE), inner);
             k.block(inner, "gp", A_SIGNAL_IN_BLOCK);
         },
         kGpMessage},
        {"four channels without packet begin",
         [](Kit& k, Model& m) {
             channels(k, m);
             // The packet signals are required once there are several channels. The same blocks
             // with a count of 1 pass further down.
             m[A_FOLDING_NUM_CHANNELS] = k.num(4);
         },
         kPacketMessage},
        {"four channels, both packet signals",
         [](Kit& k, Model& m) {
             m[A_FOLDING_NUM_CHANNELS] = k.num(4);
             // The blocks are made by hand because the test needs them to attach the signal. One
             // wire meets both demands: it is the packet output of Channel In and feeds the packet
             // input of Channel Out.
             Block& cin = k.block(m, "cin", A_CHANNEL_IN_BLOCK);
             Block& cout = k.block(m, "cout", A_CHANNEL_OUT_BLOCK);
             Wire& begin = k.wire(cin, k.key(A_WIRE_PACKET_BEGIN));
             k.connect(begin, cout, k.key(A_PORT_PACKET_BEGIN));
         },
         ""},
        {"one channel, no packet begin",
         [](Kit& k, Model& m) {
             channels(k, m);
             m[A_FOLDING_NUM_CHANNELS] = k.num(1);
         },
         ""},
        {"channel count not a whole number",
         [](Kit& k, Model& m) {
             channels(k, m);
             // 2.5 is greater than one, yet no packet signal is demanded: a count that is not
             // whole does not make the model a multi-channel one.
             m[A_FOLDING_NUM_CHANNELS] = NumberValue::get(2.5, k.ctx);
         },
         ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.message, checkMessage(c.build)) << c.what;
}

TEST(FolderInputChecks, AFailedCheckNamesTheModelInItsText) {
    Kit kit;
    Model& filter = kit.model("filter");
    kit.mark(filter);
    kit.block(filter, "fifo", A_FIFO_BLOCK);
    channels(kit, filter);
    try {
        // The check runs without the flag pass ahead of it and still refuses the model, so the
        // mark alone is enough for this check.
        kit.run({"FolderInputCheckingPass"});
        FAIL() << "no exception";
    } catch (const folder::TdmshareException& e) {
        // The full text puts the model's name in front of the plain message that the other tests
        // read through message().
        EXPECT_EQ(std::string("Error during ALU Folding of model \"filter\": ") + kUnsupportedMessage,
                  e.getErrorMessage());
    }
}

// Two data-rate systems "a" and "b" under a clock-rate top model.
struct RateDesign : Kit {
    Model& top = model("top");
    Model& a = model("a");
    Model& b = model("b");
    // Model a pads its inputs in every design built here and b only on request. The top model
    // stays unmarked and starts with nothing but the two references.
    RateDesign(bool padB, int rateA, int rateB) {
        for (Model* m : {&a, &b}) {
            mark(*m);
            // One channel block of each kind keeps the checks from throwing, so a run ends with
            // its warnings alone.
            channels(*this, *m);
            block(top, "ref_" + m->getName()->toString(), A_MODEL_BLOCK).setParam(key(A_MODEL_NODE), *m);
        }
        a[A_FOLDING_PAD_INPUTS] = A_TRUE.get(ctx);
        if (padB) b[A_FOLDING_PAD_INPUTS] = A_TRUE.get(ctx);
        a[A_FOLDING_SAMPLE_RATE] = num(rateA);
        b[A_FOLDING_SAMPLE_RATE] = num(rateB);
    }
    std::vector<std::string> warnings() {
        // The recorder has to exist before the passes run, or their warnings would go by
        // unrecorded.
        RecordedWarnings recorded;
        run({"SetFoldingHierToplevelFlagPass", "FolderInputCheckingPass"});
        return recorded.texts;
    }
};

TEST(FolderInputChecks, WarnAboutTheFirstRateMixThatApplies) {
    using W = std::vector<std::string>;
    // Each expected list has exactly one entry, so the warnings exclude each other. Rates 8 and 8
    // give the warning about several systems; 8 and 3 give the one about differing rates in its
    // place.
    EXPECT_EQ(W{RecordedWarnings::textOf("MULTIPLE_DATA_RATE_SYSTEMS")}, RateDesign(true, 8, 8).warnings());
    EXPECT_EQ(W{RecordedWarnings::textOf("MULTIPLE_DATA_RATES")}, RateDesign(true, 8, 3).warnings());
    // b does not pad its inputs: a folded top level inside a data-rate system.
    EXPECT_EQ(W{RecordedWarnings::textOf("CLOCK_DATA_RATE_MIX")}, RateDesign(false, 8, 8).warnings());
}

TEST(FolderInputChecks, AnIpBlockInAnyClockRateModelIsAMixWhateverTheModelOrder) {
    // One name sorts before "b" and "top", the other after both, so the result may not depend on
    // where the model with the IP block stands.
    for (const char* name : {"aaa", "zzz"}) {
        // Two padded models at the same rate would by themselves give the warning about several
        // data-rate systems. The mix has to take its place, not join it.
        RateDesign d(true, 8, 8);
        d.model("clean");  // a clock-rate model without IP blocks
        d.block(d.model(name), "fir", A_FIR_BLOCK);
        EXPECT_EQ(std::vector<std::string>{RecordedWarnings::textOf("CLOCK_DATA_RATE_MIX")}, d.warnings()) << name;
    }
}

TEST(FolderInputChecks, NoPaddedModelNoWarning) {
    RateDesign d(false, 8, 3);
    // With a's padding switched off as well, no model pads. The differing rates 8 and 3 and the IP
    // block in top would each matter otherwise, and must stay silent now.
    d.a[A_FOLDING_PAD_INPUTS] = A_FALSE.get(d.ctx);
    d.block(d.top, "fir", A_FIR_BLOCK);
    EXPECT_TRUE(d.warnings().empty());
}

// ------------------------------------------------------------ extraction

TEST(CoreExtraction, GoldenDesignAfterExtractionAndFlattening) {
    Kit kit("filter.in.xml");
    kit.run({"ExtractCoreForFoldingPass"});
    kit.expectGolden("filter.extracted.xml");
    // The flattening works on the design the extraction left behind, so the second golden file
    // contains the effect of both passes.
    kit.run({"FlattenPreFoldingPass"});
    kit.expectGolden("filter.flattened.xml");
}

// Every connection into the named blocks as "source/wire -> block.input",
// the blocks named as the map says (or as they are).
std::set<std::string> connectionsInto(const Model& model, const std::set<std::string>& blocks,
                                      const std::map<std::string, std::string>& renamed = {}) {
    // The renaming affects only the text of the result. Which blocks are looked at is decided by
    // their real names, so the block list must hold names from before the renaming.
    const auto name = [&](const Block& b) {
        const std::string plain = b.getName()->toString();
        const auto it = renamed.find(plain);
        return it == renamed.end() ? plain : it->second;
    };
    std::set<std::string> result;
    for (const Block& block : model) {
        if (!blocks.count(block.getName()->toString())) continue;
        for (const Port& port : block.ports()) {
            const Wire& wire = port.getWire();
            EXPECT_EQ(&model, &wire.getBlock().getModel()) << name(block) << " reads a wire of another model";
            // The input's name is part of the entry, so a wire read twice by one block stays two
            // connections, such as "cin/0 -> sq.0" and "cin/0 -> sq.1". The set makes the order of
            // the blocks irrelevant.
            result.insert(name(wire.getBlock()) + "/" + wire.getName()->toString() + " -> " + name(block) + "." +
                          port.getName()->toString());
        }
    }
    return result;
}

// A wire feeding several inputs of the core, one block squaring it, blocks
// ahead of their drivers in the model, the channel input going straight to
// the channel output too, and the bundled example: the core holds every
// connection the operations had, the channel blocks' side now the core's
// input and output blocks, and the model reaches the core through an
// instance taking every channel output and giving every channel input.
TEST(CoreExtraction, TheCoreKeepsEveryConnectionOfTheOperations) {
    struct Case {
        const char* what;
        std::function<void(Kit&)> build;
        std::string model;
        std::set<std::string> core;
    };
    const std::vector<Case> cases = {
        {"one block squaring the channel input",
         [](Kit& k) {
             Model& m = k.model("sq");
             k.mark(m);
             Block& cin = k.block(m, "cin", A_CHANNEL_IN_BLOCK);
             Block& sq = k.block(m, "sq", A_MULT_BLOCK);
             Block& cout = k.block(m, "cout", A_CHANNEL_OUT_BLOCK);
             Wire& x = k.wire(cin, k.num(0));
             // The same wire drives both inputs, so an extraction that kept one connection per
             // pair of blocks would lose one here.
             k.connect(x, sq, 0);
             k.connect(x, sq, 1);
             k.connect(k.out(sq), cout, 0);
             // This path touches no operation. Inside the core it has to become a direct
             // connection from the input block to the output block.
             k.connect(x, cout, 1);
             k.connect(k.wire(cin, k.key(A_WIRE_VALID)), cout, k.key(A_PORT_VALID));
         },
         "sq",
         {"sq"}},
        {"a wire fanning out, blocks ahead of their drivers",
         [](Kit& k) {
             Model& m = k.model("fan");
             k.mark(m);
             // The blocks are created roughly against the flow of data: sum reads twice and mix,
             // which come later, and the channel input comes last. Copying a block must not rely
             // on its driver having been copied.
             Block& sum = k.block(m, "sum", A_ADD_BLOCK);
             Block& twice = k.block(m, "twice", A_ADD_BLOCK);
             Block& mix = k.block(m, "mix", A_MULT_BLOCK);
             Block& cout = k.block(m, "cout", A_CHANNEL_OUT_BLOCK);
             Block& z = k.block(m, "z", A_DELAY_BLOCK);
             Block& cin = k.block(m, "cin", A_CHANNEL_IN_BLOCK);
             Wire& x = k.wire(cin, k.num(0));
             k.connect(x, z, 0);
             k.connect(k.out(z), twice, 0);
             k.connect(k.out(z), twice, 1);
             k.connect(k.out(z), mix, 0);
             k.connect(x, mix, 1);
             k.connect(k.out(twice), sum, 0);
             k.connect(k.out(mix), sum, 1);
             k.connect(k.out(sum), cout, 0);
             k.connect(k.out(z), cout, 1);
         },
         "fan",
         {"sum", "twice", "mix", "z"}},
        {"the filter with a stray block", [](Kit& k) { k.load(dataFile("filter.in.xml")); }, "filter", {"k", "gain"}},
        {"the bundled example",
         [](Kit& k) { k.load(testsupport::readFile(TDMSHARE_EXAMPLE_DESIGN)); },
         "filt",
         {"c0", "c1", "c2", "c3", "p0", "p1", "p2", "p3", "sum", "z1", "z2", "z3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Kit kit;
        c.build(kit);
        Model& model = kit.model(c.model);
        // The Channel Out block is not an operation, but the connections into it become those into
        // the core's output block, so they are collected too.
        std::set<std::string> into = c.core;
        into.insert("cout");
        // This is taken before the pass, since the operations then leave the model. With the
        // renaming, "cin/0 -> sq.0" is expected as "inputBlock/0 -> sq.0".
        const std::set<std::string> expected =
            connectionsInto(model, into, {{"cin", "inputBlock"}, {"cout", "outputBlock"}});
        // The instance keeps the names of the channel blocks' wires and inputs. For the squaring
        // model this gives "cin/0 -> coreOperations.0" and "coreOperations/1 -> cout.1", among
        // others.
        std::set<std::string> outside;
        for (const Wire& wire : *model.getBlock(kit.str("cin")))
            outside.insert("cin/" + wire.getName()->toString() + " -> coreOperations." + wire.getName()->toString());
        for (const Port& port : model.getBlock(kit.str("cout"))->ports())
            outside.insert("coreOperations/" + port.getName()->toString() + " -> cout." + port.getName()->toString());

        kit.run({"ExtractCoreForFoldingPass"});
        Model* core = kit.design.getModel(kit.str(c.model + "_coreOps"));
        ASSERT_NE(nullptr, core);
        std::set<std::string> coreBlocks;
        for (const Block& block : *core) coreBlocks.insert(block.getName()->toString());
        std::set<std::string> expectedBlocks = c.core;
        expectedBlocks.insert({"inputBlock", "outputBlock"});
        // The sets must be equal, so a block that should have stayed out of the core, such as the
        // filter's stray one, fails the test as surely as a lost operation.
        EXPECT_EQ(expectedBlocks, coreBlocks);
        EXPECT_EQ(expected, connectionsInto(*core, coreBlocks));
        EXPECT_EQ(outside, connectionsInto(model, {"coreOperations", "cout"}));
        // The operations are moved, not copied: none of them may remain in the outer model.
        for (const std::string& name : c.core) EXPECT_EQ(nullptr, model.getBlock(kit.str(name))) << name;
    }
}

TEST(CoreExtraction, AFailureLeavesTheDesignAsItWas) {
    // Two marked models, the second without a Channel Out block.
    Kit kit("filter.in.xml");
    // The name sorts after "filter", so in name order the sound model comes first and a pass that
    // changed models as it went would already have altered it.
    Model& bad = kit.model("zbad");
    kit.mark(bad);
    kit.block(bad, "cin", A_CHANNEL_IN_BLOCK);
    const std::string before = kit.xml();
    try {
        kit.run({"ExtractCoreForFoldingPass"});
        FAIL() << "no exception";
    } catch (const folder::TdmshareException& e) {
        EXPECT_EQ(&bad, e.model());
        EXPECT_EQ("Channel In and/or Channel Out block missing.", e.message());
    }
    EXPECT_EQ(before, kit.xml());

    kit.block(bad, "cout", A_CHANNEL_OUT_BLOCK);
    // The first new block completes the model and the second makes one too many, so a surplus is
    // refused like a missing block.
    kit.block(bad, "cout2", A_CHANNEL_OUT_BLOCK);
    EXPECT_THROW(kit.run({"ExtractCoreForFoldingPass"}), folder::TdmshareException);
    // The sound model must not have been extracted either: one bad model stops the work on all of
    // them.
    EXPECT_EQ(nullptr, kit.design.getModel(kit.str("filter_coreOps")));
}

TEST(CoreExtraction, ASecondRunFailsOnTheCore) {
    Kit kit("filter.in.xml");
    kit.run({"ExtractCoreForFoldingPass"});
    Model* core = kit.design.getModel(kit.str("filter_coreOps"));
    ASSERT_NE(nullptr, core);
    try {
        kit.run({"ExtractCoreForFoldingPass"});
        FAIL() << "no exception";
    } catch (const folder::TdmshareException& e) {
        // The core is itself taken as a model to extract from, and it has an input and an output
        // block where the pass looks for channel blocks. The extraction is therefore run once per
        // design.
        EXPECT_EQ(core, e.model());
        EXPECT_EQ("Channel In and/or Channel Out block missing.", e.message());
    }
}

// ------------------------------------------------------------ no-op casts

TEST(NoOpConverts, GoldenDesignAfterRemoval) {
    Kit kit("casts.in.xml");
    kit.run({"RemoveNoOpConvertsPass"});
    kit.expectGolden("casts.removed.xml");
}

TEST(NoOpConverts, ModelsNotMarkedKeepTheirCasts) {
    Kit kit("casts.in.xml");
    // The same design loses casts in the test above, so the mark is the one thing that differs
    // here.
    kit.model("casts")[A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD] = A_FALSE.get(kit.ctx);
    const std::string before = kit.xml();
    kit.run({"RemoveNoOpConvertsPass"});
    EXPECT_EQ(before, kit.xml());
}

}  // namespace
}  // namespace foldertest
