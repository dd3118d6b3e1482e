// The HTML schedule chart.
#include <tdmshare/generate/schedule_chart_generator.h>

#include <tdmshare/graph/fu_allocation.h>
#include <tdmshare/graph/storage_allocation.h>
#include <tdmshare/machine/machine_component_desc.h>
#include <tdmshare/machine/schedule.h>

#include <boost/format.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "../common/check.h"
#include "../common/output_file.h"
#include "../graph/value_text.h"

namespace folder {

namespace {

// Draws a folded machine's schedule as an HTML table, with one row for each functional unit and
// storage and one column for each timestep from 0 to the last event. The public entry point
// forwards to an internal class, which first turns allocations and schedule into sets of
// (timestep, part) cells and then renders those sets. Collecting and rendering share one info
// record, which must be filled in before any row is written. Each row asks the sets which colour a
// cell gets, so the drawing code knows nothing of operations or variables. The page is built in
// memory and handed over for writing in one go, and the result of that write is what the caller
// gets back.
const char* const kSourceFile = "tdmshare/schedule_chart_generator";

// Text as HTML content.
std::string escapedHtml(const std::string& text) {
    // Works one character at a time, so the ampersand of an inserted entity is not escaped again:
    // "a<b&c" becomes "a&lt;b&amp;c". Quotes pass through unchanged, which suits text between tags
    // but not an attribute value.
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '&':
                escaped += "&amp;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// Dual-port memories first, then registers, delay chains, feed-throughs.
int kindRank(StorageImplementationType type) {
    switch (type) {
        case STORAGE_DUAL_MEM:
            return 0;
        case STORAGE_REGISTER:
            return 1;
        case STORAGE_DELAY_CHAIN:
            return 2;
        case STORAGE_FEEDTHROUGH:
            return 3;
        // Other kinds sort behind the four named ones.
        default:
            return 5;
    }
}

// Holds no state of its own: the methods are static and pass a ChartTableInfo along.
class ChartGeneratorImpl {
public:
    struct ChartTableInfo {
        // Inclusive: a value of 7 gives eight columns, 0 to 7.
        int m_lastTimestep = 0;
        std::map<const FuDescription*, std::string> m_fuNameMap;
        std::map<const SiDescription*, std::string> m_siNameMap;
        // Cells are (timestep, part) pairs. Being sets, they merge operations that touch the same
        // cell, and since rows only test membership, the pointer order inside them never shows in
        // the chart.
        std::set<std::pair<int, const FuDescription*>> m_fuIssueCells;
        std::set<std::pair<int, const FuDescription*>> m_fuLatencyCells;
        std::set<std::pair<int, const SiDescription*>> m_siOutputCells;
        std::set<std::pair<int, const SiDescription*>> m_siHoldCells;

        // Looks the name up without inserting, so a unit that createHTMLChart did not register
        // fails the check instead of getting an empty label. The reference stays good only as long
        // as the info record does.
        const std::string& getFuName(const FuDescription* fud) const {
            const auto it = m_fuNameMap.find(fud);
            TDMSHARE_REQUIRE(it != m_fuNameMap.end(), "it != m_fuNameMap.end()");
            return it->second;
        }
        const std::string& getSiName(const SiDescription* sid) const {
            const auto it = m_siNameMap.find(sid);
            TDMSHARE_REQUIRE(it != m_siNameMap.end(), "it != m_siNameMap.end()");
            return it->second;
        }
    };

    static bool createHTMLChart(const boost::filesystem::path& file, const MachineComponentDatabase& database,
                                const InputDescription& graph, const FuAllocation& units,
                                const StorageAllocation& storage, const Schedule& schedule);

private:
    // Takes the storages by value because it sorts them; the units keep the order they come in.
    static bool writeChart(const ChartTableInfo& info, const std::vector<const FuDescription*>& units,
                           std::vector<const SiDescription*> storages, const boost::filesystem::path& file);
    static void writeColourCell(std::ostream& out, int red, int green, int blue);
    static void writeCell(std::ostream& out, const std::string& colour);
    // Part is FuDescription or SiDescription, so one routine draws both kinds of row. A cell found
    // in the strong set takes that colour even if the weak set has it too.
    template <class Part>
    static void writeRow(std::ostream& out, const ChartTableInfo& info, const std::string& label, const Part* part,
                         const std::set<std::pair<int, const Part*>>& strong, const int (&strongColour)[3],
                         const std::set<std::pair<int, const Part*>>& weak, const int (&weakColour)[3]);
};

bool ChartGeneratorImpl::createHTMLChart(const boost::filesystem::path& file, const MachineComponentDatabase& database,
                                         const InputDescription& graph, const FuAllocation& units,
                                         const StorageAllocation& storage, const Schedule& schedule) {
    ChartTableInfo info;
    info.m_lastTimestep = schedule.getLastEventTimestep();
    const std::vector<const FuDescription*> fuds = database.getAllFunctionalUnits();
    const std::vector<const SiDescription*> sids = database.getAllStorageImplementations();

    // The allocation maps operations to units; the chart needs the opposite direction, the
    // operations of each unit.
    const FuAllocationReverse unitOps(graph, units);
    for (const FuDescription* fud : fuds) {
        // Set before the operations are looked at, so an idle unit also has a name and gets a row
        // of white cells.
        info.m_fuNameMap[fud] = valueText(fud->getOpType().getBlockTypeRef());
        const int latency = fud->getOpType().getLatency();
        for (const Operation* op : unitOps.getAllocatedOperations(fud)) {
            const int start = schedule.getScheduleTime(*op);
            info.m_fuIssueCells.emplace(start, fud);
            // The issue step has its own set, so the latency cells start one later and include the
            // step where the result appears. An operation issued at 2 with latency 3 gives issue
            // cell 2 and latency cells 3, 4 and 5; latency 0 gives none.
            for (int t = start + 1; t <= start + latency; ++t) info.m_fuLatencyCells.emplace(t, fud);
        }
    }
    const StorageAllocationReverse storageVars(graph, storage);
    for (const SiDescription* sid : sids) {
        info.m_siNameMap[sid] = sid->getDebugName();
        for (const Variable& var : storageVars.getAllocatedVariables(sid)) {
            const Operation* op = var.getOperation();
            // A variable exists from the step its operation delivers it, which is the issue time
            // plus the latency.
            const int output = schedule.getScheduleTime(*op) + op->getOpType().getLatency();
            const int write = schedule.getVariableWriteTime(var);
            // A storage cannot take a value before it is produced, and the loop below counts on
            // this order.
            TDMSHARE_REQUIRE(write >= output, "writeTime >= outputTime");
            info.m_siOutputCells.emplace(output, sid);
            // Marks the wait between production and write. Output at 5 and write at 7 gives output
            // cell 5 and hold cells 6 and 7; a write in the output step itself adds no hold cell.
            for (int t = output + 1; t <= write; ++t) info.m_siHoldCells.emplace(t, sid);
        }
    }
    return writeChart(info, fuds, sids, file);
}

void ChartGeneratorImpl::writeColourCell(std::ostream& out, int red, int green, int blue) {
    writeCell(out, (boost::format("rgb(%d,%d,%d)") % red % green % blue).str());
}

void ChartGeneratorImpl::writeCell(std::ostream& out, const std::string& colour) {
    // The cell has no text, so the inner div is what gives it its width of 25 pixels.
    out << "<td style=\"background-color:" << colour << ";\"><div style=\"width:25px;\"></div></td>\n";
}

template <class Part>
void ChartGeneratorImpl::writeRow(std::ostream& out, const ChartTableInfo& info, const std::string& label,
                                  const Part* part, const std::set<std::pair<int, const Part*>>& strong,
                                  const int (&strongColour)[3], const std::set<std::pair<int, const Part*>>& weak,
                                  const int (&weakColour)[3]) {
    out << "<tr style=\"border: 1px solid grey;\">\n";
    out << "<td>" << escapedHtml(label) << "</td>\n";
    // Cells later than the last timestep are not drawn, which keeps each row as long as the
    // header.
    for (int t = 0; t <= info.m_lastTimestep; ++t) {
        const std::pair<int, const Part*> cell(t, part);
        // The strong set is tested first because the two can overlap. A unit with latency 2 that
        // issues at 0 and 1 has step 1 in both sets, and it must show as an issue.
        if (strong.count(cell))
            writeColourCell(out, strongColour[0], strongColour[1], strongColour[2]);
        else if (weak.count(cell))
            writeColourCell(out, weakColour[0], weakColour[1], weakColour[2]);
        else
            writeCell(out, "white");
    }
    out << "</tr>\n";
}

bool ChartGeneratorImpl::writeChart(const ChartTableInfo& info, const std::vector<const FuDescription*>& units,
                                    std::vector<const SiDescription*> storages, const boost::filesystem::path& file) {
    // Orders by kind first and by the descriptions' own comparison within a kind. It compares the
    // objects and not their addresses, so the row order does not vary with memory layout; equal
    // ones keep the database order.
    std::stable_sort(storages.begin(), storages.end(), [](const SiDescription* a, const SiDescription* b) {
        const int ra = kindRank(a->getStorageImplementationType());
        const int rb = kindRank(b->getStorageImplementationType());
        return ra != rb ? ra < rb : *a < *b;
    });
    std::ostringstream out;
    out << "<html>\n<head><title>Machine Schedule Chart</title></head>\n<body>\n";
    out << "<table style=\"border-collapse: collapse; border: 1px solid black;\">\n";
    // The empty first header cell stands above the column of row labels, so that timestep 0 lines
    // up with the first coloured cell.
    out << "<tr style=\"border-bottom: 2px solid black;\">\n<th></th>\n";
    for (int t = 0; t <= info.m_lastTimestep; ++t)
        out << "<th style=\"text-align: center; border-bottom: 2px solid black;\">" << t << "</th>\n";
    out << "</tr>\n";
    // Units show black for issue and grey for latency; storages show purple for output and light
    // purple for the wait until the write.
    static const int kBlack[3] = {0, 0, 0}, kGrey[3] = {127, 127, 127};
    static const int kPurple[3] = {155, 0, 155}, kLightPurple[3] = {205, 127, 205};
    for (const FuDescription* fud : units)
        writeRow(out, info, info.getFuName(fud), fud, info.m_fuIssueCells, kBlack, info.m_fuLatencyCells, kGrey);
    for (const SiDescription* sid : storages)
        writeRow(out, info, info.getSiName(sid), sid, info.m_siOutputCells, kPurple, info.m_siHoldCells, kLightPurple);
    out << "</table>\n</body>\n</html>\n";
    return writeOutputFile(file, out.str());
}

}  // namespace

bool ScheduleChartGenerator::createHTMLChart(const boost::filesystem::path& file,
                                             const boost::shared_ptr<MachineComponentDatabase>& database,
                                             const InputDescription& inputDescription, const FuAllocation& fuAllocation,
                                             const StorageAllocation& storageAllocation, const Schedule& schedule) {
    // The pointer is dereferenced without a test, so the caller must pass a database that exists.
    return ChartGeneratorImpl::createHTMLChart(file, *database, inputDescription, fuAllocation, storageAllocation,
                                               schedule);
}

}  // namespace folder
