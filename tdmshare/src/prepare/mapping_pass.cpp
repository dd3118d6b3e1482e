// Mapping the small operations onto the kit's function units.
#include <tdmshare/common/names.h>
#include <tdmshare/prepare/mapping_pass.h>

#include <fsdk/modeltreepass.h>
#include <fsdk/passregistry.h>

#include "prepare/unit_support.h"

namespace folder {

using fsdk::Block;
using fsdk::NumTypeSpec;
using fsdk::PureValueRef;

namespace {

// No operation of the unit for that operand kind: the block stays.
constexpr int kNone = -1;
// The fill value that stands for the all-ones value of the operand type.
constexpr int kAllOnes = -1;

// How many numbered inputs a block may have and still be mapped. The unit is given three data
// inputs, so a block with more cannot be expressed under AtMost3 and stays as it is.
enum class Inputs { Any, AtMost3, Exactly2 };

// One table line, filled by position. kNone and kAllOnes are both -1, so only the field tells them
// apart: -1 as fillValue means all ones, -1 as an opcode means no such operation.
struct Row {
    Inputs inputs;
    bool resultIsFlag;
    int fillValue;
    int floatOpcode;
    int fixedOpcode;
    bool byValue;  // compares operand values (not bit patterns)
};

// The widest type of the block's data inputs.
NumTypeSpec widestInput(const Block& block, fsdk::GlobalTypePass& types, const fsdk::RefChain& chain) {
    fsdk::Context* ctx = block.getContext();
    // Starts out invalid so that the first port present sets the type and later ones widen it.
    // Missing ports are skipped, and a block with none of the three returns an invalid type.
    NumTypeSpec widest;
    for (int k = 0; k < 3; ++k) {
        const fsdk::Port* port = block.getPort(fsdk::NumberValue::get(k, ctx));
        if (!port) continue;
        const NumTypeSpec type = support::typeSpec(types, port, chain, ctx);
        if (widest.valid())
            widest.applyOp(type, NumTypeSpec::Widest);
        else
            widest = type;
    }
    return widest;
}

// The signed type holding every value of the fixed-point type.
NumTypeSpec signedHolding(NumTypeSpec type) {
    // One more integer bit makes room for the sign: unsigned with 8 integer bits becomes signed
    // with 9, since 255 does not fit a signed 8-bit value. Signed and floating-point types pass
    // through unchanged.
    if (type.isFixed() && !type.isSigned()) type.setToFixed(true, type.intBits() + 1, type.fracBits());
    return type;
}

// One function unit's block type and its port and wire keys.
struct Unit {
    // The members are references to the static names; the values are fetched with get(ctx) at
    // mapping time, so one Unit serves any context.
    const fsdk::StaticString& blockType;
    const fsdk::StaticString& opcodePort;
    int opcodeBits;
    const fsdk::StaticString& selectPort;
    const fsdk::StaticString& resultWire;
    const fsdk::StaticString& flagWire;
};

const Unit kFloatUnit{fsdk::A_FLOAT_MFUNC_BLOCK,  fsdk::A_FLOAT_MFUNC_PORT_OPCODE, 4,
                      fsdk::A_FLOAT_MFUNC_PORT_S, fsdk::A_FLOAT_MFUNC_WIRE_OUT,    fsdk::A_FLOAT_MFUNC_WIRE_FLAG};
// The fixed-point opcodes need five bits: the multiplexer's is 18, beyond the 15 that four bits
// can hold.
const Unit kFixedUnit{fsdk::A_FIXED_MFUNC_BLOCK,  fsdk::A_FIXED_MFUNC_PORT_OPCODE, 5,
                      fsdk::A_FIXED_MFUNC_PORT_S, fsdk::A_FIXED_MFUNC_WIRE_OUT,    fsdk::A_FIXED_MFUNC_WIRE_FLAG};

bool inputsFit(Inputs inputs, int count) {
    switch (inputs) {
        case Inputs::AtMost3:
            return count <= 3;
        case Inputs::Exactly2:
            return count == 2;
        default:
            return true;
    }
}

// Pairs the tag with a port or wire key, so that the types of ports and wires can be kept as
// separate parameters on one block.
PureValueRef sensitiveKey(const fsdk::StaticString& tag, const PureValueRef& key, fsdk::Context* ctx) {
    return support::name2(tag.get(ctx), key, ctx);
}

}  // namespace

// A handler that maps by its row of the table.
#define FOLDER_MAPPING_ROW(Name, ...)                                                                               \
    void Name::mapBlock(Block& block, fsdk::GlobalTypePass& typePass, const fsdk::RefChain& refChain) const {       \
        static const Row row{__VA_ARGS__};                                                                          \
        fsdk::Context* ctx = block.getContext();                                                                    \
        const NumTypeSpec operand =                                                                                 \
            support::typeSpec(typePass, block.getPort(fsdk::NumberValue::get(0, ctx)), refChain, ctx);              \
        const int opcode = operand.isFloat() ? row.floatOpcode : row.fixedOpcode;                                   \
        if (opcode == kNone || !inputsFit(row.inputs, countInputs(block))) return;                                  \
        if (!row.byValue || !operand.isFixed())                                                                     \
            return convToMfunc(block, operand, row.resultIsFlag, row.fillValue, opcode, PureValueRef());            \
        const NumTypeSpec values = widestInput(block, typePass, refChain);                                          \
        convToMfunc(block, signedHolding(values), values, row.resultIsFlag, row.fillValue, opcode, PureValueRef()); \
    }

// The type of input 0 alone selects the opcode column. An And on floating-point operands finds
// kNone and is left alone. A CmpLt on unsigned 8-bit operands compares by value, so its operands
// are declared signed with 9 integer bits while the result type stays the widest input type. Rows
// that work on bit patterns use the type of input 0 for operands and result alike, as sign
// extension would change the patterns.
FOLDER_MAPPING_ROW(AndMappingHandler, Inputs::AtMost3, false, kAllOnes, kNone, 0, false)
FOLDER_MAPPING_ROW(OrMappingHandler, Inputs::AtMost3, false, 0, kNone, 1, false)
FOLDER_MAPPING_ROW(XorMappingHandler, Inputs::Exactly2, false, 0, kNone, 2, false)
FOLDER_MAPPING_ROW(NandMappingHandler, Inputs::AtMost3, false, kAllOnes, kNone, 3, false)
FOLDER_MAPPING_ROW(NorMappingHandler, Inputs::AtMost3, false, 0, kNone, 4, false)
FOLDER_MAPPING_ROW(XnorMappingHandler, Inputs::Exactly2, false, 0, kNone, 5, false)
FOLDER_MAPPING_ROW(NotMappingHandler, Inputs::Any, false, 0, kNone, 6, false)
FOLDER_MAPPING_ROW(CmpEqMappingHandler, Inputs::Any, true, 0, 6, 8, true)
FOLDER_MAPPING_ROW(CmpNeMappingHandler, Inputs::Any, true, 0, 9, 9, true)
FOLDER_MAPPING_ROW(CmpGeMappingHandler, Inputs::Any, true, 0, 7, 10, true)
FOLDER_MAPPING_ROW(CmpLtMappingHandler, Inputs::Any, true, 0, 4, 11, true)
FOLDER_MAPPING_ROW(MinMappingHandler, Inputs::Any, false, 0, 0, 12, true)
FOLDER_MAPPING_ROW(MaxMappingHandler, Inputs::Any, false, 0, 1, 13, true)
FOLDER_MAPPING_ROW(MinMagMappingHandler, Inputs::Any, false, 0, 2, kNone, false)
FOLDER_MAPPING_ROW(MaxMagMappingHandler, Inputs::Any, false, 0, 3, kNone, false)
FOLDER_MAPPING_ROW(NegMappingHandler, Inputs::Any, false, 0, kNone, 14, false)
FOLDER_MAPPING_ROW(AbsMappingHandler, Inputs::Any, false, 0, kNone, 15, false)
FOLDER_MAPPING_ROW(RedOrMappingHandler, Inputs::Any, false, 0, 17, 17, false)

#undef FOLDER_MAPPING_ROW

// The multiplexer needs a whole-number select besides its row.
void Mux3MappingHandler::mapBlock(Block& block, fsdk::GlobalTypePass& typePass, const fsdk::RefChain& refChain) const {
    fsdk::Context* ctx = block.getContext();
    const PureValueRef select = fsdk::A_MUX_PORT_SELECT.get(ctx);
    const NumTypeSpec selectType = support::typeSpec(typePass, block.getPort(select), refChain, ctx);
    // The unit's select must be a whole number: an unsigned select with 2 integer and 0 fraction
    // bits passes, one with a fraction bit leaves the block unmapped.
    if (countInputs(block) > 3 || selectType.isFloat() || selectType.fracBits() != 0) return;
    const NumTypeSpec operand =
        support::typeSpec(typePass, block.getPort(fsdk::NumberValue::get(0, ctx)), refChain, ctx);
    // The select key is handed on so that convToMfunc moves the existing select wire instead of
    // tying the unit's select to zero.
    convToMfunc(block, operand, false, 0, operand.isFloat() ? 10 : 18, select);
}

int FolderMappingHandler::countInputs(const Block& block) const { return support::countNumberedInputs(block); }

void FolderMappingHandler::convToMfunc(Block& block, const NumTypeSpec& operandType, bool resultIsFlag, int fillValue,
                                       int opcode, const PureValueRef& selectPortKey) const {
    // Operands and result share one type here; only the rows comparing fixed-point values need to
    // tell them apart.
    convToMfunc(block, operandType, operandType, resultIsFlag, fillValue, opcode, selectPortKey);
}

// Rewrites the block in place, so its name, its data inputs and the readers of its result survive.
// Only the opcode, the unused inputs and a missing select get new constant blocks. The caller must
// have picked the opcode from the column matching operandType, because the unit is chosen from
// that type alone.
void FolderMappingHandler::convToMfunc(Block& block, const NumTypeSpec& operandType, const NumTypeSpec& resultType,
                                       bool resultIsFlag, int fillValue, int opcode,
                                       const PureValueRef& selectPortKey) const {
    fsdk::Context* ctx = block.getContext();
    fsdk::Model& model = block.getModel();
    const Unit& unit = operandType.isFloat() ? kFloatUnit : kFixedUnit;
    // Comparisons deliver on the flag wire, the other operations on the result wire. The wire left
    // over is still created at the end, so the block has both.
    const PureValueRef used = (resultIsFlag ? unit.flagWire : unit.resultWire).get(ctx);
    const PureValueRef other = (resultIsFlag ? unit.resultWire : unit.flagWire).get(ctx);
    const PureValueRef operand = operandType.toValue(ctx);

    // The block becomes a generic sensitive unit, with the actual function unit kept as a
    // parameter.
    block[fsdk::A_BLOCK_TYPE] = A_SENSITIVE_UNIT_BLOCK.get(ctx);
    block[A_SENSITIVE_UNIT_BLOCK_TYPE] = unit.blockType.get(ctx);
    // The three data ports are declared with the operand type whether or not the original block
    // had them, as the gaps are filled below.
    for (int k = 0; k < 3; ++k)
        block.setParam(sensitiveKey(A_SENSITIVE_UNIT_PORT_KEY, fsdk::NumberValue::get(k, ctx), ctx), operand);
    // May be narrower than the operands: a Min of unsigned 8-bit values works on 9-bit signed
    // operands but still returns the unsigned 8-bit type.
    block.setParam(sensitiveKey(A_SENSITIVE_UNIT_WIRE_KEY, unit.resultWire.get(ctx), ctx), resultType.toValue(ctx));
    block.setParam(sensitiveKey(A_SENSITIVE_UNIT_WIRE_KEY, unit.flagWire.get(ctx), ctx), support::oneBitType(ctx));

    // The name is built from the block's own name, which keeps the constants of different blocks
    // apart.
    Block* opcodeConstant = support::createConstant(
        model, support::name2(block.getName(), support::text("opcode", ctx), ctx), fsdk::NumberValue::get(opcode, ctx),
        NumTypeSpec::ufixed(unit.opcodeBits, 0).toValue(ctx));
    block.setParam(unit.opcodePort.get(ctx), support::mainOutput(*opcodeConstant));

    const PureValueRef one = fsdk::NumberValue::get(1, ctx), two = fsdk::NumberValue::get(2, ctx);
    // Only inputs 1 and 2 are filled; input 0 is taken to be connected. One constant serves both
    // gaps, so a Not gets a single constant on two ports.
    if (!block.getPort(one) || !block.getPort(two)) {
        // The fill must not disturb the result. A two-input And needs all ones on the third input,
        // since a & b & 0 would be 0, while an Or needs 0.
        const fsdk::ValueRefBase<fsdk::Value> fill =
            fillValue == kAllOnes && operandType.isFixed()
                ? fsdk::ValueRefBase<fsdk::Value>(support::allOnes(operandType, ctx))
                : fsdk::ValueRefBase<fsdk::Value>(fsdk::NumberValue::get(fillValue, ctx));
        Block* unused = support::createConstant(
            model, support::name2(block.getName(), support::text("dataUnused", ctx), ctx), fill, operand);
        fsdk::Wire& wire = support::mainOutput(*unused);
        // Inputs already connected keep their wires.
        for (const PureValueRef& port : {one, two})
            if (!block.getPort(port)) block.setParam(port, wire);
    }

    fsdk::Wire* selectWire = nullptr;
    if (selectPortKey.valid() && block.getPort(selectPortKey)) {
        selectWire = &block.getPort(selectPortKey)->getWire();
    } else {
        // Operations without a select still get the unit's select port driven, by a constant zero.
        Block* zero =
            support::createConstant(model, support::name2(block.getName(), support::text("selZero", ctx), ctx),
                                    fsdk::NumberValue::get(0, ctx), fsdk::ValueRefBase<fsdk::Value>());
        selectWire = &support::mainOutput(*zero);
    }
    // The wire is bound to the unit's port before the old key is cleared. The two keys must
    // differ, or clearing would drop the new binding.
    block.setParam(unit.selectPort.get(ctx), *selectWire);
    if (selectPortKey.valid()) block.setParam(selectPortKey, fsdk::ValueRefBase<fsdk::Value>());

    // Renaming, rather than replacing, keeps the wire's readers attached. It comes before the
    // creation of the other wire, which could otherwise meet a wire still holding that name.
    if (fsdk::Wire* result = block.getWire(fsdk::A_PRIM_WIRE_OUT.get(ctx))) result->setName(used);
    fsdk::Wire::create(block, other);
}

const std::string FolderMappingPass::sName("FolderMappingPass");

fsdk::Pass* FolderMappingPass::create() { return new FolderMappingPass; }

void FolderMappingPass::declare(fsdk::PassDeclarations& declarations) {
    declarations.requirePass(fsdk::ModelTreePass::sName);
    declarations.requirePass(fsdk::GlobalTypePass::sName);
}

// Maps the blocks of a model marked for folding, leaving the choice and the rewriting to the
// handler registered for each block's class.
void FolderMappingPass::apply(fsdk::ModelPassContext& context) {
    fsdk::GlobalTypePass& types = support::typePass(context);
    fsdk::Model& model = context.getModel();
    if (!support::isMarkedForFolding(model)) return;
    fsdk::RefChain chain;
    if (!support::refChainOf(context, model, chain)) return;
    // Handlers change blocks while the types of later ones are still being read, so the type pass
    // is frozen for the loop. An early exit added inside it would have to thaw first.
    types.freeze();
    // A snapshot, because mapping adds constant blocks to the model; these are not visited
    // themselves.
    for (Block* block : support::blockSnapshot(model)) {
        // A block whose class has no handler keeps its type, and a handler may also decline by
        // returning early.
        if (const auto* handler = block->getClass()->lookupHandler<FolderMappingHandler>())
            handler->mapBlock(*block, types, chain);
        // Done for each block in the snapshot, mapped or not.
        if (block->getParam(fsdk::A_SIMULINK_EXTRA_CACHE_KEYS.get(model.getContext())).valid())
            (*block)[fsdk::A_SIMULINK_EXTRA_CACHE_KEYS] = fsdk::ValueRefBase<fsdk::Value>();
    }
    types.thaw();
}

}  // namespace folder

