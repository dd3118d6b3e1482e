// The stateful control primitives: the dual memory, the counters and the
// sequencer, the for-loop controllers and nested loops. Their state is an
// operation state of raw words that the work owns; the words of an
// imaginary part follow those of all real parts. State is sized by the
// element count the work steps (the widest output), so no element reaches
// beyond it.
#include "../delegates/control_instances.h"
#include "creator_support.h"

#include "../block_info.h"
#include "../primsim_check.h"

#include <unitcore/messages.h>

#include <simulation/counter_ops.h>
#include <simulation/dualmem_ops.h>
#include <simulation/loop_ops.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

using simulation::FixedRef;

namespace {

using namespace creators;

// Starting at 1 keeps the count positive even for a block without outputs, so state sizes built
// from it are not zero for that reason.
int widestOutput(const PBlockPortInfo& b) {
    int n = 1;
    for (const PPortInfo& out : b.outputs) n = std::max(n, out.vecWidth);
    return n;
}

// Output 0 speaks for the whole block. It must exist, which the creators test before they call
// this.
bool complexOutput(const PBlockPortInfo& b) { return b.outputs[0].complexity == 2; }

// A state of `words` raw words for the description (and the copy for the
// imaginary part, whose words start at `imagOffset`), owned by the work.
std::unique_ptr<simulation::OperationFixedState> fixedState(POperatorInfo& re, POperatorInfo& im, int words,
                                                            int imagOffset) {
    auto state = std::make_unique<simulation::OperationFixedState>(words);
    // The description keeps a bare pointer, so the returned state must live as long as the work
    // that uses it; withState sees to that.
    re.m_state = state.get();
    re.m_stateOffset = 0;
    // The copy takes over all that was set so far, so parameters and ports must be complete in
    // `re` before this function is called. Afterwards the two differ in their offset alone and
    // share one state.
    im = re;
    im.m_stateOffset = imagOffset;
    return state;
}

PWorkPtr withState(PWorkPtr work, std::unique_ptr<simulation::OperationState> state) {
    // The cast is unchecked: the work must be non-null and derive from PVectorPrim. Moving the
    // owner leaves the state object where it is, so the pointers in the descriptions stay valid.
    static_cast<PVectorPrim&>(*work).setExtraResource(std::make_unique<OperationStateResource>(std::move(state)));
    return work;
}

// ---------------------------------------------------------------- counters

struct SeqCountNames {
    const char* ptype;
    // The names stand in dialog order, so the index of a value is also the index of its name in
    // messages.
    const char* names[3];
    int modulusPosition;
};

SeqCountNames seqCountNames(PRIM_TYPE type) {
    if (type == P_SEQUENCER) return {"Sequencer", {"initial", "step", "period"}, 2};
    // All types other than the sequencer land here, the loadable counter included, and share the
    // order initial, modulo, step.
    return {"Counter", {"initial", "modulo", "step"}, 1};
}

// A modulus may not be negative, while the other two values may use the whole int range. A zero
// modulus passes this limit and has its own error in validateSeqCount.
double minimumAt(const SeqCountNames& names, int position) { return position == names.modulusPosition ? 0 : INT_MIN; }

// r mod m in [0, m) for m > 0.
int nonNegativeRemainder(int r, int m) {
    // The remainder in C++ takes the sign of the dividend: -3 % 8 is -3, which the next line lifts
    // to 5. A zero m would be undefined.
    const int x = r % m;
    return x < 0 ? x + m : x;
}

}  // namespace

