// The definitions of the delegate kinds, for the units that instantiate
// them (see kinds.h).
#pragma once

#include "kinds.h"

#include <algorithm>
#include <type_traits>

namespace delegate_detail {

// The first output data port of a description: where a fused pair's
// result goes.
unsigned firstDataOutput(const POperatorInfo& d);

// Of input 0's and output 0's formats the one of more fraction bits (a
// partial value's exponent is unbounded); output 0's unless T is of
// variable precision, the only kind whose ports may differ.
template <class T>
const simulation::VarType* widerFormat(const POperatorInfo& d) {
    // Only variable-precision types can be cast to VarFloatType, so the casts sit in a branch that
    // is discarded for the other kinds of T. The cast itself is unchecked: the description's ports
    // must really hold VarFloatType when T is VarFloatRef.
    if constexpr (std::is_same<T, simulation::VarFloatRef>::value) {
        const auto* in = static_cast<const simulation::VarFloatType*>(d.vtIn(0));
        const auto* out = static_cast<const simulation::VarFloatType*>(d.vtOut(0));
        // With 52 fraction bits at the input and 23 at the output the input's format is returned;
        // with 23 and 52, or with equal widths, the output's. Input 1 is not consulted.
        if (in->getWF() > out->getWF()) return in;
    }
    return d.vtOut(0);
}

// One counter per port number the lists name.
unsigned portSlots(const std::vector<unsigned>& ctrl, const std::vector<simulation::OperatorInfo::DataPort>& data);

}  // namespace delegate_detail

// ------------------------------------------------------------ one operand

template <class F, class O, class I>
CxDOneOperand<F, O, I>::CxDOneOperand(POperatorInfo& d, bool imag)
    : mF(d), mOperand(d.vtIn(0)), mResult(d.vtOut(0)), mImag(imag) {}

template <class F, class O, class I>
void CxDOneOperand<F, O, I>::commit() {
    mResult.write();
}

// Computes into the bound result only; storing is left to commit, so a caller has to pair the two.
// The binds take neither work nor step, so io.begin has to hand those over first.
template <class F, class O, class I>
void CxDUnary<F, O, I>::apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) {
    // The explicit this-> is required here and in the other derived kinds: the base class depends
    // on the template parameters, so its members are not found by plain name lookup.
    this->io.begin(work, step);
    this->io.bindInput(this->mOperand, 0, e, this->mImag, this->realIfNoImag);
    this->io.bindOutput(this->mResult, o, e, this->mImag);
    delegate_detail::setElement(this->mF, e);
    this->mF.apply1Op(this->mResult, this->mOperand);
}

// ------------------------------------------------------------ CxDUnaryReIm

template <class F, class T>
CxDUnaryReIm<F, T>::CxDUnaryReIm(POperatorInfo& d)
    : mF(d), mOperandRe(d.vtOut(0)), mOperandIm(d.vtOut(0)), mResultRe(d.vtOut(0)), mResultIm(d.vtOut(0)) {}

// All four references are bound before the functor runs, since each result part may depend on both
// operand parts. The flag false selects the real part and true the imaginary one, whatever order F
// uses them in.
template <class F, class T>
void CxDUnaryReIm<F, T>::apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) {
    io.begin(work, step);
    io.bindInput(mOperandRe, 0, e, false, false);
    io.bindInput(mOperandIm, 0, e, true, false);
    io.bindOutput(mResultRe, o, e, false);
    io.bindOutput(mResultIm, o, e, true);
    delegate_detail::setElement(mF, e);
    mF.applyReIm(mResultRe, mResultIm, mOperandRe, mOperandIm);
}

template <class F, class T>
void CxDUnaryReIm<F, T>::commit() {
    mResultRe.write();
    mResultIm.write();
}

// ------------------------------------------------------------ CxDFusedUnaryPair

template <class F1, class F2, class O, class I>
CxDFusedUnaryPair<F1, F2, O, I>::CxDFusedUnaryPair(POperatorInfo& first, POperatorInfo& second, bool imag)
    : mF1(first),
      mF2(second),
      mOperand(first.vtIn(0)),
      mFirst(first.vtOut(0)),
      mSecond(second.vtOut(0)),
      mImag(imag),
      mFirstOffset(delegate_detail::firstDataOutput(first)),
      mSecondOffset(delegate_detail::firstDataOutput(second)) {}

