// The unit block types: their typing, their decomposition back into
// primitive blocks, and the registration of the folder's block handlers.
#include <tdmshare/common/names.h>
#include <tdmshare/prepare/mapping_pass.h>
#include <tdmshare/prepare/wide_units.h>
#include <tdmshare/prepare/widening_pass.h>

#include <fsdk/modeltreepass.h>
#include <fsdk/passregistry.h>

#include "common/check.h"
#include "prepare/unit_support.h"

namespace folder {

namespace {
// Gives the folder's unit block types their types during inference and later turns the units back
// into primitive blocks. The type handlers prefer output types recorded on a unit as parameters.
// The decomposition pass collects all units of a model with their inferred output types, then
// calls one rewrite function per unit, which builds the primitive block and puts casts around it
// so that neighbours keep seeing the same types. The init function at the end registers the pass
// and handlers and starts the setup of the widening and mapping passes.
const char* const kSourceFile = "tdmshare/wide_units";
}  // namespace

using fsdk::Block;
using fsdk::NumTypeSpec;
using fsdk::PureValueRef;
using fsdk::TypeInferAPI2;
using fsdk::Wire;

namespace {

// Takes the current context from ContextMgr, so one must be active whenever this is called.
PureValueRef num(int n) { return fsdk::NumberValue::get(n, fsdk::ContextMgr::get()); }

PureValueRef pure(const fsdk::ValueRefBase<const fsdk::Value>& value) { return PureValueRef(value); }

// ------------------------------------------------------------ decomposition

struct Rewrite {
    // The helpers below read inputs, outputs and names from this block, so a rewrite that deletes
    // it does so as its last step.
    Block& unit;
    fsdk::Model& model;
    fsdk::Context* ctx;
    PureValueRef outputType;  // the type inferred for the unit's "primWireOut"

