// The design kit's log for tests: a Context listener that keeps every
// message logged while it is the listener (Context::setListener), with its
// level (0 info, 1 warning, 2 error) and parameters, in order; nothing goes
// to standard error meanwhile.
#pragma once

#include <string>
#include <vector>

#include <fsdk/context.h>
#include <fsdk/log.h>

namespace testsupport {

class KitLog final : public fsdk::ContextListener {
public:
    struct Entry {
        int level;
        std::string message;
        fsdk::log::LogParams::Map params;
    };

    void notifyLog(int level, const std::string& message, const fsdk::log::LogParams& params) override;

    // The message keys in order; only those of `level` when it is 0 or more.
    std::vector<std::string> messages(int level = -1) const;
    // The same, each key followed by its parameters as " key=value" in key
    // order.
    std::vector<std::string> lines(int level = -1) const;

    std::vector<Entry> entries;
};

}  // namespace testsupport
