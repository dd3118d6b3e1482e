// The post-compile set-up of the boundary blocks.
#include "channel_setup.h"

#include "../primsim_check.h"
#include "../work/work_factory.h"

#include <sfuncbase/blocks.h>
#include <sfuncbase/tblock.h>
#include <simulation/amath.h>
#include <unitcore/boundary.h>
#include <unitcore/features.h>
#include <unitcore/messages.h>
#include <unitcore/model.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Null when no block is found for the path or when the one found is not a subsystem block, since
// dynamic_cast gives null for both. Callers have to test the result.
TSubSystemBlock* parentOf(SimStruct* S, CControl& control) {
    return dynamic_cast<TSubSystemBlock*>(TSubSystemBlock::FindBlock(ssGetPath(S), &control, true));
}

// Takes a null subsystem and gives null back, so it can be called straight on the result of
// parentOf. A null result means the block is in no folding context.
TFoldingBlock* foldingBlockOf(TSubSystemBlock* subsystem) {
    return subsystem ? dynamic_cast<TFoldingBlock*>(subsystem->FindTBlock(TBlock::FOLDING)) : nullptr;
}

std::string formatted(const char* format, double v) {
    // A very large value printed with "%.2f" can need over 300 characters. snprintf then cuts the
    // text to 63 characters and a terminator, so the message is shortened and the array is not
    // overrun.
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// set_param (block, parameter, the number in "%d").
void setBlockNumber(SimStruct* S, const char* parameter, int value) {
    mxArray* args[3] = {mxCreateString(ssGetPath(S)), mxCreateString(parameter),
                        mxCreateString(std::to_string(value).c_str())};
    // The call leaves ownership of the three argument arrays with this function, which is why they
    // are destroyed afterwards. No result is asked for.
    mexCallMATLAB(0, nullptr, 3, args, "set_param");
    for (mxArray* a : args) mxDestroyArray(a);
}

}  // namespace

void PacketBeginChecker::execute(CControl& control) {
    if (ChannelBlockDossier(mS).hasPacketBegin()) return;
    // Without a packet-begin port the block passes only outside a folding context or with a
    // channel count that truncates to 1. A count of 1.5 passes, a count of 4 is reported.
    const TFoldingBlock* folding = foldingBlockOf(parentOf(mS, control));
    if (folding && std::trunc(folding->getNumChannels()) != 1) FENBA_showErrorMessage("ALUFOLDING_NO_PACKET_BEGIN");
}

BlockBoundary boundaryOfBlock(SimStruct* S, CControl& control) {
    BlockBoundary nearest;
    // Walks outwards from the enclosing subsystem, passing over levels that have no model. The
    // first model met is kept as the fallback, but the search goes on, because a model further out
    // may hold the boundary unit. If the inner model has no unit for this path and the outer one
    // has, the outer model and its unit are returned together. With no model at all both pointers
    // are null.
    for (TSubSystemBlock* block = parentOf(S, control); block; block = block->getParent()) {
        CModel* model = block->getModel();
        if (!model) continue;
        if (!nearest.model) nearest.model = model;
        if (CInOutBase* unit = model->boundaryUnit(ssGetPath(S))) return {model, unit};
    }
    return nearest;
}

CModel* InOutBufferSetup::blockModel(CControl& control) const { return boundaryOfBlock(mS, control).model; }

const CModel* InOutBufferSetup::madeModel(CControl& control) const {
    // Without hardware generation the subsystem's model is never made: it
    // has no boundary to correct by.
    const CModel* model = blockModel(control);
    return model && model->isMade() ? model : nullptr;
}

int InOutBufferSetup::latencyCorrection(CControl& control) {
    const CModel* model = madeModel(control);
    // A correction of 0 stands for a model that is absent or not made, which gives the buffer a
    // depth of 1.
    return model ? model->bufferIOCorrection(ssGetPath(mS)) : 0;
}

void InOutBufferSetup::execute(CControl& control) {
    // Has to come before the storage is initialized below, which reads the selector back from the
    // buffer.
    mBuffer->setStorageSelector(static_cast<int>(control.getStorageIndex()));
    const BlockBoundary boundary = boundaryOfBlock(mS, control);
    CModel* model = boundary.model;
    if (simulation::ExecutionModel* em = model ? model->getExecutionModel() : nullptr) {
        // A signal block binds to the group of the boundary unit it passes,
        // each of its signals to the location of the unit's port that
        // carries it.
        const CInOutBase* unit = boundary.unit;
        // Without a unit the block's own path names the group, and the empty order makes wire k
        // location k.
        mBuffer->bindModel(em, em->getInOut(unit ? unit->getGroupName() : ssGetPath(mS)),
                           unit ? unit->signalOrderOf(ssGetPath(mS)) : std::vector<int>());
        em->initStorage(TBlock::getParentPath(ssGetPath(mS)), mBuffer->storageSelector());
    }
    // A virtual call: the folded channel output replaces the buffer correction with its whole
    // input-to-output latency, and the depth below follows from whichever value comes back.
    const int latency = latencyCorrection(control);
    if (GetFeatureBooleanWithDefault("annotateLatencyCorrection", false))
        setBlockNumber(mS, "latencyCorrection", annotatedLatency(control));
    // The model gives no flags that excuse a negative correction.
    if (latency < 0) FENBA_showWarningMessage("NEGATIVE_LATENCY_CORRECTION", {{"block", ssGetPath(mS)}});
    // A delay line that already holds data keeps its depth, since the depth may be set only before
    // the first rewrite. A latency of 3 gives depth 4, so each wire shows its value from 3 calls
    // ago. A latency of 0 gives depth 1, which passes values straight through, and a negative one
    // is treated the same way.
    if (!mBuffer->hasData()) mBuffer->setDepth(latency >= 0 ? latency + 1 : 1);
}

