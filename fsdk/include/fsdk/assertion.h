// Internal consistency checks of the design kit and of the deliverables built
// on it. Checks never compile out: a failed check reaches the installed
// UnreachableHandler, whose default prints a restriction report and exits.
#pragma once

namespace fsdk {

// Receiver of failed checks. Installed handlers are not owned and are never
// destroyed through this base.
class UnreachableHandler {
public:
    UnreachableHandler() = default;
    UnreachableHandler(const UnreachableHandler&) = default;
    UnreachableHandler& operator=(const UnreachableHandler&) = default;

    virtual void operator()(const char* condition, const char* file, unsigned line, const char* function,
                            const char* message) = 0;

    // Makes `handler` the current one; it must stay alive while installed.
    static void setUnreachableHandler(UnreachableHandler* handler);

protected:
    ~UnreachableHandler() = default;
};

// Forwards a failed check to the current handler. Returns only when that
// handler returns; the code after the check then runs on.
void fsdkAssertHandler(const char* condition, const char* file, unsigned line, const char* function,
                       const char* message);

// Whether the condition held; a failed one has been reported.
inline bool fsdkCheck(bool held, const char* condition, const char* file, unsigned line, const char* function) {
    if (!held) fsdkAssertHandler(condition, file, line, function, nullptr);
    return held;
}

}  // namespace fsdk

// Checks a condition and yields whether it held, so that code after a
// returning handler can recover in the same expression:
//     if (!FSDK_ASSERT(ctx)) return {};
#define FSDK_ASSERT(cond) \
    ::fsdk::fsdkCheck(static_cast<bool>(cond), #cond, __FILE__, static_cast<unsigned>(__LINE__), __PRETTY_FUNCTION__)
