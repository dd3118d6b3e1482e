// Checks of the operator library. A failed one goes to the layer's
// assertion handler, which does not return; each source names itself with
// a kSourceFile of its own ("opmath/hw_fp_sqrt", ...), the builders with
// the builder interface's (framework/builder_support.h).
#pragma once

#include <unitcore/messages.h>

// The condition's text is given apart, as the library's messages quote it.
#define OPMATH_REQUIRE_IN(sourceFile, cond, condText, message)                                                      \
    ((cond) ? static_cast<void>(0)                                                                                  \
            : umbrel_assert_handler((condText), (sourceFile), static_cast<unsigned>(__LINE__), __PRETTY_FUNCTION__, \
                                    (message)))
#define OPMATH_REQUIRE(cond, condText, message) OPMATH_REQUIRE_IN(kSourceFile, cond, condText, message)

// A failure without a condition.
#define OPMATH_FAIL(message) \
    umbrel_assert_handler(nullptr, kSourceFile, static_cast<unsigned>(__LINE__), __PRETTY_FUNCTION__, (message))

class CMathFunc;

namespace opmath {

// In the decomposition of a generator that reads the coefficient tables:
// the fraction width of input port 0 must be one the tables serve (up to
// kLargestTableFraction, opmath/framework/tabgenparams.h); beyond, the
// generator stops with a message naming the largest width served.
void requireTableFraction(CMathFunc* unit, const char* sourceFile, const char* generator);

}  // namespace opmath
