// The two synchronous-RAM cells: one parameter table whose rows say which
// cell forwards them, word counts derived from the address widths, and the
// search for the memory's initialisation file before the model is loaded.
#include "cyclar/messages.h"
#include "cyclar/node_tags.h"
#include "cyclar/nodes_vmdl.h"
#include "cyclar/sim_manager.h"
#include "cyclar/text_utils.h"
#include "vmdl_cells.h"

#include <strings.h>

namespace Sim {

namespace {

// Bit flags, so that one row can belong to both cells: kBoth is 1 | 2 = 3, and CreatePorts keeps a
// row whose mask shares a bit with ForwardMask().
constexpr unsigned kNrv = 1, kNorvane = 2, kBoth = kNrv | kNorvane;

struct RamRow {
    unsigned cells;
    ParamSpec spec;
};

// The table is built once, on the first call, and shared by both cells. CreatePorts looks up
// operation_mode, init_file and the numwords and widthad rows by name whichever cell is being
// made, so these must stay kBoth, as must the width parameters that ramPorts names.
const std::vector<RamRow>& ramRows()
{
    static const std::vector<RamRow> rows = {
        {kBoth, TextParam("operation_mode", "SINGLE_PORT")},
        {kBoth, TextParam("outdata_reg_a", "UNREGISTERED")},
        {kBoth, TextParam("address_aclr_a", "NONE")},
        {kBoth, TextParam("outdata_aclr_a", "NONE")},
        {kNrv, TextParam("indata_aclr_a", "CLEAR0")},
        {kNrv, TextParam("wrcontrol_aclr_a", "CLEAR0")},
        {kNrv, TextParam("byteena_aclr_a", "NONE")},
        {kBoth, TextParam("rdcontrol_reg_b", "CLOCK1")},
        {kBoth, TextParam("address_reg_b", "CLOCK1")},
        {kBoth, TextParam("outdata_reg_b", "UNREGISTERED")},
        {kBoth, TextParam("outdata_aclr_b", "NONE")},
        {kNrv, TextParam("rdcontrol_aclr_b", "NONE")},
        {kBoth, TextParam("indata_reg_b", "CLOCK1")},
        {kNrv, TextParam("wrcontrol_wraddress_reg_b", "CLOCK1")},
        {kBoth, TextParam("byteena_reg_b", "CLOCK1")},
        {kNrv, TextParam("indata_aclr_b", "NONE")},
        {kNrv, TextParam("wrcontrol_aclr_b", "NONE")},
        {kBoth, TextParam("address_aclr_b", "NONE")},
        {kNrv, TextParam("byteena_aclr_b", "NONE")},
        {kBoth, TextParam("clock_enable_input_a", "NORMAL")},
        {kBoth, TextParam("clock_enable_output_a", "NORMAL")},
        {kBoth, TextParam("clock_enable_input_b", "NORMAL")},
        {kBoth, TextParam("clock_enable_output_b", "NORMAL")},
        {kBoth, TextParam("read_during_write_mode_port_a", "NEW_DATA_NO_NBE_READ")},
        {kBoth, TextParam("read_during_write_mode_port_b", "NEW_DATA_NO_NBE_READ")},
        {kBoth, TextParam("enable_ecc", "FALSE")},
        {kNrv, TextParam("eccstatus_reg", "UNREGISTERED")},
        {kNrv, TextParam("eccstatus_aclr", "NONE")},
        {kNrv, TextParam("clock_enable_eccstatus", "NORMAL")},
        {kBoth, TextParam("read_during_write_mode_mixed_ports", "DONT_CARE")},
        {kBoth, TextParam("ram_block_type", "AUTO")},
        {kBoth, {"init_file", nullptr, ParamKind::Path, 0, "UNUSED"}},  // forwarded as the path found
        {kBoth, TextParam("init_file_layout", "UNUSED")},
        {kBoth, TextParam("intended_device_family", "OPALON")},
        {kBoth, TextParam("ecc_pipeline_stage_enabled", "FALSE")},
        {kBoth, TextParam("lpm_hint", "UNUSED", "hint")},
        {kNorvane, TextParam("implement_in_les", "OFF")},
        {kNorvane, TextParam("power_up_uninitialized", "FALSE")},
        {kNorvane, TextParam("sim_show_memory_data_in_port_b_layout", "OFF")},
        {kNorvane, TextParam("lpm_type", "nrvsyncram")},
        {kBoth, IntParam("maximum_depth", 0)},
        {kBoth, IntParam("width_byteena_b", 1)},
        {kBoth, IntParam("byte_size", 8)},
        {kNrv, IntParam("width_byteena", 1)},
        {kBoth, IntParam("width_byteena_a", 1)},
        {kBoth, IntParam("width_b", 8)},
        {kBoth, IntParam("widthad_b", 4)},
        {kBoth, IntParam("numwords_b", 4)},
        {kBoth, IntParam("width_a", 8)},
        {kBoth, IntParam("widthad_a", 2)},
        {kBoth, IntParam("numwords_a", 4)},
        {kBoth, IntParam("width_eccstatus", 3)},
    };
    return rows;
}

// Short names for what a port of the table reads when the netlist leaves it unconnected.
constexpr int k0 = kUnconnectedZero;
constexpr int k1 = kUnconnectedOnes;

// Both cells have the same ports, and most vectors name the parameter that holds their width
// instead of a number. Clock and byte enables left unconnected read ones, clears and address
// stalls read zero, so a netlist that omits them neither blocks nor resets the memory.
const std::vector<PortSpec>& ramPorts()
{
    static const std::vector<PortSpec> ports = {
        ClockPort("clock0"),
        ClockPort("clock1"),
        In("data_a", "width_a", k0),
        In("data_b", "width_b", k0),
        In("address_a", "widthad_a", k0),
        In("address_b", "widthad_b", k0),
        Bit("wren_a", k0),
        Bit("rden_a", k0),
        Bit("wren_b", k0),
        Bit("rden_b", k1),
        Bit("clocken0", k1),
        Bit("clocken1", k1),
        Bit("clocken2", k1),
        Bit("clocken3", k1),
        Bit("aclr0", k0),
        Bit("aclr1", k0),
        Bit("addressstall_a", k0),
        Bit("addressstall_b", k0),
        In("byteena_a", "width_byteena_a", k1),
        In("byteena_b", "width_byteena_b", k1),
        Out("q_a", "width_a"),
        Out("q_b", "width_b"),
        OutBits("eccstatus", 2),  // whatever width_eccstatus says
    };
    return ports;
}

// Whole strings are compared, so "unused" matches "UNUSED" but "UNUSED.hex" does not.
bool sameIgnoringCase(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// A word count the netlist left at the integer 0 follows from the address
// width: 1 shifted left by it, in 32 bits.
void deriveWordCount(CellParams& params, const char* words, const char* addressWidth)
{
    // A reference into the table: the derived count is what ForwardParams and MakePorts are later
    // given.
    QZC::ParamValue& count = params.ByKey(words);
    // A count that holds text is left alone, even when the text is "0", since only the integer
    // form marks a missing count.
    if (count.text.empty() && count.int_value == 0) {
        // The remainder keeps the shift within 0 to 31, because shifting a 32-bit value by 32 or
        // more is undefined. An address width of 10 gives 1024 words; a width of 32 wraps to shift
        // 0 and gives 1.
        const uint32_t shift = static_cast<uint32_t>(params.Int(addressWidth)) % 32u;
        count.int_value = static_cast<int32_t>(uint32_t(1) << shift);
    }
}

}  // namespace

std::string Node_NrvSyncRam::TypeTag() const
{
    return Tag::kNrvSyncRam;
}
std::string Node_NorvaneSyncRam::TypeTag() const
{
    return Tag::kNorvaneSyncRam;
}
// This cell's bit alone: a kBoth row passes the test in CreatePorts (3 & 1 = 1), a kNorvane row
// does not (2 & 1 = 0).
unsigned Node_NrvSyncRam::ForwardMask() const
{
    return kNrv;
}
unsigned Node_NorvaneSyncRam::ForwardMask() const
{
    return kNorvane;
}

// Gives the path to forward to the model: empty for "UNUSED", else the first candidate that
// exists, else the name as the netlist has it. Problems are only posted as messages, so the caller
// gets a string in every case.
std::string Node_SyncRamBase::ResolveInitFile(bool rom, const std::string& file) const
{
    if (sameIgnoringCase(file, "UNUSED")) {
        if (rom)
            postMessage(MessageSeverity::FatalError,
                        "Design contains an uninitialized ROM. Initialization files must be provided for all ROMs "
                        "for the design to simulate correctly");
        return std::string();
    }
    std::string resolved;
    bool found = false;
    // Without a manager there is no directory to search, and only the plain name is tried below.
    if (manager_) {
        // The design's import directory: where the memory files were put
        // beside the design, or the design's own directory.
        const std::string& hex = manager_->GetHexFileDirectory();
        const std::string& dir = hex.empty() ? manager_->GetDesignDirectory() : hex;
        // "." before an absolute directory names no file on Windows; here it
        // would name one below the working directory.
        std::vector<std::string> candidates;
        // For directory "mem" and file "a.hex" the candidates are "./mem/a.hex" and then
        // "mem/a.hex". The empty test has to come first, as it guards the look at dir[0].
        if (dir.empty() || dir[0] != '/')
            candidates.push_back("./" + dir + "/" + file);
        candidates.push_back(dir + "/" + file);
        for (const std::string& candidate : candidates) {
            if (fileExists(candidate)) {
                resolved = candidate;
                found = true;
                break;
            }
        }
        // The plain name is checked here only to report the duplicate; resolved already holds the
        // directory's file and keeps it.
        if (found && fileExists(file))
            postMessage(MessageSeverity::Warning,
                        "Using ROM initialization file '" + file +
                            "', located in the import directory - but detected a duplicate in the model (base) "
                            "directory, which will be ignored. ");
    }
    // The name as given is the last resort, which also serves absolute paths. It is stored before
    // the test, so a RAM whose file is missing still forwards that name.
    if (!found) {
        resolved = file;
        found = fileExists(file);
    }
    // A ROM has no other source for its contents, so a missing file is fatal for it; a RAM can
    // still be written and gets a warning.
    if (!found && rom)
        postMessage(MessageSeverity::FatalError, "Could not find ROM initialization file '" + file +
                                                     "'. Initialization files should be in the design import "
                                                     "directory for the design to simulate correctly.");
    else if (!found)
        postMessage(MessageSeverity::Warning, "Could not find RAM initialization file '" + file + "'.");
    return resolved;
}

// Reads the cell's parameters, completes them, and only then loads the model and hands them over.
// The completing steps must stay ahead of ForwardParams, or the model would get a zero word count
// and the netlist's own file name.
void Node_SyncRamBase::CreatePorts(const ParamSource& source)
{
    std::vector<ParamSpec> table;
    for (const RamRow& row : ramRows())
        if (row.cells & ForwardMask())
            table.push_back(row.spec);
    CellParams params(std::move(table));
    params.Read(source);
    // Has to follow Read, since it tests what the netlist left in the count.
    deriveWordCount(params, "numwords_a", "widthad_a");
    deriveWordCount(params, "numwords_b", "widthad_b");
    // Decided before the file search, because it sets how severe a missing file is.
    const bool rom = sameIgnoringCase(params.ByKey("operation_mode").ToString(), "ROM");
    QZC::ParamValue& initFile = params.ByKey("init_file");
    // The model reads the file from the path found, not from the netlist's.
    initFile.SetString(ResolveInitFile(rom, initFile.ToString()));

    LoadModel(Library());
    // With no model loaded, no parameter is forwarded and no port is made here; messages about the
    // initialisation file have been posted by then.
    if (!HasModel())
        return;
    ForwardParams(params);
    MakePorts(ramPorts(), params);
}

}  // namespace Sim
