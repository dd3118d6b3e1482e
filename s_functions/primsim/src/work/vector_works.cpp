// The vector works and the stall boundary.
#include "vector_works.h"

#include "../primsim_check.h"

#include <sim_util/shared_state.h>

#include <simulation/amath_tempvars.h>

#include <algorithm>

namespace {

const char kStallSource[] = "s_functions/primsim_stallnet";

// A negative count becomes 0. mElementCount starts at -1 and stays there for a block without
// outputs; cast straight to unsigned it would make the element loops run about four billion times.
unsigned count(int n) { return n < 0 ? 0u : static_cast<unsigned>(n); }

}  // namespace

PVectorPrim::PVectorPrim(SimStruct* S, PBlockPortInfo& blkParam, std::unique_ptr<ComplexDelegate> op)
    : PWork(S, blkParam), mOp(std::move(op)), mElementCount(-1) {
    for (const PPortInfo& out : outputs) mElementCount = std::max(mElementCount, out.vecWidth);
}

PVectorPrim::~PVectorPrim() = default;

int PVectorMap::executeStep(const StepParam& p) {
    for (unsigned e = 0; e < count(mElementCount); ++e) {
        mOp->apply(*this, p, e, 0);
        mOp->commit();
    }
    return 0;
}

// The base gets nullptr because bases are initialized before members: moving op there would leave
// op.get() null for mReduce. mOp takes ownership in the body, and mReduce stays a non-owning view
// of the same delegate.
PVectorReducing::PVectorReducing(SimStruct* S, PBlockPortInfo& blkParam, std::unique_ptr<CxDReduce> op)
    : PVectorPrim(S, blkParam, nullptr), mReduce(op.get()) {
    mOp = std::move(op);
}

int PVectorMap2Input::executeStep(const StepParam& p) {
    // A true result means the delegate has done the whole step, so the element loop is skipped.
    // The last argument is true in the works whose loop starts from reduceFirst and false where it
    // starts from initReduce.
    if (mReduce->foldElements(*this, p, count(mElementCount), 2, true)) return 0;
    for (unsigned e = 0; e < count(mElementCount); ++e) {
        mReduce->apply(*this, p, e, 0);
        mReduce->reduceFirst(0, e);
        mReduce->reduceNext(1, e);
        mReduce->commit();
    }
    return 0;
}

int PVectorMapInputsReduce::executeStep(const StepParam& p) {
    if (mReduce->foldElements(*this, p, count(mElementCount), count(nInputs), true)) return 0;
    for (unsigned e = 0; e < count(mElementCount); ++e) {
        mReduce->apply(*this, p, e, 0);
        // Input 0 seeds the accumulation, so a block with one input commits that value without any
        // reduceNext.
        mReduce->reduceFirst(0, e);
        for (int i = 1; i < nInputs; ++i) mReduce->reduceNext(static_cast<unsigned>(i), e);
        mReduce->commit();
    }
    return 0;
}

int PVectorMapInputReduce::executeStep(const StepParam& p) {
    if (mReduce->foldElements(*this, p, count(mElementCount), count(nInputs), false)) return 0;
    for (unsigned e = 0; e < count(mElementCount); ++e) {
        mReduce->apply(*this, p, e, 0);
        mReduce->initReduce();
        for (int i = 0; i < nInputs; ++i) mReduce->reduceNext(static_cast<unsigned>(i), e);
        mReduce->commit();
    }
    return 0;
}

int PVectorReduce::executeStep(const StepParam& p) {
    mReduce->apply(*this, p, 0, 0);
    mReduce->initReduce();
    // The loop runs over the width of input 0, not mElementCount, which comes from the outputs:
    // reducing 8 elements to a scalar has an element count of 1 but needs 8 folds.
    for (unsigned e = 0; e < static_cast<unsigned>(inputs.at(0).vecWidth); ++e) mReduce->reduceNext(0, e);
    mReduce->commit();
    return 0;
}

int PVectorUnroll::executeStep(const StepParam& p) {
    mOp->apply(*this, p, count(mElementCount), 0);
    mOp->commit();
    return 0;
}

