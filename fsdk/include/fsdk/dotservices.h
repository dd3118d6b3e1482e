// The renderer that draws each model of a design as one graph in the dot
// language.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "fsdk/refbase.h"

namespace fsdk {

class Design;
class Model;
class Value;

// Draws each model of a design as one graph: a record per block with its
// input ports and output wires as fields, an edge per connection, colours by
// block type, and edges into delays reversed.
class DesignDotRenderer {
public:
    // The colour table is keyed by the block-type values of the Context
    // current now.
    DesignDotRenderer();

    // Names the models' files "<n>_<legal name>", n counting from 1 over the
    // models ordered by the length of their printed names.
    void numberModels(const Design& design);
    // Writes "<directory>/<base name>.dot"; false when it could not be written.
    bool writeModel(const Model& model, const std::string& directory) const;

private:
    std::map<const Value*, std::string> m_colours;
    std::vector<ValueRefBase<Value>> m_colourKeys;  // keeps the keys alive
    std::map<const Model*, std::string> m_baseNames;
};

}  // namespace fsdk
