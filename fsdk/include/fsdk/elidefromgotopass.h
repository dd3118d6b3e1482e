// Replaces every goto/from pair by real wiring. A goto sends the signal on
// its input under a tag; every from of a matching tag gets that signal, and
// where the two lie in different models the signal is routed through the
// model boundaries: ports on output blocks, input blocks and model-reference
// blocks, keyed by the tag's route name. Matched gotos and froms are
// deleted; a block with a problem is reported and stays.
//
// Messages ("block", "model", "gotoModel", "fromModel" name nodes; "tag" and
// "tagType" print the parameter): errors "GOTO_MISSING_PORT",
// "GOTO_BAD_TAG", "GOTO_MISSING_TAG", "GOTO_DUPLICATE_TAG" (a second goto of
// the same key: the first keeps the tag), "FROM_MISSING_WIRE",
// "FROM_BAD_TAG", "FROM_MISSING_TAG", "FROM_UNKNOWN_TAG",
// "FROM_GOTO_LOOP" (the tag's signal is the from's own output),
// "FROM_NO_REFCHAIN", "GOTO_NO_REFCHAIN", "FROM_GOTO_NO_ROUTE"; the warning
// "GOTO_BAD_TAG_TYPE" (the tag is then local).
#pragma once

#include <string>
#include <unordered_map>

#include "fsdk/corevalues.h"
#include "fsdk/pass.h"

namespace fsdk {

class ModelTreePass;
class Wire;

// A tag under its scope: 0 local to the goto's model, 1 scoped (visible
// below the scope model), 2 global, 3 bus. Ordered by scope, then by the
// identity of the tag value and of the model.
struct TagKey {
    int scope;
    ValueRefBase<const StringValue> tag;
    const Model* model;  // the goto's or the scope model; null for 2 and 3

    bool operator<(const TagKey& other) const;
};

// Where one tag's signal is: the goto's model, and the wire that carries
// the signal in every model it has been brought into.
struct TagInfo {
    Model* gotoModel = nullptr;
    std::unordered_map<const Model*, Wire*> wires;
};

// Brings the tag's signal into the from's model, up from the goto's model to
// the common ancestor and down to the from's model, crossing each boundary
// once per tag. False, reported, when either model has no single chain of
// references or the two have no common root.
bool routeAcrossModels(Model& fromModel, const TagKey& key, TagInfo& info, ModelTreePass& modelTree);

class ElideFromGotoPass : public Pass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    void apply(PassContext& context) override;
    // The model tree.
    void declare(PassDeclarations& declarations) override;
};

}  // namespace fsdk
