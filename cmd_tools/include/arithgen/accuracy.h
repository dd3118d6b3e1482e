// Accuracy evaluation of hardware responses.
//
// A second run of the core generator with the arguments of the first and
// -evaluateAccuracy replays the stimulus file that the test bench fed to
// the hardware through the operator's reference model (1000 bits, to
// nearest), compares every output of the simulator's response file with it
// and prints per output port the largest, smallest and average error, and
// the counts of values at or beyond the port's budget and of mismatched
// special values, between "@@start" and "@@end". A floating-point port's
// errors are relative, (r - h) / r, first as a number and then scaled by
// 2^wF (keys "mpre", "mnre", "avgre"); and in units in the last place of the
// reference's binade, (r - h) / 2^(E(r) - wF) (keys "mpue", "mnue",
// "avgue"), which just below a power of two is up to twice the scaled
// relative figure. A port fails a value when its relative error reaches its
// budget times 2^-wF.
//
// A record is a line of blank-separated tokens: valid and channel (without
// noChanValid), one token per port, and in stimulus records an enable token
// (with enable). A token is a base-2 integer, one digit per bit of its port
// (valid, channel and enable take leading zeros), or begins with "-" for a
// value of no interest.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include <unitcore/generator.h>
#include <unitcore/types.h>

#include "arithgen/options.h"

namespace arithgen {

struct RecordLayout {
    bool validAndChannel;
    std::vector<int> widths;  // of the ports, in order
    bool enable;
};

// One record: header values -1 when the record has none; each value's image
// with its don't-care mark.
struct Record {
    int valid = -1;
    int channel = -1;
    int enable = -1;
    std::vector<NumValue> values;
};

class RecordReader {
public:
    RecordReader(std::istream& in, const std::string& name) : mIn(in), mName(name) {}
    // No token is left.
    bool atEnd();
    // The next record, from the next line that holds one; false when the
    // file ended before the record did. A line of more or fewer tokens
    // than the layout's, a token that is neither a base-2 integer nor a "-"
    // token, a value of another width than its port, a header value beyond
    // 31 bits or a token longer than any column ends the run (RunError)
    // naming the file and line.
    bool read(const RecordLayout& layout, Record& record);
    // The records read whole so far.
    long records() const { return mRecords; }

private:
    bool onLine();
    std::string token(size_t limit);
    int header(const std::string& text);
    [[noreturn]] void malformed(const std::string& what) const;
    std::istream& mIn;
    std::string mName;
    int mLine = 1;
    long mRecords = 0;
};

// `text` as it may be shown on a terminal: at most 40 characters, each byte
// that is no printable character as \xNN.
std::string printable(const std::string& text);

// Returns 1 when the evaluation completed. Ends the run (RunError): a path
// that is no readable file; a file that ends inside a record; a response
// file that ends before a stimulus record of valid 1 (without valid columns,
// before the last `latency` stimulus records, which flush the pipeline and
// are not compared); responses left over when the stimuli end.
int evaluateAccuracy(CFuncUnitCleanInterface& unit, const PortSpecList& inputs, const PortSpecList& outputs,
                     int latency, TestingOptions options, const std::string& stimuliFile,
                     const std::string& responseFile);

}  // namespace arithgen
