// The folding's output directory.
#include <tdmshare/generate/output_directory.h>

#include <tdmshare/common/tdmshare_exception.h>

#include <fsdk/corevalues.h>
#include <fsdk/design.h>
#include <fsdk/globals.h>

#include <boost/filesystem/operations.hpp>
#include <boost/format.hpp>

#include "../common/check.h"

namespace folder {

namespace {

// Works out the directory for generated output from two design attributes, a root path and a sub
// path, and creates it where needed. If either attribute is missing, the answer is the current
// directory and nothing is created. A sub path that leads out of the root, or a path that cannot
// become a directory, ends in a TdmshareException.
const char* const kSourceFile = "tdmshare/tdmshare2";

namespace fs = boost::filesystem;

// The attribute's text; false when it is not set.
bool textOf(const fsdk::Design& design, const fsdk::StaticString& key, std::string& text) {
    const fsdk::ValueRefBase<const fsdk::Value> value = design[key.get(design.getContext())];
    if (!value.valid()) return false;
    const auto* string = dynamic_cast<const fsdk::StringValue*>(value.get_ptr());
    TDMSHARE_REQUIRE(string != nullptr, "a string value");
    text = string->getString();
    return true;
}

// Without a trailing "." of its own.
fs::path normalised(const fs::path& path) {
    fs::path normal = path.lexically_normal();
    // A path of just "." is kept, since removing its only element would leave it empty.
    if (normal.filename() == "." && normal != ".") normal.remove_filename();
    return normal;
}

[[noreturn]] void refuse(const boost::format& message) { throw TdmshareException(message.str()); }

}  // namespace

std::string foldingOutputDirectory(const fsdk::Design& design) {
    std::string root, sub;
    const bool hasRoot = textOf(design, fsdk::A_GENERATE_OUTPUT_PATH, root);
    const bool hasSub = textOf(design, fsdk::A_GENERATE_SUB_PATH, sub);
    if (!hasRoot || !hasSub) return ".";

    // Normalising first folds the inner steps, so only the leading element needs a look: "a/../b"
    // becomes "b" and is accepted, "a/../../b" becomes "../b" and is refused.
    const fs::path subPath = normalised(sub);
    if (!subPath.empty() && *subPath.begin() == "..")
        refuse(boost::format("Error: sub path %s leads out of output path %s.") % sub % root);
    const fs::path directory = normalised((boost::format("%s/%s") % root % sub).str());

    // A file anywhere on the way is named as the culprit.
    fs::path prefix;
    for (const fs::path& part : directory) {
        prefix /= part;
        boost::system::error_code error;
        if (fs::exists(prefix, error) && !fs::is_directory(prefix, error))
            refuse(boost::format("Error: %s exists, but it's not a directory.") % prefix.string());
    }
    boost::system::error_code error;
    fs::create_directories(directory, error);
    // The extra test makes sure that a directory is really there, even when creation reported no
    // error.
    if (error || !fs::is_directory(directory, error))
        refuse(boost::format("Cannot create output directory %s.") % directory.string());
    return directory.string();
}

}  // namespace folder
