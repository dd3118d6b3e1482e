// The primitive block library's rewriting handlers: which inputs of a kind
// are booleans (for the boolean unrelaxing), what tells the floating-point
// components of a kind apart and how two of them are rebuilt inside their
// component, and the composite decomposers that rebuild a block from
// simpler primitives. All are stateless; one object serves every block of
// its kind in a Context.
#pragma once

#include "fsdk/decomposecompositehandler.h"
#include "fsdk/decomposefloathandler.h"
#include "fsdk/unrelaxboolshandler.h"

namespace fsdk {
namespace internal {

// ------------------------------------------------------ boolean inputs

// The controls keyed ("selectPortkeyCtrl", anything).
class SelectUnrelaxHandler : public UnrelaxBoolsHandler {
public:
    bool isBoolPort(PureValueRef key) const override;
};

// The two write enables.
class DualMemUnrelaxHandler : public UnrelaxBoolsHandler {
public:
    bool isBoolPort(PureValueRef key) const override;
};

// The enable.
class CounterSequenceUnrelaxHandler : public UnrelaxBoolsHandler {
public:
    bool isBoolPort(PureValueRef key) const override;
};

// The enable and the load.
class LdCounterUnrelaxHandler : public UnrelaxBoolsHandler {
public:
    bool isBoolPort(PureValueRef key) const override;
};

// The write enable, the read acknowledge and the flush.
class FIFOUnrelaxHandler : public UnrelaxBoolsHandler {
public:
    bool isBoolPort(PureValueRef key) const override;
};

// ------------------------------------------- floating-point components

// The rounding ("correctRounding" when absent).
class DecomposeFloatRoundingHandler : public DecomposeFloatHandler {
public:
    void appendBlockParameters(std::vector<PureValueRef>& key, const Block& block) const override;
};

// The adder architecture ("addFpArchSoleDatapath" when absent), then the
// rounding.
class DecomposeFloatAdderHandler : public DecomposeFloatRoundingHandler {
public:
    void appendBlockParameters(std::vector<PureValueRef>& key, const Block& block) const override;
};

// The fused datapath and the normalisation threshold (0 when absent), then
// the adder's parameters.
class DecomposeFloatAdderTreeHandler : public DecomposeFloatAdderHandler {
public:
    void appendBlockParameters(std::vector<PureValueRef>& key, const Block& block) const override;
};

// The cast mode.
class DecomposeCastFloatHandler : public DecomposeFloatHandler {
public:
    void appendBlockParameters(std::vector<PureValueRef>& key, const Block& block) const override;
};

// The constant.
class DecomposeConstMultFloatHandler : public DecomposeFloatHandler {
public:
    void appendBlockParameters(std::vector<PureValueRef>& key, const Block& block) const override;
};

// The accumulator's bounds.
class DecomposeAccFloatHandler : public DecomposeFloatHandler {
public:
    void appendBlockParameters(std::vector<PureValueRef>& key, const Block& block) const override;
};

// The banks and the coefficients.
class DecomposePolynomialFloatHandler : public DecomposeFloatHandler {
public:
    void appendBlockParameters(std::vector<PureValueRef>& key, const Block& block) const override;
};

// The fused datapath, the normalisation threshold and the rounding. Inside
// its component the product of interleaved vectors a0 b0 a1 b1 ... becomes
// one float-library multiplier per pair feeding one adder, unless the fused
// datapath (setting 5) is asked for with both vectors in one format.
class DecomposeScalarProductFloatHandler : public DecomposeFloatHandler {
public:
    void decompose(Block& block, GlobalTypePass& types) const override;
    void appendBlockParameters(std::vector<PureValueRef>& key, const Block& block) const override;
};

// Inside its component an adder of inputs 0 and 1 and a multiplexer that
// passes the load value under the load control; the block stays behind.
class DecomposeAddSloadFloatHandler : public DecomposeFloatHandler {
public:
    void decompose(Block& block, GlobalTypePass& types) const override;
};

}  // namespace internal

// ------------------------------------------------- composite decomposers
// Each one checks what it reads first: a block with an input it needs
// unconnected or an output it rebuilds missing is reported and stays as it
// is.

// A fixed-point conversion: rounding to the output's fraction bits, the
// low bits of the result read as the output type, and clamping to the
// output range where saturation is asked for and can occur.
class CastDecomposeHandler : public DecomposeCompositeHandler {
public:
    void decompose(Block& block, GlobalTypePass& types, const RefChain& refChain) const override;
};

// A holding register per numbered output: address decoder, multiplexer,
// one-cycle feedback and a type pin.
class DemuxDecomposeHandler : public DecomposeCompositeHandler {
public:
    void decompose(Block& block, GlobalTypePass& types, const RefChain& refChain) const override;
};

// Fixed point: an adder and a subtractor.
class AddSubFusedDecomposeHandler : public DecomposeCompositeHandler {
public:
    void decompose(Block& block, GlobalTypePass& types, const RefChain& refChain) const override;
};

// max(min(in0, in1), in2).
class SaturateDecomposeHandler : public DecomposeCompositeHandler {
public:
    void decompose(Block& block, GlobalTypePass& types, const RefChain& refChain) const override;
};

// Fixed point: in0 − in1 when in1 < in0, else 0.
class DimDecomposeHandler : public DecomposeCompositeHandler {
public:
    void decompose(Block& block, GlobalTypePass& types, const RefChain& refChain) const override;
};

// Not floating point: a left barrel shifter, around a biased shift amount
// when the amount is signed.
class MultPow2DecomposeHandler : public DecomposeCompositeHandler {
public:
    void decompose(Block& block, GlobalTypePass& types, const RefChain& refChain) const override;
};

// Fixed point: the input of smaller magnitude, the smaller value on a tie.
class MagMinDecomposeHandler : public DecomposeCompositeHandler {
public:
    void decompose(Block& block, GlobalTypePass& types, const RefChain& refChain) const override;
};

// Fixed point: the input of larger magnitude, the larger value on a tie.
class MagMaxDecomposeHandler : public DecomposeCompositeHandler {
public:
    void decompose(Block& block, GlobalTypePass& types, const RefChain& refChain) const override;
};

// Zero, sign, infinity and not-a-number read off the fields of the
// floating-point input's bit pattern.
class FloatClassifierDecomposeHandler : public DecomposeCompositeHandler {
public:
    void decompose(Block& block, GlobalTypePass& types, const RefChain& refChain) const override;
};

// Fixed point: x, or its negation when the sign bit is set. An unsigned
// input is passed on as it is.
class AbsDecomposeHandler : public DecomposeCompositeHandler {
public:
    void decompose(Block& block, GlobalTypePass& types, const RefChain& refChain) const override;
};

// Fixed point: a multiplexer that passes b when a >= b.
class MinDecomposeHandler : public DecomposeCompositeHandler {
public:
    void decompose(Block& block, GlobalTypePass& types, const RefChain& refChain) const override;
};

// Fixed point: a multiplexer that passes b when a < b.
class MaxDecomposeHandler : public DecomposeCompositeHandler {
public:
    void decompose(Block& block, GlobalTypePass& types, const RefChain& refChain) const override;
};

}  // namespace fsdk
