// Reading the name map line by line, and the lookups the grammar makes.
#include "cyclar/xml_map.h"

#include "cyclar/messages.h"
#include "cyclar/text_utils.h"

#include "mex.h"

#include <fstream>
#include <vector>

namespace {

const std::string kSeparators = " \t\n\r";

bool contains(const std::string& line, const char* part)
{
    return line.find(part) != std::string::npos;
}

// The values of the line's blank-separated tokens.
std::vector<std::string> tokenValues(std::string line)
{
    std::vector<std::string> values;
    // Ends because popToken takes each token off the front of this function's own copy of the
    // line.
    while (!line.empty()) {
        std::string token = popToken(line, kSeparators);
        // Empty tokens are dropped, so indentation or doubled blanks do not shift the positions
        // that HandleLine reads by index. Index 0 is the tag itself, and the attributes start at
        // 1.
        if (!token.empty())
            values.push_back(unquote(token));
    }
    return values;
}

// A line with too few attributes yields empty strings instead of a read past the end.
std::string valueAt(const std::vector<std::string>& values, size_t i)
{
    return i < values.size() ? values[i] : std::string();
}

// When a name is listed more than once, last chooses between the first and the last entry. The
// result points into the module's own list, or is null for an unknown name.
const LibPort* findPort(const std::list<LibPort>& ports, const std::string& name, bool last)
{
    const LibPort* found = nullptr;
    for (const LibPort& p : ports) {
        if (p.NetlistName() != name)
            continue;
        found = &p;
        if (!last)
            break;
    }
    return found;
}

}  // namespace

bool LibModule::IsInputPort(const std::string& port) const
{
    return findPort(mInputs, port, false) != nullptr;
}

bool LibModule::IsClockPort(const std::string& port) const
{
    // Takes the last entry of a repeated name, while IsInputPort and MapInputPort take the first.
    // A pin listed as an input and again later as a clock therefore counts as a clock, but maps
    // through its first entry.
    const LibPort* p = findPort(mInputs, port, true);
    return p && p->IsClock();
}

bool LibModule::IsOutputPort(const std::string& port) const
{
    return findPort(mOutputs, port, false) != nullptr;
}

std::string LibModule::MapInputPort(const std::string& port) const
{
    const LibPort* p = findPort(mInputs, port, false);
    // An empty string means the port is unknown.
    return p ? p->DatabaseName() : std::string();
}

std::string LibModule::MapOutputPort(const std::string& port) const
{
    const LibPort* p = findPort(mOutputs, port, false);
    return p ? p->DatabaseName() : std::string();
}

std::string LibModule::MapParam(const std::string& param)
{
    // Indexing adds an empty entry for an unknown name, which is why the method is not const and
    // why PrintParams lists such names afterwards.
    return mParams[param];
}

void LibModule::PrintParams() const
{
    mexPrintf("PARAM NAME LIST:\n");
    for (const auto& p : mParams)
        mexPrintf(" '%s' -> '%s'\n", p.first.c_str(), p.second.c_str());
}

// What must survive from one line to the next: the module being filled, owned here until its end
// tag, and which section the reader is in.
struct XmlMapCmc::ReadState {
    std::unique_ptr<LibModule> open;
    bool inParams = false;
    bool inPorts = false;
};

// Expects one element per line: the first matching tag decides, and the rest of the line is not
// examined for others.
void XmlMapCmc::HandleLine(const std::string& line, ReadState& state)
{
    if (contains(line, "</Module>")) {
        if (state.open) {
            // The name is taken first because the move leaves state.open null, which also marks
            // that no module is open. A repeated name replaces the earlier module.
            std::string name = state.open->GetName();
            mModules[name] = std::move(state.open);
        }
        return;
    }
    if (contains(line, "<Module VName")) {
        std::vector<std::string> v = tokenValues(line);
        // If the previous module had no end tag it is discarded here, since only the end tag
        // stores a module.
        state.open = std::make_unique<LibModule>(valueAt(v, 1), static_cast<uint32_t>(stringToInt(valueAt(v, 2))));
        return;
    }
    // Everything below writes to the open module, so lines outside one are ignored.
    if (!state.open)
        return;
    if (contains(line, "</ParameterSection>")) {
        state.inParams = false;
        return;
    }
    static const std::string kParams = "<ParameterSection n_Parameters=";
    // The comparison after this covers the quotes as well: "0" opens nothing, while "10" differs
    // at its second character and opens the section.
    std::string::size_type at = line.find(kParams);
    if (at != std::string::npos) {
        // A section declared empty ("0") opens nothing.
        if (line.compare(at + kParams.size(), 3, "\"0\"") != 0)
            state.inParams = true;
        return;
    }
    if (contains(line, "</PortSection>")) {
        state.inPorts = false;
        return;
    }
    if (contains(line, "<PortSection")) {
        state.inPorts = true;
        return;
    }
    if (contains(line, "<Param ")) {
        if (state.inParams) {
            std::vector<std::string> v = tokenValues(line);
            state.open->AddParam(valueAt(v, 1), valueAt(v, 2));
        }
        return;
    }
    // At most one of the three is true, with input tested first and clock last.
    const bool input = contains(line, "<InpPort ");
    const bool output = !input && contains(line, "<OutPort ");
    const bool clock = !input && !output && contains(line, "<ClkPort ");
    if (!state.inPorts || !(input || output || clock))
        return;
    std::vector<std::string> v = tokenValues(line);
    // There is a non-blank character to find, because one of the port tags was matched above.
    std::string first = line.substr(line.find_first_not_of(kSeparators));
    // The clock flag depends on the line's first token alone, not on a match further along.
    LibPort port(valueAt(v, 1), valueAt(v, 2), popToken(first, kSeparators).find("<ClkPort") != std::string::npos);
    // Clock ports go into the input list, so IsInputPort is true for them and IsClockPort searches
    // that list.
    if (output)
        state.open->AddOutputPort(std::move(port));
    else
        state.open->AddInputPort(std::move(port));
}

// Returns 1 on success and -1 on failure, with a message posted. Modules are added to those
// already held, so a second call extends the map.
int XmlMapCmc::Load()
{
    std::ifstream in(mPath);
    if (!in.is_open()) {
        postMessage(MessageSeverity::Error, "Unable to open " + mPath);
        return -1;
    }
    const std::string formatError = "Incorrect CyclarC XML Mapping file format : " + mPath;
    ReadState state;
    std::string line;
    // A last line without a line end is not read, as the map files have
    // always been written with one.
    while (std::getline(in, line) && !in.eof()) {
        if (line.size() > kMaxLine) {
            // The modules read so far are dropped, so a refused file does not leave half a map
            // behind.
            mModules.clear();
            postMessage(MessageSeverity::Error, formatError);
            return -1;
        }
        HandleLine(line, state);
    }
    // Also reached when the file has text but no module with its end tag.
    if (mModules.empty()) {
        postMessage(MessageSeverity::Error, formatError);
        return -1;
    }
    return 1;
}

bool XmlMapCmc::HasModule(const std::string& cellType) const
{
    return mModules.count(cellType) != 0;
}

// The map keeps ownership. The result is null for an unknown cell type, and not const because
// MapParam needs to modify the module.
LibModule* XmlMapCmc::GetModule(const std::string& cellType) const
{
    auto it = mModules.find(cellType);
    return it == mModules.end() ? nullptr : it->second.get();
}
