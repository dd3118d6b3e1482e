// Each folder of the kit that holds passes registers them by name in its
// registration.cpp; library initialisation calls each function once per
// process. A new pass adds its line to its folder's function.
#pragma once

namespace fsdk {
namespace internal {

void registerCorePasses();   // core: the dump passes
void registerTypePasses();   // types: the global type inference
void registerGraphPasses();  // passes: the graph transformation passes
void registerBusPasses();    // bus: the bus and external-interface passes

}  // namespace internal
}  // namespace fsdk
