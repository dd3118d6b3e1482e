// The register-transfer log of a small programmed machine, its text written
// out by hand: a dual-port memory read on two steps, a delay chain written
// and read, and a register without transfers.
#include <tdmshare/generate/register_transfer_log.h>

#include <map>

#include "../machine/hand_fold.h"

namespace folder {
namespace test {
namespace {

// The programmer's answers, as a test sets them.
class Program : public ProgrammedTransfers {
public:
    const std::vector<SiLogOperation>& getAllSiLogOperations() const override { return records; }
    // Looks up exactly what a test has set: at() throws std::out_of_range for any other pair. The
    // fixture sets no entry for the delay chain's read at step 4, so a log that asked for a
    // chain's output would end the test.
    int getVariableReadOutput(const Variable& var, int timestep) const override {
        return readOutputs.at(std::make_pair(var, timestep));
    }
    // Keyed by the ROM's address, so the entry must be set with the same description object that
    // the interconnect returns.
    int getRomValue(const RomDescription* rom, int timestep) const override {
        return romValues.at(std::make_pair(rom, timestep));
    }

    std::vector<SiLogOperation> records;
    std::map<std::pair<Variable, int>, int> readOutputs;
    std::map<std::pair<const RomDescription*, int>, int> romValues;
};

// One machine for both tests: w lives in a dual-port memory and is read by two units, w2 lives in
// a delay chain. rBlock reads both variables through one input and so gets a multiplexer there,
// while qBlock sees only the memory.
class RegisterTransferLogTest : public FolderTest {
protected:
    RegisterTransferLogTest() {
        w = fold.writer("wBlock", 0, 3);
        w2 = fold.writer("w2Block", 0, 1);
        rA = fold.reader("rBlock", w, 9);
        rB = fold.reader("qBlock", w, 5);
        r2 = fold.reader("rBlock", w2, 4);
        fold.allocateByKind({{w, STORAGE_DUAL_MEM}, {w2, STORAGE_DELAY_CHAIN}});
        md = fold.infer();
        // Added after infer(), so nothing connects to this register, but before the numbering
        // below, so it still gets a storage number.
        idle = fold.factory->createRegisterDescription(8, 1);
        fold.database->addStorageImplementation(idle);
        reopenLog(FolderLog::LOG_ESSENTIAL);  // numbering only
        md->logMachineDescription(fuNumbering, siNumbering, romNumbering);
        // Reopened once the numbers are assigned, because the tests compare the whole log text and
        // it must hold the transfer listings alone.
        reopenLog(FolderLog::LOG_FULL_DETAIL);

        const Variable v = var1(), v2 = var2();
        mem = fold.storage->getSiDescription(v);
        chain = fold.storage->getSiDescription(v2);
        // Recorded in programming order, not in time order.
        program.records = {{mem, SiLogOperation::WRITE, 0, w, 0, v},
                           {mem, SiLogOperation::READ, 9, rA, 0, v},
                           {mem, SiLogOperation::READ, 5, rB, 0, v},
                           {chain, SiLogOperation::WRITE, 1, w2, 0, v2},
                           {chain, SiLogOperation::READ, 4, r2, 0, v2}};
        // Output 0 is logged as rw_out (read at 9), output 1 as read_out (read at 5).
        program.readOutputs = {{{v, 9}, 0}, {{v, 5}, 1}};
        const RomDescription* select = md->interconnect.getDrivingRom(fold.unitOf(rA), 0);
        program.romValues = {{{select, 9}, 0}, {{select, 4}, 0}};
    }
    Variable var1() const { return w->getPortVariable(0, 0); }
    Variable var2() const { return w2->getPortVariable(0, 0); }
    std::string n(int number) const { return std::to_string(number); }
    std::string op(const Operation* o) const { return n(o->getUniqueIdentifier()); }
    std::string fu(const Operation* o) const { return n(fuNumbering.at(fold.unitOf(o))); }

