// The machine programmer on hand-made foldings: what it puts into the ROMs
// of memories, delay chains, registers and multiplexed inputs, the program
// length it settles, and the programs it refuses.
#include <tdmshare/common/tdmshare_exception.h>
#include <tdmshare/generate/machine_implementation.h>
#include <tdmshare/generate/machine_parts.h>
#include <tdmshare/generate/machine_programmer.h>
#include <tdmshare/machine/constant_combiner.h>

#include <algorithm>

#include "../machine/hand_fold.h"
#include "model_sim.h"

namespace folder {
namespace test {
namespace {

class ProgrammerTest : public FolderTest {
protected:
    ProgrammerTest() : design(ctx), b(design, "machine") {}

    // A machine with a ROM on every ROM of the description, addressed by a
    // constant, and a program-length unit without limits.
    void build(int modulo = 32) {
        md = fold.infer(modulo);
        implement();
    }
    void implement() {
        machine = std::make_unique<MachineImplementation>(*md, b.model);
        fsdk::Block& address = b.block("address", fsdk::A_CONST_BLOCK);
        for (const auto& rom : md->romDescriptions)
            machine->addRom(createRom(*rom, b.model, b.out(address), b.block("sink", fsdk::A_TERMINAL_BLOCK), num(0)));
        machine->setProgramLengthUnit(new ProgramLengthUnit(1));
    }
    void program() {
        programmer =
            std::make_unique<MachineProgrammer>(fold.graph, fold.schedule, *fold.units, *fold.storage, *machine);
        programmer->programMachine();
    }
    // What programming throws.
    ImpossibleToProgramException refusal() {
        try {
            program();
        } catch (const ImpossibleToProgramException& e) {
            return e;
        }
        return ImpossibleToProgramException("<nothing thrown>", ImpossibleToProgramException::ROM_TOO_SHORT);
    }
    const Rom& rom(const RomDescription* description) const { return *machine->getRom(*description); }
    int registerOf(const Operation* writer) const {
        return fold.storage->getDualMemRegisterAllocation().getRegisterNum(writer->getPortVariable(0, 0));
    }
    const SiDescription* storageOf(const Operation* writer) const {
        return fold.storage->getSiDescription(writer->getPortVariable(0, 0));
    }
    // The position of the driver in the list.
    template <class Port>
    static int position(const std::vector<Port>& drivers, const Port& driver) {
        return static_cast<int>(std::find(drivers.begin(), drivers.end(), driver) - drivers.begin());
    }
    VariableRead readOf(const Operation* reader) const { return fold.graph.getVariableReadsFromInPort(reader, 0)[0]; }

