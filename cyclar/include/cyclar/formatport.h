// Conversion between the real values a block works with and the raw
// integers on the netlist simulator's design ports. Each port has a type
// letter ("u" unsigned, "s" signed, "b" single bit, "f" signed fractional)
// and its integer and fraction bit counts. Widths of 0 or above 63 bits give
// no useful value here; such ports travel through the wide calls.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class formatport {
public:
    // Off (every value passes unchanged) when the input types are "off" or
    // any list's length differs from its type text's.
    formatport(const std::string& inputTypes, const std::string& outputTypes, const std::list<int>& inputIntBits,
               const std::list<int>& inputFracBits, const std::list<int>& outputIntBits,
               const std::list<int>& outputFracBits);
    virtual ~formatport() = default;

    // The value to write to the simulator for input i ("f": scaled by 2^frac).
    double formatInput(double x, int i) const;
    // The value for the block from the raw integer x read from output i.
    double formatOutput(double x, int i) const;
    // v read as a w-bit two's-complement pattern.
    static double wrapSigned(unsigned w, int64_t v);

    bool IsOff() const { return mOff != 0; }

private:
    std::string mInputTypes;
    std::vector<int> mInputIntBits;
    std::vector<int> mInputFracBits;
    std::string mOutputTypes;
    std::vector<int> mOutputIntBits;
    std::vector<int> mOutputFracBits;
    int32_t mOff = 0;
    int32_t mInputCount = 0;
    int32_t mOutputCount = 0;
};
