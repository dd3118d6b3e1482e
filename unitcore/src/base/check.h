// Internal checks of the layer's own code; a failed one throws
// unitcore::AssertionFailure.
#pragma once

#include "unitcore/messages.h"

#define UNITCORE_CHECK(cond, message) \
    ((cond) ? static_cast<void>(0)    \
            : umbrel_assert_handler(#cond, __FILE__, static_cast<unsigned>(__LINE__), __PRETTY_FUNCTION__, (message)))
