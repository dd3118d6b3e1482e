// Stand-ins for the product's own MATLAB scripts that the system calls by
// name (the progress bar, the connectivity check, the VCD viewer launch).
// A test registers the ones it needs; each checks that its arguments have
// the classes the callers pass, records every call and can be told to fail.
#pragma once

#include "mexhost/host.hpp"

#include <memory>
#include <string>
#include <vector>

namespace mexhost {

class MX_API ScriptStandIn {
 public:
  // Registers the stand-in under `name`, one of
  //   fenba.openProgressBar(system), fenba.closeProgressBar(system),
  //   nrv_fennick_internal_get_connectivity(block),
  //   nrv_fennick_internal_VCD_launch(file, codes, count, widths, names);
  // throws std::invalid_argument for any other name. The registration
  // outlives the stand-in; calls after its end are still checked but no
  // longer observable.
  ScriptStandIn(Host& host, const std::string& name);

  // The arguments of every successful call, in order.
  const std::vector<Results>& calls() const;
  // Every later call fails with `message`; an empty message lets them pass.
  void failWith(std::string message);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace mexhost