    // Pairs the unit's own name with a suffix, so the casts of two units in one model get
    // different names.
    PureValueRef name(const char* suffix) const {
        return support::name2(unit.getName(), support::text(suffix, ctx), ctx);
    }
    PureValueRef key(const fsdk::StaticString& constant) const { return constant.get(ctx); }
    // Null when the unit has no such input; callers hand the result on to feed unchanged.
    Wire* feeding(const PureValueRef& port) const {
        fsdk::Port* p = unit.getPort(port);
        return p ? &p->getWire() : nullptr;
    }
    // MaybePort names an input that need not exist yet, which is the case on a freshly created
    // block.
    void feed(Block& block, const PureValueRef& port, Wire* wire) const { fsdk::MaybePort(block, port).setWire(wire); }
    Wire& output() const { return *unit.getWire(key(fsdk::A_PRIM_WIRE_OUT)); }
    // A convert cast to the type fed from the wire; its output wire.
    Wire& castFrom(Wire* wire, const PureValueRef& castName, const fsdk::ValueRefBase<fsdk::Value>& type,
                   bool truncate = false) const {
        Block* cast = support::createConvertCast(model, castName, type, truncate);
        feed(*cast, num(0), wire);
        return support::mainOutput(*cast);
    }
};

// The operands go in uncast and the unit's opcode input becomes the add-sub select. The cast
// behind the sum brings it back to the type the unit's output had.
void rewriteAdder(const Rewrite& r) {
    Block* addSub = support::createBlock(r.model, r.name("wideAddSub"), fsdk::A_ADDSUB_BLOCK);
    r.feed(*addSub, num(0), r.feeding(num(0)));
    r.feed(*addSub, num(1), r.feeding(num(1)));
    r.feed(*addSub, r.key(fsdk::A_ADDSUB_PORT_SELECT), r.feeding(r.key(A_ADDER_UNIT_PORT_OPCODE)));
    r.output().replace(r.castFrom(&support::mainOutput(*addSub), r.name("postCast"), r.outputType));
    delete &r.unit;
}

void rewriteMultiplier(const Rewrite& r) {
    Block* mult = support::createBlock(r.model, r.name("wideMult"), fsdk::A_MULT_BLOCK);
    const fsdk::StaticString* types[] = {&A_MULTIPLY_UNIT_INPUT0_TYPE, &A_MULTIPLY_UNIT_INPUT1_TYPE};
    const char* names[] = {"preCast0", "preCast1"};
    for (int k = 0; k < 2; ++k) {
        // An operand is cast only where the unit recorded a type for it; otherwise its wire is
        // connected directly.
        const fsdk::ValueRefBase<fsdk::Value> type = r.unit.getParam(r.key(*types[k]));
        Wire* operand = r.feeding(num(k));
        r.feed(*mult, num(k), type.valid() ? &r.castFrom(operand, r.name(names[k]), type) : operand);
    }
    r.output().replace(r.castFrom(&support::mainOutput(*mult), r.name("postCast"), r.outputType));
    delete &r.unit;
}

// Expands into a chain of up to three casts: an optional one to the recorded pre type, the main
// cast with the unit's own cast attributes, and one to the unit's inferred output type.
void rewriteDoubleCast(const Rewrite& r) {
    Block* cast = support::createBlock(r.model, r.name("mainCast"), fsdk::A_CAST_BLOCK);
    (*cast)[fsdk::A_CAST_MODE] = fsdk::A_CAST_MODE_CONVERT.get(r.ctx);
    for (const fsdk::StaticString* attribute :
         {&fsdk::A_CAST_OUTPUT_TYPE, &fsdk::A_CAST_MODE, &fsdk::A_CAST_ROUNDING_MODE, &fsdk::A_CAST_SATURATE_MODE})
        (*cast)[*attribute] = r.unit[*attribute];
    const PureValueRef clipKey = r.key(fsdk::A_CAST_WIRE_CLIP);
    // The clip output is optional. The main cast gets a clip wire only if the unit has one, and a
    // further cast only if a clip type is recorded.
    if (Wire* clip = r.unit.getWire(clipKey)) {
        const fsdk::ValueRefBase<fsdk::Value> clipType = r.unit.getParam(r.key(A_DBLCAST_UNIT_CLIP_TYPE));
        if (clipType.valid())
            clip->replace(r.castFrom(fsdk::Wire::create(*cast, clipKey), r.name("clipCast"), clipType));
        else
            clip->replace(*fsdk::Wire::create(*cast, clipKey));
    }
    const fsdk::ValueRefBase<fsdk::Value> preType = r.unit.getParam(r.key(A_DBLCAST_UNIT_PRE_TYPE));
    Wire* input = r.feeding(num(0));
    r.feed(*cast, num(0), preType.valid() ? &r.castFrom(input, r.name("preCast"), preType) : input);
    Block* post = support::createConvertCast(r.model, r.name("postCast"), r.outputType);
    r.output().replace(support::mainOutput(*post));
    post->setParam(num(0), support::mainOutput(*cast));
    delete &r.unit;
}

// Unlike the other rewrites, this one keeps the block and changes its type in place, so the table
// contents and other parameters need no copying. The casts on both sides truncate and do not
// saturate.
void rewriteLookupTable(const Rewrite& r) {
    Block& table = r.unit;
    const PureValueRef address = r.key(fsdk::A_LUT_PORT_ADDR);
    Block* pre =
        support::createConvertCast(r.model, r.name("preCast"), table.getParam(r.key(A_WIDE_LUT_INPUT_TYPE)), true);
    (*pre)[num(0)] = table[address];
    // The cast has already taken over the old address driver; overwriting the address first would
    // have lost it.
    table.setParam(address, support::mainOutput(*pre));
    table[A_WIDE_LUT_INPUT_TYPE] = fsdk::ValueRefBase<fsdk::Value>();
    table[fsdk::A_BLOCK_TYPE] = fsdk::A_LUT_BLOCK.get(r.ctx);
    const fsdk::ValueRefBase<fsdk::Value> outputType = table.getParam(r.key(A_WIDE_UNIT_OUTPUT_TYPE));
    // Without a recorded output type the table's output already serves its readers as it is, and
    // no cast is added.
    if (!outputType.valid()) return;
    Block* post = support::createConvertCast(r.model, r.name("postCast"), outputType, true);
    Wire* postCastWire = &support::mainOutput(*post);
    Wire* originalBlockWire = table.getWire(r.key(fsdk::A_PRIM_WIRE_OUT));
    TDMSHARE_REQUIRE(postCastWire != NULL && originalBlockWire != NULL,
                     "postCastWire != NULL && originalBlockWire != NULL");
    // Readers are moved first and the cast is connected afterwards. In the opposite order the cast
    // would be among the moved readers and feed itself.
    originalBlockWire->replace(*postCastWire);
    post->setParam(num(0), *originalBlockWire);
}

// Works for any block type: the unit carries the real type and one recorded type per input or
// output, stored under the pair of a tag and the port or wire name. A new block gets the same
// input and output names, with casts where a type is recorded.
void rewriteSensitive(const Rewrite& r) {
    Block& unit = r.unit;
    Block* block = fsdk::Block::create(r.model, r.name("sensitive"));
    const PureValueRef portTag = r.key(A_SENSITIVE_UNIT_PORT_KEY), wireTag = r.key(A_SENSITIVE_UNIT_WIRE_KEY);
    std::vector<std::pair<PureValueRef, Wire*>> ports;
    // Copied out first, since the loop below edits the unit's parameters.
    for (fsdk::Port& port : unit.ports()) ports.emplace_back(port.getName(), &port.getWire());
    for (const auto& port : ports) {
        const PureValueRef typeKey = support::name2(portTag, port.first, r.ctx);
        const fsdk::ValueRefBase<fsdk::Value> type = unit.getParam(typeKey);
        if (!type.valid()) {
            r.feed(*block, port.first, port.second);
            continue;
        }
        const PureValueRef castName =
            fsdk::PureTupleValue::get(unit.getName(), port.first, support::text("preCast", r.ctx), r.ctx);
        r.feed(*block, port.first, &r.castFrom(port.second, castName, type));
        // Cleared once used, so that the parameter copy at the end does not carry it to the new
        // block.
        unit[typeKey] = fsdk::ValueRefBase<fsdk::Value>();
    }
    std::vector<Wire*> wires;
    for (Wire& wire : unit) wires.push_back(&wire);
    for (Wire* wire : wires) {
        const PureValueRef typeKey = support::name2(wireTag, wire->getName(), r.ctx);
        const fsdk::ValueRefBase<fsdk::Value> type = unit.getParam(typeKey);
        // The output keeps its name on the new block, while the old wire's readers move to it or
        // to the cast behind it.
        Wire& own = *fsdk::Wire::create(*block, wire->getName());
        if (!type.valid()) {
            wire->replace(own);
            continue;
        }
        const PureValueRef castName =
            fsdk::PureTupleValue::get(unit.getName(), wire->getName(), support::text("postCast", r.ctx), r.ctx);
        wire->replace(r.castFrom(&own, castName, type));
        unit[typeKey] = fsdk::ValueRefBase<fsdk::Value>();
    }
    // The real type moves into the ordinary type attribute before the copy; this is how the new
    // block, created without a type, receives it.
    unit[fsdk::A_BLOCK_TYPE] = unit[A_SENSITIVE_UNIT_BLOCK_TYPE];
    unit[A_SENSITIVE_UNIT_BLOCK_TYPE] = fsdk::ValueRefBase<fsdk::Value>();
    const Block& source = unit;
    // Values that refer to nodes are skipped. They are connections, already made above, and
    // copying them would bypass the casts in front of the inputs.
    for (auto param = source.param_begin(); param != source.param_end(); ++param)
        if (!fsdk::nodeValueToNode<fsdk::Node>(param->second)) block->setParam(param->first, param->second);
    delete &unit;
}

}  // namespace

// ------------------------------------------------------------ type handlers

void AddMulUnitTypeHandler::inferStatic(TypeInferAPI2& api) const {
    // The opcode is one bit whatever the operands are, so it can be set before any input type is
    // known.
    api.setInputType(A_ADDER_UNIT_PORT_OPCODE.get(fsdk::ContextMgr::get()),
                     support::oneBitType(fsdk::ContextMgr::get()));
}

void AddMulUnitTypeHandler::inferForward(TypeInferAPI2& api) const {
    fsdk::Context* ctx = fsdk::ContextMgr::get();
    NumTypeSpec t0(api.getInputType(num(0)), ctx), t1(api.getInputType(num(1)), ctx);
    // Both operands must be fixed point; the output type is worked out only after that has been
    // required.
    t0.requireFixed();
    t1.requireFixed();
    api.setInputType(num(0), t0.toValue(ctx));
    api.setInputType(num(1), t1.toValue(ctx));
    NumTypeSpec widest = t0;
    widest.applyOp(t1, NumTypeSpec::Widest);
    // A recorded output type takes precedence; the widest type of the two operands is only the
    // fallback.
    const PureValueRef recorded = pure(api.getParam(A_WIDE_UNIT_OUTPUT_TYPE.get(ctx)));
    api.setOutputType(fsdk::A_PRIM_WIRE_OUT.get(ctx), recorded.valid() ? recorded : widest.toValue(ctx));
}

// Three sources in falling priority: the recorded output type, the declared table type merged with
// what the data needs, and the type derived from the data alone. None depends on the address, so
// the output is settled in the static step.
void WideLutUnitTypeHandler::inferStatic(TypeInferAPI2& api) const {
    fsdk::Context* ctx = fsdk::ContextMgr::get();
    const PureValueRef recorded = pure(api.getParam(A_WIDE_UNIT_OUTPUT_TYPE.get(ctx)));
    if (recorded.valid()) {
        api.setOutputType(fsdk::A_PRIM_WIRE_OUT.get(ctx), recorded);
        return;
    }
    NumTypeSpec data;
    data.fromFixedValue(api.getParam(fsdk::A_LUT_DATA.get(ctx)), false);
    NumTypeSpec type(api.getParam(fsdk::A_LUT_TYPE.get(ctx)), ctx);
    if (type.valid())
        type.mergeDecors(data);
    else
        type = data;
    api.setOutputType(fsdk::A_PRIM_WIRE_OUT.get(ctx), type.toValue(ctx));
}

// The table's only input is its address: that is the port whose type the
// wire that feeds it fixes.
void WideLutUnitTypeHandler::inferForward(TypeInferAPI2& api) const {
    const PureValueRef address = fsdk::A_LUT_PORT_ADDR.get(fsdk::ContextMgr::get());
    api.setInputType(address, api.getInputType(address));
}

void DblCastUnitTypeHandler::inferStatic(TypeInferAPI2& api) const {
    fsdk::Context* ctx = fsdk::ContextMgr::get();
    // Both outputs come from parameters alone, so the input type has no influence on them.
    api.setOutputType(fsdk::A_PRIM_WIRE_OUT.get(ctx), pure(api.getParam(A_DBLCAST_UNIT_POST_TYPE.get(ctx))));
    api.setOutputType(fsdk::A_CAST_WIRE_CLIP.get(ctx), pure(api.getParam(A_DBLCAST_UNIT_CLIP_TYPE.get(ctx))));
}

void DblCastUnitTypeHandler::inferForward(TypeInferAPI2& api) const {
    api.setInputType(num(0), api.getInputType(num(0)));
}

void SensitiveUnitTypeHandler::inferStatic(TypeInferAPI2& api) const {
    fsdk::Context* ctx = fsdk::ContextMgr::get();
    // The key is built exactly as in rewriteSensitive, tag first and wire name second; the two
    // places must change together.
    const PureValueRef tag = A_SENSITIVE_UNIT_WIRE_KEY.get(ctx);
    fsdk::NameEnumerator wires = api.getOutputNames();
    while (wires.next()) api.setOutputType(wires.get(), pure(api.getParam(support::name2(tag, wires.get(), ctx))));
}

void SensitiveUnitTypeHandler::inferForward(TypeInferAPI2& api) const {
    fsdk::NameEnumerator ports = api.getInputNames();
    while (ports.next()) api.setInputType(ports.get(), api.getInputType(ports.get()));
}

// ------------------------------------------------------------ the pass

const std::string DecomposeWideUnitsPass::sName("DecomposeWideUnitsPass");

fsdk::Pass* DecomposeWideUnitsPass::create() { return new DecomposeWideUnitsPass; }

void DecomposeWideUnitsPass::declare(fsdk::PassDeclarations& declarations) {
    declarations.requirePass(fsdk::ModelTreePass::sName);
    declarations.requirePass(fsdk::GlobalTypePass::sName);
}

// No folding mark is asked for: units are searched for in any model that has a reference chain.
void DecomposeWideUnitsPass::apply(fsdk::ModelPassContext& context) {
    fsdk::GlobalTypePass& types = support::typePass(context);
    fsdk::Model& model = context.getModel();
    fsdk::RefChain chain;
    if (!support::refChainOf(context, model, chain)) return;
    fsdk::Context* ctx = model.getContext();
    using RewriteFunction = void (*)(const Rewrite&);
    // Pairs each unit type with its rewrite. A new unit type needs an entry here as well as a type
    // handler in the init function.
    const std::pair<const fsdk::StaticString*, RewriteFunction> rewrites[] = {
        {&A_ADDER_UNIT_BLOCK, rewriteAdder},         {&A_MULTIPLY_UNIT_BLOCK, rewriteMultiplier},
        {&A_DBLCAST_UNIT_BLOCK, rewriteDoubleCast},  {&A_WIDE_LUT_UNIT_BLOCK, rewriteLookupTable},
        {&A_SENSITIVE_UNIT_BLOCK, rewriteSensitive},
    };
    // Every unit with its output's type, all read before the first rewrite:
    // each rewrite changes the model, so a query after it would infer the
    // whole model again, and no rewrite changes the type of another unit's
    // output (its casts give exactly the types the units had). The blocks
    // the rewrites add are none of the units.
    struct Unit {
        Block* block;
        RewriteFunction rewrite;
        // Used by the adder, multiplier and double-cast rewrites; the other two take their types
        // from the unit's parameters.
        PureValueRef outputType;
    };
    std::vector<Unit> units;
    for (Block& block : model)
        for (const auto& kind : rewrites)
            if (support::isOfType(block, *kind.first)) {
                units.push_back(
                    {&block, kind.second, types.getType(block.getWire(fsdk::A_PRIM_WIRE_OUT.get(ctx)), chain)});
                break;
            }
    // Units may feed one another in any order. If the driver is rewritten first, the reader finds
    // the new cast's wire on its input; if the reader goes first, its new block is moved along
    // when the driver's output is replaced.
    for (const Unit& unit : units) unit.rewrite(Rewrite{*unit.block, model, ctx, unit.outputType});
}

}  // namespace folder

