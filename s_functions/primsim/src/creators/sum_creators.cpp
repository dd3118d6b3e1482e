// The add (of several inputs, or of the elements of one) and the scalar
// product. Float sums run as tree reductions on the engine's value stacks,
// in the grouping of the tree reducer; fixed-point sums are exact. Single
// and double add in their own format at every level, so a partial sum past
// the largest number is an infinity there. A float precision adds at its
// precision with the exponent of a partial sum unbounded, and only the
// result written into the output's format overflows: with M its largest
// number, (M + M) - M is M and (M + M / 8) - inf is -inf. The adder trees
// model generation builds for these formats keep a wider exponent between
// their levels as well, so the generated hardware gives the same sums.
#include "arith_creators.h"
#include "arith_support.h"
#include "creator_support.h"

#include "../delegates/kinds_impl.h"
#include "../functors/complex_sum.h"

#include <simulation/combinational_ops.h>

#include <algorithm>
#include <vector>

using simulation::FixedRef;
using simulation::PAddOp;
using simulation::PMultOp;

using namespace arith;

namespace {

template <class T>
PWorkPtr addWork(SimStruct* S, PBlockPortInfo& b, POperatorInfo& d) {
    const bool oneInput = b.inputs.size() == 1;
    const bool complex = complexOut(b, 0);
    if constexpr (isFixed<T>) {
        std::unique_ptr<CxDReduce> op;
        if (complex)
            op = std::make_unique<CxD2InputsElementwise<PAddOp<T>, T>>(d);
        else
            op = std::make_unique<CxDReduce2Op<PAddOp<T>, T>>(d);
        if (oneInput) return std::make_unique<PVectorReduce>(S, b, std::move(op));
        // An exact sum from the first input is the sum from zero.
        return std::make_unique<PVectorMapInputsReduce>(S, b, std::move(op));
    } else {
        std::unique_ptr<CxDStack> op;
        if (complex)
            op = std::make_unique<CxDElementwiseBinaryStack<PAddOp<T>, T>>(d);
        else
            op = std::make_unique<CxDBinaryStack<PAddOp<T>, T>>(d);
        if (oneInput) return std::make_unique<PVectorTreeReduce>(S, b, std::move(op));
        return std::make_unique<PVectorMapInputTree>(S, b, std::move(op));
    }
}

unsigned productCount(const PBlockPortInfo& b) {
    return static_cast<unsigned>(std::max(b.inputs[0].vecWidth, b.inputs[1].vecWidth));
}

// The products of element e into cell e of `products`, then their tree sum.
template <class T>
void chain(CxDReduce2Op<PMultOp<T>, T>& product, CxDBinaryStack<PAddOp<T>, T>& sum, DelegateIntermediate<T>& products) {
    product.io.outputIntermediate = &products;
    sum.io.inputIntermediate = &products;
}

template <class T>
PWorkPtr createRealScalarProductWork(SimStruct* S, PBlockPortInfo& b, POperatorInfo& productInfo,
                                     POperatorInfo& sumInfo) {
    auto products = std::make_unique<DelegateIntermediate<T>>(sumInfo.vtOut(0), 1, productCount(b), 1);
    auto product = std::make_unique<CxDReduce2Op<PMultOp<T>, T>>(productInfo);
    auto sum = std::make_unique<CxDBinaryStack<PAddOp<T>, T>>(sumInfo);
    chain(*product, *sum, *products);
    std::vector<std::unique_ptr<CxDReduce>> maps;
    maps.push_back(std::move(product));
    std::vector<std::unique_ptr<CxDStack>> reduces;
    reduces.push_back(std::move(sum));
    auto w = std::make_unique<PVectorReduce2InputReduce>(S, b, std::move(maps), std::move(reduces), nullptr);
    w->addResource(std::move(products));
    return w;
}

// Four partial product sums (re re, im im, re im, im re) into the cells of
// a 2 x 2 intermediate, (re re, re im) and (im im, im re), then one complex
// difference and sum of the two pairs.
template <class T>
PWorkPtr createComplexScalarProductWork(SimStruct* S, PBlockPortInfo& b, POperatorInfo& productInfo,
                                        POperatorInfo& sumInfo) {
    struct Partial {
        bool imag, cross;
        unsigned element;  // of the merge intermediate
    };
    const Partial partials[] = {{false, false, 0}, {true, false, 1}, {false, true, 0}, {true, true, 1}};
    auto merged = std::make_unique<DelegateIntermediate<T>>(sumInfo.vtOut(0), 1, 2, 2);
    std::vector<std::unique_ptr<CxDReduce>> maps;
    std::vector<std::unique_ptr<CxDStack>> reduces;
    std::vector<std::unique_ptr<DelegateIntermediate<T>>> products;
    for (const Partial& p : partials) {
        products.push_back(std::make_unique<DelegateIntermediate<T>>(sumInfo.vtOut(0), 1, productCount(b), 1));
        auto product = std::make_unique<CxDReduce2Op<PMultOp<T>, T>>(productInfo, p.imag, p.cross);
        // The sum's part names its cell of the merge: real for the first two
        // sums, imaginary for the others.
        auto sum = std::make_unique<CxDBinaryStack<PAddOp<T>, T>>(sumInfo, p.cross);
        chain(*product, *sum, *products.back());
        sum->io.outputIntermediate = merged.get();
        sum->io.outputElementOffset = p.element;
        maps.push_back(std::move(product));
        reduces.push_back(std::move(sum));
    }
    auto final = std::make_unique<CxD2InputsReIm<PComplexSubAdd<T>, T>>(sumInfo);
    final->io.inputIntermediate = merged.get();
    auto w = std::make_unique<PVectorReduce2InputReduce>(S, b, std::move(maps), std::move(reduces), std::move(final));
    for (auto& p : products) w->addResource(std::move(p));
    w->addResource(std::move(merged));
    return w;
}

bool allOf(const PBlockPortInfo& b, bool (PDataType::*is)() const) {
    return (outType(b, 0).*is)() && (inType(b, 0).*is)() && (inType(b, 1).*is)();
}

}  // namespace

