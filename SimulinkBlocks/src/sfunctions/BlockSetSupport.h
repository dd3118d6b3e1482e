// What the block set S-functions share around their block records: finding
// the record of the block being called, reporting errors with texts that
// outlive the callback, the pointer work entries they own, and the
// per-index files they write.
#pragma once

#include <blockdossier/BlockDossier.h>

#include "simstruc.h"

#include <fstream>
#include <memory>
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

using Files = std::vector<std::unique_ptr<std::ofstream>>;

// One slot per index: the comma-separated names are handed out to indexes
// 0, 1, 2, ...; an empty name, or an index past the list, gets no file.
// Each named file is opened for appending; one that cannot be opened drops
// what is written to it.
std::unique_ptr<Files> openFilesByIndex(std::string const& names, int count);

} // namespace blockset
