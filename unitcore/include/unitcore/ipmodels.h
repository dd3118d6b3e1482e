// Models of the IP blocks, built from the blocks' parameters and placed in
// a generated system like any other model.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "unitcore/memorymap.h"
#include "unitcore/model.h"

class CGPIn;
class CGPOut;

// The scale block: each of `width` signed data words multiplied by 2 to the
// power of the shift the select input picks (a select beyond the shifts
// gives 0), rounded to the output's fraction bits and clamped to its range
// (or wrapped); a flag per word tells that the rounded value lay outside
// the output's range. Valid and channel travel with the data.
//
// Ports: the port unit "xIn" (valid, channel, the data, then the select of
// max(1, bitsForValue(shifts - 1)) bits) and the port unit "qOut" (valid,
// channel, the scaled data, then the flags), as the scale block's host
// lays them out.
class CScaleBlock : public CModel {
public:
    enum RNDMODE { RND_TRUNCATE = 0, RND_BIASED = 1, RND_UNBIASED = 2 };
    enum SATMODE { SAT_NONE = 0, SAT_ASYMMETRIC = 1, SAT_SYMMETRIC = 2 };

    // `dataKind` is the host's fixed 2 and has no effect. At least one
    // shift; widths of 1 bit or more.
    CScaleBlock(CModelOptions* options, const std::string& name, int width, int dataKind, int inBits, int outBits,
                int inFraction, int outFraction, RNDMODE rounding, SATMODE saturation, int shiftCount,
                const int* shifts);
};

// The numerically controlled oscillator: `channels` channels of sine and
// cosine, `lanes` of them per clock cycle, from phase accumulators of
// `accumBitWidth` bits and a sine table of `tableSize` entries, with
// `banks` sets of per-channel settings. A register word of A + 2 bits per bank
// and channel holds the phase increment (bits A-1..0) and the flags "negate
// sine" (bit A) and "negate cosine" (bit A+1); a valid cycle with channel
// input k serves channels k·L + l of lanes l, each taking the phase p of
// its accumulator (0 while the lane's sync input is set) and advancing the
// accumulator by the increment plus the lane's phase input (a frequency
// offset: 0 runs at the programmed frequency). The one-bit lane input
// restarts the channel's phase; some host texts call it the phase
// inversion, but its meaning is the restart. Sine and cosine are the table
// entries at the top log2(tableSize) bits of p and a quarter turn further,
// each sin(2πj/N) rounded half away from zero to s(2, W - 2), W =
// `outBitWidth` (±1 fits; the default 10-bit output with 8 fraction bits
// has this shape), and clamped to ±(2^(W-1) - 1) so that negation is exact.
// Lanes without a channel, invalid cycles and bank selects beyond the banks
// give 0 and change nothing.
//
// `phaseIncrAndInv` holds the initial words of bank b and channel c at
// [b + c·banks] (banks as rows, channels as columns, stored by column as
// the host stores matrices), each a whole number in [0, 2^(A+2)).
// `readable` lets the bus read the words back; `mode4` is the host's
// separate access-mode flag, kept for it and without effect on the
// datapath.
//
// Ports, as the NCO's host lays them out: the port unit "xIn" (valid,
// channel of 8 bits, phase0..phaseL-1 of A bits, sync0..syncL-1, then bank
// of 8 bits with more than one bank) and the port unit "qOut" (valid,
// channel, sine0.., cosine0.., then bank with more than one bank). With
// `exposed` the words sit on a bus corridor: the unit "<busName>In"
// (writeData of A + 2 bits, address as a signed 64-bit number, write) and
// the unit "<busName>Out" (readValid, readData); word (b, c) is at
// `baseAddress` + b·channels + c. Otherwise the words occupy a window of
// the system bus and the model's datapath runs on the initial words.
//
// A parameter outside its range is refused with "IP_MODEL_BAD_PARAMETER".
class CNCO : public CModel {
public:
    CNCO(CModelOptions* options, const std::string& name, int channels, int banks, int lanes, int accumBitWidth,
         int tableSize, int outBitWidth, bool readable, const double* phaseIncrAndInv, bool exposed, bool mode4,
         std::int64_t baseAddress, const std::string& busName);

    // On the corridor units' buffers (bound to the model's own until a host
    // binds them elsewhere).
    void setCorridorInputValues(std::int64_t writeData, std::int64_t address, bool write) override;
    void readCorridorValues(bool& readValid, std::int64_t& readData) override;

    // Adds the words' window of the system bus, when not exposed.
    void AddMemoryMapEntries(MemoryMap& map) const;

    bool isMode4() const { return mMode4; }

private:
    bool mMode4;
    CGPIn* mCorridorIn = nullptr;
    CGPOut* mCorridorOut = nullptr;
    std::array<std::int64_t, 3> mCorridorInValues{};
    std::array<std::int64_t, 2> mCorridorOutValues{};
    std::vector<MemoryMap::Entry> mWindows;
};
