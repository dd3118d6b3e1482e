// The delegate kinds: class templates over the functor F and the reference
// types of outputs (O), inputs (I) or both (T), each one of
// simulation::FixedRef, SingleRef, DoubleRef and VarFloatRef.
//
// Leaf kinds bind their operands themselves; wrappers hold two inner
// delegates by value, the first for real parts (complex-part flag false),
// the second for imaginary parts (true). Operand types come from the
// description: input n from vtIn (n), output n from vtOut (n).
//
// This header declares the kinds; their definitions are in kinds_impl.h,
// which only the units that instantiate them explicitly include (the
// instance lists say which classes exist).
#pragma once

#include "delegate.h"

#include <vector>

// A componentwise wrapper whose two parts are built from descriptions of
// their own (the imaginary part's constant values, state offset, ...).
struct PartDescriptions {
    POperatorInfo& re;
    POperatorInfo& im;
};

// ------------------------------------------------------------ leaf kinds

// The fields of the one-operand kinds: the functor, the operand (input
// type 0), the result (output type 0) and the part they work on; commit
// stores the result.
template <class F, class O, class I>
class CxDOneOperand : public ComplexDelegate {
public:
    explicit CxDOneOperand(POperatorInfo& d, bool imag);
    void commit() override;
    F& functor() { return mF; }

    DelegateIO<O, I> io;

protected:
    F mF;
    I mOperand;
    O mResult;
    bool mImag;
};

// result = F (operand); the operand reads input 0 with both flags.
template <class F, class O, class I>
class CxDUnary : public CxDOneOperand<F, O, I> {
public:
    explicit CxDUnary(POperatorInfo& d, bool imag = false) : CxDOneOperand<F, O, I>(d, imag) {}
    void apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) override;
};

// A complex function of a complex operand; a real input has imaginary part 0.
template <class F, class T>
class CxDUnaryReIm : public ComplexDelegate {
public:
    explicit CxDUnaryReIm(POperatorInfo& d);
    void apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) override;
    void commit() override;

    DelegateIO<T, T> io;

private:
    F mF;
    T mOperandRe;
    T mOperandIm;
    T mResultRe;
    T mResultIm;
};

// Two functors of one operand, each result into the output that its
// description's first output data port names.
template <class F1, class F2, class O, class I>
class CxDFusedUnaryPair : public ComplexDelegate {
public:
    CxDFusedUnaryPair(POperatorInfo& first, POperatorInfo& second, bool imag = false);
    void apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) override;
    void commit() override;

    DelegateIO<O, I> io;

private:
    F1 mF1;
    F2 mF2;
    I mOperand;
    O mFirst;
    O mSecond;
    bool mImag;
    unsigned mFirstOffset;
    unsigned mSecondOffset;
};

// result = F (input 0, input 1).
template <class F, class O, class I>
class CxDBinary : public ComplexDelegate {
public:
    explicit CxDBinary(POperatorInfo& d, bool imag = false);
    void apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) override;
    void commit() override;

    DelegateIO<O, I> io;

protected:
    // The operands from inputs `first` and `first` + 1.
    void applyFrom(unsigned first, unsigned e, unsigned o);

    F mF;
    I mA;
    I mB;
    O mResult;
    bool mImag;
};

// Control input 0 read into F's record, then F (input 1, input 2).
template <class F, class O, class I>
class CxDCtrlBinary : public CxDBinary<F, O, I> {
public:
    explicit CxDCtrlBinary(POperatorInfo& d, bool imag = false) : CxDBinary<F, O, I>(d, imag) {}
    void apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) override;
};

// result = F (input 0) after F's control record is read.
template <class F, class O, class I>
class CxDCtrlUnary : public CxDOneOperand<F, O, I> {
public:
    explicit CxDCtrlUnary(POperatorInfo& d, bool imag = false) : CxDOneOperand<F, O, I>(d, imag) {}
    void apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) override;
};

// result = F at the element, from no input.
template <class F, class T>
class CxDSource : public ComplexDelegate {
public:
    explicit CxDSource(POperatorInfo& d, bool imag = false);
    void apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) override;
    void commit() override;

    DelegateIO<T, T> io;

protected:
    void produce(unsigned e, unsigned o);

    F mF;
    T mResult;
    bool mImag;
};

// A source that reads its control inputs first.
template <class F, class T>
class CxDCtrlSource : public CxDSource<F, T> {
public:
    explicit CxDCtrlSource(POperatorInfo& d, bool imag = false) : CxDSource<F, T>(d, imag) {}
    void apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) override;
};

// result = F (the data input that F selects from its control values); a
// negative selection reads none.
template <class F, class O, class I>
class CxDSelUnary : public CxDOneOperand<F, O, I> {
public:
    explicit CxDSelUnary(POperatorInfo& d, bool imag = false) : CxDOneOperand<F, O, I>(d, imag) {}
    void apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) override;
};

