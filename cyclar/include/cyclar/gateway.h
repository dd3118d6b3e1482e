// The inner simulator gateway: the one door through which the front ends
// reach the netlist simulator. It parses a netlist into a database and saves
// it beside the netlist, loads a saved database and builds its cycle
// simulation, finds the design's port nodes, runs clock cycles and moves
// values in and out by port index.
//
// Every problem is posted to the message queue and printed at fixed points
// (ReportMessages); operations answer true on failure. No exception of the
// simulator core leaves the gateway: each is posted as a fatal error.
#pragma once

#include "cyclar/sim_manager.h"
#include "cyclar/sim_structural.h"
#include "cyclar/simdb.h"
#include "cyclar/vlib_integer.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

class VoParser;

class CyclarC_Gateway {
public:
    CyclarC_Gateway();
    // Discards the queued messages unprinted, then the manager.
    ~CyclarC_Gateway();
    CyclarC_Gateway(const CyclarC_Gateway&) = delete;
    CyclarC_Gateway& operator=(const CyclarC_Gateway&) = delete;

    // Parses the netlist and, on success, saves its database as the netlist
    // path followed by ".simdb". Hands back the parser for its queries;
    // success is false when the parse or the save failed.
    std::unique_ptr<VoParser> ParseNetlist(const std::string& netlistPath, const std::string& mapPath, bool& success);

    // What stopped the last ParseNetlist: the step, and the first fatal error
    // it posted (else its first error), which names the file and the reason;
    // for a name map that could not be loaded, the reader's own error.
    struct ParseFailure {
        enum Stage { kNone, kWorkingCopy, kNameMap, kParse, kSave } stage = kNone;
        std::string reason;
    };
    const ParseFailure& LastParseFailure() const { return mParseFailure; }

    // Loads the netlist's database and builds the simulation; with analyse,
    // fills feedthrough per design input. True on failure.
    bool SetupModels(const std::string& netlistPath, bool ipCore, int inputCount,
                     const std::list<std::string>& inputNames, Sim::FeedthroughResult& feedthrough, bool analyse);
    // Finds the port nodes by the names handed over. A name that is not found
    // keeps its index, so later ports keep theirs.
    void ResolveDesignPorts();

    // 0 settles without a clock edge; n runs n cycles. True when there is no
    // manager or the run posted an error (a fault stops the simulation).
    bool Run(int cycles);
    bool WriteInput(int index, double value);
    bool WriteWideInput(int index, VLIB_UINTEGER value);
    // 0 on failure.
    double ReadOutput(int index);
    // A 32-bit zero on failure.
    VLIB_UINTEGER ReadWideOutput(int index);

    void AddInputNames(const std::list<std::string>& names);
    void AddOutputNames(const std::list<std::string>& names);
    // The design name is the file name without ".vo"; the directory is the
    // text before the last "/" or "\".
    void SetDesignPath(const std::string& path);
    void SetHexFileDirectory(const std::string& directory) { mHexFileDirectory = directory; }

    // Prints and removes every queued message of at least threshold, in
    // order; returns the error flag.
    bool ReportMessages(int threshold);

    const std::string& DesignName() const { return mDesignName; }
    const std::string& DesignDirectory() const { return mDesignDirectory; }
    bool ErrorFlag() const { return mErrorFlag; }

private:
    Sim::Node_Perimeter_In* InputNode(int index, const char* noManagerText);
    Sim::Node_Perimeter_Out* OutputNode(int index, const char* noManagerText);

    std::unique_ptr<QZC::SimDB> mDatabase;
    ParseFailure mParseFailure;
    std::unique_ptr<Sim::Manager> mManager;
    std::vector<std::string> mInputNames;
    std::vector<std::string> mOutputNames;
    std::string mDesignName;
    std::string mDesignDirectory;
    std::string mHexFileDirectory;
    bool mErrorFlag = false;
    std::vector<Sim::Node_Perimeter_In*> mInputNodes;  // null where a name was not found
    std::vector<Sim::Node_Perimeter_Out*> mOutputNodes;
};

// The path of the module that holds the gateway, or the suite root's copy
// when "BRISAL_ROOTDIR_OVERRIDE" is set.
std::string moduleFilePath();
// The model-library directory: moduleFilePath less its last three
// components, followed by "/bin64", as an absolute path.
std::string modelDllDirectory();
