// The VCD sink: records its fixed-point inputs at every step into a text
// file, one line per step, and when the simulation ends hands the file and
// a description of the signals to the product's waveform viewer
// (nrv_fennick_internal_VCD_launch).
//
// The text is written beside the file and takes its place when the model
// goes at the end of the simulation, so that the viewer never shows a file
// cut short. A file that cannot be opened fails the start, a line that
// cannot be written the step, with the file and the reason (the block's
// error); a file that cannot be moved in at the end is warned about. The
// viewer is called only on a file written whole.
#include "NorLabFactories.h"

#include <blockdossier/MatlabHelpers.h>
#include <fileout/replacement.h>
#include <parammap/ParamMap.h>

#include "mex.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The stored integer of a fixed-point value (the value shifted left by its
// fraction bits, of its word length and signedness), as a double.
double rawInteger(FENB_Type const& value)
{
    int const wl = value.getWidth();
    double raw = 0.0;
    for (int low = ((wl - 1) / 32) * 32; low >= 0; low -= 32)
        raw = raw * 4294967296.0 + value.getRange(low, std::min(low + 31, wl - 1));
    if (value.isSigned() && value.getRange(wl - 1, wl - 1))
        raw -= std::ldexp(1.0, wl);
    return raw;
}

class VCDSink : public Model {
public:
    void start(ParamMap const& parameters, PortValues&, ModelPortSetup const&, PortValues const&) override
    {
        inputCount = parameters.get_int("Inputs");
        path = parameters.get_string("TextFilePath");
        headerPending = true;
        file = text.open(path);
        if (!file)
            throw std::runtime_error(unwritten(std::strerror(errno)));
        names = parameters.get_string("inNames");
    }

    void update(PortValues const& inputs) override
    {
        if (inputCount > static_cast<int>(inputs.size()))
            throw std::invalid_argument("Internal error: parameter 'Inputs' is " + std::to_string(inputCount) +
                                        ", the block has " + std::to_string(inputs.size()) + " inputs");
        if (headerPending) {
            for (std::size_t k = 0; k < inputs.size(); ++k) {
                FENB_Type const& v = *inputs[k];
                char const* const separator = k ? " " : "";
                int const width = v.getWidth();
                codes << separator << (v.isSigned() ? "1" : width == 1 ? "2" : "0");
                widths << separator << width;
                fractionBits.push_back(v.getBWR());
            }
            headerPending = false;
        }
        std::ostringstream line;
        line.precision(15);
        for (int k = 0; k < inputCount; ++k)
            line << (fractionBits[k] != 0 ? rawInteger(*inputs[k]) : inputs[k]->toDouble()) << ' ';
        line << '\n';
        // Each line reaches the file at its step: a full disk fails the step
        // that meets it.
        std::string const written = line.str();
        if (std::fwrite(written.data(), 1, written.size(), file) != written.size() || std::fflush(file) != 0) {
            whole = false;
            throw std::runtime_error(unwritten(std::strerror(errno)));
        }
    }

    // The viewer is called with arrays, never with a statement built from
    // the texts, so no name or path is ever evaluated.
    ~VCDSink() override
    {
        if (!file)
            return;
        fileout::Failure failure = fileout::closeFile(file);
        // The step that failed said so; the file stays as it was.
        if (!whole)
            return;
        if (!failure)
            if (std::optional<fileout::FileFailure> const moved = text.commit())
                failure = moved->reason;
        if (failure) {
            mexWarnMsgTxt(unwritten(*failure).c_str());
            return;
        }
        mxArray* args[5] = {mxCreateString(("\"" + path + "\"").c_str()), mxCreateString(codes.str().c_str()),
                            mxCreateDoubleScalar(inputCount), mxCreateString(widths.str().c_str()),
                            mxCreateString(names.c_str())};
        call_matlab_trapped(0, nullptr, 5, args, "nrv_fennick_internal_VCD_launch");
        for (mxArray* a : args)
            mxDestroyArray(a);
    }

private:
    std::string unwritten(std::string const& reason) const
    {
        return "VCD sink: cannot write the text file '" + path + "' (TextFilePath): " + reason;
    }

    int inputCount = 0;
    bool headerPending = false;
    std::string path;
    std::ostringstream codes;
    std::ostringstream widths;
    std::string names;
    std::vector<int> fractionBits;
    // The text file's new text, open from start until the model goes.
    fileout::ReplacementSet text;
    std::FILE* file = nullptr;
    bool whole = true;
};

} // namespace

Model* VCDSinkFactory::create(ParamMap&, BlockDossier*) { return new VCDSink; }
