// The vector works: how often and in which order a work drives its
// delegate over the elements of the output vector and over the inputs, and
// the stall boundary, which passes its data through.
//
// The element count n of a vector work is the largest vecWidth over its
// outputs. Every executeStep returns 0.
//   PVectorMap               apply(e), commit                     e < n
//   PVectorMap2Input         apply(e), first input 0, next input 1, commit
//   PVectorMapInputsReduce   apply(e), first input 0, next inputs 1.., commit
//   PVectorMapInputReduce    apply(e), identity, next inputs 0.., commit
//   PVectorReduce            apply(0), identity, next input 0 element 0..
//   PVectorUnroll            apply(n) once, commit: the delegate walks the vector
//   PVectorMapNonComb        feedOutput before the inputs, map, updateState
//   PVectorMapInputTree      per element a tree over the inputs
//   PVectorTreeReduce        a tree over the elements of input 0
//   PVectorReduce2InputReduce  map delegates into intermediates, tree
//                            reductions of them, a final combination
//
// Tree reduction of L leaves combines them in index order as a binary
// counter does: perfect subtrees whose sizes are the binary digits of L,
// largest first, then combined from the right, so 7 leaves a..g give
// ((ab)(cd))((ef)g) and 5 give ((ab)(cd))e.
#pragma once

#include "pwork.h"

#include "../delegates/delegate.h"

#include <memory>
#include <vector>

class PVectorPrim : public PWork {
public:
    PVectorPrim(SimStruct* S, PBlockPortInfo& blkParam, std::unique_ptr<ComplexDelegate> op);
    ~PVectorPrim() override;

    // Intermediates and state the delegates refer to.
    void addResource(std::unique_ptr<DelegateResource> resource) { mResources.push_back(std::move(resource)); }
    void setExtraResource(std::unique_ptr<DelegateResource> resource) { mExtra = std::move(resource); }
    int elementCount() const { return mElementCount; }

protected:
    std::unique_ptr<ComplexDelegate> mOp;
    int mElementCount;
    std::vector<std::unique_ptr<DelegateResource>> mResources;
    std::unique_ptr<DelegateResource> mExtra;
};

class PVectorMap : public PVectorPrim {
public:
    using PVectorPrim::PVectorPrim;
    int executeStep(const StepParam& p) override;
};

// The vector works over a reducing delegate.
class PVectorReducing : public PVectorPrim {
public:
    PVectorReducing(SimStruct* S, PBlockPortInfo& blkParam, std::unique_ptr<CxDReduce> op);

protected:
    CxDReduce* mReduce;
};

class PVectorMap2Input : public PVectorReducing {
public:
    using PVectorReducing::PVectorReducing;
    int executeStep(const StepParam& p) override;
};

class PVectorMapInputsReduce : public PVectorReducing {
public:
    using PVectorReducing::PVectorReducing;
    int executeStep(const StepParam& p) override;
};

class PVectorMapInputReduce : public PVectorReducing {
public:
    using PVectorReducing::PVectorReducing;
    int executeStep(const StepParam& p) override;
};

class PVectorReduce : public PVectorReducing {
public:
    using PVectorReducing::PVectorReducing;
    int executeStep(const StepParam& p) override;
};

class PVectorUnroll : public PVectorPrim {
public:
    using PVectorPrim::PVectorPrim;
    int executeStep(const StepParam& p) override;
};

class PVectorMapNonComb : public PVectorPrim {
public:
    using PVectorPrim::PVectorPrim;
    bool acceptStep(const StepParam& p) override;
    int executeStep(const StepParam& p) override;
    bool hasUpdate() const override { return true; }
    void updateStep(const StepParam& p) override;
};

// The leaf loader of a tree reduction over a stack delegate.
class TreeReducer {
public:
    explicit TreeReducer(CxDStack& op) : mOp(op) {}
    virtual ~TreeReducer() = default;
    TreeReducer(const TreeReducer&) = delete;
    TreeReducer& operator=(const TreeReducer&) = delete;

    // Every pass of the delegate over `leaves` leaves, committing after
    // each when asked.
    void reduce(unsigned leaves, bool commitEachPass);

protected:
    // Pushes leaf number `leaf`.
    virtual void load(unsigned leaf) = 0;

    CxDStack& mOp;

private:
    void pass(unsigned leaves);

    std::vector<int> mLevels;
};

// Leaves: the elements of input 0.
class TreeReduceVector : public TreeReducer {
public:
    using TreeReducer::TreeReducer;

protected:
    void load(unsigned leaf) override { mOp.pushOperand(0, leaf); }
};

// Leaves: the inputs, at the current element.
class TreeReduceInput : public TreeReducer {
public:
    using TreeReducer::TreeReducer;
    void setElement(unsigned e) { mElement = e; }

protected:
    void load(unsigned leaf) override { mOp.pushOperand(leaf, mElement); }

private:
    unsigned mElement = 0;
};

class PVectorMapInputTree : public PVectorPrim {
public:
    PVectorMapInputTree(SimStruct* S, PBlockPortInfo& blkParam, std::unique_ptr<CxDStack> op);
    ~PVectorMapInputTree() override;
    int executeStep(const StepParam& p) override;

private:
    CxDStack* mStack;
    TreeReduceInput mReducer;
};

class PVectorTreeReduce : public PVectorPrim {
public:
    PVectorTreeReduce(SimStruct* S, PBlockPortInfo& blkParam, std::unique_ptr<CxDStack> op);
    ~PVectorTreeReduce() override;
    int executeStep(const StepParam& p) override;

private:
    TreeReduceVector mReducer;
};

// Two-stage reduction: each map delegate combines inputs 0 and 1 element by
// element into intermediates, each reduce delegate folds them as a tree, and
// the final delegate (when there is one) combines elements 0 and 1 of its
// input, the reductions' intermediate. The element count is the larger
// vecWidth of inputs 0 and 1.
class PVectorReduce2InputReduce : public PVectorPrim {
public:
    PVectorReduce2InputReduce(SimStruct* S, PBlockPortInfo& blkParam, std::vector<std::unique_ptr<CxDReduce>> maps,
                              std::vector<std::unique_ptr<CxDStack>> reduces, std::unique_ptr<CxDReduce> final);
    ~PVectorReduce2InputReduce() override;
    int executeStep(const StepParam& p) override;

private:
    std::vector<std::unique_ptr<CxDReduce>> mMaps;
    std::vector<std::unique_ptr<CxDStack>> mReduces;
    CxDReduce* mFinal;
};

// Primitive types 114 and 115: flag output 0 is 0 or 1, data inputs 1 ..
// pass to outputs 1 .. unchanged.
class PStallBoundary : public PWork {
public:
    PStallBoundary(SimStruct* S, PBlockPortInfo& blkParam);
    int executeStep(const StepParam& p) override;

private:
    int mDataPorts;
};

std::unique_ptr<PWork> createStallBoundaryWork(SimStruct* S, PBlockPortInfo& blkParam);
