// The exported simulator gateway of cyclarexport: a thin public face over
// one inner gateway and one port formatter, through which model libraries
// drive a netlist simulation. Its declaration is shared by the library and
// its callers, which keep the object by value, so it names no type of the
// simulator.
//
// Calling order: construct; optionally set the hex-file directory; add the
// input and output names; create the port formatter; set up; then any
// number of writes, runs and reads. Port indices are positions in the name
// lists, from 0. Writes and runs answer true on failure; the reasons are
// printed from the message queue after each run and set-up.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace sc_dt {
class sc_fix;
class sc_ufix;
}  // namespace sc_dt

class CyclarC_Gateway;
class formatport;

#define CYCLAR_EXPORT __attribute__((visibility("default")))

class CYCLAR_EXPORT ExportCyclarC_Gateway {
public:
    ExportCyclarC_Gateway();
    ~ExportCyclarC_Gateway();
    ExportCyclarC_Gateway(const ExportCyclarC_Gateway&) = delete;
    ExportCyclarC_Gateway& operator=(const ExportCyclarC_Gateway&) = delete;

    void ExportSetHexFileDirectory(const std::string& directory);
    void ExportAddInputNames(const std::list<std::string>& names);
    void ExportAddOutputNames(const std::list<std::string>& names);
    // Replaces the formatter; the two counts are not used.
    void Exportcreate_port_formatter(const std::string& inputTypes, const std::string& outputTypes,
                                     const std::list<int>& inputIntBits, const std::list<int>& inputFracBits,
                                     const std::list<int>& outputIntBits, const std::list<int>& outputFracBits,
                                     int inputCount, int outputCount);
    void Exportdelete_port_formatter();
    // Loads and builds the simulation; with analyse, feedthroughBits becomes
    // one bit per design input (bit i: input i reaches an output without a
    // clock). True on failure.
    bool ExportSetupModels(const std::string& netlistPath, bool ipCore, int inputCount,
                           const std::list<std::string>& inputNames, std::vector<bool>& feedthroughBits, bool analyse);
    bool ExportRun(int cycles);
    // Through the formatter when one exists, unchanged otherwise.
    bool ExportWriteInput(int index, double value);
    double ExportReadOutput(int index);
    // The raw two's-complement bits, least significant at index 0.
    bool ExportWriteWideInput(int index, const sc_dt::sc_fix& value);
    bool ExportWriteUnsignedWideInput(int index, const sc_dt::sc_ufix& value);
    // Bits at and above the output's width keep their contents.
    void ExportReadWideOutput(sc_dt::sc_fix& value, int index);
    void ExportReadUnsignedWideOutput(sc_dt::sc_ufix& value, int index);
    std::string ExportGetTopLevelName();
    void HelloWorld();

private:
    std::unique_ptr<CyclarC_Gateway> mGateway;
    std::unique_ptr<formatport> mFormatter;
    std::string mInputTypes;
    std::string mOutputTypes;
    std::list<int> mInputIntBits;
    std::list<int> mInputFracBits;
    std::list<int> mOutputIntBits;
    std::list<int> mOutputFracBits;
};
