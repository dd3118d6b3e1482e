// Bus wiring: what the pass builds in a model, and what a bus master then
// reaches at which address once the shared memories are decomposed.
#include <gmpxx.h>

#include "bustesting.h"
#include "busview.h"
#include "fsdk/busmodelsetuppass.h"
#include "fsdk/buswiringpass.h"

namespace fsdk {
namespace {

using test::addModelRef;

// Builds small designs, runs the bus setup and wiring passes over them and checks the outcome from
// two sides. The structural tests look up the blocks that the passes add, such as "csrIn",
// "csrOut" and "bus_selector", and follow their feeds back to the model's boundary. The last test
// also decomposes the shared memories and then reads and writes through a test bus master. Tests
// with a case table replace `design` and `top` in each round, so no block pointer may be carried
// from one round into the next.
class BusWiring : public test::BusTest {
protected:
    // Reaches only the `top` that the fixture starts with. The tests that replace the design make
    // their models with busModel() and don't come back here.
    BusWiring() { setWidths(*top, 16, 32); }

    // The setup pass is listed ahead of the wiring pass. Tests that want the wiring alone, to
    // repeat it or to start without the setup, call run() themselves.
    void wire() { run({BusModelSetupPass::sName, BusWiringPass::sName}); }
    std::string feedOf(const Block& block, const PureValueRef& k) const { return feed(block, k); }
};

TEST_F(BusWiring, AModelWithoutBusBlocksIsLeftAlone) {
    // Neither block gives the pass anything to wire: the first has bus access but is marked as
    // exposed, the second is a register block whose access is none.
    busRegister(*top, "exposed", "busAccessReadWrite", 0, 0)->setParam(A_BUS_EXPOSE.get(ctx), A_TRUE.get(ctx));
    busBlock(*top, "other", A_REGISTER_BLOCK, "busAccessNone");
    const std::size_t before = top->size();
    wire();
    EXPECT_EQ(top->size(), before);
    // The register keeps no trace of the setup either: no interface name and not a single port.
    EXPECT_FALSE(block("exposed")->getParam(A_CORRIDOR_MM_SLAVE_INTERFACE_NAME.get(ctx)).valid());
    EXPECT_EQ(block("exposed")->port_size(), 0u);
}

TEST_F(BusWiring, BlocksGetTheWholeBusThroughTheirOwnUnscheduledBlocks) {
    struct Case {
        std::string mode;
        // Decides whether a readable block also gets the read signal, and whether "waitReq_zero"
        // is built for the read path.
        bool pipelined;
        // The bus signals of "reg" on its unscheduled block, by index.
        std::vector<const StaticString*> signals;
        // True when the access mode lets the master read, which is when "csrOut" and an output
        // block are expected.
        bool readBack;
    };
    // The order inside `signals` matters, because the position in the list is the port and wire
    // number on the unscheduled block. Without pipelined reads a read-only register gets the
    // address alone.
    const std::vector<Case> cases = {
        {"busAccessWrite", true, {&A_CORRIDOR_MM_ADDRESS, &A_CORRIDOR_MM_WRITEDATA, &A_CORRIDOR_MM_WRITE}, false},
        {"busAccessRead", true, {&A_CORRIDOR_MM_ADDRESS, &A_CORRIDOR_MM_READ}, true},
        {"busAccessRead", false, {&A_CORRIDOR_MM_ADDRESS}, true},
        {"busAccessReadWrite",
         true,
         {&A_CORRIDOR_MM_ADDRESS, &A_CORRIDOR_MM_WRITEDATA, &A_CORRIDOR_MM_WRITE, &A_CORRIDOR_MM_READ},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode + (c.pipelined ? " pipelined" : ""));
        // Each case needs an empty design, as the passes create blocks under fixed names. `design`
        // and `top` have to be replaced together; `ctx` stays, so names and values made from it
        // remain usable.
        delete design;
        design = new Design(ctx);
        top = busModel("top");
        top->setParam(A_BUS_USE_PIPELINED_READS.get(ctx), (c.pipelined ? A_TRUE : A_FALSE).get(ctx));
        Block* reg = busRegister(*top, "reg", c.mode, 0, 0);
        wire();

        EXPECT_EQ(reg->getParam(A_CORRIDOR_MM_SLAVE_INTERFACE_NAME.get(ctx)), str("csr"));
        Block* in = top->getBlock(str("csrIn"));
        ASSERT_TRUE(in);
        EXPECT_EQ(typeOf(*in), "busInBlock");
        const Block* unsched = top->getBlock(type("(reg bus_unsched_in)"));
        ASSERT_TRUE(unsched);
        // Comparing the count first rules out extra signals, which the loop over the expected ones
        // would not notice.
        ASSERT_EQ(unsched->port_size(), c.signals.size());
        for (std::size_t i = 0; i < c.signals.size(); ++i) {
            const PureValueRef k = key(*c.signals[i]);
            // Follows one signal back over three hops. For the write-only register and i = 1, the
            // write data goes from the input boundary to "csrIn", into port 1 of the unscheduled
            // block, and from its wire 1 to the register.
            EXPECT_EQ(feed(*unsched, num(static_cast<int>(i))), "csrIn." + k->toString());
            EXPECT_EQ(feed(*reg, k), "(reg bus_unsched_in)." + std::to_string(i));
            EXPECT_EQ(feed(*in, k), "input." + k->toString());
        }
        const Block* busOut = top->getBlock(str("csrOut"));
        EXPECT_EQ(busOut != nullptr, c.readBack);
        EXPECT_EQ(top->getOutputBlock() != nullptr, c.readBack);
        EXPECT_EQ(top->getBlock(str("waitReq_zero")) != nullptr, c.readBack && c.pipelined);
        // The write-only case has neither "csrOut" nor an output block, and the checks below
        // dereference both.
        if (!c.readBack) continue;
        // A single readable block is read directly; "bus_zero" stays.
        EXPECT_FALSE(top->getBlock(str("bus_selector")));
        EXPECT_TRUE(top->getBlock(str("bus_zero")));
        // Wire 0 of the register's outgoing unscheduled block carries the data, wire 1 the valid
        // flag.
        EXPECT_EQ(feed(*busOut, key(A_CORRIDOR_MM_READDATA)), "(reg bus_unsched_out).0");
        EXPECT_EQ(feed(*busOut, key(A_CORRIDOR_MM_READDATAVALID)), "(reg bus_unsched_out).1");
        const Block* out = top->getOutputBlock();
        EXPECT_EQ(feed(*out, key(A_CORRIDOR_MM_READDATA)), "csrOut." + key(A_CORRIDOR_MM_READDATA)->toString());
        if (c.pipelined) {
            EXPECT_EQ(feed(*out, key(A_CORRIDOR_MM_WAITREQUEST)),
                      "csrOut." + key(A_CORRIDOR_MM_WAITREQUEST)->toString());
        }
    }
}

TEST_F(BusWiring, ReadBacksMergeInVisitingOrderAndASecondRunAddsNothing) {
    busRegister(*top, "a", "busAccessRead", 0, 0);
    busRegister(*top, "b", "busAccessReadWrite", 1, 0);
    // The write-only register is there to show that it takes no place at the selector.
    busRegister(*top, "c", "busAccessWrite", 2, 0);
    wire();
    const Block* selector = top->getBlock(str("bus_selector"));
    ASSERT_TRUE(selector);
    // Builds the selector's port names, a tag with the number of the readable block: "a" is 0 and
    // "b" is 1.
    const auto pair = [&](const StaticString& tag, int n) { return PureTupleValue::get(tag.get(ctx), num(n), ctx); };
    EXPECT_EQ(feed(*selector, pair(A_SELECT_PORTKEY_DATA, 0)), "(a bus_unsched_out).0");
    EXPECT_EQ(feed(*selector, pair(A_SELECT_PORTKEY_CTRL, 1)), "(b bus_unsched_out).1");
    EXPECT_EQ(feed(*selector, A_SELECT_PORT_DEFAULT_DATA.get(ctx)), "bus_zero.primWireOut");
    // Two readable blocks with a data and a control port each, plus the default data port: 2 * 2 +
    // 1 = 5.
    EXPECT_EQ(selector->port_size(), 5u);

    const std::vector<std::string> blocks = childNames(*top);
    // Repeats the wiring without the setup pass. Only the block names are compared afterwards, not
    // the feeds.
    run({BusWiringPass::sName});
    EXPECT_EQ(childNames(*top), blocks);
}

TEST_F(BusWiring, AModelWithoutInterfaceNameIsReported) {
    // Puts an invalid value in place of the interface name. The setup pass is left out of the run
    // that follows.
    top->setParam(A_CORRIDOR_MM_SLAVE_INTERFACE_NAME.get(ctx), ValueRefBase<Value>());
    busRegister(*top, "reg", "busAccessRead", 0, 0);
    run({BusWiringPass::sName});
    EXPECT_EQ(messages(), std::vector<std::string>{"BUS_MODEL_WITHOUT_INTERFACE_NAME"});
    // Only the register itself is left in the model, so the report comes without any half-built
    // wiring.
    EXPECT_EQ(top->size(), 1u);
}

// Registers and shared memories at the top and one level down, one memory
// word spanning two bus words, each reached by a bus master at its own
// addresses after the wiring and the memories' decomposition.
TEST_F(BusWiring, AMasterReachesEveryWordAtItsAddress) {
    struct Case {
        std::string endian;
        // Selects how "m1" is placed: by one base address, or by a map that gives a start address
        // for each of its words.
        bool addressMap;
        // Bus addresses 32 and 33 hold the low or the high half of word 0.
        bool lowHalfFirst;
    };
    const std::vector<Case> cases = {
        {"synthBusEndianLittle", false, true},
        {"synthBusEndianBig", false, false},
        // By the map, the lower address holds the high half on either bus.
        {"synthBusEndianLittle", true, false},
        {"synthBusEndianBig", true, false},
    };
    const mpz_class word0("0x1122334455667788"), word1("0x99aabbccddeeff00");
    const mpz_class low("0x55667788"), high("0x11223344");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endian + (c.addressMap ? " with address map" : ""));
        delete design;
        design = new Design(ctx);
        top = busModel("top");
        Model* inner = busModel("inner");
        for (Model* model : {top, inner}) model->setParam(A_SYNTH_BUS_ENDIAN_MODE.get(ctx), str(c.endian));
        addModelRef(*top, "sub", *inner);
        // The last two arguments are the bus address and the initial value: address 4 reads as 7
        // before anything is written.
        busRegister(*top, "r0", "busAccessReadWrite", 4, 7);
        Block* m0 = sharedMemory(*top, "m0", "busAccessReadWrite", 4, ufixed(32));
        m0->setParam(A_BUS_BASE_ADDR.get(ctx), num(16));
        m0->setParam(A_SHARED_MEM_INITIAL_DATA.get(ctx), tupleOf({10, 11, 12, 13}));
        // Lies one level down, yet the master finds it at 8: the address is not shifted by the
        // place of the model in the hierarchy.
        busRegister(*inner, "r1", "busAccessRead", 8, 99);
        Block* m1 = sharedMemory(*inner, "m1", "busAccessReadWrite", 2, ufixed(64));
        if (c.addressMap)
            m1->setParam(A_SHARED_MEM_ADDR_MAP.get(ctx), tupleOf({32, 40}));
        else
            m1->setParam(A_BUS_BASE_ADDR.get(ctx), num(32));
        // The words go in as GMP numbers because they need 64 bits, while the small values of "m0"
        // fit in plain integers.
        m1->setParam(A_SHARED_MEM_INITIAL_DATA.get(ctx),
                     PureTupleValue::get(NumberValue::get(word0.get_mpz_t(), ctx),
                                         NumberValue::get(word1.get_mpz_t(), ctx), ctx));

