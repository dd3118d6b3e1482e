// The generation report: a text summary of what a model was generated as.
#include <sstream>

#include "hdl/hdl.h"
#include "netlist/executable.h"
#include "unitcore/boundary.h"
#include "unitcore/device.h"
#include "unitcore/model.h"
#include "unitcore/modeloptions.h"

namespace unitcore {

namespace {

// Kinds without a case of their own, kFileOther among them, come out as "other".
const char* kindName(int kind) {
    switch (kind) {
        case CModel::kFileHDL:
            return "HDL";
        case CModel::kFileTestbench:
            return "test bench";
        case CModel::kFileStimulus:
            return "test-bench records";
        case CModel::kFileReport:
            return "report";
        case CModel::kFileHeader:
            return "header";
        default:
            return "other";
    }
}

}  // namespace

// Collects the whole text in memory and writes it in one go at the end. The file list therefore
// holds what the model had registered before the report itself was written, so a file generated
// after this call is not in it.
void writeReport(CModel& model) {
    HdlNames names(model);
    std::ostringstream out;
    out << "Model: " << model.get_name() << "\nEntity: " << names.entity() << "\n";
    if (!model.getSimulinkPath().empty()) out << "Design path: " << model.getSimulinkPath() << "\n";
    if (!model.getLibrary().empty()) out << "Library: " << model.getLibrary() << "\n";
    if (!model.getHelpPath().empty()) out << "Help: " << model.getHelpPath() << "\n";
    out << "Arithmetic: " << (model.isFloatingPoint() ? "floating point" : "fixed point") << "\n";
    out << "Latency: " << model.inputToOutputLatency(true) << " cycles, stages of up to " << model.getStageLevels()
        << " logic levels\n";
    const ResourceUsage usage = model.GetResourceUsage();
    out << "Resources: " << usage.GetLUTs() << " LUTs, " << usage.GetRegisters() << " flip-flops, " << usage.GetDSPs()
        << " DSPs, " << usage.GetRAMBits() << " RAM bits, " << usage.GetRAMBlockUsage() << " RAM blocks\n";
    out << "Ports:\n  in  " << names.clock() << " 1 (clock)\n  in  " << names.reset() << " 1 (reset)\n";
    // Each boundary port gets one line under its HDL name, in the order of the units and then of
    // their ports. The clock and reset belong to no unit here, which is why they are printed by
    // hand above.
    for (const CInOutBase* io : model.getBoundaryUnits()) {
        for (int k = 0; k < io->countBoundaryPorts(); ++k) {
            const CFuncUnitPort& port = io->getBoundaryPort(k);
            out << (io->isInput() ? "  in  " : "  out ") << names.port(*io, k) << " " << boundaryPortWidth(port);
            // Only outputs carry a latency, looked up by the group name of their unit, so all
            // ports of one output unit show the same figure.
            if (!io->isInput()) {
                // The folded machine's cycles come before the output's pipeline.
                const int latency = model.inputToOutputLatency(true, io->getGroupName().c_str());
                // A negative latency is printed as it stands, with no folded cycles added: with a
                // folded latency of 12, 5 prints as 17 but -1 stays -1 and does not turn into a
                // plausible 11.
                out << " latency " << (latency < 0 ? latency : latency + model.getFoldedLatency());
            }
            // The model's own port name is added only where the HDL name differs from it, so that
            // a renamed port can still be traced back.
            if (names.port(*io, k) != port.getName()) out << " (port '" << port.getName() << "')";
            out << " of '" << io->getGroupName() << "'\n";
        }
    }
    out << "Files:\n";
    for (const auto& file : model.getGeneratedFiles())
        out << "  " << file.first << " (" << kindName(file.second) << ")\n";
    if (!model.getSystemModels().empty()) {
        out << "System:\n";
        // hardwareSystemModels puts this model first when it has units, hence the test that skips
        // it. Members without units get no line.
        for (CModel* member : model.hardwareSystemModels())
            if (member != &model)
                out << "  " << member->get_name() << " in " << member->getModelDirectory() << ", latency "
                    << member->inputToOutputLatency(true) << " cycles\n";
    }
    if (!model.getExternalMemories().empty()) {
        out << "External memories:\n";
        // The bases are those set by BuildExternalMemoryInterface; until it has run, each memory
        // still shows the 0 it was added with.
        for (const CModel::ExternalMemory& memory : model.getExternalMemories())
            out << "  " << memory.name << " at byte " << memory.base << ", " << memory.bytes << " bytes in words of "
                << memory.wordBytes << "\n";
    }
    writeTextFile(model, names.entity() + "_report", ".txt", CModel::kFileReport, out.str());
}

// Lists the HDL names of the boundary ports, one to a line, without the clock and reset.
void writeVirtualPins(CModel& model) {
    HdlNames names(model);
    std::ostringstream out;
    for (const CInOutBase* io : model.getBoundaryUnits())
        for (int k = 0; k < io->countBoundaryPorts(); ++k) out << names.port(*io, k) << "\n";
    writeTextFile(model, names.entity() + "_virtual_pins", ".txt", CModel::kFileOther, out.str());
}

void writeProject(CModel& model) {
    HdlNames names(model);
    const Device* device = model.getOptions()->getDevice();
    std::ostringstream out;
    out << "top " << names.entity() << "\n";
    // The device may be null; its three lines are then left out, while the clock and files are
    // still written.
    if (device)
        out << "family " << device->getFamily() << "\nmember " << device->getMember() << "\nspeed "
            << device->getSpeedGrade() << "\n";
    out << "clock_mhz " << model.getOptions()->clockMHz << "\n";
    // Only files of kind kFileHDL are passed on, so test benches, reports and headers stay out.
    // The HDL must be registered with the model before this runs.
    for (const auto& file : model.getGeneratedFiles())
        if (file.second == CModel::kFileHDL) out << "file " << file.first << "\n";
    writeTextFile(model, names.entity() + "_project", ".txt", CModel::kFileOther, out.str());
}

}  // namespace unitcore
