// Faults a test injects into a run of fsdkgen, loaded with LD_PRELOAD:
//   FENBA_FAIL_RENAME=N[,M...]
//                          the N-th (and M-th ...) rename of a path in one of
//                          the run's own folders (".fsdkgen-") fails with EIO;
//   FENBA_FAIL_NEW_AFTER=N the N-th allocation after the program entered
//                          one of those folders throws std::bad_alloc, as a
//                          machine out of memory does (the allocations
//                          after it succeed again, as they do once the
//                          failed stretch of work has given its memory back).
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

long setting(const char* name) {
    const char* text = std::getenv(name);
    return text ? std::strtol(text, nullptr, 10) : 0;
}

bool inRunFolder(const char* path) { return std::strstr(path, ".fsdkgen-") != nullptr; }

template <class Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

long gRenames = 0;
bool gEntered = false;
long gAllocationsAfter = 0;

}  // namespace

// Whether `count` is in the comma-separated list of the setting.
bool listed(const char* name, long count) {
    const char* text = std::getenv(name);
    for (char* end = nullptr; text && *text; text = *end ? end + 1 : end) {
        if (std::strtol(text, &end, 10) == count) return true;
        if (end == text) return false;
    }
    return false;
}

extern "C" int rename(const char* from, const char* to) {
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    if ((inRunFolder(from) || inRunFolder(to)) && listed("FENBA_FAIL_RENAME", ++gRenames)) {
        errno = EIO;
        return -1;
    }
    return real(from, to);
}

extern "C" int chdir(const char* path) {
    static const auto real = next<int (*)(const char*)>("chdir");
    gEntered = gEntered || inRunFolder(path);
    return real(path);
}

void* operator new(std::size_t size) {
    static const long failAt = setting("FENBA_FAIL_NEW_AFTER");
    if (gEntered && failAt > 0 && ++gAllocationsAfter == failAt) throw std::bad_alloc();
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
