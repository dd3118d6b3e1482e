// Widening: the blocks of the subsystem to fold are sorted into unit classes
// (block type, port and wire names, and the kind of each type), every input
// port gets a cast to the widest type its class has there, and each block's
// widening handler rewrites the block into one of the folder's unit block
// types (or adjusts it in place). Casts named ("widenCast", block, wire) and
// ("narrowCast", block, port) mark where signals enter and leave the widened
// region; the lift pass moves that region into a model of its own.
//
// Type queries during widening go to the frozen type pass: they answer with
// the types inferred before the first cast was inserted.
#pragma once

#include <fsdk/blockclass.h>
#include <fsdk/pass.h>
#include <fsdk/typeinferpass.h>
#include <fsdk/types.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace fsdk {
class Context;
}

namespace folder {

// The unit class of one block.
class FoldableUnit {
public:
    enum SimplifiedDataType { BOOLEAN = 0, FIXED = 1, FLOAT = 2 };

    FoldableUnit(const fsdk::Block& block, fsdk::GlobalTypePass& typePass, const fsdk::RefChain& refChain);

    // The kind of an output wire of the block (a failed check for another name).
    SimplifiedDataType getSimplifiedOutputType(const fsdk::PureValueRef& outputName) const;
    // The kind of a type: float, else one-bit fixed point as BOOLEAN, else FIXED.
    static SimplifiedDataType simplify(const fsdk::NumTypeSpec& type);

    // Adders and subtractors of equal names and kinds form one class.
    bool operator<(const FoldableUnit& other) const;
    // The old type of an input port, as the block had it when the unit was
    // made: what inference found, or through the casts in front of the port
    // the type of the wire beyond them; empty for another port.
    fsdk::PureValueRef getOldPortType(const fsdk::PureValueRef& inputName) const;

private:
    std::set<fsdk::PureValueRef> m_inputNamesSet;
    std::set<fsdk::PureValueRef> m_outputNamesSet;
    std::map<fsdk::PureValueRef, SimplifiedDataType> m_inputPortTypesMap;
    std::map<fsdk::PureValueRef, SimplifiedDataType> m_outputPortTypesMap;
    std::map<fsdk::PureValueRef, fsdk::PureValueRef> m_oldPortTypes;
    fsdk::PureValueRef m_blockType;
};

// The widest scalar types of one unit class, per input port and output wire.
class UnitTypeInformation {
public:
    void mergeBlock(const fsdk::Block& block, fsdk::GlobalTypePass& typePass, const fsdk::RefChain& refChain);
    // Failed checks for a name the class does not have.
    fsdk::NumTypeSpec getInputTypeSpec(const fsdk::PureValueRef& inputName) const;
    fsdk::NumTypeSpec getOutputTypeSpec(const fsdk::PureValueRef& outputName) const;

private:
    std::map<fsdk::PureValueRef, fsdk::NumTypeSpec> m_inputSpecMap;
    std::map<fsdk::PureValueRef, fsdk::NumTypeSpec> m_outputSpecMap;
};

// Rewrites one block in place, after its inputs got their widening casts.
class FolderWideningHandler : public fsdk::BlockHandler {
public:
    virtual void widenBlock(fsdk::Block& block, fsdk::GlobalTypePass& typePass, const fsdk::RefChain& refChain,
                            const FoldableUnit& unit, const UnitTypeInformation& info) const = 0;
};

#define FOLDER_WIDENING_HANDLER(Name)                                                                       \
    class Name : public FolderWideningHandler {                                                             \
    public:                                                                                                 \
        void widenBlock(fsdk::Block& block, fsdk::GlobalTypePass& typePass, const fsdk::RefChain& refChain, \
                        const FoldableUnit& unit, const UnitTypeInformation& info) const override;          \
    }

// "widenCast" after each output wire of a model input (and channel and
// signal input) block.
FOLDER_WIDENING_HANDLER(InputWideningHandler);
// "narrowCast" back to the old type in front of each input of a model output
// (and channel and signal output) block.
FOLDER_WIDENING_HANDLER(OutputNarrowingHandler);
// The select input returns to its old type.
FOLDER_WIDENING_HANDLER(MuxWideningHandler);
// Two-input adders and subtractors: adder units, or add/subtract blocks
// when floating point, with an opcode constant.
FOLDER_WIDENING_HANDLER(AddWideningHandler);
FOLDER_WIDENING_HANDLER(MultWideningHandler);
FOLDER_WIDENING_HANDLER(CastWideningHandler);
FOLDER_WIDENING_HANDLER(LutWideningHandler);
// The constant under its class type, keeping the value its old type held.
FOLDER_WIDENING_HANDLER(ConstWideningHandler);
// Raw shifts are gone before widening: a failed internal check.
FOLDER_WIDENING_HANDLER(RawShiftWideningHandler);
// Bit-level blocks keep every port's old type next to the widened outputs.
FOLDER_WIDENING_HANDLER(SensitiveWideningHandler);
// An (n)and-reduction becomes an (in)equality test against the all-ones
// value of its input type.
FOLDER_WIDENING_HANDLER(ReducingAndWideningHandler);
FOLDER_WIDENING_HANDLER(BoolPortWideningHandler);

#undef FOLDER_WIDENING_HANDLER

// A "wideningCast" to the target type, with the port's own vector and
// complex decoration, between the wire and the block's input port.
void insertWideningCast(fsdk::Block& block, const fsdk::PureValueRef& key, fsdk::Wire& wire,
                        const fsdk::NumTypeSpec& target, const fsdk::NumTypeSpec& current);

class FolderWideningPass : public fsdk::ModelPass {
public:
    static const std::string sName;
    static fsdk::Pass* create();
    std::string getName() const override { return sName; }
    void declare(fsdk::PassDeclarations& declarations) override;
    using fsdk::ModelPass::apply;
    void apply(fsdk::ModelPassContext& context) override;
};

// Moves the widened region of each marked model into a model of its own,
// (name, "wideModel"), instantiated by a block "wideModelRef"; the folding
// mark moves with it.
class FolderLiftWidenedPass : public fsdk::Pass {
public:
    static const std::string sName;
    static fsdk::Pass* create();
    std::string getName() const override { return sName; }
    void apply(fsdk::PassContext& context) override;
};

// Marks every model that is not a timed synthesis circuit for folding.
class TestSetFoldingFlagPass : public fsdk::ModelPass {
public:
    static const std::string sName;
    static fsdk::Pass* create();
    std::string getName() const override { return sName; }
    using fsdk::ModelPass::apply;
    void apply(fsdk::ModelPassContext& context) override;
};

}  // namespace folder

extern "C" {
// Registers the widening passes by name and the widening handlers in the
// block classes of the context.
void init_cfunc_widening_pass(fsdk::Context* ctx);
}
