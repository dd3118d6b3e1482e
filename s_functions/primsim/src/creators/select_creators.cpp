// Selection, constant and look-up table primitives: the multiplexer, the
// priority selector, constants and tables from dialog arrays.
#include "../delegates/control_instances.h"
#include "creator_support.h"

#include "../block_info.h"
#include "../primsim_check.h"

#include <unitcore/messages.h>

#include <simulation/combinational_ops.h>
#include <simulation/rounding_ops.h>

#include <algorithm>

using simulation::FixedRef;

namespace {

using namespace creators;

bool complexOutput(const PBlockPortInfo& b) { return b.outputs[0].complexity == 2; }

// The description of a dialog array's values in output 0's format; its
// copy for the imaginary parts differs only in the imaginary flag, the last
// parameter.
POperatorArrayInit arrayOperator(SimStruct* S, const PBlockPortInfo& b) {
    POperatorInfo::initializeClass();
    POperatorArrayInit d(readMatrixParam(S, kValueParam), b.outputs[0].dataType, ssGetPath(S));
    d.m_outTypes.push_back(&simulation::WideFixedType::legacy);
    return d;
}

POperatorArrayInit imaginaryCopy(const POperatorArrayInit& re) {
    POperatorArrayInit im(re);
    im.m_params.back() = 1;
    return im;
}

}  // namespace

PWorkPtr createMuxWork(SimStruct* S, PBlockPortInfo& blkParam) {
    if (blkParam.outputs.size() != 1 || blkParam.inputs.size() < 3) return nullptr;
    const int selectVecWidth = blkParam.inputs[0].vecWidth;
    const int dataVecWidth = blkParam.outputs[0].vecWidth;
    PRIMSIM_CHECK_IN(kSource, selectVecWidth == 1 || selectVecWidth == dataVecWidth);
    PRIMSIM_CHECK_IN(kSource, blkParam.inputs[0].complexity != 2);
    POperatorInfo d = rawOperator();
    d.m_params = {static_cast<int>(blkParam.inputs.size()) - 1};
    // The select enters unscaled; the data inputs share one binary point.
    blkParam.inputFlags[0] = 1;
    return vectorWork<PVectorMap>(
        S, blkParam, perPart<CxDSelUnary<simulation::PMux, FixedRef, FixedRef>>(d, complexOutput(blkParam)));
}

void validateMux(SimStruct* S, PBlockPortInfo& blkParam) {
    PRIMSIM_CHECK_IN(kSource, blkParam.outputs.size() == 1 && blkParam.inputs.size() >= 3);
    const PPortInfo& select = blkParam.inputs[0];
    // A select of one element serves every element; a vector select gives
    // each element its own, so it is as wide as the data (else elements of
    // the data would have none and be lost).
    int dataWidth = 1;
    for (std::size_t k = 1; k < blkParam.inputs.size(); ++k)
        dataWidth = std::max(dataWidth, blkParam.inputs[k].vecWidth);
    if (select.vecWidth != 1 && (select.vecWidth != dataWidth || select.vecWidth != blkParam.outputs[0].vecWidth))
        FENBA_showErrorMessage("MUX_SELECT_VECTOR_MISMATCH", {{"block", ssGetPath(S)}});
    if (select.complexity == 2) FENBA_showErrorMessage("MUX_SELECT_COMPLEX", {{"block", ssGetPath(S)}});
}

PWorkPtr createSelectorWork(SimStruct* S, PBlockPortInfo& blkParam) {
    if (blkParam.outputs.size() != 1 || blkParam.inputs.size() < 3) return nullptr;
    const int n = static_cast<int>(blkParam.inputs.size());
    const int k = (n + 1) / 2;
    POperatorInfo d = rawOperator();
    d.m_params = {k, k};
    for (int i = 1; i < n; i += 2) blkParam.inputFlags[static_cast<std::size_t>(i)] = 1;
    return vectorWork<PVectorMap>(
        S, blkParam, perPart<CxDSelUnary<simulation::PSelector, FixedRef, FixedRef>>(d, complexOutput(blkParam)));
}

PWorkPtr createConstWork(SimStruct* S, PBlockPortInfo& blkParam) {
    if (blkParam.outputs.size() != 1 || !blkParam.inputs.empty()) return nullptr;
    POperatorArrayInit re = arrayOperator(S, blkParam);
    const std::size_t c = re.matrix().count();
    // Every element takes value e mod c: there must be one.
    if (c == 0) FENBA_showErrorMessage("EMPTY_VALUE_PARAMETER", {{"block", ssGetPath(S)}});
    re.m_params = {static_cast<int>(c), 0};
    POperatorArrayInit im = imaginaryCopy(re);
    return vectorWork<PVectorMap>(S, blkParam,
                                  perPart<CxDSource<simulation::PConst, FixedRef>>(re, im, complexOutput(blkParam)));
}

PWorkPtr createLookupTableWork(SimStruct* S, PBlockPortInfo& blkParam) {
    if (blkParam.outputs.size() != 1 || blkParam.inputs.size() != 1) return nullptr;
    POperatorArrayInit re = arrayOperator(S, blkParam);
    const TableShape shape = checkedTableShape(re.matrix());
    const std::size_t nColumns = shape.columns;
    const int vlen = blkParam.outputs[0].vecWidth;
    PRIMSIM_CHECK_IN(kSource, nColumns == 1 || static_cast<int>(nColumns) == vlen);
    if (blkParam.inputs[0].dataType.isFloat()) return nullptr;
    re.m_params = {static_cast<int>(shape.depth), static_cast<int>(re.matrix().count()), 0};
    POperatorArrayInit im = imaginaryCopy(re);
    blkParam.setAllInputFlags();
    return vectorWork<PVectorMap>(
        S, blkParam, perPart<CxDCtrlSource<simulation::PLookup, FixedRef>>(re, im, complexOutput(blkParam)));
}

void validateLookupTable(SimStruct* S, PBlockPortInfo& blkParam) {
    PRIMSIM_CHECK_IN(kSource, blkParam.outputs.size() == 1 && blkParam.inputs.size() == 1);
    validateTableShape(S, readMatrixParam(S, kValueParam), blkParam.outputs[0].vecWidth);
}
