// A folder a run makes for itself alone inside the folder it writes into,
// and fills through writers that know nothing of the interrupt register:
// registered as a tree (interrupt.h) from its making, and removed with all
// it holds when destroyed, unless kept. A run killed where no handler runs
// (SIGKILL, the system's out-of-memory kill) leaves it behind, hidden as
// ".<stem>.<process>.<n>.fenba-tmp" (as a new file beside its place is
// hidden as ".<file>.<process>.<n>.fenba-tmp"): the next run that makes a
// run folder of the same stem there, finding no living run writing into the
// folder, removes every such folder and file first. A living run's
// temporaries, a user's entry of another name and a kept folder stay.
#pragma once

#include <memory>
#include <string>

#include "fileout/fileout.h"
#include "fileout/interrupt.h"

namespace fileout {

class FolderHold;

class RunFolder {
public:
    RunFolder() = default;
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    // A new folder inside `parent` for `stem` (the tool's, the same for
    // every run of it); the reason when it cannot be made.
    [[nodiscard]] Failure make(const std::string& parent, const std::string& stem);
    // Its path, "" before it is made.
    const std::string& path() const { return mPath; }
    // The folder stays with what it holds, renamed where it can be so that
    // no later run takes it for a dead run's (".<stem>.<process>.<n>.fenba-kept"),
    // out of the interrupt's clean-up; where it is now.
    std::string keep();

private:
    std::shared_ptr<FolderHold> mHold;
    std::string mParent, mStem;
    std::string mPath;
    TemporaryPath mRegistration;
};

}  // namespace fileout
