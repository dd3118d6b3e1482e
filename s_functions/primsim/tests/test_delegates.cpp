// The delegate framework and the vector works on a block of their own (a
// SimStruct outside any model, its ports set here) with functors written
// for the tests: the tree reduction's grouping, the parts of complex
// operands, intermediates, the merge of both parts and the fixed-point
// lifting of float functors.
#include "slhost/singleblock.h"

#include "../src/creators/creators.h"
#include "../src/delegates/kinds_impl.h"
#include "../src/delegates/unary_fixed.h"
#include "../src/work/vector_works.h"

#include <sim_util/float_precisions.h>
#include <sim_util/port_types.h>
#include <sim_util/shared_state.h>

#include <simulation/amath_tempvars.h>
#include <simulation/combinational_ops.h>
#include <simulation/loop_ops.h>
#include <unitcore/messages.h>

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using simulation::FixedRef;

// 3a + 5b: every grouping of the leaves gives other weights.
struct Affine {
    explicit Affine(POperatorInfo&) {}
    // The value 7 is no neutral element of the operation: affine(7, x) is 21 + 5x, not x. A fold
    // that starts from the identity therefore gives another result than one that starts from the
    // first operand, and the tests can tell the two apart.
    void initReduce(FixedRef& r) { r.setValue(7); }
    void apply2Op(FixedRef& r, FixedRef& a, FixedRef& b) {
        // Both operands are copied into a temporary before r is written, so r may be the same
        // object as a or b, as happens when a fold accumulates in place. The result goes to r at
        // full width, without rounding to a port type.
        const mpz_class v = 3 * mpz_class(a.getRef()) + 5 * mpz_class(b.getRef());
        mpz_set(r.getRef(), v.get_mpz_t());
    }
};

struct Negate {
    explicit Negate(POperatorInfo&) {}
    void apply1Op(FixedRef& r, FixedRef& x) { r.setNeg(x); }
};

// A float functor chosen by its description's first parameter: identity,
// reciprocal, negated reciprocal, or x / x.
struct FloatCases {
    // The mode is read with at(), so a description without parameters throws std::out_of_range
    // here instead of running with an arbitrary mode.
    explicit FloatCases(POperatorInfo& d) : mMode(d.m_params.at(0)) {}
    void apply1Op(simulation::VarFloatRef& r, simulation::VarFloatRef& x) {
        if (mMode == 0) r.setValue(x);
        // An input of 0 is the interesting one: this mode then gives +infinity, the next one
        // -infinity and the last one, 0 / 0, a NaN. The fixed-point test below feeds 0 to these
        // three modes for that reason.
        if (mMode == 1) r.setRecip(x);
        if (mMode == 2) {
            r.setRecip(x);
            r.setNeg(r);
        }
        if (mMode == 3) r.setDiv(x, x);
    }
    int mMode;
};

// The grouping of the tree reduction from its definition: perfect subtrees
// over the binary digits of the leaf count, largest first, combined from
// the right.
mpz_class perfect(const std::vector<mpz_class>& leaves, std::size_t first, std::size_t n,
                  const std::function<mpz_class(const mpz_class&, const mpz_class&)>& f) {
    // n has to be a power of two, as the halves must cover the range without a remainder. For n =
    // 4 from leaf 0 the result is f(f(l0, l1), f(l2, l3)).
    if (n == 1) return leaves[first];
    return f(perfect(leaves, first, n / 2, f), perfect(leaves, first + n / 2, n / 2, f));
}
// Seven leaves are 4 + 2 + 1, so the subtrees are P4 over leaves 0 to 3, P2 over 4 and 5, and leaf
// 6 alone, and the result is f(P4, f(P2, l6)). There must be at least one leaf, because back() is
// taken of the subtree list; a single leaf comes back unchanged.
mpz_class treeOf(const std::vector<mpz_class>& leaves,
                 const std::function<mpz_class(const mpz_class&, const mpz_class&)>& f) {
    std::vector<mpz_class> subtrees;
    std::size_t at = 0;
    // The sizes go down from 2^20, so the larger subtrees take the earlier leaves. Halving 1 gives
    // 0 and ends the loop. Leaf counts of 2^21 and more would lose their upper digits.
    for (std::size_t size = std::size_t(1) << 20; size >= 1; size /= 2)
        if (leaves.size() & size) {
            subtrees.push_back(perfect(leaves, at, size, f));
            at += size;
        }
    mpz_class r = subtrees.back();
    // The decrement sits in the condition, so k runs from the last but one subtree down to 0 and
    // the unsigned index is not used after it wraps. With one subtree the body does not run.
    for (std::size_t k = subtrees.size() - 1; k-- > 0;) r = f(subtrees[k], r);
    return r;
}

