// The folded machine's parts: ROMs and the program length as records, the
// hardware of ROMs and storages simulated cycle by cycle against what each
// must do, and the units' hardware and wrappers.
#include <tdmshare/generate/machine_implementation.h>
#include <tdmshare/generate/machine_parts.h>
#include <tdmshare/machine/machine_description.h>

#include <fsdk/corevalues.h>

#include <random>

#include "../graph/folder_test.h"
#include "model_sim.h"

namespace folder {
namespace test {
namespace {

// Holds one design with one model under construction. TEST_F builds a new fixture for each test,
// so block counts and names start afresh every time. The simulation helper runs whatever the test
// has put into the model by then, so all wiring and ROM programming has to come first.
class MachinePartsTest : public FolderTest {
protected:
    MachinePartsTest() : design(ctx), b(design, "parts") {}

    // Builds expected parameter values that compare directly with what a block stores. An empty
    // list gives an empty tuple, which is a valid value and differs from a parameter that was
    // never set.
    fsdk::PureValueRef tuple(const std::vector<int>& numbers) const {
        fsdk::TupleValue::Elements elements;
        for (const int n : numbers) elements.push_back(num(n));
        return fsdk::TupleValue::get(elements, ctx);
    }
    // An absent parameter comes back as a reference whose valid() is false; the ROM test relies on
    // this to tell "no address list" from "an empty one".
    fsdk::PureValueRef param(const fsdk::Block& block, const fsdk::StaticString& key) const {
        return block.getParam(key.get(ctx));
    }
    // Counts every block of the model, including inputs and outputs made by the builder, so a test
    // that has made some must compare against a count taken before.
    int blocks() const { return static_cast<int>(b.model.size()); }
    int wires() const {
        int n = 0;
        for (const fsdk::Block& block : b.model) n += static_cast<int>(block.size());
        return n;
    }
    // The model simulated on one input column per cycle.
    std::vector<std::vector<std::int64_t>> run(const std::vector<std::vector<std::int64_t>>& inputs) {
        ModelSim sim(design, b.model);
        std::vector<std::vector<std::int64_t>> outputs;
        // A model that could not be generated gives no columns at all, so callers assert that the
        // output count equals the input count before they index into the result.
        if (!sim.generated()) return outputs;
        for (const auto& column : inputs) {
            // Inputs are set before the step, so outputs[t] already shows a combinational answer
            // to inputs[t], and a delay of n cycles shows up as outputs[t] answering inputs[t -
            // n].
            sim.inputs = column;
            outputs.push_back(sim.step());
        }
        return outputs;
    }

