// The passes of this folder, the dump passes, registered by name.
#include "core/passfolders.h"
#include "fsdk/dumppasses.h"
#include "fsdk/passregistry.h"

namespace fsdk {
namespace internal {

void registerCorePasses() {
    registerPass(DumpDotPass::sName, &DumpDotPass::create);
    registerPass(DumpTypesPass::sName, &DumpTypesPass::create);
    registerPass(DumpXMLPass::sName, &DumpXMLPass::create);
}

}  // namespace internal
}  // namespace fsdk