// The same operation as Affine::apply2Op on plain integers, for the expected values. Order matters
// too, not just grouping: affine(2, 7) is 41 and affine(7, 2) is 31.
mpz_class affine(const mpz_class& a, const mpz_class& b) { return 3 * a + 5 * b; }

// A block "top/P" of its own, its ports int32 (or of the ids given).
class Delegates : public ::testing::Test {
protected:
    struct PortSpec {
        int width;
        bool complex;
        DTypeId type = SS_INT32;
    };

    // The members are initialized before this body runs, so S already points into the block here.
    // The temporaries allocated in the first two calls are given back by the destructor, which
    // makes every test start and end with its own set.
    Delegates() {
        GlobalTempVars::instance().Alloc();
        simulation::allocateTempVarStacks();
        initFloatPrecisions(S);
        POperatorInfo::initializeClass();
    }
    ~Delegates() override {
        GlobalTempVars::instance().Release();
        simulation::deallocateTempVarStacks();
    }

    // Call this before setting inputs: it replaces the wires of both sides by fresh ones, dropping
    // values and simulation types left from an earlier layout. Wires are numbered through the
    // ports in order, one per element, or two per element of a complex port with the real part
    // first. A second call on the same block sets up a new shape, but a PBlockPortInfo should then
    // be built anew from S.
    void ports(const std::vector<PortSpec>& ins, const std::vector<PortSpec>& outs) {
        ssSetNumInputPorts(S, static_cast<int>(ins.size()));
        ssSetNumOutputPorts(S, static_cast<int>(outs.size()));
        for (std::size_t k = 0; k < ins.size(); ++k) {
            ssSetInputPortWidth(S, static_cast<int>(k), ins[k].width);
            ssSetInputPortComplexSignal(S, static_cast<int>(k), ins[k].complex ? COMPLEX_YES : COMPLEX_NO);
            ssSetInputPortDataType(S, static_cast<int>(k), ins[k].type);
        }
        for (std::size_t k = 0; k < outs.size(); ++k) {
            ssSetOutputPortWidth(S, static_cast<int>(k), outs[k].width);
            ssSetOutputPortComplexSignal(S, static_cast<int>(k), outs[k].complex ? COMPLEX_YES : COMPLEX_NO);
            ssSetOutputPortDataType(S, static_cast<int>(k), outs[k].type);
        }
        in.assign(MAX_PORT_WIRES, OwnedWide());
        out.assign(MAX_PORT_WIRES, OwnedWide());
    }
    // The integer is stored as it is, with no check against the port's type or width; for a
    // fixed-point reading it is the stored integer, not the real-world value.
    void setInput(int wire, long value) { mpz_set_si(in[static_cast<std::size_t>(wire)].value, value); }
    mpz_class output(int wire) const { return mpz_class(out[static_cast<std::size_t>(wire)].value); }
    // The parameters point into the fixture's wire vectors rather than holding copies, so a step
    // reads what setInput wrote last and its results are seen through output().
    PWork::StepParam step() { return PWork::StepParam{S, 0, in.data(), out.data()}; }

