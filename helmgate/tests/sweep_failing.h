// The sweep's cases that fail today, in one place: each with its failure
// in one line ("known": a fix is under way; "new": found by the sweep). The
// sweep skips them with that line; a case leaves its list when its fix
// lands.
#pragma once

#include <cstdint>
#include <string>

namespace sweep {

// The failure today of a kind's case, by its label ("Add sfix9_En3",
// "Neg sfix32_En16[3]", "Mult single complex"), or nullptr.
const char* kindFailsToday(const std::string& label);
// The failure today of the random model of a seed, or nullptr.
const char* modelFailsToday(std::uint64_t seed);

}  // namespace sweep
