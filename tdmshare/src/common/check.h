// Internal checks of the folder. A failed one goes to the layer's assertion
// handler, which does not return; each source names itself with a
// kSourceFile of its own ("tdmshare/operation", ...).
#pragma once

#include <unitcore/messages.h>

// The condition's text is given apart, as the folder's messages quote it.
#define TDMSHARE_REQUIRE(cond, condText)                                                                           \
    ((cond) ? static_cast<void>(0)                                                                                 \
            : umbrel_assert_handler((condText), kSourceFile, static_cast<unsigned>(__LINE__), __PRETTY_FUNCTION__, \
                                    nullptr))

// A branch that a sound graph never reaches.
#define TDMSHARE_UNREACHABLE()                                                                        \
    umbrel_assert_handler(nullptr, kSourceFile, static_cast<unsigned>(__LINE__), __PRETTY_FUNCTION__, \
                          "Code should be unreachable")
