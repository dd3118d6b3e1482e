// The general-scalar functors: add with synchronous load, the accumulators
// (with exponent flags, in single precision, and the single multiply-
// accumulate), the fused add and subtract, the saturation between two
// bounds and the float classifier, with the state the accumulators keep
// between steps.
//
// Each functor's applyOp takes the output and the input operand sets its
// delegate has bound for one element; control values come from the
// functor's own control record, which the delegate fills first. The
// accumulators keep one value per signal component in an
// OperationFloatAccState: row f + e for element e, f being the first state
// row of the description (the real parts of a complex signal use rows 0 to
// w - 1, the imaginary parts rows w to 2w - 1). The state belongs to the
// work and outlives the delegates.
#pragma once

#include <simulation/amath_dataimpl.h>
#include <simulation/execution_ops.h>

#include "minmax.h"

#include <cmath>
#include <memory>
#include <type_traits>

// State of flag bytes only, all clear; a derived state gives the value type.
class OperationFlagsState : public simulation::OperationState {
public:
    explicit OperationFlagsState(unsigned flagBytes) : mFlags(std::make_unique<bool[]>(flagBytes)) {}
    bool* getBoolVectorRef() override { return mFlags.get(); }

private:
    std::unique_ptr<bool[]> mFlags;
};

// rows x 1 values of one type, all zero, and the flag bytes. Only the vector
// reference of T's own kind can be pointed at the values.
template <class T>
class OperationFloatAccState : public OperationFlagsState {
public:
    OperationFloatAccState(const simulation::VarType* type, unsigned rows, unsigned flagBytes)
        : OperationFlagsState(flagBytes), mType(type), mValues(type, rows, 1) {}
    const simulation::VarType* getVType() override { return mType; }
    using OperationFlagsState::copyVectorRefTo;
    void copyVectorRefTo(typename T::VectorRef* ref) override { ref->setReference(&mValues); }

private:
    const simulation::VarType* mType;
    typename T::Array2D mValues;
};

// a + b, or the load value (input 3) while control input 2 is non-zero.
template <class T>
class PAddSload : public simulation::PCtrlOp<T> {
public:
    PAddSload() { this->controlPort(2); }
    explicit PAddSload(simulation::OperatorInfo&) { this->controlPort(2); }
    void applyOp(simulation::POperands<T>& outputs, simulation::POperands<T>& inputs) {
        T& out = *outputs.m_dataRefs[0];
        if (this->m_values[0] != 0)
            out.setValue(*inputs.m_dataRefs[2]);
        else
            out.setAdd(*inputs.m_dataRefs[0], *inputs.m_dataRefs[1]);
    }
};

// What the accumulators share: the running value of the current element,
// bound in place onto its state row, and one control input.
template <class T>
class PAccumulatorBase : public simulation::PStateOp<T>, public simulation::ControlSignals {
public:
    PAccumulatorBase(simulation::OperatorInfo& d, unsigned controlInput)
        : simulation::PStateOp<T>(d.m_state, d.m_stateOffset) {
        controlPort(controlInput);
    }
    simulation::ControlSignals* controlVector() { return this; }

protected:
    int row() const { return this->m_baseIndex + this->m_element; }
    bool control() const { return m_values[0] != 0; }
    T& accumulator() {
        this->bindState(this->m_workRef, this->m_element);
        return this->m_workRef;
    }
};

// acc := x on a load (control input 1), else x + acc; the sum on output 0
// and on control outputs 1 to 3 the sticky flags input overflow (the
// exponent of x above bound 2), input underflow (below bound 0; zeros and
// NaN count as below) and accumulator overflow (the sum's exponent above
// bound 1, not updated while input overflow is set). A load clears the
// flags; bounds 0, 1, 2 are integers 0, 1, 2 of the description.
template <class T>
class PAccumulator : public PAccumulatorBase<T> {
public:
    explicit PAccumulator(simulation::OperatorInfo& d)
        : PAccumulatorBase<T>(d, 1),
          mLowestInput(simulation::detail::param(d, 0)),
          mHighestSum(simulation::detail::param(d, 1)),
          mHighestInput(simulation::detail::param(d, 2)),
          mFlags(d.m_state ? d.m_state->getBoolVectorRef() : nullptr) {}
    void applyOp(simulation::POperands<T>& outputs, simulation::POperands<T>& inputs) {
        T& x = *inputs.m_dataRefs[0];
        T& acc = this->accumulator();
        bool* flags = mFlags + 3 * this->row();
        bool& inputOverflow = flags[0];
        bool& inputUnderflow = flags[1];
        bool& sumOverflow = flags[2];
        const int e = x.getILogB();
        if (this->control()) {
            sumOverflow = false;
            inputOverflow = e > mHighestInput;
            inputUnderflow = false;
            acc.setValue(x);
        } else {
            acc.setAdd(x, acc);
            inputOverflow = inputOverflow || e > mHighestInput;
            if (!inputOverflow) sumOverflow = sumOverflow || acc.getILogB() > mHighestSum;
        }
        inputUnderflow = inputUnderflow || e < mLowestInput;
        outputs.m_dataRefs[0]->setValue(acc);
        outputs.m_ctrlRefs[0]->setValue(inputOverflow ? 1 : 0);
        outputs.m_ctrlRefs[1]->setValue(inputUnderflow ? 1 : 0);
        outputs.m_ctrlRefs[2]->setValue(sumOverflow ? 1 : 0);
    }

private:
    int mLowestInput;
    int mHighestSum;
    int mHighestInput;
    bool* mFlags;
};

