// The folder's registration with the design kit: its passes by name in the
// process-wide pass registry, and its handlers of the wide unit, widening
// and mapping steps in the block classes of one context. The preparation
// calls it before each design it prepares; repeating it replaces the
// registrations with equal ones.
#pragma once

namespace fsdk {
class Context;
}

extern "C" {
void init_tdmshare_passes(const fsdk::Context* ctx);
}
