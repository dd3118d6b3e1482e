// The passes of this folder, the global type inference, registered by name.
#include "core/passfolders.h"
#include "fsdk/passregistry.h"
#include "fsdk/typeinferpass.h"

namespace fsdk {
namespace internal {

void registerTypePasses() { registerPass(GlobalTypePass::sName, &GlobalTypePass::create); }

}  // namespace internal
}  // namespace fsdk
