// Block liveness and the removal of what feeds nothing. A block class keeps
// its blocks alive through a DeadBlockHandler; a kind without one is mortal.
// The dead-block passes remove, model by model, the blocks whose results
// reach nothing immortal; their late variants ask the handlers in late mode,
// in which model references, gotos and bus registers lose their protection.
#pragma once

#include <string>
#include <unordered_set>

#include "fsdk/blockclass.h"
#include "fsdk/pass.h"

namespace fsdk {

class Block;
class Model;

class DeadBlockHandler : public BlockHandler {
public:
    DeadBlockHandler() = default;
    DeadBlockHandler(const DeadBlockHandler&) = default;
    DeadBlockHandler& operator=(const DeadBlockHandler&) = default;
    ~DeadBlockHandler() override;

    // Asked by the dead-block passes, `late` set in their late variants. By
    // default a block is mortal in the late passes and otherwise as the
    // single-argument form says.
    virtual bool isImmortal(const Block& block, bool late) const;
    // False by default.
    virtual bool isImmortal(const Block& block) const;
};

namespace internal {

// "enableSinkBlock": kept in both modes while its input 0 is connected.
class EnableDeadBlockHandler : public DeadBlockHandler {
public:
    using DeadBlockHandler::isImmortal;
    bool isImmortal(const Block& block, bool late) const override;
};

}  // namespace internal

// Deletes every mortal block none of whose output wires feeds a port, and
// then the drivers that this leaves without consumers.
class DeadBlockPass : public ModelPass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    using ModelPass::apply;
    void apply(ModelPassContext& context) override;
    virtual bool isLatePass() const { return false; }
};

class DeadBlockLatePass : public DeadBlockPass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    bool isLatePass() const override { return true; }
};

// The immortal blocks of the model (as the late passes ask when `late`) and
// those from which one is reached along connections.
std::unordered_set<const Block*> liveBlocks(const Model& model, bool late);

// Keeps only the live blocks; cycles that feed nothing immortal go too.
class AggressiveDeadBlockPass : public DeadBlockPass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    using DeadBlockPass::apply;
    void apply(ModelPassContext& context) override;
};

class AggressiveDeadBlockLatePass : public AggressiveDeadBlockPass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    bool isLatePass() const override { return true; }
};

}  // namespace fsdk
