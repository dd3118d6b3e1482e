// The netlist port query: parses a gate-level netlist with its name map and
// reports the design's port and clock counts, names, widths and top-level
// name. Built as two commands from this one source.
#include "cyclar/gateway.h"
#include "cyclar/vo_parser.h"
#include "mex_text.h"

#include <optional>
#include <string>

namespace {

// The command's own name, "stillport" or "stillport_ip", which its errors'
// identifiers carry; the usage text names stillport for both.
#define PORT_QUERY_TEXT(name) #name
#define PORT_QUERY_NAME(name) PORT_QUERY_TEXT(name)
const char* const kCommand = PORT_QUERY_NAME(PORT_QUERY_COMMAND);

void printPortQueryUsage()
{
    mexPrintf(" stillport\n\n");
    mexPrintf("    Usage [ninput, noutput, nclock, input_port_names, output_port_names, clock_names, top_level_name, "
              "top_clockname, inptbwl, outptbwl] = stillport('<design>.vo', 'CyclarCMap.xml')\n\n");
    mexPrintf("       ninput            : number of input port\n");
    mexPrintf("       noutput           : number of output port\n");
    mexPrintf("       nclock            : number of clocks (all tied to implicit clock) \n");
    mexPrintf("       input_port_names  : Input port names ['Port 0' ' ' 'Port n']\n");
    mexPrintf("       output_port_names : Output port names ['Port 0' ' ' 'Port n']\n");
    mexPrintf("       clock_names       : Clock names ['Clock 0' ' ' 'Clock n']\n");
    mexPrintf("       top_level_name    : Name of the verilog top level module\n\n");
    mexPrintf("       top_clockname     : Clock name for determining clock domain\n\n");
    mexPrintf("       inptbwl           : Input port bit-widths ['width 0' ' ' 'width n']\n\n");
    mexPrintf("       outptbwl          : Output port bit-widths ['width 0' ' ' 'width n']\n\n");
}

struct PortReport {
    int ninput = 0;
    int noutput = 0;
    int nclock = 0;
    std::string inputNames = " ";
    std::string outputNames = " ";
    std::string clockNames;
    std::string topLevelName;
    std::string topClockName;
    std::string inputWidths;
    std::string outputWidths;
};

// Fills the report from the netlist; a netlist that does not parse (or
// whose database cannot be saved) is the error handed back, raised once
// the gateway and the parser are gone.
std::optional<CommandError> readNetlistPorts(std::string netlistPath, std::string mapPath, int& ninput, int& noutput,
                                             int& nclock, std::string& inputNames, std::string& outputNames,
                                             std::string& clockNames, std::string& topLevelName,
                                             std::string& topClockName, std::string& inputWidths,
                                             std::string& outputWidths)
{
    auto gateway = std::make_unique<CyclarC_Gateway>();
    bool parsed = false;
    std::unique_ptr<VoParser> parser = gateway->ParseNetlist(netlistPath, mapPath, parsed);
    if (!parsed || !parser)
        return parseFailure(kCommand, netlistPath, mapPath, *gateway);
    ninput = parser->CountInputs();
    noutput = parser->CountOutputs();
    nclock = parser->CountClocks();
    topLevelName = parser->TopLevelName();
    clockNames = parser->ClockNames();
    topClockName = parser->TopClockName();
    inputNames.clear();
    outputNames.clear();
    inputWidths.clear();
    outputWidths.clear();
    for (int i = 0; i < ninput; ++i) {
        inputNames += parser->InputName(i) + " ";
        inputWidths += std::to_string(parser->InputWidth(i)) + " ";
    }
    for (int i = 0; i < noutput; ++i) {
        outputNames += parser->OutputName(i) + " ";
        outputWidths += std::to_string(parser->OutputWidth(i)) + " ";
    }
    parser.reset();  // removes the working copy
    gateway.reset();
    return std::nullopt;
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (nrhs != 2 || nlhs > 10) {
        printPortQueryUsage();
        refuseWrongCall(kCommand, "2 arguments and up to 10 results", nrhs, nlhs);
        return;
    }
    const std::string netlist = pathArgument(kCommand, "netlist", 1, prhs[0]);
    const std::string map = pathArgument(kCommand, "name map", 2, prhs[1]);
    requireReadable(kCommand, "netlist", netlist);
    requireReadable(kCommand, "name map", map);
    PortReport r;
    if (const std::optional<CommandError> error =
            readNetlistPorts(netlist, map, r.ninput, r.noutput, r.nclock, r.inputNames, r.outputNames, r.clockNames,
                             r.topLevelName, r.topClockName, r.inputWidths, r.outputWidths))
        raise(*error);
    const double counts[] = {double(r.ninput), double(r.noutput), double(r.nclock)};
    const std::string* texts[] = {&r.inputNames,   &r.outputNames, &r.clockNames,  &r.topLevelName,
                                  &r.topClockName, &r.inputWidths, &r.outputWidths};
    const int wanted = nlhs < 1 ? 1 : nlhs;
    for (int i = 0; i < wanted; ++i)
        plhs[i] = i < 3 ? mxCreateDoubleScalar(counts[i]) : mxCreateString(texts[i - 3]->c_str());
}
