// What every operator generator of the library shares.
//
// A generator is one class per operator on the bases of the functional-unit
// layer (unitcore/generator.h): it carries the operator's parameters and
// answers two questions, Function (the result on MPFR values) and
// decompose (the netlist that computes it inside the unit holding the
// generator). Builders and unit factories create a generator, hand it to a
// CMathFunc unit, which owns it, and connect the unit.
//
// Rules every generator class follows:
//   - Constructors set the class's own members from their parameters and
//     leave those of DecomposeMathFunc (options, device code) alone; the
//     unit sets them when it takes the generator.
//   - Copies copy every member unchanged: pointers to number formats are
//     shared (the layer owns formats), containers are copied element by
//     element, nothing is recomputed.
//   - Each class has its own identity (OPMATH_GENERATOR_IDENTITY). A class
//     that derives from another generator only to fix constructor arguments
//     keeps the identity of its base.
#pragma once

#include <unitcore/generator.h>

// The base of generators with the fixed port counts N (the enable included)
// and M. It has no members of its own.
template <int N, int M>
class DMInOutBase : public DecomposeMathFunc {
public:
    DMInOutBase() = default;
    DMInOutBase(const DMInOutBase&) = default;
    DMInOutBase& operator=(const DMInOutBase&) = default;

    int countInputs() const override { return N; }
    int countOutputs() const override { return M; }
};

// The class identity of a generator class: a static m_classId, made when
// the library loads, answered by getClassId and getTypeId. Placed in the
// class body; the class's source defines m_classId.
#define OPMATH_GENERATOR_IDENTITY                                \
public:                                                          \
    static int getClassId() { return m_classId.getId(); }        \
    int getTypeId() const override { return m_classId.getId(); } \
                                                                 \
private:                                                         \
    static DMFUniqueId m_classId
