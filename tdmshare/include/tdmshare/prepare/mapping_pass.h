// Function unit mapping: the small logic, comparison, minimum and maximum,
// negation, absolute value, or-reduction and three-input multiplexer blocks
// of the subsystem to fold become sensitive units that stand for one of the
// kit's two function unit blocks ("fixedMFuncBlock" or "floatMFuncBlock",
// chosen by the operand type), the operation given by an opcode constant.
// The wide unit decomposition later makes the function unit block itself.
//
// A block is mapped only onto an operation its unit has: the logic
// operations only with fixed-point operands, the magnitude minimum and
// maximum only with floating-point ones. Unused data inputs are fed with the
// operation's neutral value (the all-ones value of the operand type for the
// and-forms, 0 otherwise). The fixed-point unit compares signed operands:
// comparisons, minimum and maximum take all their operands in the widest of
// their types, made signed (one integer bit more) when it is unsigned.
#pragma once

#include <fsdk/blockclass.h>
#include <fsdk/pass.h>
#include <fsdk/typeinferpass.h>
#include <fsdk/types.h>

#include <string>

namespace fsdk {
class Context;
}

namespace folder {

class FolderMappingHandler : public fsdk::BlockHandler {
public:
    virtual void mapBlock(fsdk::Block& block, fsdk::GlobalTypePass& typePass, const fsdk::RefChain& refChain) const = 0;

protected:
    // Turns the block into the sensitive unit of the function unit that the
    // operand type selects; fillValue -1 stands for the all-ones value.
    void convToMfunc(fsdk::Block& block, const fsdk::NumTypeSpec& operandType, bool resultIsFlag, int fillValue,
                     int opcode, const fsdk::PureValueRef& selectPortKey) const;
    // The same with the unit's data inputs in their own type and its result
    // in the operation's.
    void convToMfunc(fsdk::Block& block, const fsdk::NumTypeSpec& inputType, const fsdk::NumTypeSpec& resultType,
                     bool resultIsFlag, int fillValue, int opcode, const fsdk::PureValueRef& selectPortKey) const;
    // 1 + the largest numbered input, 0 without one.
    int countInputs(const fsdk::Block& block) const;
};

#define FOLDER_MAPPING_HANDLER(Name)                                      \
    class Name : public FolderMappingHandler {                            \
    public:                                                               \
        void mapBlock(fsdk::Block& block, fsdk::GlobalTypePass& typePass, \
                      const fsdk::RefChain& refChain) const override;     \
    }

FOLDER_MAPPING_HANDLER(AndMappingHandler);
FOLDER_MAPPING_HANDLER(OrMappingHandler);
FOLDER_MAPPING_HANDLER(XorMappingHandler);
FOLDER_MAPPING_HANDLER(NandMappingHandler);
FOLDER_MAPPING_HANDLER(NorMappingHandler);
FOLDER_MAPPING_HANDLER(XnorMappingHandler);
FOLDER_MAPPING_HANDLER(NotMappingHandler);
FOLDER_MAPPING_HANDLER(CmpEqMappingHandler);
FOLDER_MAPPING_HANDLER(CmpNeMappingHandler);
FOLDER_MAPPING_HANDLER(CmpGeMappingHandler);
FOLDER_MAPPING_HANDLER(CmpLtMappingHandler);
FOLDER_MAPPING_HANDLER(MinMappingHandler);
FOLDER_MAPPING_HANDLER(MaxMappingHandler);
FOLDER_MAPPING_HANDLER(MinMagMappingHandler);
FOLDER_MAPPING_HANDLER(MaxMagMappingHandler);
FOLDER_MAPPING_HANDLER(NegMappingHandler);
FOLDER_MAPPING_HANDLER(AbsMappingHandler);
FOLDER_MAPPING_HANDLER(RedOrMappingHandler);
FOLDER_MAPPING_HANDLER(Mux3MappingHandler);

#undef FOLDER_MAPPING_HANDLER

class FolderMappingPass : public fsdk::ModelPass {
public:
    static const std::string sName;
    static fsdk::Pass* create();
    std::string getName() const override { return sName; }
    void declare(fsdk::PassDeclarations& declarations) override;
    using fsdk::ModelPass::apply;
    void apply(fsdk::ModelPassContext& context) override;
};

}  // namespace folder

extern "C" {
// Registers the mapping pass by name and the mapping handlers in the block
// classes of the context.
void init_cfunc_mapping_pass(fsdk::Context* ctx);
}
