// The register of temporary paths and the interrupt handler. The handler
// may run at any moment, so the register is a fixed table whose entries
// change state atomically: it reads a path only in an entry marked as
// holding one, and calls nothing but unlink, rmdir, the calls a tree's
// removal reads and removes its entries with (openat, getdents64, lseek,
// unlinkat, close), sigaction and raise.
#include "fileout/interrupt.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

namespace fileout {

namespace {

enum State : int { kFree, kFilling, kFile, kFolder, kTree };
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the states");

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};

Slot gSlots[TemporaryPath::kCapacity];

sigset_t interruptSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

void onInterrupt(int signal) {
    removeTemporaries();
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    // Blocked while the handler runs: delivered, with the default action,
    // as soon as it returns.
    ::raise(signal);
}

// Removes the entry `name` of the folder `parent` with everything below it,
// down to `depth` levels; true when it is gone. No allocation: a buffer on
// the stack for each level.
bool removeTree(int parent, const char* name, int depth) noexcept {
    if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT) return true;
    if (errno != EISDIR || depth <= 0) return false;
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return false;
    // Entries removed while the folder is read may move the others: read
    // it again from the start until a pass removes nothing more.
    for (bool removed = true; removed;) {
        removed = false;
        ::lseek(folder, 0, SEEK_SET);
        alignas(dirent64) char buffer[2048];
        for (ssize_t length; (length = ::getdents64(folder, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < length;) {
                const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
                at += entry->d_reclen;
                const char* entryName = entry->d_name;
                const bool dots = entryName[0] == '.' && (!entryName[1] || (entryName[1] == '.' && !entryName[2]));
                if (!dots && removeTree(folder, entryName, depth - 1)) removed = true;
            }
    }
    ::close(folder);
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

}  // namespace

void armInterruptCleanup() {
    static bool armed = false;
    if (armed) return;
    armed = true;
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction previous {};
        ::sigaction(signal, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        // One clean-up at a time.
        action.sa_mask = interruptSignals();
        ::sigaction(signal, &action, nullptr);
    }
}

void removeTemporaries() noexcept {
    for (Slot& slot : gSlots)
        if (slot.state.load(std::memory_order_acquire) == kFile) ::unlink(slot.path);
    for (Slot& slot : gSlots)
        if (slot.state.load(std::memory_order_acquire) == kTree)
            removeTree(AT_FDCWD, slot.path, TemporaryPath::kTreeDepth);
    // Folders inside folders: passes until one removes nothing (a folder
    // gone already fails).
    for (bool removed = true; removed;) {
        removed = false;
        for (Slot& slot : gSlots)
            if (slot.state.load(std::memory_order_acquire) == kFolder && ::rmdir(slot.path) == 0) removed = true;
    }
}

TemporaryPath& TemporaryPath::operator=(TemporaryPath&& other) noexcept {
    if (this != &other) {
        release();
        mSlot = other.mSlot;
        other.mSlot = -1;
    }
    return *this;
}

bool TemporaryPath::assign(const std::string& path, Kind kind) noexcept {
    release();
    if (path.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return false;
    }
    for (int k = 0; k < kCapacity; ++k) {
        int expected = kFree;
        if (!gSlots[k].state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) continue;
        std::memcpy(gSlots[k].path, path.c_str(), path.size() + 1);
        const State state = kind == Kind::kFile ? kFile : kind == Kind::kFolder ? kFolder : kTree;
        gSlots[k].state.store(state, std::memory_order_release);
        mSlot = k;
        return true;
    }
    errno = EMFILE;
    return false;
}

void TemporaryPath::release() noexcept {
    if (mSlot < 0) return;
    gSlots[mSlot].state.store(kFree, std::memory_order_release);
    mSlot = -1;
}

InterruptsHeld::InterruptsHeld() {
    const sigset_t signals = interruptSignals();
    ::pthread_sigmask(SIG_BLOCK, &signals, &mPrevious);
}

InterruptsHeld::~InterruptsHeld() { ::pthread_sigmask(SIG_SETMASK, &mPrevious, nullptr); }

}  // namespace fileout