    // Returned by value with the one output type set; the tests add parameters, port roles or
    // state to their own copy. The type is a shared static object, so the stored pointer outlives
    // the description.
    POperatorInfo fixedDescription() {
        POperatorInfo d;
        d.m_outTypes.push_back(&simulation::WideFixedType::legacy);
        return d;
    }

    // The order of these members matters. The block's initializer takes the raw pointers of the
    // three arrays, and S is taken from the block, so the arrays must be declared first;
    // destruction in reverse order then also lets the block go before its arrays.
    mexhost::ArrayPtr kind{mxCreateString("Add")};
    mexhost::ArrayPtr number{mxCreateDoubleScalar(4)};
    mexhost::ArrayPtr empty{mxCreateString("")};
    slhost::SingleBlock block{"top/P",
                              {kind.get(), number.get(), number.get(), number.get(), empty.get(), empty.get(),
                               empty.get(), empty.get(), empty.get(), empty.get(), empty.get()}};
    SimStruct* S = block.simStruct();
    std::vector<OwnedWide> in, out;
};

// With three leaves the inputs are -13, -2 and 9. The pair gives 3 * -13 + 5 * -2 = -49 and the
// result is 3 * -49 + 5 * 9 = -102; grouping from the right would give 156. The counts 1 to 9
// cover perfect trees (1, 2, 4, 8) as well as counts of two and three binary digits set.
TEST_F(Delegates, TreeReductionsGroupLikeABinaryCounter) {
    for (int leaves = 1; leaves <= 9; ++leaves) {
        ports({{leaves, false}}, {{1, false}});
        std::vector<mpz_class> values;
        for (int k = 0; k < leaves; ++k) {
            values.emplace_back(k * 11 - 13);
            setInput(k, k * 11 - 13);
        }
        POperatorInfo d = fixedDescription();
        PBlockPortInfo blkParam(S);
        PVectorTreeReduce work(S, blkParam, std::make_unique<CxDBinaryStack<Affine, FixedRef>>(d));
        work.executeStep(step());
        EXPECT_EQ(output(0), treeOf(values, affine)) << leaves << " leaves";
    }
}

TEST_F(Delegates, TreesOverInputsAndOverComplexParts) {
    // Five inputs per element, complex: the real parts in one pass, the
    // imaginary parts in the next.
    const int inputs = 5;
    std::vector<PortSpec> ins(inputs, PortSpec{2, true});
    ports(ins, {{2, true}});
    // Twenty wires are filled: five inputs of two elements with two parts. The values lie from -9
    // to 9 and the first nineteen differ from each other, so a leaf taken from the wrong wire
    // changes the result.
    for (int wire = 0; wire < inputs * 4; ++wire) setInput(wire, wire * 7 % 19 - 9);
    POperatorInfo d = fixedDescription();
    PBlockPortInfo blkParam(S);
    PVectorMapInputTree work(S, blkParam, std::make_unique<CxDElementwiseBinaryStack<Affine, FixedRef>>(d));
    work.executeStep(step());
    for (int e = 0; e < 2; ++e)
        for (int part = 0; part < 2; ++part) {
            std::vector<mpz_class> leaves;
            // Input k starts at wire 4k, its element e at 2e from there, and the imaginary part is
            // one further. For input 2, element 1, imaginary part that is 8 + 2 + 1 = 11.
            for (int k = 0; k < inputs; ++k)
                leaves.emplace_back(mpz_class(in[static_cast<std::size_t>(k * 4 + e * 2 + part)].value));
            EXPECT_EQ(output(e * 2 + part), treeOf(leaves, affine)) << "element " << e << " part " << part;
        }
}

