// Copies of parameters, models and whole designs.
#pragma once

#include <map>

#include "fsdk/design.h"

namespace fsdk {

class FsdkUtils {
public:
    // Records which copy stands for which source node.
    using NodeMap = std::map<const Node*, Node*>;

    // Sets every parameter of the source on the target (same key, same
    // value object); the target's other parameters stay.
    static void copyParams(Node& target, const Node& source);

    // A copy of the model in the target design, its connections moved onto
    // the copied wires. Connections must stay inside the model.
    static Model* cloneModel(Design& target, const Model& source, NodeMap* nodeMap = nullptr);

    // A new design (the caller owns it) in the current Context, with its
    // model references re-pointed at the copies. Other node references keep
    // pointing into the source.
    static Design* cloneDesign(const Design& source, NodeMap* nodeMap = nullptr);

private:
    static void setOldNewNodeMapping(NodeMap* nodeMap, const Node* oldNode, Node* newNode);
};

}  // namespace fsdk
