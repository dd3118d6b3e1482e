// The folder's passes, registered in the order the pass list fixes.
#include <tdmshare/common/init_passes.h>

#include <fsdk/passregistry.h>
#include <tdmshare/generate/flatten_folded_pass.h>
#include <tdmshare/machine/const_split_pass.h>
#include <tdmshare/prepare/block_analysis_pass.h>
#include <tdmshare/prepare/core_extraction.h>
#include <tdmshare/prepare/folding_flags.h>
#include <tdmshare/prepare/input_checks.h>
#include <tdmshare/prepare/latency_determine_pass.h>
#include <tdmshare/prepare/noop_converts.h>
#include <tdmshare/prepare/ready_signal.h>
#include <tdmshare/prepare/simplify_params_pass.h>
#include <tdmshare/prepare/split_adders_pass.h>
#include <tdmshare/prepare/wide_units.h>
#include <tdmshare/script/mbits_pass.h>

namespace {

// P must offer a static sName and a static create that fits the registry's factory type; a class
// without them fails to compile here.
template <class P>
void add() {
    // P::create is handed over uncalled, so registering builds no pass object.
    fsdk::internal::registerPass(P::sName, P::create);
}

}  // namespace

// C linkage keeps the symbol's name unmangled, so the declaration in the header must have it too.
// The context is used only for installing the wide unit handlers; the add calls pass just a name
// and a factory.
extern "C" void init_tdmshare_passes(const fsdk::Context* ctx) {
    using namespace folder;
    add<LatencyDeterminePass>();
    add<RecordChanInOutVectorInfoPass>();
    add<MbitsPass>();
    add<RemoveResShareFoldingPass>();
    add<ExtractCoreForFoldingPass>();
    add<FlattenPreFoldingPass>();
    add<FolderInputCheckingPass>();
    add<FlattenFoldedPass>();
    add<PropagateFoldingOptionsPass>();
    add<SetFoldingHierToplevelFlagPass>();
    add<RemoveNoOpConvertsPass>();
    // The handlers go into the context's block classes, which it owns.
    init_cfunc_wide_units(const_cast<fsdk::Context*>(ctx));
    // These calls follow the handler installation, which sits inside the fixed sequence rather
    // than after it.
    add<ConstSplitPass>();
    add<ElideReadyBlocksPass>();
    add<FlagReadyOnChannelOutPass>();
    add<SplitAddersPass>();
    add<SimplifyParamsPass>();
    add<BlockAnalysisPass>();
}
