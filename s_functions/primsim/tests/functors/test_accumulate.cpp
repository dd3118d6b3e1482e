// The general-scalar functors: the accumulators' state rows and sticky
// flags step by step, the single accumulators' flushing, add with load, the
// fused add and subtract, saturation, and the classifier's reports in every
// float representation.
#include "functor_support.h"

#include "functors/accumulate.h"

#include <testsupport/restriction.h>

#include <simulation/messages.h>

#include <climits>

using namespace functortest;
using simulation::POperands;

namespace {

TEST(AccumulatorState, HoldsZeroRowsForItsOwnKindOnly) {
    // Declared first so that the restriction raised by the mismatched copy at the end of the test
    // arrives as an exception that EXPECT_THROW can catch.
    testsupport::ThrowingSimulationRestrictions restrictions;
    OperationFloatAccState<VarFloatRef> state(&kF8x30, 3, 9);
    EXPECT_EQ(state.getVType(), &kF8x30);
    VarFloatRef::VectorRef values;
    state.copyVectorRefTo(&values);
    ASSERT_EQ(values.size(), 3u);
    VarFloatRef r(&kF8x30);
    for (int i = 0; i < 3; ++i) {
        values.bindElem(r, i);
        // mpfr_zero_p accepts either sign of zero, so the sign bit is checked as well: a row must
        // start at +0. A freshly initialized MPFR number is NaN, so the rows hold zero only if the
        // state sets them.
        EXPECT_TRUE(mpfr_zero_p(r.getRef()) && !mpfr_signbit(r.getRef())) << i;
    }
    for (int i = 0; i < 9; ++i) EXPECT_FALSE(state.getBoolVectorRef()[i]);
    SingleRef::VectorRef other;
    // The state was built for the MPFR kind. A request for single rows must be refused, not
    // answered with storage of another element type.
    EXPECT_THROW(state.copyVectorRefTo(&other), simulation::RestrictionError);
}

// One accumulator element over the steps (load, x) -> (sum, flags).
struct Step {
    // Nonzero replaces the accumulator with x, zero adds x to it.
    int load;
    double x;
    double sum;
    // Expected flags after the step, in the order of the control outputs. They carry over from
    // earlier steps until a load recomputes them from its own input.
    int inputOverflow, inputUnderflow, sumOverflow;
};

// Runs the steps through one functor and one state, so each expectation depends on all the steps
// before it. The state has 4 rows and 12 flags, three flags to a row. Of the parameters {-10, 12,
// 10}, the outer two bound the input exponent and the middle one bounds the sum's.
template <class T>
void runAccumulator(const VarType* t, std::initializer_list<Step> steps) {
    OperationFloatAccState<T> state(t, 4, 12);
    Description d({t}, {-10, 12, 10});
    d.m_state = &state;
    d.m_stateOffset = 2;
    PAccumulator<T> f(d);
    POperands<T> in({}, {{0, t}});
    POperands<T> out({1, 2, 3}, {{0, t}});
    int n = 0;
    for (const Step& s : steps) {
        f.controlVector()->m_values[0] = s.load;
        // The state offset 2 plus element 1 selects row 3, whose flags start at 3 * 3 = 9.
        f.setElement(1);  // row 3
        set(*in.m_dataRefs[0], s.x);
        f.applyOp(out, in);
        ++n;
        // EXPECT_EQ would not do here: the last step expects NaN, which compares unequal to
        // itself.
        EXPECT_TRUE(same(get(*out.m_dataRefs[0]), s.sum)) << t->getName() << " step " << n;
        EXPECT_EQ(get(*out.m_ctrlRefs[0]), s.inputOverflow) << t->getName() << " step " << n;
        EXPECT_EQ(get(*out.m_ctrlRefs[1]), s.inputUnderflow) << t->getName() << " step " << n;
        EXPECT_EQ(get(*out.m_ctrlRefs[2]), s.sumOverflow) << t->getName() << " step " << n;
    }
    // Only row 3 and its flag bytes 9 to 11 were touched.
    typename T::VectorRef values;
    state.copyVectorRefTo(&values);
    T r(t);
    // A functor that ignored the offset would write row 1, and one that ignored the element would
    // write row 2. Both would show up here.
    for (int row = 0; row < 3; ++row) {
        values.bindElem(r, row);
        EXPECT_TRUE(same(get(r), 0.0)) << row;
    }
    for (int i = 0; i < 9; ++i) EXPECT_FALSE(state.getBoolVectorRef()[i]) << i;
}

// Exponents are those of the leading bit. The sum 8000 lies between 2^12 and 2^13, so it has
// exponent 12 and passes, while 9000 has exponent 13 and raises the flag. In the same way 2^-11
// falls just below the input bound of -10.
TEST(Accumulator, AddsIntoItsRowWithStickyExponentFlags) {
    // Bounds: inputs from exponent -10 to 10, sums up to 12.
    const std::initializer_list<Step> steps = {
        {0, 1.0, 1.0, 0, 0, 0},      // the first step adds to zero
        {0, 512.0, 513.0, 0, 0, 0},  // x + acc
        {0, 0x1p-11, 513 + 0x1p-11, 0, 1, 0},
        {0, 2.0, 515 + 0x1p-11, 0, 1, 0},  // underflow stays until a load
        {1, 4.0, 4.0, 0, 0, 0},            // a load clears the flags
        {0, 0.0, 4.0, 0, 1, 0},            // a zero counts as below
        {1, 1000.0, 1000.0, 0, 0, 0},
        {0, 1000.0, 2000.0, 0, 0, 0},
        {0, 1000.0, 3000.0, 0, 0, 0},
        {0, 1000.0, 4000.0, 0, 0, 0},
        {0, 1000.0, 5000.0, 0, 0, 0},
        {0, 1000.0, 6000.0, 0, 0, 0},
        {0, 1000.0, 7000.0, 0, 0, 0},
        {0, 1000.0, 8000.0, 0, 0, 0},
        {0, 1000.0, 9000.0, 0, 0, 1},   // 2^13 > 2^12
        {0, -1000.0, 8000.0, 0, 0, 1},  // sticky
        {0, 2048.0, 10048.0, 1, 0, 1},  // exponent 11 > 10
        {1, 2048.0, 2048.0, 1, 0, 0},   // a load of a large input raises it at once
        {0, 1.0, 2049.0, 1, 0, 0},
        {1, 1.0, 1.0, 0, 0, 0},
        {0, INFINITY, INFINITY, 1, 0, 0},  // no sum overflow while input overflow is set
        {1, NAN, NAN, 0, 1, 0},
    };
    // One table serves all three kinds because its finite sums are exact even in single: 515 +
    // 2^-11 needs 21 significant bits and single has 24.
    runAccumulator<SingleRef>(kSingle, steps);
    runAccumulator<DoubleRef>(kDouble, steps);
    runAccumulator<VarFloatRef>(&kF8x30, steps);
}

// Bundles a single accumulator with its state and operands so that a test can step it in one call.
// The state has one row and no flag bytes. The description points at the state member, so a copied
// object would still refer to the state of the original.
template <class F>
struct SingleAccumulator {
    explicit SingleAccumulator(unsigned dataInputs)
        : state(kSingle, 1, 0),
          description(makeDescription(state)),
          f(description),
          in({}, ports(dataInputs)),
          out({}, {{0, kSingle}}) {}
    static Description makeDescription(simulation::OperationState& s) {
        Description d({kSingle});
        d.m_state = &s;
        return d;
    }
    // Port numbers start at 1 while m_dataRefs is indexed from 0: two inputs get ports 1 and 2 but
    // are set through m_dataRefs[0] and m_dataRefs[1].
    static POperands<SingleRef>::DataPorts ports(unsigned n) {
        POperands<SingleRef>::DataPorts p;
        for (unsigned i = 0; i < n; ++i) p.emplace_back(i + 1, kSingle);
        return p;
    }
    // Output 0 after one step; the stored value into `stored`.
    float step(int accumulate, float a, float b, float* stored) {
        // The control has the opposite sense to PAccumulator's load: zero loads the input, nonzero
        // adds to the stored value.
        f.controlVector()->m_values[0] = accumulate;
        f.setElement(0);
        in.m_dataRefs[0]->getRef() = a;
        // With a single data input, b is ignored and callers pass 0.
        if (in.m_dataRefs.size() > 1) in.m_dataRefs[1]->getRef() = b;
        f.applyOp(out, in);
        // The row is read back from the state itself, so a result that reached the output but was
        // never stored would be noticed.
        SingleRef::VectorRef values;
        state.copyVectorRefTo(&values);
        SingleRef r(kSingle);
        values.bindElem(r, 0);
        *stored = r.getRef();
        return out.m_dataRefs[0]->getRef();
    }

