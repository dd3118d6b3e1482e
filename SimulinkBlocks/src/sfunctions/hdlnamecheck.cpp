// hdlnamecheck: tells whether a block instance name can be an instance name
// in generated VHDL and Verilog, lists what stands in the way, and proposes
// a legal name.
//
//   [Status, ErrorMessage, VHDLName] = hdlnamecheck(name)
//
// A name is legal where both languages take it as an identifier: ASCII
// letters, digits and single underscores, a letter first, no underscore
// last, no reserved word of either language. Status is 1 for a legal name,
// which is proposed unchanged, and -1 otherwise. The proposal for an
// illegal name is the name without its forbidden substrings and other
// characters, with a "u" after a reserved word; it is then checked itself
// and mended again until it passes: a trailing underscore is dropped and a
// proposal that does not start with a letter, or is empty, gets a leading
// "u".
#include "mex.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// In the order they are reported.
const char* const kForbidden[] = {"\n", "\t", "/", "__", "#", " ", "~",  "@", "$",  "%", "^", "&", "*", "(", ")", "-",
                                  "=",  "{",  "}", "[",  "]", "|", "\\", ":", "\"", "'", "`", "?", ">", "<", ".", ","};
static_assert(sizeof kForbidden / sizeof kForbidden[0] == 32, "32 forbidden substrings");

// VHDL's, compared without case.
const char* const kReserved[] = {
    "abs", "access", "after", "alias", "all", "and", "architecture", "array", "assert", "attribute", "begin", "block",
    "body", "buffer", "bus", "case", "component", "configuration", "constant", "disconnect", "downto", "else", "elsif",
    "end", "entity", "exit", "file", "for", "function", "generate", "generic", "group", "guarded", "if", "impure", "in",
    "inertial", "inout", "is", "label", "library", "linkage", "literal", "loop", "map", "mod", "nand", "new", "next",
    "nor", "not", "null", "of", "on", "open", "or", "others", "out", "package", "port", "postponed", "procedure",
    "process", "pure", "range", "record", "register", "rem", "report", "rol", "ror", "return", "select", "severity",
    "signal", "shared", "sla", "sll", "sra", "srl", "subtype", "then", "to", "transport", "type", "unaffected", "units",
    "until", "use", "variable", "wait", "when", "while", "with", "xnor", "xor",
    // of the language's later revisions
    "reject", "protected", "assume", "assume_guarantee", "context", "cover", "default", "fairness", "force",
    "parameter", "property", "release", "restrict", "restrict_guarantee", "sequence", "strong", "vmode", "vprop",
    "vunit"};
static_assert(sizeof kReserved / sizeof kReserved[0] == 115, "115 reserved words");

// Verilog's, compared as they are: its names keep their case. Each word
// stands between two blanks.
const char* const kVerilogKeywords =
    " always and assign automatic begin buf bufif0 bufif1 case casex casez cell cmos config deassign"
    " default defparam design disable edge else end endcase endconfig endfunction endgenerate endmodule"
    " endprimitive endspecify endtable endtask event for force forever fork function generate genvar"
    " highz0 highz1 if ifnone incdir include initial inout input instance integer join large liblist"
    " library localparam macromodule medium module nand negedge nmos nor noshowcancelled not notif0 notif1"
    " or output parameter pmos posedge primitive pull0 pull1 pulldown pullup pulsestyle_onevent"
    " pulsestyle_ondetect rcmos real realtime reg release repeat rnmos rpmos rtran rtranif0 rtranif1"
    " scalared showcancelled signed small specify specparam strong0 strong1 supply0 supply1 table task"
    " time tran tranif0 tranif1 tri tri0 tri1 triand trior trireg unsigned use uwire vectored wait wand"
    " weak0 weak1 while wire wor xnor xor ";

void printNameCheckUsage()
{
    mexPrintf(" hdlnamecheck\n\n");
    mexPrintf("    Usage [Status,ErrorMessage,VHDLName] = hdlnamecheck(<instance name>)\n\n");
    mexPrintf("       check if the instance name input argument is compliant with VHDL instance names\n");
    mexPrintf("       <instance name> : input instance name\n");
    mexPrintf("       Status   : 1 -> Compliant with VHDL \n");
    mexPrintf("                 -1 -> Non compliant with VHDL \n");
    mexPrintf("       Error message : Error message with non compliant character\n");
    mexPrintf(
        "       VHDLName : modified input instance name in order to be compliant with with VHDL instance names\n");
}

// Removes every occurrence of `pattern`, searching again from the start after
// each removal; returns how many were removed. One pass gives that result:
// the text is copied a character at a time and the pattern dropped whenever
// the copy ends with it, so an occurrence that a removal joins together is
// found when its last character arrives.
int removeAll(std::string& text, const std::string& pattern)
{
    if (pattern.empty())
        return 0;
    int removed = 0;
    std::string kept;
    kept.reserve(text.size());
    for (char c : text) {
        kept += c;
        if (kept.size() >= pattern.size() && kept.compare(kept.size() - pattern.size(), pattern.size(), pattern) == 0) {
            kept.resize(kept.size() - pattern.size());
            ++removed;
        }
    }
    text.swap(kept);
    return removed;
}