    // Declared before the builder, whose constructor takes it: members are built in the order of
    // declaration and destroyed in reverse.
    fsdk::Design design;
    ModelBuilder b;
    boost::shared_ptr<MachineComponentFactory> factory = MachineComponentFactory::createFactory();
};

// ------------------------------------------------------------------ ROMs

TEST_F(MachinePartsTest, RomRecordsAndTheirTables) {
    // The two defaults lead to different tables: don't-care lists only the addresses that were
    // written, while zero lists every address of the ROM and fills the gaps with 0.
    const RomDescription sparse(8, 3, RomDescription::DEFAULT_DONT_CARE);
    const RomDescription dense(4, 4, RomDescription::DEFAULT_ZERO);
    fsdk::Block& t1 = b.block("t1", fsdk::A_LUT_BLOCK);
    fsdk::Block& t2 = b.block("t2", fsdk::A_LUT_BLOCK);
    Rom a(sparse, t1), z(dense, t2);
    // Before the first program() the data is a single 0 and there is no address list. Programming
    // with no words written then replaces both with empty tuples.
    EXPECT_EQ(param(t1, fsdk::A_LUT_DATA), tuple({0}));
    EXPECT_FALSE(param(t1, fsdk::A_LUT_ADDRESSES).valid());
    a.program();
    EXPECT_EQ(param(t1, fsdk::A_LUT_ADDRESSES), tuple({}));
    EXPECT_EQ(param(t1, fsdk::A_LUT_DATA), tuple({}));
    a.specifyRomValue(5, 3);
    a.specifyRomValue(2, 6);
    // A second write to address 5 replaces the 3 by 4, and the table comes out in ascending
    // address order although 5 was written before 2: addresses {2, 5}, data {6, 4}.
    a.specifyRomValue(5, 4);
    a.program();
    EXPECT_EQ(param(t1, fsdk::A_LUT_ADDRESSES), tuple({2, 5}));
    EXPECT_EQ(param(t1, fsdk::A_LUT_DATA), tuple({6, 4}));
    // An unwritten address of a don't-care ROM still reads back as 0 here, although the programmed
    // table has no entry for it.
    EXPECT_EQ(a.getRomValue(3), 0);
    EXPECT_EQ(a.getRomValueRef(3), num(0));
    z.specifyRomValue(1, 7);
    z.specifyRomValue(3, fsdk::NumberValue::get(9, ctx));
    z.program();
    EXPECT_EQ(param(t2, fsdk::A_LUT_ADDRESSES), tuple({0, 1, 2, 3}));
    EXPECT_EQ(param(t2, fsdk::A_LUT_DATA), tuple({0, 7, 0, 9}));
    // Valid addresses run from 0 to size - 1, so 4 is the first one refused for a ROM of four
    // words; the lower bound has a check of its own.
    EXPECT_EQ(failedCheck([&] { z.specifyRomValue(4, 1); }).condition, "timestep < m_romDescription.getRomSize()");
    EXPECT_EQ(failedCheck([&] { z.specifyRomValue(-1, 1); }).condition, "timestep >= 0");
    EXPECT_EQ(failedCheck([&] { z.specifyRomValue(4, 1); }).source, "tdmshare/machine_implementation");

    // Found by the description's identity only.
    const MachineDescription md(MachineComponentDatabase::createDatabase());
    MachineImplementation machine(md, b.model);
    // This is a second Rom on block t2 with its own words: address 1 reads 0 below, although z
    // holds 7 there.
    machine.addRom(new Rom(dense, t2));
    // Equal to dense in size, width and default but another object, so the lookup must fail: two
    // ROMs of the same shape in one machine must not be mixed up.
    const RomDescription same(4, 4, RomDescription::DEFAULT_ZERO);
    EXPECT_EQ(machine.getRom(dense)->getRomValue(1), 0);
    EXPECT_EQ(failedCheck([&] { machine.getRom(same); }).condition, "it != m_descriptionToRomMap.end()");
    EXPECT_EQ(failedCheck([&] { machine.getProgramLengthUnit(); }).condition, "m_programLengthUnit != NULL");
}

TEST_F(MachinePartsTest, ProgramLengthLimitsAndCallbacks) {
    // Writes its name and the new length into a shared list, so that one comparison shows both
    // which callbacks ran and in what order.
    struct Recorder : ProgramLengthChangeCallback {
        Recorder(std::vector<std::string>& list, std::string text) : calls(list), name(std::move(text)) {}
        void operator()(int length) override { calls.push_back(name + std::to_string(length)); }
        std::vector<std::string>& calls;
        std::string name;
    };
    // Declared before the unit because the recorders handed to the unit keep a reference to this
    // list.
    std::vector<std::string> calls;
    ProgramLengthUnit unit(6);
    unit.addProgramLengthChangeCallback(new Recorder(calls, "a"));
    unit.addProgramLengthChangeCallback(new Recorder(calls, "b"));
    unit.requireProgramLengthLowerLimit(3);
    // A weaker limit does not loosen an earlier one: after 3 and then 2 the lower limit is still
    // 3.
    unit.requireProgramLengthLowerLimit(2);
    EXPECT_EQ(unit.getLowerLimit(), 3);
    unit.setProgramLength(6);
    // Setting the same length again still notifies every callback, hence four entries rather than
    // two.
    unit.setProgramLength(6);
    EXPECT_EQ(calls, (std::vector<std::string>{"a6", "b6", "a6", "b6"}));
    // A range of exactly the current length is accepted. It also brings the upper limit down to 6,
    // which is what makes a length of 7 fail next.
    unit.requireProgramLengthRange(6, 6);
    EXPECT_EQ(failedCheck([&] { unit.setProgramLength(7); }).condition, "length <= m_upperLimit");
    // Limits are checked against the length already set, not just at the next change: raising the
    // lower limit to 7 fails at once while the length is 6.
    EXPECT_EQ(failedCheck([&] { unit.requireProgramLengthLowerLimit(7); }).condition,
              "m_programLength >= m_lowerLimit");
}

// A ROM addressed by a model input, simulated over addresses beyond it.
TEST_F(MachinePartsTest, RomHardwareReadsItsWords) {
    // Five bits reach 0 to 31, well past the 4 and 8 words of the two ROMs, so that addresses
    // outside them can be driven.
    fsdk::Wire& address = b.input(0, fsdk::NumTypeSpec::ufixed(5, 0));
    const RomDescription dense(4, 4, RomDescription::DEFAULT_ZERO);
    const RomDescription sparse(8, 3, RomDescription::DEFAULT_DONT_CARE);
    // Called before the counts are taken, so that the output block is not counted as part of the
    // ROM hardware when it is requested again below.
    b.outputBlock();
    const int before = blocks(), wiresBefore = wires();
    const std::unique_ptr<Rom> z(createRom(dense, b.model, address, b.outputBlock(), b.nextOutput()));
    // The zero default costs four blocks besides the table, since addresses past the end must be
    // forced to 0. The don't-care ROM made next adds its table alone, bringing the total to 6.
    EXPECT_EQ(blocks() - before, 5);
    EXPECT_EQ(wires() - wiresBefore, 5);
    const std::unique_ptr<Rom> s(createRom(sparse, b.model, address, b.outputBlock(), b.nextOutput()));
    EXPECT_EQ(blocks() - before, 6);
    EXPECT_EQ(&s->getLutBlock().getModel(), &b.model);
    EXPECT_NE(s->getLutBlock().getName(), z->getLutBlock().getName());
    // The table holds 15 at address 4 too: beyond the ROM a zero-default
    // ROM still gives 0.
    for (int k = 0; k < 4; ++k) z->specifyRomValue(k, 2 * k + 1);
    z->program();
    // Must follow program(), which writes the table for addresses 0 to 3 and would overwrite this
    // one.
    z->getLutBlock().setParam(fsdk::A_LUT_ADDRESSES.get(ctx), tuple({0, 1, 2, 3, 4}));
    z->getLutBlock().setParam(fsdk::A_LUT_DATA.get(ctx), tuple({1, 3, 5, 7, 15}));
    s->specifyRomValue(2, 5);
    s->specifyRomValue(6, 3);
    s->program();
    std::vector<std::vector<std::int64_t>> inputs;
    for (int a = 0; a < 12; ++a) inputs.push_back({a});
    const auto outputs = run(inputs);
    ASSERT_EQ(outputs.size(), inputs.size());
    for (int a = 0; a < 12; ++a) {
        // Address 3 gives 2 * 3 + 1 = 7, and address 4 must give 0 although the table now holds 15
        // there. The word appears in the same cycle as its address.
        EXPECT_EQ(outputs[static_cast<size_t>(a)][0], a < 4 ? 2 * a + 1 : 0) << "address " << a;
        // Only the two written words of the don't-care ROM are checked; its output at other
        // addresses is left open.
        if (a == 2 || a == 6) {
            EXPECT_EQ(outputs[static_cast<size_t>(a)][1], a == 2 ? 5 : 3);
        }
    }
}

TEST_F(MachinePartsTest, LastAddressConstants) {
    fsdk::Wire& address = b.input(0, fsdk::NumTypeSpec::ufixed(5, 0));
    // The constant is the last address, size - 1, in the fewest bits that hold it, but at least
    // one: size 1 needs 1 bit for 0, size 8 needs 3 for 7, and size 9 needs 4 for 8.
    const struct { int size, value, bits; } rows[] = {{1, 0, 1}, {8, 7, 3}, {9, 8, 4}};
    for (const auto& row : rows) {
        const RomDescription rom(row.size, 2, RomDescription::DEFAULT_ZERO);
        fsdk::Block& sink = b.block("sink", fsdk::A_TERMINAL_BLOCK);
        const std::unique_ptr<Rom> made(createRom(rom, b.model, address, sink, num(0)));
        fsdk::Block* last = nullptr;
        // Constants from earlier rows stay in the model. The last address differs in every row, so
        // matching the value as well as the name finds the one just made.
        for (fsdk::Block& block : b.model)
            if (param(block, fsdk::A_BLOCK_TYPE) == fsdk::A_CONST_BLOCK.get(ctx) &&
                param(block, fsdk::A_CONST_VALUE) == num(row.value) &&
                block.getName()->toString().find("romLastPcConst") != std::string::npos)
                last = &block;
        ASSERT_NE(last, nullptr) << row.size;
        EXPECT_EQ(param(*last, fsdk::A_CONST_TYPE), ufix(row.bits)) << row.size;
    }
}

// -------------------------------------------------------------- storages

class StorageTest : public MachinePartsTest {
protected:
    // The generator is gone on return, while the storage stays in the fixture. The returned
    // pointer is only borrowed, and a second call would destroy the storage it points to.
    Si* generate(const SiDescription& sid) {
        const std::unique_ptr<SiGenerator> generator(SiGeneratorFactory::newSiGenerator(sid));
        si.reset(generator->generate(b.model));
        return si.get();
    }
    std::unique_ptr<Si> si;
};

TEST_F(StorageTest, FeedthroughPassesItsInput) {
    fsdk::Wire& in = b.input(0, fsdk::NumTypeSpec::sfixed(6, 6));
    const SiFeedthroughDescription sid(0, 12);
    generate(sid)->addDriving(0, &in);
    b.output(*si->getWire(0));
    // A feedthrough takes exactly one driver and has no multiplexer, so a second driver is refused
    // and asking for the mux block is a failure too.
    EXPECT_EQ(failedCheck([&] { si->addDriving(0, &in); }).condition, "!m_drivingWireSet");
    EXPECT_EQ(failedCheck([&] { si->getInputMuxBlock(0); }).message, "Code should be unreachable");
    // Includes the most negative 12-bit value. Outputs are compared as unsigned words, so -5 reads
    // as 4091 and -2048 as 2048.
    const auto out = run({{-5}, {7}, {-2048}});
    ASSERT_EQ(out.size(), 3u);
    // Raw 12-bit words.
    EXPECT_EQ(out[0][0], 4096 - 5);
    EXPECT_EQ(out[1][0], 7);
    EXPECT_EQ(out[2][0], 2048);
}

// Taps 2 and 5 behind a multiplexer of three drivers: tap k shows the
// driver selected offset(k) cycles before.
TEST_F(StorageTest, DelayChainTapsLagByTheirOffsets) {
    fsdk::Wire& select = b.input(0, fsdk::NumTypeSpec::ufixed(2, 0));
    std::vector<fsdk::Wire*> data;
    for (int k = 1; k <= 3; ++k) data.push_back(&b.input(k, fsdk::NumTypeSpec::ufixed(8, 0)));
    DelayChainDescription sid(0, 8);
    // Taps are numbered by the order in which they were added, not by their offset: wire 0 lags 2
    // cycles and wire 1 lags 5.
    sid.addTap(2);
    sid.addTap(5);
    generate(sid);
    si->addDriving(0, data[0]);
    // With a single driver no multiplexer exists. The second driver brings it in, and the third
    // joins the same block on port 2.
    EXPECT_EQ(failedCheck([&] { si->getInputMuxBlock(0); }).condition, "m_drivingMux != NULL");
    si->addDriving(0, data[1]);
    fsdk::Block* mux = si->getInputMuxBlock(0);
    si->addDriving(0, data[2]);
    EXPECT_EQ(si->getInputMuxBlock(0), mux);
    for (int k = 0; k < 3; ++k) EXPECT_NE(mux->getPort(num(k)), nullptr) << k;
    // The storage leaves the select port open, so whoever adds the drivers has to connect it
    // before the model is simulated.
    mux->setParam(fsdk::A_MUX_PORT_SELECT.get(ctx), select);
    b.output(*si->getWire(0));
    b.output(*si->getWire(1));
    EXPECT_EQ(failedCheck([&] { si->getWire(2); }).condition, "output < m_tapOuts.size()");
    // A fixed seed gives the same stimulus on every run, so a failing cycle can be reproduced.
    std::mt19937 random(3);
    std::vector<std::vector<std::int64_t>> inputs;
    // Selects stay within 0 to 2, the ports that exist. Column 0 is the select and columns 1 to 3
    // are the drivers.
    for (int t = 0; t < 40; ++t)
        inputs.push_back({static_cast<std::int64_t>(random() % 3), static_cast<std::int64_t>(random() % 256),
                          static_cast<std::int64_t>(random() % 256), static_cast<std::int64_t>(random() % 256)});
    const auto out = run(inputs);
    ASSERT_EQ(out.size(), inputs.size());
    // The driver that entered the chain in cycle t; the 1 + skips the select column. Before cycle
    // 0 the chain holds 0, so tap 2 must show 0 in cycles 0 and 1, and the first chosen driver in
    // cycle 2.
    const auto chosen = [&](int t) {
        return t < 0 ? 0 : inputs[static_cast<size_t>(t)][1 + inputs[static_cast<size_t>(t)][0]];
    };
    for (int t = 0; t < 40; ++t) {
        EXPECT_EQ(out[static_cast<size_t>(t)][0], chosen(t - 2)) << t;
        EXPECT_EQ(out[static_cast<size_t>(t)][1], chosen(t - 5)) << t;
    }
}

// Write select 0 holds the value, k > 0 takes data input k at once.
TEST_F(StorageTest, RegisterHoldsUntilItsSelectPicksAnInput) {
    fsdk::Wire& select = b.input(0, fsdk::NumTypeSpec::ufixed(2, 0));
    fsdk::Wire& d1 = b.input(1, fsdk::NumTypeSpec::ufixed(8, 0));
    fsdk::Wire& d2 = b.input(2, fsdk::NumTypeSpec::ufixed(8, 0));
    const RegisterDescription sid(0, 8, 2);
    generate(sid);
    // Input 0 is the write select, a control port connected with setDriving; addDriving accepts
    // data inputs only, and one driver for each.
    EXPECT_EQ(failedCheck([&] { si->addDriving(0, &select); }).condition, "input >= RegisterDescription::DATA0_INPUT");
    si->setDriving(0, &select);
    si->addDriving(1, &d1);
    si->addDriving(2, &d2);
    EXPECT_EQ(failedCheck([&] { si->addDriving(2, &d2); }).condition,
              "!m_drivingWiresSpecified[input - RegisterDescription::DATA0_INPUT]");
    EXPECT_EQ(si->getInputPortName(2), num(2));
    EXPECT_EQ(&si->getInputBlock(0), &si->getInputBlock(2));
    b.output(*si->getWire(0));
    std::mt19937 random(4);
    std::vector<std::vector<std::int64_t>> inputs;
    for (int t = 0; t < 60; ++t)
        inputs.push_back({static_cast<std::int64_t>(random() % 3), static_cast<std::int64_t>(random() % 256),
                          static_cast<std::int64_t>(random() % 256)});
    const auto out = run(inputs);
    ASSERT_EQ(out.size(), inputs.size());
    std::int64_t held = 0;
    for (size_t t = 0; t < inputs.size(); ++t) {
        // The select doubles as the column index, because data input k is column k. The update
        // comes before the comparison since a new value shows in its own cycle: select 2 with d2 =
        // 9 outputs 9 at once, and a following select 0 keeps 9.
        if (inputs[t][0] != 0) held = inputs[t][static_cast<size_t>(inputs[t][0])];
        EXPECT_EQ(out[t][0], held) << t;
    }
}

// A word written with the enable and the read-write address of cycle t + 3
// is the data of cycle t; output 1 reads at the read address the word
// before this cycle's write, output 0 at the read-write address (the data
// itself while writing).
TEST_F(StorageTest, DualMemoryWritesThreeCyclesLate) {
    fsdk::Wire& data = b.input(0, fsdk::NumTypeSpec::ufixed(8, 0));
    fsdk::Wire& enable = b.input(1, fsdk::NumTypeSpec::ufixed(1, 0));
    fsdk::Wire& rw = b.input(2, fsdk::NumTypeSpec::ufixed(4, 0));
    fsdk::Wire& read = b.input(3, fsdk::NumTypeSpec::ufixed(4, 0));
    const DualMemDescription* sid = factory->createDualMemDescription(8, 16);
    generate(*sid);
    // Data and control ports are connected by different calls: the data input refuses setDriving,
    // while inputs 1 to 3 (enable, read-write address, read address) take it.
    EXPECT_EQ(failedCheck([&] { si->setDriving(0, &data); }).condition, "input != DualMemDescription::DATA_INPUT");
    si->addDriving(0, &data);
    fsdk::Wire* controls[] = {&enable, &rw, &read};
    for (int input = 1; input <= 3; ++input) si->setDriving(input, controls[input - 1]);
    EXPECT_EQ(si->getInputPortName(2), fsdk::A_DUAL_MEM_PORT_ADDR1.get(ctx));
    // The memory starts as sixteen zeros, which is why the reference array below starts at zero
    // too.
    EXPECT_EQ(param(si->getInputBlock(1), fsdk::A_DUAL_MEM_DATA), tuple(std::vector<int>(16, 0)));
    b.output(*si->getWire(0));
    b.output(*si->getWire(1));
    EXPECT_EQ(failedCheck([&] { si->getWire(2); }).source, "tdmshare/system_generator");
    std::mt19937 random(5);
    std::vector<std::vector<std::int64_t>> inputs;
    for (int t = 0; t < 80; ++t)
        inputs.push_back({static_cast<std::int64_t>(random() % 256), static_cast<std::int64_t>(random() % 2),
                          static_cast<std::int64_t>(random() % 16), static_cast<std::int64_t>(random() % 16)});
    const auto out = run(inputs);
    ASSERT_EQ(out.size(), inputs.size());
    std::vector<std::int64_t> words(16, 0);
    for (size_t t = 0; t < inputs.size(); ++t) {
        // Data 9 in cycle 4 is stored by an enable in cycle 7, at the read-write address of cycle
        // 7. In the first three cycles no data has arrived yet and a write stores 0.
        const std::int64_t written = t >= 3 ? inputs[t - 3][0] : 0;
        const bool writes = inputs[t][1] != 0;
        const auto rwAddress = static_cast<size_t>(inputs[t][2]), readAddress = static_cast<size_t>(inputs[t][3]);
        EXPECT_EQ(out[t][0], writes ? written : words[rwAddress]) << t;
        EXPECT_EQ(out[t][1], words[readAddress]) << t;
        // Updated only after both comparisons, because output 1 must still show the old word when
        // it reads the address being written.
        if (writes) words[rwAddress] = written;
    }
}

TEST_F(StorageTest, NoGeneratorForNoStorage) {
    // The least a description needs in order to be constructed; only its storage type matters to
    // the factory here.
    struct NoStorage : SiDescription {
        NoStorage() : SiDescription(9, STORAGE_NONE) {}
        int numInputs() const override { return 0; }
        int numOutputs() const override { return 0; }
        bool isControlPort(int) const override { return false; }
    };
    const NoStorage none;
    // The delete frees the generator should the factory return one instead of failing.
    const Check check = failedCheck([&] { delete SiGeneratorFactory::newSiGenerator(none); });
    EXPECT_EQ(check.message, "Code should be unreachable");
    EXPECT_EQ(check.source, "tdmshare/system_generator");
}

// ----------------------------------------------------------------- units

class UnitTest : public MachinePartsTest {
protected:
    // The caller owns the unit, but the blocks belong to the model: they remain, and are still
    // counted, after the returned unit has been dropped.
    std::unique_ptr<Fu> generate(const FuDescription& fud, int channels = 1, bool latch = false) {
        const std::unique_ptr<FuGenerator> generator(FuGeneratorFactory::newFuGenerator(fud, channels, latch));
        return std::unique_ptr<Fu>(generator->generate(&b.model));
    }
    // Blocks of the model whose name holds the text.
    std::vector<fsdk::Block*> named(const std::string& text) {
        std::vector<fsdk::Block*> found;
        for (fsdk::Block& block : b.model)
            if (block.getName()->toString().find(text) != std::string::npos) found.push_back(&block);
        return found;
    }
    // A null entry stands for a data port and is named by its position, so {valid, channel, null}
    // names the data port 2. With ready set, the type also carries a ready port name, 7.
    OperationType output(const std::vector<const fsdk::StaticString*>& ports, bool ready) const {
        OperationType::ValueList names, types;
        for (const fsdk::StaticString* port : ports) {
            names.push_back(port ? port->get(ctx) : num(static_cast<int>(names.size())));
            types.push_back(ufix(8));
        }
        OperationType::ParamMap params;
        if (ready) params[fsdk::A_OUTPUT_READY_PORT_NAME.get(ctx)] = num(7);
        return OperationType(fsdk::A_OUTPUT_BLOCK.get(ctx), params, 1, names, {}, types, {});
    }
};

TEST_F(UnitTest, DefaultUnitsCarryTheirParametersCastsAndLatency) {
    const FuDescription* adder =
        factory->createFuDescription(opType("addBlock", 0, 2, 1, sfix(8, 4), {{str("extra"), num(3)}}));
    const FuDescription* other =
        factory->createFuDescription(opType("addBlock", 0, 2, 1, sfix(8, 4), {{str("extra"), num(3)}}));
    const std::unique_ptr<Fu> a = generate(*adder);
    // The unit block, one cast for each of the two inputs, and two blocks for the single output,
    // one of them the delay looked up below.
    EXPECT_EQ(blocks(), 1 + 2 + 2 * 1);
    EXPECT_EQ(param(a->getBlock(), fsdk::A_BLOCK_TYPE), str("addBlock"));
    EXPECT_EQ(a->getBlock().getParam(str("extra")), num(3));
    const std::vector<fsdk::Block*> delays = named("delayRepresentation");
    ASSERT_EQ(delays.size(), 1u);
    // Even a latency of 0 gets a delay block, of length 0, and the unit's output wire comes from
    // that block rather than from the unit itself.
    EXPECT_EQ(param(*delays[0], fsdk::A_DELAY_LENGTH), num(0));
    EXPECT_EQ(&a->getWire(0).getBlock(), delays[0]);
    EXPECT_EQ(failedCheck([&] { a->getWire(1); }).condition, "output < m_outputWires.size()");
    EXPECT_EQ(failedCheck([&] { a->setDriving(2, a->getWire(0)); }).condition,
              "input < m_fud.getOpType().getNumInputs()");
    // A second unit of the type: the same names, other blocks.
    generate(*other);
    EXPECT_EQ(named("castInBlock").size(), 4u);
    EXPECT_EQ(blocks(), 2 * 5);
}

// A constant-ROM unit reads its ROM at the program counter (reinterpreted
// as its input type) and gives the word, as its output type, its latency
// later.
TEST_F(UnitTest, ConstantRomUnitsReadTheirRomAtTheCounter) {
    fsdk::Wire& pc = b.input(0, fsdk::NumTypeSpec::ufixed(4, 0));
    const RomDescription words(16, 8, RomDescription::DEFAULT_DONT_CARE);
    const ConstRomFuDescription* fud =
        factory->createConstRomFuDescription(OperationType(fsdk::A_CONST_BLOCK.get(ctx), {}, 2, {num(0)},
                                                           {fsdk::A_PRIM_WIRE_OUT.get(ctx)}, {ufix(4)}, {sfix(4, 4)}),
                                             &words);
    const std::unique_ptr<FuGenerator> generator(FuGeneratorFactory::newFuGenerator(*fud, 1, false));
    auto* romUnit = dynamic_cast<ConstRomFuGenerator*>(generator.get());
    ASSERT_NE(romUnit, nullptr);
    // Has to be set before generate(), which wires the ROM to this counter; the plain generator
    // interface has no such setter, hence the cast.
    romUnit->setProgramCounterWire(&pc);
    const std::unique_ptr<Fu> unit(romUnit->generate(&b.model));
    // The ROM is handed over to the test, which programs it and frees it.
    const std::unique_ptr<Rom> rom(romUnit->getRom());
    EXPECT_EQ(param(rom->getLutBlock(), fsdk::A_LUT_TYPE), sfix(4, 4));
    EXPECT_EQ(&unit->getBlock(), &rom->getLutBlock());
    for (int t = 0; t < 16; ++t) rom->specifyRomValue(t, fsdk::NumberValue::fromInt64(3 * t - 20, 4, ctx));
    rom->program();
    b.output(unit->getWire(0));
    std::vector<std::vector<std::int64_t>> inputs;
    // Multiples of 7 modulo 16 visit all sixteen addresses once in the first 16 cycles, out of
    // order (0, 7, 14, 5, ...), so a wrong lag or address cannot pass by chance.
    for (int t = 0; t < 20; ++t) inputs.push_back({(7 * t) % 16});
    const auto out = run(inputs);
    ASSERT_EQ(out.size(), inputs.size());
    // Starts at 2 because the unit's latency is 2. In cycle 3 the output belongs to the address of
    // cycle 1, which is 7, so it must be 3 * 7 - 20 = 1.
    for (size_t t = 2; t < inputs.size(); ++t) EXPECT_EQ(out[t][0], 3 * inputs[t - 2][0] - 20) << t;
}

TEST_F(UnitTest, InputUnitChoosesItsPacketBegin) {
    // Makes an input unit with the given output names, each one bit wide, and no inputs.
    const auto unitWith = [&](const std::vector<fsdk::PureValueRef>& outputs) {
        OperationType::ValueList types(outputs.size(), ufix(1));
        return factory->createFuDescription(OperationType(fsdk::A_INPUT_BLOCK.get(ctx), {}, 0, {}, outputs, {}, types));
    };
    const std::unique_ptr<Fu> both =
        generate(*unitWith({fsdk::A_WIRE_VALID.get(ctx), fsdk::A_WIRE_PACKET_BEGIN.get(ctx)}));
    const auto* input = dynamic_cast<const InputFu*>(both.get());
    ASSERT_NE(input, nullptr);
    // An output named packet begin wins over valid even when valid comes first.
    EXPECT_EQ(&input->getPacketBeginWire(), &both->getWire(1));
    const std::unique_ptr<Fu> valid = generate(*unitWith({num(0), fsdk::A_WIRE_VALID.get(ctx)}));
    // Without a packet begin the valid output takes its place, found by name: it is wire 1 here,
    // behind a data output. The reference cast throws if the unit is of another kind.
    EXPECT_EQ(&dynamic_cast<const InputFu&>(*valid).getPacketBeginWire(), &valid->getWire(1));
}

TEST_F(UnitTest, OutputLatches) {
    const fsdk::StaticString* valid = &fsdk::A_PORT_VALID;
    const fsdk::StaticString* channel = &fsdk::A_PORT_CHANNEL;
    const fsdk::StaticString* begin = &fsdk::A_PORT_PACKET_BEGIN;
    // Unlatched: the unit block and a cast per input.
    generate(*factory->createFuDescription(output({valid, channel, nullptr}, false)));
    EXPECT_EQ(blocks(), 4);
    // One channel: valid, channel and data latched, selected by the packet
    // begin, data on port 1.
    const std::unique_ptr<Fu> one =
        generate(*factory->createFuDescription(output({valid, channel, nullptr, begin}, true)), 1, true);
    const std::vector<fsdk::Block*> muxes = named("latchMuxBlock");
    // One multiplexer for each latched input; the packet begin itself gets none.
    ASSERT_EQ(muxes.size(), 3u);
    const fsdk::Port* select = muxes[0]->getPort(fsdk::A_MUX_PORT_SELECT.get(ctx));
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(&one->getBlock().getPort(fsdk::A_PORT_PACKET_BEGIN.get(ctx))->getWire(), &select->getWire());
    for (const fsdk::Block* mux : muxes) {
        EXPECT_EQ(&mux->getPort(fsdk::A_MUX_PORT_SELECT.get(ctx))->getWire(), &select->getWire());
        // Port 1 carries the freshly cast input, so a packet begin of 1 lets the new value
        // through.
        EXPECT_TRUE(mux->getPort(num(1))->getWire().getBlock().getName()->toString().find("castInBlock") !=
                    std::string::npos);
    }
    EXPECT_EQ(dynamic_cast<OutputFu&>(*one).getReadySignalPortName(), num(7));
    // Four channels: the packet latch enable, data on port 0.
    generate(*factory->createFuDescription(output({valid, nullptr, begin}, false)), 4, true);
    const std::vector<fsdk::Block*> pastEnd = named("delayPacketBeginToPastEndBlock");
    ASSERT_EQ(pastEnd.size(), 1u);
    // The delay is as long as the number of channels.
    EXPECT_EQ(param(*pastEnd[0], fsdk::A_DELAY_LENGTH), num(4));
    int packetLatches = 0;
    for (const fsdk::Block* mux : named("latchMuxBlock")) {
        const fsdk::Block& enable = mux->getPort(fsdk::A_MUX_PORT_SELECT.get(ctx))->getWire().getBlock();
        // The three multiplexers of the one-channel unit are still in the model; their select does
        // not come from such a gate, so this leaves out the earlier unit.
        if (enable.getName()->toString().find("nor2Block") == std::string::npos) continue;
        ++packetLatches;
        EXPECT_TRUE(mux->getPort(num(0))->getWire().getBlock().getName()->toString().find("castInBlock") !=
                    std::string::npos);
    }
    EXPECT_EQ(packetLatches, 2);
    // Without a packet begin the valid input may stand in for one channel
    // only; a unit without a ready port has none to give.
    const FuDescription* noBegin = factory->createFuDescription(output({valid, nullptr}, false));
    EXPECT_EQ(failedCheck([&] { generate(*noBegin, 2, true); }).condition, "m_numChannels == 1");
    // The description refused for two channels works for one.
    const std::unique_ptr<Fu> plain = generate(*noBegin, 1, true);
    EXPECT_EQ(failedCheck([&] { dynamic_cast<OutputFu&>(*plain).getReadySignalPortName(); }).condition,
              "m_hasReadyPort");
}

}  // namespace
}  // namespace test
}  // namespace folder
