// Elision of unpack blocks fed directly by a pack block: the pass connects
// the consumers of every such unpack to the signals that entered the pack,
// and leaves both without consumers for the dead-block passes.
#pragma once

#include <string>

#include "fsdk/pass.h"

namespace fsdk {

// An unpack's output keys name the pack's inputs: vector elements and
// aggregate members by the same key, the complex halves by their
// "complexPack..." counterparts. An output the pack has no input for keeps
// its consumers.
class ElideUnpackPass : public ModelPass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    using ModelPass::apply;
    void apply(ModelPassContext& context) override;
};

}  // namespace fsdk
