// The shared memory's decomposition: the decoding it builds, the dual-port
// memory's depths, widths, types and initial words, and the blocks it
// refuses.
#include <cstring>

#include <testsupport/kitchecks.h>

#include "bustesting.h"
#include "fsdk/busmodelsetuppass.h"
#include "fsdk/buswiringpass.h"

namespace fsdk {
namespace {

using testsupport::failedCheck;

class SharedMemory : public test::BusTest {
protected:
    SharedMemory() { setWidths(*top, 16, 32); }

    // A memory of the top model, wired to the bus.
    Block* wiredMemory(const std::string& mode, int size, const PureValueRef& wordType) {
        Block* mem = sharedMemory(*top, "m", mode, size, wordType);
        run({BusModelSetupPass::sName, BusWiringPass::sName});
        return mem;
    }
    Block* part(const std::string& name) const { return block("(m " + name + ")"); }
    std::string memParam(const StaticString& key) const { return param(*part("mem"), key); }
};

TEST_F(SharedMemory, AContiguousMemoryDecodesItsRangeBelowTheBase) {
    Block* mem = wiredMemory("busAccessRead", 4, ufixed(32));
    mem->setParam(A_BUS_BASE_ADDR.get(ctx), num(16));
    const std::size_t pins = mem->port_size() + mem->size();
    decomposeBusBlocks();
    EXPECT_EQ(messages(), std::vector<std::string>{});
    EXPECT_FALSE(block("m"));

    EXPECT_EQ(param(*part("baseAddr"), A_CONST_VALUE), "16");
    EXPECT_EQ(param(*part("baseAddr"), A_CONST_TYPE), text(ufixed(6)));
    EXPECT_EQ(feed(*part("addrOffset"), num(0)), "(m bus_unsched_in).0");
    EXPECT_EQ(feed(*part("addrOffset"), num(1)), "(m baseAddr).primWireOut");
    EXPECT_EQ(param(*part("mapLen"), A_CONST_VALUE), "4");
    EXPECT_EQ(param(*part("mapLen"), A_CONST_TYPE), text(ufixed(4)));
    EXPECT_EQ(feed(*part("reAnd"), num(0)), "(m addrGE0AndLtLen).primWireOut");
    EXPECT_FALSE(part("weAnd"));
    EXPECT_FALSE(part("flipXor"));
    // The read-data-valid consumer now reads the gated in-range signal.
    EXPECT_EQ(feed(*block("(m bus_unsched_out)"), num(1)), "(m reAnd).primWireOut");

    EXPECT_EQ(memParam(A_DUAL_MEM_WRITE_DEPTH), "4");
    EXPECT_EQ(memParam(A_DUAL_MEM_READ_DEPTH), "4");
    EXPECT_EQ(memParam(A_DUAL_MEM_PHYSICAL_WIDTH1), "-");
    EXPECT_EQ(feed(*part("mem"), A_DUAL_MEM_PORT_ADDR2.get(ctx)), "(m addrOffset).primWireOut");
    EXPECT_EQ(feed(*part("mem"), A_DUAL_MEM_PORT_WRITE2_EN.get(ctx)), "-");
    EXPECT_EQ(feed(*part("mem"), A_DUAL_MEM_PORT_ADDR1.get(ctx)), "m_a.primWireOut");
    EXPECT_EQ(feed(*block("m_pin"), num(0)), "(m mem).dualMemWireData1");
    EXPECT_EQ(blocksOf(*top, A_TYPE_PIN_BLOCK).size(), pins + 1);
    EXPECT_TRUE(block("type_sharedMemPortAddr"));
    EXPECT_EQ(param(*block("type_sharedMemWireData"), A_TYPE_PIN_TYPE), text(ufixed(32)));
}

TEST_F(SharedMemory, WordsAndBusWordsSetDepthsWidthsAndTypes) {
    struct Case {
        std::string label;
        std::string mode;
        int wordWidth;
        std::string endian;
        std::string writeDepth, readDepth, width1, width2;
        std::string mapLen;
        bool flip;
        // The bus-side data type: the memory's own or the bus's.
        bool ownTypeOnBus;
    };
    const std::vector<Case> cases = {
        {"R=2 read-write", "busAccessReadWrite", 48, "synthBusEndianLittle", "6", "3", "32", "64", "6", false, false},
        {"R=2 big-endian", "busAccessReadWrite", 48, "synthBusEndianBig", "6", "3", "32", "64", "6", true, false},
        {"R=2 read-only", "busAccessRead", 64, "synthBusEndianLittle", "3", "6", "64", "32", "6", false, false},
        {"R=1 narrower", "busAccessReadWrite", 16, "synthBusEndianBig", "3", "3", "-", "-", "3", false, true},
        {"R=1 equal", "busAccessWrite", 32, "synthBusEndianBig", "3", "3", "-", "-", "3", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        delete design;
        design = new Design(ctx);
        top = busModel("top");
        top->setParam(A_SYNTH_BUS_ENDIAN_MODE.get(ctx), str(c.endian));
        const PureValueRef wordType = ufixed(c.wordWidth);
        wiredMemory(c.mode, 3, wordType);
        decomposeBusBlocks();
        ASSERT_EQ(messages(), std::vector<std::string>{});
        EXPECT_EQ(memParam(A_DUAL_MEM_WRITE_DEPTH), c.writeDepth);
        EXPECT_EQ(memParam(A_DUAL_MEM_READ_DEPTH), c.readDepth);
        EXPECT_EQ(memParam(A_DUAL_MEM_PHYSICAL_WIDTH1), c.width1);
        EXPECT_EQ(memParam(A_DUAL_MEM_PHYSICAL_WIDTH2), c.width2);
        EXPECT_EQ(param(*part("mapLen"), A_CONST_VALUE), c.mapLen);
        EXPECT_EQ(part("flipXor") != nullptr, c.flip);
        EXPECT_EQ(part("one") != nullptr, c.flip);
        const bool readOnly = c.mode == "busAccessRead";
        const StaticString& busSide = readOnly ? A_DUAL_MEM_TYPE_DATA2 : A_DUAL_MEM_TYPE_DATA1;
        const StaticString& dataSide = readOnly ? A_DUAL_MEM_TYPE_DATA1 : A_DUAL_MEM_TYPE_DATA2;
        EXPECT_EQ(memParam(dataSide), text(wordType));
        if (c.mode != "busAccessWrite") {
            EXPECT_EQ(memParam(busSide), text(c.ownTypeOnBus ? wordType : ufixed(32)));
        }
        // The bus writes through port 1 when it writes at all.
        EXPECT_EQ(part("weAnd") != nullptr, c.mode != "busAccessRead");
        if (c.mode != "busAccessRead") {
            EXPECT_EQ(feed(*part("mem"), A_DUAL_MEM_PORT_WRITE1_EN.get(ctx)), "(m weAnd).primWireOut");
            EXPECT_EQ(feed(*part("mem"), A_DUAL_MEM_PORT_WRITE2_EN.get(ctx)), "m_we.primWireOut");
        }
    }
}

// The lower bus address of a word selects its upper half (bus word 2j + 1)
// whatever the bus's endianness.
TEST_F(SharedMemory, TheAddressMapPutsTheUpperHalfAtTheLowerAddress) {
    struct Case {
        std::string endian;
        int wordWidth;
        std::string addresses, words;
    };
    const std::vector<Case> cases = {
        {"synthBusEndianLittle", 64, "(101 100 201 200)", "(0 1 2 3)"},
        {"synthBusEndianBig", 64, "(101 100 201 200)", "(0 1 2 3)"},
        {"synthBusEndianBig", 32, "(100 200)", "(0 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endian + " " + std::to_string(c.wordWidth));
        delete design;
        design = new Design(ctx);
        top = busModel("top");
        top->setParam(A_SYNTH_BUS_ENDIAN_MODE.get(ctx), str(c.endian));
        Block* mem = wiredMemory("busAccessRead", 2, ufixed(c.wordWidth));
        mem->setParam(A_SHARED_MEM_ADDR_MAP.get(ctx), tupleOf({100, 200}));
        decomposeBusBlocks();
        ASSERT_EQ(messages(), std::vector<std::string>{});
        EXPECT_EQ(param(*part("lookup"), A_LUT_ADDRESSES), c.addresses);
        EXPECT_EQ(param(*part("lookup"), A_LUT_DATA), c.words);
        // A bus that cannot write gets a constant 0 hit enable.
        EXPECT_EQ(feed(*part("lookup"), A_LUT_PORT_HIT_EN.get(ctx)), "(m gnd).primWireOut");
        EXPECT_EQ(feed(*part("reAnd"), num(0)), "(m lookup).lutPureHit");
        EXPECT_FALSE(part("addrOffset"));
    }
}

TEST_F(SharedMemory, InitialWordsAreBitImagesOfTheirValues) {
    const auto singleBits = [](float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        return std::to_string(bits);
    };
    const auto doubleBits = [](double d) {
        std::int64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return std::to_string(bits);
    };
    struct Case {
        std::string label;
        std::string mode;
        std::string wordType;
        int busWidth;
        double value;
        std::string contents;
    };
    const std::vector<Case> cases = {
        {"fixed -1 split in halves", "busAccessRead", "(typeSFixed 64 0)", 32, -1, "(4294967295 4294967295)"},
        {"wide words split exactly", "busAccessRead", "(typeSFixed 128 0)", 64, -1,
         "(18446744073709551615 18446744073709551615)"},
        {"fixed with fraction bits", "busAccessReadWrite", "(typeSFixed 8 8)", 32, -1.5, "(-0x1.8p+0)"},
        {"single", "busAccessRead", "(typeSFloatIEEE 23 8)", 32, 1.5, "(" + singleBits(1.5f) + ")"},
        {"double", "busAccessReadWrite", "(typeSFloatIEEE 52 11)", 32, -0.375, "(" + doubleBits(-0.375) + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        delete design;
        design = new Design(ctx);
        top = busModel("top");
        setWidths(*top, 16, c.busWidth);
        Block* mem = wiredMemory(c.mode, 0, type(c.wordType));
        mem->setParam(A_SHARED_MEM_SIZE.get(ctx), ValueRefBase<Value>());
        mem->setParam(A_SHARED_MEM_INITIAL_DATA.get(ctx), PureTupleValue::get(NumberValue::get(c.value, ctx), ctx));
        decomposeBusBlocks();
        ASSERT_EQ(messages(), std::vector<std::string>{});
        // Compared as values: wide numbers print in hexadecimal.
        EXPECT_EQ(memParam(A_DUAL_MEM_DATA), text(type(c.contents)));
    }

    delete design;
    design = new Design(ctx);
    top = busModel("top");
    Block* mem = wiredMemory("busAccessRead", 1, type("(typeSFloatIEEE 10 5)"));
    mem->setParam(A_SHARED_MEM_INITIAL_DATA.get(ctx), type("(1)"));
    EXPECT_EQ(failedCheck([&] { decomposeBusBlocks(); }), "width == 64");
}

TEST_F(SharedMemory, AMemoryWordMoreThanTwiceTheBusIsARestriction) {
    Block* mem = wiredMemory("busAccessReadWrite", 2, ufixed(80));
    EXPECT_EQ(failedCheck([&] { decomposeBusBlocks(); }), "ratio == 1 || ratio == 2");
    EXPECT_EQ(block("m"), mem);
    EXPECT_FALSE(part("mem"));
}

TEST_F(SharedMemory, WhatTheReplacementNeedsIsReportedAndTheBlockStays) {
    struct Case {
        std::string label;
        std::string mode;
        std::function<void(Block&)> spoil;
        std::string message;
        std::string param;  // "key=value" of the report
    };
    const auto remove = [&](const PureValueRef& k) { return [=](Block& b) { b.setParam(k, ValueRefBase<Value>()); }; };
    const auto dropWire = [&](const PureValueRef& name) { return [=](Block& b) { delete b.getWire(name); }; };
    const std::vector<Case> cases = {
        {"no bus data width", "busAccessRead",
         [&](Block&) { top->setParam(A_SYNTH_BUS_DATA_WIDTH.get(ctx), ValueRefBase<Value>()); },
         "SHARED_MEM_INVALID_BUS_DATA_WIDTH", "width=*INVALID*"},
        {"zero bus data width", "busAccessRead",
         [&](Block&) { top->setParam(A_SYNTH_BUS_DATA_WIDTH.get(ctx), num(0)); }, "SHARED_MEM_INVALID_BUS_DATA_WIDTH",
         "width=0"},
        {"map of the wrong length", "busAccessRead",
         [&](Block& b) {
             b.setParam(A_SHARED_MEM_ADDR_MAP.get(ctx), tupleOf({1, 2, 3}));
         },
         "SHARED_MEM_INVALID_ADDR_MAP", "mapLength=3"},
        // The map is held against the size as given, not the length of the
        // initial data.
        {"map without a size", "busAccessRead",
         [&](Block& b) {
             b.setParam(A_SHARED_MEM_SIZE.get(ctx), ValueRefBase<Value>());
             b.setParam(A_SHARED_MEM_INITIAL_DATA.get(ctx), tupleOf({1, 2, 3, 4}));
             b.setParam(A_SHARED_MEM_ADDR_MAP.get(ctx), tupleOf({1, 2, 3, 4}));
         },
         "SHARED_MEM_INVALID_ADDR_MAP", "size=0"},
        {"no size", "busAccessRead", remove(A_SHARED_MEM_SIZE.get(ctx)), "SHARED_MEM_INVALID_SIZE", "size=*INVALID*"},
        {"short initial data", "busAccessRead",
         [&](Block& b) {
             b.setParam(A_SHARED_MEM_INITIAL_DATA.get(ctx), tupleOf({1, 2, 3}));
         },
         "SHARED_MEM_INVALID_INITIAL_DATA", "index=3"},
        {"initial data not a number", "busAccessRead",
         [&](Block& b) { b.setParam(A_SHARED_MEM_INITIAL_DATA.get(ctx), type("(1 x 3 4)")); },
         "SHARED_MEM_INVALID_INITIAL_DATA", "index=1"},
        {"no datapath address", "busAccessRead", remove(A_SHARED_MEM_PORT_ADDR.get(ctx)),
         "SHARED_MEM_UNCONNECTED_INPUT", "port=sharedMemPortAddr"},
        {"no bus address", "busAccessRead", remove(key(A_CORRIDOR_MM_ADDRESS)), "SHARED_MEM_UNCONNECTED_INPUT",
         "port=(address csr)"},
        {"write enable without data", "busAccessRead", remove(A_SHARED_MEM_PORT_DATA.get(ctx)),
         "SHARED_MEM_UNCONNECTED_INPUT", "port=sharedMemPortData"},
        {"no bus write data", "busAccessWrite", remove(key(A_CORRIDOR_MM_WRITEDATA)), "SHARED_MEM_UNCONNECTED_INPUT",
         "port=(writedata csr)"},
        {"no read strobe", "busAccessRead", remove(key(A_CORRIDOR_MM_READ)), "SHARED_MEM_UNCONNECTED_INPUT",
         "port=(read csr)"},
        {"no data wire", "busAccessRead", dropWire(A_SHARED_MEM_WIRE_DATA.get(ctx)), "SHARED_MEM_MISSING_OUTPUT",
         "wire=sharedMemWireData"},
        {"no read-data-valid", "busAccessReadWrite", dropWire(key(A_CORRIDOR_MM_READDATAVALID)),
         "SHARED_MEM_MISSING_OUTPUT", "wire=(readdatavalid csr)"},
        {"read-only without read data", "busAccessRead", dropWire(key(A_CORRIDOR_MM_READDATA)),
         "SHARED_MEM_MISSING_OUTPUT", "wire=(readdata csr)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        delete design;
        design = new Design(ctx);
        top = busModel("top");
        Block* mem = wiredMemory(c.mode, 4, ufixed(32));
        c.spoil(*mem);
        const std::vector<std::string> before = childNames(*top);
        log.entries.clear();
        decomposeBusBlocks();
        EXPECT_EQ(childNames(*top), before);
        ASSERT_FALSE(log.entries.empty());
        const testsupport::KitLog::Entry& entry = log.entries.back();
        EXPECT_EQ(entry.message, c.message);
        EXPECT_EQ(entry.params.at("block"), mem->value()->toString());
        const std::string k = c.param.substr(0, c.param.find('='));
        EXPECT_EQ(entry.params.at(k), c.param.substr(c.param.find('=') + 1));
    }
}

TEST_F(SharedMemory, AMemoryTheBusOnlyWritesNeedsNoReadSide) {
    Block* mem = wiredMemory("busAccessWrite", 2, ufixed(32));
    EXPECT_FALSE(mem->getWire(key(A_CORRIDOR_MM_READDATA)));
    decomposeBusBlocks();
    EXPECT_EQ(messages(), std::vector<std::string>{});
    EXPECT_FALSE(part("reAnd"));
    EXPECT_EQ(feed(*part("mem"), A_DUAL_MEM_PORT_DATA1.get(ctx)), "(m bus_unsched_in).1");
    EXPECT_EQ(memParam(A_DUAL_MEM_TYPE_DATA1), "-");
}

}  // namespace
}  // namespace fsdk
