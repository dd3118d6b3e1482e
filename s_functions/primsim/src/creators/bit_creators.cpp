// The bit-level primitives: and, or, exclusive or and their inverted forms
// (a reduction of one input, a combination of several), not, bit reverse,
// bit combine, bit extract and choose bits.
#include "../delegates/control_instances.h"
#include "creator_support.h"

#include "../block_info.h"
#include "../primsim_check.h"

#include <unitcore/messages.h>

#include <simulation/combinational_ops.h>

#include <algorithm>
#include <string>

using simulation::FixedRef;

namespace {

using namespace creators;

// Reads the first output without a bounds check, so a caller must know that the output exists. The
// creators below test the output count before they get here.
const PDataType& outputType(const PBlockPortInfo& b) { return b.outputs[0].dataType; }

// The plain combination keeps its low w bits only for an unsigned or a
// boolean output; a signed one keeps the sign extension.
int maskFlag(const PDataType& out) { return out.hasSignedRange() ? 0 : 1; }

// One real, raw-word output.
bool logicOutput(const PBlockPortInfo& b) {
    // The count test has to stay first: the later terms read output 0, and the short circuit keeps
    // them from touching an empty list.
    return b.outputs.size() == 1 && b.outputs[0].complexity == 1 && !outputType(b).isFloat();
}

// The number of input ports, not the vector width, picks the operator. One input gets Reduction,
// which folds the bits of a word, element by element; two or more are folded together by
// Combination. A null result means that the ports do not fit.
template <class Reduction, class Combination>
PWorkPtr createLogicWork(SimStruct* S, PBlockPortInfo& blkParam) {
    if (!logicOutput(blkParam) || blkParam.inputs.empty()) return nullptr;
    POperatorInfo d = rawOperator();
    if (blkParam.inputs.size() == 1) {
        // The input's type sets the parameters here, not the output's. A signed 8-bit input gives
        // {8, 1}, where the all-ones word reads -1; an unsigned one gives {8, 0}, where it reads
        // 255.
        const PDataType& in = blkParam.inputs[0].dataType;
        // A boolean counts as unsigned here: its 1 is all ones of its one
        // bit, where a signed reading would look for -1.
        d.m_params = {in.width, in.hasSignedRange() ? 1 : 0};
        return vectorWork<PVectorMap>(S, blkParam, std::make_unique<CxDUnary<Reduction, FixedRef, FixedRef>>(d));
    }
    // The flag has the opposite sense to the one above: an unsigned 16-bit output gives {16, 1}
    // and is masked, a signed one gives {16, 0} and is not.
    d.m_params = {outputType(blkParam).width, maskFlag(outputType(blkParam))};
    return std::make_unique<PVectorMapInputsReduce>(S, blkParam,
                                                    std::make_unique<CxDReduce2Op<Combination, FixedRef>>(d));
}

template <class Op>
PWorkPtr createUnaryBitWork(SimStruct* S, PBlockPortInfo& blkParam) {
    if (!logicOutput(blkParam) || blkParam.inputs.size() != 1) return nullptr;
    POperatorInfo d = rawOperator();
    // Width and masking follow the output type, so the result is shaped by the word it is stored
    // in rather than by the input word.
    d.m_params = {outputType(blkParam).width, maskFlag(outputType(blkParam))};
    return vectorWork<PVectorMap>(S, blkParam, std::make_unique<CxDUnary<Op, FixedRef, FixedRef>>(d));
}

// The bit positions of dialog parameter 10, each in [0, input word length).
std::vector<double> positionArray(SimStruct* S) { return readMatrixParam(S, kValueParam).realData(); }

int checkedPosition(double v, int inWidth) {
    int shiftAmount = -1;
    // A number without a position is set to -1, so it fails the same range check as a position
    // that is out of range. For an 8-bit word, -1 becomes 7 and passes, while 8 stays 8 and -9
    // becomes -1, and both fail.
    if (!bitPosition(v, inWidth, shiftAmount)) shiftAmount = -1;
    PRIMSIM_CHECK_IN(kSource, shiftAmount >= 0 && shiftAmount < inWidth);
    return shiftAmount;
}

// The first position outside the input word is the user's error `key`.
void checkPosition(SimStruct* S, double v, int inWidth, const char* key) {
    int pos = 0;
    const bool known = bitPosition(v, inWidth, pos);
    if (known && pos >= 0 && pos < inWidth) return;
    // A number that gave a position is reported as resolved, not as typed: -9 on an 8-bit input
    // shows pos -1 and msb 7. One that gave none, such as NaN, is printed from the dialog value
    // itself.
    FENBA_showErrorMessage(key, {{"block", ssGetPath(S)},
                                 {"pos", known ? std::to_string(pos) : numberText(v)},
                                 {"msb", std::to_string(inWidth - 1)}});
}

}  // namespace

