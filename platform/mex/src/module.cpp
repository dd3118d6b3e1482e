// MEX modules: shared objects opened privately, as each is its own DLL on
// Windows, so their statics never meet.
#include "mexhost/host.hpp"

#include <dlfcn.h>

#include <stdexcept>

namespace mexhost {

Module::Module(const std::string& path) : path_(path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    throw std::runtime_error("Cannot load MEX file \"" + path +
                             "\": " + (why ? why : "unknown error"));
  }
  entry_ = reinterpret_cast<Entry>(dlsym(handle_, "mexFunction"));
  if (!entry_) {
    dlclose(handle_);
    throw std::runtime_error("MEX file \"" + path + "\" has no mexFunction entry point");
  }
}

Module::~Module() { dlclose(handle_); }

void* Module::symbol(const char* name) const { return name ? dlsym(handle_, name) : nullptr; }

}  // namespace mexhost
