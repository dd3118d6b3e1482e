// Reference tools (xmllint, graphviz dot) run on files the tests write.
#pragma once

#include <cstdlib>
#include <string>

namespace fsdk {
namespace test {

// Runs a reference tool on a file the test wrote; true when it accepts it.
inline bool toolAccepts(const std::string& command, const std::string& file) {
    const std::string line = command + " '" + file + "' >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
}

}  // namespace test
}  // namespace fsdk
