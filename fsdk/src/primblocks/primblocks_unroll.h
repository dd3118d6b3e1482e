// Unrollers of the primitive block library: how primitive blocks are taken
// apart when their signals are complex numbers, vectors or aggregates. The
// unroll passes create one per block through the kind's unroll handler and
// drive it (originalWire / originalPort, preAttach, attachPort /
// attachWire, postAttach); each one replaces the block by real or scalar
// blocks in the block's model, which owns everything made here.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "fsdk/unrollaggregatepass.h"
#include "fsdk/unrollcomplexpass.h"
#include "fsdk/unrollvectorpass.h"

namespace fsdk {
namespace internal {

// ------------------------------------------- complex: real and imaginary copies

// A real and an imaginary copy of the block, the inputs that `shares` names
// feeding both copies the same signal when it is real, every other real
// input reaching the imaginary copy as a zero of its type.
class SharedInputComplexUnroller : public DefaultComplexUnroller {
public:
    using DefaultComplexUnroller::DefaultComplexUnroller;
    AttachMode originalPort(Port& port, const ComplexDecorSpec& spec) override;

protected:
    virtual bool shares(const PureValueRef& key) const = 0;
};

// Equal and not-equal comparisons: the two copies' results combined by an
// and-block (equal) or an or-block (not equal) named (name, "and"), which
// serves every reader.
class EqualityComplexUnroller : public DefaultComplexUnroller {
public:
    explicit EqualityComplexUnroller(Block& block);
    void preAttach() override;
    void attachWire(Wire& wire, const ComplexDecorSpec& spec, bool imag, MaybePort& consumer) override;

private:
    Wire* mCombineOut;
};

// The shift amount.
class BarrelComplexUnroller : public SharedInputComplexUnroller {
public:
    using SharedInputComplexUnroller::SharedInputComplexUnroller;

protected:
    bool shares(const PureValueRef& key) const override;
};

// The add/subtract select.
class AddSubComplexUnroller : public SharedInputComplexUnroller {
public:
    using SharedInputComplexUnroller::SharedInputComplexUnroller;

protected:
    bool shares(const PureValueRef& key) const override;
};

// Input 0.
class FloatAccComplexUnroller : public SharedInputComplexUnroller {
public:
    using SharedInputComplexUnroller::SharedInputComplexUnroller;

protected:
    bool shares(const PureValueRef& key) const override;
};

// The load control.
class AddSloadComplexUnroller : public SharedInputComplexUnroller {
public:
    using SharedInputComplexUnroller::SharedInputComplexUnroller;

protected:
    bool shares(const PureValueRef& key) const override;
};

// The controls keyed ("selectPortkeyCtrl", number).
class SelectComplexUnroller : public SharedInputComplexUnroller {
public:
    using SharedInputComplexUnroller::SharedInputComplexUnroller;

protected:
    bool shares(const PureValueRef& key) const override;
};

// The mode.
class CordicComplexUnroller : public SharedInputComplexUnroller {
public:
    using SharedInputComplexUnroller::SharedInputComplexUnroller;

protected:
    bool shares(const PureValueRef& key) const override;
};

// The select.
class MuxComplexUnroller : public SharedInputComplexUnroller {
public:
    using SharedInputComplexUnroller::SharedInputComplexUnroller;

protected:
    bool shares(const PureValueRef& key) const override;
};

// The valid and channel inputs.
class DemuxComplexUnroller : public SharedInputComplexUnroller {
public:
    using SharedInputComplexUnroller::SharedInputComplexUnroller;

protected:
    bool shares(const PureValueRef& key) const override;
};

// Every input (the address); real table contents are zero in the
// imaginary copy.
class LUTComplexUnroller : public SharedInputComplexUnroller {
public:
    using SharedInputComplexUnroller::SharedInputComplexUnroller;
    bool isNumericParam(const PureValueRef& key) const override;

protected:
    bool shares(const PureValueRef& key) const override;
};

// Addresses and write enables; real memory contents are zero in the
// imaginary copy.
class DualMemComplexUnroller : public SharedInputComplexUnroller {
public:
    using SharedInputComplexUnroller::SharedInputComplexUnroller;
    bool isNumericParam(const PureValueRef& key) const override;

protected:
    bool shares(const PureValueRef& key) const override;
};

// Every input but the data.
class FIFOComplexUnroller : public SharedInputComplexUnroller {
public:
    using SharedInputComplexUnroller::SharedInputComplexUnroller;

protected:
    bool shares(const PureValueRef& key) const override;
};

// ------------------------------------------- complex: arithmetic networks

// A complex product built from real partial products: operand a's half i
// times operand b's half j is product [i][j] (0 real, 1 imaginary), made
// only for the halves the operands have; the real result is [0][0] − [1][1]
// and the imaginary one [0][1] + [1][0], or the single imaginary product
// when one operand is real. Real operands are attached whole, so no zero
// constants are made. Readers of any output are served the result half.
class ComplexProductUnroller : public ComplexUnroller {
public:
    explicit ComplexProductUnroller(Block& block);
    AttachMode originalWire(Wire& wire, const ComplexDecorSpec& spec) override;
    void attachWire(Wire& wire, const ComplexDecorSpec& spec, bool imag, MaybePort& consumer) override;
    // Deletes the unrolled block.
    void postAttach() override;

protected:
    // A new block (name, role) of the kind beside the unrolled block.
    Block* part(const char* role, const StaticString& kind) const;
    // The products that take half `half` of operand `operand` (0 a, 1 b).
    std::vector<Block*> takers(int operand, int half) const;
    // Places the products: real · real, the cross term, and when both
    // operands are complex imag · imag and the other cross term, the cross
    // term being real a · imaginary b then. Without the last two the results
    // are the outputs of the first two.
    void place(Block& realProduct, Block& crossProduct, Block* imagProduct, Block* otherCross);
    // A block (name, role) of the kind with inputs 0 and 1 on new outputs of
    // in0 and in1.
    Block* combiner(const char* role, const StaticString& kind, Block& in0, Block& in1) const;
    // The combiners' outputs become the results.
    void combine(Block& realSub, Block& imagAdd);

