// Run-time loading of shared libraries and lookup of their entry points.
//
// A loaded library is never unloaded: the object only names the module, so
// copies share it and destroying or overwriting an object leaves it loaded
// until the process ends. Model libraries hand out pointers into their own
// code and data, which must stay valid for the life of the process.
#pragma once

#include <string>

class DynamicLibrary {
public:
    // Opaque handle of a loaded module; null when loading failed.
    using Handle = void*;

    // Loads the library given by file name or path. The flag is accepted for
    // compatibility with existing callers and has no effect. A library that
    // does not load leaves a null handle and prints one line to stdout.
    DynamicLibrary(const std::string& libraryName, bool ignored = false);
    DynamicLibrary(const char* libraryName, bool ignored = false);
    DynamicLibrary(const DynamicLibrary& other) = default;
    DynamicLibrary& operator=(const DynamicLibrary& other) = default;
    virtual ~DynamicLibrary();

    // Address of an exported entry point, or null when the library (or a
    // failed load) has no such export.
    void* getSymbolAddress(const char* symbolName) const;
    void* getSymbolAddress(const std::string& symbolName) const;

    Handle getLibraryInstance() const { return mHandle; }
    // Replaces the held handle; nothing is loaded or unloaded.
    void setLibraryInstance(Handle handle) { mHandle = handle; }

    const std::string& getLibraryName() const { return mLibraryName; }

private:
    void mConstructorImplementation(bool ignored);

    std::string mLibraryName;
    Handle mHandle = nullptr;
};
