// Constant combining: for every input of a non-constant unit that takes
// constants, one constant-ROM unit supplies them all through one new
// feed-through storage; the constant units, their feed-through storages and
// the multiplexer inputs they used go. The machine, the unit allocation and
// the storage allocation change in place. It runs after inference and
// before the machine is implemented and programmed; the ROM it adds carries
// only size, width and default, and the programmer writes each constant at
// every timestep it is read.
#pragma once

#include <boost/shared_ptr.hpp>

namespace folder {

class FuAllocation;
class MachineComponentFactory;
struct MachineDescription;
class Schedule;
class StorageAllocation;

class ConstantCombiner {
public:
    // The unit allocation must be valid and complete before and after, and
    // every constant operation drives at most one port: failed checks
    // otherwise. The schedule is only read.
    void combineConstants(MachineDescription* md, FuAllocation& fuAllocation, Schedule& schedule,
                          const boost::shared_ptr<MachineComponentFactory>& factory,
                          StorageAllocation& storageAllocation) const;
};

}  // namespace folder