// The values are chosen so that rounding shows the grouping. In single precision 1e8 + 1 is 1e8
// and -1e8 + 1 is -1e8, so the first four leaves give 0, and the other three give -3.75, which is
// the result. Adding from left to right would give -2.75, and an exact sum -1.75.
TEST_F(Delegates, SingleTreesRoundEachCombination) {
    const float values[] = {1e8f, 1.0f, -1e8f, 1.0f, 3.0f, 0.5f, -7.25f};
    const int leaves = 7;
    ports({{leaves, false, SS_SINGLE}}, {{1, false, SS_SINGLE}});
    // The wires carry singles, as the callbacks type them.
    for (int k = 0; k < leaves; ++k) {
        in[static_cast<std::size_t>(k)].setSPType(simulation::SPT_SINGLE);
        simulation::IEEE_Single(values[k]).Set(in[static_cast<std::size_t>(k)]);
    }
    // The output wire needs its type as well, and before the step: ports() left it a plain wide
    // value, while the work and the check at the end treat it as a single.
    out[0].setSPType(simulation::SPT_SINGLE);
    POperatorInfo d;
    d.m_outTypes.push_back(&simulation::SysSingleType::builtIn);
    PBlockPortInfo blkParam(S);
    PVectorTreeReduce work(
        S, blkParam,
        std::make_unique<CxDBinaryStack<simulation::PAddOp<simulation::SingleRef>, simulation::SingleRef>>(d));
    work.executeStep(step());
    const float expected = ((values[0] + values[1]) + (values[2] + values[3])) + ((values[4] + values[5]) + values[6]);
    EXPECT_EQ(simulation::IEEE_Single(out[0]).getFloat(), expected);
}

// The input wires hold 2 - 3i, 5 + 7i and -11 + 13i. The first work gives affine(2, 7) = 41 and
// then 3 * 41 + 5 * 13 = 188. The second begins with affine(7, 2) = 31, goes on to 128 and ends at
// 449. As the results differ, the second check cannot pass on the value the first work left on the
// wire.
TEST_F(Delegates, ReductionsReadTheOtherPartAcrossComponents) {
    // Three complex inputs into a real output.
    ports({{1, true}, {1, true}, {1, true}}, {{1, false}});
    const long parts[] = {2, -3, 5, 7, -11, 13};
    for (int wire = 0; wire < 6; ++wire) setInput(wire, parts[wire]);
    POperatorInfo d = fixedDescription();
    {
        PBlockPortInfo blkParam(S);
        PVectorMapInputsReduce work(S, blkParam, std::make_unique<CxDReduce2Op<Affine, FixedRef>>(d, false, true));
        work.executeStep(step());
        // The first operand's real part, then the others' imaginary parts.
        EXPECT_EQ(output(0), affine(affine(2, 7), 13));
    }
    {
        PBlockPortInfo blkParam(S);
        PVectorMapInputReduce work(S, blkParam, std::make_unique<CxDReduce2Op<Affine, FixedRef>>(d, false, true));
        work.executeStep(step());
        // From the identity: the first input in the same part.
        EXPECT_EQ(output(0), affine(affine(affine(7, 2), 7), 13));
    }
}

