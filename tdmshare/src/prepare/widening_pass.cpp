// Unit classes, their widest types, the widening pass and the registration
// of the widening step.
#include <tdmshare/prepare/widening_pass.h>

#include <fsdk/modeltreepass.h>
#include <fsdk/passregistry.h>

#include <tuple>

#include "common/check.h"
#include "prepare/unit_support.h"

namespace folder {

using fsdk::Block;
using fsdk::NumTypeSpec;
using fsdk::PureValueRef;

namespace {

// Sorts the blocks of a model marked for folding into classes, finds the widest type of each port
// and wire per class, and widens the blocks to it. FoldableUnit is the class key and also
// remembers its own block's old types; UnitTypeInformation collects the widest ones. The pass
// first reads the whole model, then freezes the type store, casts inputs and calls the handler
// registered for each block type, and finally restores the type pins on the input block. Block
// types without a handler get the input casts alone.
const char* const kSourceFile = "tdmshare/widening_pass";

// Takes its argument by value, so the caller's type keeps its shape. Classes and widest types are
// compared per element, which lets a scalar and a vector adder share a class.
NumTypeSpec scalarOf(NumTypeSpec type) {
    type.stripVectors();
    type.setComplex(false);
    return type;
}

void mergeWidest(std::map<PureValueRef, NumTypeSpec>& map, const PureValueRef& name, const NumTypeSpec& type) {
    auto entry = map.find(name);
    // The first type seen is stored as it is and later ones can only widen it, so an entry is
    // final once the last block of the class has been merged.
    if (entry == map.end())
        map.emplace(name, scalarOf(type));
    else
        entry->second.applyOp(scalarOf(type), NumTypeSpec::Widest);
}

// Block types of one class: adders and subtractors count as adders.
PureValueRef classType(const PureValueRef& blockType, fsdk::Context* ctx) {
    // Works because AddWideningHandler later feeds each converted block an opcode constant, 1 for
    // add and 0 for subtract.
    return blockType == fsdk::A_SUB_BLOCK.get(ctx) ? PureValueRef(fsdk::A_ADD_BLOCK.get(ctx)) : blockType;
}

}  // namespace

// ------------------------------------------------------------ unit classes

FoldableUnit::FoldableUnit(const Block& block, fsdk::GlobalTypePass& typePass, const fsdk::RefChain& refChain)
    : m_blockType(block.getParam(fsdk::A_BLOCK_TYPE.get(block.getContext()))) {
    fsdk::Context* ctx = block.getContext();
    for (const fsdk::Port& port : block.ports()) {
        m_inputNamesSet.insert(port.getName());
        // Needs the block as the design has it. The full old type is kept for the handlers, while
        // the class key uses only its simplified kind.
        const PureValueRef old = support::oldPortType(typePass, &port, refChain);
        m_oldPortTypes[port.getName()] = old;
        m_inputPortTypesMap[port.getName()] = simplify(NumTypeSpec(old, ctx));
    }
    for (const fsdk::Wire& wire : block) {
        m_outputNamesSet.insert(wire.getName());
        m_outputPortTypesMap[wire.getName()] = simplify(support::typeSpec(typePass, &wire, refChain, ctx));
    }
}

// Vectors are reduced to their element first, so four one-bit elements count as BOOLEAN. One bit
// gives BOOLEAN, two or more give FIXED.
FoldableUnit::SimplifiedDataType FoldableUnit::simplify(const NumTypeSpec& type) {
    const NumTypeSpec scalar = scalarOf(type);
    if (scalar.isFloat()) return FLOAT;
    return scalar.fixedBits() != 1 ? FIXED : BOOLEAN;
}

// Asking for a wire the block does not have fails the check.
FoldableUnit::SimplifiedDataType FoldableUnit::getSimplifiedOutputType(const PureValueRef& outputName) const {
    TDMSHARE_REQUIRE(m_outputNamesSet.find(outputName) != m_outputNamesSet.end(),
                     "m_outputNamesSet.find(outputName) != m_outputNamesSet.end()");
    auto it = m_outputPortTypesMap.find(outputName);
    TDMSHARE_REQUIRE(it != m_outputPortTypesMap.end(), "it != m_outputPortTypesMap.end()");
    return it->second;
}

PureValueRef FoldableUnit::getOldPortType(const PureValueRef& inputName) const {
    auto it = m_oldPortTypes.find(inputName);
    // Unlike the output lookup, an unknown name gives an empty value instead of a failed check.
    return it == m_oldPortTypes.end() ? PureValueRef() : it->second;
}

// Defines when two blocks are of one class. The old port types are left out on purpose of the key:
// an 8-bit and a 12-bit adder with the same port names compare equal. The order needs a current
// context for the block type names.
bool FoldableUnit::operator<(const FoldableUnit& other) const {
    fsdk::Context* ctx = fsdk::ContextMgr::get();
    // Named locals, since std::tie binds references and cannot take temporaries.
    const PureValueRef mine = classType(m_blockType, ctx), theirs = classType(other.m_blockType, ctx);
    return std::tie(mine, m_inputNamesSet, m_outputNamesSet, m_inputPortTypesMap, m_outputPortTypesMap) <
           std::tie(theirs, other.m_inputNamesSet, other.m_outputNamesSet, other.m_inputPortTypesMap,
                    other.m_outputPortTypesMap);
}

// Has to run for each block of the class before a getter below is used; until then the answer is
// only the widest type so far.
void UnitTypeInformation::mergeBlock(const Block& block, fsdk::GlobalTypePass& typePass,
                                     const fsdk::RefChain& refChain) {
    fsdk::Context* ctx = block.getContext();
    for (const fsdk::Port& port : block.ports())
        mergeWidest(m_inputSpecMap, port.getName(), support::oldPortSpec(typePass, &port, refChain, ctx));
    for (const fsdk::Wire& wire : block)
        mergeWidest(m_outputSpecMap, wire.getName(), support::typeSpec(typePass, &wire, refChain, ctx));
}

// The result is a scalar type; callers that need a vector or complex type add the shape
// themselves.
NumTypeSpec UnitTypeInformation::getInputTypeSpec(const PureValueRef& inputName) const {
    auto it = m_inputSpecMap.find(inputName);
    TDMSHARE_REQUIRE(it != m_inputSpecMap.end(), "it != m_inputSpecMap.end()");
    return it->second;
}

NumTypeSpec UnitTypeInformation::getOutputTypeSpec(const PureValueRef& outputName) const {
    auto it = m_outputSpecMap.find(outputName);
    TDMSHARE_REQUIRE(it != m_outputSpecMap.end(), "it != m_outputSpecMap.end()");
    return it->second;
}

// ------------------------------------------------------------ the passes

const std::string FolderWideningPass::sName("FolderWideningPass");
const std::string FolderLiftWidenedPass::sName("FolderLiftWidenedPass");
const std::string TestSetFoldingFlagPass::sName("TestSetFoldingFlagPass");

fsdk::Pass* FolderWideningPass::create() { return new FolderWideningPass; }
fsdk::Pass* FolderLiftWidenedPass::create() { return new FolderLiftWidenedPass; }
fsdk::Pass* TestSetFoldingFlagPass::create() { return new TestSetFoldingFlagPass; }

void FolderWideningPass::declare(fsdk::PassDeclarations& declarations) {
    declarations.requirePass(fsdk::ModelTreePass::sName);
    declarations.requirePass(fsdk::GlobalTypePass::sName);
}

void FolderWideningPass::apply(fsdk::ModelPassContext& context) {
    fsdk::GlobalTypePass& types = support::typePass(context);
    fsdk::Model& model = context.getModel();
    // This return and the next come before the store is frozen and before any change, so a skipped
    // model is left untouched.
    if (!support::isMarkedForFolding(model)) return;
    fsdk::RefChain chain;
    if (!support::refChainOf(context, model, chain)) return;
    fsdk::Context* ctx = model.getContext();

    // Every block's unit, with its ports' old types, before anything
    // changes: once casts stand in front of a port, the walk back to its
    // old type may meet blocks the frozen store does not know.
    const std::vector<Block*> snapshot = support::blockSnapshot(model);
    std::vector<FoldableUnit> blockUnits;
    // Reading and rewriting are separate loops because a class's widest type is known only after
    // its last block has been merged.
    std::map<FoldableUnit, UnitTypeInformation> units;
    for (const Block* block : snapshot) {
        blockUnits.emplace_back(*block, types, chain);
        units[blockUnits.back()].mergeBlock(*block, types, chain);
    }

    // From here on, type queries answer with the design's types, even though casts and unit blocks
    // keep appearing. The handlers depend on it.
    types.freeze();
    // The type pins on the input block's wires, as the design has them before
    // any handler moves a port: those come back once the pins are gone.
    std::vector<std::pair<fsdk::Wire*, PureValueRef>> pinsToRecreate;
    // Pins are only collected here. The snapshot still points at them, so deleting one now would
    // leave the main loop with a dangling pointer.
    std::vector<Block*> pinsToDelete;
    for (Block* block : snapshot) {
        if (!support::isOfType(*block, fsdk::A_TYPE_PIN_BLOCK)) continue;
        pinsToDelete.push_back(block);
        for (fsdk::Port& port : block->ports())
            if (support::isOfType(port.getWire().getBlock(), fsdk::A_INPUT_BLOCK))
                pinsToRecreate.emplace_back(&port.getWire(), types.getType(port.getWire(), chain));
    }
    for (size_t k = 0; k < snapshot.size(); ++k) {
        Block* block = snapshot[k];
        // Taken from the list and not from the map's key. The key belongs to the first block of
        // the class and holds that block's old types, which may differ from this one's.
        const FoldableUnit& unit = blockUnits[k];
        const UnitTypeInformation& info = units[unit];
        // Model outputs must leave at their old types, and the pins are about to be deleted, so
        // neither gets widening casts.
        if (!support::isOfType(*block, fsdk::A_OUTPUT_BLOCK) && !support::isOfType(*block, fsdk::A_TYPE_PIN_BLOCK)) {
            std::vector<std::pair<PureValueRef, fsdk::Wire*>> inputs;
            // Copied before casting, because each inserted cast reconnects a port of this block.
            for (fsdk::Port& port : block->ports()) inputs.emplace_back(port.getName(), &port.getWire());
            for (const auto& input : inputs)
                insertWideningCast(*block, input.first, *input.second, info.getInputTypeSpec(input.first),
                                   NumTypeSpec(unit.getOldPortType(input.first), ctx));
        }
        // Runs after the casts are in place, so a handler finds its ports fed by casts and may put
        // a further one in between.
        if (const auto* handler = block->getClass()->lookupHandler<FolderWideningHandler>())
            handler->widenBlock(*block, types, chain, unit, info);
        if (block->getParam(fsdk::A_SIMULINK_EXTRA_CACHE_KEYS.get(ctx)).valid())
            (*block)[fsdk::A_SIMULINK_EXTRA_CACHE_KEYS] = fsdk::ValueRefBase<fsdk::Value>();
    }
    for (Block* pin : pinsToDelete) delete pin;
    for (const auto& pin : pinsToRecreate) {
        Block* recreated = support::createBlock(model, "typePinBlock", fsdk::A_TYPE_PIN_BLOCK);
        (*recreated)[fsdk::A_TYPE_PIN_TYPE] = pin.second;
        // Attached to the input block's own wire, ahead of any cast the input handler placed
        // behind it, so the pin holds the old type and not the widened one.
        recreated->setParam(fsdk::NumberValue::get(0, ctx), *pin.first);
    }
    // Released last, because everything above reads old types.
    types.thaw();
}

void TestSetFoldingFlagPass::apply(fsdk::ModelPassContext& context) {
    fsdk::Model& model = context.getModel();
    // Models marked as timed are passed over; others are set as the top subsystem to fold.
    if (!support::isTrue(model, fsdk::A_SYNTH_CIRCUIT_TIMED))
        model[fsdk::A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD] = fsdk::A_TRUE.get(model.getContext());
}

}  // namespace folder

