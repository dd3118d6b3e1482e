#include <blockdossier/ModelRegistry.h>

#include "cyclar/DynamicLibrary.h"
#include "mex.h"

#include <exception>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Key = std::pair<std::string, std::string>;

// The registry and the loaded libraries are never destroyed: factories and
// models of loaded libraries may be in use until the process ends.
std::string& library_directory()
{
    static std::string& directory = *new std::string;
    return directory;
}

// A library's own entry has the empty model name and no factory.
std::map<Key, ModelFactory*>& registry()
{
    static std::map<Key, ModelFactory*>& factories = *new std::map<Key, ModelFactory*>;
    return factories;
}

bool is_registered(std::string const& library) { return registry().count(Key(library, std::string())) != 0; }

// Library names come from block parameters: one naming another directory
// would load an arbitrary shared object.
bool is_plain_name(std::string const& library)
{
    return library.find('/') == std::string::npos && library.find('\\') == std::string::npos &&
           library.find("..") == std::string::npos;
}

std::string text(char const* c_text) { return c_text ? c_text : ""; }

using Entry = void (*)();

// Opens <directory>/<library>.so and runs its initialise_library. Loaded
// modules stay loaded: their factories live in them.
bool load_library(std::string const& library)
{
    if (!is_plain_name(library))
        return false;
    std::string const path = library_directory() + "/" + library + ".so";
    static std::vector<std::unique_ptr<DynamicLibrary>>& loaded = *new std::vector<std::unique_ptr<DynamicLibrary>>;
    auto module = std::make_unique<DynamicLibrary>(path);
    if (module->getLibraryInstance()) {
        auto entry = reinterpret_cast<Entry>(module->getSymbolAddress("initialise_library"));
        loaded.push_back(std::move(module));
        if (!entry) {
            mexPrintf("Library '%s' does not contain initalise_library function!\n", path.c_str());
            return false;
        }
        try {
            entry();
        } catch (std::exception const& e) {
            mexPrintf("Library '%s' failed in initialise_library: %s\n", path.c_str(), e.what());
        }
    }
    // A library registered by an earlier load counts as loaded.
    return is_registered(library);
}

} // namespace

void set_dll_path(char const* directory) { library_directory() = text(directory); }

bool register_library(char const* library)
{
    if (!registry().emplace(Key(text(library), std::string()), nullptr).second) {
        mexPrintf("Library %s already exists!\n", text(library).c_str());
        return false;
    }
    return true;
}

bool register_model_factory(char const* library, char const* model, ModelFactory* factory)
{
    if (!registry().emplace(Key(text(library), text(model)), factory).second) {
        mexPrintf("ModelFactory %s/%s already exists!\n", text(library).c_str(), text(model).c_str());
        return false;
    }
    return true;
}

ModelFactory* create_model_factory(std::string const& library, std::string const& model)
{
    Key const key(library, model);
    auto found = registry().find(key);
    if (found != registry().end())
        return found->second;
    if (!load_library(library)) {
        mexPrintf("Can't find library %s!\n", library.c_str());
        return nullptr;
    }
    found = registry().find(key);
    if (found != registry().end())
        return found->second;
    mexPrintf("Factory %s does not exist in library : library!\n", model.c_str());
    return nullptr;
}
