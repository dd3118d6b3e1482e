// The MATLAB functions that ask about or change the open model: bdroot, gcs,
// get_param, set_param, find_system and getBlocksAndParametersForKintar.
//
// The host answers them itself, checking the arguments and building the
// results in the shapes the callers read, and sends each call to the model
// that is current at that moment: the one being compiled or simulated. A
// model harness implements ModelFunctions and makes its model current
// around every callback it runs (Host::CurrentModel), so several models can
// live in one process with one host. With no model current, bdroot and gcs
// give '' and the other functions fail as for a name that is not loaded.
#pragma once

#include "mexhost/host.hpp"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mexhost {

// One port of a block as PortConnectivity lists it: inputs first, then
// enable, trigger and the other special ports, then outputs.
struct PortConnection {
  std::string type;  // "1", "2", ... or "enable", "trigger", ...
  std::array<double, 2> position{0.0, 0.0};
  // Input ports: the driving block's handle and its 0-based output port,
  // -1 when unconnected. Output ports have none ([] in MATLAB).
  std::optional<double> srcBlock;
  std::optional<double> srcPort;
  // Output ports: the handles of the blocks driven and their 0-based input
  // ports, parallel (1-by-k, possibly 1-by-0).
  std::vector<double> dstBlocks;
  std::vector<double> dstPorts;
};

// A compiled port: width, data type name and complexity.
struct CompiledPort {
  double width = 1;
  std::string dataType = "double";
  bool complex = false;
};

// One row of getBlocksAndParametersForKintar: the root first, then every
// block depth-first in model order, parents before their children. The host
// makes the R-by-12 cell array of them, column-major: path, 'block_diagram'
// or 'block', BlockType, AncestorBlock, MaskType, ReferenceBlock, primitive,
// PortConnectivity (1-by-ports struct with Type, Position, SrcBlock,
// SrcPort, DstBlock, DstPort), handle, then CompiledPortWidths,
// CompiledPortDataTypes (cells of names) and CompiledPortComplexSignals,
// each a struct with the fields Inport and Outport.
struct BlockRow {
  std::string path;
  bool root = false;          // 'block_diagram' rather than 'block'
  std::string blockType;      // 'S-Function', 'SubSystem', 'Inport', ...
  std::string ancestorBlock;  // second library reference or ''
  std::string maskType;
  std::string referenceBlock;
  std::string primitive;  // primitive name or ''
  std::vector<PortConnection> ports;
  double handle = 0;
  std::vector<CompiledPort> inports;
  std::vector<CompiledPort> outports;
};

// What a model answers. Each function reports a MATLAB error by throwing
// MatlabError (or any std::exception) with its text.
class MX_API ModelFunctions {
 public:
  virtual ~ModelFunctions();

  // bdroot: the root model's name.
  virtual std::string root() = 0;
  // gcs: the current system's path.
  virtual std::string currentSystem() = 0;
  // get_param(object, parameter): a char array for dialog and mask
  // parameters; `Ports` a 1-by-8 double, `Handle` a double scalar, ...
  // Unknown objects and parameters are errors.
  virtual ArrayPtr getParam(const std::string& object, const std::string& parameter) = 0;
  // set_param(object, parameter, value): stores the text.
  virtual void setParam(const std::string& object, const std::string& parameter,
                        const std::string& value) = 0;
  // find_system(system, name, value, ...): the paths of the blocks under
  // `system` whose properties have all the given values, in model order.
  virtual std::vector<std::string> findSystem(
      const std::string& system,
      const std::vector<std::pair<std::string, std::string>>& conditions) = 0;
  // getBlocksAndParametersForKintar(root).
  virtual std::vector<BlockRow> blocksAndParameters(const std::string& root) = 0;
};

}  // namespace mexhost
