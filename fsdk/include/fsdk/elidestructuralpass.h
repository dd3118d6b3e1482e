// Elision of the structural blocks that only pass signals through. The
// terminal pass deletes every "terminalBlock", first moving the consumers of
// its outputs onto the signal on its input 0. The unpack pass connects the
// consumers of every unpack block that a pack block feeds directly to the
// signals that entered the pack; both are left without consumers for the
// dead-block passes.
#pragma once

#include <string>

#include "fsdk/pass.h"

namespace fsdk {

class ElideTerminalPass : public ModelPass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    using ModelPass::apply;
    void apply(ModelPassContext& context) override;
};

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
