// The primitive library's rewrites for hard floating point, behind the three
// fusion passes. Each looks at one block and the blocks that drive its
// inputs and, when every wire involved carries a single-precision float,
// replaces the block: plain adders and subtractors for run-time chosen or
// fused ones, negations folded into their neighbours, a product or scaled
// value merged with the adder or subtractor after it. Operands are the
// inputs keyed 0 and 1 (0 alone for a negation and a constant multiplier);
// a block without them, or with another number of inputs, stays as it is.
// New blocks go into the block's model under its name; the blocks that
// drove the replaced one stay for their other consumers.
#pragma once

#include "fsdk/fusefloatpass.h"

namespace fsdk {

// x0 + (s ? x1 : -x1) with an adder, a multiplexer and a negation.
class AddSubFuseFloatSplitHandler : public FuseFloatSplitHandler {
public:
    void fusefloatsplit(Block& block, GlobalTypePass& types, const RefChain& refChain) const override;
};

// The sum and the difference as an adder and a subtractor of their own.
class AddSubFusedFuseFloatSplitHandler : public FuseFloatSplitHandler {
public:
    void fusefloatsplit(Block& block, GlobalTypePass& types, const RefChain& refChain) const override;
};

// A product (a multiplier, or a constant multiplier whose constant becomes a
// single-precision constant) on input 0, else on input 1, merged with the
// adder or subtractor into a multiply-add or multiply-subtract.
class AddFuseFloatJoinHandler : public FuseFloatJoinHandler {
public:
    void fusefloatjoin(Block& block, GlobalTypePass& types, const RefChain& refChain) const override;
};

// -n + x as x - n; x + -n as x - n; x - -n as x + n.
class AddFuseFloatNegHandler : public FuseFloatNegHandler {
public:
    void fusefloatneg(Block& block, GlobalTypePass& types, const RefChain& refChain) const override;
};

// A negation of a negation, of a constant, or of a difference or scaling
// that feeds nothing else, folded into a block of its own.
class NegFuseFloatNegHandler : public FuseFloatNegHandler {
public:
    void fusefloatneg(Block& block, GlobalTypePass& types, const RefChain& refChain) const override;
};

}  // namespace fsdk
