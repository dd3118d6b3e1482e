// Typing of the IP blocks and their registration. Each IP block exists in a
// vector form (one port or wire per signal, vector-typed when it bundles
// several physical wires) and, after vector unrolling, in an element form:
// element k of the data signals of the CIC, FIR, scale block and channel
// viewer is keyed by the number k, element k of every other split signal by
// the pair (signal name, k). The handlers type both forms, so one handler
// serves the block before and after unrolling.
#pragma once

#include "fsdk/corridorblocks.h"
#include "fsdk/ipblocks_names.h"
#include "fsdk/typeinferpass.h"
#include "fsdk/types.h"
#include "fsdk/unrollvectorpass.h"

namespace fsdk {

// Registers the IP blocks' type and vector unroll handlers in the Context
// (made current for the call).
void registerIPBlocks(Context* ctx);

namespace internal {

// ------------------------------------------------------ the CIC formulas
// N stages, integer rate change R, differential delay M; the 2N stages of
// an interpolator are numbered 1 to 2N in signal order. Int products wrap
// modulo 2^32. A count or width whose arguments give no meaningful value
// (a zero, negative or non-finite clock or rate, fewer than one clock cycle
// per output sample, a result beyond int) comes out as 0.

// Physical input wires of `channels` channels at `inputRate`.
int CIC_CalcPhysChanIn(double clock, double inputRate, int channels);
// Physical output wires, the output rate being inputRate * rateFactor.
int CIC_CalcPhysChanOut(double clock, double inputRate, double rateFactor, int channels, int finalDecim);
// (R*M)^N modulo 2^32, as a signed int; 1 for N <= 0.
int CIC_DecimCalcGain(int N, int R, int M);
// inputWidth + N*log2(R*M), rounded up (within 1e-12 above an integer
// counts as that integer).
int CIC_DecimCalcOutputWidth(int inputWidth, int N, int R, int M);
// Gain up to `stage`: 2^stage up to N, then 2^(2N-stage) * (R*M)^(stage-N) / R.
double CIC_InterpCalcStageGain(int N, int R, int M, int stage);
// (R*M)^N / R.
double CIC_InterpCalcGain(int N, int R, int M);
// inputWidth + ceil(log2(stage gain)); inputWidth + N - 1 at stage N when M is 1.
int CIC_InterpCalcStageWidth(int inputWidth, int N, int R, int M, int stage);
int CIC_InterpCalcOutputWidth(int inputWidth, int N, int R, int M);

// Physical wires that carry `channels` channels of sample rate `rate` in a
// design clocked at `clock`: channels share a wire in time division, and a
// channel faster than the clock needs several wires. 0 when meaningless.
int IP_CalcPhysChannels(double clock, double rate, int channels);

// The key of element k of a split signal: the number k when `prefix` is
// empty, else the pair (prefix, k).
PureValueRef ipElementKey(const PureValueRef& prefix, int k, Context* ctx);

// The type of the data input `port` carrying `chansIn` physical wires, in
// either form: the port's own type when it is real fixed point with that
// many elements, else the vector of the element inputs (numbers k when
// `prefix` is empty, else pairs (prefix, k)), which must all have one real
// fixed-point scalar type; a negative chansIn takes as many elements as are
// found. Otherwise the port's own type, unchecked (invalid when it has
// none). chansIn must not be 0.
NumTypeSpec getIPBlockInputType(TypeInferAPI2& api, PureValueRef port, int chansIn, PureValueRef prefix);

// ------------------------------------------------------------- handlers
// The static phase of every handler types the valid and channel controls
// (one and eight bits). A block whose rates, clock or counts give no
// meaningful wire count has its data signals left untyped and is reported
// once, from the static phase, under "IP_BLOCK_INVALID_PARAMETER" or
// "IP_BLOCK_INVALID_WIRE_COUNT".

class CICTypeHandler : public TypeInferHandler2 {
public:
    void inferStatic(TypeInferAPI2& api) const override;
    void inferForward(TypeInferAPI2& api) const override;
};

// The bus interface carries coefficients; exposed bus data carry one
// coefficient.
class FIRTypeHandler : public CorridorMMTypeHandlerBase {
public:
    void inferStatic(TypeInferAPI2& api) const override;
    void inferForward(TypeInferAPI2& api) const override;
};

// No data input: every type comes from the parameters.
class NCOTypeHandler : public CorridorMMTypeHandlerBase {
public:
    void inferStatic(TypeInferAPI2& api) const override;
};

class MixerTypeHandler : public TypeInferHandler2 {
public:
    void inferStatic(TypeInferAPI2& api) const override;
    void inferForward(TypeInferAPI2& api) const override;
};

class ScaleTypeHandler : public TypeInferHandler2 {
public:
    void inferStatic(TypeInferAPI2& api) const override;
    void inferForward(TypeInferAPI2& api) const override;
};

class ChanViewTypeHandler : public TypeInferHandler2 {
public:
    void inferStatic(TypeInferAPI2& api) const override;
    void inferForward(TypeInferAPI2& api) const override;
};

// ------------------------------------------------------------ unrolling

// The vector unroller of all six IP blocks: replaces the block by one block
// of the same type (first named (name, "vunroll"), renamed to the block's
// name at the end) whose multi-wire signals are split into element inputs
// and outputs. The data signals set the element counts: the data inputs,
// the mixer's real and quadrature inputs and the NCO's phase and sync
// inputs count as data; the set-select and mixer sine and cosine inputs as
// auxiliary; the scale overflow, mixer quadrature and NCO cosine outputs
// follow the data output. A signal arriving unsplit where its class is
// split is kept whole under its own key and reported as
// "IP_UNROLL_ELEMENT_MISMATCH".
class IPVectorUnroller : public VectorUnroller {
public:
    explicit IPVectorUnroller(Block& block)
        : mBlock(&block), mUnrollBlk(nullptr), mDataPortLen(0), mDataWireLen(0), mAuxPortLen(0) {}

    AttachMode originalWire(Wire& wire, const VectorDecorSpec& spec) override;
    AttachMode originalPort(Port& port, const VectorDecorSpec& spec) override;
    void preAttach(const VectorDecorSpec& shape) override;
    void attachWire(Wire& wire, const VectorDecorSpec& spec, const std::vector<int>& index,
                    MaybePort& consumer) override;
    void attachPort(Port& port, const VectorDecorSpec& spec, const std::vector<int>& index, Wire& wire) override;
    void postAttach() override;

private:
    // The key of a piece on the replacement: the element key when the
    // signal's class is split, else the signal's own key.
    PureValueRef pieceKey(const PureValueRef& key, bool split, bool numbered, const std::vector<int>& index) const;
    void reportMismatch(const char* side, const PureValueRef& key) const;

    Block* mBlock;
    Block* mUnrollBlk;
    int mDataPortLen;
    int mDataWireLen;
    int mAuxPortLen;
};

}  // namespace internal
}  // namespace fsdk