// Single: acc := x + acc while control input 0 is non-zero (a subnormal sum
// flushed to a zero of its sign while the engine flushes), else x
// unflushed; x is input 1. The running value is output 0.
class PFloatAcc : public PAccumulatorBase<simulation::SingleRef> {
public:
    explicit PFloatAcc(simulation::OperatorInfo& d) : PAccumulatorBase<simulation::SingleRef>(d, 0) {}
    void applyOp(simulation::POperands<simulation::SingleRef>& outputs,
                 simulation::POperands<simulation::SingleRef>& inputs) {
        simulation::SingleRef& x = *inputs.m_dataRefs[0];
        simulation::SingleRef& acc = accumulator();
        if (control()) {
            acc.setAdd(x, acc);
            acc.flushSubnormalsToZero();
        } else {
            acc.setValue(x);
        }
        outputs.m_dataRefs[0]->setValue(acc);
    }
};

// Single: out := b * a, flushed; while control input 0 is non-zero acc :=
// out + acc, flushed, and out := acc; else acc := out. a and b are inputs 1
// and 2.
class PFloatMultAcc : public PAccumulatorBase<simulation::SingleRef> {
public:
    explicit PFloatMultAcc(simulation::OperatorInfo& d) : PAccumulatorBase<simulation::SingleRef>(d, 0) {}
    void applyOp(simulation::POperands<simulation::SingleRef>& outputs,
                 simulation::POperands<simulation::SingleRef>& inputs) {
        simulation::SingleRef& out = *outputs.m_dataRefs[0];
        simulation::SingleRef& acc = accumulator();
        out.setMult(*inputs.m_dataRefs[1], *inputs.m_dataRefs[0]);
        out.flushSubnormalsToZero();
        if (control()) {
            acc.setAdd(out, acc);
            acc.flushSubnormalsToZero();
            out.setValue(acc);
        } else {
            acc.setValue(out);
        }
    }
};

// a + b on output 0, a - b on output 1.
template <class T>
class PAddSubFused : public simulation::PBaseOp<T> {
public:
    PAddSubFused() = default;
    explicit PAddSubFused(simulation::OperatorInfo&) {}
    void applyOp(simulation::POperands<T>& outputs, simulation::POperands<T>& inputs) {
        T& a = *inputs.m_dataRefs[0];
        T& b = *inputs.m_dataRefs[1];
        outputs.m_dataRefs[0]->setAdd(a, b);
        outputs.m_dataRefs[1]->setSub(a, b);
    }
};

// p clamped from above by q, then from below by s: the minimum of p and q,
// then the maximum of that and s, as the hardware composes its minimum and
// maximum units. So a NaN among the three is passed over, as by those
// units (IEEE 754 minNum and maxNum, C's fmin and fmax).
template <class T>
class PSaturate : public simulation::PBaseOp<T> {
public:
    PSaturate() = default;
    explicit PSaturate(simulation::OperatorInfo&) {}
    void applyOp(simulation::POperands<T>& outputs, simulation::POperands<T>& inputs) {
        T& out = *outputs.m_dataRefs[0];
        PMin<T>().apply2Op(out, *inputs.m_dataRefs[0], *inputs.m_dataRefs[1]);
        PMax<T>().apply2Op(out, out, *inputs.m_dataRefs[2]);
    }
};

// Outputs 0 to 3, each 1 or 0: x is a zero of either sign; x carries a
// negative sign (-0 included); x is an infinity; x is NaN. As the hardware
// classifier reads the fields, in every format: -0 reports zero and sign,
// and a NaN reports only NaN (the MPFR formats keep no sign of a NaN, so no
// format reports one).
template <class T>
class PFloatClassifier : public simulation::PBaseOp<simulation::FixedRef> {
public:
    PFloatClassifier() = default;
    explicit PFloatClassifier(simulation::OperatorInfo&) {}
    void applyOp(simulation::POperands<simulation::FixedRef>& outputs, simulation::POperands<T>& inputs) {
        const T& x = *inputs.m_dataRefs[0];
        const bool nan = x.isNaN();
        outputs.m_dataRefs[0]->setValue(!nan && x.isZero() ? 1 : 0);
        outputs.m_dataRefs[1]->setValue(!nan && signBitOf(x) ? 1 : 0);
        outputs.m_dataRefs[2]->setValue(x.isInf() ? 1 : 0);
        outputs.m_dataRefs[3]->setValue(nan ? 1 : 0);
    }
};