// One bound operand serves both functors, and its type comes from the first description alone, so
// the second must accept the same input type. Each result port is o plus that description's
// offset: with offsets 0 and 1, o = 2 gives ports 2 and 3. Neither functor is told the element
// number.
template <class F1, class F2, class O, class I>
void CxDFusedUnaryPair<F1, F2, O, I>::apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) {
    io.begin(work, step);
    io.bindInput(mOperand, 0, e, mImag, realIfNoImag);
    io.bindOutput(mFirst, o + mFirstOffset, e, mImag);
    io.bindOutput(mSecond, o + mSecondOffset, e, mImag);
    mF1.apply1Op(mFirst, mOperand);
    mF2.apply1Op(mSecond, mOperand);
}

template <class F1, class F2, class O, class I>
void CxDFusedUnaryPair<F1, F2, O, I>::commit() {
    mFirst.write();
    mSecond.write();
}

// ------------------------------------------------------------ CxDBinary

template <class F, class O, class I>
CxDBinary<F, O, I>::CxDBinary(POperatorInfo& d, bool imag)
    : mF(d), mA(d.vtIn(0)), mB(d.vtIn(1)), mResult(d.vtOut(0)), mImag(imag) {}

// The caller must have called io.begin already. Passing the first input as a parameter lets the
// control form reuse this code: it passes 1, because its input 0 holds the control value, and the
// operands are then inputs 1 and 2.
template <class F, class O, class I>
void CxDBinary<F, O, I>::applyFrom(unsigned first, unsigned e, unsigned o) {
    io.bindInput(mA, first, e, mImag, false);
    io.bindInput(mB, first + 1, e, mImag, false);
    io.bindOutput(mResult, o, e, mImag);
    mF.apply2Op(mResult, mA, mB);
}

template <class F, class O, class I>
void CxDBinary<F, O, I>::apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) {
    io.begin(work, step);
    applyFrom(0, e, o);
}

template <class F, class O, class I>
void CxDBinary<F, O, I>::commit() {
    mResult.write();
}

template <class F, class O, class I>
void CxDCtrlBinary<F, O, I>::apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) {
    this->io.begin(work, step);
    // The record has to be filled before applyFrom, because apply2Op receives only the result and
    // the two operands and can see the control value in no other way.
    this->io.readCtrlInputs(delegate_detail::controlRecord(this->mF), e, this->mImag);
    this->applyFrom(1, e, o);
}

// ------------------------------------------------------------ CxDCtrlUnary

template <class F, class O, class I>
void CxDCtrlUnary<F, O, I>::apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) {
    this->io.begin(work, step);
    this->io.readCtrlInputs(delegate_detail::controlRecord(this->mF), e, this->mImag);
    // The last argument is a fixed false where CxDUnary passes realIfNoImag, so setting that flag
    // on this kind does not change how its operand is bound.
    this->io.bindInput(this->mOperand, 0, e, this->mImag, false);
    this->io.bindOutput(this->mResult, o, e, this->mImag);
    delegate_detail::setElement(this->mF, e);
    this->mF.apply1Op(this->mResult, this->mOperand);
}

// ------------------------------------------------------------ CxDSource

template <class F, class T>
CxDSource<F, T>::CxDSource(POperatorInfo& d, bool imag) : mF(d), mResult(d.vtOut(0)), mImag(imag) {}

// Expects io.begin to have run. It is kept apart from apply so that the control form can read its
// record between the two steps, before the functor produces the value.
template <class F, class T>
void CxDSource<F, T>::produce(unsigned e, unsigned o) {
    io.bindOutput(mResult, o, e, mImag);
    delegate_detail::setElement(mF, e);
    mF.applyOp(mResult);
}

template <class F, class T>
void CxDSource<F, T>::apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) {
    io.begin(work, step);
    produce(e, o);
}

template <class F, class T>
void CxDSource<F, T>::commit() {
    mResult.write();
}

template <class F, class T>
void CxDCtrlSource<F, T>::apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) {
    this->io.begin(work, step);
    this->io.readCtrlInputs(delegate_detail::controlRecord(this->mF), e, this->mImag);
    this->produce(e, o);
}

// ------------------------------------------------------------ CxDSelUnary