void ChannelOutSetup::execute(CControl& control) {
    const CModel* model = madeModel(control);
    const std::string path = ssGetPath(mS);
    const int latency = model ? model->inputToOutputLatency(true, path.c_str()) : 0;
    // The latency can be negative only if it came from a made model, so the model pointer is not
    // null where its name is read.
    if (latency < 0) FENBA_showWarningMessage("EXCESS_SAMPLEDELAYS_OPTIMIZED_AWAY", {{"subsystem", model->get_name()}});
    // The base set-up works out the buffer's depth from latencyCorrection, which for a flat output
    // is a different figure from the latency reported on the next line.
    InOutBufferSetup::execute(control);
    setBlockNumber(mS, "latency", latency);
}

int ChannelOutSetupAluFold::latencyCorrection(CControl& control) {
    const CModel* model = madeModel(control);
    // The same query that ChannelOutSetup reports, so for a folded output the delay and the
    // block's "latency" agree: a latency of 5 gives a depth of 6.
    return model ? model->inputToOutputLatency(true, ssGetPath(mS)) : 0;
}

int ChannelOutSetupAluFold::annotatedLatency(CControl& control) { return latencyCorrection(control); }

ChannelOutFactory::ChannelOutFactory(int nOutputs, int numDataOutputs, const PPortList& outputs, SimStruct* S,
                                     std::unique_ptr<PChannelOut>* cell)
    : mOutputs(nOutputs), mDataOutputs(numDataOutputs), mS(S), mCell(cell) {
    // The data outputs are the last ones, after the control outputs. With 5 outputs of which 3
    // carry data, k runs over 2, 3 and 4.
    for (int k = nOutputs - numDataOutputs; k < nOutputs; ++k)
        mVecWidths.push_back(outputs[static_cast<std::size_t>(k)].vecWidth);
}

void ChannelOutFactory::execute(CControl& control) {
    std::vector<int> complexities;
    // Complexity is read here and not in the constructor because this command runs after
    // compilation. The code is 2 for a complex signal and 1 for anything else, in the same order
    // as the widths.
    for (int k = mOutputs - mDataOutputs; k < mOutputs; ++k)
        complexities.push_back(ssGetOutputPortComplexSignal(mS, k) == COMPLEX_YES ? 2 : 1);
    const std::string path = ssGetPath(mS);
    const TFoldingBlock* folding = foldingBlockOf(parentOf(mS, control));
    const TSignalsBlock* signalsBlock = folding ? folding->FindTSignalsBlock() : nullptr;
    // The folded buffer needs the feature off and both a folding block and its signals block. Any
    // other combination falls through to the flat buffer at the end.
    if (!GetFeatureBooleanWithDefault("PerformFolding", false) && folding && signalsBlock) {
        const double clock = signalsBlock->getSystemClock();
        // The factor brings the sample rate to the unit of the clock, so that their quotient
        // counts clock cycles per sample.
        const double rate = folding->getSampleRate() * 1e6;
        // A rate of no cycles per second divides nothing.
        if (!(rate > 0 && std::isfinite(rate)) || !(clock > 0 && std::isfinite(clock)))
            FENBA_showErrorMessage(
                "ALUFOLDING_SAMPLE_RATE_INVALID",
                {{"block", path}, {"clockRate", formatted("%.2f", clock)}, {"sampleRate", formatted("%.2f", rate)}});
        int numerator = 0;
        int denominator = 0;
        // Only the denominator matters here. A clock of 200e6 with a sample rate of 50 gives 4/1
        // and is accepted, while a rate of 80 gives 5/2 and is reported.
        simulation::rational(clock / rate, &numerator, &denominator, 1e-8);
        if (denominator != 1)
            FENBA_showErrorMessage(
                "ALUFOLDING_CLOCK_RATE_NOT_INT_MULTIPLE",
                {{"block", path}, {"clockRate", formatted("%.2f", clock)}, {"sampleRate", formatted("%.2f", rate)}});
        const int channels = checkedFoldingChannels(mS, folding->getNumChannels());
        auto buffer = std::make_unique<PChannelOutAluFold>(channels, mDataOutputs, mVecWidths, complexities,
                                                           folding->latchesOutputs());
        // The set-up works on the buffer before the cell owns it. If it throws, the buffer is
        // freed and the cell keeps what it had. Moving the pointer afterwards does not change the
        // buffer's address.
        ChannelOutSetupAluFold(mS, buffer.get()).execute(control);
        *mCell = std::move(buffer);
        return;
    }
    auto buffer = std::make_unique<PChannelOutFlat>(mDataOutputs, mVecWidths, complexities);
    ChannelOutSetup(mS, buffer.get()).execute(control);
    *mCell = std::move(buffer);
}
