// The passes of this folder, the bus and external-interface passes, registered by name.
#include "core/passfolders.h"
#include "fsdk/busmodelsetuppass.h"
#include "fsdk/buswiringpass.h"
#include "fsdk/conduitsetuppass.h"
#include "fsdk/decodemagicbuswiringpass.h"
#include "fsdk/exportextmemifcpass.h"
#include "fsdk/passregistry.h"

namespace fsdk {
namespace internal {

void registerBusPasses() {
    registerPass(BusModelSetupPass::sName, &BusModelSetupPass::create);
    registerPass(BusWiringPass::sName, &BusWiringPass::create);
    registerPass(DecodeMagicBusWiringPass::sName, &DecodeMagicBusWiringPass::create);
    registerPass(ExportExtMemIfcPass::sName, &ExportExtMemIfcPass::create);
    registerPass(ConduitSetupPass::sName, &ConduitSetupPass::create);
}

}  // namespace internal
}  // namespace fsdk
