// The FIFO primitive's check and its work.
#include "primsim_fifo.h"

#include "block_info.h"
#include "creators/creator_support.h"
#include "delegates/control_instances.h"
#include "primsim_check.h"

#include <sfuncbase/primblock.h>

#include <unitcore/messages.h>

#include <simulation/fifo_ops.h>

#include <climits>
#include <cmath>
#include <string>

namespace {

// Checks a FIFO block's port counts and dialog matrix, then turns that matrix into an operator
// description and the state memory behind it. validateFIFO reports bad settings; createFIFOWork
// reads the same matrix again and casts its values to int without testing their range, so it
// relies on settings that have passed. One state object serves the whole work: each element finds
// its words through an offset in its parameters, and the imaginary parts lie behind all the real
// ones.
const char kSource[] = "s_functions/primsim_fifo";

// Cycles from an accepted write to its entry becoming readable; with it
// each FIFO's state is depth + 9 words.
constexpr int kWriteLatency = 2;
constexpr int kStateWordsBeyondDepth = kWriteLatency + 7;

// Truncation toward zero comes first, so 2147483647.9 passes. Not-a-number compares false and is
// refused, and so is -2147483648, whose magnitude is one above INT_MAX.
bool within32Bits(double v) { return std::fabs(std::trunc(v)) <= INT_MAX; }

}  // namespace

void validateFIFO(SimStruct* S, PBlockPortInfo& blkParam) {
    PRIMSIM_CHECK_IN(kSource,
                     (blkParam.inputs.size() == 3 || blkParam.inputs.size() == 4) && blkParam.outputs.size() == 4);
    const std::string path = ssGetPath(S);
    const DialogDoubles settings(S, kValueParam);
    const std::size_t columns = settings.columns();
    if (columns != 3 && columns != 4) FENBA_showErrorMessage("INVALID_NUMBER_OF_FIFO_PARAMETERS", {{"block", path}});
    const std::size_t rows = settings.rows();
    refuseFifoPreset(path, settings.real(), rows, columns);
    for (std::size_t r = 0; r < rows; ++r) {
        // The depth sizes each FIFO's state: it must be a number of entries.
        const double depth = settings.real()[r];
        const FENBAException::Params where{{"block", path}, {"row", std::to_string(r)}, {"depth", numberText(depth)}};
        // Negated so that not-a-number is caught too. A depth of 1.9 counts as 1, while 0.9
        // truncates to 0 and is refused.
        if (!(std::trunc(depth) >= 1)) FENBA_showErrorMessage("FIFO_DEPTH_INVALID", where);
        if (std::trunc(depth) > kMaxFifoDepth) {
            FENBAException::Params tooDeep = where;
            tooDeep["limit"] = std::to_string(kMaxFifoDepth);
            FENBA_showErrorMessage("FIFO_DEPTH_TOO_LARGE", tooDeep);
        }
        for (std::size_t c = 1; c <= 2; ++c) {
            // The matrix is stored by columns: with 2 rows, row 1 of column 2 is at 2 * 2 + 1 = 5.
            // A fourth column is neither tested in this loop nor read by createFIFOWork.
            const double v = settings.real()[c * rows + r];
            if (!within32Bits(v))
                FENBA_showErrorMessage("FIFO_SETTING_INVALID", {{"block", path},
                                                                {"row", std::to_string(r)},
                                                                {"column", std::to_string(c)},
                                                                {"value", numberText(v)}});
        }
    }
}

PWorkPtr createFIFOWork(SimStruct* S, PBlockPortInfo& blkParam) {
    const bool four = blkParam.inputs.size() == 4;
    if ((blkParam.inputs.size() != 3 && !four) || blkParam.outputs.size() != 4) return nullptr;
    const int c = blkParam.inputs[1].complexity;
    const int n = blkParam.outputs[1].vecWidth;
    blkParam.setAllInputFlags();
    const DialogDoubles settings(S, kValueParam);
    const std::size_t rows = settings.rows();
    const std::size_t columns = settings.columns();
    if (columns != 3 && columns != 4) PRIMSIM_UNREACHABLE_IN(kSource);

    POperatorInfo re = creators::rawOperator();
    int offset = 0;
    for (int e = 0; e < n; ++e) {
        const std::size_t r = static_cast<std::size_t>(e) % rows;
        const int depth = static_cast<int>(settings.real()[r]);
        // Six parameters per element, the last being where its state starts. With depths 4 and 8
        // in two rows and three elements, the offsets are 0, 13 and 30, and the total is 43 words.
        re.m_params.insert(re.m_params.end(),
                           {depth, static_cast<int>(settings.real()[rows + r]),
                            static_cast<int>(settings.real()[2 * rows + r]), kWriteLatency, four ? 1 : 0, offset});
        offset += depth + kStateWordsBeyondDepth;
    }
    auto state = std::make_unique<simulation::OperationFixedState>(offset * c);
    re.ctrlPortIn(0);
    re.ctrlPortIn(2);
    if (four) re.ctrlPortIn(3);
    re.dataPortIn(1, &simulation::WideFixedType::legacy);
    re.ctrlPortOut(0);
    re.ctrlPortOut(2);
    re.ctrlPortOut(3);
    re.dataPortOut(1, &simulation::WideFixedType::legacy);
    re.m_inTypes.push_back(&simulation::WideFixedType::legacy);
    // A plain pointer: it stays valid when the unique_ptr is moved into the work's resource below,
    // because the move does not relocate the state object.
    re.m_state = state.get();
    re.m_stateOffset = 0;

    using simulation::FixedRef;
    std::unique_ptr<ComplexDelegate> op;
    if (c == 1) {
        op = std::make_unique<CxDGeneralNonComb<simulation::PFIFO, FixedRef, FixedRef>>(re);
    } else {
        POperatorInfo im = re;
        // The copy is taken once ports, parameters and state are set, so both parts differ in
        // their base alone. With 43 words per part, the imaginary state starts at word 43 of 86.
        im.m_stateOffset = offset;
        op = std::make_unique<CxDGeneralNonCombElementwise<simulation::PFIFO, FixedRef, FixedRef>>(
            PartDescriptions{re, im});
    }
    auto work = std::make_unique<PVectorMapNonComb>(S, blkParam, std::move(op));
    work->setExtraResource(std::make_unique<OperationStateResource>(std::move(state)));
    return work;
}
