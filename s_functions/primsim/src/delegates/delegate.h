// Delegates: the operator objects a vector work drives over the elements of
// a block's signals.
//
// A delegate computes one output element (one part of a complex one) per
// apply: it binds engine references to the words of the work's input and
// output wires, or to elements of intermediate arrays that other delegates
// fill, applies its functor, and commit stores the results. The protocol
// the works follow:
//   map       apply(e, 0), commit                       for every element e
//   reduce    apply, initReduce or reduceFirst, reduceNext..., commit
//   tree      apply, passCount, per pass: beginPass, pushOperand and
//             combineTop as the work schedules them, commit after a pass
//   non-comb  feedOutput before the inputs are read (commit where it says
//             the element needs no inputs), updateState in the update phase
// Every operation binds what it reads or writes first; bindings are never
// relied upon from one call to the next. A delegate allocates nothing while
// it steps.
//
// Functors are held by value and built from the creator's description:
// apply1Op (result, operand), apply2Op (result, a, b) with initReduce
// setting the identity, applyOp (outputs, inputs) over operand sets or
// applyOp (result) for sources, applyReIm (re, im, operand re, operand im),
// and the optional setElement (the element, or the number of the item a
// reduction combines next), postProcess (the finished accumulator) and
// controlVector (the control record that the delegate fills).
#pragma once

#include "../work/operator_info.h"
#include "../work/pwork.h"

#include <sim_util/shared_state.h>

#include <simulation/amath_fixedref.h>
#include <simulation/execution_ops.h>

#include <memory>
#include <type_traits>
#include <utility>

class ComplexDelegate {
public:
    ComplexDelegate() = default;
    ComplexDelegate(const ComplexDelegate&) = delete;
    ComplexDelegate& operator=(const ComplexDelegate&) = delete;
    virtual ~ComplexDelegate();

    // Binds the operands of element e and applies the functor; the reduce
    // and stack kinds bind only their accumulator here.
    virtual void apply(PWork& work, const PWork::StepParam& step, unsigned e, unsigned o) = 0;
    virtual void commit() {}
    // The outputs that need no inputs; whether element e still needs a full
    // apply in this step.
    virtual bool feedOutput(PWork&, const PWork::StepParam&, unsigned) { return true; }
    virtual void updateState(PWork&, const PWork::StepParam&, unsigned) {}

    // An operand that asks for the imaginary part of a real input reads its
    // real part instead of zero.
    bool realIfNoImag = false;
};

class CxDReduce : public ComplexDelegate {
public:
    virtual void reduceFirst(unsigned i, unsigned e) = 0;
    virtual void initReduce() = 0;
    virtual void reduceNext(unsigned i, unsigned e) = 0;

    // A reducing work's whole step at once, the same calls of the functor
    // in the same order as element by element: for each element e, apply
    // (e, 0), reduceFirst (0, e) with `fromFirst` or initReduce, reduceNext
    // (i, e) for the inputs up to `inputs`, commit. False (and nothing done)
    // where the kind has no such form or an operand falls outside what an
    // element's binding accepts: the work then goes element by element.
    virtual bool foldElements(PWork&, const PWork::StepParam&, unsigned /*elements*/, unsigned /*inputs*/,
                              bool /*fromFirst*/) {
        return false;
    }
};

class CxDStack : public ComplexDelegate {
public:
    virtual unsigned passCount(unsigned leaves, bool commitEachPass) = 0;
    virtual void beginPass(unsigned) {}
    virtual void pushOperand(unsigned i, unsigned e) = 0;
    virtual void combineTop() = 0;

    // A map work's whole step at once where each element's tree has the
    // two leaves input 0 and input 1: their combination straight from the
    // operands, where that is the value the stack gives. False (and nothing
    // done) where it may not be, or an operand falls outside what an
    // element's binding accepts: the work then builds every tree.
    virtual bool combinePairs(PWork&, const PWork::StepParam&, unsigned /*elements*/) { return false; }
};

// What a work owns on behalf of its delegates.
class DelegateResource {
public:
    DelegateResource() = default;
    DelegateResource(const DelegateResource&) = delete;
    DelegateResource& operator=(const DelegateResource&) = delete;
    virtual ~DelegateResource();
};

// The state of stateful operators, owned by their work.
class OperationStateResource : public DelegateResource {
public:
    explicit OperationStateResource(std::unique_ptr<simulation::OperationState> state) : mState(std::move(state)) {}
    simulation::OperationState* get() const { return mState.get(); }

private:
    std::unique_ptr<simulation::OperationState> mState;
};

