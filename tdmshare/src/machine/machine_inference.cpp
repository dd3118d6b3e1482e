// Basic machine inference: from a scheduled graph and its unit and storage
// allocations, the storage port through which every value enters and
// leaves, the connections these need, and the ROMs of the control program.
//
// Drivers are connected in port order (unit or storage identifier, then
// port), so every driving-port list, and with it every multiplexer's input
// numbering, is in that order whatever the order of the operations.
#include <tdmshare/graph/fu_allocation.h>
#include <tdmshare/graph/input_description.h>
#include <tdmshare/graph/storage_allocation.h>
#include <tdmshare/machine/machine_description.h>
#include <tdmshare/machine/schedule.h>

#include <simulation/amath.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "../common/check.h"

namespace folder {

namespace {

// Turns a finished schedule and allocation into a wired machine in three steps. It first fixes a
// storage port for each write and read of a stored variable, then derives the connections from
// those choices, and last sizes a ROM for each multiplexed input and each storage control input.
// The port choices are passed by const reference to the later steps, so both see the same ports.
// The ROM step counts the drivers in the finished interconnect, so it cannot run before the
// connections are made. ROMs are only sized and attached here; their contents are not filled in.
const char* const kSourceFile = "tdmshare/machine_description";

// Callers pass the largest value to be held, not the number of values, hence the sources - 1 for a
// select among sources.
int bits(int value) { return static_cast<int>(simulation::bitsForValue(value)); }

// The storage description of the kind it claims to be.
template <class Kind>
const Kind* asKind(const SiDescription* sid) {
    // The cast gives null when the object's class does not fit its reported type, and the
    // requirement stops that before the pointer is used.
    const Kind* kind = dynamic_cast<const Kind*>(sid);
    TDMSHARE_REQUIRE(kind != nullptr, "storage description matches its kind");
    return kind;
}

// The result of the port choice. A variable has one write port but a port for each read, since
// reads of the same variable may leave through different outputs.
struct VariableOperationsAllocation {
    std::map<Variable, int> m_writePortMap;
    std::map<VariableRead, int> m_readPortMap;

    int getStorageInputPortNum(const Variable& var) const {
        const auto it = m_writePortMap.find(var);
        // Only stored variables and their reads have entries, so asking about another variable
        // fails here instead of yielding port 0.
        TDMSHARE_REQUIRE(it != m_writePortMap.end(), "it != m_writePortMap.end()");
        return it->second;
    }
    int getStorageOutputPortNum(const VariableRead& read) const {
        const auto it = m_readPortMap.find(read);
        TDMSHARE_REQUIRE(it != m_readPortMap.end(), "it != m_readPortMap.end()");
        return it->second;
    }
};

// The data inputs of one register, given out to its writing unit outputs in
// the order the visit meets them.
struct RegisterUsage {
    // Counts from 0 without the offset of the register's first data input; the caller adds
    // DATA0_INPUT. It always equals the number of entries in m_portMap.
    int nextRegDataPortNum = 0;
    std::map<FuPort, int> m_portMap;

    bool hasAllocatedRegDataPortNum(const FuPort& port) const { return m_portMap.count(port) != 0; }
    int getAllocatedRegDataPortNum(const FuPort& port) const {
        const auto it = m_portMap.find(port);
        TDMSHARE_REQUIRE(it != m_portMap.end(), "it != m_portMap.end()");
        return it->second;
    }
    int allocateNextRegDataPortNum(const FuPort& port) {
        // A second allocation for the same unit output would overwrite its number and waste a data
        // input, so callers test hasAllocatedRegDataPortNum first.
        TDMSHARE_REQUIRE(!hasAllocatedRegDataPortNum(port), "!hasAllocatedRegDataPortNum(fudp)");
        m_portMap[port] = nextRegDataPortNum;
        return nextRegDataPortNum++;
    }
};

// The timesteps on which each port of one dual-port memory is busy.
struct DualMemPortUsage {
    // Steps taken by writes and by reads that were moved to this port. The read port's set below
    // holds reads only.
    std::set<int> rwPortTimesteps;
    std::set<int> readPortTimesteps;