// The reducing works and the tree over two inputs on vectors, a scalar
// input serving every element, against each element's fold from its
// definition: the operands in input order, from the identity where the
// work starts there. Shapes of more inputs than a step takes at once fold
// element by element, with the same results.
TEST_F(Delegates, VectorWorksCombineEveryElementInInputOrder) {
    const std::vector<std::vector<int>> shapes = {
        {4, 4}, {4, 1}, {1, 5}, {1, 1}, {3, 1, 3}, {2, 2, 1, 2}, {2, 2, 2, 2, 2, 2, 2, 2, 1, 2}};
    for (const std::vector<int>& widths : shapes) {
        const int inputs = static_cast<int>(widths.size());
        // The widest input decides the element count, whichever position it has: {1, 5} gives five
        // elements with the first input as the scalar.
        const int elements = *std::max_element(widths.begin(), widths.end());
        std::vector<PortSpec> ins;
        for (int w : widths) ins.push_back({w, false});
        ports(ins, {{elements, false}});
        // Holds the wire at which each input begins, since the widths differ. For {3, 1, 3} the
        // starts are 0, 3 and 4, so element 2 reads wires 2, 3 and 6. No shape has more than 22
        // wires, so the formula below gives each wire of a shape a different value from -11 to 11.
        std::vector<int> first;
        int wire = 0;
        for (int w : widths) {
            first.push_back(wire);
            for (int k = 0; k < w; ++k, ++wire) setInput(wire, wire * 7 % 23 - 11);
        }
        const auto operand = [&](int i, int e) {
            const int w = widths[static_cast<std::size_t>(i)];
            return mpz_class(in[static_cast<std::size_t>(first[static_cast<std::size_t>(i)] + (w == 1 ? 0 : e))].value);
        };
        POperatorInfo d = fixedDescription();
        const auto expect = [&](PWork& work, bool fromIdentity, const char* name) {
            // The outputs are overwritten first because the works of one shape write the same
            // wires, and some of them are expected to give equal results. Without this a work that
            // wrote nothing could pass on what its predecessor left.
            for (int e = 0; e < elements; ++e) mpz_set_si(out[static_cast<std::size_t>(e)].value, 999);
            work.executeStep(step());
            for (int e = 0; e < elements; ++e) {
                // For the shape {4, 4}, element 0 has the operands -11 and -6. Starting from the
                // first input gives 3 * -11 + 5 * -6 = -63; starting from 7 gives -34 after the
                // first operand and -132 after the second.
                mpz_class r = fromIdentity ? mpz_class(7) : operand(0, e);
                for (int i = fromIdentity ? 0 : 1; i < inputs; ++i) r = affine(r, operand(i, e));
                EXPECT_EQ(output(e), r) << name << ", " << inputs << " inputs, element " << e;
            }
        };
        // The works, whether each starts from the identity, and the input
        // count each takes.
        struct WorkCase {
            const char* name;
            bool fromIdentity;
            bool twoInputsOnly;
            // A factory rather than a finished work, since a work is built from the port
            // information of the current shape. The lambdas capture the description by reference
            // and are called within the same pass of the loop, while it still exists.
            std::function<std::unique_ptr<PWork>(PBlockPortInfo&)> make;
        };
        // A tree over two leaves is a single combination of the first with the second, so it is
        // held to the same expectation as a fold from the first input.
        const WorkCase works[] = {
            {"from the first input", false, false,
             [&](PBlockPortInfo& b) {
                 return std::make_unique<PVectorMapInputsReduce>(S, b,
                                                                 std::make_unique<CxDReduce2Op<Affine, FixedRef>>(d));
             }},
            {"from the identity", true, false,
             [&](PBlockPortInfo& b) {
                 return std::make_unique<PVectorMapInputReduce>(S, b,
                                                                std::make_unique<CxDReduce2Op<Affine, FixedRef>>(d));
             }},
            {"two inputs", false, true,
             [&](PBlockPortInfo& b) {
                 return std::make_unique<PVectorMap2Input>(S, b, std::make_unique<CxDReduce2Op<Affine, FixedRef>>(d));
             }},
            {"a tree of two leaves", false, true,
             [&](PBlockPortInfo& b) {
                 return std::make_unique<PVectorMapInputTree>(S, b,
                                                              std::make_unique<CxDBinaryStack<Affine, FixedRef>>(d));
             }},
        };
        for (const WorkCase& w : works) {
            // Four of the seven shapes have two inputs and run through all four works; the other
            // three run just the first two.
            if (w.twoInputsOnly && inputs != 2) continue;
            PBlockPortInfo blkParam(S);
            const std::unique_ptr<PWork> work = w.make(blkParam);
            expect(*work, w.fromIdentity, w.name);
        }
    }
}

