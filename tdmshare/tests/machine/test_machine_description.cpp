// The machine description's validity rules and its log, and the schedule's
// log: the texts as the folder log must hold them, written out by hand.
#include <tdmshare/machine/machine_description.h>
#include <tdmshare/machine/schedule.h>

#include <fsdk/primblocks_names.h>

#include <functional>

#include "../graph/folder_test.h"

namespace folder {
namespace test {
namespace {

// Parts are made by the factory but belong to a machine only once they are added to its database.
// The tests use that gap: a part that was made and not added stands for one outside the machine.
class MachineDescriptionTest : public FolderTest {
protected:
    // Two inputs and one output of eight bits.
    FuDescription* unit(const std::string& block, int latency = 1) {
        // The second number is the input count and the third the output count. The unit takes the
        // factory's next unit number here, even if the caller drops the result.
        return factory->createFuDescription(opType(block, latency, 2, 1, ufix(8)));
    }
    // Block names are printed through the kit's own value text, so the expected logs follow its
    // way of writing a string and do not spell it out here.
    std::string blockText(const std::string& block) const { return str(block)->toString(); }

    boost::shared_ptr<MachineComponentFactory> factory = MachineComponentFactory::createFactory();
    boost::shared_ptr<MachineComponentDatabase> database = MachineComponentDatabase::createDatabase();
};

// Starts of 3, 1 and 3 for a, b and c must come out as b, a, c: sorted by time first, and at equal
// times in the order the operations were made.
TEST_F(MachineDescriptionTest, ScheduleLogGroupsOperationsByStartCycle) {
    InputDescription graph(1);
    std::vector<Operation*> ops;
    // The operations have no inputs, so the graph needs no connections for the schedule to be
    // logged.
    for (const char* name : {"a", "b", "c"})
        ops.push_back(graph.addNewOperation(opType("addBlock", 1, 0, 1, ufix(8)), 1, name));
    Schedule schedule;
    schedule.setUnconstrainedLatency(11);
    schedule.setScheduleTime(*ops[0], 3);
    schedule.setScheduleTime(*ops[1], 1);
    schedule.setScheduleTime(*ops[2], 3);
    schedule.log();
    // The identifier is read from the operation, so the expected text does not depend on where the
    // graph starts counting. The blank before the line break is part of the logged text.
    const auto line = [&](int time, const Operation* op) {
        return "\tTimestep " + std::to_string(time) + ", Operation: " + std::to_string(op->getUniqueIdentifier()) +
               ":" + op->getName() + " \n";
    };
    // The latency is 0 although operations start as late as 3, because it follows the time given
    // to an output block and none is scheduled here. The unconstrained latency is simply the 11
    // set above.
    EXPECT_EQ(logText(), "Latency of system: 0\nUnconstrained latency: 11\nSchedule times of operations:\n" +
                             line(1, ops[1]) + line(3, ops[0]) + line(3, ops[2]));

    // Reopening starts with an empty text, so the lines logged above cannot leak into the next
    // comparison.
    reopenLog(FolderLog::LOG_ESSENTIAL);
    schedule.log();
    EXPECT_EQ(logText(), "") << "the summary level only";
}

// Each row breaks one rule of a machine that is valid as built: a unit u
// fed by feed-through f0 and writing f0 and f1.
TEST_F(MachineDescriptionTest, CheckValidRefusesEachBrokenRule) {
    using Md = MachineDescription;
    using Fu = const FuDescription*;
    using Si = const SiDescription*;
    // One rule per row: what names it in a failure message, valid is the answer expected from
    // checkValid, and change is applied to the finished machine, so a refusal can be put down to
    // that one change.
    struct Row {
        const char* what;
        bool valid;
        std::function<void(Md&, Fu, Si)> change;
    };
    // The changes capture the fixture because they make their extra parts with its factory. The
    // storage passed to them is f1, which already has a driver.
    const std::vector<Row> rows = {
        {"as built", true, [](Md&, Fu, Si) {}},
        {"a unit input without a driver", false,
         [this](Md& md, Fu, Si) { md.componentDatabase->addFunctionalUnit(unit("addBlock")); }},
        {"a unit input driven by a storage outside the machine", false,
         [this](Md& md, Fu u, Si) {
             // Input 1 is already driven by f0, so the rule about missing drivers still holds.
             // What breaks is that the new storage was not added to the database.
             md.interconnect.addInterconnectConnection(factory->createFeedthroughDescription(8), 0, u, 1);
         }},
        {"a unit output into a storage outside the machine", false,
         [this](Md& md, Fu u, Si) {
             // The unit and its output are fine in themselves; the storage at the far end is
             // missing from the database.
             md.interconnect.addInterconnectConnection(u, 0, factory->createFeedthroughDescription(8), 0);
         }},
        {"a storage data input without a driver", false,
         [this](Md& md, Fu, Si) {
             // The chain is in the database but no unit writes it, so its data input 0 has no
             // driver. It has no taps either, hence no outputs that could matter.
             md.componentDatabase->addStorageImplementation(factory->createDelayChainDescription(8));
         }},
        {"a storage data input driven by a unit outside the machine", false,
         [this](Md& md, Fu, Si s) { md.interconnect.addInterconnectConnection(unit("addBlock"), 0, s, 0); }},
        {"a storage output into a unit outside the machine", false,
         [this](Md& md, Fu, Si s) { md.interconnect.addInterconnectConnection(s, 0, unit("addBlock"), 0); }},
        {"memory control inputs without drivers, outputs driving nothing", true,
         [this](Md& md, Fu u, Si) {
             // Inputs 1 to 3 of the memory take their values from ROMs, so the validity check must
             // not ask for a driving unit there. Only data input 0 is connected, and neither of
             // its outputs is read.
             const SiDescription* memory = factory->createDualMemDescription(8, 4);
             md.componentDatabase->addStorageImplementation(memory);
             md.interconnect.addInterconnectConnection(u, 0, memory, 0);
         }},
    };
    for (const Row& row : rows) {
        // Each row starts from an empty database, since the changes of the row before may have
        // added parts to the old one. The factory is kept, so part numbers go on rising from row
        // to row.
        database = MachineComponentDatabase::createDatabase();
        MachineDescription md(database);
        const FuDescription* u = unit("addBlock");
        const SiDescription* f0 = factory->createFeedthroughDescription(8);
        const SiDescription* f1 = factory->createFeedthroughDescription(8);
        database->addFunctionalUnit(u);
        database->addStorageImplementation(f0);
        database->addStorageImplementation(f1);
        // f0 feeds both inputs of u and u writes both storages, so no data input lacks a driver.
        // f1 drives nothing, which is allowed.
        md.interconnect.addInterconnectConnection(f0, 0, u, 0);
        md.interconnect.addInterconnectConnection(f0, 0, u, 1);
        md.interconnect.addInterconnectConnection(u, 0, f0, 0);
        md.interconnect.addInterconnectConnection(u, 0, f1, 0);
        row.change(md, u, f1);
        EXPECT_EQ(md.checkValid(), row.valid) << row.what;
    }
    MachineDescription empty(MachineComponentDatabase::createDatabase());
    EXPECT_TRUE(empty.checkValid()) << "no units, no storages";
}

// Units 0, 2 and 3 (1 is not in the machine), storages 0 to 2 of three
// kinds; unit 0's input 1 and unit 3's input 0 and the memory's data input
// are multiplexed, the last two by one ROM.
class MachineLogTest : public MachineDescriptionTest {
protected:
    // The database comes from the base class and therefore exists before md is built on it. The
    // two multiplexer ROMs differ in size, 3 and 7 words, so the log text shows which of them was
    // printed.
    MachineLogTest()
        : md(database),
          romB(3, 1, RomDescription::DEFAULT_DONT_CARE),
          romA(7, 1, RomDescription::DEFAULT_DONT_CARE),
          writeEnable(5, 1, RomDescription::DEFAULT_ZERO),
          rwAddress(5, 2, RomDescription::DEFAULT_DONT_CARE),
          readAddress(6, 2, RomDescription::DEFAULT_DONT_CARE),
          writeSelect(5, 2, RomDescription::DEFAULT_ZERO) {
        md.modulo = 4;
        md.hasReadySignal = true;
        ua = unit("addBlock");
        // Made and dropped to use up unit number 1. The identifiers in the machine are then 0, 2
        // and 3, while the log has to count 1, 2, 3.
        unit("addBlock");
        uc = factory->createFuDescription(opType(fsdk::A_CONST_BLOCK.getString(), 0, 0, 1, ufix(8)));
        ub = unit("addBlock");
        m = factory->createDualMemDescription(8, 4);
        r = factory->createRegisterDescription(8, 2);
        f = factory->createFeedthroughDescription(8);
        // Units and storages are added out of number order on purpose; the log must list them by
        // identifier.
        for (const FuDescription* u : {ub, ua, uc}) database->addFunctionalUnit(u);
        for (const SiDescription* s : {f, m, r}) database->addStorageImplementation(s);
        FuStorageInterconnect& net = md.interconnect;
        // The order of these calls is the order of the multiplexer inputs. At the memory's data
        // input ua comes first and ub second, which the log later shows as mux ports 0 and 1.
        net.addInterconnectConnection(ua, 0, m, 0);
        // The register's data inputs start at 1, because input 0 is its write select.
        net.addInterconnectConnection(ua, 0, r, 1);
        net.addInterconnectConnection(ub, 0, m, 0);
        net.addInterconnectConnection(uc, 0, f, 0);
        net.addInterconnectConnection(m, 0, ua, 0);
        net.addInterconnectConnection(f, 0, ua, 1);
        net.addInterconnectConnection(r, 0, ua, 1);
        net.addInterconnectConnection(m, 1, ub, 0);
        net.addInterconnectConnection(f, 0, ub, 0);
        net.addInterconnectConnection(r, 0, ub, 1);
        net.setRomDescription(ua, 1, &romB);
        // The same ROM object serves a unit input and a storage input, so the log has to give both
        // places one number.
        net.setRomDescription(ub, 0, &romA);
        net.setRomDescription(m, 0, &romA);
        // Inputs 1, 2 and 3 are the write enable, the read-write address and the read address, in
        // the order in which the log prints their ROMs.
        net.setRomDescription(m, 1, &writeEnable);
        net.setRomDescription(m, 2, &rwAddress);
        net.setRomDescription(m, 3, &readAddress);
        net.setRomDescription(r, 0, &writeSelect);
    }

