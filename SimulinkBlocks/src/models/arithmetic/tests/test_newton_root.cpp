// The square root's Newton iteration: a sound step gives floor(sqrt(d))
// (checked by its definition), and a step that never settles fails within the
// word width instead of running on.
#include "sysc_utils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

using sc_dt::sc_unsigned;

constexpr int kWidth = 65; // a 64-bit radicand and one bit more

sc_unsigned number(std::uint64_t v)
{
    sc_unsigned n(kWidth);
    n = v;
    return n;
}

// floor((floor(d / t) + t) / 2), the step integer_sqrt takes.
sc_unsigned sound(sc_unsigned const& d, sc_unsigned const& t, int width)
{
    sc_unsigned next(width);
    next = (d / t + t) >> 1;
    return next;
}
// Two steps that never settle: one running away from the root, one whose
// estimate is so far above it that the correction would count down to it.
sc_unsigned runaway(sc_unsigned const&, sc_unsigned const& t, int width)
{
    sc_unsigned next(width);
    next = t + 2;
    return next;
}
sc_unsigned far_above(sc_unsigned const& d, sc_unsigned const&, int width)
{
    sc_unsigned next(width);
    next = d;
    return next;
}

TEST(NewtonRoot, ASoundStepGivesTheRoot)
{
    for (std::uint64_t const d :
         {1ull, 3ull, 4ull, 99ull, 4294967296ull, 18446744065119617025ull, 18446744073709551615ull}) {
        sc_unsigned t(kWidth);
        t = 0;
        t[(63 - __builtin_clzll(d)) / 2] = 1;
        // floor(sqrt(d)) by its definition: x * x <= d < (x + 1) * (x + 1).
        unsigned __int128 const x = arithmetic::newton_root(number(d), t, kWidth, sound).to_uint64();
        EXPECT_LE(x * x, d) << d;
        EXPECT_GT((x + 1) * (x + 1), d) << d;
    }
}

TEST(NewtonRoot, AStepThatDoesNotSettleFails)
{
    struct Case {
        arithmetic::NewtonStep step;
        std::string error;
    };
    Case const cases[] = {
        {runaway, "Internal error: the square root's Newton steps do not settle"},
        {far_above, "Internal error: the square root's correction does not settle"},
    };
    for (Case const& c : cases) {
        sc_unsigned t(kWidth);
        t = 1;
        t <<= 31;
        try {
            arithmetic::newton_root(number(18446744073709551615ull), t, kWidth, c.step);
            ADD_FAILURE() << "no error: " << c.error;
        } catch (std::logic_error const& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

} // namespace
