// Stimulus and response files: names, line layouts and column encodings.
#include "arithgen/stimfiles.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include <fileout/fileout.h>
#include <fileout/replacement.h>
#include <unitcore/messages.h>

#include "arithgen/errors.h"
#include "arithgen/expected.h"
#include "arithgen/packing.h"
#include "check.h"

namespace arithgen {

namespace {

// Into the run's set of files replaced together, as the unit library's.
FilePtr openForWriting(const std::string& path) {
    // The reason comes from errno, so nothing that may change errno belongs between the open and
    // this throw.
    FilePtr file(fileout::openForWriting(path));
    if (!file) throw RunError("Error: cannot open '" + path + "' for writing: " + std::strerror(errno) + "\n");
    return file;
}

// Every line printer below calls this first, so noChanValid removes the one-bit valid and
// eight-bit channel columns from stimulus and response lines alike.
void printHeader(std::FILE* file, int valid, int channel, const TestingOptions& options) {
    if (options.noChanValid) return;
    printWordImage(file, static_cast<std::uint64_t>(valid), 1, options.testOutputType);
    printWordImage(file, static_cast<std::uint64_t>(channel), 8, options.testOutputType);
}

// The image of a value in its port's type, FPLib tested before
// FloatingPoint, which it derives from. A value without an MPFR value
// carries its image already.
simulation::MPZ imageOf(const NumValue& value, const Type* type, const TestingOptions& options) {
    if (!value.mpfr()) return value.bits;
    if (const auto* lib = dynamic_cast<const FPLib*>(type))
        return packFloatingPointToMPZ(value.mpfr(), *lib, options, true);
    if (const auto* fp = floatingFormat(type)) return packFloatingPointToMPZ(value.mpfr(), *fp, options, false);
    if (const auto* fx = fixedFormat(type)) return packFixedPointToMPZ(value.mpfr(), *fx);
    throw std::runtime_error("Problem in test-bench");
}

// A value without an MPFR value may be a block of accepted images
// (coveringBlocks): its `extra` lowest bits are don't care.
void printColumn(std::FILE* file, const NumValue& value, const Type* type, const TestingOptions& options) {
    const simulation::MPZ image = imageOf(value, type, options);
    // Dashes mark single bits in the notation of testOutputType 0 alone; with another type the
    // image is printed with its low bits as they are. The bits 10110100 with extra = 2 come out as
    // 101101--. extra must not exceed the length of the text, or the start of the replacement
    // would wrap around.
    if (!value.mpfr() && value.extra > 0 && value.dontCare != 1 && options.testOutputType == 0) {
        std::string text = bitImageText(image, type->width(), false);
        text.replace(text.size() - static_cast<size_t>(value.extra), static_cast<size_t>(value.extra),
                     static_cast<size_t>(value.extra), '-');
        std::fprintf(file, " %s ", text.c_str());
        return;
    }
    printBigImage(file, image, type->width(), options.testOutputType, value.dontCare == 1);
}

// A column of accepted values. The exception word beside an FPC value tells
// a zero, an infinity or NaN: the value's bits are then of no interest but
// for the sign of a zero or an infinity.
void printResponseColumn(std::FILE* file, const NumValue& value, const Type* type, const TestingOptions& options) {
    const mpfr_srcptr x = value.mpfr();
    // mpfr_regular_p holds for numbers other than zero, infinity and NaN, so ordinary values leave
    // here with their full image.
    if (!dynamic_cast<const FPCValue*>(type) || !x || mpfr_regular_p(x) || value.dontCare == 1 ||
        options.testOutputType != 0) {
        printColumn(file, value, type, options);
        return;
    }
    // The leftmost character is the sign; the rest stays dashes. A 6-bit column reads 1----- for
    // minus zero and ------ for NaN.
    std::string text(static_cast<size_t>(type->width()), '-');
    if (!mpfr_nan_p(x)) text[0] = mpfr_signbit(x) ? '1' : '0';
    std::fprintf(file, " %s ", text.c_str());
}

}  // namespace

// paths[0] names the stimulus file and paths[i] the file of responses[i - 1]; closeStimulusFiles
// relies on this order to name the file that failed. With perPort there is a response file for
// each entry of outLatency, numbered from 0, otherwise a single one.
StimulusFiles openStimultiFiles(CModel& model, const TestingOptions& options, bool perPort) {
    const auto path = [&](const std::string& suffix) {
        return model.GetFileInModelDir(model.get_name() + suffix, ".stm", CModel::kFileStimulus, false, false);
    };
    StimulusFiles files;
    files.paths.push_back(path("_xIn"));
    if (!perPort)
        files.paths.push_back(path("_xOut"));
    else
        for (size_t i = 0; i < options.outLatency.size(); ++i) files.paths.push_back(path("_xOut" + std::to_string(i)));
    files.stimuli = openForWriting(files.paths.front());
    for (size_t i = 1; i < files.paths.size(); ++i) files.responses.push_back(openForWriting(files.paths[i]));
    return files;
}

void closeStimulusFiles(StimulusFiles& files) {
    std::vector<FilePtr*> open = {&files.stimuli};
    for (FilePtr& response : files.responses) open.push_back(&response);
    // Every file is closed before the first failure ends the run.
    std::optional<RunError> failed;
    // release() gives up ownership before the close, so the FilePtr does not close the stream a
    // second time. Later failures are dropped in favour of the first.
    for (size_t i = 0; i < open.size(); ++i)
        if (const fileout::Failure failure = fileout::closeFile(open[i]->release()))
            if (!failed) failed = fileNotWritten(files.paths[i], *failure);
    if (failed) throw *failed;
}

void printToStimuliFile(std::FILE* file, const std::vector<NumValue>& values, const PortSpecList& ports, int valid,
                        int channel, const TestingOptions& options, int enable) {
    printHeader(file, valid, channel, options);
    // The port index wraps, so values may hold several sets for the same ports: with 2 ports and 4
    // values, value 2 is printed in the type of port 0.
    for (size_t j = 0; j < values.size(); ++j) printColumn(file, values[j], ports[j % ports.size()].getType(), options);
    if (options.enable) printWordImage(file, static_cast<std::uint64_t>(enable), 1, options.testOutputType);
    std::fputs("\n", file);
}

// Puts all outputs on one line, accepted[i] holding the columns of output i, each value brought to
// the port's format before it is packed. channel comes before valid here, the reverse of
// printToStimuliFile; both are int, so a swapped call still compiles.
void printToStimuliFileVV(std::FILE* file, const std::vector<std::vector<NumValue>>& accepted,
                          const PortSpecList& outputs, int channel, int valid, const TestingOptions& options) {
    printHeader(file, valid, channel, options);
    for (size_t i = 0; i < outputs.size(); ++i) {
        const Type* type = outputs[i].getType();
        for (const NumValue& value : accepted[i]) {
            if (dynamic_cast<const FPLib*>(type)) {
                umbrel_assert_handler("false", __FILE__, __LINE__, __func__, "Code should be unreachable");
            } else if (const auto* fp = floatingFormat(type)) {
                printResponseColumn(file, roundToFloatingPoint(value, *fp, options.subnormals), type, options);
            } else if (const auto* fx = fixedFormat(type)) {
                // A value without an MPFR value already carries its bits, so there is nothing to
                // saturate.
                printResponseColumn(file, value.mpfr() ? saturateToFixedPoint(value, *fx) : value, type, options);
            } else {
                throw std::runtime_error("Problem in test-bench");
            }
        }
    }
    std::fputs("\n", file);
}

// files[i], headers[i] (valid, then channel) and accepted[i] belong to output i, and each list
// needs an entry for every output. Separate headers let the outputs differ in valid and channel on
// the same line. Unlike printToStimuliFileVV, this packs values as given, without rounding them to
// the port's format first.
void printToResponseFiles(const std::vector<std::FILE*>& files, const std::vector<std::vector<NumValue>>& accepted,
                          const PortSpecList& outputs, const std::vector<std::pair<int, int>>& headers,
                          const TestingOptions& options) {
    for (size_t i = 0; i < outputs.size(); ++i) {
        printHeader(files[i], headers[i].first, headers[i].second, options);
        const Type* type = outputs[i].getType();
        for (const NumValue& value : accepted[i]) {
            if (value.dontCare == 1) {
                // A fresh NumValue carries the mark alone, so the number that the don't-care entry
                // held stays out of the packing.
                NumValue blank;
                blank.dontCare = 1;
                printColumn(files[i], blank, type, options);
            } else {
                printResponseColumn(files[i], value, type, options);
            }
        }
        std::fputs("\n", files[i]);
    }
}

// Each output takes two neighbouring columns, lower then upper, on a line marked valid.
void printStimuliPair(std::FILE* file, const std::vector<NumValue>& lower, const std::vector<NumValue>& upper,
                      const PortSpecList& outputs, int channel, const TestingOptions& options) {
    printHeader(file, 1, channel, options);
    for (size_t i = 0; i < outputs.size(); ++i) {
        printResponseColumn(file, lower[i], outputs[i].getType(), options);
        printResponseColumn(file, upper[i], outputs[i].getType(), options);
    }
    std::fputs("\n", file);
}

// Writes lines marked not valid whose value columns are all don't care. The number of columns per
// output follows from maxErrors, so that these lines can have the same layout as the result lines.
void initialOutputPipelineFill(std::FILE* file, const PortSpecList& outputs, int lines, const TestingOptions& options) {
    for (int line = 0; line < lines; ++line) {
        printHeader(file, 0, 0, options);
        for (size_t i = 0; i < outputs.size(); ++i) {
            const Type* type = outputs[i].getType();
            ARITHGEN_CHECK(floatingFormat(type) || fixedFormat(type), "false", "Code should be unreachable");
            const simulation::MPZ zero;
            for (int c = 0; c < acceptedColumns(options.maxErrors[i]); ++c)
                printBigImage(file, zero, type->width(), options.testOutputType, true);
        }
        std::fputs("\n", file);
    }
}

// The zeros are printed as real bits, not as don't care, so the inputs have defined values
// although the line is marked not valid.
void printFlushLine(std::FILE* file, const PortSpecList& inputs, const TestingOptions& options) {
    printHeader(file, 0, 1, options);
    const simulation::MPZ zero;
    for (const PortSpec& port : inputs) {
        if (!floatingFormat(port.getType()) && !fixedFormat(port.getType()))
            FENBA_showErrorMessageNoLookup("Not implemented input type in FP design");
        printBigImage(file, zero, port.getType()->width(), options.testOutputType, false);
    }
    std::fputs("\n", file);
}

}  // namespace arithgen
