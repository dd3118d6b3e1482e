// Work creation, alignment of the inputs and validation.
#include "work_factory.h"

#include "legacy_work.h"
#include "vector_works.h"

#include "../channel/channel_blocks.h"
#include "../creators/creators.h"

#include "../block_info.h"
#include "../primsim_check.h"
#include "../primsim_delay.h"
#include "../primsim_fifo.h"
#include "../primsim_float.h"
#include "../primsim_legacy.h"

#include <sfuncbase/blocks.h>
#include <sfuncbase/tblock.h>
#include <simulation/amath_tempvars.h>
#include <simulation/counter_ops.h>
#include <unitcore/messages.h>

#include <algorithm>
#include <cmath>

namespace {

const char kSource[] = "s_functions/primsim_helper";

// Each channel of a folded subsystem has a work of its own.
constexpr double kMaxChannels = 65536;

// The folding block beside the block, when the control's tree has one.
TFoldingBlock* foldingBlockOf(CControl* control, SimStruct* S) {
    TBlock* parent = TSubSystemBlock::FindBlock(ssGetPath(S), control, true);
    auto* subsystem = dynamic_cast<TSubSystemBlock*>(parent);
    return subsystem ? dynamic_cast<TFoldingBlock*>(subsystem->FindTBlock(TBlock::FOLDING)) : nullptr;
}

// Aligned fixed-point inputs all reach the operators at the largest of
// their fraction lengths (at least 0), which the result returns.
int alignInputs(PWork& work, const PBlockPortInfo& blkParam) {
    auto aligned = [&](size_t k) { return blkParam.inputFlags[k] == 0 && !work.inputs[k].dataType.isFloat(); };
    int common = 0;
    for (size_t k = 0; k < work.inputs.size(); ++k)
        if (aligned(k)) common = std::max(common, work.inputs[k].dataType.fractionBits);
    for (size_t k = 0; k < work.inputs.size(); ++k)
        work.inputs[k].inputShift = aligned(k) ? common - work.inputs[k].dataType.fractionBits : 0;
    return common;
}

// The binary point of the value a kind computes in output 0, for the kinds
// whose result is a number of their operands' scale: the aligned inputs'
// common one, or the sum of the factors' for the scalar product; none
// (false) for the kinds that compute at the output's own binary point or
// give bit patterns.
bool valueFraction(const PWork& work, int common, int& fraction) {
    if (isScaledValueKind(work.primType)) {
        fraction = common;
        return true;
    }
    if (work.primType != P_SCALARPRODUCT || work.inputs.size() != 2 || work.inputs[0].dataType.isFloat() ||
        work.inputs[1].dataType.isFloat())
        return false;
    fraction = work.inputs[0].dataType.fractionBits + work.inputs[1].dataType.fractionBits;
    return true;
}

// A value written into an output of another binary point (a type the
// dialog fixes) moves to the port's point, as the hardware converts it.
void scaleOutputs(PWork& work, int common) {
    int fraction = 0;
    if (work.outputs.empty() || work.outputs[0].dataType.isFloat() || !valueFraction(work, common, fraction)) return;
    const int shift = work.outputs[0].dataType.fractionBits - fraction;
    if (shift != 0) work.outputShifts = {shift};
}

void checkDelay(SimStruct* S, PBlockPortInfo&) { validateSampleDelay(S); }

}  // namespace

PWorkFactory& PWorkFactory::instance() {
    static PWorkFactory factory;
    return factory;
}

void PWorkFactory::registerCreators() {
    mCreators[P_MUX] = createMuxWork;
    mCreators[P_AND] = createAndWork;
    mCreators[P_OR] = createOrWork;
    mCreators[P_NAND] = createNandWork;
    mCreators[P_NOR] = createNorWork;
    mCreators[P_NOT] = createNotWork;
    mCreators[P_XOR] = createXorWork;
    mCreators[P_XNOR] = createXnorWork;
    mCreators[P_BITEXTRACT] = createBitExtractWork;
    mCreators[P_CHOOSEBITS] = createChooseBitsWork;
    mCreators[P_BITCOMBINE] = createBitCombineWork;
    mCreators[P_DELAY] = createDelayWork;
    mCreators[P_DUALMEM] = createDualMemWork;
    mCreators[P_LUT] = createLookupTableWork;
    mCreators[P_CONST] = createConstWork;
    mCreators[P_SELECTOR] = createSelectorWork;
    mCreators[P_SEQUENCER] = createSeqCountWork<simulation::PSequencer>;
    mCreators[P_SAMPLEDELAY] = createDelayWork;
    mCreators[P_COUNTER] = createSeqCountWork<simulation::PCounter>;
    mCreators[P_BITREVERSE] = createBitReverseWork;
    mCreators[P_FIFO] = createFIFOWork;
    mCreators[P_NESTEDLOOPS] = createNestedLoopsWork;
    mCreators[P_FORLOOPA] = createForLoopA;
    mCreators[P_FORLOOPB] = createForLoopB;
    mCreators[P_LOADABLECOUNTER] = createSeqCountWork<simulation::PLoadableCounter>;
    mCreators[P_CONST_ALT] = createConstWork;
    mCreators[P_STALLBOUNDARY0] = createStallBoundaryWork;
    mCreators[P_STALLBOUNDARY1] = createStallBoundaryWork;
    registerFloatWorkCreators(mCreators);
}