namespace {

template <class H>
void attach(fsdk::Context* ctx, const fsdk::StaticString& blockType) {
    // Registered under the base type because apply looks handlers up by FolderMappingHandler, not
    // by the concrete class.
    ctx->getBlockClass(blockType.get(ctx))->registerHandler<folder::FolderMappingHandler>(new H);
}

}  // namespace

extern "C" void init_cfunc_mapping_pass(fsdk::Context* ctx) {
    using namespace folder;
    fsdk::internal::registerPass(FolderMappingPass::sName, FolderMappingPass::create);
    // A named object, so that it lasts until the function returns and covers the registrations
    // below.
    fsdk::ContextMgr current(ctx);
    // This list decides which block types can be mapped. A new handler takes effect only once it
    // is attached here.
    attach<AndMappingHandler>(ctx, fsdk::A_AND_BLOCK);
    attach<OrMappingHandler>(ctx, fsdk::A_OR_BLOCK);
    attach<XorMappingHandler>(ctx, fsdk::A_XOR_BLOCK);
    attach<NandMappingHandler>(ctx, fsdk::A_NAND_BLOCK);
    attach<NorMappingHandler>(ctx, fsdk::A_NOR_BLOCK);
    attach<XnorMappingHandler>(ctx, fsdk::A_XNOR_BLOCK);
    attach<NotMappingHandler>(ctx, fsdk::A_NOT_BLOCK);
    attach<CmpEqMappingHandler>(ctx, fsdk::A_CMP_EQ_BLOCK);
    attach<CmpNeMappingHandler>(ctx, fsdk::A_CMP_NE_BLOCK);
    attach<CmpGeMappingHandler>(ctx, fsdk::A_CMP_GE_BLOCK);
    attach<CmpLtMappingHandler>(ctx, fsdk::A_CMP_LT_BLOCK);
    attach<MinMappingHandler>(ctx, fsdk::A_MIN_BLOCK);
    attach<MaxMappingHandler>(ctx, fsdk::A_MAX_BLOCK);
    attach<MinMagMappingHandler>(ctx, fsdk::A_MAGMIN_BLOCK);
    attach<MaxMagMappingHandler>(ctx, fsdk::A_MAGMAX_BLOCK);
    attach<NegMappingHandler>(ctx, fsdk::A_NEG_BLOCK);
    attach<AbsMappingHandler>(ctx, fsdk::A_ABS_BLOCK);
    attach<RedOrMappingHandler>(ctx, fsdk::A_OR_REDUCE_BLOCK);
    attach<Mux3MappingHandler>(ctx, fsdk::A_MUX_BLOCK);
}