// F's applyOp on operand sets built from the description's port lists: the
// control operands are integers bound in place, the data operands of O and
// I. F's element number is set to the element before each call.
template <class F, class O, class I>
class CxDGeneralScalar : public ComplexDelegate {
public:
    explicit CxDGeneralScalar(POperatorInfo& d, bool imag = false);
    void apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) override;
    void commit() override;

    DelegateIO<O, I> io;

protected:
    void bindInputs(unsigned e);
    void bindOutputs(unsigned e);
    void run(unsigned e);

    F mF;
    bool mImag;
    simulation::POperands<O> mOut;
    simulation::POperands<I> mIn;
};

// The general form whose functor reads a control record as well.
template <class F, class O, class I>
class CxDCtrlGeneralScalar : public CxDGeneralScalar<F, O, I> {
public:
    explicit CxDCtrlGeneralScalar(POperatorInfo& d, bool imag = false) : CxDGeneralScalar<F, O, I>(d, imag) {}
    void apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) override;
};

// The general form of an operator whose outputs come from its state:
// feedOutput writes them without the inputs, updateState advances the
// state from the inputs.
template <class F, class O, class I>
class CxDGeneralNonComb : public CxDGeneralScalar<F, O, I> {
public:
    explicit CxDGeneralNonComb(POperatorInfo& d, bool imag = false) : CxDGeneralScalar<F, O, I>(d, imag) {}
    bool feedOutput(PWork& work, const PWork::StepParam& step, unsigned e) override;
    void updateState(PWork& work, const PWork::StepParam& step, unsigned e) override;
};

// One applyOp per step for the whole block: the n operands that name one
// port take its first n elements.
template <class F, class O, class I>
class CxDUnrolledScalar : public ComplexDelegate {
public:
    explicit CxDUnrolledScalar(POperatorInfo& d, bool imag = false);
    void apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) override;
    void commit() override;

    DelegateIO<O, I> io;

private:
    F mF;
    bool mImag;
    simulation::POperands<O> mOut;
    simulation::POperands<I> mIn;
    std::vector<unsigned> mInputCounters;
    std::vector<unsigned> mOutputCounters;
};

// Folds operands into the accumulator with F's apply2Op, from the first
// operand (reduceFirst) or from F's identity (initReduce). With the
// cross-components flag every operand after the first reads the other part.
// F's setElement receives the number of the item combined next.
template <class F, class T>
class CxDReduce2Op : public CxDReduce {
public:
    explicit CxDReduce2Op(POperatorInfo& d, bool imag = false, bool crossComponents = false);
    void apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) override;
    void commit() override;
    void reduceFirst(unsigned i, unsigned e) override;
    void initReduce() override;
    void reduceNext(unsigned i, unsigned e) override;
    bool foldElements(PWork& work, const PWork::StepParam& step, unsigned elements, unsigned inputs,
                      bool fromFirst) override;

    DelegateIO<T, T> io;

private:
    F mF;
    T mFirst;
    T mNext;
    T mAccumulator;
    T* mCurrent;
    bool mImag;
    bool mCrossComponents;
    unsigned mCount;
};

// A reduction over complex values, both parts at once.
template <class F, class T>
class CxD2InputsReIm : public CxDReduce {
public:
    explicit CxD2InputsReIm(POperatorInfo& d);
    void apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) override;
    void commit() override;
    void reduceFirst(unsigned i, unsigned e) override;
    void initReduce() override;
    void reduceNext(unsigned i, unsigned e) override;

    DelegateIO<T, T> io;

private:
    F mF;
    T mFirstRe;
    T mFirstIm;
    T mNextRe;
    T mNextIm;
    T mAccumulatorRe;
    T mAccumulatorIm;
    T* mCurrentRe;
    T* mCurrentIm;
};

// A reduction whose operation F chooses from control input 0; data operand
// i is input i + 1.
template <class F, class T>
class CxDCtrl2Inputs : public CxDReduce {
public:
    explicit CxDCtrl2Inputs(POperatorInfo& d, bool imag = false);
    void apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) override;
    void commit() override;
    void reduceFirst(unsigned i, unsigned e) override;
    void initReduce() override;
    void reduceNext(unsigned i, unsigned e) override;

    DelegateIO<T, T> io;

private:
    F mF;
    T mFirst;
    T mNext;
    T mAccumulator;
    T* mCurrent;
    bool mImag;
};

// A tree reduction on the engine's value stack of T: operands are pushed,
// the two top values combined by F, the final value popped by commit.
template <class F, class T>
class CxDBinaryStack : public CxDStack {
public:
    explicit CxDBinaryStack(POperatorInfo& d, bool imag = false);
    void apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) override;
    void commit() override;
    unsigned passCount(unsigned, bool) override { return 1; }
    void pushOperand(unsigned i, unsigned e) override;
    void combineTop() override;
    bool combinePairs(PWork& work, const PWork::StepParam& step, unsigned elements) override;

    DelegateIO<T, T> io;

