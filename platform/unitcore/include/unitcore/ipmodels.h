// Models of the IP blocks, built from the blocks' parameters and placed in
// a generated system like any other model.
#pragma once

#include <string>
#include <vector>

#include "unitcore/model.h"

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
