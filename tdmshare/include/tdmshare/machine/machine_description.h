// The abstract description of one folded machine: its units and storages
// (listed by the component database), which unit outputs feed which storage
// inputs and which storage outputs feed which unit inputs, and the control
// ROMs that select each unit input's driver.
//
// Multiplexer contract: the driver at position k of an input's driving-port
// list is multiplexer input k, selected by the value k of the input's ROM.
// An input with one driver has no multiplexer and needs no ROM.
#pragma once

#include <tdmshare/machine/machine_component_desc.h>

#include <boost/shared_ptr.hpp>

#include <memory>
#include <vector>

namespace folder {

class FuStorageInterconnectImpl;

class FuStorageInterconnect {
public:
    FuStorageInterconnect();
    ~FuStorageInterconnect();
    FuStorageInterconnect(const FuStorageInterconnect&) = delete;
    FuStorageInterconnect& operator=(const FuStorageInterconnect&) = delete;

    // The unit output can drive the storage input; a connection made before
    // changes nothing, so a driver keeps the position of its first addition.
    void addInterconnectConnection(const FuDescription* fud, int outputPort, const SiDescription* sid, int inputPort);
    // Replaces the drivers of a unit input, in multiplexer order; each
    // storage port at most once.
    void setDrivingPorts(const FuDescription* fud, int input, const std::vector<SiPort>& drivers);

    // Empty when none are recorded.
    const std::vector<SiPort>& getDrivingPorts(const FuDescription* fud, int input) const;
    const std::vector<FuPort>& getDrivingPorts(const SiDescription* sid, int input) const;

    // The select ROM of a unit input; an input without one is a failed check.
    const RomDescription* getDrivingRom(const FuDescription* fud, int input) const;
    void setRomDescription(const FuDescription* fud, int input, const RomDescription* rom);

private:
    std::unique_ptr<FuStorageInterconnectImpl> mImpl;
};

struct MachineDescription {
    explicit MachineDescription(const boost::shared_ptr<MachineComponentDatabase>& database);
    MachineDescription(const MachineDescription&) = delete;
    MachineDescription& operator=(const MachineDescription&) = delete;

    // In increasing unit identifier order.
    std::vector<const FuDescription*> getAllFuDescriptions() const;
    // The units whose operation type is scheduled, and the others.
    std::vector<const FuDescription*> getScheduledFuDescriptions() const;
    std::vector<const FuDescription*> getNonScheduledFuDescriptions() const;

    boost::shared_ptr<MachineComponentDatabase> componentDatabase;
    // Every ROM of the control program, in creation order.
    std::vector<std::unique_ptr<const RomDescription>> romDescriptions;
    FuStorageInterconnect interconnect;
};

}  // namespace folder
