// The MATLAB side of the MEX layer: workspaces, functions callable by name,
// loaded MEX modules, the captured command-window output and dialogs, and
// the model the model functions are sent to (mexhost/model.hpp). One Host is
// current per process; the mex* calls of every module reach it.
#pragma once

#include "matrix.h"
#include "mexhost/scope.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace mexhost {

struct MX_API ArrayDeleter {
  void operator()(mxArray* array) const noexcept;
};
// An array owned outside any MEX call (by a test, a workspace, a result).
using ArrayPtr = std::unique_ptr<mxArray, ArrayDeleter>;

using Args = std::vector<const mxArray*>;
using Results = std::vector<ArrayPtr>;
// A MATLAB function: gets nargout and the arguments, returns at least nargout
// results. It reports a MATLAB error by throwing (MatlabError, any
// std::exception, or mexErrMsgTxt).
using Function = std::function<Results(int nargout, const Args& args)>;

// A MATLAB error raised by a registered function or by the host.
class MX_API MatlabError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ModelFunctions;

// An object array of class `className` with the given dimensions (those of
// the value it stands for) and properties, stored once. A fixed-point value
// is class "embedded.fi" with the properties Signed (logical), WordLength
// and FractionLength (doubles) and int (its stored integers, of the
// dimensions of the value); the fi built-in makes them with the smallest
// integer class holding the word length.
MX_API ArrayPtr newObject(const std::string& className, std::vector<mwSize> dims,
                          std::vector<std::pair<std::string, ArrayPtr>> properties);

class MX_API Workspace {
 public:
  // The variable's array, owned by the workspace; nullptr when absent.
  const mxArray* get(const std::string& name) const;
  // Takes the value over; replaces an existing variable. Throws MatlabError
  // for a name that is not a MATLAB identifier.
  void put(const std::string& name, ArrayPtr value);
  bool erase(const std::string& name);

 private:
  std::map<std::string, ArrayPtr> variables_;
};

// A MEX shared object, opened with dlopen(RTLD_LOCAL) and entered through its
// mexFunction.
class MX_API Module {
 public:
  using Entry = void (*)(int, mxArray*[], int, const mxArray*[]);
  explicit Module(const std::string& path);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  const std::string& path() const { return path_; }
  Entry entry() const { return entry_; }
  // Another exported entry point of the module; nullptr when it has none.
  void* symbol(const char* name) const;

 private:
  std::string path_;
  void* handle_ = nullptr;
  Entry entry_ = nullptr;
};

// A dialog a function asked for (errordlg, warndlg): recorded, never shown.
struct Dialog {
  std::string function;
  std::string message;
  std::string title;
};

struct CallResult {
  // What the called function returned. After an error this still holds what
  // a MEX module had assigned to its outputs before it failed (MATLAB would
  // discard them; kept here for inspection).
  Results outputs;
  std::optional<std::string> error;
  // The error's identifier, as mexErrMsgIdAndTxt gave it; empty otherwise.
  std::string identifier;
  bool ok() const { return !error; }
};

class MX_API Host {
 public:
  // Becomes the current host; throws std::logic_error if one exists already.
  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  static Host* current();

  Workspace& base() { return base_; }
  Workspace& global() { return global_; }
  // The workspace of the code that calls a MEX function: the base workspace
  // unless a CallerFrame is open.
  Workspace& caller();
  // "base", "caller" or "global"; nullptr for any other name.
  Workspace* workspace(const std::string& which);

  // Makes a fresh function workspace the caller workspace while it lives.
  class MX_API CallerFrame {
   public:
    explicit CallerFrame(Host& host);
    ~CallerFrame();
    CallerFrame(const CallerFrame&) = delete;
    CallerFrame& operator=(const CallerFrame&) = delete;
    Workspace& workspace() { return *workspace_; }

   private:
    Host& host_;
    Workspace* workspace_;
  };

  // Registers or replaces a MATLAB function (built-ins included).
  void registerFunction(const std::string& name, Function function);
  bool hasFunction(const std::string& name) const;
  // Opens a MEX module and registers it as a MATLAB function under `name`
  // (default: the file name up to its first dot). Throws std::runtime_error
  // when it cannot be opened or has no mexFunction.
  Module& load(const std::string& path, std::string name = {});
  // The module loaded under `name`; nullptr when there is none.
  Module* module(const std::string& name) const;

  // Calls a function as the command line does; errors come back as text.
  CallResult call(const std::string& name, int nargout, const Args& args);
  // Calls a function and throws MatlabError on an error: the dispatcher under
  // mexCallMATLAB and the evaluator.
  Results invoke(const std::string& name, int nargout, const Args& args);

  // Runs statements in the caller workspace; throws MatlabError.
  void eval(const std::string& statements);
  // The value of one expression, evaluated in the caller workspace.
  ArrayPtr value(const std::string& expression);

  // Command-window output: mexPrintf text and "Warning: " lines, in order.
  const std::string& transcript() const { return transcript_; }
  const std::vector<std::string>& warnings() const { return warnings_; }
  // Dialogs asked for, and the blocks hilite_system was asked to highlight.
  const std::vector<Dialog>& dialogs() const { return dialogs_; }
  const std::vector<std::string>& highlights() const { return highlights_; }
  // Forgets all captured output: transcript, warnings, dialogs, highlights.
  void clearTranscript();
  void print(const std::string& text) { transcript_ += text; }
  void warn(const std::string& message);
  void showDialog(Dialog dialog) { dialogs_.push_back(std::move(dialog)); }
  void highlight(const std::string& block) { highlights_.push_back(block); }

  // The model the model functions go to; nullptr when none is current.
  ModelFunctions* currentModel() const { return model_; }

  // Makes `model` current while it lives; the previous one comes back after.
  class MX_API CurrentModel {
   public:
    CurrentModel(Host& host, ModelFunctions& model);
    ~CurrentModel();
    CurrentModel(const CurrentModel&) = delete;
    CurrentModel& operator=(const CurrentModel&) = delete;

   private:
    Host& host_;
    ModelFunctions* previous_;
  };

  // The last error's text and identifier (empty when it had none).
  const std::string& lastError() const { return lastError_; }
  const std::string& lastErrorIdentifier() const { return lastErrorIdentifier_; }
  void setLastError(const std::string& message, const std::string& identifier = {}) {
    lastError_ = message;
    lastErrorIdentifier_ = identifier;
  }

 private:
  void callModule(const std::string& name, Module& module, int nargout, const Args& args,
                  Results& outputs);

  Workspace base_;
  Workspace global_;
  std::vector<std::unique_ptr<Workspace>> frames_;
  std::map<std::string, Function> functions_;
  std::map<std::string, std::unique_ptr<Module>> modules_;
  std::string transcript_;
  std::vector<std::string> warnings_;
  std::vector<Dialog> dialogs_;
  std::vector<std::string> highlights_;
  std::string lastError_;
  std::string lastErrorIdentifier_;
  ModelFunctions* model_ = nullptr;
};

// Whether a text is a MATLAB identifier (a letter, then letters, digits, _).
MX_API bool isValidName(const std::string& name);

// Number of mx arrays and mxMalloc blocks alive in the process: lets tests
// see that a call released what it made.
MX_API size_t liveArrays();
MX_API size_t liveBlocks();

}  // namespace mexhost
