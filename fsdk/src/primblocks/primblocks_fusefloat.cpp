#include "primblocks_fusefloat.h"

#include <initializer_list>

#include "core/blockkinds.h"
#include "fsdk/primblocks_names.h"
#include "primblocks_network.h"

namespace fsdk {

namespace {

using internal::isOfKind;
using internal::prim::Network;
using internal::prim::resultOf;

// What the rewrites of one block read and make.
class Fusing {
public:
    Fusing(Block& block, GlobalTypePass& types, const RefChain& refChain) : mNetwork(block, types, refChain) {}

    Block& block() const { return mNetwork.block(); }

    // The wire on the block's input k, or null.
    static Wire* input(Block& block, int k) {
        Port* port = block.getPort(NumberValue::get(k, block.getContext()));
        return port ? &port->getWire() : nullptr;
    }
    // The block's inputs are exactly 0 to n - 1.
    static bool hasOperands(const Block& block, int n) {
        if (block.port_size() != static_cast<std::size_t>(n)) return false;
        for (int k = 0; k < n; ++k)
            if (!block.getPort(NumberValue::get(k, block.getContext()))) return false;
        return true;
    }
    static bool isOperator(const Block& block, const StaticString& kind, int n) {
        return isOfKind(block, kind) && hasOperands(block, n);
    }
    // The constant of a block: its A_CONST_VALUE when that is a number.
    using Constant = ValueRefBase<const NumberValue>;
    static Constant constantOf(const Block& block) {
        return valueAs<const NumberValue>(block.getParam(A_CONST_VALUE.get(block.getContext())));
    }

    // Every wire is there and carries a single-precision float.
    bool single(std::initializer_list<const Wire*> wires) const {
        for (const Wire* wire : wires)
            if (!wire || !mNetwork.typeOf(*wire).canbeHardFloatSingle()) return false;
        return true;
    }

    // A new block of the kind beside the block, with its inputs 0, 1, ...
    Block& make(const StaticString& kind, std::initializer_list<Wire*> inputs) {
        Block& made = mNetwork.add(kind);
        int k = 0;
        for (Wire* wire : inputs) made.setParam(NumberValue::get(k++, made.getContext()), *wire);
        return made;
    }
    // A single-precision constant of the value.
    Block& constant(const PureValueRef& value) {
        Block& made = make(A_CONST_BLOCK, {});
        made[A_CONST_VALUE] = value;
        made[A_CONST_TYPE] = NumTypeSpec::sfloatIEEE(23, 8).toValue(made.getContext());
        return made;
    }
    // -k, through a double as the hardware's constants are.
    PureValueRef negated(const Constant& k) const { return NumberValue::get(-k->toDouble(), block().getContext()); }

