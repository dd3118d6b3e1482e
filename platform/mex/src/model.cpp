// The model functions: arguments checked and results shaped here, answers
// from the current model (mexhost/model.hpp).
#include "mexhost/model.hpp"

#include "array_impl.hpp"
#include "builtins.hpp"
#include "scope_impl.hpp"

namespace mexhost {

// Registers the MATLAB functions that ask about a model and shapes the model's answers into
// arrays. Each registered function checks its arguments, asks the host for the current model at
// the time of the call, and converts the plain C++ result into strings, cells or structs. The
// largest result is the block table, whose rows are put together from connectivity and
// inportsAndOutports. Exceptions thrown here are left to Host::invoke, which records them as the
// last error.
ModelFunctions::~ModelFunctions() = default;

namespace detail {
namespace {

// The function and object names serve only the error text. The reference is good for the running
// call; the current model can be another one at the next call.
ModelFunctions& modelFor(Host& host, const std::string& function, const std::string& object) {
  ModelFunctions* model = host.currentModel();
  if (!model) raise(function + ": no model is open to answer for '" + object + "'.");
  return *model;
}

// The name/value pairs after the first argument, every value a text.
std::vector<std::pair<std::string, std::string>> textPairs(const std::string& function,
                                                           const Args& args) {
  // The object comes first, so a valid count is odd: 3 arguments give the pair (1, 2), and 1
  // argument gives no pairs.
  if (args.size() % 2 != 1) raise(function + ": parameter names and values must come in pairs.");
  std::vector<std::pair<std::string, std::string>> pairs;
  for (size_t k = 1; k < args.size(); k += 2)
    pairs.emplace_back(textArg(function, args, k), textArg(function, args, k + 1));
  return pairs;
}

// An empty list gives a 1-by-0 array, unlike the 0-by-0 one of optionalScalar.
ArrayPtr doubleRow(const std::vector<double>& values) {
  ArrayPtr a = newNumeric(mxDOUBLE_CLASS, {1, values.size()}, false);
  for (size_t k = 0; k < values.size(); ++k) static_cast<double*>(a->real)[k] = values[k];
  return a;
}

// A double scalar, or [] when there is none.
ArrayPtr optionalScalar(const std::optional<double>& value) {
  return value ? newScalar(*value) : newNumeric(mxDOUBLE_CLASS, {0, 0}, false);
}

// A 1-by-n struct array with one element per port, and 1-by-0 for a block without ports.
ArrayPtr connectivity(const std::vector<PortConnection>& ports) {
  ArrayPtr s = newStruct({1, ports.size()},
                         {"Type", "Position", "SrcBlock", "SrcPort", "DstBlock", "DstPort"});
  for (size_t p = 0; p < ports.size(); ++p) {
    const PortConnection& port = ports[p];
    // DstBlock and DstPort are parallel lists, entry k of one belonging to entry k of the other,
    // so different lengths are refused.
    if (port.dstBlocks.size() != port.dstPorts.size())
      throw std::invalid_argument(
          "port " + port.type + " has " + std::to_string(port.dstBlocks.size()) +
          " destination blocks but " + std::to_string(port.dstPorts.size()) + " destination ports");
    // The order here must match the field names given to newStruct, since the values are placed by
    // position.
    ArrayPtr fields[] = {
        newString(port.type),          doubleRow({port.position[0], port.position[1]}),
        optionalScalar(port.srcBlock), optionalScalar(port.srcPort),
        doubleRow(port.dstBlocks),     doubleRow(port.dstPorts)};
    // The six fields of one port lie next to each other: field 4, DstBlock, of port 1 goes to
    // element 1 * 6 + 4 = 10. release gives up ownership to the struct.
    for (size_t f = 0; f < 6; ++f) setElement(s.get(), p * 6 + f, fields[f].release());
  }
  return s;
}

// A struct with the fields Inport and Outport, each made from a port list.
template <class Make>
ArrayPtr inportsAndOutports(const BlockRow& row, Make make) {
  ArrayPtr s = newStruct({1, 1}, {"Inport", "Outport"});
  // Element 0 is Inport and element 1 is Outport, in the order of the names above. make turns a
  // port list into an array and is widths, dataTypes or complexities.
  setElement(s.get(), 0, make(row.inports).release());
  setElement(s.get(), 1, make(row.outports).release());
  return s;
}

ArrayPtr widths(const std::vector<CompiledPort>& ports) {
  std::vector<double> w;
  for (const CompiledPort& p : ports) w.push_back(p.width);
  return doubleRow(w);
}

// One number per port in port order, 1 for complex and 0 for real, as doubles and not logicals.
ArrayPtr complexities(const std::vector<CompiledPort>& ports) {
  std::vector<double> c;
  for (const CompiledPort& p : ports) c.push_back(p.complex ? 1.0 : 0.0);
  return doubleRow(c);
}

ArrayPtr dataTypes(const std::vector<CompiledPort>& ports) {
  ArrayPtr c = newCell({1, ports.size()});
  for (size_t k = 0; k < ports.size(); ++k)
    setElement(c.get(), k, newString(ports[k].dataType).release());
  return c;
}

// Must equal the number of entries in the columns array of blockTable. With a larger value the
// missing entries would be null pointers; with a smaller one the array would not compile.
constexpr size_t kColumns = 12;

// One row per block in the order the model gave them; no blocks give a 0-by-12 cell.
ArrayPtr blockTable(const std::vector<BlockRow>& rows) {
  const size_t n = rows.size();
  ArrayPtr table = newCell({n, kColumns});
  for (size_t r = 0; r < n; ++r) {
    const BlockRow& row = rows[r];
    // Position decides the column, so a new entry in the middle shifts the columns after it for
    // whoever reads the table.
    ArrayPtr columns[kColumns] = {newString(row.path),
                                  newString(row.root ? "block_diagram" : "block"),
                                  newString(row.blockType),
                                  newString(row.ancestorBlock),
                                  newString(row.maskType),
                                  newString(row.referenceBlock),
                                  newString(row.primitive),
                                  connectivity(row.ports),
                                  newScalar(row.handle),
                                  inportsAndOutports(row, widths),
                                  inportsAndOutports(row, dataTypes),
                                  inportsAndOutports(row, complexities)};
    // Cells are stored column by column, so moving one column on skips n elements: with 3 rows,
    // row 1 of column 2 is element 1 + 2 * 3 = 7.
    for (size_t c = 0; c < kColumns; ++c) setElement(table.get(), r + c * n, columns[c].release());
  }
  return table;
}

}  // namespace

// The functions capture the host by reference and are kept in that same host's registry. bdroot
// and gcs answer with an empty text when no model is open, while the others raise an error through
// modelFor.
void registerModelFunctions(Host& host) {
  host.registerFunction("bdroot", [&host](int, const Args& args) {
    expectArgs(args, 0, 0);
    ModelFunctions* model = host.currentModel();
    return one(newString(model ? model->root() : ""));
  });
  host.registerFunction("gcs", [&host](int, const Args& args) {
    expectArgs(args, 0, 0);
    ModelFunctions* model = host.currentModel();
    return one(newString(model ? model->currentSystem() : ""));
  });
  host.registerFunction("get_param", [&host](int, const Args& args) {
    expectArgs(args, 2, 2);
    const std::string object = textArg("get_param", args, 0);
    const std::string parameter = textArg("get_param", args, 1);
    ArrayPtr value = modelFor(host, "get_param", object).getParam(object, parameter);
    // A null answer from the model means that there is no value, and it becomes an error here that
    // names both the parameter and the object.
    if (!value) raise("get_param: no value of '" + parameter + "' for '" + object + "'.");
    return one(std::move(value));
  });
  host.registerFunction("set_param", [&host](int, const Args& args) {
    expectArgs(args, 3, static_cast<size_t>(-1));
    const std::string object = textArg("set_param", args, 0);
    // All pairs are read before the first setParam, so a missing value or an argument that is no
    // text fails with the model unchanged.
    const auto pairs = textPairs("set_param", args);
    ModelFunctions& model = modelFor(host, "set_param", object);
    // Pairs are applied in argument order, so a name given twice is set twice. Nothing here takes
    // back earlier pairs if a later one throws.
    for (const auto& [parameter, value] : pairs) model.setParam(object, parameter, value);
    return Results{};
  });
  host.registerFunction("find_system", [&host](int, const Args& args) {
    expectArgs(args, 1, static_cast<size_t>(-1));
    const std::string system = textArg("find_system", args, 0);
    const auto conditions = textPairs("find_system", args);
    const std::vector<std::string> paths =
        modelFor(host, "find_system", system).findSystem(system, conditions);
    // A column with one path per row, 0-by-1 when nothing matches, which is not an error.
    ArrayPtr found = newCell({paths.size(), 1});
    for (size_t k = 0; k < paths.size(); ++k)
      setElement(found.get(), k, newString(paths[k]).release());
    return one(std::move(found));
  });
  host.registerFunction("getBlocksAndParametersForKintar", [&host](int, const Args& args) {
    expectArgs(args, 1, 1);
    const std::string root = textArg("getBlocksAndParametersForKintar", args, 0);
    return one(blockTable(
        modelFor(host, "getBlocksAndParametersForKintar", root).blocksAndParameters(root)));
  });
}

}  // namespace detail
}  // namespace mexhost
