// Failed internal checks of the primitive S-function, reported with their
// condition text under the name of the source part they belong to.
#pragma once

#include <unitcore/messages.h>

#define PRIMSIM_CHECK_IN(source, cond) \
    ((cond) ? static_cast<void>(0) : umbrel_assert_handler(#cond, source, __LINE__, __PRETTY_FUNCTION__, nullptr))

#define PRIMSIM_UNREACHABLE_IN(source) \
    umbrel_assert_handler(nullptr, source, __LINE__, __PRETTY_FUNCTION__, "Code should be unreachable")
