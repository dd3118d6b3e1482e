// The process-wide registry of passes by name. The kit registers its own
// passes once per process while the first Context is created; other
// deliverables register theirs before they schedule them.
#pragma once

#include <string>

namespace fsdk {

class Pass;

// A pass class's static `create`.
using PassFactory = Pass* (*)();

namespace internal {

// Stores the factory under the name; a later registration of a name wins.
void registerPass(const std::string& name, PassFactory factory);

// The factory registered under the name, or null.
PassFactory findPass(const std::string& name);

}  // namespace internal
}  // namespace fsdk
