// What the sine and cosine generators (opmath/trig/hw_fp_sinx.h,
// opmath/trig/hw_fp_cosx.h) share: their parameters and the frame of their
// decomposition, which chooses between the range-reduced datapath and the
// single-precision one on hard floating-point blocks.
#pragma once

#include "opmath/framework/accuracy.h"
#include "opmath/framework/generator.h"
#include "opmath/framework/tabgenparams.h"

class Signal;

namespace opmath {
namespace sincos {
struct Start;
}  // namespace sincos
}  // namespace opmath

class DMFloatTrigXBase : public DMUnaryFunc {
public:
    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }
    bool getNoRangeReduction() const { return noRangeReduction; }
    bool getUseMemoryBlocks() const { return useMemoryBlocks; }

    // The accuracy of the range-reduced datapath for wF, as the sine's
    // header states it: 2 ulp and A = 2pi times the reduced turn's error.
    static opmath::Accuracy accuracy(int wF);

protected:
    // skipReduction: x lies in [-2pi, 2pi] and the hard floating-point
    // datapath may be used; memoryBlocks: that datapath's larger tables.
    DMFloatTrigXBase(unsigned wE, unsigned wF, bool skipReduction, bool memoryBlocks)
        : m_wE(wE), m_wF(wF), noRangeReduction(skipReduction), useMemoryBlocks(memoryBlocks) {}

    // The result of an input marked undefined: +0, marked undefined.
    static void markUndefined(NumValue& result);

    // The datapaths of one function, and what names it.
    struct Datapaths {
        const char* sourceFile;     // of the failed check on a non-IEEE input
        const char* formatMessage;  // its message
        const char* resultPrefix;   // of the output's bit select
        Signal* (*general)(const opmath::sincos::Start&, const TabGenParams&);
        Signal* (*hard)(const opmath::sincos::Start&, bool memoryBlocks);
    };
    // Input port 0 must be IEEE; its widths become m_wE and m_wF.
    bool decomposeWith(CMathFunc* unit, const Datapaths& paths);

    unsigned m_wE;
    unsigned m_wF;
    bool noRangeReduction;
    bool useMemoryBlocks;

private:
    static TabGenParams getTableParams(int wF);
};
