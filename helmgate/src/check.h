// A failed internal check of the control block, reported with a condition
// text of its own.
#pragma once

#include <unitcore/messages.h>

#define HG_CHECK(cond, text) \
    ((cond) ? static_cast<void>(0) : umbrel_assert_handler(text, __FILE__, __LINE__, __func__, nullptr))
