// The register of temporary paths and the interrupt handler. The handler
// may run at any moment, so the register is a fixed table whose entries
// change state atomically: it reads a path only in an entry marked as
// holding one, and calls nothing but unlink, rmdir, the calls a tree's
// removal reads and removes its entries with (openat, getdents64, lseek,
// unlinkat, close), sigaction and raise (and a tool's own crash exit).
#include "fileout/interrupt.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

#include "fileoutimpl.h"

namespace fileout {

namespace {

enum State : int { kFree, kFilling, kFile, kFolder, kTree };
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the states");

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};

// The register grows by blocks, never shrinks: a block once linked stays,
// so the handler walks the chain without a lock whenever it comes.
constexpr int kBlockSlots = 256;
struct Block {
    Slot slots[kBlockSlots];
    std::atomic<Block*> next{nullptr};
};
static_assert(std::atomic<Block*>::is_always_lock_free, "the handler follows the chain");

Block gFirst;

// Calls `visit` with every slot of the register, in order.
template <typename Visit>
void forEachSlot(Visit visit) noexcept {
    for (Block* block = &gFirst; block; block = block->next.load(std::memory_order_acquire))
        for (Slot& slot : block->slots) visit(slot);
}

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};
// What a fault of the program's own raises, or an abort.
constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

sigset_t interruptSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : kInterrupts) sigaddset(&signals, signal);
    return signals;
}

void (*gCrashExit)(int) = nullptr;

// Ends the process by `signal` with its default action.
void endBy(int signal) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    // Blocked while the handler runs: delivered, with the default action,
    // as soon as it returns (a fault raises itself again there).
    ::raise(signal);
}

void onInterrupt(int signal) {
    removeTemporaries();
    endBy(signal);
}

void onCrash(int signal) {
    removeTemporaries();
    if (gCrashExit) gCrashExit(signal);
    endBy(signal);
}

// A write into a pipe nobody reads fails with EPIPE, which its writer
// reports as any failed write, instead of ending the process unannounced.
// Caught rather than ignored: a program the tool starts gets the default.
void onBrokenPipe(int) {}

// Installs `handler` for `signal`, unless the process ignores it.
void install(int signal, void (*handler)(int), const sigset_t& mask, int flags) {
    struct sigaction previous {};
    ::sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = mask;
    action.sa_flags = flags;
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

// No allocation: a buffer on the stack for each level.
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

void armInterruptCleanup(void (*crashExit)(int signal)) {
    static bool armed = false;
    if (armed) return;
    armed = true;
    gCrashExit = crashExit;
    // One clean-up at a time: an interrupt waits while a clean-up runs.
    const sigset_t interrupts = interruptSignals();
    for (int signal : kInterrupts) install(signal, onInterrupt, interrupts, 0);
    for (int signal : kCrashes) install(signal, onCrash, interrupts, 0);
    sigset_t none;
    sigemptyset(&none);
    install(SIGPIPE, onBrokenPipe, none, SA_RESTART);
}

void removeTemporaries() noexcept {
    forEachSlot([](Slot& slot) {
        if (slot.state.load(std::memory_order_acquire) == kFile) ::unlink(slot.path);
    });
    forEachSlot([](Slot& slot) {
        if (slot.state.load(std::memory_order_acquire) == kTree)
            removeTree(AT_FDCWD, slot.path, TemporaryPath::kTreeDepth);
    });
    // Folders inside folders: passes until one removes nothing (a folder
    // gone already fails).
    for (bool removed = true; removed;) {
        removed = false;
        forEachSlot([&removed](Slot& slot) {
            if (slot.state.load(std::memory_order_acquire) == kFolder && ::rmdir(slot.path) == 0) removed = true;
        });
    }
}

TemporaryPath& TemporaryPath::operator=(TemporaryPath&& other) noexcept {
    if (this != &other) {
        release();
        mSlot = other.mSlot;
        other.mSlot = nullptr;
    }
    return *this;
}

bool TemporaryPath::assign(const std::string& path, Kind kind) noexcept {
    release();
    if (path.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return false;
    }
    for (Block* block = &gFirst;;) {
        for (Slot& slot : block->slots) {
            int expected = kFree;
            if (!slot.state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) continue;
            std::memcpy(slot.path, path.c_str(), path.size() + 1);
            const State state = kind == Kind::kFile ? kFile : kind == Kind::kFolder ? kFolder : kTree;
            slot.state.store(state, std::memory_order_release);
            mSlot = &slot.state;
            return true;
        }
        Block* next = block->next.load(std::memory_order_acquire);
        if (!next) {
            // Every slot taken: a new block at the end, unless another
            // thread linked one first.
            Block* grown = new (std::nothrow) Block;
            if (!grown) {
                errno = ENOMEM;
                return false;
            }
            if (block->next.compare_exchange_strong(next, grown, std::memory_order_acq_rel))
                next = grown;
            else
                delete grown;
        }
        block = next;
    }
}

void TemporaryPath::release() noexcept {
    if (!mSlot) return;
    mSlot->store(kFree, std::memory_order_release);
    mSlot = nullptr;
}

InterruptsHeld::InterruptsHeld() {
    const sigset_t signals = interruptSignals();
    ::pthread_sigmask(SIG_BLOCK, &signals, &mPrevious);
}

InterruptsHeld::~InterruptsHeld() { ::pthread_sigmask(SIG_SETMASK, &mPrevious, nullptr); }

}  // namespace fileout
