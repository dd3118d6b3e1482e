// The one instantiation of each control-primitive delegate class.
#include "control_instances.h"

#include "kinds_impl.h"

// Compiles the member functions of the control delegate templates for fixed-point operands, using
// the template bodies from kinds_impl.h. Each line forces out all non-template members of one
// class, called or not, so a functor that lacks something its kind requires fails to compile here.
// The lines match the extern declarations of the header one for one, and files that rely on those
// declarations link against the code produced here. An instantiation covers neither members
// inherited from a base class nor the class named as a template argument, which is why such
// classes have lines of their own.
template class CxDOneOperand<simulation::PAndReduce<0>, simulation::FixedRef, simulation::FixedRef>;
template class CxDUnary<simulation::PAndReduce<0>, simulation::FixedRef, simulation::FixedRef>;
// PAndReduce<0> and PAndReduce<1> are unrelated types to the compiler, so each value needs its own
// pair of lines; the same holds for the OR and XOR functors below.
template class CxDOneOperand<simulation::PAndReduce<1>, simulation::FixedRef, simulation::FixedRef>;
template class CxDUnary<simulation::PAndReduce<1>, simulation::FixedRef, simulation::FixedRef>;
template class CxDOneOperand<simulation::POrReduce<0>, simulation::FixedRef, simulation::FixedRef>;
template class CxDUnary<simulation::POrReduce<0>, simulation::FixedRef, simulation::FixedRef>;
template class CxDOneOperand<simulation::POrReduce<1>, simulation::FixedRef, simulation::FixedRef>;
template class CxDUnary<simulation::POrReduce<1>, simulation::FixedRef, simulation::FixedRef>;
template class CxDOneOperand<simulation::PXOrReduce<0>, simulation::FixedRef, simulation::FixedRef>;
template class CxDUnary<simulation::PXOrReduce<0>, simulation::FixedRef, simulation::FixedRef>;
template class CxDOneOperand<simulation::PXOrReduce<1>, simulation::FixedRef, simulation::FixedRef>;
template class CxDUnary<simulation::PXOrReduce<1>, simulation::FixedRef, simulation::FixedRef>;
// PNot and PBitRev are plain types without a value argument, so one pair of lines covers each.
template class CxDOneOperand<simulation::PNot, simulation::FixedRef, simulation::FixedRef>;
template class CxDUnary<simulation::PNot, simulation::FixedRef, simulation::FixedRef>;
template class CxDOneOperand<simulation::PBitRev, simulation::FixedRef, simulation::FixedRef>;
template class CxDUnary<simulation::PBitRev, simulation::FixedRef, simulation::FixedRef>;
template class CxDOneOperand<simulation::PBitExtract, simulation::FixedRef, simulation::FixedRef>;
template class CxDUnary<simulation::PBitExtract, simulation::FixedRef, simulation::FixedRef>;
template class CxDOneOperand<simulation::PChooseBits, simulation::FixedRef, simulation::FixedRef>;
template class CxDUnary<simulation::PChooseBits, simulation::FixedRef, simulation::FixedRef>;
// The argument is a whole delegate type and must be spelled exactly as in the header. This line
// emits only the wrapper's own members; those of the wrapped CxDUnary come from its separate line
// above.
template class CxDComponentwise<CxDUnary<simulation::PBitExtract, simulation::FixedRef, simulation::FixedRef>>;
template class CxDComponentwise<CxDUnary<simulation::PChooseBits, simulation::FixedRef, simulation::FixedRef>>;
// This template takes one word type after the functor where the one-operand kinds take two.
template class CxDReduce2Op<simulation::PAnd<0>, simulation::FixedRef>;
template class CxDReduce2Op<simulation::PAnd<1>, simulation::FixedRef>;
template class CxDReduce2Op<simulation::POr<0>, simulation::FixedRef>;
template class CxDReduce2Op<simulation::POr<1>, simulation::FixedRef>;
template class CxDReduce2Op<simulation::PXOr<0>, simulation::FixedRef>;
template class CxDReduce2Op<simulation::PXOr<1>, simulation::FixedRef>;
template class CxDReduce2Op<simulation::PBitCombine, simulation::FixedRef>;
// Among the two-operand functors only PBitCombine has a componentwise form, and it uses
// CxDComponentwiseReduce rather than CxDComponentwise.
template class CxDComponentwiseReduce<CxDReduce2Op<simulation::PBitCombine, simulation::FixedRef>>;
template class CxDOneOperand<simulation::PMux, simulation::FixedRef, simulation::FixedRef>;
// PMux and PSelector pair CxDOneOperand with CxDSelUnary; no CxDUnary over either of them is
// instantiated here.
template class CxDSelUnary<simulation::PMux, simulation::FixedRef, simulation::FixedRef>;
template class CxDOneOperand<simulation::PSelector, simulation::FixedRef, simulation::FixedRef>;
template class CxDSelUnary<simulation::PSelector, simulation::FixedRef, simulation::FixedRef>;
template class CxDComponentwise<CxDSelUnary<simulation::PMux, simulation::FixedRef, simulation::FixedRef>>;
template class CxDComponentwise<CxDSelUnary<simulation::PSelector, simulation::FixedRef, simulation::FixedRef>>;
template class CxDSource<simulation::PConst, simulation::FixedRef>;
template class CxDComponentwise<CxDSource<simulation::PConst, simulation::FixedRef>>;
// PLookup has both a CxDSource and a CxDCtrlSource, and the componentwise wrapper below is built
// on the second, whereas the one for PConst is built directly on CxDSource.
template class CxDSource<simulation::PLookup, simulation::FixedRef>;
template class CxDCtrlSource<simulation::PLookup, simulation::FixedRef>;
template class CxDComponentwise<CxDCtrlSource<simulation::PLookup, simulation::FixedRef>>;
// A set of three: the general class, its Ctrl form, and the componentwise wrapper around the Ctrl
// form. PCounter, PSequencer and PLoadableCounter repeat it, so a further functor of this shape
// takes three lines here and three in the header.
template class CxDGeneralScalar<simulation::PDualMemory, simulation::FixedRef, simulation::FixedRef>;
template class CxDCtrlGeneralScalar<simulation::PDualMemory, simulation::FixedRef, simulation::FixedRef>;
template class CxDComponentwise<
    CxDCtrlGeneralScalar<simulation::PDualMemory, simulation::FixedRef, simulation::FixedRef>>;
