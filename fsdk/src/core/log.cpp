#include "fsdk/log.h"

#include <iostream>

#include "contextimpl.h"

namespace fsdk {
namespace log {

namespace {

void output(int level, const std::string& message, const LogParams& params) {
    if (Context* ctx = internal::ContextImpl::getThreadContext()) {
        if (ContextListener* listener = internal::ContextImpl::of(*ctx).listener()) {
            listener->notifyLog(level, message, params);
            return;
        }
    }
    static const char* const kLevelWords[] = {"Info", "Warning", "Error"};
    std::cerr << "FSDK " << kLevelWords[level] << ": " << message << ": ";
    const char* separator = "";
    for (const auto& param : params.getParams()) {
        std::cerr << separator << param.first << "='" << param.second << "'";
        separator = ", ";
    }
    std::cerr << "." << std::endl;
}

}  // namespace

namespace detail {
std::string valueText(const Value* value) { return value ? value->toString() : "*INVALID*"; }
}  // namespace detail

LogParams operator%(const LogParams& a, const LogParams& b) {
    LogParams::Map joined = a.getParams();
    joined.insert(b.getParams().begin(), b.getParams().end());  // keeps a's value on equal keys
    return LogParams(joined);
}

void info(const std::string& message, const LogParams& params) { output(0, message, params); }
void warn(const std::string& message, const LogParams& params) { output(1, message, params); }
void error(const std::string& message, const LogParams& params) { output(2, message, params); }

}  // namespace log
}  // namespace fsdk