template <class F, class O, class I>
void CxDSelUnary<F, O, I>::apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) {
    this->io.begin(work, step);
    this->io.readCtrlInputs(delegate_detail::controlRecord(this->mF), e, this->mImag);
    // The selection depends on the record, so it can be asked for only after readCtrlInputs. It is
    // used as an input port number without any shift, so F has to count the control ports in it.
    const int k = this->mF.dataSelect();
    // When k is negative the bind is skipped and mOperand stays as the previous call left it. The
    // functor still runs and still has to set the result, so it must not use the operand in that
    // case.
    if (k >= 0) this->io.bindInput(this->mOperand, static_cast<unsigned>(k), e, this->mImag, false);
    this->io.bindOutput(this->mResult, o, e, this->mImag);
    this->mF.apply1Op(this->mResult, this->mOperand);
}

// ------------------------------------------------------------ CxDGeneralScalar

template <class F, class O, class I>
CxDGeneralScalar<F, O, I>::CxDGeneralScalar(POperatorInfo& d, bool imag)
    : mF(d), mImag(imag), mOut(d.m_ctrlOut, d.m_dataOut), mIn(d.m_ctrlIn, d.m_dataIn) {}

template <class F, class O, class I>
void CxDGeneralScalar<F, O, I>::bindInputs(unsigned e) {
    // References and port numbers are parallel lists: entry k of one belongs to entry k of the
    // other. Control operands go through their own bind call because they are integers rather than
    // references of type I.
    for (std::size_t k = 0; k < mIn.m_ctrlRefs.size(); ++k)
        io.bindCtrlInput(*mIn.m_ctrlRefs[k], mIn.m_ctrlPorts[k], e, mImag);
    for (std::size_t k = 0; k < mIn.m_dataRefs.size(); ++k)
        io.bindInput(*mIn.m_dataRefs[k], mIn.m_dataPorts[k], e, mImag, false);
}

template <class F, class O, class I>
void CxDGeneralScalar<F, O, I>::bindOutputs(unsigned e) {
    for (std::size_t k = 0; k < mOut.m_ctrlRefs.size(); ++k)
        io.bindCtrlOutput(*mOut.m_ctrlRefs[k], mOut.m_ctrlPorts[k], e, mImag);
    for (std::size_t k = 0; k < mOut.m_dataRefs.size(); ++k)
        io.bindOutput(*mOut.m_dataRefs[k], mOut.m_dataPorts[k], e, mImag);
}

// Shared by the plain and the control form, both of which call io.begin first. Inputs, outputs and
// element number must all be in place before applyOp, which gets nothing but the two operand sets.
template <class F, class O, class I>
void CxDGeneralScalar<F, O, I>::run(unsigned e) {
    bindInputs(e);
    bindOutputs(e);
    delegate_detail::setElement(mF, e);
    mF.applyOp(mOut, mIn);
}

// The output argument is ignored: the ports come from the description's lists, so one call serves
// all of the operator's outputs at element e.
template <class F, class O, class I>
void CxDGeneralScalar<F, O, I>::apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned) {
    io.begin(work, step);
    run(e);
}

// Only data results need storing. Control outputs are bound in place, so the functor's assignment
// to them already reaches the port.
template <class F, class O, class I>
void CxDGeneralScalar<F, O, I>::commit() {
    for (const auto& r : mOut.m_dataRefs) r->write();
}

template <class F, class O, class I>
void CxDCtrlGeneralScalar<F, O, I>::apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned) {
    this->io.begin(work, step);
    this->io.readCtrlInputs(delegate_detail::controlRecord(this->mF), e, this->mImag);
    this->run(e);
}

// No input is bound here, so F may use only its state: the references in mIn still point wherever
// an earlier call left them. The functor's answer is passed on unchanged, and data results are
// still left for commit to store.
template <class F, class O, class I>
bool CxDGeneralNonComb<F, O, I>::feedOutput(PWork& work, const PWork::StepParam& step, unsigned e) {
    this->io.begin(work, step);
    simulation::POperands<O>& out = this->mOut;
    // A narrower control output repeats its elements.
    for (std::size_t k = 0; k < out.m_ctrlRefs.size(); ++k) {
        // The modulo keeps the index inside a control port narrower than the data: at width 1 each
        // element maps to 0, at width 2 element 5 maps to 1. The width must not be zero. For a
        // port whose complexity is not 2 the imaginary flag is dropped, so the imaginary delegate
        // binds the real part instead of a part the port lacks.
        const PPortInfo& port = work.outputs[out.m_ctrlPorts[k]];
        this->io.bindCtrlOutput(*out.m_ctrlRefs[k], out.m_ctrlPorts[k], e % static_cast<unsigned>(port.vecWidth),
                                this->mImag && port.complexity == 2);
    }
    for (std::size_t k = 0; k < out.m_dataRefs.size(); ++k)
        this->io.bindOutput(*out.m_dataRefs[k], out.m_dataPorts[k], e, this->mImag);
    delegate_detail::setElement(this->mF, e);
    return this->mF.feedOutput(out);
}

