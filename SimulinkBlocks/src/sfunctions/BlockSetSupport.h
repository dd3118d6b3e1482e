// What the block set S-functions share around their block records: finding
// the record of the block being called, reporting errors with texts that
// outlive the callback, the pointer work entries they own, and the
// per-index files they write.
#pragma once

#include <blockdossier/BlockDossier.h>
#include <fileout/replacement.h>

#include "simstruc.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace blockset {

// The record registered under the block's Simulink path, or null.
BlockDossier* findRecord(SimStruct* S);
// The record; without one, the block's error status says so and null is
// returned (for every callback but the sizes one).
BlockDossier* requireRecord(SimStruct* S);

// Sets the error status to a copy of the text, kept until the next report
// of this module (the engine reads the status after the callback).
void fail(SimStruct* S, std::string text);
// The record's error text as the error status; false when there is none.
bool reportRecordError(SimStruct* S, BlockDossier const& record);

// The sample-time callback's part: the Java peer prepares the record (its
// parameters reloaded while it knows none); false when the record then
// holds an error, which became the error status.
bool prepareRecord(SimStruct* S, BlockDossier& record);
// The sample-time callback of a block with one sample time: the record
// prepared, then its sample time when it has one, else inherited.
void recordSampleTime(SimStruct* S);

// The engine terminates every block whose sizes ran, started or not; sizes
// that stopped early (no record, a port count refused) declared no work
// entries, and such a block has nothing in them.
template <class T>
T* workEntry(SimStruct* S, int entry)
{
    void** work = ssGetPWork(S);
    return work ? static_cast<T*>(work[entry]) : nullptr;
}

// Forgets what the entry points to (the record, which the block does not own).
inline void clearEntry(SimStruct* S, int entry)
{
    if (void** work = ssGetPWork(S))
        work[entry] = nullptr;
}

// The work entry owns the object until it is taken back.
template <class T>
void storeEntry(SimStruct* S, int entry, std::unique_ptr<T> object)
{
    ssGetPWork(S)[entry] = object.release();
}

template <class T>
std::unique_ptr<T> takeEntry(SimStruct* S, int entry)
{
    std::unique_ptr<T> object(workEntry<T>(S, entry));
    clearEntry(S, entry);
    return object;
}

// A vector of port values in a work entry, given back to the record.
void releaseValues(SimStruct* S, int entry, BlockDossier const& record,
                   void (BlockDossier::*deleteValues)(PortValues const&) const);

// A file a block appends lines to while the simulation runs, whole or not at
// all: the file's earlier text and the new lines go into a new file beside
// it (fileout/replacement.h), which takes its place when the block closes it
// as the simulation ends. A failed write, a simulation that never closes it
// or an interrupt leaves the file as it was.
class AppendedFile {
public:
    // Throws std::runtime_error naming the file, the dialog parameter that
    // names it and the reason when it cannot be opened.
    AppendedFile(std::string path, std::string parameter);
    AppendedFile(AppendedFile const&) = delete;
    AppendedFile& operator=(AppendedFile const&) = delete;
    ~AppendedFile();

    // The text and a line end; throws as the constructor when a write fails.
    void writeLine(std::string const& text);
    // Moves the file in; the error text when it was not written whole.
    std::optional<std::string> close();

private:
    std::string failure(std::string const& reason) const;

    std::string mPath;
    std::string mParameter;
    fileout::ReplacementSet mText;
    std::FILE* mFile = nullptr;
};

using Files = std::vector<std::unique_ptr<AppendedFile>>;

// One slot per index: the comma-separated names of the dialog parameter
// `parameter` are handed out to indexes 0, 1, 2, ...; an empty name, or an
// index past the list, gets no file. Each named file is opened for
// appending (AppendedFile, which throws for one that cannot be opened).
std::unique_ptr<Files> openFilesByIndex(std::string const& names, int count, std::string const& parameter);

// Takes back the files of a work entry and closes them; the first that was
// not written whole becomes the block's error status (false).
bool closeFiles(SimStruct* S, int entry);

} // namespace blockset
