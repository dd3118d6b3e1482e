// The work factory: the creator and validator of each primitive type.
//
// createWork builds the block's work through the creator registered for
// its type; a type without one, or a creator that declines the block's
// ports, gets a PWorkLegacy. In a folded subsystem (a folding block beside
// the block, folding on) the stateful kinds get one work per channel in a
// PWorkChannelVector. After creation the fixed-point inputs are aligned to
// their largest binary point, except those the creator excluded. validate
// runs the type's validator, which reports what the user set wrong.
#pragma once

#include "pwork.h"

#include "simstruc.h"

#include <map>
#include <memory>
#include <unordered_map>

class CControl;

class PWorkFactory {
public:
    using Creator = std::unique_ptr<PWork> (*)(SimStruct* S, PBlockPortInfo& blkParam);
    using Validator = void (*)(SimStruct* S, PBlockPortInfo& blkParam);

    static PWorkFactory& instance();

    // Never null. `control` is the block's control object, or null.
    std::unique_ptr<PWork> createWork(CControl* control, SimStruct* S);
    void validate(SimStruct* S);
    // The channel count of the folding block beside the block.
    int getNumChannelsInContext(CControl* control, SimStruct* S);

private:
    PWorkFactory() = default;
    std::unique_ptr<PWork> createPlainWork(SimStruct* S);
    void registerCreators();
    void registerValidators();

    std::unordered_map<int, Creator> mCreators;
    std::map<int, Validator> mValidators;
};

// The channel count of a folding block, truncated: FOLDING_CHANNEL_COUNT_INVALID
// {block, channels} unless it is from 1 to 65536.
int checkedFoldingChannels(SimStruct* S, double channels);
