// Stateful operations and idle cycles.
//
// De-channelising: an operation of a stateful type (one with an input that
// needs a no-op value) that serves several channels becomes one
// single-channel operation per channel, each wired to the drivers and
// consumers of its own channel, so that each channel keeps its own state,
// schedule slot and unit. Output blocks are never split. An operation that
// feeds itself directly is split with the loop kept channel by channel.
//
// Idle cycles: in the machine, every unit input that needs a no-op value
// gets a constant unit of that value behind a feed-through storage at
// multiplexer position 0, and a select ROM whose default is zero, so that
// an idle cycle selects the constant.
#pragma once

#include <tdmshare/graph/fu_allocation.h>
#include <tdmshare/graph/input_description.h>
#include <tdmshare/machine/machine_description.h>
#include <tdmshare/machine/schedule.h>

#include <boost/shared_ptr.hpp>

namespace folder {

class OutputsAndStateHandler {
public:
    static void dechanneliseStatefulOperations(InputDescription& description);
    static void modifyMachineDescriptionToHandleOutputsAndBlocksWithState(
        MachineDescription* md, const Schedule& schedule, const FuAllocation& units,
        boost::shared_ptr<MachineComponentFactory> factory);
};

}  // namespace folder
