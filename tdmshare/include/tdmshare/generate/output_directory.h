// The directory that receives a folding's log, design file and reports:
// the design's "generateOutputPath" and "generateSubPath" joined when both
// are set, else "."; normalised, and created with its missing parents.
#pragma once

#include <string>

namespace fsdk {
class Design;
}

namespace folder {

// Throws TdmshareException, without a model, when the directory cannot be
// used: "Error: <path> exists, but it's not a directory." for a file on the
// way, "Cannot create output directory <dir>." when it cannot be made, and
// "Error: sub path <sub> leads out of output path <root>." for a sub path
// that climbs out of the output path with "..". Either attribute holding
// anything but a string is a failed check.
std::string foldingOutputDirectory(const fsdk::Design& design);

}  // namespace folder
