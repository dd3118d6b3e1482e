// Stand-ins for the product's scripts: argument classes as the callers pass
// them, recorded calls, failures on request.
#include "mexhost/standins.hpp"

#include "array_impl.hpp"
#include "builtins.hpp"
#include "scope_impl.hpp"

#include <map>
#include <stdexcept>

namespace mexhost {
namespace {

// The classes of each script's arguments, in order.
const std::map<std::string, std::vector<mxClassID>>& scripts() {
  static const std::map<std::string, std::vector<mxClassID>> table = {
      {"fenba.openProgressBar", {mxCHAR_CLASS}},
      {"fenba.closeProgressBar", {mxCHAR_CLASS}},
      {"nrv_fennick_internal_get_connectivity", {mxCHAR_CLASS}},
      {"nrv_fennick_internal_VCD_launch",
       {mxCHAR_CLASS, mxCHAR_CLASS, mxDOUBLE_CLASS, mxCHAR_CLASS, mxCHAR_CLASS}},
  };
  return table;
}

}  // namespace

struct ScriptStandIn::State {
  std::vector<Results> calls;
  std::string failure;
};

ScriptStandIn::ScriptStandIn(Host& host, const std::string& name)
    : state_(std::make_shared<State>()) {
  auto it = scripts().find(name);
  if (it == scripts().end())
    throw std::invalid_argument("no stand-in for the script \"" + name + "\"");
  const std::vector<mxClassID> classes = it->second;
  host.registerFunction(name, [state = state_, name, classes](int, const Args& args) {
    detail::expectArgs(args, classes.size(), classes.size());
    for (size_t k = 0; k < classes.size(); ++k)
      if (mxGetClassID(args[k]) != classes[k])
        detail::raise(name + ": argument " + std::to_string(k + 1) + " is of class '" +
                      detail::className(args[k]) + "'.");
    if (!state->failure.empty()) detail::raise(state->failure);
    Results copies;
    for (const mxArray* a : args) copies.push_back(detail::duplicate(a));
    state->calls.push_back(std::move(copies));
    return Results{};
  });
}

const std::vector<Results>& ScriptStandIn::calls() const { return state_->calls; }

void ScriptStandIn::failWith(std::string message) { state_->failure = std::move(message); }

}  // namespace mexhost