// The counterpart of feedOutput: it binds inputs and leaves the outputs alone, so F must not count
// on output references here. The element number is set again because other elements may have been
// handled since feedOutput ran for this one.
template <class F, class O, class I>
void CxDGeneralNonComb<F, O, I>::updateState(PWork& work, const PWork::StepParam& step, unsigned e) {
    this->io.begin(work, step);
    this->bindInputs(e);
    delegate_detail::setElement(this->mF, e);
    this->mF.updateState(this->mIn);
}

// ------------------------------------------------------------ CxDUnrolledScalar

template <class F, class O, class I>
CxDUnrolledScalar<F, O, I>::CxDUnrolledScalar(POperatorInfo& d, bool imag)
    : mF(d),
      mImag(imag),
      mOut(d.m_ctrlOut, d.m_dataOut),
      mIn(d.m_ctrlIn, d.m_dataIn),
      mInputCounters(delegate_detail::portSlots(d.m_ctrlIn, d.m_dataIn)),
      mOutputCounters(delegate_detail::portSlots(d.m_ctrlOut, d.m_dataOut)) {}

// Both the element and the output argument are ignored, since one call covers the block. Elements
// are dealt out in list order: if the data list names port 0 three times, those references get
// elements 0, 1 and 2. The order of the description's lists therefore decides which operand is
// which.
template <class F, class O, class I>
void CxDUnrolledScalar<F, O, I>::apply(PWork& work, const PWork::StepParam& step, unsigned, unsigned) {
    io.begin(work, step);
    // The counters persist between calls, so without this reset the second step would start past
    // the elements bound in the first.
    std::fill(mInputCounters.begin(), mInputCounters.end(), 0u);
    std::fill(mOutputCounters.begin(), mOutputCounters.end(), 0u);
    for (std::size_t k = 0; k < mIn.m_ctrlRefs.size(); ++k) {
        const unsigned port = mIn.m_ctrlPorts[k];
        // Control and data operands draw on the same counters, so a port named in both lists would
        // go on counting in the data loop from where this one stopped.
        io.bindCtrlInput(*mIn.m_ctrlRefs[k], port, mInputCounters[port]++, mImag);
    }
    for (std::size_t k = 0; k < mIn.m_dataRefs.size(); ++k) {
        const unsigned port = mIn.m_dataPorts[k];
        io.bindInput(*mIn.m_dataRefs[k], port, mInputCounters[port]++, mImag, false);
    }
    for (std::size_t k = 0; k < mOut.m_ctrlRefs.size(); ++k) {
        const unsigned port = mOut.m_ctrlPorts[k];
        io.bindCtrlOutput(*mOut.m_ctrlRefs[k], port, mOutputCounters[port]++, mImag);
    }
    for (std::size_t k = 0; k < mOut.m_dataRefs.size(); ++k) {
        const unsigned port = mOut.m_dataPorts[k];
        io.bindOutput(*mOut.m_dataRefs[k], port, mOutputCounters[port]++, mImag);
    }
    mF.applyOp(mOut, mIn);
}

template <class F, class O, class I>
void CxDUnrolledScalar<F, O, I>::commit() {
    for (const auto& r : mOut.m_dataRefs) r->write();
}

// ------------------------------------------------------------ CxDReduce2Op

template <class F, class T>
CxDReduce2Op<F, T>::CxDReduce2Op(POperatorInfo& d, bool imag, bool crossComponents)
    : mF(d),
      mFirst(d.vtIn(0)),
      mNext(d.vtIn(1)),
      mAccumulator(d.vtOut(0)),
      mCurrent(&mAccumulator),
      mImag(imag),
      mCrossComponents(crossComponents),
      mCount(0) {}

// Binds the accumulator only. The operands follow through reduceFirst or initReduce and then
// reduceNext, and commit ends the element. Binding first matters because initReduce writes the
// identity straight into the accumulator.
template <class F, class T>
void CxDReduce2Op<F, T>::apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) {
    io.begin(work, step);
    io.bindOutput(mAccumulator, o, e, mImag);
}

