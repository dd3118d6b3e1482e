// The parser driver: the working copy, one grammar run and the port and
// clock queries read from the grammar's tables.
#include "cyclar/vo_parser.h"

#include "cyclar/messages.h"
#include "cyclar/text_utils.h"
#include "cyclar/vo_errors.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

// A new, empty file of our own in the temporary directory, or empty.
std::string makeWorkingFile()
{
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec)
        dir = "/tmp";
    // mkstemps replaces the six X's to form a name not yet in use, so two parsers running at once
    // get separate files.
    std::string pattern = (dir / "fenba-netlist-XXXXXX.vo").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // The 3 is the length of the suffix ".vo", which mkstemps must leave alone. It writes the
    // final name into its argument, which is why the pattern was copied into a writable,
    // null-terminated buffer.
    int fd = mkstemps(buffer.data(), 3);
    if (fd < 0)
        return std::string();
    // Closing the descriptor leaves the empty file in place, so the name stays taken until the
    // copy is written by path.
    close(fd);
    return std::string(buffer.data());
}

// Each name is followed by a blank, the last one too: {"a", "b"} gives "a b ", and an empty list
// gives an empty string.
std::string joinWithBlanks(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& n : names)
        text += n + " ";
    return text;
}

}  // namespace

// The working copy is made and filled here, before Parse runs. The database pointer is stored
// unchecked and dereferenced in Parse, so it must be valid by then.
VoParser::VoParser(const std::string& netlistPath, const std::string& mapPath, QZC::SimDB* database, bool& proceed)
    : mNetlistPath(netlistPath), mWorkingPath(makeWorkingFile()), mMapPath(mapPath), mDatabase(database)
{
    prepareInputFile(mNetlistPath, mWorkingPath, proceed);
}

VoParser::~VoParser()
{
    // The tokenizer may still hold the working copy open, for instance after a grammar error, so
    // it goes before the file is removed.
    mTokenizer.reset();
    mGrammar.reset();
    if (!mWorkingPath.empty())
        std::remove(mWorkingPath.c_str());
}

// On a failed copy proceed is left as it was, so the caller must set it to false beforehand.
bool VoParser::prepareInputFile(std::string netlistPath, std::string workingPath, bool& proceed)
{
    // An unreadable netlist leaves the copy empty, and the parse then finds
    // no module; a copy cut short would be parsed in part.
    if (!workingPath.empty())
        if (const std::optional<std::string> failure = copyTextFile(netlistPath, workingPath)) {
            postMessage(MessageSeverity::FatalError, "Cannot write the working copy '" + workingPath +
                                                         "' of the netlist '" + netlistPath + "': " + *failure);
            return false;
        }
    proceed = true;
    return false;
}

// Returns 1 on success and 0 on failure, with the reason in mStatus; a status of "0" means no
// error. The port and clock queries read mGrammar, so they have nothing to report until this has
// run.
int32_t VoParser::Parse()
{
    mTokenizer = std::make_unique<Parser::Tokenizer>(mWorkingPath);
    if (mWorkingPath.empty() || !mTokenizer->IsOpen()) {
        mStatus = "Failed to open VO File";
        postMessage(MessageSeverity::FatalError, mStatus);
        return 0;
    }
    mGrammar = std::make_unique<Parser::GrammarParser>(*mDatabase, mMapPath);
    try {
        mGrammar->ParseModule(*mTokenizer);
    } catch (const Parser::GrammarParserError& e) {
        // The grammar object is kept after an error, so the queries then answer from whatever it
        // had gathered up to that point.
        mStatus = e.what();
        mNameMapFailed = e.NameMap();
        postMessage(MessageSeverity::FatalError, mStatus);
        return 0;
    }
    mStatus = "0";
    const std::string m = TopLevelName();
    const int32_t clocks = CountClocks();
    const int32_t internal = static_cast<int32_t>(mGrammar->InternalClockNames().size());
    // Several clocks, or internally derived ones, are reported but do not fail the parse: it still
    // returns 1.
    if (clocks > 1)
        postMessage(MessageSeverity::Warning, "'" + m + "'" + " is a multiple (" + intToString(clocks) +
                                                  ") clock system, but will be simulated as a single clock system.\n" +
                                                  m + " clocks:\n\t" + ClockNames() + "\n");
    if (internal > 0)
        postMessage(MessageSeverity::Error,
                    "'" + m + "' includes " + intToString(internal) + " internally derived clock signal" +
                        (internal >= 2 ? "s" : "") +
                        ".\nIt will be simulated as a single clock system, so may not give correct simulation "
                        "results.\n" +
                        m + " intenal clocks:\n\t" + InternalClockNames());
    return 1;
}