void PWorkFactory::registerValidators() {
    mValidators[P_MUX] = validateMux;
    mValidators[P_BITEXTRACT] = validateBitExtract;
    mValidators[P_CHOOSEBITS] = validateChooseBits;
    mValidators[P_DUALMEM] = validateDualMem;
    mValidators[P_LUT] = validateLookupTable;
    mValidators[P_SEQUENCER] = validateSeqCount;
    mValidators[P_COUNTER] = validateSeqCount;
    mValidators[P_LOADABLECOUNTER] = validateSeqCount;
    // Both delay kinds check their lengths (and a flexible delay its control).
    mValidators[P_DELAY] = checkDelay;
    mValidators[P_SAMPLEDELAY] = checkDelay;
    mValidators[P_DEMUX] = validateDemux;
    mValidators[P_FIFO] = validateFIFO;
    registerAccumulatorValidator(mValidators);
}

std::unique_ptr<PWork> PWorkFactory::createWork(CControl* control, SimStruct* S) {
    if (mCreators.empty()) registerCreators();
    const PRIM_TYPE type = getPrimBlockType(S);
    // A kind with neither a work nor a computation of its own gives zeros:
    // told once per block, as its works are made once (per channel when
    // folded).
    if (mCreators.find(type) == mCreators.end() && !primsim::hasLegacyStep(type) && ssGetNumOutputPorts(S) > 0) {
        const PrimTypeInfo* info = primTypeInfo(type);
        FENBA_showWarningMessage("PRIMITIVE_NOT_SIMULATED",
                                 {{"block", ssGetPath(S)}, {"primitive", info ? info->name : ""}});
    }
    TFoldingBlock* folding = control ? foldingBlockOf(control, S) : nullptr;
    if (!folding || !folding->isFoldingEnabled() || !hasPerChannelState(type)) return createPlainWork(S);
    const int n = getNumChannelsInContext(control, S);
    PBlockPortInfo own(S);
    auto vector = std::make_unique<PWorkChannelVector>(S, own, n);
    for (int k = 0; k < n; ++k) vector->addChannel(createPlainWork(S));
    return vector;
}

std::unique_ptr<PWork> PWorkFactory::createPlainWork(SimStruct* S) {
    simulation::resetAvailabilityTempVariables();
    PBlockPortInfo blkParam(S);
    if (mCreators.empty()) registerCreators();
    std::unique_ptr<PWork> work;
    const auto creator = mCreators.find(blkParam.primType);
    if (creator != mCreators.end()) work = creator->second(S, blkParam);
    // A layout the kind's creator declines is simulated by the output
    // callback where it has a computation for the kind, else not at all.
    if (!work && creator != mCreators.end() && !primsim::hasLegacyStep(blkParam.primType)) {
        const PrimTypeInfo* info = primTypeInfo(blkParam.primType);
        FENBA_showErrorMessage("PRIMITIVE_LAYOUT_NOT_SIMULATED",
                               {{"block", ssGetPath(S)},
                                {"primitive", info ? info->name : ""},
                                {"inputs", std::to_string(blkParam.inputs.size())},
                                {"outputs", std::to_string(blkParam.outputs.size())}});
    }
    if (!work) work = std::make_unique<PWorkLegacy>(S, blkParam);
    scaleOutputs(*work, alignInputs(*work, blkParam));
    return work;
}

void PWorkFactory::validate(SimStruct* S) {
    if (mValidators.empty()) registerValidators();
    const auto validator = mValidators.find(getPrimBlockType(S));
    if (validator == mValidators.end()) return;
    PBlockPortInfo blkParam(S);
    validator->second(S, blkParam);
}

int PWorkFactory::getNumChannelsInContext(CControl* control, SimStruct* S) {
    TBlock* parentSubsystem = TSubSystemBlock::FindBlock(ssGetPath(S), control, true);
    PRIMSIM_CHECK_IN(kSource, parentSubsystem != NULL);
    TFoldingBlock* siblingFoldingBlock = foldingBlockOf(control, S);
    PRIMSIM_CHECK_IN(kSource, siblingFoldingBlock != NULL);
    return checkedFoldingChannels(S, siblingFoldingBlock->getNumChannels());
}

int checkedFoldingChannels(SimStruct* S, double channels) {
    // Each channel needs a work of its own: a count below one (or none at
    // all) leaves nothing to step.
    if (!(channels >= 1 && channels <= kMaxChannels))
        FENBA_showErrorMessage("FOLDING_CHANNEL_COUNT_INVALID",
                               {{"block", ssGetPath(S)}, {"channels", numberText(channels)}});
    return static_cast<int>(channels);
}