// The first operand is not copied: mCurrent points at it, so the first combination reads it
// directly. The count starts at 1 because this operand is already taken, and F sees 1 for the next
// item; after initReduce it sees 0.
template <class F, class T>
void CxDReduce2Op<F, T>::reduceFirst(unsigned i, unsigned e) {
    io.bindInput(mFirst, i, e, mImag, realIfNoImag);
    mCurrent = &mFirst;
    mCount = 1;
}

template <class F, class T>
void CxDReduce2Op<F, T>::initReduce() {
    mF.initReduce(mAccumulator);
    mCurrent = &mAccumulator;
    mCount = 0;
}

template <class F, class T>
void CxDReduce2Op<F, T>::reduceNext(unsigned i, unsigned e) {
    // The comparison flips the part only when the cross flag is set and an operand has been taken.
    // For the real delegate with the flag set, operand 0 is read with false and operand 1 with
    // true; the imaginary delegate does the reverse.
    io.bindInput(mNext, i, e, mImag != (mCrossComponents && mCount > 0), realIfNoImag);
    delegate_detail::setElement(mF, mCount);
    // From the second combination on, mCurrent is the accumulator itself, so result and left
    // operand are the same reference. F's apply2Op has to cope with that.
    mF.apply2Op(mAccumulator, *mCurrent, mNext);
    ++mCount;
    mCurrent = &mAccumulator;
}

template <class F, class T>
void CxDReduce2Op<F, T>::commit() {
    // The functor's final step works on the folded value, so it must run once, after the last
    // operand and before the value is stored.
    delegate_detail::postProcess(mF, mAccumulator);
    mAccumulator.write();
}

// Does for a whole row of elements what apply, the reduce calls and commit do for one, walking
// each wire instead of binding by index. It returns false before combining anything if a port
// cannot be walked, which leaves the element-by-element calls free to do the job.
template <class F, class T>
bool CxDReduce2Op<F, T>::foldElements(PWork& work, const PWork::StepParam& step, unsigned elements, unsigned inputs,
                                      bool fromFirst) {
    io.begin(work, step);
    // The operands of the step, as the calls element by element bind them:
    // reduceNext's item count is the input's number.
    constexpr unsigned kMostInputs = 8;
    WireRun in[kMostInputs], out;
    // The array of runs has a fixed size, so the input count is tested before any entry is filled;
    // nine inputs are refused.
    if (inputs > kMostInputs || !io.outputRun(0, elements, mImag, out)) return false;
    for (unsigned i = 0; i < inputs; ++i)
        if (!io.inputRun(i, elements, mImag != (mCrossComponents && i > 0), realIfNoImag, in[i])) return false;
    // The item count and the operand folded next as the last element
    // leaves them. The element loops work on copies of the members'
    // references, over the same storage, so that they and the walked wires
    // stay in registers.
    mCount = elements > 0 ? inputs : 0;
    mCurrent = &mAccumulator;
    T accumulator = mAccumulator, first = mFirst, next = mNext;
    if (fromFirst && inputs == 2) {
        // The usual binary operator: one combination per element.
        WireRun a = in[0], b = in[1];
        // Each bindNext call moves its run on by one element, so all three must be called exactly
        // once per pass, even where a value would not be needed. The index e only counts.
        for (unsigned e = 0; e < elements; ++e) {
            io.bindNextOutput(accumulator, out);
            io.bindNextInput(first, a);
            io.bindNextInput(next, b);
            // The number matches the separate calls: reduceFirst sets the count to 1, and the one
            // reduceNext that follows hands that to F.
            delegate_detail::setElement(mF, 1u);
            mF.apply2Op(accumulator, first, next);
            delegate_detail::postProcess(mF, accumulator);
            accumulator.write();
        }
        return true;
    }
    for (unsigned e = 0; e < elements; ++e) {
        io.bindNextOutput(accumulator, out);
        T* current = &accumulator;
        unsigned i = 0;
        // With three inputs, fromFirst takes input 0 as it is and combines inputs 1 and 2 with
        // item numbers 1 and 2. Otherwise the identity is the left operand and all three are
        // combined, numbered 0, 1 and 2.
        if (fromFirst) {
            io.bindNextInput(first, in[0]);
            current = &first;
            i = 1;
        } else {
            mF.initReduce(accumulator);
        }
        for (; i < inputs; ++i) {
            io.bindNextInput(next, in[i]);
            delegate_detail::setElement(mF, i);
            mF.apply2Op(accumulator, *current, next);
            // After the first combination the running value lives in the accumulator; leaving
            // current on the first operand would drop every earlier partial result but the last.
            current = &accumulator;
        }
        // The same two steps as commit, needed here because the accumulator reference moves to the
        // next element on the following pass.
        delegate_detail::postProcess(mF, accumulator);
        accumulator.write();
    }
    return true;
}