private:
    F mF;
    T mA;
    T mB;
    T mAccumulator;
    // The stack holds the operands and partial sums in the wider of the
    // inputs' and the result's formats: an input wider than the result (a
    // double summed into single) enters exact, and each sum is rounded into
    // the result's format once.
    T mPartial;
    T mLeft;
    T mRight;
    bool mImag;
    // Operands and result of one type: a value moves through the stack
    // unchanged.
    bool mOneType;
};

// ------------------------------------------------------------ wrappers

// The real part by one delegate, the imaginary part by another.
template <class D>
class CxDComponentwise : public ComplexDelegate {
public:
    template <class... A>
    explicit CxDComponentwise(A&&... args) : mRe(args..., false), mIm(args..., true) {}
    explicit CxDComponentwise(PartDescriptions parts) : mRe(parts.re, false), mIm(parts.im, true) {}
    void apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) override;
    void commit() override;
    D& re() { return mRe; }
    D& im() { return mIm; }

private:
    D mRe;
    D mIm;
};

template <class R>
class CxDComponentwiseReduce : public CxDReduce {
public:
    template <class... A>
    explicit CxDComponentwiseReduce(A&&... args) : mRe(args..., false), mIm(args..., true) {}
    void apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) override;
    void commit() override;
    void reduceFirst(unsigned i, unsigned e) override;
    void initReduce() override;
    void reduceNext(unsigned i, unsigned e) override;
    R& re() { return mRe; }
    R& im() { return mIm; }

private:
    R mRe;
    R mIm;
};

// Two passes of one tree: the real parts, then the imaginary parts.
template <class S>
class CxDComponentwiseStack : public CxDStack {
public:
    template <class... A>
    explicit CxDComponentwiseStack(A&&... args) : mRe(args..., false), mIm(args..., true), mCurrent(&mRe) {}
    void apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) override;
    void commit() override { mCurrent->commit(); }
    unsigned passCount(unsigned, bool) override { return 2; }
    void beginPass(unsigned pass) override { mCurrent = pass == 0 ? &mRe : &mIm; }
    void pushOperand(unsigned i, unsigned e) override { mCurrent->pushOperand(i, e); }
    void combineTop() override { mCurrent->combineTop(); }

private:
    S mRe;
    S mIm;
    S* mCurrent;
};

// Both parts through the binary delegate B into an intermediate, then one
// result from the two by the merge functor M (and M's final step at commit).
template <class B, class M, class O>
class CxDComponentMerge : public ComplexDelegate {
public:
    CxDComponentMerge(POperatorInfo& binary, POperatorInfo& merge);
    void apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) override;
    void commit() override;

    DelegateIO<O, O> io;

private:
    B mRe;
    B mIm;
    DelegateIntermediate<O> mParts;
    M mMerge;
    O mRealResult;
    O mImagResult;
    O mMerged;
};

template <class F, class O, class I>
class CxDGeneralNonCombElementwise : public ComplexDelegate {
public:
    explicit CxDGeneralNonCombElementwise(POperatorInfo& d) : mRe(d, false), mIm(d, true) {}
    explicit CxDGeneralNonCombElementwise(PartDescriptions parts) : mRe(parts.re, false), mIm(parts.im, true) {}
    void apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) override;
    void commit() override;
    // Both parts, always.
    bool feedOutput(PWork& work, const PWork::StepParam& step, unsigned e) override;
    void updateState(PWork& work, const PWork::StepParam& step, unsigned e) override;

private:
    CxDGeneralNonComb<F, O, I> mRe;
    CxDGeneralNonComb<F, O, I> mIm;
};

// ------------------------------------------------------------ named forms

template <class F, class O, class I>
using CxDUnaryElementwise = CxDComponentwise<CxDUnary<F, O, I>>;
template <class F, class O, class I>
using CxDGeneralElementwise = CxDComponentwise<CxDGeneralScalar<F, O, I>>;
template <class F, class O, class I>
using CxDCtrlGeneralElementwise = CxDComponentwise<CxDCtrlGeneralScalar<F, O, I>>;
template <class F, class O, class I>
using CxDSelUnaryElementwise = CxDComponentwise<CxDSelUnary<F, O, I>>;
template <class F, class T>
using CxDSourceElementwise = CxDComponentwise<CxDSource<F, T>>;
template <class F, class T>
using CxDCtrlSourceElementwise = CxDComponentwise<CxDCtrlSource<F, T>>;
template <class F, class T>
using CxD2InputsElementwise = CxDComponentwiseReduce<CxDReduce2Op<F, T>>;
template <class F, class T>
using CxDCtrl2InputsElementwise = CxDComponentwiseReduce<CxDCtrl2Inputs<F, T>>;
template <class F, class T>
using CxDElementwiseBinaryStack = CxDComponentwiseStack<CxDBinaryStack<F, T>>;
template <class F, class M, class O, class I>
using CxDBinaryCompMerge = CxDComponentMerge<CxDBinary<F, O, I>, M, O>;
