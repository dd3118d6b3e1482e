// The netlist command: parses a gate-level netlist into the netlist
// database beside it, optionally finds which inputs reach the outputs
// without a register, writes the entity-import file and returns the
// feedthrough list, the two port type lists and the top-level name.
#include "cyclar/entity_import.h"
#include "cyclar/gateway.h"
#include "cyclar/vo_parser.h"
#include "mex_text.h"

#include <fileout/replacement.h>

#include <list>
#include <optional>
#include <string>

namespace {

void printNetlistCommandUsage()
{
    mexPrintf(" stillwire\n\n");
    mexPrintf("Usage: [Feedthrough_data input_types output_types top_level_name] = stillwire(VO XML Path input_types "
              "output_types fennick_library is_vastcore calculate_feedthrough)\n\n");
    mexPrintf("\tVO = Brisal CyclarC .vo Verilog output\n");
    mexPrintf("\tXML = CyclarCMap.xml for Verilog->CyclarC name translation\n");
    mexPrintf("\tPath = path to folder where output files should be placed\n");
    mexPrintf("\tinput_types string e.g  'bssfu' <if '-', ignored>\n");
    mexPrintf("\toutput_types string <if '-', ignored>\n");
    mexPrintf("\tfennick_library path e.g. q:\\brisal\\lib\n");
    mexPrintf("\tis vastcore <'true' if it is>\n");
    mexPrintf("\tperform feedthrough analysis - if true, will try to identify feedthrough paths\n");
}

bool isTrue(const std::string& text)
{
    return text == "true" || text == "TRUE";
}

// Per design input "0" (reaches an output without a register) or "1".
std::string feedthroughText(const Sim::FeedthroughResult& feedthrough, bool analyse, int inputs)
{
    std::string text;
    if (!analyse) {
        for (int i = 0; i < inputs; ++i)
            text += i ? " 0" : "0";
        return text;
    }
    for (const auto& entry : feedthrough) {
        text += entry.second ? "0" : "1";
        if (entry.first.second + 1 != inputs)
            text += " ";
    }
    return text;
}

// The whole command once its arguments are read; the error to raise, if
// any, once the gateway and the parser are gone.
std::optional<CommandError> describeNetlist(const std::string (&args)[8], mxArray* plhs[])
{
    const std::string& netlist = args[0];
    const bool ipCore = isTrue(args[6]);
    const bool analyse = isTrue(args[7]);
    // The database and the entity import are moved in together, once both
    // are whole: a failed command leaves the earlier ones as they were.
    fileout::ReplacementSet files;
    const fileout::ReplacementScope scope(files);
    CyclarC_Gateway gateway;
    bool parsed = false;
    std::unique_ptr<VoParser> parser = gateway.ParseNetlist(netlist, args[1], parsed);
    if (!parsed || !parser)
        return parseFailure("stillwire", netlist, args[1], gateway);
    const int inputs = parser->CountInputs();
    const int outputs = parser->CountOutputs();
    std::list<std::string> names;
    for (int i = 0; i < inputs; ++i)
        names.push_back(parser->InputName(i));

    // Set-up failures have been printed; the results are made all the same.
    Sim::FeedthroughResult feedthrough;
    gateway.SetupModels(netlist, ipCore, inputs, names, feedthrough, analyse);
    // What the analysis posted after the set-up's report is printed before
    // the gateway goes.
    gateway.ReportMessages(0);
    std::string inputTypeList;
    std::string outputTypeList;
    if (const fileout::Failure failure =
            writeEntityImport(*parser, inputs, outputs, parser->CountClocks(), parser->ClockNames(),
                              parser->TopLevelName(), args[2], args[3], args[4], inputTypeList, outputTypeList))
        return CommandError{"stillwire:cannotWriteFile", sentence(*failure)};
    if (const std::optional<fileout::FileFailure> failure = files.commit())
        return CommandError{"stillwire:cannotWriteFile",
                            sentence("Cannot move the file '" + failure->path + "' into place: " + failure->reason)};
    plhs[0] = mxCreateString(feedthroughText(feedthrough, analyse, inputs).c_str());
    plhs[1] = mxCreateString(inputTypeList.c_str());
    plhs[2] = mxCreateString(outputTypeList.c_str());
    plhs[3] = mxCreateString(parser->TopLevelName().c_str());
    return std::nullopt;
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (nrhs != 8 || nlhs != 4) {
        printNetlistCommandUsage();
        refuseWrongCall("stillwire", "8 arguments and 4 results", nrhs, nlhs);
        return;
    }
    // The three paths must be texts, and so must the two flags, each one the
    // usage names; the others are read as texts.
    std::string args[8];
    const char* const pathNames[] = {"VO", "XML", "Path"};
    for (int i = 0; i < 8; ++i)
        args[i] = i < 3 ? pathArgument("stillwire", pathNames[i], i + 1, prhs[i]) : argumentText(prhs[i]);
    flagArgument("stillwire", "is_vastcore", 7, prhs[6]);
    flagArgument("stillwire", "calculate_feedthrough", 8, prhs[7]);
    requireReadable("stillwire", "netlist", args[0]);
    requireReadable("stillwire", "name map", args[1]);
    if (const std::optional<CommandError> error = describeNetlist(args, plhs))
        raise(*error);
}