// Values that chained delegates pass on: rows x elements x components of
// one type; every index is taken modulo its dimension.
template <class T>
class DelegateIntermediate : public DelegateResource {
public:
    DelegateIntermediate(const simulation::VarType* type, unsigned rows, unsigned elements, unsigned components);

    void bind(T& r, unsigned row, unsigned element, unsigned component) {
        r.bindReset();
        mValues.bindElem(r, row % mRows, (element % mElements) * mComponents + component % mComponents);
    }
    unsigned rows() const { return mRows; }
    unsigned elements() const { return mElements; }
    unsigned components() const { return mComponents; }

private:
    unsigned mRows;
    unsigned mElements;
    unsigned mComponents;
    typename T::Array2D mValues;
};

namespace delegate_detail {

// An intermediate has at least one row, element and component.
void checkDimensions(unsigned rows, unsigned elements, unsigned components);
inline constexpr char kOpsSource[] = "s_functions/primsim_ops";

// The wire of an input or output, checked against the wire limit.
inline simulation::WideTypedFormat& inputWire(const PWork::StepParam& step, int k) {
    PRIMSIM_CHECK_IN(kOpsSource, k >= 0 && k < MAX_PORT_WIRES);
    PRIMSIM_CHECK_IN(kOpsSource, step.inputs != NULL);
    return step.inputs[k];
}
inline simulation::WideTypedFormat& outputWire(const PWork::StepParam& step, int k) {
    PRIMSIM_CHECK_IN(kOpsSource, k >= 0 && k < MAX_PORT_WIRES);
    PRIMSIM_CHECK_IN(kOpsSource, step.outputs != NULL);
    return step.outputs[k];
}

template <class F, class = void>
struct HasSetElement : std::false_type {};
template <class F>
struct HasSetElement<F, std::void_t<decltype(std::declval<F&>().setElement(0u))>> : std::true_type {};

template <class F, class R, class = void>
struct HasPostProcess : std::false_type {};
template <class F, class R>
struct HasPostProcess<F, R, std::void_t<decltype(std::declval<F&>().postProcess(std::declval<R&>()))>>
    : std::true_type {};

template <class F, class = void>
struct HasControlVector : std::false_type {};
template <class F>
struct HasControlVector<F, std::void_t<decltype(std::declval<F&>().controlVector())>> : std::true_type {};

template <class F>
void setElement(F& f, unsigned e) {
    if constexpr (HasSetElement<F>::value) f.setElement(e);
}

template <class F, class R>
void postProcess(F& f, R& r) {
    if constexpr (HasPostProcess<F, R>::value) f.postProcess(r);
}

// The functor's control record, or null when it reads no control inputs.
template <class F>
simulation::ControlSignals* controlRecord(F& f) {
    if constexpr (HasControlVector<F>::value)
        return f.controlVector();
    else if constexpr (std::is_base_of<simulation::ControlSignals, F>::value)
        return &f;
    else
        return nullptr;
}

}  // namespace delegate_detail

// The wires of one operand over the elements of a step, walked in element
// order: the current element's wire is `at`, the next one stride wires on
// (stride 0: a scalar serving every element). `at` null: the operand reads
// no wire (the imaginary part of a real input) and is zero.
struct WireRun {
    simulation::WideTypedFormat* at = nullptr;
    int stride = 0;
};

// How a delegate reaches its operands: the work and step of the current
// call, and optionally intermediates that replace the input or output wires,
// with offsets added to the row (port), element and component numbers.
template <class O, class I>
class DelegateIO {
public:
    void begin(PWork& work, const PWork::StepParam& step) {
        mWork = &work;
        mStep = &step;
    }
    PWork& work() const { return *mWork; }

    // Binds r to input i, element e, the imaginary part with c; the
    // imaginary part of a real input is zero unless x asks for the real part.
    template <class R>
    void bindInput(R& r, unsigned i, unsigned e, bool c, bool x) {
        r.bindReset();
        if (inputIntermediate) {
            inputIntermediate->bind(r, inputRowOffset + i, inputElementOffset + e,
                                    (c ? 1u : 0u) + inputComponentOffset);
            return;
        }
        const int k = mWork->flatInputIndex(static_cast<int>(i), static_cast<int>(e), c, x);
        if (k < 0) {
            r.setZero();
            return;
        }
        r.bindIO(delegate_detail::inputWire(*mStep, k));
        r.read();
    }

    // Binds r to output o, element e; a fixed-point result computes in the
    // word, the others in their own storage until they are stored.
    template <class R>
    void bindOutput(R& r, unsigned o, unsigned e, bool c) {
        r.bindReset();
        if (outputIntermediate) {
            outputIntermediate->bind(r, outputRowOffset + o, outputElementOffset + e,
                                     (c ? 1u : 0u) + outputComponentOffset);
            return;
        }
        r.bindIO(delegate_detail::outputWire(*mStep, mWork->flatOutputIndex(o, e, c)));
    }

