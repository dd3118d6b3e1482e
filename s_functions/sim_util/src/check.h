// A failed internal check of the S-function utilities, reported with its
// condition text under the utilities' source name.
#pragma once

#include <unitcore/messages.h>

#define SIM_UTIL_CHECK(cond)       \
    ((cond) ? static_cast<void>(0) \
            : umbrel_assert_handler(#cond, "s_functions/sim_util", __LINE__, __PRETTY_FUNCTION__, nullptr))
