// The name map of the netlist parser ("CyclarCMap.xml"): for every cell type
// the simulator knows, its node type code, its ports under both names (the
// netlist's and the database's) with their direction and clock flag, and its
// parameters under both names.
//
// The file looks like XML but is read line by line: each line is recognised
// by fixed substrings and split into blank-separated tokens whose values sit
// between double quotes. Lines longer than kMaxLine characters make the file
// malformed.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

class LibPort {
public:
    LibPort(std::string netlistName, std::string databaseName, bool clock)
        : mNetlistName(std::move(netlistName)), mDatabaseName(std::move(databaseName)), mClock(clock)
    {
    }
    virtual ~LibPort() = default;
    LibPort(const LibPort&) = default;
    LibPort& operator=(const LibPort&) = default;

    const std::string& NetlistName() const { return mNetlistName; }
    const std::string& DatabaseName() const { return mDatabaseName; }
    bool IsClock() const { return mClock; }

private:
    std::string mNetlistName;
    std::string mDatabaseName;
    bool mClock;
};

class LibModule {
public:
    LibModule(std::string name, uint32_t typeCode) : mName(std::move(name)), mTypeCode(typeCode) {}
    virtual ~LibModule() = default;

    std::string GetName() const { return mName; }
    uint32_t TypeCode() const { return mTypeCode; }

    // Clock ports count as inputs.
    bool IsInputPort(const std::string& port) const;
    // The clock flag of the last input port of that name.
    bool IsClockPort(const std::string& port) const;
    bool IsOutputPort(const std::string& port) const;
    // The database name of the first port of that name, or empty.
    std::string MapInputPort(const std::string& port) const;
    std::string MapOutputPort(const std::string& port) const;
    // The database parameter name, or empty. An unknown name is remembered
    // with an empty mapping, so PrintParams lists what was asked for.
    std::string MapParam(const std::string& param);
    // Lists the parameter table in the MATLAB command window.
    void PrintParams() const;

    void AddInputPort(LibPort port) { mInputs.push_back(std::move(port)); }
    void AddOutputPort(LibPort port) { mOutputs.push_back(std::move(port)); }
    void AddParam(const std::string& netlistName, const std::string& databaseName)
    {
        mParams[netlistName] = databaseName;
    }

private:
    std::string mName;
    uint32_t mTypeCode;
    std::unordered_map<std::string, std::string> mParams;
    std::list<LibPort> mInputs;
    std::list<LibPort> mOutputs;
};

class XmlMapCmc {
public:
    static constexpr size_t kMaxLine = 4095;

    explicit XmlMapCmc(std::string path) : mPath(std::move(path)) {}
    virtual ~XmlMapCmc() = default;
    XmlMapCmc(const XmlMapCmc&) = delete;
    XmlMapCmc& operator=(const XmlMapCmc&) = delete;

    // 1 when the file was read and holds at least one module; -1 otherwise,
    // after posting why.
    int Load();
    bool HasModule(const std::string& cellType) const;
    // The module, or null.
    LibModule* GetModule(const std::string& cellType) const;

private:
    struct ReadState;
    void HandleLine(const std::string& line, ReadState& state);

    std::string mPath;
    std::unordered_map<std::string, std::unique_ptr<LibModule>> mModules;
};