    // Members are initialized in the order of declaration, whatever the constructor's list says.
    // The state must come before the description that points to it, and the description before the
    // functor built from it.
    OperationFloatAccState<SingleRef> state;
    Description description;
    F f;
    POperands<SingleRef> in, out;
};

// The smallest normal single is 2^-126. Loading 2^-127 keeps it, but adding -2^-128 leaves 2^-128,
// a subnormal sum, which becomes +0. The last input, -1.25 * 2^-126, is normal but far too small
// to move 1.75.
TEST(SingleAccumulators, FlushSubnormalSumsButNotLoadedInputs) {
    SingleAccumulator<PFloatAcc> acc(1);
    float stored;
    EXPECT_EQ(acc.step(0, 0x1p-127f, 0, &stored), 0x1p-127f);  // loaded unflushed
    EXPECT_EQ(stored, 0x1p-127f);
    EXPECT_TRUE(same(acc.step(1, -0x1p-128f, 0, &stored), 0.0));  // subnormal sum flushed
    EXPECT_TRUE(same(stored, 0.0));
    EXPECT_EQ(acc.step(1, 1.5f, 0, &stored), 1.5f);
    EXPECT_EQ(acc.step(1, 0.25f, 0, &stored), 1.75f);
    EXPECT_EQ(stored, 1.75f);
    EXPECT_TRUE(same(acc.step(1, -0x1p-126f * 1.25f, 0, &stored), 1.75f - 0x1p-126f * 1.25f));

    // Here a load stores a product, which is a computed result and so is flushed, unlike the plain
    // accumulator's loaded input. 2^-70 * -2^-70 = -2^-140 is subnormal and becomes zero with its
    // sign kept.
    SingleAccumulator<PFloatMultAcc> mac(2);
    EXPECT_EQ(mac.step(0, 3.0f, 2.0f, &stored), 6.0f);  // the product, stored too
    EXPECT_EQ(stored, 6.0f);
    EXPECT_EQ(mac.step(1, 0.5f, 2.0f, &stored), 7.0f);
    EXPECT_EQ(stored, 7.0f);
    EXPECT_TRUE(same(mac.step(0, 0x1p-70f, -0x1p-70f, &stored), -0.0));  // flushed product
    EXPECT_TRUE(same(stored, -0.0));
}

// The ports are 0, 1 and 3, and the select arrives through the control vector. Zero gives the sum
// of the first two inputs, 5 + 7 = 12, and nonzero passes the third, -2.
template <class T>
void checkAddSload(const VarType* t) {
    PAddSload<T> f;
    POperands<T> in({}, {{0, t}, {1, t}, {3, t}});
    POperands<T> out({}, {{0, t}});
    set(*in.m_dataRefs[0], 5);
    set(*in.m_dataRefs[1], 7);
    set(*in.m_dataRefs[2], -2);
    f.controlVector()->m_values[0] = 0;
    f.applyOp(out, in);
    EXPECT_EQ(get(*out.m_dataRefs[0]), 12) << t->getName();
    // A negative select must also load, so the test is for nonzero and not for positive.
    f.controlVector()->m_values[0] = -9;
    f.applyOp(out, in);
    EXPECT_EQ(get(*out.m_dataRefs[0]), -2) << t->getName();
}

// One applyOp fills both outputs, the sum first. The operands are small enough for every kind to
// be exact, so plain double arithmetic gives the expected values: 1.5 and 4 yield 5.5 and -2.5.
template <class T>
void checkAddSubFused(const VarType* t, double a, double b) {
    PAddSubFused<T> f;
    POperands<T> in({}, {{0, t}, {1, t}});
    POperands<T> out({}, {{0, t}, {1, t}});
    set(*in.m_dataRefs[0], a);
    set(*in.m_dataRefs[1], b);
    f.applyOp(out, in);
    EXPECT_EQ(get(*out.m_dataRefs[0]), a + b) << t->getName();
    EXPECT_EQ(get(*out.m_dataRefs[1]), a - b) << t->getName();
}

TEST(GeneralScalarFunctors, AddWithLoadAndFusedAddSubtract) {
    checkAddSload<SingleRef>(kSingle);
    checkAddSload<DoubleRef>(kDouble);
    checkAddSload<VarFloatRef>(&kF8x30);
    checkAddSload<FixedRef>(kFixed);
    checkAddSubFused<SingleRef>(kSingle, 1.5, 4);
    checkAddSubFused<DoubleRef>(kDouble, 1.5, 4);
    checkAddSubFused<VarFloatRef>(&kF8x30, 1.5, 4);
    checkAddSubFused<FixedRef>(kFixed, -9, 4);
    // Fixed-point sums are not wrapped.
    PAddSload<FixedRef> f;
    POperands<FixedRef> in({}, {{0, kFixed}, {1, kFixed}, {3, kFixed}});
    POperands<FixedRef> out({}, {{0, kFixed}});
    mpz_set_ui(in.m_dataRefs[0]->getRef(), 1);
    // 2^100 does not fit the argument of mpz_set_ui, so it is made by shifting 1. The sum 2^100 +
    // 2^100 = 2^101 has 102 bits, the size checked below.
    mpz_mul_2exp(in.m_dataRefs[0]->getRef(), in.m_dataRefs[0]->getRef(), 100);
    mpz_set(in.m_dataRefs[1]->getRef(), in.m_dataRefs[0]->getRef());
    f.applyOp(out, in);
    EXPECT_EQ(mpz_sizeinbase(out.m_dataRefs[0]->getRef(), 2), 102u);
}

// Returns a double for every kind, fixed point included, so that one table of expectations can
// serve them all.
template <class T>
double saturate(const VarType* t, double p, double q, double s) {
    PSaturate<T> f;
    POperands<T> in({}, {{0, t}, {1, t}, {2, t}});
    POperands<T> out({}, {{0, t}});
    set(*in.m_dataRefs[0], p);
    set(*in.m_dataRefs[1], q);
    set(*in.m_dataRefs[2], s);
    f.applyOp(out, in);
    return static_cast<double>(get(*out.m_dataRefs[0]));
}

// Traced on two rows: for (9, 5, 0) the smaller is 5, already above the bound 0. For (-5, 9, 0)
// the smaller is -5, which is raised to 0.
TEST(GeneralScalarFunctors, SaturateTakesTheSmallerThenRaisesToTheBound) {
    struct Row {
        double p, q, s, expected;
    };
    const Row rows[] = {
        {5, 9, 0, 5},
        {9, 5, 0, 5},
        {5, 5, 0, 5},
        {-5, 9, 0, 0},
        {NAN, 5, 0, 5},
        {NAN, -5, 0, 0},
        {5, 9, NAN, 5},
        // A zero bound clamps with -0 below +0.
        {-0.0, 0.0, 0.0, 0.0},
        {-0.0, 0.0, -0.0, -0.0},
        {0.0, -0.0, -0.0, -0.0},
        {0.0, -0.0, 0.0, 0.0},
        {0.0, 0.0, -0.0, 0.0},
        {-0.0, -0.0, 0.0, 0.0},
        // A NaN bound is passed over, as fmax (fmin (p, q), s) does.
        {1, NAN, 0, 1},
        {-1, NAN, 0, 0},
        {NAN, NAN, 2, 2},
        {NAN, NAN, NAN, NAN},
    };
    for (const Row& r : rows) {
        EXPECT_TRUE(same(saturate<SingleRef>(kSingle, r.p, r.q, r.s), r.expected)) << r.p << " " << r.q << " " << r.s;
        EXPECT_TRUE(same(saturate<DoubleRef>(kDouble, r.p, r.q, r.s), r.expected)) << r.p << " " << r.q << " " << r.s;
        EXPECT_TRUE(same(saturate<VarFloatRef>(&kF8x30, r.p, r.q, r.s), r.expected)) << r.p << " " << r.q << " " << r.s;
        // A fixed-point integer cannot hold NaN, so those rows are left out. The rows with signed
        // zeros can stay, since EXPECT_EQ treats -0.0 and 0.0 as equal.
        if (!std::isnan(r.p) && !std::isnan(r.q) && !std::isnan(r.s)) {
            EXPECT_EQ(saturate<FixedRef>(kFixed, r.p, r.q, r.s), r.expected);
        }
    }
}

// The four reports are fixed-point outputs whatever the input's kind, and are collected in port
// order.
template <class T>
std::vector<long> classify(const VarType* t, double x) {
    PFloatClassifier<T> f;
    POperands<T> in({}, {{0, t}});
    POperands<FixedRef> out({}, {{0, kFixed}, {1, kFixed}, {2, kFixed}, {3, kFixed}});
    set(*in.m_dataRefs[0], x);
    f.applyOp(out, in);
    std::vector<long> r;
    for (const auto& o : out.m_dataRefs) r.push_back(get(*o));
    return r;
}

TEST(GeneralScalarFunctors, ClassifierReportsAgreeAcrossTheFloatRepresentations) {
    struct Row {
        double x;
        std::vector<long> expected;  // zero, sign, infinity, NaN
    };
    // The sign report follows the sign bit for zeros and infinities, so -0.0 gives both zero and
    // sign. For a NaN it stays 0 even when the NaN is negated.
    const Row rows[] = {
        {0.0, {1, 0, 0, 0}},          {-0.0, {1, 1, 0, 0}},          {-2.0, {0, 1, 0, 0}},
        {3.0, {0, 0, 0, 0}},          {INFINITY, {0, 0, 1, 0}},      {-INFINITY, {0, 1, 1, 0}},
        {std::nan(""), {0, 0, 0, 1}}, {-std::nan(""), {0, 0, 0, 1}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(classify<SingleRef>(kSingle, r.x), r.expected) << r.x;
        EXPECT_EQ(classify<DoubleRef>(kDouble, r.x), r.expected) << r.x;
        EXPECT_EQ(classify<VarFloatRef>(&kF8x30, r.x), r.expected) << r.x;
    }
}

}  // namespace
