// Every pass of the kit's graph transformations is registered under its
// name when the library starts, and reports that name.
#include <gtest/gtest.h>

#include <memory>

#include "fsdk/context.h"
#include "fsdk/deadblockpass.h"
#include "fsdk/deadmodelpass.h"
#include "fsdk/fusefloatpass.h"
#include "fsdk/passregistry.h"

namespace fsdk {
namespace {

// Each name makes a round trip: the registry turns it into a factory, the factory builds a pass,
// and the pass must give the same name back. The check runs one way only, so a registered pass
// absent from the list goes unnoticed.
TEST(PassNames, EveryPassIsRegisteredUnderItsName) {
    // Declared ahead of the loop, so it outlives each pass built there.
    ContextMgr scope;
    const char* const names[] = {"FlattenEverythingPass",
                                 "FlattenSimulinkPass",
                                 "FlattenExplicitPass",
                                 "DeadBlockPass",
                                 "DeadBlockLatePass",
                                 "AggressiveDeadBlockPass",
                                 "AggressiveDeadBlockLatePass",
                                 "DeadModelPass",
                                 "ElideFromGotoPass",
                                 "ElideTerminalPass",
                                 "ElideUnpackPass",
                                 "ElideConstShiftsPass",
                                 "ConstMultPass",
                                 "PrecisionAdjustmentPass",
                                 "PrepareTierPass",
                                 "DecomposeFloatPass",
                                 "FuseFloatSplitPass",
                                 "FuseFloatJoinPass",
                                 "FuseFloatNegPass",
                                 "DecomposeCompositePass",
                                 "ModelTreePass"};
    for (const char* name : names) {
        const PassFactory factory = internal::findPass(name);
        // A fatal check, since the next statement calls the factory; the first unknown name
        // therefore ends the test and later names go unchecked.
        ASSERT_NE(nullptr, factory) << name;
        const std::unique_ptr<Pass> pass(factory());
        // Were "DeadBlockPass" bound to the factory of "DeadBlockLatePass", the lookup would still
        // succeed and only this comparison would fail.
        EXPECT_EQ(name, pass->getName());
    }
    // The static names are the registered ones.
    EXPECT_EQ("AggressiveDeadBlockLatePass", AggressiveDeadBlockLatePass::sName);
    EXPECT_EQ("FuseFloatNegPass", FuseFloatNegPass::sName);
}

}  // namespace
}  // namespace fsdk