    // The description up to the interconnect at level 3.
    std::string headAtDetail() const {
        // Numbers run over all units by identifier and are kept when the list is split in two. The
        // scheduled section thus shows 1 and 3, and the constant, which needs no scheduling, shows
        // 2.
        const std::string add = blockText("addBlock");
        const std::string constant = blockText(fsdk::A_CONST_BLOCK.getString());
        return "Machine Description:\n"
               "\tmodulo: 4\n"
               "\thasReadySignal: 1\n"
               "\tFunctional Units:\n"
               "\t\t1. " +
               add + "OpType(" + add +
               ", latency: 1)\n"
               "\t\t3. " +
               add + "OpType(" + add +
               ", latency: 1)\n"
               "\tNon-Scheduled functional Units:\n"
               "\t\t2. " +
               constant + "OpType(" + constant +
               ", latency: 0)\n"
               "\tStorage Implementations:\n"
               "\t\t1. DualMem(WordSize: 8, MemSize: 4)\n"
               "\t\t\tWrite enable ROM: ROM(Size: 5, OutputBitWidth: 1, DEFAULT_ZERO)\n"
               "\t\t\tRW address ROM: ROM(Size: 5, OutputBitWidth: 2, DEFAULT_DONT_CARE)\n"
               "\t\t\tRead address ROM: ROM(Size: 6, OutputBitWidth: 2, DEFAULT_DONT_CARE)\n"
               "\t\t2. Unrecognised\n"
               "\t\t3. Feedthrough(WordSize: 8)\n";
    }
    // The interconnect section, with the multiplexer suffixes at level 4.
    std::string interconnect(const std::string& suffixA0, const std::string& suffixA1) const {
        // Only connections from unit outputs to storages are listed. The suffixes belong to the
        // two lines that end at the memory's multiplexed data input; the register and feed-through
        // inputs have one driver each and get none.
        const std::string add = blockText("addBlock");
        return "\tInterconnect:\n"
               "\t\t1 driven (" +
               add +
               "):\n"
               "\t\tFrom port 0:\n"
               "\t\t\t\tTo Sid 1, port 0" +
               suffixA0 +
               "\n"
               "\t\t\t\tTo Sid 2, port 1\n"
               "\t\t2 driven (" +
               blockText(fsdk::A_CONST_BLOCK.getString()) +
               "):\n"
               "\t\tFrom port 0:\n"
               "\t\t\t\tTo Sid 3, port 0\n"
               "\t\t3 driven (" +
               add +
               "):\n"
               "\t\tFrom port 0:\n"
               "\t\t\t\tTo Sid 1, port 0" +
               suffixA1 + "\n";
    }