    HandFold fold{*this};
    fsdk::Design design;
    ModelBuilder b;
    std::unique_ptr<MachineDescription> md;
    std::unique_ptr<MachineImplementation> machine;
    std::unique_ptr<MachineProgrammer> programmer;
};

// Two writers into one memory: each selected at the memory's data input
// three cycles before its write time, enabled and addressed at the write
// time; their readers through the read port at their read times.
TEST_F(ProgrammerTest, MemoryWritesAndReads) {
    const Operation* w1 = fold.writer("aBlock", 0, 10);
    const Operation* w2 = fold.writer("bBlock", 0, 12);
    fold.reader("rBlock", w1, 15);
    fold.reader("rBlock", w2, 13);
    fold.allocateByKind({{w1, STORAGE_DUAL_MEM}, {w2, STORAGE_DUAL_MEM}});
    build();
    program();
    const SiDescription* mem = storageOf(w1);
    ASSERT_EQ(mem, storageOf(w2));
    ASSERT_NE(registerOf(w1), registerOf(w2));
    const FuStorageInterconnect& net = md->interconnect;
    const std::vector<FuPort>& writers = net.getDrivingPorts(mem, DualMemDescription::DATA_INPUT);
    ASSERT_EQ(writers.size(), 2u);
    const Rom& select = rom(net.getDrivingRom(mem, DualMemDescription::DATA_INPUT));
    EXPECT_EQ(select.getRomValue(7), position(writers, FuPort(fold.unitOf(w1), 0)));
    EXPECT_EQ(select.getRomValue(9), position(writers, FuPort(fold.unitOf(w2), 0)));
    const Rom& enable = rom(net.getDrivingRom(mem, 1));
    const Rom& address = rom(net.getDrivingRom(mem, 2));
    const Rom& readAddress = rom(net.getDrivingRom(mem, 3));
    for (const int t : {10, 12}) EXPECT_EQ(enable.getRomValue(t), 1) << t;
    EXPECT_EQ(enable.getRomValue(11), 0);
    EXPECT_EQ(address.getRomValue(10), registerOf(w1));
    EXPECT_EQ(address.getRomValue(12), registerOf(w2));
    EXPECT_EQ(readAddress.getRomValue(15), registerOf(w1));
    EXPECT_EQ(readAddress.getRomValue(13), registerOf(w2));
    EXPECT_EQ(programmer->getInternal().getVariableReadOutput(w1->getPortVariable(0, 0), 15), 1);
    // One past the latest write (12) or read (15); the tables are written.
    EXPECT_EQ(machine->getProgramLengthUnit().getProgramLength(), 16);
    EXPECT_TRUE(enable.getLutBlock().getParam(fsdk::A_LUT_ADDRESSES.get(ctx)).valid());
    EXPECT_EQ(
        failedCheck([&] { programmer->getInternal().getVariableReadOutput(w1->getPortVariable(0, 0), 14); }).condition,
        "entryFound");
}

// A delay chain read 4 and 7 cycles after its write: the reading input's
// multiplexer selects the tap of each age.
TEST_F(ProgrammerTest, DelayChainReadsTakeTheTapOfTheirAge) {
    const Operation* w = fold.writer("aBlock", 0, 2);
    const Operation* r1 = fold.reader("rBlock", w, 6);
    fold.reader("rBlock", w, 9);
    fold.allocateByKind({{w, STORAGE_DELAY_CHAIN}});
    build();
    program();
    const auto* chain = static_cast<const DelayChainDescription*>(storageOf(w));
    const FuDescription* reader = fold.unitOf(r1);
    const std::vector<SiPort>& taps = md->interconnect.getDrivingPorts(reader, 0);
    ASSERT_EQ(taps.size(), 2u);
    const Rom& select = rom(md->interconnect.getDrivingRom(reader, 0));
    EXPECT_EQ(select.getRomValue(6), position(taps, SiPort(chain, chain->getPortNum(4))));
    EXPECT_EQ(select.getRomValue(9), position(taps, SiPort(chain, chain->getPortNum(7))));
    EXPECT_NE(select.getRomValue(6), select.getRomValue(9));
}

// Three writers of a register file: each write selects the data input its
// unit drives, at the write time; the other timesteps hold (0).
TEST_F(ProgrammerTest, RegisterWritesSelectTheirDataInput) {
    RegisterDescription* reg = fold.factory->createRegisterDescription(8, 3);
    const Operation* w[] = {fold.writer("aBlock", 0, 3), fold.writer("bBlock", 0, 5), fold.writer("cBlock", 0, 8)};
    for (const Operation* writer : w) fold.reader("rBlock", writer, 9);
    fold.allocate({{w[0], reg}, {w[1], reg}, {w[2], reg}});
    build();
    program();
    const Rom& select = rom(md->interconnect.getDrivingRom(reg, RegisterDescription::WRITE_SELECT_INPUT));
    std::vector<int> inputs;
    for (const Operation* writer : w) {
        const std::vector<SiPort>& driven = md->interconnect.getDrivenPorts(fold.unitOf(writer), 0);
        ASSERT_EQ(driven.size(), 1u);
        inputs.push_back(driven[0].getPortNum());
        EXPECT_EQ(select.getRomValue(fold.schedule.getVariableWriteTime(writer->getPortVariable(0, 0))),
                  driven[0].getPortNum());
    }
    std::sort(inputs.begin(), inputs.end());
    EXPECT_EQ(inputs, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(select.getRomValue(4), 0);
}

// A timestep beyond the ROM that must hold it, two values for one word, and
// a program longer than the sample period leaves room for are refused;
// nothing reaches the tables then.
TEST_F(ProgrammerTest, RefusedPrograms) {
    const Operation* wa = fold.writer("aBlock", 0, 2);
    const Operation* wb = fold.writer("bBlock", 0, 3);
    const Operation* ra = fold.reader("rBlock", wa, 5);
    fold.reader("rBlock", wb, 9);
    const SiDescription* a = fold.factory->createFeedthroughDescription(8);
    const SiDescription* c = fold.factory->createFeedthroughDescription(8);
    fold.allocate({{wa, a}, {wb, c}});
    build(16);
    const FuDescription* reader = fold.unitOf(ra);
    const Rom& select = rom(md->interconnect.getDrivingRom(reader, 0));
    ASSERT_EQ(select.getRomDescription().getRomSize(), 10);

    fold.schedule.setVariableReadOpTime(readOf(ra), 9);
    ImpossibleToProgramException e = refusal();
    EXPECT_EQ(e.getFailureReason(), ImpossibleToProgramException::CONFLICTING_ROM_VALUES);
    // ra's storage first (its reader comes first), then rb's.
    const std::vector<SiPort>& drivers = md->interconnect.getDrivingPorts(reader, 0);
    EXPECT_EQ(e.getErrorMessage(), "Two different values (" + std::to_string(position(drivers, SiPort(a, 0))) +
                                       " and " + std::to_string(position(drivers, SiPort(c, 0))) +
                                       ") are needed at timestep 9 of one ROM.");
    EXPECT_EQ(select.getLutBlock().getParam(fsdk::A_LUT_DATA.get(ctx)), fsdk::TupleValue::get(num(0), ctx));

    build(16);
    fold.schedule.setVariableReadOpTime(readOf(ra), 10);
    e = refusal();
    EXPECT_EQ(e.getFailureReason(), ImpossibleToProgramException::ROM_TOO_SHORT);
    EXPECT_EQ(e.getErrorMessage(), "Rom length is not large enough for timestep of operations.");

    // 10 cycles of program: a period of 11 has room, with a ready signal it
    // needs 12.
    fold.schedule.setVariableReadOpTime(readOf(ra), 5);
    build(11);
    program();
    EXPECT_EQ(machine->getProgramLengthUnit().getProgramLength(), 10);
    build(11);
    md->hasReadySignal = true;
    e = refusal();
    EXPECT_EQ(e.getFailureReason(), ImpossibleToProgramException::PROGRAM_TOO_LONG);
    EXPECT_EQ(e.getErrorMessage(),
              "The program of the folded machine takes 10 cycles, but a sample period of 11 cycles leaves room for "
              "at most 9.");
}

// Constants read at timesteps 3 and 9 through one input, combined onto a
// constant-ROM unit: its ROM holds each constant at its read.
TEST_F(ProgrammerTest, ConstantsGoIntoTheirRomAtEachRead) {
    std::vector<std::pair<const Operation*, const SiDescription*>> stored;
    std::vector<const Operation*> constants;
    for (const int value : {3, 5}) {
        OperationType::ParamMap params;
        params[fsdk::A_CONST_VALUE.get(ctx)] = num(value);
        const Operation* c = fold.graph.addNewOperation(
            opType(fsdk::A_CONST_BLOCK.getString(), 0, 0, 1, ufix(8), params), 1, "c" + std::to_string(value));
        fold.schedule.setScheduleTime(*c, 0);
        fold.schedule.setVariableWriteTime(c->getPortVariable(0, 0), 0);
        stored.emplace_back(c, fold.factory->createFeedthroughDescription(8));
        constants.push_back(c);
    }
    fold.reader("rBlock", constants[0], 3);
    const Operation* late = fold.reader("rBlock", constants[1], 9);
    fold.allocate(stored);
    md = fold.infer(16);
    ConstantCombiner().combineConstants(md.get(), *fold.units, fold.schedule, fold.factory, *fold.storage);
    implement();
    program();
    const auto* unit = dynamic_cast<const ConstRomFuDescription*>(fold.unitOf(constants[0]));
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(fold.unitOf(constants[1]), unit);
    const Rom& values = rom(unit->getRomDescription());
    EXPECT_EQ(values.getRomValue(3), 3);
    EXPECT_EQ(values.getRomValue(9), 5);
    EXPECT_FALSE(values.isRomValueSpecified(4));
    // A read beyond the constants' ROM is refused like any other.
    fold.schedule.setVariableReadOpTime(readOf(late), values.getRomDescription().getRomSize());
    implement();
    EXPECT_EQ(refusal().getFailureReason(), ImpossibleToProgramException::ROM_TOO_SHORT);
}

}  // namespace
}  // namespace test
}  // namespace folder
