// The folder's passes, registered in the order the pass list fixes.
#include <tdmshare/common/init_passes.h>

#include <fsdk/passregistry.h>
#include <tdmshare/prepare/core_extraction.h>
#include <tdmshare/prepare/folding_flags.h>
#include <tdmshare/prepare/input_checks.h>
#include <tdmshare/prepare/noop_converts.h>
#include <tdmshare/prepare/wide_units.h>

namespace {

template <class P>
void add() {
    fsdk::internal::registerPass(P::sName, P::create);
}

}  // namespace

extern "C" void init_tdmshare_passes(const fsdk::Context* ctx) {
    using namespace folder;
    add<RemoveResShareFoldingPass>();
    add<ExtractCoreForFoldingPass>();
    add<FlattenPreFoldingPass>();
    add<FolderInputCheckingPass>();
    add<PropagateFoldingOptionsPass>();
    add<SetFoldingHierToplevelFlagPass>();
    add<RemoveNoOpConvertsPass>();
    // The handlers go into the context's block classes, which it owns.
    init_cfunc_wide_units(const_cast<fsdk::Context*>(ctx));
}
