// The folding's steps on the design: model replacement, the synthesis
// options and their propagation, the hardware clean-up, flattening after
// folding and the output directory.
#include <tdmshare/common/tdmshare_exception.h>
#include <tdmshare/generate/flatten_folded_pass.h>
#include <tdmshare/generate/hardware_generator.h>
#include <tdmshare/generate/model_replacer.h>
#include <tdmshare/generate/output_directory.h>
#include <tdmshare/generate/synthesis_options.h>
#include <tdmshare/prepare/wide_units.h>

#include <fsdk/busblocks_names.h>
#include <fsdk/elideterminalpass.h>
#include <fsdk/passregistry.h>
#include <fsdk/unrelaxboolspass.h>
#include <fsdk/utils.h>
#include <unitcore/modelgenpass.h>

#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <functional>

#include "../graph/folder_test.h"
#include "../graph/kit_design.h"

namespace folder {
namespace test {
namespace {

// Builds small designs through the kit and runs one folding step at a time on them: replacing a
// model's content, moving synthesis options, cleaning up hardware, inlining folded models and
// choosing the output directory. The helpers create nodes inside the design owned by the fixture's
// kit member, and the tests then read attributes and connections back from that design. The
// hardware tests derive a second fixture that swaps two registered passes for recording ones and
// puts the kit's own back when it ends.
class DesignStepTest : public FolderTest {
protected:
    fsdk::Model* model(const std::string& name) { return fsdk::Model::create(*kit.design, name); }
    // The block comes without an output wire; a test that connects it onward must create one with
    // wire() first.
    fsdk::Block* block(fsdk::Model& m, const std::string& name, const fsdk::StaticString& type) {
        fsdk::Block* b = fsdk::Block::create(m, name);
        b->setParam(fsdk::A_BLOCK_TYPE.get(ctx), type.get(ctx));
        return b;
    }
    // Creates a new wire each time; to reach a wire that already exists, ask the block for it by
    // key.
    fsdk::Wire* wire(fsdk::Block& b, const std::string& name = "primWireOut") { return fsdk::Wire::create(b, name); }
    // A model block in `in` that instantiates `of`.
    fsdk::Block* instance(fsdk::Model& in, const std::string& name, fsdk::Model& of) {
        // The reference to the other model is an ordinary parameter, which lets one model be
        // instantiated by several others or hold a reference back to a model above it.
        fsdk::Block* b = block(in, name, fsdk::A_MODEL_BLOCK);
        b->setParam(fsdk::A_MODEL_NODE.get(ctx), of);
        return b;
    }
    void set(fsdk::Node& node, const fsdk::StaticString& key, const fsdk::PureValueRef& value) {
        node.setParam(key.get(ctx), value);
    }
    // A missing attribute comes back as an empty reference, which the tests detect with valid().
    fsdk::ValueRefBase<const fsdk::Value> get(const fsdk::Node& node, const fsdk::StaticString& key) const {
        return node.getParam(key.get(ctx));
    }
    // Returns the names of the parameters that are present, so a test can show that no further key
    // was added.
    static std::vector<std::string> keys(const fsdk::Node& node) {
        std::vector<std::string> found;
        for (auto it = node.param_begin(); it != node.param_end(); ++it) found.push_back(it->first->toString());
        return found;
    }
    // The mark counts by its value and not by its presence: tests below set it to false and expect
    // such a model to be treated as unmarked.
    void markTop(fsdk::Model& m) { set(m, fsdk::A_FOLDING_IS_HIER_TOPLEVEL, fsdk::A_TRUE.get(ctx)); }