// An element whose feedOutput returns true is left uncommitted and makes the step ask for inputs;
// the others are committed here. The loop does not stop at the first true, so if only element 1 of
// 3 needs inputs, 0 and 2 are still committed and the result is true.
bool PVectorMapNonComb::acceptStep(const StepParam& p) {
    bool needInputs = false;
    for (unsigned e = 0; e < count(mElementCount); ++e) {
        if (mOp->feedOutput(*this, p, e))
            needInputs = true;
        else
            mOp->commit();
    }
    return needInputs;
}

int PVectorMapNonComb::executeStep(const StepParam& p) {
    for (unsigned e = 0; e < count(mElementCount); ++e) {
        mOp->apply(*this, p, e, 0);
        mOp->commit();
    }
    return 0;
}

void PVectorMapNonComb::updateStep(const StepParam& p) {
    for (unsigned e = 0; e < count(mElementCount); ++e) mOp->updateState(*this, p, e);
}

// ---------------------------------------------------------------- trees

void TreeReducer::reduce(unsigned leaves, bool commitEachPass) {
    const unsigned passes = mOp.passCount(leaves, commitEachPass);
    // Without leaves there is nothing to combine (and no value to commit).
    if (leaves == 0) return;
    for (unsigned p = 0; p < passes; ++p) {
        // Each pass starts from empty stacks and level counts. A finished pass leaves a 1 at its
        // top level; with that kept, a single leaf in the next pass would count as a pair and
        // combine an operand that was never pushed.
        simulation::resetLocalStacks();
        mLevels.clear();
        mOp.beginPass(p);
        pass(leaves);
        if (commitEachPass) mOp.commit();
    }
}

// mLevels[k] counts the finished subtrees of 2^k leaves waiting on the
// stack; two of one size are combined at once, and once every leaf is in,
// a lone subtree moves up unchanged until it meets the next one.
void TreeReducer::pass(unsigned leaves) {
    // depth is the number of operands on the delegate's stack and level the size class changed
    // last. Three leaves: two loads give counts {2}, a combine gives {0,1}, the third load {1,1};
    // the lone leaf moves up to {0,2} and the last combine leaves depth 1.
    unsigned loaded = 0;
    unsigned depth = 0;
    int level = -1;
    auto up = [this, &level] {
        mLevels[static_cast<std::size_t>(level)] = 0;
        ++level;
        if (static_cast<std::size_t>(level) == mLevels.size()) mLevels.push_back(0);
        ++mLevels[static_cast<std::size_t>(level)];
    };
    // Needs at least one leaf, which reduce ensures: with none, depth could never reach 1.
    while (!(loaded >= leaves && depth == 1)) {
        if (level >= 0 && mLevels[static_cast<std::size_t>(level)] == 2) {
            mOp.combineTop();
            --depth;
            up();
        } else if (loaded < leaves) {
            load(loaded);
            ++loaded;
            ++depth;
            // Going back to level 0 after each load lets equal subtrees merge before the next leaf
            // is pushed, so the stack stays shallow: 8 leaves need at most 4 operands at once.
            level = 0;
            if (mLevels.empty()) mLevels.push_back(0);
            ++mLevels[0];
        } else {
            // With 5 leaves the fifth climbs from level 0 through the empty level 1 to level 2,
            // where it meets the subtree of four.
            up();
        }
    }
}

PVectorMapInputTree::PVectorMapInputTree(SimStruct* S, PBlockPortInfo& blkParam, std::unique_ptr<CxDStack> op)
    : PVectorPrim(S, blkParam, nullptr), mStack(op.get()), mReducer(*op) {
    // Moving the pointer does not move the delegate, so mStack and the reference held by mReducer
    // stay valid.
    mOp = std::move(op);
}

PVectorMapInputTree::~PVectorMapInputTree() = default;

int PVectorMapInputTree::executeStep(const StepParam& p) {
    if (nInputs == 2 && mStack->combinePairs(*this, p, count(mElementCount))) return 0;
    for (unsigned e = 0; e < count(mElementCount); ++e) {
        mOp->apply(*this, p, e, 0);
        // The element must be set before reduce, as the loader reads it for every leaf it pushes.
        mReducer.setElement(e);
        mReducer.reduce(static_cast<unsigned>(nInputs), true);
    }
    return 0;
}

