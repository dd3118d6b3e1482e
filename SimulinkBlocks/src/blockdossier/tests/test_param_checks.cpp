// The checks of the values a user sets in a block's dialog: each refusal
// names the block, the parameter, the value and what is allowed, and is the
// user's error (bad_param_value), never an internal one.
#include <blockdossier/ModelPorts.h>

#include "NoParameters.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

TEST(ParamChecks, RefusalsNameTheBlockTheParameterTheValueAndWhatIsAllowed)
{
    // The checks in the rows capture p by reference, so it has to be declared before them and
    // outlive the loop that runs them.
    NoParameters const p;
    struct Row {
        char const* what;
        std::function<void()> check;
        std::string error; // empty: accepted
    };
    // The bounds are inclusive: 0 and 30 pass for 0 to 30, while -1 and 31 are refused. The depth
    // row uses -2^32, whose low 32 bits are all zero; narrowed to a 32-bit int it would become 0
    // and pass the minimum of 0. A required count of -1 accepts an empty list.
    Row const rows[] = {
        {"at the minimum", [&] { require_at_least(p, "numwords", 1, 1); }, ""},
        {"below the minimum", [&] { require_at_least(p, "numwords", 0, 1); },
         "Block 'top/block': parameter 'numwords' is 0; it must be at least 1."},
        {"far below, past int", [&] { require_at_least(p, "depth", -4294967296LL, 0); },
         "Block 'top/block': parameter 'depth' is -4294967296; it must be at least 0."},
        {"low end", [&] { require_in_range(p, "addr_width", 0, 0, 30); }, ""},
        {"high end", [&] { require_in_range(p, "addr_width", 30, 0, 30); }, ""},
        {"above", [&] { require_in_range(p, "addr_width", 31, 0, 30); },
         "Block 'top/block': parameter 'addr_width' is 31; it must be 0 to 30."},
        {"below", [&] { require_in_range(p, "addr_width", -1, 0, 30); },
         "Block 'top/block': parameter 'addr_width' is -1; it must be 0 to 30."},
        {"a value per term", [&] { require_values(p, "coefficients", 3, 3); }, ""},
        {"no terms", [&] { require_values(p, "coefficients", 0, -1); }, ""},
        {"too few values", [&] { require_values(p, "coefficients", 2, 3); },
         "Block 'top/block': parameter 'coefficients' holds 2 value(s); it must hold at least 3."},
    };
    for (Row const& row : rows) {
        // Adds the row's label to failures reported in this iteration, since all rows share the
        // same assertions.
        SCOPED_TRACE(row.what);
        if (row.error.empty()) {
            EXPECT_NO_THROW(row.check());
            continue;
        }
        // Only bad_param_value is caught; another exception type leaves the loop, fails the test
        // and keeps later rows from running.
        try {
            row.check();
            // Reached only if the check returned normally; the failure is non-fatal, so the
            // remaining rows still run.
            ADD_FAILURE() << "accepted";
        } catch (bad_param_value const& e) {
            // The std::string operand makes this compare the whole text, not pointers, so any
            // change in wording fails here.
            EXPECT_EQ(e.what(), row.error);
        }
    }
}

} // namespace
