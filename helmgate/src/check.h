// A failed internal check of the control block, reported with a condition
// text of its own and its source by a fixed name ("helmgate/road.cpp"), not
// where the build found it.
#pragma once

#include <unitcore/messages.h>

#define HG_CHECK(cond, text)       \
    ((cond) ? static_cast<void>(0) \
            : umbrel_assert_handler(text, "helmgate/" __FILE_NAME__, __LINE__, __func__, nullptr))