namespace {

template <class H>
void attach(fsdk::Context* ctx, const fsdk::StaticString& blockType) {
    // Registered under the base type, which is also what the pass looks up; under H itself the
    // pass would not find it. Each block type gets a handler object of its own.
    ctx->getBlockClass(blockType.get(ctx))->registerHandler<folder::FolderWideningHandler>(new H);
}

}  // namespace

extern "C" void init_cfunc_widening_pass(fsdk::Context* ctx) {
    using namespace folder;
    fsdk::internal::registerPass(FolderWideningPass::sName, FolderWideningPass::create);
    fsdk::internal::registerPass(FolderLiftWidenedPass::sName, FolderLiftWidenedPass::create);
    fsdk::internal::registerPass(TestSetFoldingFlagPass::sName, TestSetFoldingFlagPass::create);
    fsdk::ContextMgr current(ctx);
    for (const fsdk::StaticString* type : {&fsdk::A_INPUT_BLOCK, &fsdk::A_SIGNAL_IN_BLOCK, &fsdk::A_CHANNEL_IN_BLOCK})
        attach<InputWideningHandler>(ctx, *type);
    for (const fsdk::StaticString* type :
         {&fsdk::A_OUTPUT_BLOCK, &fsdk::A_SIGNAL_OUT_BLOCK, &fsdk::A_CHANNEL_OUT_BLOCK})
        attach<OutputNarrowingHandler>(ctx, *type);
    attach<MuxWideningHandler>(ctx, fsdk::A_MUX_BLOCK);
    attach<AddWideningHandler>(ctx, fsdk::A_ADD_BLOCK);
    attach<AddWideningHandler>(ctx, fsdk::A_SUB_BLOCK);
    attach<MultWideningHandler>(ctx, fsdk::A_MULT_BLOCK);
    attach<CastWideningHandler>(ctx, fsdk::A_CAST_BLOCK);
    attach<LutWideningHandler>(ctx, fsdk::A_LUT_BLOCK);
    attach<ConstWideningHandler>(ctx, fsdk::A_CONST_BLOCK);
    attach<RawShiftWideningHandler>(ctx, fsdk::A_RAW_SHIFT_BLOCK);
    // The results of these depend on bit positions or width: reversing 0001 gives 1000 in four
    // bits but 10000000 in eight. Hence they share the handler that records the old port types.
    for (const fsdk::StaticString* type :
         {&fsdk::A_BARREL_LEFT_BLOCK, &fsdk::A_BARREL_RIGHT_BLOCK, &fsdk::A_BIT_JOIN_BLOCK, &fsdk::A_BIT_SELECT_BLOCK,
          &fsdk::A_BIT_COUNT_BLOCK, &fsdk::A_REVERSE_BLOCK})
        attach<SensitiveWideningHandler>(ctx, *type);
    attach<ReducingAndWideningHandler>(ctx, fsdk::A_AND_REDUCE_BLOCK);
    attach<ReducingAndWideningHandler>(ctx, fsdk::A_NAND_REDUCE_BLOCK);
    for (const fsdk::StaticString* type : {&fsdk::A_SELECT_BLOCK, &fsdk::A_DUAL_MEM_BLOCK, &fsdk::A_COUNTER_BLOCK,
                                           &fsdk::A_SEQUENCE_BLOCK, &fsdk::A_LD_COUNTER_BLOCK, &fsdk::A_FIFO_BLOCK})
        attach<BoolPortWideningHandler>(ctx, *type);
}
