// Basic machine inference on hand-made schedules: the storage port of every
// write and read by storage kind, the connections in port order, and the
// ROMs with the sizes and widths their definitions give (a unit input's
// select covers T + channel count words, a storage data input's W + 1, a
// control input's last steered access + 1; a select of n sources takes the
// bits of n - 1).
#include "hand_fold.h"

namespace folder {
namespace test {
namespace {

class InferenceTest : public FolderTest {
protected:
    static std::string rom(const RomDescription* r) { return r->getLogDescription(); }
};

// A memory of four words, a feed-through, a delay chain and a register, each
// written and read as its kind allows, over a schedule of three channels.
TEST_F(InferenceTest, PortsConnectionsAndRomsOfEveryStorageKind) {
    HandFold fold(*this);
    fold.schedule.setNumChannels(3);
    const Operation* w1 = fold.writer("w1Block", 1, 2);
    const Operation* w2 = fold.writer("w2Block", 2, 6);
    const Operation* rA = fold.reader("rABlock", w1, 5);
    const Operation* rB = fold.reader("rBBlock", w1, 5);
    const Operation* rC = fold.reader("rCBlock", w1, 7);
    const Operation* rD = fold.reader("rDBlock", w2, 7);  // the read port is taken at 7
    const Operation* rE = fold.reader("rEBlock", w2, 9);
    const Operation* w3 = fold.writer("w3Block", 0, 1);
    const Operation* w7 = fold.writer("w7Block", 3, 4);
    const Operation* x1 = fold.reader("xBlock", w3, 3);  // x reads the feed-through and the chain
    const Operation* w4 = fold.writer("w4Block", 0, 1);
    const Operation* x2 = fold.reader("xBlock", w4, 6);   // delay 5
    const Operation* rG = fold.reader("rGBlock", w4, 3);  // delay 2
    fold.reader("rFBlock", w7, 8);
    const Operation* w5a = fold.writer("w5Block", 0, 2);
    const Operation* w5b = fold.writer("w5Block", 4, 11);
    const Operation* w6 = fold.writer("w6Block", 1, 3);
    const Operation* rR = fold.reader("rRBlock", w5a, 12);
    fold.reader("rRBlock", w5b, 13);
    fold.reader("rRBlock", w6, 14);

    const SiDescription* m = fold.factory->createDualMemDescription(8, 4);
    const SiDescription* f = fold.factory->createFeedthroughDescription(8);
    DelayChainDescription* d = fold.factory->createDelayChainDescription(8);
    d->addTap(5);  // port 0
    d->addTap(2);  // port 1
    const SiDescription* g = fold.factory->createRegisterDescription(8, 2);
    fold.allocate({{w1, m}, {w2, m}, {w3, f}, {w7, f}, {w4, d}, {w5a, g}, {w5b, g}, {w6, g}});
    const std::unique_ptr<MachineDescription> md = fold.infer(16);
    const FuStorageInterconnect& net = md->interconnect;
    EXPECT_EQ(md->modulo, 16);
    EXPECT_TRUE(md->checkValid());

    // Reads: the memory's read port first on each step, the read-write port
    // when the read port is taken; the chain by delay; the others output 0.
    const struct {
        const Operation* op;
        std::vector<SiPort> drivers;
    } reads[] = {{rA, {SiPort(m, 1)}}, {rB, {SiPort(m, 1)}}, {rC, {SiPort(m, 1)}},
                 {rD, {SiPort(m, 0)}}, {rE, {SiPort(m, 1)}}, {x1, {SiPort(f, 0), SiPort(d, 0)}},
                 {rG, {SiPort(d, 1)}}, {rR, {SiPort(g, 0)}}};
    for (const auto& row : reads)
        EXPECT_EQ(net.getDrivingPorts(fold.unitOf(row.op), 0), row.drivers) << row.op->getName();
    EXPECT_EQ(fold.unitOf(x1), fold.unitOf(x2));

    // Writes: the memory's data input, the register's data inputs by writing
    // unit output (w5's two operations share one).
    EXPECT_EQ(net.getDrivingPorts(m, 0), (std::vector<FuPort>{FuPort(fold.unitOf(w1), 0), FuPort(fold.unitOf(w2), 0)}));
    EXPECT_EQ(net.getDrivingPorts(f, 0), (std::vector<FuPort>{FuPort(fold.unitOf(w3), 0), FuPort(fold.unitOf(w7), 0)}));
    EXPECT_EQ(net.getDrivingPorts(g, 1), (std::vector<FuPort>{FuPort(fold.unitOf(w5a), 0)}));
    EXPECT_EQ(net.getDrivingPorts(g, 2), (std::vector<FuPort>{FuPort(fold.unitOf(w6), 0)}));
    for (int control : {1, 2, 3}) EXPECT_TRUE(net.getDrivingPorts(m, control).empty());

    // ROMs: unit inputs, storage data inputs, storage controls, each group in
    // database order.
    std::vector<std::string> roms;
    for (const auto& r : md->romDescriptions) roms.push_back(rom(r.get()));
    EXPECT_EQ(roms, (std::vector<std::string>{
                        "ROM(Size: 9, OutputBitWidth: 1, DEFAULT_DONT_CARE)",   // x: T = 6, + 3 channels
                        "ROM(Size: 7, OutputBitWidth: 1, DEFAULT_DONT_CARE)",   // memory data: W = 6
                        "ROM(Size: 5, OutputBitWidth: 1, DEFAULT_DONT_CARE)",   // feed-through: W = 4
                        "ROM(Size: 7, OutputBitWidth: 1, DEFAULT_ZERO)",        // write enable: last write 6
                        "ROM(Size: 8, OutputBitWidth: 2, DEFAULT_DONT_CARE)",   // rw address: read at 7
                        "ROM(Size: 10, OutputBitWidth: 2, DEFAULT_DONT_CARE)",  // read address: read at 9
                        "ROM(Size: 12, OutputBitWidth: 2, DEFAULT_ZERO)",       // write select: write at 11
                    }));
    EXPECT_EQ(net.getDrivingRom(fold.unitOf(x1), 0), md->romDescriptions[0].get());
    EXPECT_EQ(net.getDrivingRom(m, 0), md->romDescriptions[1].get());
    EXPECT_EQ(net.getDrivingRom(f, 0), md->romDescriptions[2].get());
    for (int control : {1, 2, 3}) EXPECT_EQ(net.getDrivingRom(m, control), md->romDescriptions[2 + control].get());
    EXPECT_EQ(net.getDrivingRom(g, 0), md->romDescriptions[6].get());
    EXPECT_EQ(failedCheck([&] { net.getDrivingRom(fold.unitOf(rA), 0); }).condition,
              "it != m_fuInputSelectRomMap.end()")
        << "one source, no multiplexer";
}

TEST_F(InferenceTest, UnstoredVariablesAndRepeatedConnections) {
    HandFold fold(*this);
    const Operation* w = fold.writer("wBlock", 0, 1);
    const Operation* loose = fold.writer("looseBlock", 0, 1);
    fold.reader("rBlock", w, 2);
    fold.reader("rBlock", w, 4);  // the same unit, the same ports: one connection
    fold.reader("rBlock", loose, 2);
    const SiDescription* f = fold.factory->createFeedthroughDescription(8);
    fold.allocate({{w, f}});
    const std::unique_ptr<MachineDescription> md = fold.infer();
    EXPECT_TRUE(md->interconnect.getDrivenPorts(fold.unitOf(loose), 0).empty()) << "not stored, not connected";
    EXPECT_EQ(md->interconnect.getDrivingPorts(f, 0), (std::vector<FuPort>{FuPort(fold.unitOf(w), 0)}));
    const FuDescription* r = md->interconnect.getDrivenFunctionalUnits(f).at(0);
    EXPECT_EQ(md->interconnect.getDrivenPorts(f, 0), (std::vector<FuPort>{FuPort(r, 0)}));
    EXPECT_TRUE(md->romDescriptions.empty());
}

// Unit inputs driven from storages 5 and 2 list storage 2 first, whatever
// the order of the operations.
TEST_F(InferenceTest, DriversInStorageOrder) {
    HandFold fold(*this);
    const Operation* late = fold.writer("lateBlock", 0, 1);
    const Operation* early = fold.writer("earlyBlock", 0, 1);
    fold.reader("rBlock", late, 2);
    fold.reader("rBlock", early, 3);
    std::vector<const SiDescription*> f;
    for (int i = 0; i < 6; ++i) f.push_back(fold.factory->createFeedthroughDescription(8));
    fold.allocate({{late, f[5]}, {early, f[2]}});
    const std::unique_ptr<MachineDescription> md = fold.infer();
    const FuDescription* r = md->interconnect.getDrivenFunctionalUnits(f[5]).at(0);
    EXPECT_EQ(md->interconnect.getDrivingPorts(r, 0), (std::vector<SiPort>{SiPort(f[2], 0), SiPort(f[5], 0)}));
    // One operation at 3 on the reader: T + 1 channel words.
    EXPECT_EQ(rom(md->interconnect.getDrivingRom(r, 0)), "ROM(Size: 4, OutputBitWidth: 1, DEFAULT_DONT_CARE)");
}

// Widths from their definitions: address bits of size - 1 (at least 1),
// write-select bits of the data-input count, select bits of sources - 1.
// Every access at 0 gives one-word control ROMs and, with one channel,
// one-word select ROMs.
TEST_F(InferenceTest, RomWidthsFromSizesAndCounts) {
    HandFold fold(*this);
    std::vector<std::pair<const Operation*, const SiDescription*>> stored;
    const auto store = [&](const std::string& name, const SiDescription* sid) {
        const Operation* w = fold.writer(name, 0, 0);
        fold.reader("r" + name, w, 0);
        stored.emplace_back(w, sid);
        return sid;
    };
    const struct { int memorySize, addressBits; } memories[] = {{1, 1}, {2, 1}, {5, 3}, {16, 4}, {17, 5}};
    std::vector<const SiDescription*> memory;
    for (const auto& row : memories)
        memory.push_back(
            store("m" + std::to_string(row.memorySize), fold.factory->createDualMemDescription(8, row.memorySize)));
    const struct { int dataInputs, selectBits; } registers[] = {{1, 1}, {3, 2}, {4, 3}};
    std::vector<const SiDescription*> reg;
    for (const auto& row : registers)
        reg.push_back(
            store("g" + std::to_string(row.dataInputs), fold.factory->createRegisterDescription(8, row.dataInputs)));
    const struct { int sources, selectBits; } muxes[] = {{2, 1}, {3, 2}, {4, 2}, {5, 3}};
    std::vector<const Operation*> selector;
    for (const auto& row : muxes) {
        for (int k = 0; k < row.sources; ++k) {
            const Operation* w = fold.writer("s" + std::to_string(row.sources) + "_" + std::to_string(k), 0, 0);
            const Operation* r = fold.reader("sel" + std::to_string(row.sources), w, 0);
            if (k == 0) selector.push_back(r);
            stored.emplace_back(w, fold.factory->createFeedthroughDescription(8));
        }
    }
    fold.allocate(stored);
    const std::unique_ptr<MachineDescription> md = fold.infer();
    const FuStorageInterconnect& net = md->interconnect;
    for (std::size_t i = 0; i < memory.size(); ++i) {
        EXPECT_EQ(rom(net.getDrivingRom(memory[i], 1)), "ROM(Size: 1, OutputBitWidth: 1, DEFAULT_ZERO)");
        for (int input : {2, 3})
            EXPECT_EQ(net.getDrivingRom(memory[i], input)->getOutputBitWidth(), memories[i].addressBits)
                << memories[i].memorySize;
        EXPECT_EQ(net.getDrivingRom(memory[i], 3)->getRomSize(), 1);
    }
    for (std::size_t i = 0; i < reg.size(); ++i)
        EXPECT_EQ(rom(net.getDrivingRom(reg[i], 0)),
                  "ROM(Size: 1, OutputBitWidth: " + std::to_string(registers[i].selectBits) + ", DEFAULT_ZERO)")
            << registers[i].dataInputs;
    for (std::size_t i = 0; i < selector.size(); ++i)
        EXPECT_EQ(rom(net.getDrivingRom(fold.unitOf(selector[i]), 0)),
                  "ROM(Size: 1, OutputBitWidth: " + std::to_string(muxes[i].selectBits) + ", DEFAULT_DONT_CARE)")
            << muxes[i].sources;
}

// What the storage allocation never produces is a failed check.
TEST_F(InferenceTest, PortConflictsAreFailedChecks) {
    {
        // The memory's read port and its read-write port are both taken at 7.
        HandFold fold(*this);
        const Operation* w1 = fold.writer("w1Block", 0, 2);
        const Operation* w2 = fold.writer("w2Block", 0, 7);
        fold.reader("r1Block", w1, 7);
        fold.reader("r2Block", w2, 7);
        const SiDescription* m = fold.factory->createDualMemDescription(8, 4);
        fold.allocate({{w1, m}, {w2, m}});
        EXPECT_EQ(failedCheck([&] { fold.infer(); }).condition, "!usage.rwPortUsedOnTimestep(timestep)");
    }
    {
        // A third writing unit output into a register of two data inputs.
        HandFold fold(*this);
        const SiDescription* g = fold.factory->createRegisterDescription(8, 2);
        std::vector<std::pair<const Operation*, const SiDescription*>> stored;
        for (const char* name : {"aBlock", "bBlock", "cBlock"}) {
            const Operation* w = fold.writer(name, 0, 1);
            fold.reader("rBlock", w, 2);
            stored.emplace_back(w, g);
        }
        fold.allocate(stored);
        EXPECT_EQ(failedCheck([&] { fold.infer(); }).condition, "regDataPortNum < rd->numDataInputs()");
    }
    {
        // A chain read at a delay it has no tap for.
        HandFold fold(*this);
        DelayChainDescription* d = fold.factory->createDelayChainDescription(8);
        d->addTap(2);
        const Operation* w = fold.writer("wBlock", 0, 1);
        fold.reader("rBlock", w, 4);
        fold.allocate({{w, d}});
        EXPECT_EQ(failedCheck([&] { fold.infer(); }).condition, "it != m_tapOffsetToPortNumMap.end()");
    }
}

}  // namespace
}  // namespace test
}  // namespace folder