    // The wire takes over the consumers of the block's output; with the last
    // one, the block goes.
    void takeOver(const StaticString& output, Wire& result) const {
        block().getWire(output.get(block().getContext()))->replace(result);
    }
    void finish() const { delete &block(); }

private:
    Network mNetwork;
};

// An add or subtract of inputs 0 and 1 whose result and operands are all
// single precision; its operand wires go to x0 and x1.
bool singleAddition(const Fusing& fusing, Wire*& x0, Wire*& x1) {
    Block& block = fusing.block();
    if (!FSDK_ASSERT(block[A_BLOCK_TYPE] == A_ADD_BLOCK || block[A_BLOCK_TYPE] == A_SUB_BLOCK)) return false;
    if (!Fusing::hasOperands(block, 2)) return false;
    x0 = Fusing::input(block, 0);
    x1 = Fusing::input(block, 1);
    return fusing.single({block.getWire(A_PRIM_WIRE_OUT.get(block.getContext())), x0, x1});
}

}  // namespace

void AddSubFuseFloatSplitHandler::fusefloatsplit(Block& block, GlobalTypePass& types, const RefChain& refChain) const {
    if (!FSDK_ASSERT(block[A_BLOCK_TYPE] == A_ADDSUB_BLOCK)) return;
    Fusing fusing(block, types, refChain);
    Port* select = block.getPort(A_ADDSUB_PORT_SELECT.get(block.getContext()));
    Wire* x0 = Fusing::input(block, 0);
    Wire* x1 = Fusing::input(block, 1);
    if (block.port_size() != 3 || !select || !x0 || !x1) return;
    if (!fusing.single({block.getWire(A_PRIM_WIRE_OUT.get(block.getContext())), x0, x1})) return;

    Wire& negated = resultOf(fusing.make(A_NEG_BLOCK, {x1}));
    Block& mux = fusing.make(A_MUX_BLOCK, {&negated, x1});
    mux.setParam(A_MUX_PORT_SELECT.get(block.getContext()), select->getWire());
    Wire& chosen = resultOf(mux);
    fusing.takeOver(A_PRIM_WIRE_OUT, resultOf(fusing.make(A_ADD_BLOCK, {x0, &chosen})));
    fusing.finish();
}

void AddSubFusedFuseFloatSplitHandler::fusefloatsplit(Block& block, GlobalTypePass& types,
                                                      const RefChain& refChain) const {
    if (!FSDK_ASSERT(block[A_BLOCK_TYPE] == A_ADDSUBFUSED_BLOCK)) return;
    Fusing fusing(block, types, refChain);
    if (!Fusing::hasOperands(block, 2)) return;
    Wire* x0 = Fusing::input(block, 0);
    Wire* x1 = Fusing::input(block, 1);
    Context* ctx = block.getContext();
    if (!fusing.single({block.getWire(A_PRIM_WIRE_OUT.get(ctx)), block.getWire(A_PRIM_WIRE_AUX.get(ctx)), x0, x1}))
        return;

    fusing.takeOver(A_PRIM_WIRE_OUT, resultOf(fusing.make(A_ADD_BLOCK, {x0, x1})));
    fusing.takeOver(A_PRIM_WIRE_AUX, resultOf(fusing.make(A_SUB_BLOCK, {x0, x1})));
    fusing.finish();
}

void AddFuseFloatJoinHandler::fusefloatjoin(Block& block, GlobalTypePass& types, const RefChain& refChain) const {
    Fusing fusing(block, types, refChain);
    Wire *x0, *x1;
    if (!singleAddition(fusing, x0, x1)) return;
    const bool subtract = block[A_BLOCK_TYPE] == A_SUB_BLOCK;
    Block& d0 = x0->getBlock();
    Block& d1 = x1->getBlock();
    const StaticString& fused = subtract ? A_FLOAT_MULTSUB_BLOCK : A_FLOAT_MULTADD_BLOCK;

    // A: m0·m1 ± x1.
    if (Fusing::isOperator(d0, A_MULT_BLOCK, 2) && fusing.single({Fusing::input(d0, 0), Fusing::input(d0, 1)})) {
        fusing.takeOver(A_PRIM_WIRE_OUT,
                        resultOf(fusing.make(fused, {Fusing::input(d0, 0), Fusing::input(d0, 1), x1})));
        return fusing.finish();
    }
    // B: m0·m1 + x0, or -(m0·m1 - x0).
    if (Fusing::isOperator(d1, A_MULT_BLOCK, 2) && fusing.single({Fusing::input(d1, 0), Fusing::input(d1, 1)})) {
        Wire* product = &resultOf(fusing.make(fused, {Fusing::input(d1, 0), Fusing::input(d1, 1), x0}));
        if (subtract) product = &resultOf(fusing.make(A_NEG_BLOCK, {product}));
        fusing.takeOver(A_PRIM_WIRE_OUT, *product);
        return fusing.finish();
    }
    // C: c·k ± x1.
    const Fusing::Constant k0 = Fusing::constantOf(d0);
    if (Fusing::isOperator(d0, A_CONSTMULT_BLOCK, 1) && fusing.single({Fusing::input(d0, 0)}) && k0.valid()) {
        Wire& q = resultOf(fusing.constant(k0));
        fusing.takeOver(A_PRIM_WIRE_OUT, resultOf(fusing.make(fused, {Fusing::input(d0, 0), &q, x1})));
        return fusing.finish();
    }
    // D: c·(±k) + x0.
    const Fusing::Constant k1 = Fusing::constantOf(d1);
    if (Fusing::isOperator(d1, A_CONSTMULT_BLOCK, 1) && fusing.single({Fusing::input(d1, 0)}) && k1.valid()) {
        Wire& q = resultOf(fusing.constant(subtract ? fusing.negated(k1) : PureValueRef(k1)));
        fusing.takeOver(A_PRIM_WIRE_OUT, resultOf(fusing.make(A_FLOAT_MULTADD_BLOCK, {Fusing::input(d1, 0), &q, x0})));
        return fusing.finish();
    }
}

void AddFuseFloatNegHandler::fusefloatneg(Block& block, GlobalTypePass& types, const RefChain& refChain) const {
    Fusing fusing(block, types, refChain);
    Wire *x0, *x1;
    if (!singleAddition(fusing, x0, x1)) return;
    const bool subtract = block[A_BLOCK_TYPE] == A_SUB_BLOCK;
    Block& d0 = x0->getBlock();
    Block& d1 = x1->getBlock();

    // -n + x1 = x1 - n.
    if (!subtract && Fusing::isOperator(d0, A_NEG_BLOCK, 1) && fusing.single({Fusing::input(d0, 0)})) {
        fusing.takeOver(A_PRIM_WIRE_OUT, resultOf(fusing.make(A_SUB_BLOCK, {x1, Fusing::input(d0, 0)})));
        return fusing.finish();
    }
    // x0 + -n = x0 - n, x0 - -n = x0 + n.
    if (Fusing::isOperator(d1, A_NEG_BLOCK, 1) && fusing.single({Fusing::input(d1, 0)})) {
        fusing.takeOver(A_PRIM_WIRE_OUT,
                        resultOf(fusing.make(subtract ? A_ADD_BLOCK : A_SUB_BLOCK, {x0, Fusing::input(d1, 0)})));
        return fusing.finish();
    }
}

void NegFuseFloatNegHandler::fusefloatneg(Block& block, GlobalTypePass& types, const RefChain& refChain) const {
    if (!FSDK_ASSERT(block[A_BLOCK_TYPE] == A_NEG_BLOCK)) return;
    if (!Fusing::hasOperands(block, 1)) return;
    Fusing fusing(block, types, refChain);
    Wire* x = Fusing::input(block, 0);
    if (!fusing.single({block.getWire(A_PRIM_WIRE_OUT.get(block.getContext())), x})) return;
    Block& d = x->getBlock();

    // --y = y: the consumers read y, the inner negation stays.
    Wire* y = Fusing::input(d, 0);
    if (Fusing::isOperator(d, A_NEG_BLOCK, 1) && fusing.single({y}) && &y->getBlock() != &block) {
        fusing.takeOver(A_PRIM_WIRE_OUT, *y);
        return fusing.finish();
    }
    // -k as a constant of its own.
    const Fusing::Constant k = Fusing::constantOf(d);
    if (Fusing::isOperator(d, A_CONST_BLOCK, 0) && k.valid()) {
        fusing.takeOver(A_PRIM_WIRE_OUT, resultOf(fusing.constant(fusing.negated(k))));
        return fusing.finish();
    }
    // Only a difference or scaling that feeds nothing else is rebuilt.
    if (x->port_size() != 1) return;
    // -(s0 - s1) = s1 - s0.
    if (Fusing::isOperator(d, A_SUB_BLOCK, 2) && fusing.single({Fusing::input(d, 0), Fusing::input(d, 1)})) {
        fusing.takeOver(A_PRIM_WIRE_OUT,
                        resultOf(fusing.make(A_SUB_BLOCK, {Fusing::input(d, 1), Fusing::input(d, 0)})));
        return fusing.finish();
    }
    // -(k·c) = (-k)·c.
    if (Fusing::isOperator(d, A_CONSTMULT_BLOCK, 1) && fusing.single({Fusing::input(d, 0)}) && k.valid()) {
        Block& scaled = fusing.make(A_CONSTMULT_BLOCK, {Fusing::input(d, 0)});
        scaled[A_CONST_VALUE] = fusing.negated(k);
        fusing.takeOver(A_PRIM_WIRE_OUT, resultOf(scaled));
        return fusing.finish();
    }
}

}  // namespace fsdk