// In this family the template argument 0 picks the plain operator and 1 the inverted one.
// Reduction and combination must carry the same argument, or a block would change its meaning with
// its number of inputs.
PWorkPtr createAndWork(SimStruct* S, PBlockPortInfo& b) {
    return createLogicWork<simulation::PAndReduce<0>, simulation::PAnd<0>>(S, b);
}
PWorkPtr createNandWork(SimStruct* S, PBlockPortInfo& b) {
    return createLogicWork<simulation::PAndReduce<1>, simulation::PAnd<1>>(S, b);
}
PWorkPtr createOrWork(SimStruct* S, PBlockPortInfo& b) {
    return createLogicWork<simulation::POrReduce<0>, simulation::POr<0>>(S, b);
}
PWorkPtr createNorWork(SimStruct* S, PBlockPortInfo& b) {
    return createLogicWork<simulation::POrReduce<1>, simulation::POr<1>>(S, b);
}
PWorkPtr createXorWork(SimStruct* S, PBlockPortInfo& b) {
    return createLogicWork<simulation::PXOrReduce<0>, simulation::PXOr<0>>(S, b);
}
PWorkPtr createXnorWork(SimStruct* S, PBlockPortInfo& b) {
    return createLogicWork<simulation::PXOrReduce<1>, simulation::PXOr<1>>(S, b);
}
PWorkPtr createNotWork(SimStruct* S, PBlockPortInfo& b) { return createUnaryBitWork<simulation::PNot>(S, b); }
PWorkPtr createBitReverseWork(SimStruct* S, PBlockPortInfo& b) { return createUnaryBitWork<simulation::PBitRev>(S, b); }

PWorkPtr createBitCombineWork(SimStruct* S, PBlockPortInfo& blkParam) {
    if (blkParam.outputs.size() != 1 || blkParam.inputs.empty()) return nullptr;
    blkParam.setAllInputFlags();
    POperatorInfo d = rawOperator();
    // Field k starts at the sum of the widths before it: of the inputs, or
    // of the elements of the one input.
    const bool oneInput = blkParam.inputs.size() == 1;
    const std::size_t items = oneInput ? static_cast<std::size_t>(blkParam.inputs[0].vecWidth) : blkParam.inputs.size();
    long long offset = 0;
    for (std::size_t k = 0; k < items; ++k) {
        // The offset is stored before the item's own width is added, so the first item lands in
        // the lowest bits. Inputs of 8, 4 and 16 bits get offsets 0, 8 and 12; one input of three
        // 8-bit elements gets 0, 8 and 16.
        d.m_params.push_back(static_cast<int>(offset));
        offset += blkParam.inputs[oneInput ? 0 : k].dataType.width;
    }
    using Combine = CxDReduce2Op<simulation::PBitCombine, FixedRef>;
    std::unique_ptr<CxDReduce> op;
    // The offsets hold for the real and the imaginary part alike, so a complex output wraps the
    // same combine operator and needs no second list.
    if (blkParam.outputs[0].complexity == 2)
        op = std::make_unique<CxDComponentwiseReduce<Combine>>(d);
    else
        op = std::make_unique<Combine>(d);
    // With one input the fold runs along the elements of its vector; with several it runs across
    // the ports.
    if (oneInput) return std::make_unique<PVectorReduce>(S, blkParam, std::move(op));
    return std::make_unique<PVectorMapInputsReduce>(S, blkParam, std::move(op));
}

