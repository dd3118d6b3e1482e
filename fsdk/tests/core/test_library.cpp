// A new Context comes with every block-handler library of the kit registered
// into its own block classes, and the process with every pass of the kit
// registered by name, without the caller doing anything.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "fsdk/busblocks_names.h"
#include "fsdk/busmodelsetuppass.h"
#include "fsdk/buswiringpass.h"
#include "fsdk/checkreadysignalsusepass.h"
#include "fsdk/conduitsetuppass.h"
#include "fsdk/constmultpass.h"
#include "fsdk/context.h"
#include "fsdk/deadblockpass.h"
#include "fsdk/deadmodelpass.h"
#include "fsdk/decodemagicbuswiringpass.h"
#include "fsdk/decomposecompositehandler.h"
#include "fsdk/decomposecompositepass.h"
#include "fsdk/decomposefloatpass.h"
#include "fsdk/decomposereadysignalspass.h"
#include "fsdk/dumppasses.h"
#include "fsdk/elideconstshiftspass.h"
#include "fsdk/elidefromgotopass.h"
#include "fsdk/elideterminalpass.h"
#include "fsdk/elideunpackpass.h"
#include "fsdk/exportextmemifcpass.h"
#include "fsdk/flattenpass.h"
#include "fsdk/fusefloatpass.h"
#include "fsdk/globals.h"
#include "fsdk/ipblocks_names.h"
#include "fsdk/modeltreepass.h"
#include "fsdk/passregistry.h"
#include "fsdk/portorderinghandlers.h"
#include "fsdk/precisionadjustmentpass.h"
#include "fsdk/preparetierpass.h"
#include "fsdk/primblocks_names.h"
#include "fsdk/stallblocks_names.h"
#include "fsdk/standalonemodelpass.h"
#include "fsdk/typeinferpass.h"
#include "fsdk/unrelaxboolshandler.h"
#include "fsdk/unrelaxboolspass.h"
#include "fsdk/unrollaggregatepass.h"
#include "fsdk/unrollcomplexpass.h"
#include "fsdk/unrollvectorpass.h"

