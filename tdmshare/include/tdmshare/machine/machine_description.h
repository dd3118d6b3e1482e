// The abstract description of one folded machine: its units and storages
// (listed by the component database), which unit outputs feed which storage
// inputs and which storage outputs feed which unit inputs, and the ROMs of
// the control program that steer each multiplexed input and each storage
// control input.
//
// Multiplexer contract: the driver at position k of an input's driving-port
// list is multiplexer input k, selected by the value k of the input's ROM.
// An input with one driver has no multiplexer and needs no ROM. A storage
// control input is driven by its ROM alone, never by a unit.
#pragma once

#include <tdmshare/machine/machine_component_desc.h>

#include <boost/shared_ptr.hpp>

#include <map>
#include <memory>
#include <vector>

namespace folder {

class FuAllocation;
class FuStorageInterconnectImpl;
class InputDescription;
class Schedule;
class StorageAllocation;

// Every connection is recorded in both directions; the ROMs are recorded
// apart from the connections, so no connection change adds or drops one.
// Lists come back by reference: valid until that port's entry changes, and
// always-empty lists for ports without an entry.
class FuStorageInterconnect {
public:
    FuStorageInterconnect();
    ~FuStorageInterconnect();
    FuStorageInterconnect(const FuStorageInterconnect&) = delete;
    FuStorageInterconnect& operator=(const FuStorageInterconnect&) = delete;

    // The output drives the input from now on; a connection made before
    // changes nothing, so a driver keeps the position of its first addition.
    // A unit output never drives a storage control input.
    void addInterconnectConnection(const FuPort& unitOutput, const SiPort& storageInput);
    void addInterconnectConnection(const SiPort& storageOutput, const FuPort& unitInput);
    void addInterconnectConnection(const FuDescription* fud, int outputPort, const SiDescription* sid, int inputPort);
    void addInterconnectConnection(const SiDescription* sid, int outputPort, const FuDescription* fud, int inputPort);

    // Drops every connection of every port of the part; the drivers behind
    // it move one multiplexer position forward. Its ROMs stay.
    void removeFromInterconnect(const FuDescription* fud);
    void removeFromInterconnect(const SiDescription* sid);

    // Replaces the drivers of a unit input, in multiplexer order; a storage
    // port listed twice is a failed check.
    void setDrivingPorts(const FuDescription* fud, int input, const std::vector<SiPort>& drivers);

    const std::vector<FuPort>& getDrivingPorts(const SiPort& storageInput) const;
    const std::vector<SiPort>& getDrivingPorts(const FuPort& unitInput) const;
    const std::vector<FuPort>& getDrivingPorts(const SiDescription* sid, int input) const;
    const std::vector<SiPort>& getDrivingPorts(const FuDescription* fud, int input) const;
    const std::vector<SiPort>& getDrivenPorts(const FuPort& unitOutput) const;
    const std::vector<FuPort>& getDrivenPorts(const SiPort& storageOutput) const;
    const std::vector<SiPort>& getDrivenPorts(const FuDescription* fud, int output) const;
    const std::vector<FuPort>& getDrivenPorts(const SiDescription* sid, int output) const;

    // The ROM of an input: a multiplexer's select, or a storage control
    // value. Asking for an input without one is a failed check.
    const RomDescription* getDrivingRom(const FuPort& unitInput) const;
    const RomDescription* getDrivingRom(const SiPort& storageInput) const;
    const RomDescription* getDrivingRom(const FuDescription* fud, int input) const;
    const RomDescription* getDrivingRom(const SiDescription* sid, int input) const;
    // Sets or replaces; the ROM stays the machine description's.
    void setRomDescription(const FuPort& unitInput, const RomDescription* rom);
    void setRomDescription(const SiPort& storageInput, const RomDescription* rom);
    void setRomDescription(const FuDescription* fud, int input, const RomDescription* rom);
    void setRomDescription(const SiDescription* sid, int input, const RomDescription* rom);
    // Forgets the input's ROM, if it has one.
    void clearRomDescription(const FuPort& unitInput);
    void clearRomDescription(const SiPort& storageInput);
    void clearRomDescription(const FuDescription* fud, int input);
    void clearRomDescription(const SiDescription* sid, int input);

    // The parts on the other side of the part's outputs (driven) or inputs
    // (driving), each once, in identifier order.
    std::vector<const FuDescription*> getDrivenFunctionalUnits(const SiDescription* sid) const;
    std::vector<const SiDescription*> getDrivenStorageImplementations(const FuDescription* fud) const;
    std::vector<const FuDescription*> getDrivingFunctionalUnits(const SiDescription* sid) const;
    std::vector<const SiDescription*> getDrivingStorageImplementations(const FuDescription* fud) const;

private:
    std::unique_ptr<FuStorageInterconnectImpl> mImpl;
};

// The numbers the machine log gives units, storages and multiplexer ROMs
// (1, 2, 3, ...), which the register-transfer log repeats.
using FuNumbering = std::map<const FuDescription*, int, FuDescriptionPtrCompare>;
using SiNumbering = std::map<const SiDescription*, int, SiDescriptionPtrCompare>;
using RomNumbering = std::map<const RomDescription*, int>;

// Created once by inference, extended in place by the outputs-and-state
// handling, then only read. It owns its ROMs and its interconnect; the
// factory owns the units and storages. Never copied.
struct MachineDescription {
    explicit MachineDescription(const boost::shared_ptr<MachineComponentDatabase>& database);
    MachineDescription(const MachineDescription&) = delete;
    MachineDescription& operator=(const MachineDescription&) = delete;

    // The machine of a scheduled, allocated graph: the storage port of every
    // write and read, the connections they need, and the ROMs of every
    // multiplexed input and every storage control input.
    static std::unique_ptr<MachineDescription> inferBasicMachineDescription(
        const boost::shared_ptr<MachineComponentFactory>& factory,
        const boost::shared_ptr<MachineComponentDatabase>& database, const InputDescription& inputDescription,
        const Schedule& schedule, const FuAllocation& fuAllocation, const StorageAllocation& storageAllocation,
        int modulo, bool hasReadySignal);

    // In increasing identifier order.
    std::vector<const FuDescription*> getAllFuDescriptions() const;
    std::vector<const SiDescription*> getAllSiDescriptions() const;
    // The units whose operation type is scheduled, and the others.
    std::vector<const FuDescription*> getScheduledFuDescriptions() const;
    std::vector<const FuDescription*> getNonScheduledFuDescriptions() const;
    // Takes the unit out of the database, if it is there; its connections
    // are the caller's to remove.
    void removeFuDescription(const FuDescription* fud);

    // Every unit input and every storage data input has a driver, and every
    // connection leads to a part of the machine. Reports nothing.
    bool checkValid();

    // Writes the machine to the folder log and numbers its units, storages
    // and multiplexer ROMs into the maps (passed empty).
    void logMachineDescription(FuNumbering& fuNumbering, SiNumbering& siNumbering, RomNumbering& romNumbering) const;

    // The folding factor.
    int modulo = 0;
    bool hasReadySignal = false;
    boost::shared_ptr<MachineComponentDatabase> componentDatabase;
    // Every ROM of the control program, in creation order.
    std::vector<std::unique_ptr<const RomDescription>> romDescriptions;
    FuStorageInterconnect interconnect;

private:
    MachineComponentDatabase& database() const;
};

}  // namespace folder
