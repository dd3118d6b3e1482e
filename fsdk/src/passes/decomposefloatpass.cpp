#include "fsdk/decomposefloatpass.h"

#include <typeinfo>
#include <utility>
#include <vector>

#include "fsdk/design.h"
#include "fsdk/globals.h"
#include "fsdk/types.h"
#include "fsdk/utils.h"
#include "passsupport.h"

namespace fsdk {

namespace {

// Head of every component name.
const StaticString sFloatComponent("floatComponent");

// The settings a component does not take over from its first block's model.
const StaticString* const kDroppedSettings[] = {&A_SIMULINK_PATH, &A_SYNTH_OUTPUT_MODE,
                                                &A_SYNTH_LATENCY_CONSTRAINT_MODE, &A_SYNTH_LATENCY_CONSTRAINT_VALUE};

// One float block's signals as the design types them.
struct Signals {
    std::vector<std::pair<Port*, PureValueRef>> ports;
    std::vector<std::pair<Wire*, PureValueRef>> wires;
    bool floating = false;
};

Signals signalsOf(Block& block, GlobalTypePass& types, const RefChain& chain) {
    Context* ctx = block.getContext();
    Signals signals;
    for (Port& port : block.ports()) {
        signals.ports.emplace_back(&port, types.getType(port, chain));
        signals.floating |= NumTypeSpec(signals.ports.back().second, ctx).isFloat();
    }
    for (Wire& wire : block) {
        signals.wires.emplace_back(&wire, types.getType(wire, chain));
        signals.floating |= NumTypeSpec(signals.wires.back().second, ctx).isFloat();
    }
    return signals;
}

// A type pin on the wire, pinning the type the signal has in the design.
void pin(Model& component, Wire& wire, const PureValueRef& type) {
    Context* ctx = component.getContext();
    Block& pin = *Block::create(component, "pin");
    pin[A_BLOCK_TYPE] = A_TYPE_PIN_BLOCK.get(ctx);
    pin[A_TYPE_PIN_TYPE] = type;
    pin.setParam(NumberValue::get(0, ctx), wire);
}

// The component of the first float block with its name: the block's copy
// between boundary blocks, and a pin on every signal.
Model& buildComponent(Design& design, const PureValueRef& name, const Block& block, const Signals& signals,
                      Block*& copy) {
    Context* ctx = design.getContext();
    Model& component = *Model::create(design, name);
    FsdkUtils::copyParams(component, block.getModel());
    for (const StaticString* setting : kDroppedSettings) component[*setting] = ValueRefBase<Value>();
    component[A_SYNTH_CIRCUIT_TIMED] = A_FALSE.get(ctx);

    Block& input = *Block::create(component, "input");
    input[A_BLOCK_TYPE] = A_INPUT_BLOCK.get(ctx);
    Block& output = *Block::create(component, "output");
    output[A_BLOCK_TYPE] = A_OUTPUT_BLOCK.get(ctx);
    copy = Block::create(component, "block");
    for (const auto& port : signals.ports) {
        Wire& wire = *Wire::create(input, port.first->getName());
        pin(component, wire, port.second);
        copy->setParam(port.first->getName(), wire);
    }
    for (const auto& out : signals.wires) {
        Wire& wire = *Wire::create(*copy, out.first->getName());
        pin(component, wire, out.second);
        output.setParam(out.first->getName(), wire);
    }
    for (auto param = block.param_begin(); param != block.param_end(); ++param)
        if (!nodeValueToNode<const Wire>(param->second)) copy->setParam(param->first, param->second);
    return component;
}

// Steps 4 to 9 for one block of a model with a single chain.
void decomposeBlock(Block& block, Design& design, GlobalTypePass& types, const RefChain& chain) {
    const DecomposeFloatHandler* handler = block.getClass()->lookupHandler<DecomposeFloatHandler>();
    if (!handler) return;
    Context* ctx = design.getContext();
    Model& model = block.getModel();
    const Signals signals = signalsOf(block, types, chain);
    if (!signals.floating) return;

    std::vector<PureValueRef> key{sFloatComponent.get(ctx), model.getName(),
                                  PureValueRef(block.getParam(A_BLOCK_TYPE.get(ctx)))};
    for (const auto& port : signals.ports) key.push_back(port.second);
    for (const auto& wire : signals.wires) key.push_back(wire.second);
    handler->appendBlockParameters(key, block);
    const PureValueRef name = PureTupleValue::get(key, ctx);

    Model* component = nullptr;
    try {
        component = design.getModel(name);
    } catch (const std::bad_typeid& error) {
        internal::reportBadTypeid("decompose float getModel(keys)", error, block);
        FSDK_ASSERT(false && "bad_typeid DecomposeFloatPass pctx.getDesign().getModel(name)");
    }
    if (component) {
        // Any block that needs bit accuracy makes its component bit-accurate.
        if (model.getParam(A_SYNTH_BIT_ACCURATE.get(ctx)) == A_TRUE.get(ctx))
            (*component)[A_SYNTH_BIT_ACCURATE] = A_TRUE.get(ctx);
    } else {
        Block* copy = nullptr;
        component = &buildComponent(design, name, block, signals, copy);
        try {
            handler->decompose(*copy, types);
        } catch (const std::bad_typeid& error) {
            internal::reportBadTypeid("decompose float handler", error, block);
            FSDK_ASSERT(false && "bad_typeid decompose()");
        }
    }
    block[A_BLOCK_TYPE] = A_MODEL_BLOCK.get(ctx);
    block.setParam(A_MODEL_NODE.get(ctx), *component);
}

}  // namespace

const std::string DecomposeFloatPass::sName("DecomposeFloatPass");

Pass* DecomposeFloatPass::create() { return new DecomposeFloatPass; }

void DecomposeFloatPass::declare(PassDeclarations& declarations) { internal::declareTypesAndTree(declarations); }

void DecomposeFloatPass::apply(PassContext& context) {
    Design& design = context.getDesign();
    GlobalTypePass& types = internal::typeStoreOf(context);
    ModelTreePass& tree = internal::modelTreeOf(context);
    // Every chain is asked for before the first change: the components are
    // leaves of the tree and change no chain, but each new model would make
    // the tree scan the design again.
    std::vector<std::pair<Model*, RefChain>> models;
    for (Model* model : internal::modelSnapshot(design)) {
        RefChain chain;
        if (tree.getRefChain(*model, chain)) models.emplace_back(model, std::move(chain));
    }
    // A block that becomes a reference to a component keeps the types its
    // component pins, so the types read before the change stay true; frozen,
    // they are not inferred again after every block. Components are new
    // models, inferred on their first query.
    const internal::FrozenTypes frozen(types);
    for (auto& entry : models) {
        for (Block* block : internal::blockSnapshot(*entry.first)) {
            try {
                decomposeBlock(*block, design, types, entry.second);
            } catch (const std::bad_typeid& error) {
                internal::reportBadTypeid("decompose float block forloop", error, *block);
                FSDK_ASSERT(false && "bad_typeid DecomposeFloatPass forloop block");
            }
        }
    }
}

}  // namespace fsdk