void validateSeqCount(SimStruct* S, PBlockPortInfo& blkParam) {
    const std::string path = ssGetPath(S);
    const std::vector<double> data = readMatrixParam(S, kValueParam).realData();
    if (data.size() != 3) FENBA_showErrorMessage("SEQCOUNT_WRONG_NUMBER_INITVALUES", {{"block", path}});
    const SeqCountNames names = seqCountNames(blkParam.primType);
    // The test truncates as the creator does, so a modulus of 0.5 counts as zero here and cannot
    // become a division by zero there.
    if (std::trunc(data[static_cast<std::size_t>(names.modulusPosition)]) == 0)
        FENBA_showErrorMessage(blkParam.primType == P_SEQUENCER ? "SEQUENCER_ZERO_MODULUS" : "COUNTER_ZERO_MODULUS",
                               {{"block", path}});
    for (int i = 0; i < 3; ++i) {
        const double v = data[static_cast<std::size_t>(i)];
        const double minParam = minimumAt(names, i);
        // A NaN is in no range.
        if (v <= INT_MAX && v >= minParam) continue;
        char val[64];
        // Printed as a double because the value may not fit an int: 3e9 shows as 3000000000. A
        // longer number is cut to the buffer and still terminated.
        std::snprintf(val, sizeof val, "%.0f", v);
        FENBA_showErrorMessage("SEQCOUNT_PARAMETER_RANGE_VIOLATION",
                               {{"block", path},
                                {"ptype", names.ptype},
                                {"pname", names.names[i]},
                                {"val", val},
                                {"min", std::to_string(static_cast<int>(minParam))},
                                {"max", std::to_string(INT_MAX)}});
    }
}

template <class Op>
PWorkPtr createSeqCountWork(SimStruct* S, PBlockPortInfo& blkParam) {
    if (blkParam.outputs.empty()) return nullptr;
    const std::vector<double> data = readMatrixParam(S, kValueParam).realData();
    const std::size_t nSize = data.size();
    PRIMSIM_CHECK_IN(kSource, nSize == 3);
    const SeqCountNames names = seqCountNames(blkParam.primType);
    const double maxVal = INT_MAX;
    int value[3];
    for (std::size_t i = 0; i < 3; ++i) {
        const double minParam = minimumAt(names, static_cast<int>(i));
        // The range must be checked before the cast below, since converting a double outside the
        // int range is undefined. NaN fails both comparisons.
        PRIMSIM_CHECK_IN(kSource, data[i] <= maxVal && data[i] >= minParam);
        value[i] = static_cast<int>(std::trunc(data[i]));
    }
    const bool sequencer = blkParam.primType == P_SEQUENCER;
    int initial = value[0];
    const int modulus = sequencer ? value[2] : value[1];
    // Sequencer and counter keep step and modulus in swapped places. Reduced this way, a step of
    // -1 with modulus 10 becomes 9: going up by 9 modulo 10 equals going down by 1.
    const int step = nonNegativeRemainder(sequencer ? value[1] : value[2], modulus);
    // A counter's start is folded into range, 12 with modulus 10 giving 2. A sequencer's start
    // stays as entered, even if negative or beyond the period.
    if (!sequencer) initial = nonNegativeRemainder(initial, modulus);

    const bool loadable = blkParam.primType == P_LOADABLECOUNTER;
    POperatorInfo re = rawOperator();
    re.m_params = {0, modulus, step};
    re.ctrlPortIn(0);
    if (loadable)
        for (unsigned port = 1; port <= 4; ++port) re.ctrlPortIn(port);
    re.ctrlPortOut(0);
    blkParam.setAllInputFlags();

    // A loadable counter keeps three words per element, its count, modulus and step; the others
    // keep the count and take the rest from the parameters.
    const int perElement = loadable ? 3 : 1;
    const int n = widestOutput(blkParam);
    const int parts = complexOutput(blkParam) ? 2 : 1;
    POperatorInfo im;
    // For a loadable counter with two complex elements this makes 3 * 2 * 2 = 12 words, the
    // imaginary ones starting at word 6.
    auto state = fixedState(re, im, perElement * n * parts, perElement * n);
    // k runs through the real elements and then the imaginary ones. In the example above k = 3 is
    // the imaginary part of element 1, at words 9 to 11. All parts start from the same values.
    for (int k = 0; k < n * parts; ++k) {
        mpz_set_si(state->m_values[static_cast<std::size_t>(k * perElement)].value, initial);
        if (loadable) {
            mpz_set_si(state->m_values[static_cast<std::size_t>(k * perElement + 1)].value, modulus);
            mpz_set_si(state->m_values[static_cast<std::size_t>(k * perElement + 2)].value, step);
        }
    }
    PWorkPtr work = vectorWork<PVectorMap>(
        S, blkParam, perPart<CxDCtrlGeneralScalar<Op, FixedRef, FixedRef>>(re, im, complexOutput(blkParam)));
    return withState(std::move(work), std::move(state));
}

