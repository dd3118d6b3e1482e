// Failed checks of the core generator go to the unit library's assertion
// handler, which reports them and does not return.
#pragma once

#include <unitcore/messages.h>

#define ARITHGEN_CHECK(cond, condText, message)                                              \
    do {                                                                                     \
        if (!(cond)) umbrel_assert_handler(condText, __FILE__, __LINE__, __func__, message); \
    } while (false)
