// The machine description in the folder log, and the numbers of its units,
// storages and multiplexer ROMs that the register-transfer log repeats.
#include <tdmshare/common/folder_log.h>
#include <tdmshare/machine/machine_description.h>

#include <boost/format.hpp>

#include <algorithm>

#include "../common/check.h"
#include "../graph/value_text.h"

namespace folder {

namespace {

const char* const kSourceFile = "tdmshare/machine_description";

void logUnits(FolderLog& out, const std::vector<const FuDescription*>& units, const FuNumbering& fuNumbering) {
    for (const FuDescription* fud : units) {
        const OperationType type = fud->getOpType();
        out.log(FolderLog::LOG_STRUCTURE,
                boost::format("\t\t%d. %s") % fuNumbering.at(fud) % valueText(type.getBlockTypeRef()));
        type.logOpType();
        out.log(FolderLog::LOG_STRUCTURE, "\n");
    }
}

void logStorage(FolderLog& out, const SiDescription* sid, const FuStorageInterconnect& interconnect) {
    switch (sid->getStorageImplementationType()) {
        case STORAGE_DUAL_MEM: {
            const auto* memory = static_cast<const DualMemDescription*>(sid);
            out.log(FolderLog::LOG_STRUCTURE, boost::format("DualMem(WordSize: %d, MemSize: %d)\n") %
                                                  memory->getWordSize() % memory->getMemorySize());
            if (!out.willPrint(FolderLog::LOG_DETAIL)) return;
            static const char* const kControlLines[] = {"\t\t\tWrite enable ROM: %s\n", "\t\t\tRW address ROM: %s\n",
                                                        "\t\t\tRead address ROM: %s\n"};
            for (int input = 1; input < DualMemDescription::NUM_INPUTS; ++input)
                out.log(FolderLog::LOG_DETAIL, boost::format(kControlLines[input - 1]) %
                                                   interconnect.getDrivingRom(sid, input)->getLogDescription());
            return;
        }
        case STORAGE_FEEDTHROUGH:
            out.log(FolderLog::LOG_STRUCTURE, boost::format("Feedthrough(WordSize: %d)\n") %
                                                  static_cast<const SiFeedthroughDescription*>(sid)->getWordSize());
            return;
        default:
            out.log(FolderLog::LOG_STRUCTURE, "Unrecognised\n");
    }
}

// The number of a multiplexer's ROM: the one it has, else the next.
void logMuxRom(FolderLog& out, const boost::format& header, const RomDescription* rom, RomNumbering& romNumbering,
               int& romCounter) {
    const auto known = romNumbering.find(rom);
    const int number = known != romNumbering.end() ? known->second : ++romCounter;
    out.log(FolderLog::LOG_FULL_DETAIL, header);
    out.log(FolderLog::LOG_FULL_DETAIL, boost::format("\t\t\t%d. %s\n") % number % rom->getLogDescription());
    romNumbering[rom] = number;
}

void logMuxes(FolderLog& out, const MachineDescription& md, const FuNumbering& fuNumbering,
              const SiNumbering& siNumbering, RomNumbering& romNumbering) {
    int romCounter = 0;
    out.log(FolderLog::LOG_FULL_DETAIL, "\tFunctional unit input muxes:\n");
    for (const FuDescription* fud : md.getAllFuDescriptions())
        for (int input = 0; input < fud->numInputs(); ++input)
            if (md.interconnect.getDrivingPorts(fud, input).size() >= 2)
                logMuxRom(out, boost::format("\t\tFu %d input %d:\n") % fuNumbering.at(fud) % input,
                          md.interconnect.getDrivingRom(fud, input), romNumbering, romCounter);
    out.log(FolderLog::LOG_FULL_DETAIL, "\tStorage implementation input muxes:\n");
    for (const SiDescription* sid : md.getAllSiDescriptions())
        for (int input = 0; input < sid->numInputs(); ++input)
            if (!sid->isControlPort(input) && md.interconnect.getDrivingPorts(sid, input).size() >= 2)
                logMuxRom(out, boost::format("\t\tSi %d input %d:\n") % siNumbering.at(sid) % input,
                          md.interconnect.getDrivingRom(sid, input), romNumbering, romCounter);
}

void logInterconnect(FolderLog& out, const MachineDescription& md, const FuNumbering& fuNumbering,
                     const SiNumbering& siNumbering, const RomNumbering& romNumbering) {
    out.log(FolderLog::LOG_DETAIL, "\tInterconnect:\n");
    for (const FuDescription* fud : md.getAllFuDescriptions()) {
        out.log(FolderLog::LOG_DETAIL, boost::format("\t\t%d driven (%s):\n") % fuNumbering.at(fud) %
                                           valueText(fud->getOpType().getBlockTypeRef()));
        for (int output = 0; output < fud->numOutputs(); ++output) {
            out.log(FolderLog::LOG_DETAIL, boost::format("\t\tFrom port %d:\n") % output);
            for (const SiPort& driven : md.interconnect.getDrivenPorts(fud, output)) {
                const auto storage = siNumbering.find(driven.getDescription());
                if (storage == siNumbering.end()) TDMSHARE_UNREACHABLE();
                out.log(FolderLog::LOG_DETAIL,
                        boost::format("\t\t\t\tTo Sid %d, port %d") % storage->second % driven.getPortNum());
                const std::vector<FuPort>& drivers = md.interconnect.getDrivingPorts(driven);
                if (out.willPrint(FolderLog::LOG_FULL_DETAIL) && drivers.size() >= 2) {
                    const auto position = std::find(drivers.begin(), drivers.end(), FuPort(fud, output));
                    TDMSHARE_REQUIRE(position != drivers.end(), "muxPortFound");
                    const auto rom = romNumbering.find(md.interconnect.getDrivingRom(driven));
                    TDMSHARE_REQUIRE(rom != romNumbering.end(), "it != romNumbering.end()");
                    out.log(FolderLog::LOG_FULL_DETAIL,
                            boost::format(" through mux %d, port %d") % rom->second % (position - drivers.begin()));
                }
                out.log(FolderLog::LOG_DETAIL, "\n");
            }
        }
    }
}

}  // namespace

void MachineDescription::logMachineDescription(FuNumbering& fuNumbering, SiNumbering& siNumbering,
                                               RomNumbering& romNumbering) const {
    FolderLog& out = folderLog();
    out.log(FolderLog::LOG_STRUCTURE, "Machine Description:\n");
    out.log(FolderLog::LOG_STRUCTURE, boost::format("\tmodulo: %d\n") % modulo);
    out.log(FolderLog::LOG_STRUCTURE, boost::format("\thasReadySignal: %d\n") % (hasReadySignal ? 1 : 0));

    int number = 0;
    for (const FuDescription* fud : getAllFuDescriptions()) fuNumbering[fud] = ++number;
    out.log(FolderLog::LOG_STRUCTURE, "\tFunctional Units:\n");
    logUnits(out, getScheduledFuDescriptions(), fuNumbering);
    out.log(FolderLog::LOG_STRUCTURE, "\tNon-Scheduled functional Units:\n");
    logUnits(out, getNonScheduledFuDescriptions(), fuNumbering);

    out.log(FolderLog::LOG_STRUCTURE, "\tStorage Implementations:\n");
    number = 0;
    for (const SiDescription* sid : getAllSiDescriptions()) {
        out.log(FolderLog::LOG_STRUCTURE, boost::format("\t\t%d. ") % ++number);
        logStorage(out, sid, interconnect);
        siNumbering[sid] = number;
    }

    if (out.willPrint(FolderLog::LOG_FULL_DETAIL)) logMuxes(out, *this, fuNumbering, siNumbering, romNumbering);
    if (out.willPrint(FolderLog::LOG_DETAIL)) logInterconnect(out, *this, fuNumbering, siNumbering, romNumbering);
}

}  // namespace folder