// ------------------------------------------------------------ CxD2InputsReIm

template <class F, class T>
CxD2InputsReIm<F, T>::CxD2InputsReIm(POperatorInfo& d)
    : mF(d),
      mFirstRe(d.vtIn(0)),
      mFirstIm(d.vtIn(0)),
      mNextRe(d.vtIn(1)),
      mNextIm(d.vtIn(1)),
      mAccumulatorRe(d.vtOut(0)),
      mAccumulatorIm(d.vtOut(0)),
      mCurrentRe(&mAccumulatorRe),
      mCurrentIm(&mAccumulatorIm) {}

template <class F, class T>
void CxD2InputsReIm<F, T>::apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) {
    io.begin(work, step);
    io.bindOutput(mAccumulatorRe, o, e, false);
    io.bindOutput(mAccumulatorIm, o, e, true);
}

template <class F, class T>
void CxD2InputsReIm<F, T>::reduceFirst(unsigned i, unsigned e) {
    io.bindInput(mFirstRe, i, e, false, false);
    io.bindInput(mFirstIm, i, e, true, false);
    mCurrentRe = &mFirstRe;
    mCurrentIm = &mFirstIm;
}

template <class F, class T>
void CxD2InputsReIm<F, T>::initReduce() {
    mF.initReduceReIm(mAccumulatorRe, mAccumulatorIm);
    mCurrentRe = &mAccumulatorRe;
    mCurrentIm = &mAccumulatorIm;
}

template <class F, class T>
void CxD2InputsReIm<F, T>::reduceNext(unsigned i, unsigned e) {
    io.bindInput(mNextRe, i, e, false, false);
    io.bindInput(mNextIm, i, e, true, false);
    // Once a combination has been done, the accumulator parts are both results and left operands,
    // so F must read both left parts before storing either. For a product (1 + 2i)(3 + 4i),
    // storing the real part -5 first would make the imaginary part -5*4 + 2*3 = -14 instead of 10.
    mF.apply2OpReIm(mAccumulatorRe, mAccumulatorIm, *mCurrentRe, *mCurrentIm, mNextRe, mNextIm);
    mCurrentRe = &mAccumulatorRe;
    mCurrentIm = &mAccumulatorIm;
}

template <class F, class T>
void CxD2InputsReIm<F, T>::commit() {
    mAccumulatorRe.write();
    mAccumulatorIm.write();
}

// ------------------------------------------------------------ CxDCtrl2Inputs

template <class F, class T>
CxDCtrl2Inputs<F, T>::CxDCtrl2Inputs(POperatorInfo& d, bool imag)
    : mF(d), mFirst(d.vtIn(0)), mNext(d.vtIn(1)), mAccumulator(d.vtOut(0)), mCurrent(&mAccumulator), mImag(imag) {}

template <class F, class T>
void CxDCtrl2Inputs<F, T>::apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) {
    io.begin(work, step);
    io.bindOutput(mAccumulator, o, e, mImag);
    // Read once per element, before any reduce call: both the identity that initReduce writes and
    // the operation in reduceNext may depend on the record.
    io.readCtrlInputs(delegate_detail::controlRecord(mF), e, mImag);
}

template <class F, class T>
void CxDCtrl2Inputs<F, T>::reduceFirst(unsigned i, unsigned e) {
    // Callers number the data operands from 0, while input 0 is the control port, so operand 0 is
    // input 1. reduceNext shifts in the same way, and the two must stay in step.
    io.bindInput(mFirst, i + 1, e, mImag, false);
    mCurrent = &mFirst;
}

template <class F, class T>
void CxDCtrl2Inputs<F, T>::initReduce() {
    mF.initReduce(mAccumulator);
    mCurrent = &mAccumulator;
}

template <class F, class T>
void CxDCtrl2Inputs<F, T>::reduceNext(unsigned i, unsigned e) {
    io.bindInput(mNext, i + 1, e, mImag, false);
    mF.apply2Op(mAccumulator, *mCurrent, mNext);
    mCurrent = &mAccumulator;
}

template <class F, class T>
void CxDCtrl2Inputs<F, T>::commit() {
    mAccumulator.write();
}

// ------------------------------------------------------------ CxDBinaryStack

