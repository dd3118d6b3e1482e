// The gateway's netlist parse: parser, slice scan and the saved database.
// Only the netlist commands carry it; the exported gateway does not.
#include "cyclar/gateway.h"

#include "../gateway/gateway_impl.h"
#include "cyclar/vo_parser.h"

std::unique_ptr<VoParser> CyclarC_Gateway::ParseNetlist(const std::string& netlistPath, const std::string& mapPath,
                                                        bool& success)
{
    SetDesignPath(netlistPath);
    const std::string databasePath = netlistPath + ".simdb";
    mDatabase = std::make_unique<QZC::SimDB>();
    bool proceed = false;
    auto parser = std::make_unique<VoParser>(netlistPath, mapPath, mDatabase.get(), proceed);
    success = false;
    if (proceed)
        gateway::postFaults([&] { success = parser->Parse() == 1; });
    ReportMessages(0);
    if (success) {
        std::vector<QZC::Input*> inputs;
        QZC::InputSliceScan::Run(inputs, *mDatabase);
        ReportMessages(0);
        // A database that could not be written is a failed parse: nothing
        // would be there to simulate.
        const size_t mark = messageQueue().size();
        success = !gateway::postFaults([&] { mDatabase->Save(databasePath); }) && !gateway::errorPostedSince(mark);
        ReportMessages(0);
    }
    mDatabase.reset();
    return parser;
}
