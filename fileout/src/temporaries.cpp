// The temporaries' names, and the holds on their folders by which a run
// tells what a dead run left from what a living one is writing.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <mutex>

#include "fileoutimpl.h"

namespace fileout {

namespace {

// The digits of the widest int, a process's number or an attempt.
constexpr std::size_t kDigits = 10;
// What a name holds beside its stem at most: the dot before it, the
// process and the attempt with their dots, and the longer mark.
constexpr std::size_t kTagRoom = 1 + 1 + kDigits + 1 + kDigits + std::max(kTemporaryMark.size(), kKeptMark.size());

// `stem` cut to the room a name of `nameMax` bytes leaves it, always the
// same for a stem and a folder, so that a run folder's stem is known
// again. The cut falls between characters: a UTF-8 name stays one.
std::string shortStem(const std::string& stem, long nameMax) {
    const std::size_t room = nameMax > static_cast<long>(kTagRoom) ? static_cast<std::size_t>(nameMax) - kTagRoom : 1;
    if (stem.size() <= room) return stem;
    std::size_t cut = room;
    while (cut > 1 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    return stem.substr(0, cut);
}

// Whether `digits` is a number as std::to_string writes an int's (no sign,
// no leading zero); a process's number is never 0.
bool isNumber(std::string_view digits, bool positive) {
    if (digits.empty() || digits.size() > kDigits) return false;
    if (digits[0] == '0') return digits.size() == 1 && !positive;
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The process's holds. A hold lives as long as a temporary of the process
// in its folder; the list forgets it when it is gone.
struct Holds {
    std::mutex mutex;
    std::vector<std::weak_ptr<FolderHold>> held;
};

Holds& processHolds() {
    static Holds all;
    return all;
}

int lockFolder(int descriptor, int operation) {
    int locked;
    while ((locked = ::flock(descriptor, operation)) != 0 && errno == EINTR) {
    }
    return locked;
}

// Removes what dead runs left in `folder`: every regular file of the
// temporaries' form, and every folder of the form of `runStem` (none when
// empty). Never a link, nor a name of any other form.
void removeLitter(int folder, const std::string& runStem, long nameMax) {
    const std::string runFolderStem = runStem.empty() ? "" : shortStem(runStem, nameMax);
    // The names first: a folder read while entries go may skip others.
    std::vector<std::string> names;
    const int reading = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = reading < 0 ? nullptr : ::fdopendir(reading);
    if (!entries) {
        if (reading >= 0) ::close(reading);
        return;
    }
    while (const dirent* entry = ::readdir(entries))
        if (!temporaryStem(entry->d_name).empty()) names.emplace_back(entry->d_name);
    ::closedir(entries);
    for (const std::string& name : names) {
        struct stat info {};
        if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(info.st_mode))
            ::unlinkat(folder, name.c_str(), 0);
        else if (S_ISDIR(info.st_mode) && !runFolderStem.empty() && temporaryStem(name) == runFolderStem)
            removeTree(folder, name.c_str(), TemporaryPath::kTreeDepth);
    }
}

}  // namespace

std::string temporaryName(const std::string& stem, int attempt, std::string_view mark, long nameMax) {
    std::string name =
        "." + shortStem(stem, nameMax) + "." + std::to_string(::getpid()) + "." + std::to_string(attempt);
    return name.append(mark);
}

std::string_view temporaryStem(std::string_view name) {
    const std::size_t mark = kTemporaryMark.size();
    if (name.size() <= mark || name[0] != '.' || name.substr(name.size() - mark) != kTemporaryMark) return {};
    std::string_view rest = name.substr(1, name.size() - 1 - mark);
    const std::size_t attempt = rest.rfind('.');
    if (attempt == std::string_view::npos || !isNumber(rest.substr(attempt + 1), false)) return {};
    rest = rest.substr(0, attempt);
    const std::size_t process = rest.rfind('.');
    if (process == std::string_view::npos || process == 0 || !isNumber(rest.substr(process + 1), true)) return {};
    return rest.substr(0, process);
}

FolderHold::FolderHold(int descriptor, dev_t device, ino_t inode, long nameMax)
    : mDescriptor(descriptor), mDevice(device), mInode(inode), mNameMax(nameMax) {}

FolderHold::~FolderHold() {
    if (mDescriptor >= 0) ::close(mDescriptor);
}

std::string entryOf(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : (std::filesystem::path(folder) / name).string();
}

std::shared_ptr<FolderHold> holdFolder(const std::string& folder, const std::string& runStem) {
    const char* path = folder.empty() ? "." : folder.c_str();
    const int descriptor = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    long nameMax = descriptor < 0 ? ::pathconf(path, _PC_NAME_MAX) : ::fpathconf(descriptor, _PC_NAME_MAX);
    if (nameMax <= 0) nameMax = NAME_MAX;
    struct stat info {};
    if (descriptor < 0 || ::fstat(descriptor, &info) != 0) {
        // A folder that cannot be read (missing, or writable only): what
        // is made there fails, or is made without a hold.
        if (descriptor >= 0) ::close(descriptor);
        return std::make_shared<FolderHold>(-1, 0, 0, nameMax);
    }
    Holds& all = processHolds();
    const std::lock_guard<std::mutex> guard(all.mutex);
    std::vector<std::weak_ptr<FolderHold>>& held = all.held;
    held.erase(std::remove_if(held.begin(), held.end(), [](const auto& hold) { return hold.expired(); }), held.end());
    for (const std::weak_ptr<FolderHold>& weak : held)
        if (std::shared_ptr<FolderHold> hold = weak.lock(); hold && hold->holds(info.st_dev, info.st_ino)) {
            ::close(descriptor);
            return hold;
        }
    // Alone with the folder, the run cleans it, then holds it as the others
    // do; else it waits for no living writer, only for a run that cleans.
    // Where the file system has no locks both fail: nothing is cleaned.
    if (lockFolder(descriptor, LOCK_EX | LOCK_NB) == 0) removeLitter(descriptor, runStem, nameMax);
    lockFolder(descriptor, LOCK_SH);
    std::shared_ptr<FolderHold> hold = std::make_shared<FolderHold>(descriptor, info.st_dev, info.st_ino, nameMax);
    held.push_back(hold);
    return hold;
}

int createNew(const char* path, int access) { return ::open(path, access | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }

}  // namespace fileout