namespace {

template <class H>
void attachTyping(fsdk::Context* ctx, const fsdk::StaticString& blockType) {
    // Creates a separate handler object per call, so the adder and multiplier units share the
    // class but not the instance.
    ctx->getBlockClass(blockType.get(ctx))->registerHandler<fsdk::TypeInferHandler2>(new H);
}

}  // namespace

extern "C" void init_cfunc_wide_units(fsdk::Context* ctx) {
    using namespace folder;
    fsdk::internal::registerPass(DecomposeWideUnitsPass::sName, DecomposeWideUnitsPass::create);
    {
        // Makes the given context current while the handlers are attached; it ends with this
        // scope, and the two calls after it receive the context as an argument.
        fsdk::ContextMgr current(ctx);
        attachTyping<AddMulUnitTypeHandler>(ctx, A_ADDER_UNIT_BLOCK);
        attachTyping<AddMulUnitTypeHandler>(ctx, A_MULTIPLY_UNIT_BLOCK);
        attachTyping<WideLutUnitTypeHandler>(ctx, A_WIDE_LUT_UNIT_BLOCK);
        attachTyping<DblCastUnitTypeHandler>(ctx, A_DBLCAST_UNIT_BLOCK);
        attachTyping<SensitiveUnitTypeHandler>(ctx, A_SENSITIVE_UNIT_BLOCK);
    }
    init_cfunc_widening_pass(ctx);
    init_cfunc_mapping_pass(ctx);
}