    // Declared ahead of md, so it is destroyed after it; the raw operation and storage pointers
    // below are never freed here.
    HandFold fold{*this};
    const Operation *w, *w2, *rA, *rB, *r2;
    std::unique_ptr<MachineDescription> md;
    const SiDescription *mem, *chain, *idle;
    FuNumbering fuNumbering;
    SiNumbering siNumbering;
    RomNumbering romNumbering;
    Program program;
};

TEST_F(RegisterTransferLogTest, BothListingsWithMultiplexerLines) {
    // The literal multiplexer port numbers in the expected lines rest on this order, so the test
    // stops here if it differs.
    ASSERT_EQ(md->interconnect.getDrivingPorts(fold.unitOf(rA), 0),
              (std::vector<SiPort>{SiPort(mem, 1), SiPort(chain, 0)}))
        << "the memory is storage 0, the chain storage 1";
    // Taken from the allocation, so the expected text holds whichever register was chosen.
    const int address = fold.storage->getDualMemRegisterAllocation().getRegisterNum(var1());
    const std::string memHeader = "\t" + n(siNumbering.at(mem)) + ". (DualMem):\n";
    const std::string chainHeader = "\t" + n(siNumbering.at(chain)) + ". (Delay Chain):\n";
    const std::string registerNum = "\t\t\tregister num=" + n(address) + "\n";
    // T is the record's timestep 0, three cycles ahead of w's scheduled write time 3. The chain's
    // write, in contrast, is recorded at its write time 1.
    const std::string write =
        "\t\tT=0 WRITE op num " + op(w) + ", fu num " + fu(w) + " (wBlock), port 0\n" + registerNum;
    // No multiplexer line even at full detail: the memory is the only driver of qBlock's input.
    const std::string readAt5 = "\t\tT=5 READ op num " + op(rB) + ", fu num " + fu(rB) +
                                " (qBlock), port 0\n\t\t\toutput on read_out\n" + registerNum;
    // The memory enters the reader's multiplexer at input 0, and the ROM
    // selects 0 at step 9.
    const std::string readAt9 = "\t\tT=9 READ op num " + op(rA) + ", fu num " + fu(rA) +
                                " (rBlock), port 0\n\t\t\toutput on rw_out\n" + registerNum +
                                "\t\t\tthrough mux: port 0, mux selecting port 0\n";
    const std::string chainWrite = "\t\tT=1 WRITE op num " + op(w2) + ", fu num " + fu(w2) + " (w2Block), port 0\n";
    // The chain enters at input 1 while the ROM selects 0 at step 4.
    const std::string chainRead = "\t\tT=4 READ op num " + op(r2) + ", fu num " + fu(r2) +
                                  " (rBlock), port 0\n\t\t\tthrough mux: port 1, mux selecting port 0\n";

    logRegisterTransfers(program, *md, *fold.units, *fold.storage, fuNumbering, siNumbering);
    // The first listing groups by storage and sorts each group by time, so the memory's records 0,
    // 9, 5 come out as 0, 5, 9, and the register shows a bare header. The second runs across
    // storages as 0, 1, 4, 5, 9 and repeats the header before each record, even for the chain's
    // two in a row; the register is absent.
    EXPECT_EQ(logText(), "Storage Implementation operations:\n" + memHeader + write + readAt5 + readAt9 + chainHeader +
                             chainWrite + chainRead + "\t" + n(siNumbering.at(idle)) +
                             ". (Register):\n"
                             "Storage Implementation operations(ordered by operation time):\n" +
                             memHeader + write + chainHeader + chainWrite + chainHeader + chainRead + memHeader +
                             readAt5 + memHeader + readAt9);

    // Below full detail: no multiplexer lines.
    reopenLog(FolderLog::LOG_STRUCTURE);
    logRegisterTransfers(program, *md, *fold.units, *fold.storage, fuNumbering, siNumbering);
    EXPECT_EQ(logText().find("through mux"), std::string::npos);
    EXPECT_NE(logText().find("\t\tT=9 READ"), std::string::npos);
}

TEST_F(RegisterTransferLogTest, NoRecordsAndUnnumberedParts) {
    Program empty;
    logRegisterTransfers(empty, *md, *fold.units, *fold.storage, fuNumbering, siNumbering);
    EXPECT_EQ(logText(),
              "Storage Implementation operations:\n\t1. (DualMem):\n\t2. (Delay Chain):\n\t3. (Register):\n"
              "Storage Implementation operations(ordered by operation time):\n");

    // With records present, each unit named in them needs a number; an empty map fails the check
    // at the lookup.
    FuNumbering noUnits;
    EXPECT_EQ(failedCheck([&] {
                  logRegisterTransfers(program, *md, *fold.units, *fold.storage, noUnits, siNumbering);
              }).condition,
              "it != fuLogMap.end()");
    // A record whose path is not among the reader's multiplexer inputs.
    program.records = {{idle, SiLogOperation::READ, 4, r2, 0, var2()}};
    // The register drives nothing, so its port is not found among the memory and chain ports at
    // rBlock's input. The ROM does have a value at step 4, so a missing entry there cannot be the
    // cause of the failure.
    const Check check =
        failedCheck([&] { logRegisterTransfers(program, *md, *fold.units, *fold.storage, fuNumbering, siNumbering); });
    EXPECT_EQ(check.condition, "muxPortFound");
    EXPECT_EQ(check.source, "tdmshare/machine_programmer");
}

}  // namespace
}  // namespace test
}  // namespace folder
