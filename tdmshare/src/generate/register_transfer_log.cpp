// The register-transfer log.
#include <tdmshare/generate/register_transfer_log.h>

#include <tdmshare/common/folder_log.h>
#include <tdmshare/graph/fu_allocation.h>
#include <tdmshare/graph/storage_allocation.h>

#include <boost/format.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "../common/check.h"
#include "../graph/value_text.h"

namespace folder {

// Prints the transfers recorded while the machine was programmed, first grouped by storage and
// then once more as a single sorted list. logRegisterTransfers sorts the records and hands them
// one by one to TransferLog, which adds the operation, the unit and, for a dual memory, the output
// and register number. Select values and memory outputs are asked of ProgrammedTransfers, so the
// log shows what was programmed instead of working it out again. The numbering maps must cover
// each unit and storage that occurs in a record.
ProgrammedTransfers::~ProgrammedTransfers() = default;

namespace {

const char* const kSourceFile = "tdmshare/machine_programmer";

// The default also takes STORAGE_NONE, so the log names an unexpected kind instead of failing on
// it.
const char* kindName(StorageImplementationType type) {
    switch (type) {
        case STORAGE_DUAL_MEM:
            return "DualMem";
        case STORAGE_FEEDTHROUGH:
            return "Feedthrough";
        case STORAGE_DELAY_CHAIN:
            return "Delay Chain";
        case STORAGE_REGISTER:
            return "Register";
        default:
            return "Unknown Storage";
    }
}

// The first input that is not a control input; the input count when all
// are, 0 without inputs.
int firstDataInput(const SiDescription* sid) {
    // With control inputs 0 to 2 followed by data, the result is 3. The count is tested first, so
    // isControlPort is not asked about an input past the end.
    int input = 0;
    while (input < sid->numInputs() && sid->isControlPort(input)) ++input;
    return input;
}

void logHeader(FolderLog& out, int number, const SiDescription* sid) {
    out.log(FolderLog::LOG_STRUCTURE,
            boost::format("\t%d. (%s):\n") % number % kindName(sid->getStorageImplementationType()));
}

// The position counts from 0, as do the selects that the programmer writes, so the two numbers can
// be compared in the log. The first match wins, and a list without a match fails the check.
template <class Port>
int muxPosition(const std::vector<Port>& drivers, const std::function<bool(const Port&)>& matches) {
    const auto it = std::find_if(drivers.begin(), drivers.end(), matches);
    TDMSHARE_REQUIRE(it != drivers.end(), "muxPortFound");
    return static_cast<int>(it - drivers.begin());
}

// Holds references only, so it must not outlive the objects it was built from;
// logRegisterTransfers keeps it as a local.
class TransferLog {
public:
    TransferLog(const ProgrammedTransfers& program, const MachineDescription& md, const FuAllocation& units,
                const StorageAllocation& storage, const FuNumbering& fuNumbering)
        : mProgram(program), mMd(md), mUnits(units), mStorage(storage), mFuNumbering(fuNumbering) {}

    void logSiLogOperation(const SiLogOperation& record) const;

private:
    void logMux(FolderLog& out, const SiLogOperation& record, const FuDescription* unit) const;

