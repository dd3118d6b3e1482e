// A hand-made folding for the machine tests: a graph of one channel with
// operations placed by hand on its schedule, one unit per operation type,
// and the storages the test gives to the writers.
#pragma once

#include <tdmshare/graph/fu_allocation.h>
#include <tdmshare/graph/storage_allocation.h>
#include <tdmshare/machine/machine_description.h>

#include <optional>
#include <utility>
#include <vector>

#include "../graph/folder_test.h"

namespace folder {
namespace test {

class HandFold {
public:
    explicit HandFold(const FolderTest& test) : mTest(test) {}

    // An operation starting at `start` whose every output is written at
    // `write`.
    const Operation* op(const std::string& block, int inputs, int outputs, int start, int write,
                        const OperationType::ParamMap& params = {});
    const Operation* writer(const std::string& block, int start, int write, int outputs = 1) {
        return op(block, 0, outputs, start, write);
    }
    // A one-input operation reading output `port` of `from` at `time`.
    const Operation* reader(const std::string& block, const Operation* from, int time, int port = 0);
    // Output `port` of `from` into input `input` of `to`, read at `to`'s start.
    void connect(const Operation* from, int port, const Operation* to, int input);

    // Binds the operations, one unit per type, and puts every output of each
    // listed writer in its storage; every other variable is not stored.
    void allocate(const std::vector<std::pair<const Operation*, const SiDescription*>>& stored);
    // The same, with the storages made by the storage allocator from each
    // listed writer's kind.
    void allocateByKind(const std::vector<std::pair<const Operation*, StorageImplementationType>>& kinds);
    std::unique_ptr<MachineDescription> infer(int modulo = 16);
    FuDescription* unitOf(const Operation* op) const { return units->getFuDescription(op); }

    InputDescription graph{1};
    Schedule schedule;
    boost::shared_ptr<MachineComponentFactory> factory = MachineComponentFactory::createFactory();
    boost::shared_ptr<MachineComponentDatabase> database = MachineComponentDatabase::createDatabase();
    std::optional<FuAllocation> units;
    std::optional<StorageAllocation> storage;

private:
    // One unit per operation type, and every variable of the writers of the
    // kinds, the others unstored.
    StorageTypeAllocation bind(const std::vector<std::pair<const Operation*, StorageImplementationType>>& kinds);

    const FolderTest& mTest;
};

}  // namespace test
}  // namespace folder
