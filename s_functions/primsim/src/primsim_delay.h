// The sample delay works (P_DELAY, P_SAMPLEDELAY): one ring of values per
// vector element, each with the delay length of the dialog, complex
// elements as pairs. Elements of length 0 pass their input straight through
// in the same step.
//
// A flexible delay in a model with a control block may grow once the model
// is compiled: a post-compile command asks the scheduled model around the
// block for the slack of its group, tells the control block, and the ring
// lengthens before its next step (restarting from zeros).
#pragma once

#include "work/pwork.h"

#include <sfuncbase/control.h>
#include <simulation/amath.h>

#include <boost/container/small_vector.hpp>

#include <string>
#include <vector>

// The longest delay of one element, in samples.
constexpr int kMaxDelayLength = (1 << 24) - 1;

// One element's delay line: a value written in step t is read in step
// t + length. The values of a real delay of one sample lie inside the
// line, and the lines inside their work: a step reads them with the work
// rather than from allocations of their own.
class PDelay {
public:
    PDelay(int length, bool complex);
    PDelay(PDelay&&) = default;
    PDelay(const PDelay&) = delete;
    PDelay& operator=(const PDelay&) = delete;

    int length() const { return mLength; }
    int increment() const { return mIncrement; }
    void setIncrement(int increment) { mIncrement = increment; }
    // A pending increment lengthens the line in place and restarts it with
    // zeros; false when there was none.
    bool applyIncrement();

    // The oldest value; the read position moves on.
    mpz_srcptr read();
    // Stores the newest value; the write position moves on.
    void write(mpz_srcptr value);

private:
    void reset(int length);

    int mLength = 0;
    int mParts;  // 2 for complex samples
    int mIncrement = 0;
    std::size_t mRead = 0;
    std::size_t mWrite = 0;
    boost::container::small_vector<simulation::MPZ, 2> mValues;
};

class PDelayVector : public PWork {
public:
    PDelayVector(SimStruct* S, PBlockPortInfo& blkParam);
    ~PDelayVector() override;

    bool acceptStep(const StepParam& p) override;
    int executeStep(const StepParam& p) override;
    bool hasUpdate() const override { return true; }
    void updateStep(const StepParam& p) override;

    const PDelay& element(int e) const { return mRings[static_cast<std::size_t>(e)]; }

private:
    // Never reallocated once made: the post-compile commands of flexible
    // delays hold their lines.
    boost::container::small_vector<PDelay, 1> mRings;
};

// Finds the slack a flexible delay absorbs and hands it to the ring. The
// ring is the work's and is never replaced, so the pointer stays valid.
class SlackDelaySetup : public PostCompileCommand {
public:
    SlackDelaySetup(SimStruct* S, PDelay* ring, std::string slackGroup);
    void execute(CControl& control) override;

private:
    std::string mPath;
    PDelay* mRing;
    std::string mSlackGroup;
};

std::unique_ptr<PWork> createDelayWork(SimStruct* S, PBlockPortInfo& blkParam);
