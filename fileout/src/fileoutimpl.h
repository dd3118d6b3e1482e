// What the checked writes share.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "fileout/fileout.h"
#include "fileout/interrupt.h"

namespace fileout {

// The text of an error number; a stream that failed without one (its error
// indicator set long before) still failed.
inline std::string reasonOf(int error) { return error ? std::strerror(error) : "a write to it failed"; }

// Makes the folder `path` where missing, with every missing folder above
// it, each added to `made` (outermost first) and registered for the
// interrupt clean-up in `registrations` from its making. A name on the way
// taken by a file is "Not a directory"; a folder someone else made
// meanwhile is theirs, and not added.
Failure makeMissingFolders(const std::string& path, std::vector<std::string>& made,
                           std::vector<TemporaryPath>& registrations);

}  // namespace fileout