namespace fsdk {
namespace {

TEST(Library, ANewContextHasEveryHandlerLibrary) {
    // The Context is made with no scope open, so the handlers checked below must come from
    // create() itself and not from anything this test does.
    Context* ctx = Context::create();
    {
        // The scope only borrows ctx and must close before ctx is deleted, hence the extra block.
        ContextMgr current(ctx);
        // The type constants belong to no particular Context; get(ctx) gives the value in this
        // one, which is then the key to its block class.
        const auto classOf = [&](const StaticString& type) { return ctx->getBlockClass(type.get(ctx)); };
        // Core structural blocks.
        EXPECT_NE(nullptr, classOf(A_INPUT_BLOCK)->lookupHandler<TypeInferHandler>());
        // Handlers are looked up by their handler type, so one block class can carry several kinds
        // side by side, and finding one says nothing about another.
        EXPECT_NE(nullptr, classOf(A_INPUT_BLOCK)->lookupHandler<DeadBlockHandler>());
        // IP blocks.
        EXPECT_NE(nullptr, classOf(A_CIC_BLOCK)->lookupHandler<TypeInferHandler2>());
        // A library that was not registered shows up as a null result for its block types, so
        // every group here asks for blocks of a different library.
        EXPECT_NE(nullptr, classOf(A_CIC_BLOCK)->lookupHandler<VectorUnrollHandler>());
        // Primitive blocks.
        EXPECT_NE(nullptr, classOf(A_SELECT_BLOCK)->lookupHandler<TypeInferHandler2>());
        EXPECT_NE(nullptr, classOf(A_SELECT_BLOCK)->lookupHandler<UnrelaxBoolsHandler>());
        EXPECT_NE(nullptr, classOf(A_ADD_BLOCK)->lookupHandler<ComplexUnrollHandler>());
        // Bus, register and shared-memory blocks.
        EXPECT_NE(nullptr, classOf(A_BUS_IN_BLOCK)->lookupHandler<TypeInferHandler2>());
        EXPECT_NE(nullptr, classOf(A_SHARED_MEM_BLOCK)->lookupHandler<DecomposeCompositeHandler>());
        // Memory-mapped bus interface blocks.
        EXPECT_NE(nullptr, classOf(A_CORRIDOR_MM_SLAVE_IN_BLOCK)->lookupHandler<TypeInferHandler2>());
        // External-memory blocks.
        EXPECT_NE(nullptr, classOf(A_EXTMEM_READ_BLOCK)->lookupHandler<TypeInferHandler2>());
        // Reads and writes are block types with classes of their own, so a handler registered for
        // one is not found through the other.
        EXPECT_NE(nullptr, classOf(A_EXTMEM_WRITE_BLOCK)->lookupHandler<DeadBlockHandler>());
        // Stall-protocol blocks.
        EXPECT_NE(nullptr, classOf(A_STALLREG_BLOCK)->lookupHandler<TypeInferHandler2>());
        // Port ordering.
        EXPECT_NE(nullptr, classOf(A_CPACK_BLOCK)->lookupHandler<PortOrderingHandler>());
        // A kind no library knows has an empty class.
        EXPECT_EQ(nullptr,
                  ctx->getBlockClass(StringValue::get("noSuchBlock", ctx))->lookupHandler<TypeInferHandler2>());
    }
    // Handlers were registered into the classes of this Context, so pointers obtained from them
    // must not be used past this point.
    delete ctx;
}

// The parse dispatcher knows the four value kinds by their first character.
TEST(Library, ANewContextParsesEveryValueKind) {
    ContextMgr scope;
    Context* ctx = scope.context();
    // Quoted and plain words both give a StringValue, and a leading minus sign leads to a
    // NumberValue. The table holds addresses because type_info objects cannot be copied.
    const std::vector<std::pair<std::string, const std::type_info*>> kinds = {
        {"name", &typeid(StringValue)}, {"\"two words\"", &typeid(StringValue)}, {"-42", &typeid(NumberValue)},
        {"[/m/b]", &typeid(NodeValue)}, {"(a 1)", &typeid(PureTupleValue)},
    };
    for (const auto& kind : kinds) {
        const ValueRefBase<Value> value = Value::parse(kind.first, ctx);
        // This must stop the test on an invalid value, since the next line dereferences the
        // pointer.
        ASSERT_TRUE(value.valid()) << kind.first;
        // typeid on the dereferenced pointer gives the class of the object itself, not the static
        // type Value. The match is exact, so a class derived from the expected one would fail.
        EXPECT_EQ(*kind.second, typeid(*value.get_ptr())) << kind.first;
    }
}

// Each Context has block handlers of its own.
TEST(Library, EveryContextRegistersItsOwnHandlers) {
    // Both Contexts live until the end of the test, so their handlers cannot happen to share an
    // address through reuse of freed memory.
    std::unique_ptr<Context> first(Context::create()), second(Context::create());
    const auto handlerOf = [](Context* ctx) {
        // Each call binds its Context just for the lookup. The scope does not own it, so the
        // returned handler is still there after the scope has closed.
        ContextMgr current(ctx);
        return ctx->getBlockClass(A_INPUT_BLOCK.get(ctx))->lookupHandler<TypeInferHandler>();
    };
    // Without this check a missing handler in the first Context would differ from the second one's
    // and pass the comparison below.
    ASSERT_NE(nullptr, handlerOf(first.get()));
    EXPECT_NE(handlerOf(first.get()), handlerOf(second.get()));
}

// The kit's forty passes, each under its static name, made as its own class.
TEST(Library, ThePassRegistryKnowsEveryPass) {
    ContextMgr scope;
    // The strings are written out and not taken from the classes, so renaming a pass shows up
    // here. The table is checked in one direction: a new pass is covered once it has a row.
    const std::vector<std::pair<std::string, const std::type_info*>> passes = {
        {"DeadBlockPass", &typeid(DeadBlockPass)},
        {"DeadBlockLatePass", &typeid(DeadBlockLatePass)},
        {"AggressiveDeadBlockPass", &typeid(AggressiveDeadBlockPass)},
        {"AggressiveDeadBlockLatePass", &typeid(AggressiveDeadBlockLatePass)},
        {"DumpDotPass", &typeid(DumpDotPass)},
        {"DumpTypesPass", &typeid(DumpTypesPass)},
        {"DumpXMLPass", &typeid(DumpXMLPass)},
        {"GlobalTypePass", &typeid(GlobalTypePass)},
        {"FlattenEverythingPass", &typeid(FlattenEverythingPass)},
        {"FlattenSimulinkPass", &typeid(FlattenSimulinkPass)},
        {"FlattenExplicitPass", &typeid(FlattenExplicitPass)},
        {"ElideTerminalPass", &typeid(ElideTerminalPass)},
        {"UnrollAggregatePass", &typeid(UnrollAggregatePass)},
        {"UnrollAggregateCrossModelPass", &typeid(UnrollAggregateCrossModelPass)},
        {"UnrollComplexPass", &typeid(UnrollComplexPass)},
        {"UnrollComplexCrossModelPass", &typeid(UnrollComplexCrossModelPass)},
        {"UnrollVectorPass", &typeid(UnrollVectorPass)},
        {"UnrollVectorCrossModelPass", &typeid(UnrollVectorCrossModelPass)},
        {"ElideUnpackPass", &typeid(ElideUnpackPass)},
        {"ElideFromGotoPass", &typeid(ElideFromGotoPass)},
        {"ModelTreePass", &typeid(ModelTreePass)},
        {"DeadModelPass", &typeid(DeadModelPass)},
        {"PrecisionAdjustmentPass", &typeid(PrecisionAdjustmentPass)},
        {"DecomposeFloatPass", &typeid(DecomposeFloatPass)},
        {"DecomposeCompositePass", &typeid(DecomposeCompositePass)},
        {"FuseFloatSplitPass", &typeid(FuseFloatSplitPass)},
        {"FuseFloatJoinPass", &typeid(FuseFloatJoinPass)},
        {"FuseFloatNegPass", &typeid(FuseFloatNegPass)},
        {"ElideConstShiftsPass", &typeid(ElideConstShiftsPass)},
        {"BusModelSetupPass", &typeid(BusModelSetupPass)},
        {"BusWiringPass", &typeid(BusWiringPass)},
        {"DecodeMagicBusWiringPass", &typeid(DecodeMagicBusWiringPass)},
        {"ExportExtMemIfcPass", &typeid(ExportExtMemIfcPass)},
        {"ConduitSetupPass", &typeid(ConduitSetupPass)},
        {"ConstMultPass", &typeid(ConstMultPass)},
        {"UnrelaxBoolsPass", &typeid(UnrelaxBoolsPass)},
        {"CheckReadySignalsUsePass", &typeid(CheckReadySignalsUsePass)},
        {"DecomposeReadySignalsPass", &typeid(DecomposeReadySignalsPass)},
        {"PrepareTierPass", &typeid(PrepareTierPass)},
        {"StandaloneModelPass", &typeid(StandaloneModelPass)},
    };
    for (const auto& entry : passes) {
        const PassFactory factory = internal::findPass(entry.first);
        // An unknown name gives a null factory, so the test has to stop here before calling it.
        ASSERT_NE(nullptr, factory) << entry.first;
        // The factory returns a raw pointer that the caller owns; the unique_ptr deletes each pass
        // at the end of its round.
        std::unique_ptr<Pass> pass(factory());
        // The key in the registry and the name the pass reports must agree. The type check after
        // it catches a factory registered under a sibling's name, for example one that makes a
        // DeadBlockPass for DeadBlockLatePass.
        EXPECT_EQ(entry.first, pass->getName());
        EXPECT_EQ(*entry.second, typeid(*pass)) << entry.first;
    }
}

}  // namespace
}  // namespace fsdk
