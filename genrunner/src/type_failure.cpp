/*
 * Infers the types of a design and returns the likely cause of a failure as text, empty when no
 * type is invalid.
 */
#include <genrunner/type_failure.h>

#include <fsdk/design.h>
#include <fsdk/typeinferdebug.h>
#include <fsdk/typeinferpass.h>

#include <sstream>

namespace genrunner {

std::string typeInferenceFailure(const fsdk::Design& design) {
    fsdk::GlobalTypePass types;
    fsdk::TypeInferDebug debug(types, design);
    if (!debug.invalidTypesPresent()) return "";
    std::ostringstream report;
    debug.getLikelyFailureCause(report);
    std::string text = report.str();
    // Drops one final newline at most; the empty test comes first because back() on an empty
    // string is undefined.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

}  // namespace genrunner