    bool rwPortUsedOnTimestep(int t) const { return rwPortTimesteps.count(t) != 0; }
};

// Bundles references without copying, so the four objects must outlive it. It is built and used
// within one inference call.
struct Inputs {
    const InputDescription& graph;
    const Schedule& schedule;
    const FuAllocation& units;
    const StorageAllocation& storage;
};

// Every stored variable, in the graph's order of operations and each
// operation's order of variables.
template <class F>
void forEachStoredVariable(const Inputs& in, F&& f) {
    // The visiting order has an effect: it decides which writer gets a register's lower data input
    // and which variable's reads claim a memory's read port first.
    for (const Operation* op : in.graph.getOperationsConst())
        for (const Variable& var : op->getVariables())
            if (in.storage.isStoredVariable(var)) f(var, in.storage.getSiDescription(var));
}

class MachineInferenceImpl {
public:
    static VariableOperationsAllocation determineVariableOperationsAllocation(const Inputs& in);
    static void generateInterconnect(FuStorageInterconnect& interconnect, const Inputs& in,
                                     const VariableOperationsAllocation& choice);
    static void generateRomDescriptions(MachineDescription& md, const Inputs& in,
                                        const VariableOperationsAllocation& choice);

private:
    static void setVariableOperationsAllocationForRegister(VariableOperationsAllocation& choice,
                                                           const RegisterDescription* reg, const Variable& var,
                                                           const Inputs& in, RegisterUsage& usage);
    static void setVariableOperationsAllocationForDualMem(VariableOperationsAllocation& choice, const Variable& var,
                                                          const Inputs& in, DualMemPortUsage& usage);
    static void generateRomDescriptionsForFuInputs(MachineDescription& md, const Inputs& in);
    static void generateRomDescriptionsForSiDataInputs(MachineDescription& md, const Inputs& in,
                                                       const VariableOperationsAllocation& choice);
    static void generateRomDescriptionsForSiControlInputs(MachineDescription& md, const Inputs& in,
                                                          const VariableOperationsAllocation& choice);
};

// ------------------------------------------------------------ ports

VariableOperationsAllocation MachineInferenceImpl::determineVariableOperationsAllocation(const Inputs& in) {
    VariableOperationsAllocation choice;
    // Usage is shared by all variables placed in the same storage. The first variable to reach a
    // storage creates its empty record through operator[].
    std::map<const SiDescription*, RegisterUsage> registers;
    std::map<const SiDescription*, DualMemPortUsage> memories;
    forEachStoredVariable(in, [&](const Variable& var, const SiDescription* sid) {
        switch (sid->getStorageImplementationType()) {
            case STORAGE_DUAL_MEM:
                // Called only for its type check; the result is not needed here.
                asKind<DualMemDescription>(sid);
                setVariableOperationsAllocationForDualMem(choice, var, in, memories[sid]);
                // Returns from the lambda, so it ends the work on this variable and the visit goes
                // on with the next.
                return;
            case STORAGE_FEEDTHROUGH:
                asKind<SiFeedthroughDescription>(sid);
                choice.m_writePortMap[var] = 0;
                for (const VariableRead& read : in.graph.getVariableReadOps(var)) choice.m_readPortMap[read] = 0;
                return;
            case STORAGE_DELAY_CHAIN: {
                const DelayChainDescription* chain = asKind<DelayChainDescription>(sid);
                const int write = in.schedule.getVariableWriteTime(var);
                choice.m_writePortMap[var] = 0;
                for (const VariableRead& read : in.graph.getVariableReadOps(var))
                    choice.m_readPortMap[read] = chain->getPortNum(in.schedule.getVariableReadOpTime(read) - write);
                return;
            }
            case STORAGE_REGISTER:
                setVariableOperationsAllocationForRegister(choice, asKind<RegisterDescription>(sid), var, in,
                                                           registers[sid]);
                return;
            default:
                // A storage type without a case has no port rule, so it must not reach this point.
                TDMSHARE_UNREACHABLE();
        }
    });
    return choice;
}

// Each distinct writing unit output gets a data input of its own; the
// variables of one unit output share it.
void MachineInferenceImpl::setVariableOperationsAllocationForRegister(VariableOperationsAllocation& choice,
                                                                      const RegisterDescription* reg,
                                                                      const Variable& var, const Inputs& in,
                                                                      RegisterUsage& usage) {
    // The register input belongs to a unit output and not to an operation. Two operations on the
    // same unit that write through the same output port get the same key, and so the same data
    // input.
    const FuPort writer(in.units.getFuDescription(var.getOperation()), var.getPortNum());
    const int dataPort = usage.hasAllocatedRegDataPortNum(writer) ? usage.getAllocatedRegDataPortNum(writer)
                                                                  : usage.allocateNextRegDataPortNum(writer);
    // The number of distinct writers must not exceed the data inputs that the register was built
    // with. With 2 data inputs, writers get 0 and 1, and a third writer gets 2 and fails.
    TDMSHARE_REQUIRE(dataPort < reg->numDataInputs(), "regDataPortNum < rd->numDataInputs()");
    // Shifts the count to the storage's own port numbering. Reads need no choice, as they all use
    // output 0.
    choice.m_writePortMap[var] = dataPort + RegisterDescription::DATA0_INPUT;
    for (const VariableRead& read : in.graph.getVariableReadOps(var)) choice.m_readPortMap[read] = 0;
}

// Writes take the read-write port. The reads of one timestep share a port:
// the read port when it is free that step, else the read-write port; the
// storage allocation never leaves a step with both taken.
void MachineInferenceImpl::setVariableOperationsAllocationForDualMem(VariableOperationsAllocation& choice,
                                                                     const Variable& var, const Inputs& in,
                                                                     DualMemPortUsage& usage) {
    // Grouping by step lets reads of this variable at the same time share one output, since they
    // want the same value. Reads of another variable at that step cannot join them and need the
    // other port.
    std::map<int, std::vector<VariableRead>> readsByTime;
    for (const VariableRead& read : in.graph.getVariableReadOps(var))
        readsByTime[in.schedule.getVariableReadOpTime(read)].push_back(read);
    choice.m_writePortMap[var] = DualMemDescription::DATA_INPUT;
    // Recorded before the reads are placed, so a read of this variable that needs the read-write
    // port at its write step is refused below.
    usage.rwPortTimesteps.insert(in.schedule.getVariableWriteTime(var));
    for (const auto& step : readsByTime) {
        int output;
        // The insert claims the read port and reports whether it was free. If another variable
        // already reads at step 4 and this one reads at 4 and 6, the reads at 4 go to output 0 and
        // those at 6 to output 1.
        if (usage.readPortTimesteps.insert(step.first).second) {
            output = 1;
        } else {
            // The read-write port serves one access a step, so a step already taken by a write or
            // by another moved read fails here.
            TDMSHARE_REQUIRE(!usage.rwPortUsedOnTimestep(step.first), "!usage.rwPortUsedOnTimestep(timestep)");
            usage.rwPortTimesteps.insert(step.first);
            output = 0;
        }
        for (const VariableRead& read : step.second) choice.m_readPortMap[read] = output;
    }
}

// ------------------------------------------------------------ connections

void MachineInferenceImpl::generateInterconnect(FuStorageInterconnect& interconnect, const Inputs& in,
                                                const VariableOperationsAllocation& choice) {
    // Sets merge repeated transfers as well as sorting them: ten variables that go from one unit
    // output into the same storage input give a single connection.
    std::set<std::pair<FuPort, SiPort>> writes;
    std::set<std::pair<SiPort, FuPort>> reads;
    forEachStoredVariable(in, [&](const Variable& var, const SiDescription* sid) {
        writes.emplace(FuPort(in.units.getFuDescription(var.getOperation()), var.getPortNum()),
                       SiPort(sid, choice.getStorageInputPortNum(var)));
        // Each read links the chosen storage output to the input port of the unit that runs the
        // reading operation, so both the allocation and the port choice shape the wiring.
        for (const VariableRead& read : in.graph.getVariableReadOps(var))
            reads.emplace(SiPort(sid, choice.getStorageOutputPortNum(read)),
                          FuPort(in.units.getFuDescription(read.getReadingOperation()), read.getReadingPortNum()));
    });
    // The two loops may run in either order, because the interconnect keeps the two directions in
    // separate lists. Within each loop the order sets the multiplexer positions.
    for (const auto& write : writes) interconnect.addInterconnectConnection(write.first, write.second);
    for (const auto& read : reads) interconnect.addInterconnectConnection(read.first, read.second);
}

// ------------------------------------------------------------ ROMs

// A new ROM of the machine, attached to a unit or storage input.
template <class Port>
void addRom(MachineDescription& md, const Port& input, int size, int width, RomDescription::DefaultValue defaultValue) {
    md.romDescriptions.push_back(std::make_unique<const RomDescription>(size, width, defaultValue));
    // The machine description owns the ROM and the interconnect gets the plain pointer. The ROM is
    // a separate heap object, so the pointer stays good when the vector grows.
    md.interconnect.setRomDescription(input, md.romDescriptions.back().get());
}

void MachineInferenceImpl::generateRomDescriptions(MachineDescription& md, const Inputs& in,
                                                   const VariableOperationsAllocation& choice) {
    // Each pass appends to the same ROM list, so this order is also the order of the ROMs in the
    // machine: unit inputs, storage data inputs, then control inputs.
    generateRomDescriptionsForFuInputs(md, in);
    generateRomDescriptionsForSiDataInputs(md, in, choice);
    generateRomDescriptionsForSiControlInputs(md, in, choice);
}

// A multiplexed unit input selects from its unit's first start to the last
// start's last channel: T + the channel count words.
void MachineInferenceImpl::generateRomDescriptionsForFuInputs(MachineDescription& md, const Inputs& in) {
    const FuAllocationReverse reverse(in.graph, in.units);
    for (const FuDescription* fud : md.getAllFuDescriptions()) {
        // Starts at 0, so a unit without operations counts as one whose last start is step 0.
        int last = 0;
        for (const Operation* op : reverse.getAllocatedOperations(fud))
            last = std::max(last, in.schedule.getScheduleTime(*op));
        for (int input = 0; input < fud->numInputs(); ++input) {
            const int sources = static_cast<int>(md.interconnect.getDrivingPorts(fud, input).size());
            // With a single source there is nothing to select, and an undriven input has no
            // multiplexer either.
            if (sources < 2) continue;
            // With a last start at step 5 and 4 channels the ROM has 9 words, 0 to 8, and the last
            // operation uses words 5 to 8. Three sources need a width that holds the index 2.
            addRom(md, FuPort(fud, input), last + in.schedule.getNumChannels(), bits(sources - 1),
                   RomDescription::DEFAULT_DONT_CARE);
        }
    }
}

// A multiplexed storage data input selects up to the last write through it:
// W + 1 words.
void MachineInferenceImpl::generateRomDescriptionsForSiDataInputs(MachineDescription& md, const Inputs& in,
                                                                  const VariableOperationsAllocation& choice) {
    const StorageAllocationReverse reverse(in.graph, in.storage);
    for (const SiDescription* sid : md.getAllSiDescriptions()) {
        std::map<int, int> lastWriteByInput;
        for (const Variable& var : reverse.getAllocatedVariables(sid)) {
            // A new entry starts at 0, which is harmless for the maximum taken next. The maximum
            // is kept by input, so a late write through one input does not lengthen the ROM of
            // another.
            int& last = lastWriteByInput[choice.getStorageInputPortNum(var)];
            last = std::max(last, in.schedule.getVariableWriteTime(var));
        }
        for (int input = 0; input < sid->numInputs(); ++input) {
            // Control inputs get their ROMs in the next pass, by a different size rule.
            if (sid->isControlPort(input)) continue;
            const int sources = static_cast<int>(md.interconnect.getDrivingPorts(sid, input).size());
            if (sources < 2) continue;
            const auto last = lastWriteByInput.find(input);
            // With the last write at step 7 the ROM has words 0 to 7, 8 in all. An input that no
            // allocated variable writes through still gets one word.
            addRom(md, SiPort(sid, input), (last == lastWriteByInput.end() ? 0 : last->second) + 1, bits(sources - 1),
                   RomDescription::DEFAULT_DONT_CARE);
        }
    }
}

// What one storage control input steers, and the ROM it needs.
struct ControlRule {
    // Storage input numbers whose write times count towards the ROM's length. The outputs below do
    // the same for read times; either set may be empty.
    std::set<int> steeredInputs;
    std::set<int> steeredOutputs;
    RomDescription::DefaultValue defaultValue;
    int width;
};

// Gives the rule for control inputs only; a data input or a storage kind without control inputs
// ends in a failed requirement or an unreachable branch.
ControlRule controlRule(const SiDescription* sid, int input) {
    switch (sid->getStorageImplementationType()) {
        case STORAGE_DUAL_MEM: {
            const int size = asKind<DualMemDescription>(sid)->getMemorySize();
            // The highest address is size - 1, so 16 words need the width of 15. A memory of one
            // word has only address 0 and still gets a one-bit address.
            const int addressWidth = size <= 1 ? 1 : bits(size - 1);
            switch (input) {
                case 1:
                    // Matters only for writes, so reads do not lengthen this ROM. Words that are
                    // not set default to zero, unlike the address ROMs, whose unset words do not
                    // matter.
                    return {{DualMemDescription::DATA_INPUT}, {}, RomDescription::DEFAULT_ZERO, 1};
                case 2:
                    // This address serves the read-write port, so both the writes and the reads
                    // placed on output 0 count.
                    return {{DualMemDescription::DATA_INPUT}, {0}, RomDescription::DEFAULT_DONT_CARE, addressWidth};
                case 3:
                    // The address of the read port: only reads placed on output 1 count.
                    return {{}, {1}, RomDescription::DEFAULT_DONT_CARE, addressWidth};
                default:
                    TDMSHARE_UNREACHABLE();
            }
        }
        case STORAGE_REGISTER: {
            const RegisterDescription* reg = asKind<RegisterDescription>(sid);
            TDMSHARE_REQUIRE(input == RegisterDescription::WRITE_SELECT_INPUT,
                             "input == RegisterDescription::WRITE_SELECT_INPUT");
            // The width covers the number of data inputs itself, not that number less one as for a
            // plain multiplexer. With 3 data inputs it holds the values 0 to 3, one more than
            // there are inputs.
            ControlRule rule{{}, {}, RomDescription::DEFAULT_ZERO, bits(reg->numDataInputs())};
            for (int data = 0; data < reg->numDataInputs(); ++data)
                rule.steeredInputs.insert(RegisterDescription::DATA0_INPUT + data);
            return rule;
        }
        default:
            TDMSHARE_UNREACHABLE();
    }
}

// Every control input gets a ROM, up to the last access it steers: M + 1
// words.
void MachineInferenceImpl::generateRomDescriptionsForSiControlInputs(MachineDescription& md, const Inputs& in,
                                                                     const VariableOperationsAllocation& choice) {
    const StorageAllocationReverse reverse(in.graph, in.storage);
    for (const SiDescription* sid : md.getAllSiDescriptions()) {
        for (int input = 0; input < sid->numInputs(); ++input) {
            if (!sid->isControlPort(input)) continue;
            const ControlRule rule = controlRule(sid, input);
            // If no access is steered by this input, the length stays at one word.
            int last = 0;
            for (const Variable& var : reverse.getAllocatedVariables(sid)) {
                // For a dual-port memory with a write at step 2, an output 0 read at 9 and an
                // output 1 read at 12, control input 2 gets 10 words and control input 3 gets 13.
                if (rule.steeredInputs.count(choice.getStorageInputPortNum(var)))
                    last = std::max(last, in.schedule.getVariableWriteTime(var));
                for (const VariableRead& read : in.graph.getVariableReadOps(var))
                    if (rule.steeredOutputs.count(choice.getStorageOutputPortNum(read)))
                        last = std::max(last, in.schedule.getVariableReadOpTime(read));
            }
            // There is no test for several sources here, because a control input has no driver but
            // its ROM.
            addRom(md, SiPort(sid, input), last + 1, rule.width, rule.defaultValue);
        }
    }
}

}  // namespace

// The factory is not needed: inference adds no unit and no storage.
std::unique_ptr<MachineDescription> MachineDescription::inferBasicMachineDescription(
    const boost::shared_ptr<MachineComponentFactory>& /*factory*/,
    const boost::shared_ptr<MachineComponentDatabase>& database, const InputDescription& inputDescription,
    const Schedule& schedule, const FuAllocation& fuAllocation, const StorageAllocation& storageAllocation, int modulo,
    bool hasReadySignal) {
    // The machine shares the caller's database, so the units and storages wired below are the ones
    // already registered there. The ROM passes visit only parts that this database lists.
    auto md = std::make_unique<MachineDescription>(database);
    md->modulo = modulo;
    md->hasReadySignal = hasReadySignal;
    const Inputs in{inputDescription, schedule, fuAllocation, storageAllocation};
    // The order of these three calls is fixed: the connections need the chosen ports, and the ROM
    // sizes need both the ports and the finished driver lists.
    const VariableOperationsAllocation choice = MachineInferenceImpl::determineVariableOperationsAllocation(in);
    MachineInferenceImpl::generateInterconnect(md->interconnect, in, choice);
    MachineInferenceImpl::generateRomDescriptions(*md, in, choice);
    return md;
}

}  // namespace folder