template <class F, class T>
CxDBinaryStack<F, T>::CxDBinaryStack(POperatorInfo& d, bool imag)
    : mF(d),
      mA(d.vtIn(0)),
      mB(d.vtIn(1)),
      mAccumulator(d.vtOut(0)),
      mPartial(delegate_detail::widerFormat<T>(d)),
      mLeft(delegate_detail::widerFormat<T>(d)),
      mRight(delegate_detail::widerFormat<T>(d)),
      mImag(imag),
      mOneType(d.vtIn(0) == d.vtOut(0) && d.vtIn(1) == d.vtOut(0)) {}

template <class F, class T>
void CxDBinaryStack<F, T>::apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) {
    io.begin(work, step);
    io.bindOutput(mAccumulator, o, e, mImag);
}

// Every leaf is read through mA, and so with input 0's type, whichever input i names. mPartial is
// set from mA and not from the accumulator, which may already have rounded the value.
template <class F, class T>
void CxDBinaryStack<F, T>::pushOperand(unsigned i, unsigned e) {
    io.bindInput(mA, i, e, mImag, false);
    // The result holds the latest value too: a tree whose result an outer
    // operation reads in place is never committed.
    mAccumulator.setValue(mA);
    mPartial.setValue(mA);
    mPartial.push();
}

template <class F, class T>
void CxDBinaryStack<F, T>::combineTop() {
    // The operands pop into their own storage, never into an input word.
    mLeft.bindReset();
    mRight.bindReset();
    // The stack returns the latest value first, so the right operand is popped before the left.
    // After pushing 7 and then 2, right is 2 and left is 7; swapping the pops would reverse any F
    // that is not commutative.
    mRight.pop(false);
    mLeft.pop(false);
    mF.apply2Op(mAccumulator, mLeft, mRight);
    // Only here does a sum pass through the result's format; going back into the wider partial
    // loses nothing more.
    mPartial.setValue(mAccumulator);
    mPartial.push();
}

// Expects one value left for this tree: four operands make four pushes and three combinations,
// which leaves a single entry. Popping it also clears the stack for the next tree or pass.
template <class F, class T>
void CxDBinaryStack<F, T>::commit() {
    mPartial.pop(false);
    mAccumulator.setValue(mPartial);
    mAccumulator.write();
}

// The tree of two leaves pushes both (each read as input 0's type and
// copied to the result's), pops them and combines them: of one type, every
// copy is exact, and the combination is F of the operands as read.
// Flattened: the element loop takes the result's packing in as well, so the
// references and walked wires stay in registers rather than going out to a
// call of their own for each result.
template <class F, class T>
[[gnu::flatten]] bool CxDBinaryStack<F, T>::combinePairs(PWork& work, const PWork::StepParam& step, unsigned elements) {
    io.begin(work, step);
    WireRun a, b, out;
    // All conditions are tested before any element is computed, so false means no result was
    // produced. The operand types are compared by address in the constructor: two separate type
    // objects with equal contents do not count as one type.
    if (!mOneType || !io.outputRun(0, elements, mImag, out) || !io.inputRun(0, elements, mImag, false, a) ||
        !io.inputRun(1, elements, mImag, false, b))
        return false;
    // Copies of the members' references over the same storage, kept in
    // registers by the element loop: two elements at a time, the second on
    // the stack's references (of the one type as well), so that the
    // processor overlaps one element's reading and writing with the other's
    // arithmetic where one element's chain of calls leaves it waiting.
    T accumulator = mAccumulator, x = mA, y = mB;
    T accumulator2 = mPartial, x2 = mLeft, y2 = mRight;
    // Takes the next element from all three runs, which the two sets of references share. The
    // calls must therefore happen in element order, and each must advance every run once.
    const auto combine = [&](T& r, T& p, T& q) {
        io.bindNextOutput(r, out);
        io.bindNextInput(p, a);
        io.bindNextInput(q, b);
        mF.apply2Op(r, p, q);
    };
    unsigned e = 0;
    // Testing e + 1 rather than elements - 1 keeps the unsigned arithmetic from wrapping at zero
    // elements. With five elements the loop handles 0 and 1, then 2 and 3, and the single step
    // below handles 4.
    for (; e + 1 < elements; e += 2) {
        combine(accumulator, x, y);
        combine(accumulator2, x2, y2);
        accumulator.write();
        accumulator2.write();
    }
    if (e < elements) {
        combine(accumulator, x, y);
        accumulator.write();
    }
    return true;
}

// ------------------------------------------------------------ wrappers