    MachineDescription md;
    // The interconnect keeps pointers to these ROMs, so they must live as long as the machine is
    // logged, which is why they are members and not locals of the constructor.
    RomDescription romB, romA, writeEnable, rwAddress, readAddress, writeSelect;
    const FuDescription *ua, *uc, *ub;
    const SiDescription *m, *r, *f;
    // Filled by logMachineDescription and empty before the first call.
    FuNumbering fuNumbering;
    SiNumbering siNumbering;
    RomNumbering romNumbering;
};

TEST_F(MachineLogTest, AtDetailLevelTheInterconnectWithoutMultiplexers) {
    reopenLog(FolderLog::LOG_DETAIL);
    md.logMachineDescription(fuNumbering, siNumbering, romNumbering);
    EXPECT_EQ(logText(), headAtDetail() + interconnect("", ""));
    EXPECT_EQ(fuNumbering, (FuNumbering{{ua, 1}, {uc, 2}, {ub, 3}})) << "no gap for unit 1";
    EXPECT_EQ(siNumbering, (SiNumbering{{m, 1}, {r, 2}, {f, 3}}));
    // A ROM gets its number when the multiplexer sections are written, and this level has none.
    EXPECT_TRUE(romNumbering.empty());
}

TEST_F(MachineLogTest, AtFullDetailTheMultiplexerRomsNumberedByFirstAppearance) {
    md.logMachineDescription(fuNumbering, siNumbering, romNumbering);
    const std::string text = logText();
    // Unit inputs are walked before storage inputs. romB is met first and becomes 1, romA becomes
    // 2 at unit 3, and the memory's data input repeats that 2.
    const std::string muxes =
        "\tFunctional unit input muxes:\n"
        "\t\tFu 1 input 1:\n"
        "\t\t\t1. ROM(Size: 3, OutputBitWidth: 1, DEFAULT_DONT_CARE)\n"
        "\t\tFu 3 input 0:\n"
        "\t\t\t2. ROM(Size: 7, OutputBitWidth: 1, DEFAULT_DONT_CARE)\n"
        "\tStorage implementation input muxes:\n"
        "\t\tSi 1 input 0:\n"
        "\t\t\t2. ROM(Size: 7, OutputBitWidth: 1, DEFAULT_DONT_CARE)\n";
    // The comparison starts at the first multiplexer line, so what this level logs before it is
    // not checked here.
    const std::size_t start = text.find("\tFunctional unit input muxes:\n");
    // This has to stop the test: substr would throw if the heading were not found.
    ASSERT_NE(start, std::string::npos) << text;
    EXPECT_EQ(text.substr(start), muxes + interconnect(" through mux 2, port 0", " through mux 2, port 1"));
    EXPECT_EQ(romNumbering, (RomNumbering{{&romB, 1}, {&romA, 2}})) << "storage control ROMs get no number";
}

TEST_F(MachineLogTest, AtStructureLevelNoRomMultiplexerOrInterconnectLine) {
    reopenLog(FolderLog::LOG_STRUCTURE);
    md.logMachineDescription(fuNumbering, siNumbering, romNumbering);
    // The level-3 head without the memory's three control-ROM lines.
    std::string expected = headAtDetail();
    // Cuts from the memory's first control ROM line up to the start of the register's line, which
    // leaves both storage entries whole.
    const std::size_t romLines = expected.find("\t\t\tWrite enable ROM");
    expected.erase(romLines, expected.find("\t\t2. Unrecognised") - romLines);
    EXPECT_EQ(logText(), expected);
    EXPECT_EQ(siNumbering.size(), 3u);
    EXPECT_TRUE(romNumbering.empty());
}

TEST_F(MachineLogTest, MissingRomsAndAbsentLogAreFailedChecks) {
    // Takes away the read-write address ROM. Logging at structure level must still pass, while the
    // detail level looks the ROM up and fails.
    md.interconnect.clearRomDescription(m, 2);
    reopenLog(FolderLog::LOG_STRUCTURE);
    md.logMachineDescription(fuNumbering, siNumbering, romNumbering);  // not asked below level 3
    reopenLog(FolderLog::LOG_DETAIL);
    EXPECT_EQ(failedCheck([&] { md.logMachineDescription(fuNumbering, siNumbering, romNumbering); }).condition,
              "it != m_siInputSelectRomMap.end()");
    // The log pointer is global, so it is put back below before the test goes on.
    g_folderLog = nullptr;
    EXPECT_EQ(failedCheck([&] { md.logMachineDescription(fuNumbering, siNumbering, romNumbering); }).condition,
              "g_folderLog != NULL");
    g_folderLog = log.get();
    // Building a machine on a null database passes; the check comes with the first query that
    // needs the database.
    MachineDescription orphan{boost::shared_ptr<MachineComponentDatabase>()};
    EXPECT_EQ(failedCheck([&] { orphan.getAllSiDescriptions(); }).condition, "componentDatabase");
}

}  // namespace
}  // namespace test
}  // namespace folder
