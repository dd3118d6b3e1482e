/*
 * Stores log messages in the order of the calls and lists them as texts, on request for one level.
 */
#include "testsupport/kitlog.h"

namespace testsupport {

void KitLog::notifyLog(int level, const std::string& message, const fsdk::log::LogParams& params) {
    entries.push_back({level, message, params.getParams()});
}

std::vector<std::string> KitLog::messages(int level) const {
    std::vector<std::string> keys;
    // The level has to be equal: 1 gives the warnings without the errors.
    for (const Entry& entry : entries)
        if (level < 0 || entry.level == level) keys.push_back(entry.message);
    return keys;
}

std::vector<std::string> KitLog::lines(int level) const {
    std::vector<std::string> texts;
    for (const Entry& entry : entries) {
        if (level >= 0 && entry.level != level) continue;
        std::string line = entry.message;
        // A message "loaded" with the parameters a=1 and b=2 becomes "loaded a=1 b=2".
        for (const auto& param : entry.params) line += " " + param.first + "=" + param.second;
        texts.push_back(line);
    }
    return texts;
}

}  // namespace testsupport
