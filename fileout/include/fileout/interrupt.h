// The clean-up after an interrupt. A tool writes its files beside their
// places and moves them in only when whole (replacement.h); interrupted
// before that, it must leave neither those new files nor a folder it made
// for them. While a TemporaryPath holds a path, the path is registered; on
// SIGINT, SIGTERM or SIGHUP the handler that armInterruptCleanup installs
// removes every registered file, then every registered folder that is empty
// by then, and ends the process by the same signal with its default action, so
// that whoever started it sees an interrupted run (a shell says 128 plus
// the signal's number). A run folder, which a tool makes for itself alone
// (runfolder.h) and fills through writers that know nothing of the
// register, is registered as a tree: it goes with all it holds, before the
// folders. What a run killed where no handler runs leaves, the next run
// removes (runfolder.h).
//
// The contract a writer keeps:
// - A file is registered from its making (with O_EXCL, so that the name is
//   the writer's own) until it was moved in or removed; a folder from its
//   making until what it holds is in place. A folder is removed only when
//   empty: whatever else it holds by then stays. A tree is removed whole,
//   as deep as kTreeDepth levels below it; it is released before anything
//   it holds must stay.
// - Paths are taken as they are: a relative one is taken against the
//   working folder at the moment of the signal, so a writer that changes
//   its working folder registers absolute paths.
// - Making a file and registering it, or moving files in and unregistering
//   them, are done while the signals are held (InterruptsHeld): an
//   interrupt then finds either every new file beside its place or every
//   one in it, and comes when the hold ends.
// - The handler runs on whichever thread the signal is delivered to. A tool
//   with worker threads starts them while it holds the signals (a thread
//   keeps the mask it was started with), so that the handler runs on the
//   thread that registers.
// A crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) removes them the same
// way before the process ends by it, or by the tool's own crash exit. A
// write into a closed pipe fails with EPIPE (SIGPIPE no longer ends the
// process), a failed write its writer reports.
// removeTemporaries is async-signal-safe, for a tool's own clean-up in
// signal context.
#pragma once

#include <atomic>
#include <csignal>
#include <string>

namespace fileout {

// Installs the clean-up handlers for the interrupts, the crashes and
// SIGPIPE. A signal the process ignores (as a shell has a program in the
// background ignore SIGINT) stays ignored. After a crash's clean-up,
// `crashExit`, when given, is called with the signal: async-signal-safe, it
// ends the process its own way (a tool's fatal exit); when it returns, or
// without it, the process ends by the signal. Later calls do nothing.
void armInterruptCleanup(void (*crashExit)(int signal) = nullptr);

// Removes every registered file and tree, then every registered folder
// that is empty; async-signal-safe.
void removeTemporaries() noexcept;

// One registered path, unregistered when the object is destroyed.
class TemporaryPath {
public:
    enum class Kind { kFile, kFolder, kTree };
    // The deepest a tree's entries are removed, in levels below it.
    static constexpr int kTreeDepth = 16;

    TemporaryPath() = default;
    ~TemporaryPath() { release(); }
    TemporaryPath(TemporaryPath&& other) noexcept : mSlot(other.mSlot) { other.mSlot = nullptr; }
    TemporaryPath& operator=(TemporaryPath&& other) noexcept;
    TemporaryPath(const TemporaryPath&) = delete;
    TemporaryPath& operator=(const TemporaryPath&) = delete;

    // Registers `path` in place of what this held; false, with errno
    // ENAMETOOLONG (a path of PATH_MAX bytes or more) or ENOMEM (no memory
    // for the register to grow), when it cannot be. The register takes as
    // many paths as a run makes.
    bool assign(const std::string& path, Kind kind) noexcept;
    void release() noexcept;
    bool registered() const { return mSlot != nullptr; }

private:
    // The state of the register's slot that holds the path.
    std::atomic<int>* mSlot = nullptr;
};

// Holds the interrupts (SIGINT, SIGTERM, SIGHUP) on the calling thread
// while it lives: one that comes meanwhile is delivered when the hold ends.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t mPrevious;
};

}  // namespace fileout