// Real input ports feed a complex output, so element 0 is on output wires 0 and 1 and element 1 on
// wires 2 and 3. The missing part reads as 0, whose negation is 0, or as the real part, whose
// negation equals the real output.
TEST_F(Delegates, AMissingImaginaryPartIsZeroOrTheRealPart) {
    ports({{2, false}}, {{2, true}});
    setInput(0, 4);
    setInput(1, -6);
    POperatorInfo d = fixedDescription();
    for (const bool realIfNoImag : {false, true}) {
        PBlockPortInfo blkParam(S);
        auto op = std::make_unique<CxDUnaryElementwise<Negate, FixedRef, FixedRef>>(d);
        // The flag has to be set before the operation moves into the work, as op is null from then
        // on. A fresh operation per pass keeps the two settings apart.
        op->realIfNoImag = realIfNoImag;
        PVectorMap work(S, blkParam, std::move(op));
        work.executeStep(step());
        EXPECT_EQ(output(0), -4);
        EXPECT_EQ(output(1), realIfNoImag ? -4 : 0);
        EXPECT_EQ(output(2), 6);
        EXPECT_EQ(output(3), realIfNoImag ? 6 : 0);
    }
}

TEST_F(Delegates, IntermediatesTakeEveryIndexModuloTheirSize) {
    ports({{3, true}}, {{3, true}});
    simulation::FixedRef r(&simulation::WideFixedType::legacy);
    DelegateIntermediate<FixedRef> parts(&simulation::WideFixedType::legacy, 1, 1, 2);
    // The reference is bound to a component of the intermediate and then written, so the value
    // lands in the intermediate itself. Binding it again to component 1 leaves the 21 in component
    // 0.
    parts.bind(r, 0, 0, 0);
    r.setValue(21);
    parts.bind(r, 0, 0, 1);
    r.setValue(-8);
    POperatorInfo d = fixedDescription();
    auto op = std::make_unique<CxDUnaryElementwise<Negate, FixedRef, FixedRef>>(d);
    // The imaginary part's delegate reads component (1 + 1) mod 2 = 0, the
    // real part's component 1; every element reads the one element.
    for (CxDUnary<Negate, FixedRef, FixedRef>* part : {&op->re(), &op->im()}) {
        // A borrowed pointer: the intermediate is declared before the work and so outlives it. The
        // input wires are never set in this test; the expected 8 and -21 are the negated contents
        // of components 1 and 0, which shows that the intermediate is read in their place.
        part->io.inputIntermediate = &parts;
        part->io.inputComponentOffset = 1;
    }
    PBlockPortInfo blkParam(S);
    PVectorMap work(S, blkParam, std::move(op));
    work.executeStep(step());
    for (int e = 0; e < 3; ++e) {
        EXPECT_EQ(output(2 * e), 8) << e;
        EXPECT_EQ(output(2 * e + 1), -21) << e;
    }
}

TEST_F(Delegates, MergesCombineTheVerdictsOfBothParts) {
    ports({{4, true}, {4, true}}, {{4, false}});
    // Equal in both parts, in the real part only, in the imaginary part
    // only, in neither.
    const long a[] = {1, 2, 3, 4, 5, 6, 7, 8};
    const long b[] = {1, 2, 3, 9, 9, 6, 9, 9};
    // Each complex port of four elements takes eight wires, so the second operand starts at wire
    // 8. Element 1 compares 3 + 4i with 3 + 9i: the real parts agree, the imaginary parts don't,
    // and the merged verdict is 0. The output is real, with one wire per element.
    for (int wire = 0; wire < 8; ++wire) {
        setInput(wire, a[wire]);
        setInput(8 + wire, b[wire]);
    }
    POperatorInfo compare = fixedDescription();
    POperatorInfo merge = fixedDescription();
    merge.m_params = {1, 1};
    PBlockPortInfo blkParam(S);
    PVectorMap work(
        S, blkParam,
        std::make_unique<CxDBinaryCompMerge<simulation::PCompareEQ<FixedRef>, simulation::PAnd<0>, FixedRef, FixedRef>>(
            compare, merge));
    work.executeStep(step());
    EXPECT_EQ(output(0), 1);
    EXPECT_EQ(output(1), 0);
    EXPECT_EQ(output(2), 0);
    EXPECT_EQ(output(3), 0);
}