    Block* mBlock;
    Block* mProducts[2][2];
    Wire* mRealOut;
    Wire* mImagOut;
    bool mAComplex;
    bool mBComplex;
};

// (a + jb)(c + jd): "realMult1" ac, "realMult2" bd, "imagMult1" ad (or the
// one cross term), "imagMult2" cb, "realSub" and "imagAdd".
class MultiplyComplexUnroller : public ComplexProductUnroller {
public:
    using ComplexProductUnroller::ComplexProductUnroller;
    AttachMode originalPort(Port& port, const ComplexDecorSpec& spec) override;
    void preAttach() override;
    void attachPort(Port& port, const ComplexDecorSpec& spec, bool imag, Wire& wire) override;
};

// x times the block's constant, complex when it is a complex-roll pair.
class ConstMultComplexUnroller : public MultiplyComplexUnroller {
public:
    using MultiplyComplexUnroller::MultiplyComplexUnroller;
    void preAttach() override;
    void attachPort(Port& port, const ComplexDecorSpec& spec, bool imag, Wire& wire) override;
};

// Even inputs hold the elements of a, odd ones those of b: four real scalar
// products ("dotRealARealB", "dotRealAImagB", "dotImagARealB",
// "dotImagAImagB"), or "dotReal" and "dotImag" when one operand is real,
// each keeping the block's input numbers.
class ScalarProductComplexUnroller : public ComplexProductUnroller {
public:
    using ComplexProductUnroller::ComplexProductUnroller;
    AttachMode originalPort(Port& port, const ComplexDecorSpec& spec) override;
    void preAttach() override;
    void attachPort(Port& port, const ComplexDecorSpec& spec, bool imag, Wire& wire) override;
};

// conj(a + jb) = a − jb: the real half passes straight through, the
// imaginary half through a negation "imagNeg".
class ConjugateComplexUnroller : public ComplexUnroller {
public:
    explicit ConjugateComplexUnroller(Block& block);
    AttachMode originalWire(Wire& wire, const ComplexDecorSpec& spec) override;
    AttachMode originalPort(Port& port, const ComplexDecorSpec& spec) override;
    void preAttach() override;
    void attachWire(Wire& wire, const ComplexDecorSpec& spec, bool imag, MaybePort& consumer) override;
    void attachPort(Port& port, const ComplexDecorSpec& spec, bool imag, Wire& wire) override;
    // Readers of the real half move onto the input's real half; the
    // placeholder and the unrolled block go.
    void postAttach() override;

private:
    Block* mBlock;
    Block* mRealTerm;  // placeholder that collects the real half
    Block* mImagNeg;
    Wire* mRealOut;
    Wire* mImagOut;
};

// ------------------------------------------------------------------ vectors

// Add-reduce and bit-join-reduce: one adder or bit join "<name>_vunroll"
// whose input k is element k of the vector input.
class PrimReduceVectorUnroller : public VectorUnroller {
public:
    explicit PrimReduceVectorUnroller(Block& block);
    AttachMode originalWire(Wire& wire, const VectorDecorSpec& spec) override;
    AttachMode originalPort(Port& port, const VectorDecorSpec& spec) override;
    void preAttach(const VectorDecorSpec& shape) override;
    void attachWire(Wire& wire, const VectorDecorSpec& spec, const std::vector<int>& index,
                    MaybePort& consumer) override;
    void attachPort(Port& port, const VectorDecorSpec& spec, const std::vector<int>& index, Wire& wire) override;
    // Deletes the unrolled block.
    void postAttach() override;

protected:
    Block* mBlock;
    Block* mNewBlock;
};

// One scalar product whose inputs alternate a0, b0, a1, b1, ..., both
// operands unrolled to the block's shape.
class ScalarProductVectorUnroller : public PrimReduceVectorUnroller {
public:
    using PrimReduceVectorUnroller::PrimReduceVectorUnroller;
    AttachMode originalPort(Port& port, const VectorDecorSpec& spec) override;
    void attachPort(Port& port, const VectorDecorSpec& spec, const std::vector<int>& index, Wire& wire) override;
};

// One loop (name, "vunroll") with a limit input ("loopPortLimit", k) and
// value, first- and last-iteration outputs (wire name, k) per element k of
// the limit; go, enable and valid stay single.
class LoopVecUnroller : public VectorUnroller {
public:
    explicit LoopVecUnroller(Block& block);
    AttachMode originalWire(Wire& wire, const VectorDecorSpec& spec) override;
    AttachMode originalPort(Port& port, const VectorDecorSpec& spec) override;
    void preAttach(const VectorDecorSpec& shape) override;
    void attachWire(Wire& wire, const VectorDecorSpec& spec, const std::vector<int>& index,
                    MaybePort& consumer) override;
    void attachPort(Port& port, const VectorDecorSpec& spec, const std::vector<int>& index, Wire& wire) override;
    // Deletes the unrolled block.
    void postAttach() override;

private:
    Block* mBlock;
    Block* mNewBlock;
};

// One demultiplexer (name, "vunroll", lane) per element of the data input,
// lane l serving the outputs l·c to l·c + c − 1 as its outputs 0 to c − 1,
// with c the channel count divided by the lane count, rounded up. Without
// channels or lanes there is nothing to share out: the block is reported
// and stays as it is.
class DemuxVectorUnroller : public VectorUnroller {
public:
    explicit DemuxVectorUnroller(Block& block);
    AttachMode originalWire(Wire& wire, const VectorDecorSpec& spec) override;
    AttachMode originalPort(Port& port, const VectorDecorSpec& spec) override;
    void preAttach(const VectorDecorSpec& shape) override;
    void attachWire(Wire& wire, const VectorDecorSpec& spec, const std::vector<int>& index,
                    MaybePort& consumer) override;
    void attachPort(Port& port, const VectorDecorSpec& spec, const std::vector<int>& index, Wire& wire) override;
    // Deletes the unrolled block once it is shared out.
    void postAttach() override;

private:
    // Channels to share out over lanes.
    bool sharable() const;
    // The lane that serves output o, null for none.
    Block* laneOf(std::int64_t o) const;

