// Fuzz target of the ".simdb" loader: any bytes as a database file. A file
// is read whole or refused with a posted message, leaving the database
// empty; a database read saves to a file that reads back and saves to the
// same bytes.
#include "cyclar/messages.h"
#include "cyclar/simdb.h"
#include "fuzz_files.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The database's file, read back: saved once more it must not change.
void checkSavedForm(const QZC::SimDB& db)
{
    const std::string first = cyclarfuzz::writeTemp(".simdb", "", 0);
    const std::string second = cyclarfuzz::writeTemp(".simdb", "", 0);
    db.Save(first);
    QZC::SimDB back;
    back.Load(first, false, false);
    if (!messageQueue().empty())
        std::abort();
    back.Save(second);
    if (bytesOf(first) != bytesOf(second))
        std::abort();
    std::remove(first.c_str());
    std::remove(second.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = cyclarfuzz::writeTemp(".simdb", data, size);
    {
        messageQueue().clear();
        QZC::SimDB db;
        db.Load(path, false, false);
        if (messageQueue().empty())
            checkSavedForm(db);
        else if (db.NodeCount() != 0)
            std::abort();  // a refused file leaves nothing behind
    }
    messageQueue().clear();
    std::remove(path.c_str());
    return 0;
}
