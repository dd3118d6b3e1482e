// The delegate classes of the control primitives (bit-level logic,
// selection, tables, memories, counters, loops and the FIFO), instantiated
// once in control_instances.cpp.
#pragma once

#include "kinds.h"

#include <simulation/combinational_ops.h>
#include <simulation/counter_ops.h>
#include <simulation/dualmem_ops.h>
#include <simulation/fifo_ops.h>
#include <simulation/loop_ops.h>
#include <simulation/rounding_ops.h>

// Tells every including file not to instantiate the listed delegate classes itself but to take
// their non-inline members from the single compiled copy. The class definitions from kinds.h stay
// fully usable, so works can create and call these delegates without compiling the bodies again. A
// line here without its counterpart in the source file compiles, but leaves unresolved symbols at
// link time once a member is used. The simulation headers come first because each functor type has
// to be declared before it is named as an argument.
extern template class CxDOneOperand<simulation::PAndReduce<0>, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDUnary<simulation::PAndReduce<0>, simulation::FixedRef, simulation::FixedRef>;
// Only the argument values 0 and 1 are declared for the reducing functors. Another value, such as
// PAndReduce<2>, would be a new class that these lines do not cover, and would need entries in
// both files.
extern template class CxDOneOperand<simulation::PAndReduce<1>, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDUnary<simulation::PAndReduce<1>, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDOneOperand<simulation::POrReduce<0>, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDUnary<simulation::POrReduce<0>, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDOneOperand<simulation::POrReduce<1>, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDUnary<simulation::POrReduce<1>, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDOneOperand<simulation::PXOrReduce<0>, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDUnary<simulation::PXOrReduce<0>, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDOneOperand<simulation::PXOrReduce<1>, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDUnary<simulation::PXOrReduce<1>, simulation::FixedRef, simulation::FixedRef>;
// An explicit specialization of one of these classes, or of one of its members, has to be declared
// before the line that names it; after that point the language no longer allows it.
extern template class CxDOneOperand<simulation::PNot, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDUnary<simulation::PNot, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDOneOperand<simulation::PBitRev, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDUnary<simulation::PBitRev, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDOneOperand<simulation::PBitExtract, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDUnary<simulation::PBitExtract, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDOneOperand<simulation::PChooseBits, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDUnary<simulation::PChooseBits, simulation::FixedRef, simulation::FixedRef>;
// Of the functors used with CxDUnary, only PBitExtract and PChooseBits are also declared in a
// componentwise form. Declaring the wrapper does not declare the class inside it, so the CxDUnary
// line above is still needed.
extern template class CxDComponentwise<CxDUnary<simulation::PBitExtract, simulation::FixedRef, simulation::FixedRef>>;
extern template class CxDComponentwise<CxDUnary<simulation::PChooseBits, simulation::FixedRef, simulation::FixedRef>>;
// Optional functor functions such as setElement and postProcess may be missing from a functor,
// since the helpers in delegate.h test for them at compile time and then do nothing.
extern template class CxDReduce2Op<simulation::PAnd<0>, simulation::FixedRef>;
extern template class CxDReduce2Op<simulation::PAnd<1>, simulation::FixedRef>;
extern template class CxDReduce2Op<simulation::POr<0>, simulation::FixedRef>;
extern template class CxDReduce2Op<simulation::POr<1>, simulation::FixedRef>;
extern template class CxDReduce2Op<simulation::PXOr<0>, simulation::FixedRef>;
extern template class CxDReduce2Op<simulation::PXOr<1>, simulation::FixedRef>;
extern template class CxDReduce2Op<simulation::PBitCombine, simulation::FixedRef>;
// The wrapped type has to agree in every argument with the CxDReduce2Op line above; a different
// word type would name another class, without a shared instantiation.
extern template class CxDComponentwiseReduce<CxDReduce2Op<simulation::PBitCombine, simulation::FixedRef>>;
extern template class CxDOneOperand<simulation::PMux, simulation::FixedRef, simulation::FixedRef>;
// The selecting functors share CxDOneOperand with the unary ones but go through CxDSelUnary, so
// code that creates a PMux or PSelector delegate has to name that class to use the shared copy.
extern template class CxDSelUnary<simulation::PMux, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDOneOperand<simulation::PSelector, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDSelUnary<simulation::PSelector, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDComponentwise<CxDSelUnary<simulation::PMux, simulation::FixedRef, simulation::FixedRef>>;
extern template class CxDComponentwise<CxDSelUnary<simulation::PSelector, simulation::FixedRef, simulation::FixedRef>>;
extern template class CxDSource<simulation::PConst, simulation::FixedRef>;
// Wraps CxDSource directly, as PConst has no Ctrl class in this list; for PLookup the wrapper
// takes CxDCtrlSource instead.
extern template class CxDComponentwise<CxDSource<simulation::PConst, simulation::FixedRef>>;
extern template class CxDSource<simulation::PLookup, simulation::FixedRef>;
extern template class CxDCtrlSource<simulation::PLookup, simulation::FixedRef>;
extern template class CxDComponentwise<CxDCtrlSource<simulation::PLookup, simulation::FixedRef>>;
extern template class CxDGeneralScalar<simulation::PDualMemory, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDCtrlGeneralScalar<simulation::PDualMemory, simulation::FixedRef, simulation::FixedRef>;
// The wrapper is declared around the Ctrl class only. A CxDComponentwise around the plain
// CxDGeneralScalar of PDualMemory would be a different type that this list does not cover.
extern template class CxDComponentwise<
    CxDCtrlGeneralScalar<simulation::PDualMemory, simulation::FixedRef, simulation::FixedRef>>;
extern template class CxDGeneralScalar<simulation::PCounter, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDCtrlGeneralScalar<simulation::PCounter, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDComponentwise<
    CxDCtrlGeneralScalar<simulation::PCounter, simulation::FixedRef, simulation::FixedRef>>;
extern template class CxDGeneralScalar<simulation::PSequencer, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDCtrlGeneralScalar<simulation::PSequencer, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDComponentwise<
    CxDCtrlGeneralScalar<simulation::PSequencer, simulation::FixedRef, simulation::FixedRef>>;
extern template class CxDGeneralScalar<simulation::PLoadableCounter, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDCtrlGeneralScalar<simulation::PLoadableCounter, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDComponentwise<
    CxDCtrlGeneralScalar<simulation::PLoadableCounter, simulation::FixedRef, simulation::FixedRef>>;
// PForLoopA is declared with this one class, while PForLoopB also has CxDGeneralNonComb; neither
// has a Ctrl or componentwise form.
extern template class CxDGeneralScalar<simulation::PForLoopA, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDGeneralScalar<simulation::PForLoopB, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDGeneralNonComb<simulation::PForLoopB, simulation::FixedRef, simulation::FixedRef>;
// PNestedLoops is reached through CxDUnrolledScalar alone, with no CxDGeneralScalar entry as the
// single loops have.
extern template class CxDUnrolledScalar<simulation::PNestedLoops, simulation::FixedRef, simulation::FixedRef>;
// PFIFO is declared with three delegate templates, each a separate class, so a change to the
// functor has to compile with all of them.
extern template class CxDGeneralScalar<simulation::PFIFO, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDGeneralNonComb<simulation::PFIFO, simulation::FixedRef, simulation::FixedRef>;
extern template class CxDGeneralNonCombElementwise<simulation::PFIFO, simulation::FixedRef, simulation::FixedRef>;
