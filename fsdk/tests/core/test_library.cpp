// A new Context comes with every block-handler library of the kit registered
// into its own block classes, without the caller doing anything.
#include <gtest/gtest.h>

#include "fsdk/busblocks_names.h"
#include "fsdk/context.h"
#include "fsdk/deadblockpass.h"
#include "fsdk/globals.h"
#include "fsdk/ipblocks_names.h"
#include "fsdk/portorderinghandlers.h"
#include "fsdk/stallblocks_names.h"
#include "fsdk/typeinferpass.h"
#include "fsdk/unrollvectorpass.h"

namespace fsdk {
namespace {

TEST(Library, ANewContextHasEveryHandlerLibrary) {
    Context* ctx = Context::create();
    {
        ContextMgr current(ctx);
        const auto classOf = [&](const StaticString& type) { return ctx->getBlockClass(type.get(ctx)); };
        // Core structural blocks.
        EXPECT_NE(nullptr, classOf(A_INPUT_BLOCK)->lookupHandler<TypeInferHandler>());
        EXPECT_NE(nullptr, classOf(A_INPUT_BLOCK)->lookupHandler<DeadBlockHandler>());
        // IP blocks.
        EXPECT_NE(nullptr, classOf(A_CIC_BLOCK)->lookupHandler<TypeInferHandler2>());
        EXPECT_NE(nullptr, classOf(A_CIC_BLOCK)->lookupHandler<VectorUnrollHandler>());
        // Memory-mapped bus interface blocks.
        EXPECT_NE(nullptr, classOf(A_CORRIDOR_MM_SLAVE_IN_BLOCK)->lookupHandler<TypeInferHandler2>());
        // Stall-protocol blocks.
        EXPECT_NE(nullptr, classOf(A_STALLREG_BLOCK)->lookupHandler<TypeInferHandler2>());
        // Port ordering.
        EXPECT_NE(nullptr, classOf(A_CPACK_BLOCK)->lookupHandler<PortOrderingHandler>());
        // A kind no library knows has an empty class.
        EXPECT_EQ(nullptr, ctx->getBlockClass(StringValue::get("noSuchBlock", ctx))->lookupHandler<TypeInferHandler2>());
    }
    delete ctx;
}

}  // namespace
}  // namespace fsdk
