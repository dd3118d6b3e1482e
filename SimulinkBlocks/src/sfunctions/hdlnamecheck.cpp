// hdlnamecheck: tells whether a block instance name can be an instance name
// in generated VHDL, lists the characters, character pairs and reserved
// words that stand in the way, and proposes a legal name.
//
//   [Status, ErrorMessage, VHDLName] = hdlnamecheck(name)
//
// Status is 1 for a legal name, which is proposed unchanged, and -1
// otherwise. The proposal for an illegal name is the name without its
// forbidden substrings, with a "u" after a reserved word; it is then checked
// itself and mended again until it passes, a proposal starting with a digit
// or an underscore getting a leading "u".
#include "mex.h"

#include <cctype>
#include <string>
#include <vector>

namespace {

// In the order they are reported.
const char* const kForbidden[] = {"\n", "\t", "/", "__", "#", " ", "~",  "@", "$",  "%", "^", "&", "*", "(", ")", "-",
                                  "=",  "{",  "}", "[",  "]", "|", "\\", ":", "\"", "'", "`", "?", ">", "<", ".", ","};
static_assert(sizeof kForbidden / sizeof kForbidden[0] == 32, "32 forbidden substrings");

const char* const kReserved[] = {"abs",          "access",     "after",   "alias",     "all",       "and",
                                 "architecture", "array",      "assert",  "attribute", "begin",     "block",
                                 "body",         "buffer",     "bus",     "case",      "component", "configuration",
                                 "constant",     "disconnect", "downto",  "else",      "elsif",     "end",
                                 "entity",       "exit",       "file",    "for",       "function",  "generate",
                                 "generic",      "group",      "guarded", "if",        "impure",    "in",
                                 "inertial",     "inout",      "is",      "label",     "library",   "linkage",
                                 "literal",      "loop",       "map",     "mod",       "nand",      "new",
                                 "next",         "nor",        "not",     "null",      "of",        "on",
                                 "open",         "or",         "others",  "out",       "package",   "port",
                                 "postponed",    "procedure",  "process", "pure",      "range",     "record",
                                 "register",     "rem",        "report",  "rol",       "ror",       "return",
                                 "select",       "severity",   "signal",  "shared",    "sla",       "sll",
                                 "sra",          "srl",        "subtype", "then",      "to",        "transport",
                                 "type",         "unaffected", "units",   "until",     "use",       "variable",
                                 "wait",         "when",       "while",   "with",      "xnor",      "xor"};
static_assert(sizeof kReserved / sizeof kReserved[0] == 96, "96 reserved words");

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

// The two checks on `subject`: each forbidden substring it holds is removed
// from `proposal`, and a reserved word gets a "u" appended to `proposal`.
// Appends an item per finding to `message` when given; true when any.
bool checkName(const std::string& subject, std::string& proposal, std::string* message)
{
    bool found = false;
    for (const char* forbidden : kForbidden) {
        if (subject.find(forbidden) == std::string::npos)
            continue;
        if (message)
            *message += std::string(" '") + forbidden + "'";
        removeAll(proposal, forbidden);
        found = true;
    }
    const std::string lower = toLowerCopy(subject);
    for (const char* word : kReserved) {
        if (lower != word)
            continue;
        if (message)
            *message += std::string(" '") + word + "'";
        proposal += 'u';
        found = true;
    }
    return found;
}

// Checks the proposal again until it passes: cleaning can join characters
// into a new forbidden pair or a reserved word ("e.nd" gives "end"), and a
// name may start with a digit or an underscore.
void mendProposal(std::string& proposal)
{
    for (;;) {
        const std::string subject = proposal;
        bool mended = checkName(subject, proposal, nullptr);
        if (!proposal.empty() && (std::isdigit(static_cast<unsigned char>(proposal[0])) || proposal[0] == '_')) {
            proposal.insert(0, "u");
            mended = true;
        }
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
    if (nrhs != 1 || nlhs > 3 || !readName(prhs[0], name)) {
        printNameCheckUsage();
        return;
    }
    std::string message;
    std::string proposal = name;
    // Only the two checks decide legality, and a legal name stays as it is.
    const bool legal = !checkName(name, proposal, &message);
    if (!legal)
        mendProposal(proposal);

    plhs[0] = mxCreateDoubleScalar(legal ? 1.0 : -1.0);
    if (nlhs > 1)
        plhs[1] = mxCreateString(message.c_str());
    if (nlhs > 2)
        plhs[2] = mxCreateString(proposal.c_str());
}
