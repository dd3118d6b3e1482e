// The program counter with its enable, idle and ready logic, simulated
// cycle by cycle through model generation against the equations that
// define it, for program lengths 1, 2, 4, 5 and 20, and after the length
// has changed.
#include <tdmshare/generate/machine_parts.h>
#include <tdmshare/generate/system_generator.h>
#include <tdmshare/machine/machine_description.h>

#include <fsdk/corevalues.h>

#include <algorithm>
#include <climits>
#include <random>

#include "../graph/folder_test.h"
#include "model_sim.h"

namespace folder {
namespace test {
namespace {

struct Trace {
    std::vector<int> pc, ready, idle;
};

// The logic's equations: the started flag s, the delayed comparison c, the
// enable e, the counter modulo N + 1 from N, idle and ready. The chain
// length L comes from the length the hardware was built for, the
// comparison constant from the current length.
Trace reference(int built, int length, const std::vector<int>& p) {
    const int stages = built == 1 ? 0 : std::min(built - 1, 4);
    const int constant = length + 1 - stages;
    Trace t;
    std::vector<int> pc, e;
    int started = 0, ready = 0;
    const auto at = [](const std::vector<int>& v, int k, int before) { return k < 0 ? before : v[k]; };
    for (int n = 0; n < static_cast<int>(p.size()); ++n) {
        started = p[n] | started;
        int c;
        if (built == 1) {
            c = at(e, n - 1, 0);
        } else {
            c = at(pc, n - stages, length) < constant;
            for (int k = 1; k <= stages; ++k) c |= at(p, n - k, 0);
        }
        const int enable = started & (p[n] | c);
        const int before = at(pc, n - 1, length);
        pc.push_back(enable ? (before + 1) % (length + 1) : before);
        const int idle = !at(e, n - 1, 0);
        ready = (ready | idle) & !at(p, n - 1, 0);
        e.push_back(enable);
        t.pc.push_back(pc.back());
        t.idle.push_back(idle);
        t.ready.push_back(ready);
    }
    return t;
}

class ProgramCounterTest : public FolderTest {
protected:
    // The hardware for length `built`, its length then set to `length`,
    // run on the packet begins.
    Trace simulate(int built, int length, const std::vector<int>& p) {
        lengthUnit.reset();
        design = std::make_unique<fsdk::Design>(ctx);
        ModelBuilder b(*design, "pc");
        fsdk::Wire& valid = b.input(0, fsdk::NumTypeSpec::ufixed(1, 0));
        const boost::shared_ptr<MachineComponentFactory> factory = MachineComponentFactory::createFactory();
        const FuDescription* fud = factory->createFuDescription(
            OperationType(fsdk::A_INPUT_BLOCK.get(ctx), {}, 0, {}, {fsdk::A_WIRE_VALID.get(ctx)}, {}, {ufix(1)}));
        const InputFu input(*fud, "in", valid.getBlock(), {&valid}, {}, {});
        const MachineDescription md(MachineComponentDatabase::createDatabase());
        const SysGenImpl generator("m", md, built, 1, false);
        fsdk::Wire* idle = nullptr;
        ProgramLengthUnit* unit = nullptr;
        fsdk::Wire* pc = generator.createProgramCounter(b.model, input, true, &idle, &unit);
        lengthUnit.reset(unit);
        fsdk::Wire* ready = generator.createReadySignal(b.model, input.getPacketBeginWire(), *idle);
        b.output(*pc);
        b.output(*ready);
        b.output(*idle);
        if (length != built) lengthUnit->setProgramLength(length);
        counter = b.model.getBlock(str("programCounter"));
        constant = b.model.getBlock(str("pcCompareConstBlock"));
        ModelSim sim(*design, b.model);
        Trace t;
        if (!sim.generated()) return t;
        for (const int begin : p) {
            sim.inputs[0] = begin;
            const std::vector<std::int64_t>& out = sim.step();
            t.pc.push_back(static_cast<int>(out[0]));
            t.ready.push_back(static_cast<int>(out[1]));
            t.idle.push_back(static_cast<int>(out[2]));
        }
        return t;
    }
    fsdk::PureValueRef param(fsdk::Block* block, const fsdk::StaticString& key) const {
        return block->getParam(key.get(ctx));
    }

