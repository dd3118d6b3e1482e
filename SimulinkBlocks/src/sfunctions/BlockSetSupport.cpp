// Block records, error texts, work entries and the appended files of the
// block set S-functions.
#include "BlockSetSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace blockset {

BlockDossier* findRecord(SimStruct* S) { return block_factory.find_block(ssGetPath(S)); }

BlockDossier* requireRecord(SimStruct* S)
{
    BlockDossier* record = findRecord(S);
    if (!record)
        fail(S, std::string("Internal error: no block record is registered for ") + ssGetPath(S));
    return record;
}

void fail(SimStruct* S, std::string text)
{
    // ssSetErrorStatus keeps the pointer it is given, not the characters, so the text must outlive
    // this call. One string serves the whole module.
    static std::string message;
    message = std::move(text);
    ssSetErrorStatus(S, message.c_str());
}

bool reportRecordError(SimStruct* S, BlockDossier const& record)
{
    if (record.get_error().empty())
        return false;
    fail(S, record.get_error());
    return true;
}

bool prepareRecord(SimStruct* S, BlockDossier& record)
{
    record.prepare_for_simulation(record.param_names.empty());
    return !reportRecordError(S, record);
}

void recordSampleTime(SimStruct* S)
{
    BlockDossier* record = requireRecord(S);
    if (!record || !prepareRecord(S, *record))
        return;
    double const t = record->get_sample_time();
    // A period of 0.5 or 0 passes unchanged; a negative value, or NaN, which fails the comparison,
    // becomes inherited.
    ssSetSampleTime(S, 0, t >= 0 ? t : INHERITED_SAMPLE_TIME);
    ssSetOffsetTime(S, 0, 0.0);
}

void releaseValues(SimStruct* S, int entry, BlockDossier const& record,
                   void (BlockDossier::*deleteValues)(PortValues const&) const)
{
    // takeEntry clears the entry first, so a second call finds null and does nothing.
    if (std::unique_ptr<PortValues> values = takeEntry<PortValues>(S, entry))
        (record.*deleteValues)(*values);
}

AppendedFile::AppendedFile(std::string path, std::string parameter)
    : mPath(std::move(path)), mParameter(std::move(parameter))
{
    std::error_code ignored;
    bool const earlier = std::filesystem::is_regular_file(mPath, ignored);
    mFile = mText.open(mPath, "wb");
    if (!mFile)
        throw std::runtime_error(failure(std::strerror(errno)));
    if (!earlier)
        return;
    std::ifstream in(mPath, std::ios::binary);
    char buffer[1 << 14];
    // The last read normally comes up short and fails, yet gcount tells how much arrived: 20000
    // bytes are copied as 16384 and 3616, then a read of 0 ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        if (std::fwrite(buffer, 1, static_cast<std::size_t>(in.gcount()), mFile) !=
            static_cast<std::size_t>(in.gcount()))
            throw std::runtime_error(failure(std::strerror(errno)));
    // A stream that never opened also leaves the loop, but without reaching eof, so it is refused
    // here instead of passing as an empty file.
    if (in.bad() || !in.eof())
        throw std::runtime_error(failure("its earlier text cannot be read"));
}

AppendedFile::~AppendedFile()
{
    // A file still open here was never committed. The stream is closed before mText is destroyed.
    if (mFile)
        std::fclose(mFile);
}

void AppendedFile::writeLine(std::string const& text)
{
    if (std::fputs(text.c_str(), mFile) == EOF || std::fputc('\n', mFile) == EOF)
        throw std::runtime_error(failure(std::strerror(errno)));
}

std::optional<std::string> AppendedFile::close()
{
    // Buffered text may fail to reach the disk only now, so commit() waits for a clean close.
    // mFile is nulled either way, or the destructor would close it twice.
    fileout::Failure written = fileout::closeFile(mFile);
    mFile = nullptr;
    if (!written)
        if (std::optional<fileout::FileFailure> const moved = mText.commit())
            written = moved->reason;
    if (written)
        return failure(*written);
    return std::nullopt;
}

std::string AppendedFile::failure(std::string const& reason) const
{
    return "Cannot write the file '" + mPath + "' (" + mParameter + "): " + reason;
}

std::unique_ptr<Files> openFilesByIndex(std::string const& names, int count, std::string const& parameter)
{
    auto files = std::make_unique<Files>(static_cast<std::size_t>(count < 0 ? 0 : count));
    std::size_t at = 0;
    // With "a,,b" and four slots, index 0 gets "a", index 1 nothing and index 2 "b"; at is then 5,
    // past the length of 4, so index 3 stays empty. Spaces around a name are kept.
    for (std::size_t index = 0; index < files->size() && at <= names.size(); ++index) {
        std::size_t const comma = std::min(names.find(',', at), names.size());
        std::string const name = names.substr(at, comma - at);
        if (!name.empty())
            (*files)[index] = std::make_unique<AppendedFile>(name, parameter);
        at = comma + 1;
    }
    return files;
}

bool closeFiles(SimStruct* S, int entry)
{
    std::optional<std::string> first;
    // The loop goes on after a failure so that the remaining files are still closed and committed.
    if (std::unique_ptr<Files> files = takeEntry<Files>(S, entry))
        for (std::unique_ptr<AppendedFile>& file : *files)
            if (file)
                if (std::optional<std::string> failure = file->close(); failure && !first)
                    first = std::move(failure);
    if (first)
        fail(S, *first);
    return !first;
}

} // namespace blockset