        wire();
        decomposeBusBlocks();
        EXPECT_EQ(messages(), std::vector<std::string>{});
        EXPECT_TRUE(blocksOf(*top, A_SHARED_MEM_BLOCK).empty());

        PassScheduler scheduler;
        scheduler.requirePass(ModelTreePass::sName);
        // Kept in a named local because the view is built on a reference to a pass that these
        // results hold.
        PassResults results = scheduler.apply(*design);
        test::BusView view(*top, static_cast<ModelTreePass&>(results.getPass(ModelTreePass::sName)));
        test::BusMaster master(view, "csr", ctx);

        EXPECT_EQ(master.read(4), 7);
        master.write(4, 42);
        EXPECT_EQ(master.read(4), 42);
        EXPECT_EQ(master.read(8), 99);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(master.read(16 + i), 10 + i) << i;
        master.write(18, 5);
        // Address 18 is word 2 of "m0", at base 16. Its neighbour at 17 must keep 11, which shows
        // that the write hit one word only.
        EXPECT_EQ(master.read(18), 5);
        EXPECT_EQ(master.read(17), 11);
        // Word 1 sits at 34 and 35 in the contiguous layout, at 40 and 41
        // by the map.
        const int second = c.addressMap ? 40 : 34;
        EXPECT_EQ(master.read(32), c.lowHalfFirst ? low : high);
        EXPECT_EQ(master.read(33), c.lowHalfFirst ? high : low);
        master.write(second, 0x1234);
        master.write(second + 1, 0x5678);
        const Block* mem = inner->getBlock(type("(m1 mem)"));
        ASSERT_TRUE(mem);
        // Port 2 serves the datapath with the whole words.
        EXPECT_EQ(view.memoryWord(*mem, 2, 0), word0);
        // With the low half first, 0x1234 lands in the lower 32 bits and 0x5678 in the upper ones,
        // giving 0x567800001234. In the other order the halves trade places.
        EXPECT_EQ(view.memoryWord(*mem, 2, 1),
                  c.lowHalfFirst ? mpz_class("0x567800001234") : mpz_class("0x123400005678"));
        // A read that nothing answers gives -1. The addresses include the near neighbours of
        // mapped ranges: 15 and 20 around "m0", 36 after the contiguous "m1" and 42 after its
        // mapped second word.
        for (int unmapped : {0, 3, 15, 20, 36, 42, 1000}) EXPECT_EQ(master.read(unmapped), -1) << unmapped;
        if (c.addressMap) {
            // In the contiguous layout this is the start of word 1; by the map it falls in the gap
            // between 33 and 40.
            EXPECT_EQ(master.read(34), -1);
        }
    }
}

}  // namespace
}  // namespace fsdk
