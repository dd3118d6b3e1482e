// The port value formatter of the exported gateway.
#include "cyclar/formatport.h"

namespace {

// 2 to the power (n modulo 64), formed as a 64-bit integer.
double power2(int64_t n)
{
    // For n from 0 to 62 the double is exact, since a power of two needs a single significant bit.
    return static_cast<double>(static_cast<int64_t>(uint64_t(1) << (uint64_t(n) % 64u)));
}

}  // namespace

formatport::formatport(const std::string& inputTypes, const std::string& outputTypes,
                       const std::list<int>& inputIntBits, const std::list<int>& inputFracBits,
                       const std::list<int>& outputIntBits, const std::list<int>& outputFracBits)
    : mInputTypes(inputTypes),
      mInputIntBits(inputIntBits.begin(), inputIntBits.end()),
      mInputFracBits(inputFracBits.begin(), inputFracBits.end()),
      mOutputTypes(outputTypes),
      mOutputIntBits(outputIntBits.begin(), outputIntBits.end()),
      mOutputFracBits(outputFracBits.begin(), outputFracBits.end())
{
    // Tested on the input types alone; the counts need no values then, as mOff is checked before
    // them.
    if (mInputTypes == "off") {
        mOff = 1;
        return;
    }
    mInputCount = static_cast<int32_t>(mInputTypes.size());
    mOutputCount = static_cast<int32_t>(mOutputTypes.size());
    // One letter per port, with one entry in both bit lists for each. A single mismatch turns
    // formatting off for all ports, so the methods below can index the lists after checking no
    // more than the port count.
    const bool matching = size_t(mInputCount) == mInputIntBits.size() && size_t(mInputCount) == mInputFracBits.size() &&
                          size_t(mOutputCount) == mOutputIntBits.size() &&
                          size_t(mOutputCount) == mOutputFracBits.size();
    mOff = matching ? 0 : 1;
}

double formatport::formatInput(double x, int i) const
{
    if (mOff || i < 0 || i >= mInputCount)
        return x;
    // Not rounded here: the gateway truncates toward zero.
    return mInputTypes[i] == 'f' ? x * power2(mInputFracBits[i]) : x;
}

double formatport::formatOutput(double x, int i) const
{
    if (mOff || i < 0 || i >= mOutputCount)
        return x;
    const char type = mOutputTypes[i];
    // These types pass unchanged; 'f' is sign-wrapped and scaled, and other letters are
    // sign-wrapped as integers.
    if (type == 'u' || type == 'b')
        return x;
    const int64_t v = static_cast<int64_t>(x);
    if (type == 'f') {
        const int f = mOutputFracBits[i];
        // With 4 integer and 4 fraction bits a raw 248 wraps to -8, and divided by 16 gives -0.5.
        return wrapSigned(static_cast<unsigned>(mOutputIntBits[i] + f), v) / power2(f);
    }
    return wrapSigned(static_cast<unsigned>(mOutputIntBits[i]), v);
}

// Reads the low w bits of v as two's complement, for v from 0 to 2^w - 1. With w = 8, 127 stays
// 127, 128 becomes -128 and 255 becomes -1. A v that is already negative is below t and comes back
// as it is.
double formatport::wrapSigned(unsigned w, int64_t v)
{
    const int64_t t = static_cast<int64_t>(power2(int64_t(w) - 1));
    if (v < t)
        return static_cast<double>(v);
    return static_cast<double>(v) - power2(w);
}
