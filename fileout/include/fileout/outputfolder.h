// The folder a run writes its files into. make() makes it where it is
// missing, with every missing folder above it, each registered for the
// interrupt clean-up (interrupt.h) from its making; probe() checks that a
// new file can be made in it, which permissions alone do not tell (a
// read-only file system, a folder of the kernel's). Destroyed without
// keep(), it removes the folders it made that are empty by then (the run's
// own files went with its sets): a run that fails or is interrupted leaves
// no folder of its own, and never removes what another run, which found a
// folder this one made, moved into it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "fileout/fileout.h"
#include "fileout/interrupt.h"

namespace fileout {

class OutputFolder {
public:
    explicit OutputFolder(std::string path) : mPath(std::move(path)) {}
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // The folder there; a name on the way taken by a file is "Not a
    // directory".
    [[nodiscard]] Failure make();
    // A file made in the folder and removed again.
    [[nodiscard]] Failure probe() const;
    // The folders made stay.
    void keep();

private:
    std::string mPath;
    // The folders made, outermost first, each with its registration.
    std::vector<std::string> mMade;
    std::vector<TemporaryPath> mRegistrations;
};

}  // namespace fileout
