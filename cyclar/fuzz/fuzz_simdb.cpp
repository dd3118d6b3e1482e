// Fuzz target of the ".simdb" loader and of the simulator built from it: any
// bytes as a database file. A file is read whole or refused with a posted
// message, leaving the database empty; a database read saves to a file that
// reads back and saves to the same bytes. A database read is then built into
// a simulator as the gateway builds it, its model libraries and memory files
// looked for in an empty folder of this process, and a built one has its
// feedthrough analysed and runs a few cycles with every input all zeros,
// then all ones. Messages may be posted; nothing may crash or hang.
#include "cyclar/messages.h"
#include "cyclar/sim_builder.h"
#include "cyclar/sim_structural.h"
#include "cyclar/simdb.h"
#include "fuzz_files.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A folder that holds nothing, for everything the database would have the
// simulator open by name.
const std::string& emptyFolder()
{
    static const cyclarfuzz::TempFolder folder("cyclar-fuzz-empty");
    return folder.path();
}

void simulate(QZC::SimDB& db)
{
    db.SetTopParam("dll_path", emptyFolder());
    Sim::Manager manager("fuzz");
    manager.SetHexFileDirectory(emptyFolder());
    manager.SetDesignDirectory(emptyFolder());
    if (Sim::Builder().Build(db, manager))
        return;
    // The design inputs in the database's order, as the netlist lists them.
    std::vector<std::string> inputs;
    db.ForEachTopPort([&inputs](QZC::Port* port) {
        if (port->IsOutput())
            inputs.push_back(port->GetName());
    });
    manager.AddInputNames(inputs);
    Sim::FeedthroughResult feedthrough;
    manager.ComputeFeedthrough(feedthrough);
    manager.Run(2);
    for (Sim::Node_Base* node : manager.Nodes())
        if (auto* input = dynamic_cast<Sim::Node_Perimeter_In*>(node); input && input != &manager.Top())
            input->SetIntValue(-1);
    manager.Run(2);
}

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The database's file, read back: saved once more it must not change.
void checkSavedForm(const QZC::SimDB& db)
{
    const cyclarfuzz::TempFile first(".simdb", "", 0);
    const cyclarfuzz::TempFile second(".simdb", "", 0);
    db.Save(first.path());
    QZC::SimDB back;
    back.Load(first.path(), false, false);
    if (!messageQueue().empty())
        std::abort();
    back.Save(second.path());
    if (bytesOf(first.path()) != bytesOf(second.path()))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const cyclarfuzz::TempFile file(".simdb", data, size);
    {
        messageQueue().clear();
        QZC::SimDB db;
        db.Load(file.path(), false, false);
        if (messageQueue().empty()) {
            checkSavedForm(db);
            simulate(db);
        } else if (db.NodeCount() != 0) {
            std::abort();  // a refused file leaves nothing behind
        }
    }
    messageQueue().clear();
    return 0;
}