PVectorTreeReduce::PVectorTreeReduce(SimStruct* S, PBlockPortInfo& blkParam, std::unique_ptr<CxDStack> op)
    : PVectorPrim(S, blkParam, nullptr), mReducer(*op) {
    mOp = std::move(op);
}

PVectorTreeReduce::~PVectorTreeReduce() = default;

int PVectorTreeReduce::executeStep(const StepParam& p) {
    mOp->apply(*this, p, 0, 0);
    mReducer.reduce(static_cast<unsigned>(inputs.at(0).vecWidth), true);
    return 0;
}

PVectorReduce2InputReduce::PVectorReduce2InputReduce(SimStruct* S, PBlockPortInfo& blkParam,
                                                     std::vector<std::unique_ptr<CxDReduce>> maps,
                                                     std::vector<std::unique_ptr<CxDStack>> reduces,
                                                     std::unique_ptr<CxDReduce> final)
    : PVectorPrim(S, blkParam, nullptr), mMaps(std::move(maps)), mReduces(std::move(reduces)), mFinal(final.get()) {
    mOp = std::move(final);
    // Replaces the count the base took from the outputs, since the maps and trees run over input
    // elements: inputs of width 8 with a scalar output need 8, not 1.
    mElementCount = std::max(inputs.at(0).vecWidth, inputs.at(1).vecWidth);
}

PVectorReduce2InputReduce::~PVectorReduce2InputReduce() = default;

int PVectorReduce2InputReduce::executeStep(const StepParam& p) {
    // All maps finish before any reduction starts, because the trees read the intermediates the
    // maps fill. The maps themselves are not committed.
    for (const std::unique_ptr<CxDReduce>& map : mMaps)
        for (unsigned e = 0; e < count(mElementCount); ++e) {
            map->apply(*this, p, e, 0);
            map->reduceFirst(0, e);
            map->reduceNext(1, e);
        }
    for (const std::unique_ptr<CxDStack>& reduce : mReduces) {
        reduce->apply(*this, p, 0, 0);
        TreeReduceVector(*reduce).reduce(count(mElementCount), false);
        // The tree ran without committing, so a reduction commits once here, and only when no
        // final delegate follows to produce the output.
        if (!mFinal) reduce->commit();
    }
    if (mFinal) {
        mFinal->apply(*this, p, 0, 0);
        // Here the input stays 0 and the element varies, unlike the maps above, which take one
        // element from two inputs.
        mFinal->reduceFirst(0, 0);
        mFinal->reduceNext(0, 1);
        mFinal->commit();
    }
    return 0;
}

// ---------------------------------------------------------------- stall boundary

PStallBoundary::PStallBoundary(SimStruct* S, PBlockPortInfo& blkParam) : PWork(S, blkParam), mDataPorts(nInputs - 1) {}

int PStallBoundary::executeStep(const StepParam& p) {
    mpz_set_ui(p.outputs[0].value, primType == P_STALLBOUNDARY1 ? 1 : 0);
    // index counts wires across all ports and addresses inputs and outputs alike; wire 0 is the
    // flag. A data port of width 3 and complexity 1 takes wires 1 to 3, and a following one of
    // width 2 and complexity 2 takes 4 to 7.
    int index = 1;
    for (int port = 1; port <= mDataPorts && port < nOutputs; ++port) {
        const PPortInfo& out = outputs[static_cast<std::size_t>(port)];
        for (int k = 0; k < out.vecWidth * out.complexity; ++k, ++index) {
            PRIMSIM_CHECK_IN(kStallSource, index < MAX_PORT_WIRES);
            mpz_set(p.outputs[index].value, p.inputs[index].value);
        }
    }
    return 0;
}

// The factory's alignInputs shifts only inputs whose flag is 0. Without the flags, a port with 4
// fraction bits beside one with 8 would get a shift of 4.
std::unique_ptr<PWork> createStallBoundaryWork(SimStruct* S, PBlockPortInfo& blkParam) {
    // The data pass as they are: ports of different binary points keep them.
    blkParam.setAllInputFlags();
    return std::make_unique<PStallBoundary>(S, blkParam);
}