TEST_F(Delegates, FixedPointFormsOfFloatFunctorsRoundAndSaturate) {
    // Output: signed 8 bits at fraction 0; inputs at fraction 1.
    ports({{1, false}}, {{1, false}});
    struct Case {
        int mode;
        long input;
        long expected;
    };
    // The input column holds stored integers with one fraction bit, so 3004 means 1502 and
    // saturates to 127, and -401 means -200.5 and saturates to -128. Ties go to the even neighbour
    // on both sides of zero, which is why 2.5 gives 2 while 3.5 gives 4.
    const Case cases[] = {
        {0, 3004, 127},                // 1502
        {0, 5, 2},                     // 2.5 to even
        {0, 7, 4},                     // 3.5 to even
        {0, -5, -2},                   // -2.5 to even
        {0, -401, -128}, {1, 0, 127},  // +infinity
        {2, 0, -128},                  // -infinity
        {3, 0, 0},                     // NaN
    };
    for (const Case& c : cases) {
        // Two descriptions are needed: this one is for the float functor, with the mode as its
        // first parameter, and d is for the fixed-point form around it, with the layout stated
        // above. d keeps a plain pointer to this one, so it is declared first and lives until the
        // work is gone.
        POperatorInfo floats;
        floats.m_outTypes.push_back(POperatorInfo::silverType());
        floats.m_params = {c.mode};
        POperatorInfo d = fixedDescription();
        d.m_params = {1, 0, -8};
        d.floatDescription = &floats;
        setInput(0, c.input);
        PBlockPortInfo blkParam(S);
        PVectorMap work(S, blkParam, std::make_unique<CxDUnary<PUnaryFixed<FloatCases>, FixedRef, FixedRef>>(d));
        work.executeStep(step());
        EXPECT_EQ(output(0), c.expected) << "mode " << c.mode << ", input " << c.input;
    }
}

TEST_F(Delegates, NonCombinationalWorksNeedNoInputsWhenTheStateSuffices) {
    // A loop controller: its outputs come from its state.
    ports({{1, false}, {1, false}, {1, false}, {1, false}, {1, false}, {1, false}},
          {{1, false}, {1, false}, {1, false}, {1, false}, {1, false}, {1, false}});
    simulation::OperationFixedState state(8);
    // Slot 5 is the one the data output 5 shows at the end. The value 42 cannot come from an
    // input, as no input is set.
    mpz_set_si(state.m_values[5].value, 42);
    POperatorInfo d = fixedDescription();
    d.m_params = {0};
    // The roles must cover the six inputs and six outputs that the ports declare: inputs 0, 1 and
    // 5 and outputs 0 to 4 carry control, inputs 2 to 4 and output 5 carry data.
    for (unsigned port : {0u, 1u, 5u}) d.ctrlPortIn(port);
    for (unsigned port : {2u, 3u, 4u}) d.dataPortIn(port, nullptr);
    for (unsigned port = 0; port < 5; ++port) d.ctrlPortOut(port);
    d.dataPortOut(5, nullptr);
    d.m_state = &state;
    PBlockPortInfo blkParam(S);
    PVectorMapNonComb work(S, blkParam,
                           std::make_unique<CxDGeneralNonComb<simulation::PForLoopB, FixedRef, FixedRef>>(d));
    PWork::StepParam p = step();
    // The null pointer goes into a local copy of the step parameters and makes the point of the
    // test: a work that tried to read an input here would dereference it.
    p.inputs = nullptr;
    EXPECT_FALSE(work.acceptStep(p));
    EXPECT_EQ(output(5), 42);
}

