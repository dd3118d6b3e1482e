// The process-wide registry of model factories, keyed by (library, model),
// and the loader that opens a model library by name the first time one of
// its models is asked for.
//
// Contract of a model library: a module <directory>/<library>.so (see
// fenba_add_model_library) exporting initialise_library with C linkage, which
// calls register_library with its own name and then register_model_factory
// once per model. Failures are printed through mexPrintf and answered with
// null or false; nothing is thrown.
#ifndef BLOCKDOSSIER_MODELREGISTRY_H
#define BLOCKDOSSIER_MODELREGISTRY_H

#include <string>

class ModelFactory;

// The directory the model libraries are loaded from; each call replaces it.
void set_dll_path(char const* directory);

bool register_library(char const* library);
// The registry keeps the factory for the life of the process; a second
// factory for the same key is refused and the first one stays.
bool register_model_factory(char const* library, char const* model, ModelFactory* factory);

// The registered factory, loading the library when needed; null if none.
ModelFactory* create_model_factory(std::string const& library, std::string const& model);

// Defined by every model library, never by the framework.
extern "C" void initialise_library();

#endif