    KitDesign kit{ctx};
};

// ------------------------------------------------------------ replacement

TEST_F(DesignStepTest, ReplacementCopiesBlocksWiresAndConnections) {
    fsdk::Model& target = *kit.model;
    set(target, fsdk::A_SYNTH_CLOCK_NAME, str("clk"));
    // This block must be gone after the replacement, while the clock name set on the same model
    // must survive it.
    block(target, "old", fsdk::A_ADD_BLOCK);
    fsdk::Model& machine = *model("machine");
    fsdk::Block* a = block(machine, "a", fsdk::A_CONST_BLOCK);
    set(*a, fsdk::A_CONST_VALUE, num(3));
    fsdk::Wire* aOut = wire(*a);
    aOut->setParam(str("note"), str("a's wire"));
    fsdk::Block* b = block(machine, "b", fsdk::A_ADD_BLOCK);
    b->setParam(num(0), *aOut);
    b->setParam(num(1), *aOut);  // two ports on one wire
    fsdk::Wire* bOut = wire(*b);
    fsdk::Block* c = block(machine, "c", fsdk::A_NEG_BLOCK);
    c->setParam(num(0), *bOut);

    // The first model is overwritten and the second is only read.
    ModelReplacer().replaceModel(target, machine);
    EXPECT_EQ(target.getName(), str("core"));
    EXPECT_EQ(get(target, fsdk::A_SYNTH_CLOCK_NAME), str("clk")) << "the model's own attributes stay";
    std::vector<std::string> names;
    for (const fsdk::Block& copy : target) names.push_back(copy.getName()->toString());
    // An exact list proves both that the three blocks arrived and that "old" was removed.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
    const fsdk::Block* a2 = target.getBlock(str("a"));
    const fsdk::Block* b2 = target.getBlock(str("b"));
    const fsdk::Block* c2 = target.getBlock(str("c"));
    EXPECT_EQ(get(*a2, fsdk::A_CONST_VALUE), num(3));
    const fsdk::Wire* a2Out = a2->getWire(str("primWireOut"));
    ASSERT_NE(a2Out, nullptr);
    EXPECT_EQ(a2Out->getParam(str("note")), str("a's wire"));
    // Pointers are compared, not names, because the copy must be connected to the target's own
    // wire. A port left on the machine's wire would have the same wire name but would tie the two
    // models together.
    EXPECT_EQ(&b2->getPort(num(0))->getWire(), a2Out);
    EXPECT_EQ(&b2->getPort(num(1))->getWire(), a2Out);
    // The wires of "a" and "b" are both called "primWireOut", so copying has to tell them apart by
    // their block; a lookup by wire name alone could connect "c" to the output of "a".
    EXPECT_EQ(&c2->getPort(num(0))->getWire(), b2->getWire(str("primWireOut"))) << "same-named wires stay apart";
    // The machine is unchanged.
    EXPECT_EQ(&b->getPort(num(0))->getWire(), aOut);
    EXPECT_EQ(&c->getPort(num(0))->getWire(), bOut);
    EXPECT_EQ(machine.size(), 3u);

    // An empty machine is a valid source and leaves the target without blocks.
    ModelReplacer().replaceModel(target, *model("empty"));
    EXPECT_EQ(target.size(), 0u);
}

// ------------------------------------------------------------ options

TEST_F(DesignStepTest, OptionsReadFromAModelAndWrittenBack) {
    fsdk::Model& m = *kit.model;
    // Nothing is set on this model yet, so every option read from it is empty.
    const std::unique_ptr<SynthesisOptions> none = SynthesisOptions::createSynthesisOptionsFromExistingModel(m);
    fsdk::Model& other = *model("other");
    set(other, fsdk::A_SYNTH_CLOCK_NAME, str("kept"));
    SynthesisOptions::setSynthesisOptionsOnModel(other, *none);
    EXPECT_EQ(keys(other), (std::vector<std::string>{"synthClockName"})) << "empty fields change nothing";

    set(m, fsdk::A_SYNTH_CLOCK_FREQ, num(250));
    const std::unique_ptr<SynthesisOptions> one = SynthesisOptions::createSynthesisOptionsFromExistingModel(m);
    EXPECT_EQ(one->clockFreq.get_ptr(), get(m, fsdk::A_SYNTH_CLOCK_FREQ).get_ptr()) << "the very value";
    EXPECT_FALSE(one->clockName.valid());
    EXPECT_FALSE(one->stExtraParams.valid());
    {
        // The copy dies at the end of this block, before the original is used again. If it shared
        // the reference without counting it, its end could release the value the original still
        // holds.
        const SynthesisOptions copy = *one;
        EXPECT_EQ(copy.clockFreq, one->clockFreq);
    }
    EXPECT_EQ(one->clockFreq, num(250)) << "the copy held a count of its own";
    // Only the frequency is filled in, so writing adds that key and leaves the clock name "kept"
    // as it was.
    SynthesisOptions::setSynthesisOptionsOnModel(other, *one);
    EXPECT_EQ(get(other, fsdk::A_SYNTH_CLOCK_FREQ), num(250));
    EXPECT_EQ(get(other, fsdk::A_SYNTH_CLOCK_NAME), str("kept"));
}

TEST_F(DesignStepTest, DefaultOptionsSetFifteenKeys) {
    const std::unique_ptr<SynthesisOptions> defaults = SynthesisOptions::createDefaultSynthesisOptions();
    fsdk::Model& m = *kit.model;
    SynthesisOptions::setSynthesisOptionsOnModel(m, *defaults);
    // Expected value for each key. The device part is left out of the table and is only required
    // to be a string with some text.
    const struct {
        const fsdk::StaticString* key;
        fsdk::PureValueRef value;
    } rows[] = {
        {&fsdk::A_SYNTH_OUTPUT_MODE, str("synthOutputInternalRoot")},
        {&fsdk::A_SYNTH_CLOCK_NAME, str("clk")},
        {&fsdk::A_SYNTH_CLOCK_FREQ, num(100)},
        {&fsdk::A_SYNTH_RESET_NAME, str("areset")},
        {&fsdk::A_SYNTH_RESET_ACTIVE_MODE, str("synthResetActiveHigh")},
        {&fsdk::A_CORRIDOR_MM_SLAVE_INTERFACE_NAME, str("bus")},
        {&fsdk::A_SYNTH_BUS_ADDR_WIDTH, num(10)},
        {&fsdk::A_SYNTH_BUS_DATA_WIDTH, num(16)},
        {&fsdk::A_SYNTH_BUS_ENDIAN_MODE, str("synthBusEndianBig")},
        {&fsdk::A_SYNTH_BUS_CLOCK_MODE, str("synthBusClockSys")},
        {&fsdk::A_SYNTH_DEVICE_FAMILY, str("Drovel V")},
        {&fsdk::A_SYNTH_DEVICE_SUBFAMILY, str("")},
        {&fsdk::A_SYNTH_DEVICE_SPEED_GRADE, str("-8")},
        {&fsdk::A_SYNTH_GENERATE_ATB, str("false")},
    };
    for (const auto& row : rows) EXPECT_EQ(get(m, *row.key), row.value) << row.key->getString();
    const auto* part = dynamic_cast<const fsdk::StringValue*>(get(m, fsdk::A_SYNTH_DEVICE_PART).get_ptr());
    ASSERT_NE(part, nullptr);
    EXPECT_FALSE(part->getString().empty());
    // The fourteen rows and the device part make fifteen, so a default added or dropped without
    // changing this test shows up here.
    EXPECT_EQ(m.param_size(), 15u);
    EXPECT_FALSE(defaults->busFreq.valid());
    EXPECT_FALSE(defaults->entityPrefix.valid());
}

// ------------------------------------------------------------ propagation

// The top holds the clock name and the bus widths, not the clock margin;
// three nested levels below it.
TEST_F(DesignStepTest, PropagationGivesTheTopsSettingsToEveryLevelBelow) {
    fsdk::Model& top = *model("top");
    markTop(top);
    // Forms a chain in which each model instantiates the next, so the settings must travel through
    // the middle levels to reach "l3".
    std::vector<fsdk::Model*> levels{model("l1"), model("l2"), model("l3")};
    instance(top, "r1", *levels[0]);
    instance(*levels[0], "r2", *levels[1]);
    instance(*levels[1], "r3", *levels[2]);
    set(top, fsdk::A_SYNTH_CLOCK_NAME, str("sysclk"));
    set(top, fsdk::A_SYNTH_BUS_ADDR_WIDTH, num(12));
    set(top, fsdk::A_SYNTH_BUS_DATA_WIDTH, num(32));
    set(top, fsdk::A_SYNTH_OUTPUT_MODE, str("synthOutputHDLRoot"));
    // Gives every level old values of its own, to show which are overwritten, which are removed
    // and which are left alone.
    for (fsdk::Model* level : levels) {
        set(*level, fsdk::A_SYNTH_CLOCK_MARGIN, num(5));
        set(*level, fsdk::A_SYNTH_BUS_DATA_WIDTH, num(8));
        set(*level, fsdk::A_SYNTH_OUTPUT_MODE, str("synthOutputStandaloneRoot"));
        set(*level, fsdk::A_SYNTH_ENTITY_PREFIX, str("old_"));
    }
    SynthesisOptions::propogateSynthesisOptions(*kit.design);
    for (fsdk::Model* level : levels) {
        const std::string name = level->getName()->toString();
        EXPECT_EQ(get(*level, fsdk::A_SYNTH_CLOCK_NAME), str("sysclk")) << name;
        EXPECT_EQ(get(*level, fsdk::A_SYNTH_BUS_ADDR_WIDTH), num(12)) << name;
        // Propagation also clears: the margin 5 set on each level disappears because the top has
        // no margin to give.
        EXPECT_FALSE(get(*level, fsdk::A_SYNTH_CLOCK_MARGIN).valid()) << name << ": the top has none";
        EXPECT_FALSE(get(*level, fsdk::A_SYNTH_ENTITY_PREFIX).valid()) << name;
        // The top holds 32 here, yet each level keeps its own 8. The output mode is kept in the
        // same way.
        EXPECT_EQ(get(*level, fsdk::A_SYNTH_BUS_DATA_WIDTH), num(8)) << name << ": never propagated";
        EXPECT_EQ(get(*level, fsdk::A_SYNTH_OUTPUT_MODE), str("synthOutputStandaloneRoot")) << name;
    }
    set(top, fsdk::A_SYNTH_CLOCK_MARGIN, num(7));
    // A second run follows the top's present state, so the margin removed by the first run comes
    // back as 7.
    SynthesisOptions::propogateSynthesisOptions(*kit.design);
    for (fsdk::Model* level : levels) EXPECT_EQ(get(*level, fsdk::A_SYNTH_CLOCK_MARGIN), num(7));
}

TEST_F(DesignStepTest, PropagationFromTwoTopsLeavesTheLaterOnesSettings) {
    fsdk::Model& first = *model("a_top");
    fsdk::Model& second = *model("b_top");
    fsdk::Model& unmarked = *model("c_plain");
    // Instantiated by both marked tops, so it is written twice and the later write decides its
    // clock name.
    fsdk::Model& shared = *model("shared");
    for (fsdk::Model* top : {&first, &second}) markTop(*top);
    set(unmarked, fsdk::A_FOLDING_IS_HIER_TOPLEVEL, fsdk::A_FALSE.get(ctx));
    set(first, fsdk::A_SYNTH_CLOCK_NAME, str("first"));
    set(second, fsdk::A_SYNTH_CLOCK_NAME, str("second"));
    set(unmarked, fsdk::A_SYNTH_CLOCK_NAME, str("plain"));
    instance(first, "r", shared);
    instance(second, "r", shared);
    instance(unmarked, "r", *model("below_plain"));
    SynthesisOptions::propogateSynthesisOptions(*kit.design);
    EXPECT_EQ(get(shared, fsdk::A_SYNTH_CLOCK_NAME), str("second"));
    // Its parent has a clock name, but the mark there is false, so no propagation starts from it.
    EXPECT_FALSE(get(*kit.design->getModel(str("below_plain")), fsdk::A_SYNTH_CLOCK_NAME).valid()) << "not below a top";
    EXPECT_EQ(get(first, fsdk::A_SYNTH_CLOCK_NAME), str("first"));
}

// A cycle back to the top, a model block without a model, and forty levels
// of diamonds (2^40 paths) end quickly; the top itself is never written.
TEST_F(DesignStepTest, PropagationEndsOnCyclesAndDiamondsAndSkipsEmptyReferences) {
    fsdk::Model& top = *model("top");
    markTop(top);
    set(top, fsdk::A_SYNTH_CLOCK_NAME, str("sysclk"));
    fsdk::Model* above = &top;
    std::vector<fsdk::Model*> levels;
    // Every level instantiates the next one twice, which doubles the number of paths each time. A
    // walk that followed each path would not finish, so a model already reached must not be walked
    // again.
    for (int level = 0; level < 40; ++level) {
        fsdk::Model* below = model("d" + std::to_string(level));
        instance(*above, "left", *below);
        instance(*above, "right", *below);
        levels.push_back(below);
        above = below;
    }
    // Closes a loop from the lowest level to the top, which a walk has to recognise in order to
    // end.
    instance(*above, "back", top);
    block(*above, "dangling", fsdk::A_MODEL_BLOCK);
    // The reference holds a string where a model is expected, and it has to be skipped like the
    // missing one.
    fsdk::Block* notAModel = block(*above, "wrong", fsdk::A_MODEL_BLOCK);
    set(*notAModel, fsdk::A_MODEL_NODE, str("no model"));
    const auto start = std::chrono::steady_clock::now();
    SynthesisOptions::propogateSynthesisOptions(*kit.design);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // The settings must still reach all forty levels, so cutting repeated visits short may not
    // skip a model altogether.
    for (fsdk::Model* level : levels) EXPECT_EQ(get(*level, fsdk::A_SYNTH_CLOCK_NAME), str("sysclk"));
    EXPECT_TRUE(get(top, fsdk::A_FOLDING_IS_HIER_TOPLEVEL).valid());
    EXPECT_FALSE(get(top, fsdk::A_SYNTH_CLOCK_MARGIN).valid());
}

// ------------------------------------------------------------ clean-up

// Stand-ins for the kit's two scheduled passes, recording the order they
// ran in; the kit's own are put back afterwards. The folder's own
// decomposition of wide units, which the generator registers, runs between
// them.
class RecordingPass : public fsdk::Pass {
public:
    explicit RecordingPass(std::string name) : mName(std::move(name)) {}
    std::string getName() const override { return mName; }
    void apply(fsdk::PassContext&) override { applied().push_back(mName); }
    // The list is shared by all instances because the scheduler creates the passes itself and the
    // test never holds one. It outlives a test, so the fixture empties it before use.
    static std::vector<std::string>& applied() {
        static std::vector<std::string> names;
        return names;
    }

private:
    std::string mName;
};

// A pass is registered as a plain function pointer that can't carry a name along, so the name is
// made part of the function's type arguments.
template <const char* Name>
fsdk::Pass* recording() {
    return new RecordingPass(Name);
}
// These are named arrays because a string literal can't be a template argument. The text has to
// equal the registered pass name, or the kit's own pass would run and nothing would be recorded.
const char kElide[] = "ElideTerminalPass";
const char kUnrelax[] = "UnrelaxBoolsPass";

class HardwareGeneratorTest : public DesignStepTest {
protected:
    // Registering under an existing name replaces the kit's pass for the whole process, so this
    // must happen before the generator schedules anything.
    HardwareGeneratorTest() {
        RecordingPass::applied().clear();
        fsdk::internal::registerPass(kElide, &recording<kElide>);
        fsdk::internal::registerPass(kUnrelax, &recording<kUnrelax>);
    }
    // The registry outlives the fixture; without this, later tests in the process would get the
    // recording passes.
    ~HardwareGeneratorTest() override {
        fsdk::internal::registerPass(fsdk::ElideTerminalPass::sName, &fsdk::ElideTerminalPass::create);
        fsdk::internal::registerPass(fsdk::UnrelaxBoolsPass::sName, &fsdk::UnrelaxBoolsPass::create);
    }
    // Port 0 stays unconnected when the input is null. The output wire is always created, so out()
    // can be used on the result.
    fsdk::Block* delay(fsdk::Model& m, const std::string& name, int length, fsdk::Wire* input) {
        fsdk::Block* d = block(m, name, fsdk::A_DELAY_BLOCK);
        set(*d, fsdk::A_DELAY_LENGTH, num(length));
        if (input) d->setParam(num(0), *input);
        wire(*d);
        return d;
    }
    fsdk::Wire* out(fsdk::Block& b) { return b.getWire(str("primWireOut")); }
    // A typed constant, so that the scheduled passes can type the design.
    fsdk::Wire* source(fsdk::Model& m) {
        fsdk::Block* c = block(m, "src", fsdk::A_CONST_BLOCK);
        set(*c, fsdk::A_CONST_VALUE, num(1));
        set(*c, fsdk::A_CONST_TYPE, ufix(8));
        return wire(*c);
    }
    fsdk::Block* adder(fsdk::Model& m, const std::string& name, fsdk::Wire* a, fsdk::Wire* b) {
        fsdk::Block* add = block(m, name, fsdk::A_ADD_BLOCK);
        add->setParam(num(0), *a);
        add->setParam(num(1), *b);
        wire(*add);
        return add;
    }
    // Looks the block up again by name and returns the wire on that port. Both the block and the
    // port must exist, as neither is checked.
    const fsdk::Wire* feed(const fsdk::Model& m, const std::string& blockName, int port) const {
        return &m.getBlock(str(blockName))->getPort(num(port))->getWire();
    }
};

TEST_F(HardwareGeneratorTest, ZeroLengthDelaysGoThenThePassesRun) {
    fsdk::Model& core = *kit.model;
    fsdk::Wire* src = source(core);
    fsdk::Block* z = delay(core, "z", 0, src);
    fsdk::Block* one = delay(core, "one", 1, out(*z));
    adder(core, "p", out(*z), out(*one));
    adder(core, "q", out(*z), out(*z));  // three ports of two blocks on the delay
    delay(core, "unread", 0, src);
    // Two in series, in both visiting orders, in another model.
    fsdk::Model& other = *model("other");
    fsdk::Wire* src2 = source(other);
    // Each chain is a pair of delays, where one delay's input is the output of another that is
    // also removed. In the first pair the upstream delay has the higher name, in the second the
    // lower one, so a reader must end on the source whichever is taken out first.
    fsdk::Block* first = delay(other, "z2", 0, src2);
    fsdk::Block* second = delay(other, "z1", 0, out(*first));
    fsdk::Block* third = delay(other, "y1", 0, src2);
    fsdk::Block* fourth = delay(other, "y2", 0, out(*third));
    adder(other, "r", out(*second), out(*fourth));

    const std::unique_ptr<SynthesisOptions> options = SynthesisOptions::createSynthesisOptionsFromExistingModel(core);
    const HardwareGenerator generator(*options, false);
    // The machine is not consulted; any object stands in for it.
    const char placeholder = 0;
    generator.generateHardware(*kit.design, reinterpret_cast<const MachineImplementation&>(placeholder));

    EXPECT_EQ(core.getBlock(str("z")), nullptr);
    EXPECT_EQ(core.getBlock(str("unread")), nullptr) << "removed although it feeds nothing";
    // The pointer is compared, so the block must be the same one and not a new block under the old
    // name.
    EXPECT_EQ(core.getBlock(str("one")), one) << "a delay of length 1 stays";
    // This delay stays but its input came from "z", so it has to be moved to the constant that fed
    // "z".
    EXPECT_EQ(feed(core, "one", 0), src);
    EXPECT_EQ(feed(core, "p", 0), src);
    EXPECT_EQ(feed(core, "q", 0), src);
    EXPECT_EQ(feed(core, "q", 1), src);
    for (const char* name : {"z1", "z2", "y1", "y2"}) EXPECT_EQ(other.getBlock(str(name)), nullptr) << name;
    // Both ports reach the constant directly although two delays lay before each of them.
    EXPECT_EQ(feed(other, "r", 0), src2);
    EXPECT_EQ(feed(other, "r", 1), src2);
    // The exact list shows that each pass ran once and that terminal blocks were elided before
    // booleans were unrelaxed.
    EXPECT_EQ(RecordingPass::applied(), (std::vector<std::string>{kElide, kUnrelax}));
    EXPECT_EQ(fsdk::internal::findPass(DecomposeWideUnitsPass::sName), &DecomposeWideUnitsPass::create);
    EXPECT_EQ(fsdk::internal::findPass(fsdk::CModelGenPass::sName), &fsdk::CModelGenPass::create);
}

// ------------------------------------------------------------ flattening

TEST_F(DesignStepTest, FlatteningAfterFoldingInlinesOnlyIntoMarkedModels) {
    // The scheduler finds passes by name, so the registration has to come before requirePass().
    fsdk::internal::registerPass(FlattenFoldedPass::sName, &FlattenFoldedPass::create);
    fsdk::Model& inner = *model("inner");
    // One block is enough: after inlining, a size of 1 means that the instance went and its
    // content arrived.
    block(inner, "m", fsdk::A_NEG_BLOCK);
    fsdk::Model& marked = *model("marked");
    markTop(marked);
    instance(marked, "r", inner);
    fsdk::Model& unmarked = *model("unmarked");
    instance(unmarked, "r", inner);
    fsdk::Model& falseMark = *model("false_mark");
    set(falseMark, fsdk::A_FOLDING_IS_HIER_TOPLEVEL, fsdk::A_FALSE.get(ctx));
    instance(falseMark, "r", inner);
    fsdk::PassScheduler scheduler;
    scheduler.requirePass(FlattenFoldedPass::sName);
    scheduler.apply(*kit.design);
    EXPECT_EQ(marked.getBlock(str("r")), nullptr);
    EXPECT_EQ(marked.size(), 1u) << "the inner block, copied in";
    // The same inner model is instantiated three times, and a missing mark and a false one both
    // keep the instance in place.
    EXPECT_NE(unmarked.getBlock(str("r")), nullptr);
    EXPECT_NE(falseMark.getBlock(str("r")), nullptr);
    EXPECT_EQ(FlattenFoldedPass().getName(), "FlattenFoldedPass");
}

// ------------------------------------------------------------ directory

TEST_F(DesignStepTest, OutputDirectoryFromTheDesign) {
    fsdk::Design& design = *kit.design;
    const std::string root = dir.file("out");
    // Sets both paths and returns the text of the exception. No directory is ever "-", so if the
    // call returns normally the inner expectation fails and shows the path it returned.
    const auto directory = [&](const std::string& sub) {
        set(design, fsdk::A_GENERATE_OUTPUT_PATH, str(root));
        set(design, fsdk::A_GENERATE_SUB_PATH, str(sub));
        return thrownText<TdmshareException>([&] { EXPECT_EQ(foldingOutputDirectory(design), "-"); });
    };
    EXPECT_EQ(foldingOutputDirectory(design), ".");
    set(design, fsdk::A_GENERATE_OUTPUT_PATH, str(root));
    // One path alone isn't enough to leave the current directory; both attributes have to be set.
    EXPECT_EQ(foldingOutputDirectory(design), ".") << "the sub path missing";
    set(design, fsdk::A_GENERATE_SUB_PATH, str("a/b/c"));
    EXPECT_EQ(foldingOutputDirectory(design), root + "/a/b/c");
    EXPECT_TRUE(boost::filesystem::is_directory(root + "/a/b/c")) << "every level made";
    EXPECT_EQ(foldingOutputDirectory(design), root + "/a/b/c") << "an existing directory is used";
    set(design, fsdk::A_GENERATE_SUB_PATH, str("x/../y/./"));
    // The sub path is reduced before use: "x" is cancelled by the ".." after it and "." adds
    // nothing, which leaves "y".
    EXPECT_EQ(foldingOutputDirectory(design), root + "/y");

    testsupport::writeFile(root + "/file", "");
    EXPECT_EQ(directory("file"), "Error: " + root + "/file exists, but it's not a directory.");
    // The message names the part of the path that is a file, not the deeper directory that was
    // asked for.
    EXPECT_EQ(directory("file/deeper"), "Error: " + root + "/file exists, but it's not a directory.");
    EXPECT_EQ(directory("../escape"), "Error: sub path ../escape leads out of output path " + root + ".");
    // Starting inside the root doesn't help: "a" and the first ".." cancel, and the second ".."
    // goes above it. The message repeats the sub path as it was given.
    EXPECT_EQ(directory("a/../../escape"), "Error: sub path a/../../escape leads out of output path " + root + ".");
    // The refusal comes before anything is created, so no directory appears beside the root.
    EXPECT_FALSE(boost::filesystem::exists(dir.file("escape")));
    set(design, fsdk::A_GENERATE_OUTPUT_PATH, str("/proc/no_such_root"));
    set(design, fsdk::A_GENERATE_SUB_PATH, str("sub"));
    // The kernel refuses new directories under /proc for every user, so this failure doesn't
    // depend on the rights the test runs with.
    EXPECT_EQ(thrownText<TdmshareException>([&] { foldingOutputDirectory(design); }),
              "Cannot create output directory /proc/no_such_root/sub.");
    set(design, fsdk::A_GENERATE_SUB_PATH, num(3));
    // A number as the sub path is a failed check and isn't turned into the text "3".
    EXPECT_EQ(failedCheck([&] { foldingOutputDirectory(design); }).condition, "a string value");
}

}  // namespace
}  // namespace test
}  // namespace folder
