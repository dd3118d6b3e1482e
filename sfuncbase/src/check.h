// A failed internal check of the layer, reported with its condition text and
// its source by a fixed name ("sfuncbase/tblock.cpp"), not where the build
// found it.
#pragma once

#include <unitcore/messages.h>

#define SFB_CHECK(cond)            \
    ((cond) ? static_cast<void>(0) \
            : umbrel_assert_handler(#cond, "sfuncbase/" __FILE_NAME__, __LINE__, __func__, nullptr))