    Block* mBlock;
    std::vector<Block*> mLanes;
    std::int64_t mLaneCount;
    std::int64_t mChannelCount;
    std::int64_t mChannelsPerLane;
};

// Per-element copies of a table whose type is made scalar first; a table
// of vector entries gives each copy the column of its element.
class LUTVectorUnroller : public DefaultVectorUnroller {
public:
    using DefaultVectorUnroller::DefaultVectorUnroller;
    void preAttachExtended(const VectorDecorSpec& shape, GlobalTypePass& types,
                           const std::vector<const Block*>& refChain) override;
};

// --------------------------------------------------- subsystem boundaries

// Where the numbered signals of a boundary block land on its replacement:
// signal n takes as many consecutive numbers as it has places, after those
// of the signals numbered below it; a number that does not occur takes one.
// The replacement has one numbered wire per place of the wires, so a gap in
// the numbering keeps the numbers of the signals after it.
class BoundaryRenumbering {
public:
    explicit BoundaryRenumbering(Block& block);

    // Records the places of a signal keyed by a number; false for any
    // other key.
    bool recordPort(const PureValueRef& key, std::int64_t places);
    bool recordWire(const PureValueRef& key, std::int64_t places);
    // The replacement "<name><suffix>" with every setting of the block and
    // its numbered wires.
    void build(const char* suffix);
    // Part `part` of the input keyed `key`, or the input itself for a key
    // that is not a number, is fed by `source`.
    void attachPort(const PureValueRef& key, std::int64_t part, Wire& source);
    // A reader of part `part` of the wire, or of the wire itself when it is
    // not numbered, is served by the replacement's wire, which takes the
    // wire's parameters.
    void attachWire(const Wire& wire, std::int64_t part, MaybePort& consumer);
    // Deletes the block.
    void removeBlock();

private:
    // Places by number, then their offsets. A number missing from the
    // block's numbering takes one place and nothing else, so numbers far
    // apart cost nothing between them.
    struct Numbering {
        std::map<int, std::int64_t> places;
        std::map<int, std::int64_t> offsets;
        bool record(const PureValueRef& key, std::int64_t count);
        void finish();
        // The new number of a part; false when the key is not numbered.
        bool position(const PureValueRef& key, std::int64_t part, std::int64_t& number) const;
    };

