// Helpers for the netlist parser, gateway and command tests: a temporary
// directory, small file access, the bundled name map and running reference
// tools by argument list.
#pragma once

#include "cyclar/messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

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

// A fresh directory, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "nltest-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data()))
            ADD_FAILURE() << "cannot create a temporary directory";
        mPath = buffer.data();
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(mPath, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return mPath; }
    std::string file(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

inline void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// Runs a program found on PATH with these arguments, in directory cwd and
// with its standard output into outPath (each when given); the exit status,
// or -1 when it did not start.
inline int runProgram(const std::vector<std::string>& argv, const std::string& outPath = std::string(),
                      const std::string& cwd = std::string())
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!outPath.empty())
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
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