// The template's body is in this source file, so other files can link just the instances listed
// here; a new operator needs its own line.
template PWorkPtr createSeqCountWork<simulation::PCounter>(SimStruct*, PBlockPortInfo&);
template PWorkPtr createSeqCountWork<simulation::PSequencer>(SimStruct*, PBlockPortInfo&);
template PWorkPtr createSeqCountWork<simulation::PLoadableCounter>(SimStruct*, PBlockPortInfo&);

// ---------------------------------------------------------------- dual memory

void validateDualMem(SimStruct* S, PBlockPortInfo& blkParam) {
    validateTableShape(S, readMatrixParam(S, kValueParam), blkParam.outputs.empty() ? 1 : blkParam.outputs[0].vecWidth);
}

PWorkPtr createDualMemWork(SimStruct* S, PBlockPortInfo& blkParam) {
    const std::size_t inputs = blkParam.inputs.size();
    // Four inputs give side B an address alone; six add its data and write enable.
    if (blkParam.outputs.size() != 2 || (inputs != 4 && inputs != 6)) return nullptr;
    POperatorInfo::initializeClass();
    POperatorArrayInit contents(readMatrixParam(S, kValueParam), blkParam.outputs[0].dataType, ssGetPath(S));
    const int depth = static_cast<int>(checkedTableShape(contents.matrix()).depth);
    const std::size_t count = contents.matrix().count();

    using simulation::PDualMemory;
    POperatorInfo re = rawOperator();
    re.m_params = {depth, 1, 1, 0, 0};
    // All roles start as absent, and those not marked below, I_EN_B among them, stay so. The
    // presence list must agree with the ports declared after it.
    re.m_inPortsPresent.assign(PDualMemory::I_EN_B + 1, false);
    for (PDualMemory::InputPort role :
         {PDualMemory::I_DATA_A, PDualMemory::I_ADDR_A, PDualMemory::I_WREN_A, PDualMemory::I_ADDR_B})
        re.m_inPortsPresent[role] = true;
    re.dataPortIn(0, &simulation::WideFixedType::legacy);
    re.ctrlPortIn(1);
    re.ctrlPortIn(2);
    // Port 3 changes its kind with the input count: it is a data port among six inputs and a
    // control port among four.
    if (inputs == 6) {
        re.m_inPortsPresent[PDualMemory::I_DATA_B] = true;
        re.m_inPortsPresent[PDualMemory::I_WREN_B] = true;
        re.dataPortIn(3, &simulation::WideFixedType::legacy);
        re.ctrlPortIn(4);
        re.ctrlPortIn(5);
    } else {
        re.ctrlPortIn(3);
    }
    re.dataPortOut(0, &simulation::WideFixedType::legacy);
    re.dataPortOut(1, &simulation::WideFixedType::legacy);
    blkParam.setAllInputFlags();

    const int n = widestOutput(blkParam);
    const bool complex = complexOutput(blkParam);
    POperatorInfo im;
    // `re` is complete by now, as the imaginary copy is taken here. Depth 4 with two complex
    // elements makes 16 words, the imaginary memories starting at word 8.
    auto state = fixedState(re, im, depth * n * (complex ? 2 : 1), depth * n);
    // Word a of element e starts as entry (a + e * depth) mod count, the
    // imaginary parts for the imaginary memories.
    for (int part = 0; part < (complex ? 2 : 1); ++part)
        for (int e = 0; e < n; ++e)
            for (int a = 0; a < depth; ++a) {
                const std::size_t word = static_cast<std::size_t>((part * n + e) * depth + a);
                // The remainder spreads or repeats the contents. With depth 4, word 2 of element 1
                // takes entry 6 of 8, its own column, but entry 2 of 4, the one shared table. The
                // count is not zero, since checkedTableShape refused a depth of zero.
                const long long entry = (static_cast<long long>(e) * depth + a) % static_cast<long long>(count);
                contents.initFixedParam(state->m_values[word].value, static_cast<unsigned>(entry), part == 1);
            }
    PWorkPtr work = vectorWork<PVectorMap>(
        S, blkParam, perPart<CxDCtrlGeneralScalar<PDualMemory, FixedRef, FixedRef>>(re, im, complex));
    return withState(std::move(work), std::move(state));
}

// ---------------------------------------------------------------- loops

