#include "cyclar/DynamicLibrary.h"

#include <cstdio>
#include <dlfcn.h>

DynamicLibrary::DynamicLibrary(const std::string& libraryName, bool ignored) : mLibraryName(libraryName)
{
    mConstructorImplementation(ignored);
}

DynamicLibrary::DynamicLibrary(const char* libraryName, bool ignored) : mLibraryName(libraryName ? libraryName : "")
{
    mConstructorImplementation(ignored);
}

DynamicLibrary::~DynamicLibrary() = default;

void DynamicLibrary::mConstructorImplementation(bool /*ignored*/)
{
    // Resolve every import now, as the Windows loader does,
    // so that a library with missing dependencies fails here and not at the
    // first call. Symbols stay local: model libraries export the same entry
    // point names and must not resolve against each other.
    mHandle = mLibraryName.empty() ? nullptr : dlopen(mLibraryName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!mHandle) {
        std::printf("Couldn't load library '%s'\n", mLibraryName.c_str());
        std::fflush(stdout);
    }
}

void* DynamicLibrary::getSymbolAddress(const char* symbolName) const
{
    if (!mHandle || !symbolName)
        return nullptr;
    return dlsym(mHandle, symbolName);
}

void* DynamicLibrary::getSymbolAddress(const std::string& symbolName) const
{
    return getSymbolAddress(symbolName.c_str());
}