// Finds the n-th port of one direction, counting from 0 in declaration table order. The && lets n
// drop on matching ports alone: with input a, output y, input b, Port(true, 1) passes a (n becomes
// 0), ignores y and returns b. A negative or too large n, or no grammar yet, gives null, which the
// callers turn into a default.
const Parser::IoDecl* VoParser::Port(bool input, int32_t n) const
{
    if (!mGrammar || n < 0)
        return nullptr;
    for (const Parser::IoDecl& d : mGrammar->IoDecls())
        if (d.isInput == input && n-- == 0)
            return &d;
    return nullptr;
}

std::string VoParser::TopLevelName() const
{
    return mGrammar ? mGrammar->ModuleName() : std::string();
}

int32_t VoParser::CountInputs() const
{
    int32_t n = 0;
    if (mGrammar)
        for (const Parser::IoDecl& d : mGrammar->IoDecls())
            n += d.isInput;
    return n;
}

// Every declaration that is not an input counts as an output, which matches how Port(false, n)
// selects, so indexes from 0 to this count minus 1 are valid there.
int32_t VoParser::CountOutputs() const
{
    return mGrammar ? static_cast<int32_t>(mGrammar->IoDecls().size()) - CountInputs() : 0;
}

int32_t VoParser::InputWidth(const int32_t& n) const
{
    const Parser::IoDecl* d = Port(true, n);
    return d ? d->Width() : 0;
}

int32_t VoParser::OutputWidth(const int32_t& n) const
{
    const Parser::IoDecl* d = Port(false, n);
    return d ? d->Width() : 0;
}

bool VoParser::InputIsBus(const int32_t& n) const
{
    const Parser::IoDecl* d = Port(true, n);
    // Decided by whether a range was recorded for the port, not by its width.
    return d && d->rangeWritten;
}

bool VoParser::OutputIsBus(const int32_t& n) const
{
    const Parser::IoDecl* d = Port(false, n);
    return d && d->rangeWritten;
}

std::string VoParser::InputName(const int32_t& n) const
{
    const Parser::IoDecl* d = Port(true, n);
    // The marker text stands for an index with no such port, so a caller should stay below
    // CountInputs.
    return d ? d->name : "***ERR***";
}

std::string VoParser::OutputName(const int32_t& n) const
{
    const Parser::IoDecl* d = Port(false, n);
    return d ? d->name : "***ERR***";
}

int32_t VoParser::CountClocks() const
{
    return mGrammar ? static_cast<int32_t>(mGrammar->ClockNames().size()) : 0;
}

std::string VoParser::ClockNames() const
{
    return mGrammar ? joinWithBlanks(mGrammar->ClockNames()) : std::string();
}

std::string VoParser::InternalClockNames() const
{
    return mGrammar ? joinWithBlanks(mGrammar->InternalClockNames()) : std::string();
}

std::string VoParser::TopClockName() const
{
    // front() on an empty list is undefined, hence the test before it.
    return mGrammar && !mGrammar->ClockNames().empty() ? mGrammar->ClockNames().front() : std::string();
}
