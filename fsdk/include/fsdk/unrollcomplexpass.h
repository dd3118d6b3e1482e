// Complex unrolling: every complex signal becomes a real and an imaginary
// signal. A block class takes part through a ComplexUnrollHandler; its
// unroller is asked about each output wire and input port (name order, the
// design unchanged), then called: preAttach once, attachPort for each part
// of each attached port (real first), attachWire for each part of each
// attached wire, postAttach. The pass splits complex ports with
// "complexUnpackBlock" blocks, joins complex wires with "complexPackBlock"
// blocks and feeds missing imaginary parts from zero constants.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fsdk/block.h"
#include "fsdk/blockclass.h"
#include "fsdk/boundaryunroller.h"
#include "fsdk/pass.h"
#include "fsdk/types.h"

namespace fsdk {

class ComplexUnroller {
public:
    enum AttachMode : std::int32_t {
        AttachNone = 0,             // left alone
        AttachWhole = 1,            // attached unsplit, as the real part
        AttachParts = 2,            // a complex signal split; a real one as the real part
        AttachPartsRepeatReal = 3,  // ports only: a real port's wire is also the imaginary part
        AttachPartsZeroImag = 4,    // ports only: a real port gets a zero imaginary part
    };

    ComplexUnroller() = default;
    ComplexUnroller(const ComplexUnroller&) = delete;
    ComplexUnroller& operator=(const ComplexUnroller&) = delete;

    virtual AttachMode originalWire(Wire& wire, const ComplexDecorSpec& spec) = 0;
    virtual AttachMode originalPort(Port& port, const ComplexDecorSpec& spec) = 0;
    virtual void preAttach() = 0;
    // The consumer must receive the selected part of the wire.
    virtual void attachWire(Wire& wire, const ComplexDecorSpec& spec, bool imag, MaybePort& consumer) = 0;
    // `wire` now carries the selected part of the port.
    virtual void attachPort(Port& port, const ComplexDecorSpec& spec, bool imag, Wire& wire) = 0;
    virtual void postAttach() = 0;
    virtual ~ComplexUnroller();
};

class ComplexUnrollHandler : public BlockHandler {
public:
    ~ComplexUnrollHandler() override;
    // A new unroller owned by the caller; by default a DefaultComplexUnroller.
    virtual ComplexUnroller* createUnroller(Block& block) const;
};

template <class U>
class ComplexUnrollHandlerT : public ComplexUnrollHandler {
public:
    ComplexUnroller* createUnroller(Block& block) const override { return new U(block); }
};

// A real copy (name, "real") and an imaginary copy (name, "imag") of the
// block. Complex type parameters become their real type on both, complex
// pair parameters give each copy its part, and parameters that
// isNumericParam names are zero on the imaginary copy.
class DefaultComplexUnroller : public ComplexUnroller {
public:
    explicit DefaultComplexUnroller(Block& block);

    AttachMode originalWire(Wire& wire, const ComplexDecorSpec& spec) override;
    AttachMode originalPort(Port& port, const ComplexDecorSpec& spec) override;
    void preAttach() override;
    void attachWire(Wire& wire, const ComplexDecorSpec& spec, bool imag, MaybePort& consumer) override;
    void attachPort(Port& port, const ComplexDecorSpec& spec, bool imag, Wire& wire) override;
    // Deletes the unrolled block.
    void postAttach() override;
    ~DefaultComplexUnroller() override;

    // Whether the parameter holds numbers whose imaginary counterpart is 0.
    virtual bool isNumericParam(const PureValueRef& key) const;

protected:
    Block* mBlock;
    Block* mReal;
    Block* mImag;
};

// The cross-model pass's unroller of input, output and model-reference
// blocks: one replacement (name, "cunroll") on which every complex port and
// wire is present twice, under part names.
class BoundaryComplexUnroller : public ComplexUnroller, private BoundaryUnrollerBase {
public:
    explicit BoundaryComplexUnroller(Block& block);

    AttachMode originalWire(Wire& wire, const ComplexDecorSpec& spec) override;
    AttachMode originalPort(Port& port, const ComplexDecorSpec& spec) override;
    void preAttach() override;
    void attachWire(Wire& wire, const ComplexDecorSpec& spec, bool imag, MaybePort& consumer) override;
    void attachPort(Port& port, const ComplexDecorSpec& spec, bool imag, Wire& wire) override;
    void postAttach() override;
    ~BoundaryComplexUnroller() override;

    // The name itself for a real spec, else the name with "real" or "imag"
    // put in front of its last element (see pieceName).
    static PureValueRef partName(const PureValueRef& name, const ComplexDecorSpec& spec, bool imag, Context* ctx);
};

class UnrollComplexPass : public ModelPass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    using ModelPass::apply;
    void declare(PassDeclarations& declarations) override;
    void apply(ModelPassContext& context) override;
    void before(PassContext& context) override;
    void after(PassContext& context) override;
};

class UnrollComplexCrossModelPass : public Pass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    void declare(PassDeclarations& declarations) override;
    void apply(PassContext& context) override;
};

}  // namespace fsdk
