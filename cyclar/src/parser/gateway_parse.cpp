// The gateway's netlist parse: parser, slice scan and the saved database.
// Only the netlist commands carry it; the exported gateway does not.
#include "cyclar/gateway.h"

#include "../gateway/gateway_impl.h"
#include "cyclar/vo_parser.h"

std::unique_ptr<VoParser> CyclarC_Gateway::ParseNetlist(const std::string& netlistPath, const std::string& mapPath,
                                                        bool& success)
{
    SetDesignPath(netlistPath);
    mParseFailure = {};
    // The reason is taken before the report empties the queue.
    auto noteFailure = [this](ParseFailure::Stage stage, size_t mark) {
        // The map reader says what is wrong with the map before the parse
        // says that it stopped.
        const QueuedMessage* error = gateway::firstErrorSince(mark, stage == ParseFailure::kNameMap);
        mParseFailure = {stage, error ? error->text : std::string("no reason was given")};
    };
    const std::string databasePath = netlistPath + ".simdb";
    mDatabase = std::make_unique<QZC::SimDB>();
    bool proceed = false;
    size_t mark = messageQueue().size();
    auto parser = std::make_unique<VoParser>(netlistPath, mapPath, mDatabase.get(), proceed);
    success = false;
    if (proceed)
        gateway::postFaults([&] { success = parser->Parse() == 1; });
    if (!success)
        noteFailure(!proceed                  ? ParseFailure::kWorkingCopy
                    : parser->NameMapFailed() ? ParseFailure::kNameMap
                                              : ParseFailure::kParse,
                    mark);
    ReportMessages(0);
    if (success) {
        std::vector<QZC::Input*> inputs;
        QZC::InputSliceScan::Run(inputs, *mDatabase);
        ReportMessages(0);
        // A database that could not be written is a failed parse: nothing
        // would be there to simulate.
        mark = messageQueue().size();
        success = !gateway::postFaults([&] { mDatabase->Save(databasePath); }) && !gateway::errorPostedSince(mark);
        if (!success)
            noteFailure(ParseFailure::kSave, mark);
        ReportMessages(0);
    }
    mDatabase.reset();
    return parser;
}