PWorkPtr createAddWork(SimStruct* S, PBlockPortInfo& b) {
    if (b.outputs.size() != 1 || b.inputs.empty()) return nullptr;
    Operation op = operationOf(b);
    return withRep(op.rep, [&](auto tag) { return addWork<typename decltype(tag)::type>(S, b, op.description); });
}

PWorkPtr createScalarProductWork(SimStruct* S, PBlockPortInfo& b) {
    if (!ports(b, 2, 1) || b.outputs[0].complexity > 2) return nullptr;
    POperatorInfo productInfo;
    POperatorInfo sumInfo = outputDescription(b);
    productInfo.addVtIn(inType(b, 0), POperatorInfo::kFixedLegacy);
    productInfo.addVtIn(inType(b, 1), POperatorInfo::kFixedLegacy);
    productInfo.addVtOut(outType(b, 0), POperatorInfo::kFixedLegacy);
    // Mixed single and double ports compute as variable precision.
    Rep rep = Rep::kFixed;
    if (allOf(b, &PDataType::isSingle))
        rep = Rep::kSingle;
    else if (allOf(b, &PDataType::isDouble))
        rep = Rep::kDouble;
    else if (outType(b, 0).isFloat())
        rep = Rep::kVarFloat;
    // The raw products carry the sum of the inputs' fraction lengths.
    b.setAllInputFlags();
    return withRep(rep, [&](auto tag) {
        using T = typename decltype(tag)::type;
        if (complexOut(b, 0)) return createComplexScalarProductWork<T>(S, b, productInfo, sumInfo);
        return createRealScalarProductWork<T>(S, b, productInfo, sumInfo);
    });
}