    // Input i, or output o, over elements 0 to n - 1 as bindInput and
    // bindOutput bind them, found once for the step; false where an
    // intermediate stands in or an element's binding would fail its checks.
    bool inputRun(unsigned i, unsigned n, bool c, bool x, WireRun& run) const;
    bool outputRun(unsigned o, unsigned n, bool c, WireRun& run) const;
    // Bind r to the run's current element as bindInput and bindOutput do,
    // and move the run on to the next element.
    template <class R>
    static void bindNextInput(R& r, WireRun& run) {
        r.bindReset();
        if (!run.at) {
            r.setZero();
            return;
        }
        r.bindIO(*run.at);
        r.read();
        run.at += run.stride;
    }
    template <class R>
    static void bindNextOutput(R& r, WireRun& run) {
        r.bindReset();
        r.bindIO(*run.at);
        run.at += run.stride;
    }

    // Control operands are integers bound in place; a control input always
    // exists (a real one serves both parts, a scalar every element).
    void bindCtrlInput(simulation::FixedRef& r, unsigned port, unsigned e, bool c) {
        r.bindIO(delegate_detail::inputWire(
            *mStep, mWork->flatInputIndex(static_cast<int>(port), static_cast<int>(e), c, true)));
    }
    void bindCtrlOutput(simulation::FixedRef& r, unsigned port, unsigned e, bool c) {
        r.bindIO(delegate_detail::outputWire(*mStep, mWork->flatOutputIndex(port, e, c)));
    }

    // The record's values for element e: each control input's integer as a
    // signed 32-bit number.
    void readCtrlInputs(simulation::ControlSignals* record, unsigned e, bool c);

    DelegateIntermediate<I>* inputIntermediate = nullptr;
    DelegateIntermediate<O>* outputIntermediate = nullptr;
    unsigned inputRowOffset = 0;
    unsigned inputElementOffset = 0;
    unsigned inputComponentOffset = 0;
    unsigned outputRowOffset = 0;
    unsigned outputElementOffset = 0;
    unsigned outputComponentOffset = 0;

private:
    PWork* mWork = nullptr;
    const PWork::StepParam* mStep = nullptr;
};

namespace delegate_detail {
int controlValue(const simulation::WideTypedFormat& w);
}

template <class O, class I>
bool DelegateIO<O, I>::inputRun(unsigned i, unsigned n, bool c, bool x, WireRun& run) const {
    if (inputIntermediate || !mStep->inputs || n == 0 || i >= mWork->inputs.size()) return false;
    const PPortInfo& in = mWork->inputs[i];
    if (in.vecWidth != 1 && static_cast<unsigned>(in.vecWidth) < n) return false;
    const int first = mWork->flatInputIndex(static_cast<int>(i), 0, c, x);
    run.stride = in.vecWidth == 1 ? 0 : in.complexity;
    if (first < 0) {
        run.at = nullptr;
        return true;
    }
    run.at = mStep->inputs + first;
    return first + static_cast<int>(n - 1) * run.stride < MAX_PORT_WIRES;
}

template <class O, class I>
bool DelegateIO<O, I>::outputRun(unsigned o, unsigned n, bool c, WireRun& run) const {
    if (outputIntermediate || !mStep->outputs || n == 0 || o >= mWork->outputs.size()) return false;
    const PPortInfo& out = mWork->outputs[o];
    if (static_cast<unsigned>(out.vecWidth) < n || (c && out.complexity != 2)) return false;
    const int first = mWork->flatOutputIndex(o, 0, c);
    run.stride = out.complexity;
    run.at = mStep->outputs + first;
    return first >= 0 && first + static_cast<int>(n - 1) * run.stride < MAX_PORT_WIRES;
}

template <class O, class I>
void DelegateIO<O, I>::readCtrlInputs(simulation::ControlSignals* record, unsigned e, bool c) {
    if (!record) return;
    for (std::size_t k = 0; k < record->m_ports.size(); ++k) {
        const int wire = mWork->flatInputIndex(static_cast<int>(record->m_ports[k]), static_cast<int>(e), c, true);
        record->m_values[k] = delegate_detail::controlValue(delegate_detail::inputWire(*mStep, wire));
    }
}

template <class T>
DelegateIntermediate<T>::DelegateIntermediate(const simulation::VarType* type, unsigned rows, unsigned elements,
                                              unsigned components)
    : mRows(rows), mElements(elements), mComponents(components), mValues(type, rows, elements * components) {
    delegate_detail::checkDimensions(rows, elements, components);
}
