// A failed internal check of the layer, reported with its condition text.
#pragma once

#include <unitcore/messages.h>

#define SFB_CHECK(cond) \
    ((cond) ? static_cast<void>(0) : umbrel_assert_handler(#cond, __FILE__, __LINE__, __func__, nullptr))