template <class D>
void CxDComponentwise<D>::apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) {
    // The flag is set on the wrapper, but the leaves pass their own copy to the binds, so it has
    // to be handed down before each apply.
    mRe.realIfNoImag = realIfNoImag;
    mIm.realIfNoImag = realIfNoImag;
    mRe.apply(work, step, e, o);
    mIm.apply(work, step, e, o);
}

template <class D>
void CxDComponentwise<D>::commit() {
    mRe.commit();
    mIm.commit();
}

template <class R>
void CxDComponentwiseReduce<R>::apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) {
    mRe.realIfNoImag = realIfNoImag;
    mIm.realIfNoImag = realIfNoImag;
    mRe.apply(work, step, e, o);
    mIm.apply(work, step, e, o);
}

template <class R>
void CxDComponentwiseReduce<R>::commit() {
    mRe.commit();
    mIm.commit();
}

template <class R>
void CxDComponentwiseReduce<R>::reduceFirst(unsigned i, unsigned e) {
    mRe.reduceFirst(i, e);
    mIm.reduceFirst(i, e);
}

template <class R>
void CxDComponentwiseReduce<R>::initReduce() {
    mRe.initReduce();
    mIm.initReduce();
}

template <class R>
void CxDComponentwiseReduce<R>::reduceNext(unsigned i, unsigned e) {
    mRe.reduceNext(i, e);
    mIm.reduceNext(i, e);
}

// Both results are bound up front, because beginPass only switches the delegate that pushes,
// combinations and commit go to. Each pass needs its own commit, which reaches just the current
// part.
template <class S>
void CxDComponentwiseStack<S>::apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) {
    mRe.apply(work, step, e, o);
    mIm.apply(work, step, e, o);
}

template <class B, class M, class O>
CxDComponentMerge<B, M, O>::CxDComponentMerge(POperatorInfo& binary, POperatorInfo& merge)
    : mRe(binary, false),
      mIm(binary, true),
      mParts(binary.vtOut(0), 1, 1, 2),
      mMerge(merge),
      mRealResult(binary.vtOut(0)),
      mImagResult(binary.vtOut(0)),
      mMerged(merge.vtOut(0)) {
    // The inner delegates keep the address of this object's own member, so the object must stay
    // where it was constructed; a plain copy would still refer to the original's intermediate.
    mRe.io.outputIntermediate = &mParts;
    mIm.io.outputIntermediate = &mParts;
}

// The inner commits belong here and not in this class's commit: the merge reads the intermediate,
// which holds both parts only once they have been written. The merged value goes to the real part
// of output o.
template <class B, class M, class O>
void CxDComponentMerge<B, M, O>::apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) {
    io.begin(work, step);
    mRe.apply(work, step, e, o);
    mIm.apply(work, step, e, o);
    mRe.commit();
    mIm.commit();
    io.bindOutput(mMerged, o, e, false);
    mParts.bind(mRealResult, 0, 0, 0);
    mParts.bind(mImagResult, 0, 0, 1);
    mMerge.apply2Op(mMerged, mRealResult, mImagResult);
}

// Stores only the merged value, after the merge functor's final step; the inner delegates were
// already committed in apply.
template <class B, class M, class O>
void CxDComponentMerge<B, M, O>::commit() {
    delegate_detail::postProcess(mMerge, mMerged);
    mMerged.write();
}

template <class F, class O, class I>
void CxDGeneralNonCombElementwise<F, O, I>::apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) {
    mRe.apply(work, step, e, o);
    mIm.apply(work, step, e, o);
}

template <class F, class O, class I>
void CxDGeneralNonCombElementwise<F, O, I>::commit() {
    mRe.commit();
    mIm.commit();
}

template <class F, class O, class I>
bool CxDGeneralNonCombElementwise<F, O, I>::feedOutput(PWork& work, const PWork::StepParam& step, unsigned e) {
    // The results go into locals first so that both calls always run. Writing the two calls
    // directly into the || would skip the imaginary part whenever the real part returned true.
    const bool re = mRe.feedOutput(work, step, e);
    const bool im = mIm.feedOutput(work, step, e);
    return re || im;
}

// Each part advances a state of its own through its own functor, so both must be called exactly
// once per element and step to stay in step with each other.
template <class F, class O, class I>
void CxDGeneralNonCombElementwise<F, O, I>::updateState(PWork& work, const PWork::StepParam& step, unsigned e) {
    mRe.updateState(work, step, e);
    mIm.updateState(work, step, e);
}