    const ProgrammedTransfers& mProgram;
    const MachineDescription& mMd;
    const FuAllocation& mUnits;
    const StorageAllocation& mStorage;
    const FuNumbering& mFuNumbering;
};

void TransferLog::logSiLogOperation(const SiLogOperation& record) const {
    FolderLog& out = folderLog();
    const bool write = record.kind == SiLogOperation::WRITE;
    // The line is left open here and is finished by the next log call, so nothing else may be
    // logged in between.
    out.log(FolderLog::LOG_STRUCTURE, boost::format("\t\tT=%d %s ") % record.timestep % (write ? "WRITE" : "READ"));
    const FuDescription* unit = mUnits.getFuDescription(record.operation);
    const auto it = mFuNumbering.find(unit);
    // Each unit that takes part in a transfer needs a number from the caller.
    TDMSHARE_REQUIRE(it != mFuNumbering.end(), "it != fuLogMap.end()");
    out.log(FolderLog::LOG_STRUCTURE, boost::format("op num %d, fu num %d (%s), port %d\n") %
                                          record.operation->getUniqueIdentifier() % it->second %
                                          valueText(record.operation->getOpType().getBlockTypeRef()) % record.port);
    // A dual memory is the only kind addressed by register number, and a read from it is also the
    // only transfer with a recorded output.
    if (record.storage->getStorageImplementationType() == STORAGE_DUAL_MEM) {
        const int address = mStorage.getDualMemRegisterAllocation().getRegisterNum(record.variable);
        // Output 0 is the read-write port and output 1 the read port. The kind is tested first,
        // because getVariableReadOutput has no entry for a write and would fail.
        if (!write)
            out.log(FolderLog::LOG_STRUCTURE, mProgram.getVariableReadOutput(record.variable, record.timestep) == 0
                                                  ? "\t\t\toutput on rw_out\n"
                                                  : "\t\t\toutput on read_out\n");
        out.log(FolderLog::LOG_STRUCTURE, boost::format("\t\t\tregister num=%d\n") % address);
    }
    // Asking first saves the search through the driver lists when the result would not be printed.
    // The checks inside logMux therefore run only at full detail.
    if (out.willPrint(FolderLog::LOG_FULL_DETAIL)) logMux(out, record, unit);
}

// The multiplexer input the transfer enters by, and the one the ROM
// selects at its timestep; only for multiplexed inputs.
void TransferLog::logMux(FolderLog& out, const SiLogOperation& record, const FuDescription* unit) const {
    const FuStorageInterconnect& net = mMd.interconnect;
    int entry;
    const RomDescription* rom;
    if (record.kind == SiLogOperation::WRITE) {
        const int input = firstDataInput(record.storage);
        const std::vector<FuPort>& drivers = net.getDrivingPorts(record.storage, input);
        // With fewer than two drivers the programmer writes no select, so there is no ROM value to
        // show.
        if (drivers.size() < 2) return;
        const FuPort writer(unit, record.port);
        entry = muxPosition<FuPort>(drivers, [&writer](const FuPort& port) { return port == writer; });
        rom = net.getDrivingRom(record.storage, input);
    } else {
        const std::vector<SiPort>& drivers = net.getDrivingPorts(unit, record.port);
        // The same rule holds on the read side: a lone driver has no select.
        if (drivers.size() < 2) return;
        const SiDescription* storage = record.storage;
        entry =
            muxPosition<SiPort>(drivers, [storage](const SiPort& port) { return *port.getDescription() == *storage; });
        rom = net.getDrivingRom(unit, record.port);
    }
    out.log(FolderLog::LOG_FULL_DETAIL, boost::format("\t\t\tthrough mux: port %d, mux selecting port %d\n") % entry %
                                            mProgram.getRomValue(rom, record.timestep));
}

}  // namespace

void logRegisterTransfers(const ProgrammedTransfers& program, const MachineDescription& md,
                          const FuAllocation& fuAllocation, const StorageAllocation& storageAllocation,
                          const FuNumbering& fuNumbering, const SiNumbering& siNumbering) {
    FolderLog& out = folderLog();
    const TransferLog transfers(program, md, fuAllocation, storageAllocation, fuNumbering);
    std::vector<SiLogOperation> all = program.getAllSiLogOperations();
    // The sort is stable, so records that compare equal stay in the order in which they were
    // programmed.
    std::stable_sort(all.begin(), all.end());

    // Each storage's transfers, in the sorted order: one pass over them all
    // rather than one per storage.
    std::map<const SiDescription*, std::vector<const SiLogOperation*>, SiDescriptionPtrCompare> byStorage;
    // The groups point into the sorted vector, so it must not be reordered or resized from here
    // on.
    for (const SiLogOperation& record : all) byStorage[record.storage].push_back(&record);
    out.log(FolderLog::LOG_STRUCTURE, "Storage Implementation operations:\n");
    for (const auto& numbered : siNumbering) {
        logHeader(out, numbered.second, numbered.first);
        const auto found = byStorage.find(numbered.first);
        // A storage without transfers still gets its header, which shows that it is idle.
        if (found == byStorage.end()) continue;
        for (const SiLogOperation* record : found->second) transfers.logSiLogOperation(*record);
    }
    out.log(FolderLog::LOG_STRUCTURE, "Storage Implementation operations(ordered by operation time):\n");
    for (const SiLogOperation& record : all) {
        // Neighbouring records may belong to different storages, so the header is repeated for
        // each one. Unlike the first listing, this one starts from the records, so a storage
        // missing from the numbering fails the check.
        const auto it = siNumbering.find(record.storage);
        TDMSHARE_REQUIRE(it != siNumbering.end(), "it != siLogMap.end()");
        logHeader(out, it->second, record.storage);
        transfers.logSiLogOperation(record);
    }
}

}  // namespace folder
