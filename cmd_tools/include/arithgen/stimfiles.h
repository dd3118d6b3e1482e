// Stimulus and response files of a core's test bench.
//
// In the core's directory: "<M>_xIn.stm", one line per clock cycle with the
// values driven into the input ports, and "<M>_xOut.stm", one line per cycle
// with the values accepted on the output ports (or, when the outputs have
// latencies of their own, "<M>_xOut<k>.stm" per output port k); M is the
// model name. A line is a sequence of columns, each with one blank before
// and after it: unless the record has noChanValid, a valid bit and an 8-bit
// channel, then the port columns, then (stimulus lines of a core with an
// enable) the enable bit. Column encodings by the record's testOutputType:
// packing.h (printWordImage, printBigImage).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unitcore/generator.h>
#include <unitcore/model.h>
#include <unitcore/types.h>

#include "arithgen/options.h"

namespace arithgen {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct StimulusFiles {
    FilePtr stimuli;
    // One file, or one per entry of the record's outLatency.
    std::vector<FilePtr> responses;
    // The stimulus file's path, then the response files' in order.
    std::vector<std::string> paths;
};

// Opens (truncating) the files of `model` in its directory, listed among
// the model's generated files: a single response file when `perPort` is
// false, else one per entry of options.outLatency. A file that cannot be
// opened ends the run (RunError).
StimulusFiles openStimultiFiles(CModel& model, const TestingOptions& options, bool perPort);
// Closes the files; one not written whole ends the run (RunError).
void closeStimulusFiles(StimulusFiles& files);

// Value j of `values` belongs to port j modulo the number of ports (vector
// inputs reuse the port types in turn).
void printToStimuliFile(std::FILE* file, const std::vector<NumValue>& values, const PortSpecList& ports, int valid,
                        int channel, const TestingOptions& options, int enable);
// One response line: per output port its accepted values, brought into the
// port's format first.
void printToStimuliFileVV(std::FILE* file, const std::vector<std::vector<NumValue>>& accepted,
                          const PortSpecList& outputs, int channel, int valid, const TestingOptions& options);
// One line into each port's file, with that port's (valid, channel) header;
// a don't-care value is written as the image 0.
void printToResponseFiles(const std::vector<std::FILE*>& files, const std::vector<std::vector<NumValue>>& accepted,
                          const PortSpecList& outputs, const std::vector<std::pair<int, int>>& headers,
                          const TestingOptions& options);
// One response line holding a (lower, upper) pair per output port.
void printStimuliPair(std::FILE* file, const std::vector<NumValue>& lower, const std::vector<NumValue>& upper,
                      const PortSpecList& outputs, int channel, const TestingOptions& options);
// `lines` don't-care lines (valid 0, channel 0) for the cycles of the core's
// latency, with each port's number of accepted-value columns.
void initialOutputPipelineFill(std::FILE* file, const PortSpecList& outputs, int lines, const TestingOptions& options);
// One stimulus line after the last test vector: valid 0, channel 1 and
// zeros.
void printFlushLine(std::FILE* file, const PortSpecList& inputs, const TestingOptions& options);

}  // namespace arithgen
