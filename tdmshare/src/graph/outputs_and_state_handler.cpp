// De-channelising stateful operations, and the no-op constants of the
// machine's idle cycles.
#include <tdmshare/graph/outputs_and_state_handler.h>

#include <tdmshare/graph/blockspecific_noop_query.h>

#include <simulation/amath.h>

#include <fsdk/context.h>
#include <fsdk/globals.h>
#include <fsdk/primblocks_names.h>

#include <algorithm>
#include <map>
#include <set>

#include "../common/check.h"

namespace folder {

namespace {

// Handles operations with an input that needs a no-op value, which NoOpQuery decides. One method
// rewrites the graph, replacing each such multi-channel operation other than an output by one
// single-channel operation per channel. The other rewrites the machine: it puts a constant with
// the no-op value at position 0 of each such input's drivers and sees that the select ROM defaults
// to zero, so that a word left at its default picks the constant. New units come from the factory
// and go into the machine's database.
const char* const kSourceFile = "tdmshare/outputs_and_state_handler";

bool isStateful(const NoOpQuery& query, const OperationType& type) {
    for (int input = 0; input < type.getNumInputs(); ++input)
        if (query.inputRequiresNoOpValue(type, input)) return true;
    return false;
}

struct ChannelWiring {
    std::map<std::pair<int, int>, TerminalSpecification> drivers;              // (input, channel)
    std::map<std::pair<int, int>, std::vector<TerminalSpecification>> driven;  // (output, channel)
};

ChannelWiring recordWiring(const Operation& op) {
    ChannelWiring wiring;
    for (int chan = 0; chan < op.getNumChannels(); ++chan) {
        for (int input = 0; input < op.numInputs(); ++input)
            wiring.drivers.emplace(std::make_pair(input, chan), op.getDriver(input, chan));
        for (int output = 0; output < op.numOutputs(); ++output)
            wiring.driven[std::make_pair(output, chan)] = op.getDrivenList(output, chan);
    }
    return wiring;
}

void splitPerChannel(InputDescription& description, Operation* op) {
    const OperationType type = op->getOpType();
    const int numChannels = op->getNumChannels();
    // Read before the removal below, which deletes op. The type and channel count are copied for
    // the same reason, and removed is kept only to compare addresses and must not be dereferenced.
    const ChannelWiring wiring = recordWiring(*op);
    const Operation* removed = op;
    description.removeAndDeleteOperation(op);
    // All replacements first, so that a loop onto the split operation
    // itself can be closed onto the replacement of its channel.
    std::vector<const Operation*> perChannel;
    for (int chan = 0; chan < numChannels; ++chan) perChannel.push_back(description.addNewOperation(type, 1, ""));
    for (int chan = 0; chan < numChannels; ++chan) {
        const Operation* replacement = perChannel[chan];
        for (int input = 0; input < type.getNumInputs(); ++input) {
            const TerminalSpecification& driverSpec = wiring.drivers.at(std::make_pair(input, chan));
            TDMSHARE_REQUIRE(driverSpec.getNumChannels() == 1, "driverSpec.getNumChannels() == 1");
            const OperationPortPair driver = driverSpec.getOpPortPair();
            // The driver was the split operation itself, so its channel number selects the
            // replacement. If output 0 of channel 0 drove input 1 of channel 1, then at chan 1
            // perChannel[0] is connected to input 1 of perChannel[1]. Each replacement has one
            // channel, hence channel 0 at both ends.
            if (driver.first == removed)
                description.addConnection(perChannel[driverSpec.getBaseChannelNum()], driver.second, 0, replacement,
                                          input, 0);
            else
                description.addConnection(driver.first, driver.second, driverSpec.getBaseChannelNum(), replacement,
                                          input, 0);
        }
        for (int output = 0; output < type.getNumOutputs(); ++output)
            for (const TerminalSpecification& drivenSpec : wiring.driven.at(std::make_pair(output, chan))) {
                TDMSHARE_REQUIRE(drivenSpec.getNumChannels() == 1, "drivenSpec.getNumChannels() == 1");
                const OperationPortPair consumer = drivenSpec.getOpPortPair();
                if (consumer.first == removed) continue;  // the loop, closed from the input side
                description.addConnection(replacement, output, 0, consumer.first, consumer.second,
                                          drivenSpec.getBaseChannelNum());
            }
    }
}

}  // namespace

void OutputsAndStateHandler::dechanneliseStatefulOperations(InputDescription& description) {
    const NoOpQuery query;
    for (Operation* op : description.getOperations()) {
        const OperationType type = op->getOpType();
        if (!isStateful(query, type)) continue;
        // Single-channel operations are already in the wanted form, so the replacements made here
        // are not split again by a later run.
        if (type.getBlockTypeRef() == fsdk::A_OUTPUT_BLOCK || op->getNumChannels() <= 1) continue;
        splitPerChannel(description, op);
    }
}

// ------------------------------------------------------------ idle cycles

namespace {

// The constant unit type of an input's no-op value.
OperationType noOpConstantType(const NoOpQuery& query, const OperationType& type, int input) {
    // Everything that goes into the type's key matters here: a constant already in the machine is
    // reused only if its parameters, latency 0 and output name and type are all the same.
    OperationType::ParamMap params;
    params[fsdk::PureValueRef(fsdk::A_CONST_VALUE)] = fsdk::PureValueRef(query.noOpValueOfInput(type, input));
    params[fsdk::PureValueRef(fsdk::A_CONST_TYPE)] = type.getInputType(input);
    return OperationType(fsdk::PureValueRef(fsdk::A_CONST_BLOCK), params, 0, {},
                         {fsdk::PureValueRef(fsdk::A_PRIM_WIRE_OUT)}, {}, {type.getInputType(input)});
}

// The latest start of an operation on the unit, 0 when it has none.
int lastStartOn(const FuDescription* unit, const Schedule& schedule, const FuAllocation& units) {
    int last = 0;
    // Units are compared by value and not by pointer. Every operation in the schedule is looked
    // up, so each one needs an allocated unit.
    for (const Operation& op : schedule)
        if (*units.getFuDescription(&op) == *unit) last = std::max(last, schedule.getScheduleTime(op));
    return last;
}

// Destroys old, so the caller points the interconnect at the new ROM first and does not use old
// afterwards.
void replaceRom(MachineDescription& md, const RomDescription* old, std::unique_ptr<const RomDescription> rom) {
    auto& roms = md.romDescriptions;
    roms.erase(std::remove_if(roms.begin(), roms.end(),
                              [old](const std::unique_ptr<const RomDescription>& r) { return r.get() == old; }),
               roms.end());
    roms.push_back(std::move(rom));
}

}  // namespace

void OutputsAndStateHandler::modifyMachineDescriptionToHandleOutputsAndBlocksWithState(
    MachineDescription* md, const Schedule& schedule, const FuAllocation& units,
    boost::shared_ptr<MachineComponentFactory> factory) {
    const NoOpQuery query;
    MachineComponentDatabase& database = *md->componentDatabase;
    FuStorageInterconnect& interconnect = md->interconnect;

    // Collecting, creating and rewiring are separate passes, so units are not added to the
    // database while its list is being walked. Types order by their key, so inputs that need the
    // same constant share one unit, and new units are created in the same order in every run.
    std::map<OperationType, const FuDescription*> existingConstants;
    std::set<OperationType> neededTypes;
    std::map<FuPort, OperationType> inputsToHandle;
    for (const FuDescription* unit : database.getAllFunctionalUnits()) {
        const OperationType type = unit->getOpType();
        if (type.getBlockTypeRef() == fsdk::A_CONST_BLOCK) existingConstants[type] = unit;
        for (int input = 0; input < type.getNumInputs(); ++input) {
            if (!query.inputRequiresNoOpValue(type, input)) continue;
            const OperationType constant = noOpConstantType(query, type, input);
            neededTypes.insert(constant);
            inputsToHandle.emplace(FuPort(unit, input), constant);
        }
    }

    std::map<OperationType, const FuDescription*> constantUnits;
    for (const OperationType& constant : neededTypes) {
        const auto existing = existingConstants.find(constant);
        if (existing != existingConstants.end()) {
            constantUnits[constant] = existing->second;
        } else {
            const FuDescription* created = factory->createFuDescription(constant);
            database.addFunctionalUnit(created);
            constantUnits[constant] = created;
        }
    }

    for (const auto& entry : inputsToHandle) {
        const FuDescription* unit = entry.first.getDescription();
        const int input = entry.first.getPortNum();
        const FuDescription* constantUnit = constantUnits.at(entry.second);
        const std::vector<SiPort> drivers = interconnect.getDrivingPorts(unit, input);

        // A feed-through of this constant already among the drivers moves to
        // position 0; otherwise a new one goes there.
        auto match = std::find_if(drivers.begin(), drivers.end(), [&](const SiPort& port) {
            const SiDescription* storage = port.getDescription();
            if (storage->getStorageImplementationType() != STORAGE_FEEDTHROUGH) return false;
            const std::vector<FuPort>& drivingFudps = interconnect.getDrivingPorts(storage, 0);
            TDMSHARE_REQUIRE(drivingFudps.size() == 1, "drivingFudps.size() == 1");
            return drivingFudps.front().getDescription() == constantUnit;
        });
        std::vector<SiPort> newDrivers;
        if (match != drivers.end()) {
            newDrivers.push_back(*match);
            for (auto it = drivers.begin(); it != drivers.end(); ++it)
                if (it != match) newDrivers.push_back(*it);
        } else {
            const int width = FolderUtils::getBitWidth(constantUnit->getOpType().getOutputType(0));
            const SiFeedthroughDescription* feedthrough = factory->createFeedthroughDescription(width);
            database.addStorageImplementation(feedthrough);
            interconnect.addInterconnectConnection(constantUnit, 0, feedthrough, 0);
            newDrivers.push_back(SiPort(feedthrough, 0));
            // The earlier drivers move up by one, so driver positions read before this call no
            // longer hold. With two drivers, old positions 0 and 1 become 1 and 2.
            newDrivers.insert(newDrivers.end(), drivers.begin(), drivers.end());
        }
        interconnect.setDrivingPorts(unit, input, newDrivers);

        // Counts the drivers from before the change. The ROM gets the unit's last start plus the
        // channel count as its size: a last start of 5 and 3 channels give 8 words, addresses 0 to
        // 7. A unit without operations gets as many words as there are channels.
        if (drivers.size() <= 1) {
            // The input had no multiplexer and so no select ROM.
            auto rom = std::make_unique<const RomDescription>(
                lastStartOn(unit, schedule, units) + schedule.getNumChannels(), 1, RomDescription::DEFAULT_ZERO);
            // The address is taken before the move below, which leaves rom empty but does not move
            // the description itself.
            interconnect.setRomDescription(unit, input, rom.get());
            md->romDescriptions.push_back(std::move(rom));
            continue;
        }
        const RomDescription* old = interconnect.getDrivingRom(unit, input);
        // The select has to count up to the highest position. Going from 4 drivers to 5 raises
        // that from 3 to 4 and the width from 2 bits to 3; going from 3 to 4 stays at 2 bits.
        const int bitsOld = static_cast<int>(simulation::bitsForValue(static_cast<int>(drivers.size()) - 1));
        const int bitsNew = static_cast<int>(simulation::bitsForValue(static_cast<int>(newDrivers.size()) - 1));
        // The ROM can stay only if it already defaults to zero and needs no more bits. One that is
        // wide enough but has another default is still replaced, because its unset words would not
        // select position 0.
        if (old->getDefaultValue() == RomDescription::DEFAULT_ZERO && bitsNew <= bitsOld) continue;
        auto rom = std::make_unique<const RomDescription>(
            old->getRomSize(), bitsNew > bitsOld ? bitsNew : old->getOutputBitWidth(), RomDescription::DEFAULT_ZERO);
        interconnect.setRomDescription(unit, input, rom.get());
        replaceRom(*md, old, std::move(rom));
    }
}

}  // namespace folder