PWorkPtr createForLoopA(SimStruct* S, PBlockPortInfo& blkParam) {
    if (blkParam.inputs.size() != 3 || blkParam.outputs.size() != 2 || blkParam.outputs[0].complexity != 1)
        return nullptr;
    blkParam.setAllInputFlags();
    POperatorInfo d = rawOperator();
    for (unsigned port = 0; port < 3; ++port) d.ctrlPortIn(port);
    d.ctrlPortOut(0);
    d.ctrlPortOut(1);
    // This controller gets no state, unlike the other creators here, so the work is returned
    // without a resource.
    return vectorWork<PVectorMap>(S, blkParam,
                                  std::make_unique<CxDGeneralScalar<simulation::PForLoopA, FixedRef, FixedRef>>(d));
}

PWorkPtr createForLoopB(SimStruct* S, PBlockPortInfo& blkParam) {
    if (blkParam.inputs.size() != 6 || blkParam.outputs.size() != 6 || blkParam.outputs[0].complexity != 1)
        return nullptr;
    // These are the ports declared as control inputs below; ports 2 to 4 carry data and keep their
    // flags. The two lists must change together.
    for (std::size_t k : {0u, 1u, 5u}) blkParam.inputFlags[k] = 1;
    const int mode =
        choiceOf(ssGetPath(S), "loop test", valueText(ssGetSFcnParam(S, kValueParam)), {"<", "<=", ">", ">="});

    POperatorInfo d = rawOperator();
    d.m_params = {mode};
    d.ctrlPortIn(0);
    d.ctrlPortIn(1);
    d.ctrlPortIn(5);
    for (unsigned port : {2u, 3u, 4u}) d.dataPortIn(port, &simulation::WideFixedType::legacy);
    for (unsigned port = 0; port < 5; ++port) d.ctrlPortOut(port);
    d.dataPortOut(5, &simulation::WideFixedType::legacy);
    const int n = widestOutput(blkParam);
    // Each element needs its own stretch of state. Output 0 is real here, so no second description
    // for an imaginary part is made.
    auto state = std::make_unique<simulation::OperationFixedState>(simulation::PForLoopB::stateVectorLength() * n);
    d.m_state = state.get();
    PWorkPtr work = vectorWork<PVectorMapNonComb>(
        S, blkParam, std::make_unique<CxDGeneralNonComb<simulation::PForLoopB, FixedRef, FixedRef>>(d));
    return withState(std::move(work), std::move(state));
}

PWorkPtr createNestedLoopsWork(SimStruct* S, PBlockPortInfo& blkParam) {
    if (blkParam.inputs.size() != 3 || blkParam.outputs.size() != 4 || blkParam.outputs[0].complexity != 1)
        return nullptr;
    blkParam.inputFlags[0] = 1;
    blkParam.inputFlags[2] = 1;
    // The width of input 1 is the number of nested loops, and it sizes the ports, the parameters
    // and the state.
    const int levels = blkParam.inputs[1].vecWidth;
    POperatorInfo d = rawOperator();
    d.m_params = {levels};
    d.ctrlPortIn(0);
    d.ctrlPortIn(2);
    // Port 1 is declared once per level, so that each element of the vector becomes an operand of
    // its own.
    for (int i = 0; i < levels; ++i) d.dataPortIn(1, &simulation::WideFixedType::legacy);
    d.ctrlPortOut(0);
    for (int i = 0; i < levels; ++i) d.dataPortOut(1, &simulation::WideFixedType::legacy);
    // With three levels the outputs come to 1 + 3 + 3 + 3 = 10 operands: the single control, the
    // data of port 1, then ports 2 and 3 in full, one after the other.
    for (unsigned port : {2u, 3u})
        for (int i = 0; i < levels; ++i) d.ctrlPortOut(port);
    // One state serves the whole block, as the elements are levels of one loop nest and not
    // independent copies: three levels take 8 words.
    auto state = std::make_unique<simulation::OperationFixedState>(2 * levels + 2);
    d.m_state = state.get();
    PWorkPtr work = vectorWork<PVectorUnroll>(
        S, blkParam, std::make_unique<CxDUnrolledScalar<simulation::PNestedLoops, FixedRef, FixedRef>>(d));
    return withState(std::move(work), std::move(state));
}
