#include "fsdk/fusefloatpass.h"

#include <typeinfo>

#include "fsdk/design.h"
#include "fsdk/globals.h"
#include "passsupport.h"

namespace fsdk {

namespace {

// The model's own device family is one with hard floating point.
bool hasHardFloat(const Model& model) {
    Context* ctx = model.getContext();
    const ValueRefBase<const Value> family = model.getParam(A_SYNTH_DEVICE_FAMILY.get(ctx));
    for (const StaticString* hard :
         {&A_DEVICE_FAMILY_QUORIN_10, &A_DEVICE_FAMILY_OPALON_10_EARLY_ACCESS, &A_DEVICE_FAMILY_OPALON_10})
        if (family == hard->get(ctx)) return true;
    return false;
}

// One pass's interface: its operation, how a std::bad_typeid from it is
// reported, and whether the blocks its handlers create are offered too.
template <class Handler>
struct Fusion {
    void (Handler::*operation)(Block&, GlobalTypePass&, const RefChain&) const;
    const char* relatingTo;
    void (*failCheck)();
    bool followNewBlocks;
};

template <class Handler>
void fuseModel(ModelPassContext& context, internal::BlockWorkList& work, const Fusion<Handler>& fusion) {
    GlobalTypePass& types = internal::typeStoreOf(context);
    ModelTreePass& tree = internal::modelTreeOf(context);
    Model& model = context.getModel();
    const bool qualifies = hasHardFloat(model);
    RefChain chain;
    if (!tree.getRefChain(model, chain) || !qualifies) return;
    work.start(model, fusion.followNewBlocks);
    Block* block;
    while (work.next(block)) {
        const Handler* handler = block->getClass()->template lookupHandler<Handler>();
        if (!handler) continue;
        work.watchModel();
        try {
            (handler->*fusion.operation)(*block, types, chain);
        } catch (const std::bad_typeid& error) {
            internal::reportBadTypeid(fusion.relatingTo, error, *block);
            fusion.failCheck();
        }
    }
    work.stop();
}

}  // namespace

FuseFloatPassBase::FuseFloatPassBase() : mWork(new internal::BlockWorkList) {}

FuseFloatPassBase::~FuseFloatPassBase() = default;

void FuseFloatPassBase::declare(PassDeclarations& declarations) { internal::declareTypesAndTree(declarations); }

const std::string FuseFloatSplitPass::sName("FuseFloatSplitPass");

Pass* FuseFloatSplitPass::create() { return new FuseFloatSplitPass; }

void FuseFloatSplitPass::apply(ModelPassContext& context) {
    fuseModel(context, *mWork,
              Fusion<FuseFloatSplitHandler>{&FuseFloatSplitHandler::fusefloatsplit, "fusefloatsplit handler",
                                            [] { FSDK_ASSERT(false && "bad_typeid fusefloatsplit()"); }, false});
}

const std::string FuseFloatJoinPass::sName("FuseFloatJoinPass");

Pass* FuseFloatJoinPass::create() { return new FuseFloatJoinPass; }

void FuseFloatJoinPass::apply(ModelPassContext& context) {
    fuseModel(context, *mWork,
              Fusion<FuseFloatJoinHandler>{&FuseFloatJoinHandler::fusefloatjoin, "fusefloatjoin handler",
                                           [] { FSDK_ASSERT(false && "bad_typeid fusefloatjoin()"); }, false});
}

const std::string FuseFloatNegPass::sName("FuseFloatNegPass");

Pass* FuseFloatNegPass::create() { return new FuseFloatNegPass; }

void FuseFloatNegPass::apply(ModelPassContext& context) {
    fuseModel(context, *mWork,
              Fusion<FuseFloatNegHandler>{&FuseFloatNegHandler::fusefloatneg, "fusefloatneg handler",
                                          [] { FSDK_ASSERT(false && "bad_typeid fusefloatneg()"); }, true});
}

void FuseFloatNegPass::invalidate(Block& block) { mWork->invalidated(block); }

}  // namespace fsdk
