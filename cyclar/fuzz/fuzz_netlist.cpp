// Fuzz target of the netlist command's work on any bytes as a netlist: the
// tokenizer and grammar with the bundled name map (NETLIST_FUZZ_MAP), which
// knows every cell of the seeds, the database saved beside the netlist, the
// models set up from it with the feedthrough analysed, and the entity-import
// file written into a folder of this process. Each step may fail with a
// message; none may crash, hang or run out of memory, and an entity import
// written lists one type letter and a blank per port.
#include "cyclar/entity_import.h"
#include "cyclar/gateway.h"
#include "cyclar/messages.h"
#include "cyclar/vo_parser.h"
#include "fuzz_files.h"

#include <mexhost/host.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <string>

namespace {

// The folder the entity imports go to.
const std::string& importFolder()
{
    static const cyclarfuzz::TempFolder folder("cyclar-fuzz-import");
    return folder.path();
}

void setUpAndImport(CyclarC_Gateway& gateway, const VoParser& parser, const std::string& netlist)
{
    const int inputs = parser.CountInputs();
    const int outputs = parser.CountOutputs();
    std::list<std::string> names;
    for (int i = 0; i < inputs; ++i)
        names.push_back(parser.InputName(i));
    Sim::FeedthroughResult feedthrough;
    gateway.SetupModels(netlist, false, inputs, names, feedthrough, true);

    std::string inputTypes;
    std::string outputTypes;
    if (writeEntityImport(parser, inputs, outputs, parser.CountClocks(), parser.ClockNames(), parser.TopLevelName(),
                          importFolder(), "-", "-", inputTypes, outputTypes))
        return;
    if (inputTypes.size() != 2 * size_t(inputs) || outputTypes.size() != 2 * size_t(outputs))
        std::abort();
    const std::string import = importFolder() + "/" + parser.TopLevelName() + "_import.entityimport";
    if (std::remove(import.c_str()) != 0)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Takes what the gateway prints.
    static mexhost::Host host;
    const cyclarfuzz::TempFile netlist(".vo", data, size);
    {
        CyclarC_Gateway gateway;
        bool parsed = false;
        const std::unique_ptr<VoParser> parser = gateway.ParseNetlist(netlist.path(), NETLIST_FUZZ_MAP, parsed);
        if (parsed && parser && parser->GetStatus() == "0")
            setUpAndImport(gateway, *parser, netlist.path());
    }
    std::remove((netlist.path() + ".simdb").c_str());
    messageQueue().clear();
    host.clearTranscript();
    return 0;
}
