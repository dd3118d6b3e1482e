// The bus blocks' handlers: their type rules, their liveness, the
// bus-signals block's wiring and their registration in every Context.
#include <typeinfo>

#include "bustesting.h"
#include "fsdk/extmemblocks.h"
#include "typingapi.h"

namespace fsdk {
namespace {

using test::addBlock;
using test::TypingAPI;
using test::wireOf;

// Typing and liveness rules are checked by calling a handler directly, without running a pass. A
// typing test fills a TypingAPI object with parameters and fed types, calls the inference steps in
// order and reads the recorded types back as text, where "-" means no type. The wiring test
// instead builds blocks in the fixture's top model, decomposes them and compares what feeds the
// consumers. The registration test asks the Context's block classes for their handlers. A
// TypingAPI object keeps its state from step to step, so a check that needs a clean start makes a
// new one.
class BusBlocks : public test::BusTest {
protected:
    // An access object of a block on interface "csr".
    TypingAPI api(bool addrWidth = true, bool dataWidth = true) const {
        TypingAPI a;
        a.params[A_CORRIDOR_MM_SLAVE_INTERFACE_NAME.get(ctx)] = str("csr");
        // The two widths differ on purpose: a handler that mixed up address and data would show
        // u(16) where u(32) is expected. Leaving a width out is how a test asks what a handler
        // does without it.
        if (addrWidth) a.modelParams[A_SYNTH_BUS_ADDR_WIDTH.get(ctx)] = num(16);
        if (dataWidth) a.modelParams[A_SYNTH_BUS_DATA_WIDTH.get(ctx)] = num(32);
        return a;
    }
    std::string u(int width) const { return text(ufixed(width)); }
};

TEST_F(BusBlocks, BusBoundaryBlocksTypeTheSignalsTheyCarry) {
    // A case fills either "in" or "out", and that choice also picks the handler. The two flags say
    // which model widths the access object gets.
    struct Case {
        std::string label;
        bool addrWidth, dataWidth;
        std::vector<std::pair<const StaticString*, std::string>> in, out;
    };
    // The two directions have different needs. Bus in wants both widths: without the address width
    // even the write data stays "-", although its own width is known. Bus out wants the data width
    // alone: without the address width it still types read data as u(32), but without the data
    // width even the one-bit wait request stays "-".
    const std::vector<Case> cases = {
        {"bus in, both widths",
         true,
         true,
         {{&A_CORRIDOR_MM_WRITEDATA, u(32)},
          {&A_CORRIDOR_MM_ADDRESS, u(16)},
          {&A_CORRIDOR_MM_WRITE, u(1)},
          {&A_CORRIDOR_MM_READ, u(1)}},
         {}},
        {"bus in, no address width", false, true, {{&A_CORRIDOR_MM_WRITEDATA, "-"}, {&A_CORRIDOR_MM_ADDRESS, "-"}}, {}},
        {"bus out, no address width",
         false,
         true,
         {},
         {{&A_CORRIDOR_MM_READDATA, u(32)}, {&A_CORRIDOR_MM_READDATAVALID, u(1)}, {&A_CORRIDOR_MM_WAITREQUEST, u(1)}}},
        {"bus out, no data width",
         true,
         false,
         {},
         {{&A_CORRIDOR_MM_READDATA, "-"}, {&A_CORRIDOR_MM_WAITREQUEST, "-"}}},
    };
    const internal::BusInTypeHandler busIn;
    const internal::BusOutTypeHandler busOut;
    for (const Case& c : cases) {
        // An empty "out" list selects the bus-in handler, anything else the bus-out handler. The
        // cast gives both arms of the conditional a common base type.
        TypingAPI a = api(c.addrWidth, c.dataWidth);
        (c.out.empty() ? static_cast<const TypeInferHandler2&>(busIn) : busOut).inferStatic(a);
        // The list that the case left empty adds no checks, so one loop serves both directions.
        for (const auto& signals : {c.in, c.out})
            for (const auto& s : signals) {
                // Port and wire alike.
                EXPECT_EQ(a.input(key(*s.first)), s.second) << c.label << " " << s.first->getString();
                EXPECT_EQ(a.output(key(*s.first)), s.second) << c.label << " " << s.first->getString();
            }
    }
}

TEST_F(BusBlocks, RegistersAndSharedMemoriesTypeTheirDatapath) {
    const PureValueRef complex = type("(typeComplex (typeSFixed 8 0))");
    const PureValueRef floating = type("(typeSFloatIEEE 23 8)");
    const PureValueRef s8 = type("(typeSFixed 8 0)");
    {
        const internal::RegisterTypeHandler handler;
        // One object goes through the static, forward and backward steps, so each check sees what
        // the earlier steps left behind. With no output type parameter, the wire data is still "-"
        // after the static step.
        TypingAPI a = api();
        handler.inferStatic(a);
        EXPECT_EQ(a.input(A_REGISTER_PORT_WRITE_ENABLE.get(ctx)), u(1));
        EXPECT_EQ(a.output(A_REGISTER_WIRE_DATA.get(ctx)), "-");
        // The interface signals come from the base rule.
        EXPECT_EQ(a.input(key(A_CORRIDOR_MM_ADDRESS)), u(16));
        EXPECT_EQ(a.output(key(A_CORRIDOR_MM_READDATA)), u(32));
        // The fed type has to be in place before the forward step, which copies it to the data
        // port.
        a.feeding[A_REGISTER_PORT_DATA.get(ctx)] = complex;
        handler.inferForward(a);
        EXPECT_EQ(a.input(A_REGISTER_PORT_DATA.get(ctx)), text(complex)) << "read, never narrowed to a real type";
        // The output type is entered by hand here because no parameter supplies it. The backward
        // step must leave it as it is and report no conflict.
        a.outputs[A_REGISTER_WIRE_DATA.get(ctx)] = s8;
        handler.inferBackward(a);
        EXPECT_EQ(a.output(A_REGISTER_WIRE_DATA.get(ctx)), text(s8));
        EXPECT_EQ(a.conflicts, 0);

        // A fresh object is needed since the first one already carries the complex type. Here the
        // output type parameter gives the wire data its type without a backward step.
        TypingAPI typed = api();
        typed.params[A_REGISTER_OUTPUT_TYPE.get(ctx)] = s8;
        typed.feeding[A_REGISTER_PORT_DATA.get(ctx)] = s8;
        handler.inferStatic(typed);
        handler.inferForward(typed);
        EXPECT_EQ(typed.output(A_REGISTER_WIRE_DATA.get(ctx)), text(s8));
        EXPECT_EQ(typed.input(A_REGISTER_PORT_DATA.get(ctx)), text(s8));
    }
    {
        const internal::SharedMemTypeHandler handler;
        TypingAPI a = api();
        a.params[A_SHARED_MEM_OUTPUT_TYPE.get(ctx)] = s8;
        // The address is fed a floating type to show that the handler passes on what it reads,
        // while the data port and the output get the plain s8.
        a.feeding[A_SHARED_MEM_PORT_ADDR.get(ctx)] = floating;
        a.feeding[A_SHARED_MEM_PORT_DATA.get(ctx)] = s8;
        handler.inferStatic(a);
        handler.inferForward(a);
        EXPECT_EQ(a.input(A_SHARED_MEM_PORT_WRITE_ENABLE.get(ctx)), u(1));
        EXPECT_EQ(a.output(A_SHARED_MEM_WIRE_DATA.get(ctx)), text(s8));
        EXPECT_EQ(a.input(A_SHARED_MEM_PORT_DATA.get(ctx)), text(s8));
        // Recorded as read, not as a narrowed type: a float address stays
        // a float for the type store to refuse.
        EXPECT_EQ(a.input(A_SHARED_MEM_PORT_ADDR.get(ctx)), text(floating));
        EXPECT_EQ(a.conflicts, 0);
    }
}

TEST_F(BusBlocks, BusSignalsNeedBothModelWidthsForTheirPlainSignals) {
    const internal::BusSignalsTypeHandler handler;
    // Both widths are given or both are left out. The interface's own write strobe is expected as
    // u(1) either way, which is why its check has no condition.
    for (bool widths : {true, false}) {
        TypingAPI a = api(widths, widths);
        handler.inferStatic(a);
        EXPECT_EQ(a.input(A_BUS_SIGNALS_PORT_DATA.get(ctx)), widths ? u(32) : "-");
        EXPECT_EQ(a.output(A_BUS_SIGNALS_WIRE_ADDR.get(ctx)), widths ? u(16) : "-");
        EXPECT_EQ(a.output(A_BUS_SIGNALS_WIRE_WRITE_ENABLE.get(ctx)), widths ? u(1) : "-");
        EXPECT_EQ(a.input(A_BUS_SIGNALS_PORT_VALID.get(ctx)), widths ? u(1) : "-");
        EXPECT_EQ(a.input(key(A_CORRIDOR_MM_WRITE)), u(1));
    }
}

TEST_F(BusBlocks, ReadableBusBlocksLiveOutsideTheLatePasses) {
    const internal::BusDeadBlockHandler handler;
    // The mode is part of the block name, so the four blocks can live side by side in the top
    // model.
    for (const std::string mode : {"busAccessRead", "busAccessReadWrite", "busAccessWrite", "-"}) {
        const Block* reg = busBlock(*top, "r" + mode, A_REGISTER_BLOCK, mode);
        // Being readable is what keeps a block alive: read and read-write count, write alone does
        // not. Leaving out the second argument must give the same answer as false, and true ends
        // the protection for every mode.
        const bool readable = mode == "busAccessRead" || mode == "busAccessReadWrite";
        EXPECT_EQ(handler.isImmortal(*reg), readable) << mode;
        EXPECT_EQ(handler.isImmortal(*reg, false), readable) << mode;
        EXPECT_FALSE(handler.isImmortal(*reg, true)) << mode;
    }
}

TEST_F(BusBlocks, ABusSignalsBlockBecomesStraightWiring) {
    Block* bus = addBlock(*top, "bus", "typed");
    Block* user = addBlock(*top, "user", "typed");
    Block* sig = busBlock(*top, "sig", A_BUS_SIGNALS_BLOCK, "busAccessReadWrite");
    // The signals run both ways through this block. Address and write data come from "bus" and go
    // on to "user", while the data and valid of "user" return as read data and read-data-valid to
    // "back".
    sig->setParam(A_CORRIDOR_MM_SLAVE_INTERFACE_NAME.get(ctx), str("csr"));
    sig->setParam(key(A_CORRIDOR_MM_ADDRESS), wireOf(*bus, "a"));
    sig->setParam(key(A_CORRIDOR_MM_WRITEDATA), wireOf(*bus, "d"));
    // The write strobe is not connected.
    sig->setParam(A_BUS_SIGNALS_PORT_DATA.get(ctx), wireOf(*user, "q"));
    sig->setParam(A_BUS_SIGNALS_PORT_VALID.get(ctx), wireOf(*user, "v"));
    user->setParam(str("addr"), wireOf(*sig, A_BUS_SIGNALS_WIRE_ADDR.getString()));
    user->setParam(str("data"), wireOf(*sig, A_BUS_SIGNALS_WIRE_DATA.getString()));
    user->setParam(str("we"), wireOf(*sig, A_BUS_SIGNALS_WIRE_WRITE_ENABLE.getString()));
    Block* back = addBlock(*top, "back", "typed");
    // The read signals are wires of the bus-signals block itself, keyed by the interface signal,
    // so decomposition has to redirect these consumers too.
    back->setParam(str("rd"), *Wire::create(*sig, key(A_CORRIDOR_MM_READDATA)));
    back->setParam(str("rv"), *Wire::create(*sig, key(A_CORRIDOR_MM_READDATAVALID)));

    // Decomposition removes the block and joins each consumer to the driver behind it: "user.addr"
    // was fed by the block's address wire and now reads "bus.a" directly. As the write strobe had
    // no driver, "user.we" ends up unconnected.
    decomposeBusBlocks();
    EXPECT_FALSE(block("sig"));
    EXPECT_EQ(feed(*user, "addr"), "bus.a");
    EXPECT_EQ(feed(*user, "data"), "bus.d");
    EXPECT_EQ(feed(*user, "we"), "-");
    EXPECT_EQ(feed(*back, "rd"), "user.q");
    EXPECT_EQ(feed(*back, "rv"), "user.v");
}

TEST_F(BusBlocks, EveryContextRegistersTheBusAndExternalMemoryHandlers) {
    struct Row {
        const StaticString* kind;
        bool typing, liveness, decomposition;
        // A type_info cannot be copied, but it lives as long as the program, so a reference is
        // enough.
        const std::type_info& typingClass;
    };
    const std::vector<Row> rows = {
        {&A_BUS_IN_BLOCK, true, false, false, typeid(internal::BusInTypeHandler)},
        {&A_BUS_OUT_BLOCK, true, false, false, typeid(internal::BusOutTypeHandler)},
        {&A_REGISTER_BLOCK, true, true, false, typeid(internal::RegisterTypeHandler)},
        {&A_SHARED_MEM_BLOCK, true, true, true, typeid(internal::SharedMemTypeHandler)},
        {&A_BUS_SIGNALS_BLOCK, true, true, true, typeid(internal::BusSignalsTypeHandler)},
        {&A_SHARED_MEM_PLACEHOLDER_BLOCK, true, false, false, typeid(internal::SharedMemPlaceholderTypeHandler)},
        {&A_EXTMEM_READ_BLOCK, true, true, false, typeid(internal::ExtMemReadTypeHandler)},
        {&A_EXTMEM_WRITE_BLOCK, true, true, false, typeid(internal::ExtMemWriteTypeHandler)},
        {&A_CORRIDOR_MM_MASTER_OUT_BLOCK, true, false, false, typeid(internal::CorridorMMMasterOutTypeHandler)},
    };
    for (const Row& row : rows) {
        const BlockClass* blockClass = ctx->getBlockClass(row.kind->get(ctx));
        const TypeInferHandler2* typing = blockClass->lookupHandler<TypeInferHandler2>();
        // This must stop the test on a missing handler, because typeid on a dereferenced null
        // pointer throws.
        ASSERT_TRUE(typing) << row.kind->getString();
        // Comparing typeid asks for exactly this class; a dynamic_cast would also accept a class
        // derived from it.
        EXPECT_TRUE(typeid(*typing) == row.typingClass) << row.kind->getString();
        // The comparison works in both directions, so a handler that is registered but not
        // expected fails as well as one that is missing.
        EXPECT_EQ(blockClass->lookupHandler<DeadBlockHandler>() != nullptr, row.liveness) << row.kind->getString();
        EXPECT_EQ(blockClass->lookupHandler<DecomposeCompositeHandler>() != nullptr, row.decomposition)
            << row.kind->getString();
    }
    // Each kind has its own liveness handler object.
    EXPECT_NE(ctx->getBlockClass(A_REGISTER_BLOCK.get(ctx))->lookupHandler<DeadBlockHandler>(),
              ctx->getBlockClass(A_SHARED_MEM_BLOCK.get(ctx))->lookupHandler<DeadBlockHandler>());
}

}  // namespace
}  // namespace fsdk