// The results are compared as pointers, so the test asks for the one shared type object and not
// for an equal one. A fixed-point port has no simulation type of its own unless the legacy flag
// asks for the wide one.
TEST_F(Delegates, SimulationTypesOfPorts) {
    const PDataType fixed(12, 4, true, false);
    const PDataType dbl(&simulation::SysDoubleType::builtIn);
    const PDataType sgl(&simulation::SysSingleType::builtIn);
    EXPECT_EQ(POperatorInfo::vTypeFor(fixed, 0), nullptr);
    EXPECT_EQ(POperatorInfo::vTypeFor(fixed, POperatorInfo::kFixedLegacy), &simulation::WideFixedType::legacy);
    EXPECT_EQ(POperatorInfo::vTypeFor(dbl, 0), &simulation::SysDoubleType::builtIn);
    EXPECT_EQ(POperatorInfo::vTypeFor(dbl, POperatorInfo::kVariablePrecision),
              PFloatPrecisionDict::lookupName("float64_m52"));
    EXPECT_EQ(POperatorInfo::vTypeFor(sgl, POperatorInfo::kVariablePrecision),
              PFloatPrecisionDict::lookupName("float32_m23"));
}

// Checks whose cases no model of the harness reaches: the port set-up
// makes a multiplexer's select real and its width follow the output, the
// type rules refuse an empty choice of bits, and dialog values of three
// dimensions cannot be written.
TEST_F(Delegates, ChecksOfLayoutsTheModelsDoNotReach) {
    // Gives the key of the FENBAException a check throws, or an empty string when it throws none,
    // so that a check which lets the layout pass fails the comparison. Exceptions of other kinds
    // go through to the test framework and fail the test.
    auto keyOf = [](const std::function<void()>& check) {
        try {
            check();
        } catch (const FENBAException& e) {
            return e.getKey();
        }
        return std::string();
    };
    ports({{1, true}, {3, false}, {3, false}}, {{3, false}});
    {
        PBlockPortInfo blkParam(S);
        EXPECT_EQ(keyOf([&] { validateMux(S, blkParam); }), "MUX_SELECT_COMPLEX");
    }
    // A select of two elements is neither a single one for the whole vector nor one per data
    // element, as the data are three wide.
    ports({{2, false}, {3, false}, {3, false}}, {{3, false}});
    {
        PBlockPortInfo blkParam(S);
        EXPECT_EQ(keyOf([&] { validateMux(S, blkParam); }), "MUX_SELECT_VECTOR_MISMATCH");
    }
    // Dialog parameter 10 of the block: an empty array, then 2 x 2 x 2.
    mexhost::ArrayPtr none{mxCreateDoubleMatrix(0, 0, mxREAL)};
    const mwSize dims[] = {2, 2, 2};
    mexhost::ArrayPtr cube{mxCreateNumericArray(3, dims, mxDOUBLE_CLASS, mxREAL)};
    for (const mxArray* value : {none.get(), cube.get()}) {
        // The value under test is part of the dialog, which is given when the block is
        // constructed, so each value needs a block of its own. Its ports are set by hand below,
        // because ports() writes to the fixture's S.
        slhost::SingleBlock other{"top/Q",
                                  {kind.get(), number.get(), number.get(), number.get(), empty.get(), empty.get(),
                                   empty.get(), empty.get(), empty.get(), empty.get(), value}};
        SimStruct* Q = other.simStruct();
        ssSetNumInputPorts(Q, 1);
        ssSetNumOutputPorts(Q, 1);
        ssSetInputPortDataType(Q, 0, SS_INT32);
        ssSetOutputPortDataType(Q, 0, SS_INT32);
        PBlockPortInfo blkParam(Q);
        if (value == none.get())
            EXPECT_EQ(keyOf([&] { validateChooseBits(Q, blkParam); }), "MISSING_INITIALIZATION_CHOOSEBITS");
        else
            EXPECT_EQ(keyOf([&] { validateLookupTable(Q, blkParam); }), "INVALID_INIT_DIMENSIONS");
    }
}

}  // namespace
