// Sample-delay splitting. A sample delay of L samples is no work a unit can
// do within one sample period, so each delay operation of the graph becomes
// a chain of L pairs: a sample write that stores a value in one period and a
// sample read that delivers it in the next. Write k feeds read k, read k
// feeds write k + 1; the delay's drivers feed write 0 and read L - 1 feeds
// its consumers. The schedulers start every sample write at least one cycle
// after its read, so the read sees the previous period's value.
//
// A delay of length 0 is bypassed (its drivers feed its consumers directly);
// a negative length, or a zero-length delay that feeds itself, is refused
// with a TdmshareException. A delay that feeds itself closes its chain:
// read L - 1 drives write 0.
#pragma once

#include <tdmshare/graph/input_description.h>

#include <memory>

namespace folder {

class SampleDelaySplitterImpl;

class SampleDelaySplitter {
public:
    SampleDelaySplitter();
    ~SampleDelaySplitter();
    SampleDelaySplitter(const SampleDelaySplitter&) = delete;
    SampleDelaySplitter& operator=(const SampleDelaySplitter&) = delete;

    // Replaces every "delayBlock" operation of the graph, in list order.
    void splitSampleDelays(InputDescription& description) const;

    static bool isSampleWriteOpType(const OperationType& opType);
    static bool isSampleReadOpType(const OperationType& opType);
    static bool isSampleOpType(const OperationType& opType);

private:
    std::unique_ptr<SampleDelaySplitterImpl> mImpl;
};

}  // namespace folder
