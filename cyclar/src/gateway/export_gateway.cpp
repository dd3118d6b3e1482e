// The exported gateway: the public face over one inner gateway and one port
// formatter, and the wide transfers between fixed-point numbers and the
// simulator's wide values.
#include "cyclar/export_gateway.h"

#include "cyclar/formatport.h"
#include "cyclar/gateway.h"

#include "mex.h"

#define SC_INCLUDE_FX
#include <systemc>

namespace {

// Word k of the wide value holds bits 32k .. 32k+31 of the number.
VLIB_UINTEGER wideFromFixed(const sc_dt::sc_fxnum& number)
{
    // The total word length, integer and fraction bits together; the position of the binary point
    // is not carried over.
    const int w = number.wl();
    VLIB_UINTEGER value(0u, w);
    for (int k = 0; 32 * k < w; ++k) {
        uint32_t word = 0;
        // The second bound matters for a partial last word: with w = 40, word 1 takes bits 32 to
        // 39 and its upper 24 bits stay zero.
        for (int b = 32 * k; b < w && b < 32 * k + 32; ++b)
            word |= uint32_t(number[b] ? 1u : 0u) << (b - 32 * k);
        value.set_word(k, word);
    }
    return value;
}

// Copies the low bits both sides have, bit by bit without rounding or scaling. The caller's number
// keeps its own word length, which limits how many bits are taken.
void fixedFromWide(sc_dt::sc_fxnum& number, const VLIB_UINTEGER& value)
{
    const int w = value.width();
    // Bit 37, for example, is bit 5 of word 1.
    for (int b = 0; b < w && b < number.wl(); ++b)
        number[b] = ((value.get_word(b / 32) >> (b % 32)) & 1u) != 0;
}

}  // namespace

ExportCyclarC_Gateway::ExportCyclarC_Gateway() : mGateway(std::make_unique<CyclarC_Gateway>())
{
}

// Defined here, where both inner classes are complete types, as the deletion through their
// unique_ptr members needs.
ExportCyclarC_Gateway::~ExportCyclarC_Gateway() = default;

// Call this ahead of ExportSetupModels, which hands the directory to the new manager before it
// builds the models.
void ExportCyclarC_Gateway::ExportSetHexFileDirectory(const std::string& directory)
{
    mGateway->SetHexFileDirectory(directory);
}

// The order in which names are added gives the ports their indices: the first name is input 0 for
// the write calls.
void ExportCyclarC_Gateway::ExportAddInputNames(const std::list<std::string>& names)
{
    mGateway->AddInputNames(names);
}

void ExportCyclarC_Gateway::ExportAddOutputNames(const std::list<std::string>& names)
{
    mGateway->AddOutputNames(names);
}

// Replaces an earlier formatter. Each list has one entry per port, in the order of the letters in
// the type strings; the last two arguments are ignored.
void ExportCyclarC_Gateway::Exportcreate_port_formatter(const std::string& inputTypes, const std::string& outputTypes,
                                                        const std::list<int>& inputIntBits,
                                                        const std::list<int>& inputFracBits,
                                                        const std::list<int>& outputIntBits,
                                                        const std::list<int>& outputFracBits, int, int)
{
    mInputTypes = inputTypes;
    mOutputTypes = outputTypes;
    mInputIntBits = inputIntBits;
    mInputFracBits = inputFracBits;
    mOutputIntBits = outputIntBits;
    mOutputFracBits = outputFracBits;
    mFormatter = std::make_unique<formatport>(mInputTypes, mOutputTypes, mInputIntBits, mInputFracBits, mOutputIntBits,
                                              mOutputFracBits);
}

// From here on plain values pass between the caller and the gateway unscaled.
void ExportCyclarC_Gateway::Exportdelete_port_formatter()
{
    mFormatter.reset();
}

// Returns true on failure. The port names must have been added before, because the ports are
// looked up here by those names.
bool ExportCyclarC_Gateway::ExportSetupModels(const std::string& netlistPath, bool ipCore, int inputCount,
                                              const std::list<std::string>& inputNames,
                                              std::vector<bool>& feedthroughBits, bool analyse)
{
    Sim::FeedthroughResult feedthrough;
    const bool failed = mGateway->SetupModels(netlistPath, ipCore, inputCount, inputNames, feedthrough, analyse);
    // Has to follow SetupModels, which drops the previous manager and the node lists that go with
    // it.
    mGateway->ResolveDesignPorts();
    // Without analysis the caller's vector is left untouched. With it, inputs that have no entry
    // in the result stay false, and entries beyond inputCount are dropped.
    if (analyse) {
        // One bit per design input, in input order.
        feedthroughBits.assign(inputCount > 0 ? size_t(inputCount) : 0u, false);
        size_t i = 0;
        for (const auto& entry : feedthrough) {
            if (i >= feedthroughBits.size())
                break;
            feedthroughBits[i++] = entry.second;
        }
    }
    // Comes last so that messages about ports that were not found are printed too.
    mGateway->ReportMessages(0);
    return failed;
}

bool ExportCyclarC_Gateway::ExportRun(int cycles)
{
    const bool failed = mGateway->Run(cycles);
    mGateway->ReportMessages(0);
    return failed;
}

// Returns true on failure. An 'f' input of 2.5 with 4 fraction bits is sent as 40.
bool ExportCyclarC_Gateway::ExportWriteInput(int index, double value)
{
    return mGateway->WriteInput(index, mFormatter ? mFormatter->formatInput(value, index) : value);
}

double ExportCyclarC_Gateway::ExportReadOutput(int index)
{
    const double raw = mGateway->ReadOutput(index);
    return mFormatter ? mFormatter->formatOutput(raw, index) : raw;
}

bool ExportCyclarC_Gateway::ExportWriteWideInput(int index, const sc_dt::sc_fix& value)
{
    return mGateway->WriteWideInput(index, wideFromFixed(value));
}

bool ExportCyclarC_Gateway::ExportWriteUnsignedWideInput(int index, const sc_dt::sc_ufix& value)
{
    return mGateway->WriteWideInput(index, wideFromFixed(value));
}

void ExportCyclarC_Gateway::ExportReadWideOutput(sc_dt::sc_fix& value, int index)
{
    fixedFromWide(value, mGateway->ReadWideOutput(index));
}

void ExportCyclarC_Gateway::ExportReadUnsignedWideOutput(sc_dt::sc_ufix& value, int index)
{
    fixedFromWide(value, mGateway->ReadWideOutput(index));
}

std::string ExportCyclarC_Gateway::ExportGetTopLevelName()
{
    return mGateway->DesignName();
}

void ExportCyclarC_Gateway::HelloWorld()
{
    mexPrintf("hello world!\n");
}
