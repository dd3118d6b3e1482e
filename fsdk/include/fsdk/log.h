// User-facing log messages: upper-case keys with key/value parameters. They
// go to the current Context's listener, or to standard error as
// "FSDK <level>: <KEY>: k='v', ... ." when none is installed.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <type_traits>

#include "fsdk/refbase.h"

namespace fsdk {
namespace log {

// The parameters of a message, in key order.
class LogParams {
public:
    using Map = std::map<std::string, std::string>;

    LogParams() = default;
    LogParams(const std::string& key, const std::string& value) : mParams{{key, value}} {}
    explicit LogParams(const Map& params) : mParams(params) {}

    const Map& getParams() const { return mParams; }

private:
    Map mParams;
};

namespace detail {
std::string valueText(const Value* value);
}

// One pair whose value is what streaming `value` writes.
template <class T, class = std::enable_if_t<!isRefLike<T>>>
LogParams makeLogParams(const std::string& key, const T& value) {
    std::ostringstream os;
    os << value;
    return LogParams(key, os.str());
}

// One pair holding a value's text form, or "*INVALID*" for an empty reference.
template <class T, class D>
LogParams makeLogParams(const std::string& key, const RefLikeBase<T, D>& value) {
    return LogParams(key, detail::valueText(value.crtp().get_ptr()));
}

// The pairs of a, plus those of b whose keys a lacks.
LogParams operator%(const LogParams& a, const LogParams& b);

void info(const std::string& message, const LogParams& params);
void warn(const std::string& message, const LogParams& params);
void error(const std::string& message, const LogParams& params);

}  // namespace log
}  // namespace fsdk
