// Helpers for the netlist parser, gateway and command tests: the bundled
// name map and example, the test data and the message queue.
#pragma once

#include "cyclar/messages.h"
#include <testsupport/process.h>

#include <testsupport/tempdir.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace nltest {

// The name map and netlists of the bundled example.
inline std::string examplePath(const std::string& name)
{
    return std::string(FENBA_EXAMPLE_DIR) + "/" + name;
}

inline std::string exampleMap()
{
    return examplePath("CyclarCMap.xml");
}

inline std::string dataPath(const std::string& name)
{
    return std::string(NETLIST_TEST_DATA_DIR) + "/" + name;
}

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

inline bool exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// Texts of the queued messages, the queue emptied.
inline std::vector<std::pair<int, std::string>> takeMessages()
{
    std::vector<std::pair<int, std::string>> all;
    for (const QueuedMessage& m : messageQueue())
        all.emplace_back(m.severity, m.text);
    messageQueue().clear();
    return all;
}

}  // namespace nltest