    // The design of the last run, with its blocks.
    std::unique_ptr<fsdk::Design> design;
    std::unique_ptr<ProgramLengthUnit> lengthUnit;
    fsdk::Block* counter = nullptr;
    fsdk::Block* constant = nullptr;
};

// Packet begins: one alone, runs back to back (P + 1 apart), one idle cycle
// between runs, a begin in every cycle, and random ones.
std::vector<int> packetBegins(int length, unsigned seed) {
    std::vector<int> p;
    const auto wait = [&p](int cycles) { p.insert(p.end(), static_cast<size_t>(cycles), 0); };
    wait(3);
    p.push_back(1);
    wait(length + 8);
    for (int k = 0; k < 4; ++k) {
        p.push_back(1);
        wait(length);
    }
    wait(length + 4);
    for (int k = 0; k < 3; ++k) {
        p.push_back(1);
        wait(length + 1);
    }
    p.insert(p.end(), 12, 1);
    wait(2 * length + 4);
    std::mt19937 random(seed);
    for (int n = 0; n < 200; ++n) p.push_back(random() % 5 == 0);
    return p;
}

TEST_F(ProgramCounterTest, CountingEnableIdleAndReadyFollowTheirEquations) {
    for (const int length : {1, 2, 4, 5, 20}) {
        const std::vector<int> p = packetBegins(length, static_cast<unsigned>(length));
        const Trace actual = simulate(length, length, p);
        const Trace expected = reference(length, length, p);
        EXPECT_EQ(actual.pc, expected.pc) << "P " << length;
        EXPECT_EQ(actual.idle, expected.idle) << "P " << length;
        EXPECT_EQ(actual.ready, expected.ready) << "P " << length;
    }
}

// With the counter idle, a single packet begin in cycle 3 runs the
// timesteps 0 .. P - 1 in cycles 3 .. P + 2, then the counter rests at P;
// ready falls the cycle after the begin and rises two cycles after the
// enable falls.
TEST_F(ProgramCounterTest, OnePacketRunsTheProgramOnce) {
    for (const int length : {2, 4, 5, 20}) {
        std::vector<int> p(static_cast<size_t>(length + 12), 0);
        p[3] = 1;
        const Trace t = simulate(length, length, p);
        ASSERT_EQ(t.pc.size(), p.size());
        for (int n = 0; n < static_cast<int>(p.size()); ++n) {
            const int timestep = n >= 3 && n < 3 + length ? n - 3 : length;
            EXPECT_EQ(t.pc[static_cast<size_t>(n)], timestep) << "P " << length << ", cycle " << n;
            // Idle from the start, and from two cycles after the enable's
            // last cycle (3 + P).
            const int idle = n <= 3 || n >= 3 + length + 2;
            EXPECT_EQ(t.idle[static_cast<size_t>(n)], idle) << "P " << length << ", cycle " << n;
            EXPECT_EQ(t.ready[static_cast<size_t>(n)], idle && n != 4) << "P " << length << ", cycle " << n;
        }
    }
}

TEST_F(ProgramCounterTest, TheLengthsLimitsAndANewLength) {
    struct Row {
        int length, lower, upper, constant, constantBits;
    };
    const Row rows[] = {
        {1, 1, 1, -1, 0}, {2, 2, INT_MAX, 2, 2}, {4, 4, INT_MAX, 2, 2}, {5, 5, INT_MAX, 2, 2}, {20, 5, INT_MAX, 17, 5}};
    for (const Row& row : rows) {
        simulate(row.length, row.length, {0});
        EXPECT_EQ(lengthUnit->getLowerLimit(), row.lower) << row.length;
        EXPECT_EQ(lengthUnit->getUpperLimit(), row.upper) << row.length;
        EXPECT_EQ(param(counter, fsdk::A_COUNTER_LIMIT), num(row.length + 1));
        EXPECT_EQ(param(counter, fsdk::A_COUNTER_INITIAL), num(row.length));
        if (row.constant < 0) {
            EXPECT_EQ(constant, nullptr);
            continue;
        }
        EXPECT_EQ(param(constant, fsdk::A_CONST_VALUE), num(row.constant)) << row.length;
        EXPECT_EQ(param(constant, fsdk::A_CONST_TYPE), ufix(row.constantBits)) << row.length;
    }
    // P = 20 set to 30: the counter and the constant follow, the chain stays.
    const std::vector<int> p = packetBegins(30, 9);
    const Trace actual = simulate(20, 30, p);
    EXPECT_EQ(param(counter, fsdk::A_COUNTER_INITIAL), num(30));
    EXPECT_EQ(param(counter, fsdk::A_COUNTER_LIMIT), num(31));
    EXPECT_EQ(param(constant, fsdk::A_CONST_VALUE), num(27));
    EXPECT_EQ(param(constant, fsdk::A_CONST_TYPE), ufix(5));
    const Trace expected = reference(20, 30, p);
    EXPECT_EQ(actual.pc, expected.pc);
    EXPECT_EQ(actual.ready, expected.ready);
    // Below the chain's lower limit, or away from a pinned 1, is refused.
    simulate(20, 20, {0});
    EXPECT_EQ(failedCheck([&] { lengthUnit->setProgramLength(4); }).condition, "length >= m_lowerLimit");
    simulate(1, 1, {0});
    EXPECT_EQ(failedCheck([&] { lengthUnit->setProgramLength(2); }).condition, "length <= m_upperLimit");
}

}  // namespace
}  // namespace test
}  // namespace folder
