// The work of primitive types without a work of their own: it computes
// nothing (executeStep answers -1) and holds what the output callback's
// legacy computation of the kind needs.
#pragma once

#include "dialog_types.h"
#include "pwork.h"

#include "../channel/channel_blocks.h"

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
    // P_CHANNELIN, P_GPIN, P_GPOUT: the buffer; P_CHANNELOUT: its buffer,
    // null until the set-up after compilation has made it.
    PInOutBuffer* inOutBuffer() const { return mBuffer.get(); }
    PChannelOut* channelOut() const { return mChannelOut.get(); }
    // P_CHANNELIN, P_CHANNELOUT.
    const ChannelBlockDossier& dossier() const { return *mDossier; }
    // P_DEMUX.
    PDemuxData* demuxData() const { return mDemux.get(); }
    // P_COUNTLEADING: 0 leading zeroes, 1 leading ones, 2 leading digits.
    int countMode() const { return mCountMode; }
    // P_CORDIC: the angle table of flat output element `cell`, built on its
    // first use with `stages` entries of `fracBits` fraction bits:
    // trunc(atan(2^-i) * 2^fracBits + 0.5).
    const std::vector<simulation::MPZ>& cordicAngleTable(int cell, int stages, int fracBits);

private:
    // Queues the set-up commands of a boundary block with its control block.
    void prepareBoundary(SimStruct* S, PBlockPortInfo& blkParam);

    std::unique_ptr<PConvertData> mConvert;
    std::unique_ptr<PInOutBuffer> mBuffer;
    std::unique_ptr<PChannelOut> mChannelOut;
    std::unique_ptr<ChannelBlockDossier> mDossier;
    std::unique_ptr<PDemuxData> mDemux;
    int mCountMode = 0;
    std::vector<std::vector<simulation::MPZ>> mAngleTables;
    std::vector<bool> mAngleTableBuilt;
};

// trunc(v * 2^fracBits + 0.5) of a non-negative double v, computed in
// double precision, and exactly where the double would overflow.
void roundHalfUpScaled(mpz_ptr out, double v, int fracBits);