    Block* mBlock;
    Block* mNewBlock;
    Numbering mPorts;
    Numbering mWires;
};

// Numbered vector signals take one number per element.
class PrimBoundaryVectorUnroller : public VectorUnroller {
public:
    explicit PrimBoundaryVectorUnroller(Block& block);
    AttachMode originalWire(Wire& wire, const VectorDecorSpec& spec) override;
    AttachMode originalPort(Port& port, const VectorDecorSpec& spec) override;
    void preAttach(const VectorDecorSpec& shape) override;
    void attachWire(Wire& wire, const VectorDecorSpec& spec, const std::vector<int>& index,
                    MaybePort& consumer) override;
    void attachPort(Port& port, const VectorDecorSpec& spec, const std::vector<int>& index, Wire& wire) override;
    void postAttach() override;

private:
    BoundaryRenumbering mNumbering;
};

// Numbered complex signals take two numbers, real part first.
class PrimBoundaryComplexUnroller : public ComplexUnroller {
public:
    explicit PrimBoundaryComplexUnroller(Block& block);
    AttachMode originalWire(Wire& wire, const ComplexDecorSpec& spec) override;
    AttachMode originalPort(Port& port, const ComplexDecorSpec& spec) override;
    void preAttach() override;
    void attachWire(Wire& wire, const ComplexDecorSpec& spec, bool imag, MaybePort& consumer) override;
    void attachPort(Port& port, const ComplexDecorSpec& spec, bool imag, Wire& wire) override;
    void postAttach() override;

private:
    BoundaryRenumbering mNumbering;
};

// Numbered aggregate signals take one number per member.
class PrimBoundaryAggregateUnroller : public AggregateUnroller {
public:
    explicit PrimBoundaryAggregateUnroller(Block& block);
    AttachMode originalWire(Wire& wire, const AggregateTypeSpec& spec) override;
    AttachMode originalPort(Port& port, const AggregateTypeSpec& spec) override;
    void preAttach() override;
    void attachWire(Wire& wire, const AggregateTypeSpec& spec, int member, MaybePort& consumer) override;
    void attachPort(Port& port, const AggregateTypeSpec& spec, int member, Wire& wire) override;
    void postAttach() override;

private:
    BoundaryRenumbering mNumbering;
};

// A copy of the block's settings, without its input connections or any
// other reference to a node, on a new block.
void copySettings(const Block& from, Block& to);

}  // namespace internal
}  // namespace fsdk
