// The work of primitive types without a work of their own: it computes
// nothing (executeStep answers -1) and holds what the output callback's
// legacy computation of the kind needs.
#pragma once

#include "dialog_types.h"
#include "pwork.h"

#include <simulation/amath.h>

#include <memory>
#include <vector>

class PWorkLegacy : public PWork {
public:
    PWorkLegacy(SimStruct* S, PBlockPortInfo& blkParam);
    ~PWorkLegacy() override;

    int executeStep(const StepParam&) override { return -1; }

    // P_CONVERT: the conversion settings.
    PConvertData* convertData() const { return mConvert.get(); }
    // P_COUNTLEADING: 0 leading zeroes, 1 leading ones, 2 leading digits.
    int countMode() const { return mCountMode; }
    // P_CORDIC: the angle table of flat output element `cell`, built on its
    // first use with `stages` entries of `fracBits` fraction bits:
    // trunc(atan(2^-i) * 2^fracBits + 0.5).
    const std::vector<simulation::MPZ>& cordicAngleTable(int cell, int stages, int fracBits);

private:
    std::unique_ptr<PConvertData> mConvert;
    int mCountMode = 0;
    std::vector<std::vector<simulation::MPZ>> mAngleTables;
    std::vector<bool> mAngleTableBuilt;
};

// trunc(v * 2^fracBits + 0.5) of a non-negative double v, computed in
// double precision, and exactly where the double would overflow.
void roundHalfUpScaled(mpz_ptr out, double v, int fracBits);
