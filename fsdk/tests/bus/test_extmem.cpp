// External memories: their handlers, the export of their interfaces to the
// top model, and what the access structure does cycle by cycle.
#include <testsupport/kitchecks.h>

#include "bustesting.h"
#include "busview.h"
#include "fsdk/exportextmemifcpass.h"
#include "fsdk/extmemblocks.h"
#include "fsdk/flattenpass.h"
#include "typingapi.h"

namespace fsdk {
namespace {

using test::addBlock;
using test::addModelRef;
using test::TypingAPI;
using test::wireOf;
using testsupport::failedCheck;

// Checks external memories in three stages: the type handlers alone, the model that the export
// pass leaves behind, and the signals of that model clock by clock. extMem() makes a memory block,
// connectRequests() gives it feeds and a consumer, and exportInterfaces() runs the pass. The pass
// turns the block itself into a model block for a new access structure, so the pointer from
// extMem() is used again after the export to find that structure and to read its wires.
class ExtMem : public test::BusTest {
protected:
    // An external-memory block named "mem" on interface `iface`.
    Block* extMem(Model& model, bool write, int addrWidth, int dataWidth, int burstWidth, int byteEnableWidth = 0,
                  const std::string& iface = "ddr", const std::string& name = "mem") {
        Block* mem = addBlock(model, name, (write ? A_EXTMEM_WRITE_BLOCK : A_EXTMEM_READ_BLOCK).getString());
        mem->setParam(A_EXTMEM_NAME.get(ctx), str(iface));
        mem->setParam(A_EXTMEM_ADDR_WIDTH.get(ctx), num(addrWidth));
        mem->setParam(A_EXTMEM_DATA_WIDTH.get(ctx), num(dataWidth));
        mem->setParam(A_EXTMEM_BURSTCOUNT_WIDTH.get(ctx), num(burstWidth));
        // Only a write block gets this setting; for a read block the argument is ignored. A width
        // of 0 is still written as 0, which differs from a missing setting: the first means no
        // byte enables, the second makes the export fail.
        if (write) mem->setParam(A_EXTMEM_BYTEENABLE_WIDTH.get(ctx), num(byteEnableWidth));
        return mem;
    }
    // Feeds the block's requests from the model's input boundary "in" and
    // gives its outputs a consumer.
    void connectRequests(Model& model, Block& mem, const std::vector<std::string>& inputs,
                         const std::vector<std::string>& outputs) {
        // Shares the model's input block if there is one, since several memories may be connected
        // in one model. Each input wire is named like the port it feeds.
        Block* in = model.getInputBlock() ? model.getInputBlock() : addBlock(model, "in", "inputBlock");
        for (const std::string& input : inputs) mem.setParam(str(input), wireOf(*in, input));
        // Named after the memory, so that each one gets its own consumer.
        Block* sink = addBlock(model, mem.getName()->toString() + "_sink", "typePinBlock");
        for (const std::string& output : outputs) sink->setParam(str(output), wireOf(mem, output));
    }
    // The name of a bus signal at the boundary: its role together with the interface it belongs
    // to.
    PureValueRef p(const StaticString& role, const std::string& iface = "ddr") const { return key(role, iface); }
    void exportInterfaces() { run({ExportExtMemIfcPass::sName}); }
};

TEST_F(ExtMem, HandlersTypeTheBlocksOwnSignals) {
    struct Case {
        std::string label;
        bool write;
        std::vector<std::pair<const StaticString*, int>> widths;
        // Port or wire, and the expected width (-1: untyped).
        std::vector<std::tuple<bool, const StaticString*, int>> expected;
    };
    // A width of 0 is treated differently by signal. An address of width 0 still gets the type of
    // width 0, whereas burst counts of 0 or -3 and byte enables of 0 leave their port without a
    // type. Settings missing from a row have the same effect on their signals.
    const std::vector<Case> cases = {
        {"read, all widths",
         false,
         {{&A_EXTMEM_ADDR_WIDTH, 10}, {&A_EXTMEM_DATA_WIDTH, 32}, {&A_EXTMEM_BURSTCOUNT_WIDTH, 4}},
         {{true, &A_EXTMEM_PORT_READ, 1},
          {false, &A_EXTMEM_WIRE_VALID, 1},
          {false, &A_EXTMEM_WIRE_READY, 1},
          {true, &A_EXTMEM_PORT_ADDRESS, 10},
          {false, &A_EXTMEM_WIRE_DATA, 32},
          {true, &A_EXTMEM_PORT_BURSTCOUNT, 4}}},
        {"read, no data width, no burst",
         false,
         {{&A_EXTMEM_ADDR_WIDTH, 0}, {&A_EXTMEM_BURSTCOUNT_WIDTH, 0}},
         {{true, &A_EXTMEM_PORT_ADDRESS, 0}, {false, &A_EXTMEM_WIRE_DATA, -1}, {true, &A_EXTMEM_PORT_BURSTCOUNT, -1}}},
        {"write, byte enables",
         true,
         {{&A_EXTMEM_DATA_WIDTH, 64}, {&A_EXTMEM_BYTEENABLE_WIDTH, 8}, {&A_EXTMEM_BURSTCOUNT_WIDTH, -3}},
         {{true, &A_EXTMEM_PORT_WRITE, 1},
          {false, &A_EXTMEM_WIRE_READY, 1},
          {true, &A_EXTMEM_PORT_DATA, 64},
          {false, &A_EXTMEM_WIRE_DATA, -1},
          {false, &A_EXTMEM_WIRE_VALID, -1},
          {true, &A_EXTMEM_PORT_BYTEENABLE, 8},
          {true, &A_EXTMEM_PORT_BURSTCOUNT, -1},
          {true, &A_EXTMEM_PORT_ADDRESS, -1}}},
        {"write, no byte enables", true, {{&A_EXTMEM_BYTEENABLE_WIDTH, 0}}, {{true, &A_EXTMEM_PORT_BYTEENABLE, -1}}},
    };
    const internal::ExtMemReadTypeHandler read;
    const internal::ExtMemWriteTypeHandler write;
    for (const Case& c : cases) {
        // New for every case, so that no type or conflict is carried over from the one before. The
        // two handlers are shared by all cases.
        TypingAPI api;
        // Only the listed settings exist for the handler; the others are absent rather than 0.
        for (const auto& w : c.widths) api.params[w.first->get(ctx)] = num(w.second);
        (c.write ? static_cast<const TypeInferHandler2&>(write) : read).inferStatic(api);
        for (const auto& e : c.expected) {
            const PureValueRef k = std::get<1>(e)->get(ctx);
            // A negative width is the table's mark for "no type", which the typing API prints as
            // "-".
            const std::string expected = std::get<2>(e) < 0 ? "-" : text(ufixed(std::get<2>(e)));
            EXPECT_EQ(std::get<0>(e) ? api.input(k) : api.output(k), expected) << c.label << " " << text(k);
        }
        EXPECT_EQ(api.conflicts, 0) << c.label;
    }
}

TEST_F(ExtMem, ExternalMemoriesSurviveEveryDeadBlockPass) {
    const internal::ExtMemDeadBlockHandler handler;
    // The block has no feeds and no consumers, which makes it a plain candidate for removal. The
    // handler must keep it whatever the second argument is.
    const Block* mem = extMem(*top, false, 8, 8, 0);
    EXPECT_TRUE(handler.isImmortal(*mem));
    EXPECT_TRUE(handler.isImmortal(*mem, false));
    EXPECT_TRUE(handler.isImmortal(*mem, true));
}

TEST_F(ExtMem, ABlockInTheTopModelBecomesAMasterInterfaceThere) {
    // Word addresses of 10 bits, data of 32 bits and no burst count. The widths checked below
    // follow from these numbers.
    Block* mem = extMem(*top, false, 10, 32, 0);
    connectRequests(*top, *mem, {"address", "read"}, {"data", "valid", "ready"});
    exportInterfaces();
    EXPECT_EQ(messages(), std::vector<std::string>{});

    // The memory block is converted in place: the same object is now an instance of the access
    // structure, whose name joins the interface and the parent model.
    EXPECT_EQ(typeOf(*mem), "modelBlock");
    Model* structure = nodeParamToNode<Model>((*mem)[A_MODEL_NODE.get(ctx)]);
    ASSERT_TRUE(structure);
    EXPECT_EQ(text(structure->getName()), "(ddr top)");
    // The mark goes to the model that holds the memory and not to the structure. With a memory one
    // level down, it is the inner model that carries it and not the top.
    EXPECT_EQ(param(*top, A_MODEL_TO_BE_FLATTENED), "true");
    EXPECT_EQ(param(*structure, A_MODEL_TO_BE_FLATTENED), "-");
    EXPECT_EQ(param(*structure, A_CORRIDOR_MM_SLAVE_INTERFACE_NAME), "csr") << "the parent's settings are copied";
    // The bus counts bytes: 32 data bits are 4 bytes, which adds 2 address bits to the 10 of the
    // word address.
    EXPECT_EQ(param(*mem, A_CORRIDOR_MM_ADDRESS_WIDTH), "12");
    // Pins the full set of parts for a read without bursts. There is no part for a burst count,
    // for write data or for byte enables.
    EXPECT_EQ(childNames(*structure),
              (std::vector<std::string>{"address_join", "address_mux", "address_reg", "gnd", "inputs", "outputs",
                                        "read_mux", "read_reg", "ready_nand", "type_address", "type_data", "type_read",
                                        "type_ready", "type_valid"}));
    // The 2 bits that widen the word address to a byte address.
    EXPECT_EQ(param(*structure->getBlock(str("gnd")), A_CONST_TYPE), text(ufixed(2)));
    EXPECT_EQ(param(*structure->getBlock(str("type_address")), A_TYPE_PIN_TYPE), text(ufixed(10)));
    EXPECT_EQ(feed(*structure->getBlock(str("type_address")), num(1)), "address_mux.primWireOut");

    // The interface is split in two: "ddr_In" brings the slave's answers into the model, "ddr_Out"
    // takes the requests out.
    const Block* in = top->getBlock(str("ddr_In"));
    const Block* out = top->getBlock(str("ddr_Out"));
    ASSERT_TRUE(in && out);
    EXPECT_EQ(typeOf(*in), "corridorMMMasterInBlock");
    EXPECT_EQ(param(*in, A_BUS_ATBS_ENABLED), "true");
    EXPECT_EQ(param(*out, A_BUS_ATBS_ENABLED), "false");
    EXPECT_EQ(param(*out, A_CORRIDOR_MM_ADDRESS_WIDTH), "12");
    // With a burst width of 0 the setting is left out altogether and not written as 0.
    EXPECT_EQ(param(*out, A_CORRIDOR_MM_BURSTCOUNT_WIDTH), "-");
    const Block* outputs = top->getOutputBlock();
    ASSERT_TRUE(outputs);
    EXPECT_EQ(feed(*outputs, p(A_CORRIDOR_MM_ADDRESS)), "ddr_Out." + text(p(A_CORRIDOR_MM_ADDRESS)));
    EXPECT_EQ(feed(*outputs, p(A_CORRIDOR_MM_READ)), "ddr_Out." + text(p(A_CORRIDOR_MM_READ)));
    // An answer runs from the input boundary through "ddr_In" to the memory block; a request runs
    // the other way, through "ddr_Out" to the output boundary.
    EXPECT_EQ(feed(*in, p(A_CORRIDOR_MM_READDATA)), "in." + text(p(A_CORRIDOR_MM_READDATA)));
    EXPECT_EQ(feed(*mem, p(A_CORRIDOR_MM_WAITREQUEST)), "ddr_In." + text(p(A_CORRIDOR_MM_WAITREQUEST)));
    // Address and read, and nothing else: no burst count is exported at width 0.
    EXPECT_EQ(outputs->port_size(), 2u);
}

// top -> sub -> mem, with the top model listed first or last.
TEST_F(ExtMem, TheInterfaceReachesTheTopWhateverTheModelOrder) {
    // "a_top" sorts before "m_sub" and "z_top" after it, so an export that relied on visiting the
    // inner model first would fail in one of the two rounds.
    for (const std::string topName : {"a_top", "z_top"}) {
        SCOPED_TRACE(topName);
        delete design;
        design = new Design(ctx);
        top = busModel(topName);
        Model* sub = busModel("m_sub");
        addModelRef(*top, "ref", *sub);
        Block* mem = extMem(*sub, true, 8, 16, 4, 0);
        connectRequests(*sub, *mem, {"address", "write", "data", "burstcount"}, {"ready"});
        exportInterfaces();
        EXPECT_EQ(messages(), std::vector<std::string>{});
        // Each level needs the whole interface at its own boundary, as the inner model can only
        // reach the outside through the top one.
        for (Model* model : {sub, top}) {
            const Block* outputs = model->getOutputBlock();
            ASSERT_TRUE(outputs) << text(model->getName());
            for (const StaticString* role :
                 {&A_CORRIDOR_MM_ADDRESS, &A_CORRIDOR_MM_BURSTCOUNT, &A_CORRIDOR_MM_WRITE, &A_CORRIDOR_MM_WRITEDATA})
                EXPECT_TRUE(outputs->getPort(p(*role))) << text(model->getName()) << " " << role->getString();
            // No byte enables at a width of 0.
            EXPECT_FALSE(outputs->getPort(p(A_CORRIDOR_MM_BYTEENABLE)));
            EXPECT_TRUE(model->getInputBlock()->getWire(p(A_CORRIDOR_MM_WAITREQUEST))) << text(model->getName());
            EXPECT_TRUE(model->getBlock(str("ddr_In"))) << text(model->getName());
        }
        // At the top the requests come from the block "ref" that instantiates the inner model, not
        // from an access structure.
        EXPECT_EQ(feed(*top->getBlock(str("ddr_Out")), p(A_CORRIDOR_MM_WRITE)), "ref." + text(p(A_CORRIDOR_MM_WRITE)));
        EXPECT_EQ(param(*top->getBlock(str("ddr_Out")), A_CORRIDOR_MM_BURSTCOUNT_WIDTH), "4");
        EXPECT_EQ(param(*top, A_MODEL_TO_BE_FLATTENED), "-");
        EXPECT_EQ(param(*sub, A_MODEL_TO_BE_FLATTENED), "true");
    }
}

TEST_F(ExtMem, AMemoryInAModelInstantiatedTwiceIsReported) {
    Model* shared = busModel("shared");
    Model* below = busModel("below");
    addModelRef(*top, "r1", *shared);
    addModelRef(*top, "r2", *shared);
    // "below" is referenced only once, but inside a model that itself exists twice. Its memory is
    // therefore reported as well, which makes two messages.
    addModelRef(*shared, "rb", *below);
    extMem(*shared, false, 8, 8, 0);
    extMem(*below, false, 8, 8, 0, 0, "ddr2", "mem2");
    exportInterfaces();
    EXPECT_EQ(messages(), (std::vector<std::string>{"EXTMEM_IN_REUSED_MODEL", "EXTMEM_IN_REUSED_MODEL"}));
    // A reported memory keeps its type, and no master block appears in the top model.
    EXPECT_EQ(typeOf(*shared->getBlock(str("mem"))), "extMemReadBlock");
    EXPECT_FALSE(top->getBlock(str("ddr_In")));
}

TEST_F(ExtMem, EachMemoryGetsItsOwnStructureAndMasters) {
    extMem(*top, false, 8, 8, 0, 0, "ra", "a");
    extMem(*top, true, 8, 8, 0, 1, "wb", "b");
    // Already set up: left alone.
    extMem(*top, false, 8, 8, 0, 0, "done", "c")->setParam(A_CORRIDOR_MM_INTERFACE_NAME.get(ctx), str("done"));
    exportInterfaces();
    // The interface name is part of the structure's name, which keeps two memories of one model
    // apart.
    EXPECT_TRUE(design->getModel(type("(ra top)")));
    EXPECT_TRUE(design->getModel(type("(wb top)")));
    EXPECT_FALSE(design->getModel(type("(done top)")));
    for (const std::string name : {"ra_In", "ra_Out", "wb_In", "wb_Out"}) EXPECT_TRUE(top->getBlock(str(name))) << name;
    // The byte-enable width of 1 is enough to export the signal, in contrast to the width of 0
    // used elsewhere.
    EXPECT_TRUE(top->getOutputBlock()->getPort(p(A_CORRIDOR_MM_BYTEENABLE, "wb")));
}

TEST_F(ExtMem, TheByteAddressWidensTheWordAddress) {
    // Data width -> bits of the byte address within a word.
    const std::vector<std::pair<int, int>> rows = {{8, 0},  {12, 0}, {16, 1}, {24, 2},
                                                   {32, 2}, {40, 3}, {64, 3}, {128, 4}};
    // The table counts whole bytes and rounds the number of bits up. 12 bits hold one whole byte
    // and add nothing; 24 bits hold 3 bytes and need 2 bits; 40 bits hold 5 bytes and need 3.
    for (const auto& row : rows) {
        delete design;
        design = new Design(ctx);
        top = busModel("top");
        Block* mem = extMem(*top, false, 10, row.first, 0);
        exportInterfaces();
        EXPECT_EQ(param(*mem, A_CORRIDOR_MM_ADDRESS_WIDTH), std::to_string(10 + row.second)) << row.first;
        Model* structure = nodeParamToNode<Model>((*mem)[A_MODEL_NODE.get(ctx)]);
        ASSERT_TRUE(structure);
        // With no bits to add there is nothing to join, and the block is left out.
        EXPECT_EQ(structure->getBlock(str("address_join")) != nullptr, row.second > 0) << row.first;
    }
}

TEST_F(ExtMem, MissingSettingsAreRestrictions) {
    struct Case {
        std::function<void(Block&)> spoil;
        bool write;
        // The text of the condition that failed. It contains variable names from the code under
        // test, so renaming one there means changing this table too.
        std::string condition;
    };
    // A setting can be wrong in more ways than by being absent: the data width of 0 is present but
    // too small, and the interface name given as a number is rejected like a missing one.
    const std::vector<Case> cases = {
        {[&](Block& b) { b.setParam(A_EXTMEM_ADDR_WIDTH.get(ctx), ValueRefBase<Value>()); }, false,
         "addrWidthV.valid()"},
        {[&](Block& b) { b.setParam(A_EXTMEM_DATA_WIDTH.get(ctx), num(0)); }, false, "dataWidth > 0"},
        {[&](Block& b) { b.setParam(A_EXTMEM_NAME.get(ctx), num(1)); }, false, "ifcNameV.valid()"},
        {[&](Block& b) { b.setParam(A_EXTMEM_BYTEENABLE_WIDTH.get(ctx), ValueRefBase<Value>()); }, true,
         "byteEnableWidthV.valid()"},
        // A burst-count input without a burst-count width has no boundary.
        {[&](Block& b) { b.setParam(str("burstcount"), wireOf(b, "ready")); }, false, "0 != inWire"},
    };
    for (const Case& c : cases) {
        delete design;
        design = new Design(ctx);
        top = busModel("top");
        // The block gets no requests or consumer here, as the settings alone must stop the export.
        // Only the last case connects a port, to the block's own ready wire.
        c.spoil(*extMem(*top, c.write, 8, 8, 0));
        EXPECT_EQ(failedCheck([&] { exportInterfaces(); }), c.condition);
    }
}

// The structure registers each request, holds it while the slave waits,
// and says ready when it takes a new one.
TEST_F(ExtMem, TheStructureHoldsRequestsWhileTheSlaveWaits) {
    Block* mem = extMem(*top, false, 10, 32, 0);
    connectRequests(*top, *mem, {"address", "read"}, {"data", "valid", "ready"});
    exportInterfaces();
    PassScheduler scheduler;
    scheduler.requirePass(ModelTreePass::sName);
    PassResults results = scheduler.apply(*design);
    test::BusView view(*top, static_cast<ModelTreePass&>(results.getPass(ModelTreePass::sName)));
    // Sets the inputs for the current cycle without advancing the clock. What is read before the
    // next clock() shows the combinational answer to these inputs, on top of the registers from
    // the cycle before.
    const auto request = [&](int address, int read, int wait) {
        view.drive(str("address"), address);
        view.drive(str("read"), read);
        view.drive(p(A_CORRIDOR_MM_WAITREQUEST), wait);
    };
    const auto busAddress = [&] { return view.output(p(A_CORRIDOR_MM_ADDRESS)); };
    const auto busRead = [&] { return view.output(p(A_CORRIDOR_MM_READ)); };
    // Taken from the memory block, which is a model block by now but still has the wires its
    // consumers use.
    const auto ready = [&] { return view.value(*mem->getWire(str("ready"))); };

    // The slave isn't waiting, so the request for word 5 is accepted at once. It reaches the bus
    // after the clock, as byte address 5 * 4 = 20.
    request(5, 1, 0);
    EXPECT_EQ(ready(), 1);
    view.clock();
    EXPECT_EQ(busAddress(), 20) << "the byte address of word 5";
    EXPECT_EQ(busRead(), 1);
    // A second request arrives while the slave waits with the first one still registered. Ready
    // drops, and the clock must leave word 5 on the bus.
    request(6, 1, 1);
    EXPECT_EQ(ready(), 0) << "waiting with a request registered";
    view.clock();
    EXPECT_EQ(busAddress(), 20) << "held";
    // Once the wait ends, ready rises in the same cycle. The request for word 6 is taken at the
    // next clock and shows as 6 * 4 = 24.
    request(6, 1, 0);
    EXPECT_EQ(ready(), 1);
    view.clock();
    EXPECT_EQ(busAddress(), 24);
    // A cycle without a request is registered too, which takes the read signal off the bus and
    // frees the register for the next check.
    request(7, 0, 0);
    view.clock();
    EXPECT_EQ(busRead(), 0);
    // Ready is 0 only when the slave waits and a read is registered. After the idle cycle nothing
    // is registered, so a request can be taken although the slave waits.
    request(8, 1, 1);
    EXPECT_EQ(ready(), 1) << "waiting without a request registered";

    // Data and valid pass straight through: they are read back right after being driven, with no
    // clock in between.
    view.drive(p(A_CORRIDOR_MM_READDATA), 77);
    view.drive(p(A_CORRIDOR_MM_READDATAVALID), 1);
    EXPECT_EQ(view.value(*mem->getWire(str("data"))), 77);
    EXPECT_EQ(view.value(*mem->getWire(str("valid"))), 1);
}

}  // namespace
}  // namespace fsdk