std::string toLowerCopy(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isNameCharacter(char c) { return isLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

// The characters of `subject` that no name takes and the table does not
// name, each once, in the order they first appear; a character beyond
// ASCII with the bytes that continue it.
std::vector<std::string> otherCharacters(const std::string& subject)
{
    std::vector<std::string> found;
    for (size_t i = 0; i < subject.size();) {
        size_t end = i + 1;
        if (static_cast<unsigned char>(subject[i]) >= 0xC0)
            while (end < subject.size() && (static_cast<unsigned char>(subject[end]) & 0xC0) == 0x80)
                ++end;
        const std::string c = subject.substr(i, end - i);
        i = end;
        if (c.size() == 1 && isNameCharacter(c[0]))
            continue;
        bool tabled = false;
        for (const char* forbidden : kForbidden)
            tabled = tabled || c == forbidden;
        if (!tabled && std::find(found.begin(), found.end(), c) == found.end())
            found.push_back(c);
    }
    return found;
}

// Every check on `subject`: each forbidden substring and other character it
// holds is removed from `proposal`, and a reserved word gets a "u" appended
// to `proposal`; a name that is empty, starts with anything but a letter or
// ends with an underscore is reported, and left for mendProposal. Appends
// an item per finding to `message` when given; true when any.
bool checkName(const std::string& subject, std::string& proposal, std::string* message)
{
    bool found = false;
    auto report = [&](const std::string& item) {
        if (message)
            *message += item;
        found = true;
    };
    for (const char* forbidden : kForbidden) {
        if (subject.find(forbidden) == std::string::npos)
            continue;
        report(std::string(" '") + forbidden + "'");
        removeAll(proposal, forbidden);
    }
    for (const std::string& c : otherCharacters(subject)) {
        report(" '" + c + "'");
        removeAll(proposal, c);
    }
    const std::string lower = toLowerCopy(subject);
    const char* reserved = nullptr;
    for (const char* word : kReserved)
        reserved = lower == word ? word : reserved;
    const bool keyword = !reserved && !subject.empty() &&
                         std::all_of(subject.begin(), subject.end(), isNameCharacter) &&
                         std::strstr(kVerilogKeywords, (" " + subject + " ").c_str()) != nullptr;
    if (reserved || keyword) {
        report(" '" + (reserved ? std::string(reserved) : subject) + "'");
        proposal += 'u';
    }
    if (subject.empty())
        report(" '' (no name)");
    else if (!isLetter(subject.front()) && isNameCharacter(subject.front()))
        report(" '" + subject.substr(0, 1) + "' at the start");
    if (!subject.empty() && subject.back() == '_')
        report(" '_' at the end");
    return found;
}

// Checks the proposal again until it passes: cleaning can join characters
// into a new forbidden pair or a reserved word ("e.nd" gives "end"), leave
// an underscore last, or leave nothing.
void mendProposal(std::string& proposal)
{
    for (;;) {
        const std::string subject = proposal;
        const bool mended = checkName(subject, proposal, nullptr);
        while (!proposal.empty() && proposal.back() == '_')
            proposal.pop_back();
        if (proposal.empty() || !isLetter(proposal.front()))
            proposal.insert(0, "u");
        if (!mended)
            return;
    }
}

// The argument as text when it is a character row ('' included).
bool readName(const mxArray* argument, std::string& name)
{
    if (!mxIsChar(argument) || mxGetNumberOfDimensions(argument) != 2 || (mxGetM(argument) > 1 && !mxIsEmpty(argument)))
        return false;
    std::vector<char> buffer(mxGetN(argument) + 1, '\0');
    mxGetString(argument, buffer.data(), buffer.size());
    name = buffer.data();
    return true;
}

} // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    std::string name;
    if (nrhs != 1 || nlhs > 3) {
        printNameCheckUsage();
        // Called bare, the command shows its usage and nothing more.
        if (nrhs != 0 || nlhs != 0)
            mexErrMsgIdAndTxt("hdlnamecheck:usage",
                              "takes 1 argument, the instance name, and up to 3 results; it was called with %d "
                              "argument%s and %d result%s.",
                              nrhs, nrhs == 1 ? "" : "s", nlhs, nlhs == 1 ? "" : "s");
        return;
    }
    if (!readName(prhs[0], name)) {
        printNameCheckUsage();
        mexErrMsgIdAndTxt("hdlnamecheck:usage", "takes the instance name as a character row; argument 1 is a %s.",
                          mxIsChar(prhs[0]) ? "character array that is not one row" : mxGetClassName(prhs[0]));
    }
    std::string message;
    std::string proposal = name;
    // A legal name stays as it is.
    const bool legal = !checkName(name, proposal, &message);
    if (!legal)
        mendProposal(proposal);

    plhs[0] = mxCreateDoubleScalar(legal ? 1.0 : -1.0);
    if (nlhs > 1)
        plhs[1] = mxCreateString(message.c_str());
    if (nlhs > 2)
        plhs[2] = mxCreateString(proposal.c_str());
}
