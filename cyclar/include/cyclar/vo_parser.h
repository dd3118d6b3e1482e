// The netlist parser driver: parses one gate-level netlist into a netlist
// database supplied by the caller, keeps a status text ("0" on success, the
// error otherwise), reports what it finds about the design's clocks, and
// afterwards answers questions about the design's ports and clocks.
//
// The netlist itself is never written or removed: the parser reads a working
// copy in a private temporary file, which it removes when it is destroyed.
// Queries require a successful Parse.
#pragma once

#include "cyclar/simdb.h"
#include "cyclar/vo_grammar.h"
#include "cyclar/vo_tokens.h"

#include <cstdint>
#include <memory>
#include <string>

class VoParser {
public:
    // Makes the working copy and sets proceed, so the caller goes on to Parse.
    VoParser(const std::string& netlistPath, const std::string& mapPath, QZC::SimDB* database, bool& proceed);
    virtual ~VoParser();
    VoParser(const VoParser&) = delete;
    VoParser& operator=(const VoParser&) = delete;

    // 1 on success, 0 on failure (the status text says why). Call once.
    int32_t Parse();
    std::string GetStatus() const { return mStatus; }
    // The parse failed because the name map could not be loaded.
    bool NameMapFailed() const { return mNameMapFailed; }

    std::string TopLevelName() const;
    int32_t CountInputs() const;
    int32_t CountOutputs() const;
    // high - low + 1; 0 when n is out of range.
    int32_t InputWidth(const int32_t& n) const;
    int32_t OutputWidth(const int32_t& n) const;
    // Declared with a bit range; false when n is out of range.
    bool InputIsBus(const int32_t& n) const;
    bool OutputIsBus(const int32_t& n) const;
    // "***ERR***" when n is out of range.
    std::string InputName(const int32_t& n) const;
    std::string OutputName(const int32_t& n) const;
    // Every distinct signal on a clock port of any instance, first seen first.
    int32_t CountClocks() const;
    // Each name followed by one blank.
    std::string ClockNames() const;
    // Clock names that are not design ports, each followed by one blank.
    std::string InternalClockNames() const;
    // The first clock name, or empty.
    std::string TopClockName() const;

    // The working copy's path (empty when none could be made).
    const std::string& WorkingCopyPath() const { return mWorkingPath; }

    // Copies the netlist into the working file and sets proceed; returns
    // false.
    bool prepareInputFile(std::string netlistPath, std::string workingPath, bool& proceed);

private:
    const Parser::IoDecl* Port(bool input, int32_t n) const;

    std::string mNetlistPath;
    std::string mWorkingPath;
    std::string mMapPath;
    std::string mStatus = "0";
    bool mNameMapFailed = false;
    std::unique_ptr<Parser::Tokenizer> mTokenizer;
    std::unique_ptr<Parser::GrammarParser> mGrammar;
    QZC::SimDB* mDatabase;
};
