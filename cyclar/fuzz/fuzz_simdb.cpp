// Fuzz target of the ".simdb" loader: any bytes as a database file. A file
// is read whole or refused with a posted message, leaving the database
// empty; a database read saves to a file that reads back and saves to the
// same bytes.
#include "cyclar/messages.h"
#include "cyclar/simdb.h"
#include "fuzz_files.h"

#include <cstddef>
#include <cstdint>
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
    const cyclarfuzz::TempFile first(".simdb", "", 0);
    const cyclarfuzz::TempFile second(".simdb", "", 0);
    db.Save(first.path());
    QZC::SimDB back;
    back.Load(first.path(), false, false);
    if (!messageQueue().empty())
        std::abort();
    back.Save(second.path());
    if (bytesOf(first.path()) != bytesOf(second.path()))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const cyclarfuzz::TempFile file(".simdb", data, size);
    {
        messageQueue().clear();
        QZC::SimDB db;
        db.Load(file.path(), false, false);
        if (messageQueue().empty())
            checkSavedForm(db);
        else if (db.NodeCount() != 0)
            std::abort();  // a refused file leaves nothing behind
    }
    messageQueue().clear();
    return 0;
}
