// Type handlers of the primitive block library. Each records a type only
// once it is final: while an input that an output depends on is untyped or
// fails the kind's checks, the output is left for a later visit, since a
// port or wire keeps the first type recorded on it. Operand ports are keyed
// by the numbers 0, 1, ...; single results go to "primWireOut", second
// results to "primWireAux" when the block has that wire. The handlers hold
// no state: one object serves every block of its kind in a Context.
#pragma once

#include "fsdk/typeinferpass.h"
#include "fsdk/types.h"

namespace fsdk {
namespace internal {

// ------------------------------------------------- operand accumulation

// The base of the kinds that combine all their numbered operands.
class AbstractPrimTypeHandler : public TypeInferHandler {
public:
    enum AccumMode {
        AccumWidest,       // widest rule
        AccumFloat,        // widest rule; every operand floating point
        AccumLogical,      // per-field maximum
        AccumCarrySigned,  // carry rule, the result made signed
        AccumProduct,      // product rule
        AccumBitJoin,      // concatenation, operand 0 lowest; fixed point only
    };

    // Combines the types of the block's number-keyed inputs in port order and
    // records each usable one on its port. Invalid when an operand is untyped
    // or unusable, or when there is none; *maxPort (when given) receives the
    // largest port number met, -1 for none.
    NumTypeSpec accumInputs(TypeInferAPI& api, AccumMode mode, int* maxPort) const;

protected:
    // accumInputs, reporting a block that has no number-keyed input.
    NumTypeSpec accumOperands(TypeInferAPI& api, AccumMode mode) const;
};

// Minimum, maximum, saturation, positive difference, magnitude min and max.
class WidestTypeHandler : public AbstractPrimTypeHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

// Bitwise and, nand, or, nor, xor, xnor.
class LogicalTypeHandler : public AbstractPrimTypeHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

// Floating-point functions of several operands; the second result, when
// there is one, has the type of the first.
class NAryFloatTypeHandler : public AbstractPrimTypeHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

class BitJoinTypeHandler : public AbstractPrimTypeHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

// The widest data operand, shaped by the select input.
class MuxTypeHandler : public AbstractPrimTypeHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

// ------------------------------------------------------ adding kinds

// One carry bit per level of a balanced adder tree, operands sorted by
// integer width; "addNoGrowth" = "true" takes the widest operand instead.
class AddTypeHandler : public AbstractPrimTypeHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

// One carry bit per further operand, signed from the first carry on.
class SubtractTypeHandler : public AbstractPrimTypeHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

// The sum and the difference of two operands, one type wide enough for both.
class AddSubFusedTypeHandler : public AbstractPrimTypeHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

// Add or subtract chosen at run time: signed and wide enough for the sum
// and the difference.
class AddSubTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

// Minimum or maximum chosen at run time: the carry rule.
class MinMaxTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

class AddSloadTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

// The sum over the outermost vector dimension.
class AddReduceTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

// The output has the input's type; an untyped input takes the output's.
class UnaryIdentityTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

// Negation and complex conjugate: a fixed-point result is signed and wide
// enough for the negated operand.
class NegateTypeHandler : public UnaryIdentityTypeHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

class AbsTypeHandler : public AbstractPrimTypeHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

// --------------------------------------------- multiplying kinds

class MultiplyTypeHandler : public AbstractPrimTypeHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

class DivideTypeHandler : public AbstractPrimTypeHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

// Pairs of operands (0, 1), (2, 3), ... of one product type, or one vector
// pair; the sum of the terms grows by the address width of their count.
class ScalarProductTypeHandler : public TypeInferHandler2 {
public:
    void inferForward(TypeInferAPI2& api) const override;
};

class UnaryConstMultTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

// IEEE single on every operand and the result, before anything else.
class FloatMultAddTypeHandler : public TypeInferHandler2 {
public:
    void inferStatic(TypeInferAPI2& api) const override;
};

class FloatMultAccTypeHandler : public TypeInferHandler2 {
public:
    void inferForward(TypeInferAPI2& api) const override;
};

class FloatAccTypeHandler : public TypeInferHandler2 {
public:
    void inferForward(TypeInferAPI2& api) const override;
};

// The data's type with the control's shape, and three overflow flags.
class AccTypeHandler : public TypeInferHandler2 {
public:
    void inferForward(TypeInferAPI2& api) const override;
};

// ------------------------------------------- chosen output types

class ConstTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

class CastTypeHandler : public TypeInferHandler2 {
public:
    void inferStatic(TypeInferAPI2& api) const override;
    void inferForward(TypeInferAPI2& api) const override;
};

// Truncation and the two roundings: "roundBits" fraction bits fewer, plus
// a carry bit for the roundings.
class RoundTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

// --------------------------------------- floating-point functions

class UnaryFloatTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

// The polynomial: its argument's type, shaped by the bank selector.
class UnaryFloatSelectTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

// Multiplication by a power of two: the operand's type, shaped by the
// exponent.
class LdExpFloatTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

class ILogBTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

class FloatClassifierTypeHandler : public TypeInferHandler2 {
public:
    void inferForward(TypeInferAPI2& api) const override;
};

class FixedMFuncTypeHandler : public TypeInferHandler2 {
public:
    void inferForward(TypeInferAPI2& api) const override;
};

class FloatMFuncTypeHandler : public TypeInferHandler2 {
public:
    void inferForward(TypeInferAPI2& api) const override;
};

// Sine and cosine of pi times x: a fixed-point result in [-2, 2).
class SinCosTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

class CordicTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

// ------------------------------------- comparisons and reductions

// One boolean per element; complex operands allowed.
class EqualityTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

// One boolean per element of two real operands.
class CompareTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

class CompareCtrlTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

class LogicalReduceTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

// -------------------------------------------------- bit manipulation

class BitJoinReduceTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

class BitSelectTypeHandler : public TypeInferHandler2 {
public:
    void inferStatic(TypeInferAPI2& api) const override;
    void inferForward(TypeInferAPI2& api) const override;
};

class ChooseBitsTypeHandler : public TypeInferHandler2 {
public:
    void inferForward(TypeInferAPI2& api) const override;
};

class BitCountTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

class RawShiftTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

class BarrelTypeHandler : public TypeInferHandler2 {
public:
    void inferForward(TypeInferAPI2& api) const override;
};

class DecodeTypeHandler : public TypeInferHandler2 {
public:
    void inferForward(TypeInferAPI2& api) const override;
};

// ----------------------------------------------- selection and storage

class SelectTypeHandler : public TypeInferHandler2 {
public:
    void inferForward(TypeInferAPI2& api) const override;
};

// Every output carries one element of the data.
class DemuxTypeHandler : public TypeInferHandler2 {
public:
    void inferForward(TypeInferAPI2& api) const override;
};

class LUTTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

class DualMemTypeHandler : public TypeInferHandler2 {
public:
    void inferStatic(TypeInferAPI2& api) const override;
    void inferForward(TypeInferAPI2& api) const override;
};

// ----------------------------------------------- queues, counters, loops

class FIFOTypeHandler : public TypeInferHandler2 {
public:
    void inferStatic(TypeInferAPI2& api) const override;
    void inferForward(TypeInferAPI2& api) const override;
};

// Counts from 0 to "counterLimit" - 1, or a vector of counters of one width.
class CounterTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

class SequenceTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

class LdCounterTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

class LoopTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

class ForLoopTypeHandler : public TypeInferHandler2 {
public:
    void inferStatic(TypeInferAPI2& api) const override;
    void inferForward(TypeInferAPI2& api) const override;
};

// --------------------------------------- boundaries, enable and ready

class ChannelTypeHandler : public TypeInferHandler2 {
public:
    void inferStatic(TypeInferAPI2& api) const override;
    void inferForward(TypeInferAPI2& api) const override;
};

// Each numbered port and the wire of the same number share one type, which
// may come from either side.
class SignalTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

class EnableTypeHandler : public TypeInferHandler2 {
public:
    void inferStatic(TypeInferAPI2& api) const override;
};

class ReadyTypeHandler : public TypeInferHandler2 {
public:
    void inferStatic(TypeInferAPI2& api) const override;
};

}  // namespace internal
}  // namespace fsdk