PWorkPtr createBitExtractWork(SimStruct* S, PBlockPortInfo& blkParam) {
    if (blkParam.outputs.size() != 1 || blkParam.inputs.size() != 1) return nullptr;
    blkParam.setAllInputFlags();
    const std::vector<double> positions = positionArray(S);
    const std::size_t nElem = positions.size();
    PRIMSIM_CHECK_IN(kSource, nElem >= 1);
    const PDataType& out = outputType(blkParam);
    const int inWidth = blkParam.inputs[0].dataType.width;
    POperatorInfo d = rawOperator();
    // The operator's parameters are the sign flag, the output width and then one position per
    // output element, in that order.
    d.m_params = {out.isSigned ? 1 : 0, out.width};
    // A list shorter than the output repeats its last position: {3, 5} for four elements gives 3,
    // 5, 5, 5. Surplus positions are ignored. The check for at least one position above keeps
    // nElem - 1 from wrapping around.
    for (std::size_t e = 0; e < static_cast<std::size_t>(blkParam.outputs[0].vecWidth); ++e)
        d.m_params.push_back(checkedPosition(positions[std::min(e, nElem - 1)], inWidth));
    return vectorWork<PVectorMap>(
        S, blkParam,
        perPart<CxDUnary<simulation::PBitExtract, FixedRef, FixedRef>>(d, blkParam.outputs[0].complexity == 2));
}

PWorkPtr createChooseBitsWork(SimStruct* S, PBlockPortInfo& blkParam) {
    if (blkParam.outputs.size() != 1 || blkParam.inputs.size() != 1) return nullptr;
    blkParam.setAllInputFlags();
    const std::vector<double> positions = positionArray(S);
    const std::size_t nElem = positions.size();
    PRIMSIM_CHECK_IN(kSource, nElem >= 1);
    const int inWidth = blkParam.inputs[0].dataType.width;
    POperatorInfo d = rawOperator();
    // Here the list is taken whole, in dialog order and with duplicates, whatever the output
    // width. On an 8-bit input {0, -1, 0} becomes 0, 7, 0.
    for (double v : positions) d.m_params.push_back(checkedPosition(v, inWidth));
    return vectorWork<PVectorMap>(
        S, blkParam,
        perPart<CxDUnary<simulation::PChooseBits, FixedRef, FixedRef>>(d, blkParam.outputs[0].complexity == 2));
}

void validateBitExtract(SimStruct* S, PBlockPortInfo& blkParam) {
    const std::vector<double> positions = positionArray(S);
    if (positions.empty()) FENBA_showErrorMessage("MISSING_INITIALIZATION_BITEXTRACT", {{"block", ssGetPath(S)}});
    // Without an input there is no word length to test against, so the range test is left out; an
    // empty list has been reported by then.
    if (blkParam.outputs.empty() || blkParam.inputs.empty()) return;
    const int inWidth = blkParam.inputs[0].dataType.width;
    // Picks positions by the same rule as createBitExtractWork, so the user hears about exactly
    // those that the creator will check. Change both together.
    for (std::size_t e = 0; e < static_cast<std::size_t>(blkParam.outputs[0].vecWidth); ++e)
        checkPosition(S, positions[std::min(e, positions.size() - 1)], inWidth, "BITEXTRACT_OUT_OF_RANGE");
}

void validateChooseBits(SimStruct* S, PBlockPortInfo& blkParam) {
    PRIMSIM_CHECK_IN(kSource, blkParam.outputs.size() == 1 && blkParam.inputs.size() == 1);
    const std::vector<double> positions = positionArray(S);
    if (positions.empty()) FENBA_showErrorMessage("MISSING_INITIALIZATION_CHOOSEBITS", {{"block", ssGetPath(S)}});
    const int inWidth = blkParam.inputs[0].dataType.width;
    // All positions are tested, not just as many as there are output elements, because the creator
    // turns each one into a parameter.
    for (double v : positions) checkPosition(S, v, inWidth, "CHOOSEBITS_OUT_OF_RANGE");
}
