// The schedule chart: one HTML table with a column per timestep of the
// folded program and a row per functional unit and per storage. A unit's
// cell is black where an operation starts on it and grey while the
// operation is in flight; a storage's cell is purple where a value it holds
// is produced and light purple until the value is written. Units keep the
// database's order; storages come by kind (dual-port memories, registers,
// delay chains, feed-throughs), then by identifier. It reads the schedule
// and the allocations only.
#pragma once

#include <boost/filesystem/path.hpp>
#include <boost/shared_ptr.hpp>

namespace folder {

class FuAllocation;
class InputDescription;
class MachineComponentDatabase;
class Schedule;
class StorageAllocation;

class ScheduleChartGenerator {
public:
    // False, with a warning, when the file cannot be written. Row labels
    // are escaped, so any block type or name is shown as text.
    static bool createHTMLChart(const boost::filesystem::path& file,
                                const boost::shared_ptr<MachineComponentDatabase>& database,
                                const InputDescription& inputDescription, const FuAllocation& fuAllocation,
                                const StorageAllocation& storageAllocation, const Schedule& schedule);
};

}  // namespace folder
