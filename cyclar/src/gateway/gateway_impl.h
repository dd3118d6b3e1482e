// Helpers of the gateway sources: posting the core's exceptions, and
// telling whether a step posted an error.
#pragma once

#include "cyclar/messages.h"

#include <cstddef>
#include <exception>
#include <string>

namespace gateway {

// Runs f; an exception is posted as a fatal error. True when one was thrown.
template <class F>
bool postFaults(F&& f)
{
    try {
        f();
        return false;
    } catch (const std::exception& e) {
        postMessage(MessageSeverity::FatalError, std::string("Netlist simulator fault: ") + e.what());
    } catch (...) {
        postMessage(MessageSeverity::FatalError, "Netlist simulator fault of an unknown kind");
    }
    return true;
}

// The first FatalError queued after the first `mark` messages, else the
// first Error (the first Error first when `errorFirst`); null when there is
// neither.
inline const QueuedMessage* firstErrorSince(size_t mark, bool errorFirst = false)
{
    const QueuedMessage* error = nullptr;
    const QueuedMessage* fatal = nullptr;
    size_t i = 0;
    for (const QueuedMessage& m : messageQueue()) {
        if (i++ < mark)
            continue;
        if (!fatal && m.severity == static_cast<int32_t>(MessageSeverity::FatalError))
            fatal = &m;
        if (!error && m.severity == static_cast<int32_t>(MessageSeverity::Error))
            error = &m;
    }
    return errorFirst && error ? error : fatal ? fatal : error;
}

// True when an Error or FatalError was queued after the first `mark`
// messages.
inline bool errorPostedSince(size_t mark)
{
    return firstErrorSince(mark) != nullptr;
}

}  // namespace gateway