template class CxDGeneralScalar<simulation::PCounter, simulation::FixedRef, simulation::FixedRef>;
template class CxDCtrlGeneralScalar<simulation::PCounter, simulation::FixedRef, simulation::FixedRef>;
template class CxDComponentwise<CxDCtrlGeneralScalar<simulation::PCounter, simulation::FixedRef, simulation::FixedRef>>;
template class CxDGeneralScalar<simulation::PSequencer, simulation::FixedRef, simulation::FixedRef>;
template class CxDCtrlGeneralScalar<simulation::PSequencer, simulation::FixedRef, simulation::FixedRef>;
template class CxDComponentwise<
    CxDCtrlGeneralScalar<simulation::PSequencer, simulation::FixedRef, simulation::FixedRef>>;
template class CxDGeneralScalar<simulation::PLoadableCounter, simulation::FixedRef, simulation::FixedRef>;
template class CxDCtrlGeneralScalar<simulation::PLoadableCounter, simulation::FixedRef, simulation::FixedRef>;
template class CxDComponentwise<
    CxDCtrlGeneralScalar<simulation::PLoadableCounter, simulation::FixedRef, simulation::FixedRef>>;
template class CxDGeneralScalar<simulation::PForLoopA, simulation::FixedRef, simulation::FixedRef>;
template class CxDGeneralScalar<simulation::PForLoopB, simulation::FixedRef, simulation::FixedRef>;
// PForLoopB has this second class beside CxDGeneralScalar; PForLoopA has only the general one.
template class CxDGeneralNonComb<simulation::PForLoopB, simulation::FixedRef, simulation::FixedRef>;
template class CxDUnrolledScalar<simulation::PNestedLoops, simulation::FixedRef, simulation::FixedRef>;
template class CxDGeneralScalar<simulation::PFIFO, simulation::FixedRef, simulation::FixedRef>;
template class CxDGeneralNonComb<simulation::PFIFO, simulation::FixedRef, simulation::FixedRef>;
// Third class for PFIFO, which is the only functor instantiated with this template.
template class CxDGeneralNonCombElementwise<simulation::PFIFO, simulation::FixedRef, simulation::FixedRef>;
