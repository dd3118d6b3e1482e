/*
 * Infers signal types for the structural, vector, complex and aggregate packing blocks, answers
 * whether some blocks must be kept, and registers these handlers together with the unrollers of
 * the same blocks. A handler reads the types known at a block's connections or in its parameters
 * and sets the types of its ports and wires. Where too little is known or types conflict, it
 * mostly returns without setting the dependent type. The helpers take their context from
 * ContextMgr, so a current context must be in place before inference runs.
 */
#include "fsdk/miscblocks.h"

#include <algorithm>

#include "fsdk/context.h"
#include "fsdk/globals.h"
#include "fsdk/log.h"
#include "miscblockssupport.h"

namespace fsdk {
namespace internal {

// Accepts a key only if it is a plain, non-negative number; names, tuples, special values and null
// give false. On false k is left as it was, often uninitialised in the callers, so it may be read
// only after a true result.
bool numberIndex(const PureValueRef& key, int& k) {
    const NumberValue* number = dynamic_cast<const NumberValue*>(key.get_ptr());
    if (!number || number->isSpecial() || number->isNegative()) return false;
    k = number->toInt();
    return true;
}

namespace {

Context* current() { return ContextMgr::get(); }

PureValueRef number(int n) { return NumberValue::get(n, current()); }

// The parameter under the pure tuple (head, name), when it is a pure value.
PureValueRef keyedType(TypeInferAPI2& api, const StaticString& head, const PureValueRef& name) {
    // The name goes into the lookup key itself, so each signal has a parameter of its own, such as
    // (head, 0) and (head, 1).
    Context* ctx = current();
    return PureValueRef(api.getParam(PureTupleValue::get(head.get(ctx), name, ctx)));
}

const PureTupleValue* asPureTuple(const ValueRefBase<const Value>& value) {
    return dynamic_cast<const PureTupleValue*>(value.get_ptr());
}

}  // namespace

// --------------------------------------------------- structural blocks

void InOutTypeHandler::inferTypes(TypeInferAPI& api) const {
    for (const Wire& wire : api.getBlock()) api.setType(wire, api.getConnectedType(wire));
    for (const Port& port : api.getBlock().ports()) api.setType(port, api.getConnectedType(port));
}

// One type serves the input and every output. The input's connection is asked first, then the
// outputs in order until one has a valid type, so a later output that disagrees is not noticed
// here.
void TerminalTypeHandler::inferTypes(TypeInferAPI& api) const {
    const Port* input = api.getPort(number(0));
    PureValueRef type = api.getConnectedType(input);
    for (auto it = api.getBlock().begin(); !type.valid() && it != api.getBlock().end(); ++it)
        type = api.getConnectedType(*it);
    api.setType(input, type);
    for (const Wire& wire : api.getBlock()) api.setType(wire, type);
}

// Nothing is derived from the connections: the types of both inputs and outputs are read from
// parameters stored per signal name.
void UnsupportedTypeHandler::inferStatic(TypeInferAPI2& api) const {
    NameEnumerator inputs = api.getInputNames();
    while (inputs.next()) api.setInputType(inputs.get(), keyedType(api, A_UNSUPPORTED_PORTKEY, inputs.get()));
    NameEnumerator outputs = api.getOutputNames();
    while (outputs.next()) api.setOutputType(outputs.get(), keyedType(api, A_UNSUPPORTED_WIREKEY, outputs.get()));
}

// Inputs and outputs are paired by name: the type arriving at input x is confirmed there and also
// given to output x.
void BoundaryTypeHandler::inferForward(TypeInferAPI2& api) const {
    NameEnumerator inputs = api.getInputNames();
    while (inputs.next()) {
        const PureValueRef type = api.getInputType(inputs.get());
        api.setInputType(inputs.get(), type);
        api.setOutputType(inputs.get(), type);
    }
}

void IfaceTypeHandler::inferStatic(TypeInferAPI2& api) const {
    // One handler class serves both interface kinds, so the block's own type parameter decides
    // which key word its output types are stored under.
    const bool hidden = api.getParam(A_BLOCK_TYPE.get(current())) == A_HIDDEN_IFACE_BLOCK.get(current());
    const StaticString& keyWord = hidden ? A_HIDDEN_IFACE_TYPE_KEY_WIRE : A_EXT_IFACE_TYPE_KEY_WIRE;
    NameEnumerator outputs = api.getOutputNames();
    while (outputs.next()) api.setOutputType(outputs.get(), keyedType(api, keyWord, outputs.get()));
}

// Inputs merely confirm the type that reaches them; nothing passes on to the outputs, whose types
// come from the parameters in inferStatic.
void IfaceTypeHandler::inferForward(TypeInferAPI2& api) const {
    NameEnumerator inputs = api.getInputNames();
    while (inputs.next()) api.setInputType(inputs.get(), api.getInputType(inputs.get()));
}

void TypePinTypeHandler::inferTypes(TypeInferAPI& api) const {
    Context* ctx = current();
    const Block& block = api.getBlock();
    PureValueRef pinType(api.getParam(A_TYPE_PIN_TYPE.get(ctx)));
    // Without an explicit pin type, the first input with a known type lends it to the others.
    for (auto it = block.port_begin(); !pinType.valid() && it != block.port_end(); ++it)
        pinType = api.getConnectedType(*it);
    const PureTupleValue* perInput = asPureTuple(api.getParam(A_TYPE_PIN_PORT_TYPES.get(ctx)));
    for (const Port& port : block.ports()) {
        int k;
        // A per-input entry wins over the common pin type. With two entries, inputs 0 and 1 take
        // theirs, while input 2 and inputs with non-numeric names fall back to pinType.
        if (perInput && numberIndex(port.getName(), k) && static_cast<std::size_t>(k) < perInput->size())
            api.setType(port, perInput->at(static_cast<std::size_t>(k)));
        else
            api.setType(port, pinType);
    }
}

// -------------------------------------------------------- vector packing

void VecPackTypeHandler::inferForward(TypeInferAPI2& api) const {
    int n = 0;
    PureValueRef common;
    NameEnumerator inputs = api.getInputNames();
    while (inputs.next()) {
        int k;
        if (!numberIndex(inputs.get(), k)) continue;
        // The length follows the highest number, not how many inputs there are: inputs 0, 1 and 3
        // give n = 4.
        n = std::max(n, k + 1);
        const PureValueRef type = api.getInputType(inputs.get());
        if (!common.valid())
            common = type;
        else if (type != common)
            return;
        // Reached only by a type that agrees with common so far. Inputs confirmed before a
        // conflict turns up keep their types, while the output stays unset.
        api.setInputType(inputs.get(), type);
    }
    if (!common.valid() || n == 0) return;
    PureValueRef base;
    VectorDecorSpec decor(common, base, current());
    // Adds one dimension around the shared type, which may itself be a vector: four inputs that
    // are vectors of 3 give an output with both dimensions.
    decor.addVector(n);
    api.setOutputType(A_VPACK_WIRE_OUT.get(current()), decor.toValue(base, current()));
}

// The reverse of inferForward: takes the pack dimension off the output type and hands the rest to
// the inputs. For an output of 4 elements, inputs 0 to 3 are typed and an input numbered 4 or more
// is left alone. An output that is no vector tells nothing about the inputs.
void VecPackTypeHandler::inferBackward(TypeInferAPI2& api) const {
    Context* ctx = current();
    const PureValueRef type = api.getOutputType(A_VPACK_WIRE_OUT.get(ctx));
    PureValueRef base;
    VectorDecorSpec decor(type, base, ctx);
    if (!decor.isVector()) return;
    const int m = decor.removeVector();
    const PureValueRef element = decor.toValue(base, ctx);
    NameEnumerator inputs = api.getInputNames();
    while (inputs.next()) {
        int k;
        if (numberIndex(inputs.get(), k) && k < m) api.setInputType(inputs.get(), element);
    }
    api.setOutputType(A_VPACK_WIRE_OUT.get(ctx), type);
}

// Works in whichever direction has information. A vector type at the input settles the outputs and
// ends the method; otherwise the input type is rebuilt from the types connected at the outputs.
void VecUnpackTypeHandler::inferTypes(TypeInferAPI& api) const {
    Context* ctx = current();
    const Block& block = api.getBlock();
    const Port* input = api.getPort(A_VUNPACK_PORT_IN.get(ctx));
    const PureValueRef type = api.getConnectedType(input);
    PureValueRef base;
    VectorDecorSpec decor(type, base, ctx);
    int k;
    if (decor.isVector()) {
        const int m = decor.removeVector();
        const PureValueRef element = decor.toValue(base, ctx);
        for (const Wire& wire : block)
            if (numberIndex(wire.getName(), k) && k < m) api.setType(wire, element);
        api.setType(input, type);
        return;
    }
    // The input from the outputs, which must all be known and agree.
    int n = 0;
    PureValueRef common;
    for (const Wire& wire : block) {
        if (!numberIndex(wire.getName(), k)) continue;
        n = std::max(n, k + 1);
        const PureValueRef element = api.getConnectedType(wire);
        // One unknown output is enough to leave the input untyped, since its type could still
        // conflict. Outputs visited earlier keep the type they were given.
        if (!element.valid()) return;
        if (!common.valid()) {
            common = element;
        } else if (element != common) {
            // An empty common makes the test after the loop return, so differing outputs give the
            // input no type.
            common = PureValueRef();
            break;
        }
        api.setType(wire, common);
    }
    if (!common.valid()) return;
    PureValueRef elementBase;
    VectorDecorSpec elementDecor(common, elementBase, ctx);
    elementDecor.addVector(n);
    api.setType(input, elementDecor.toValue(elementBase, ctx));
}

// Adds up the input lengths over one shared base type: inputs of 3 and 2 elements give an output
// of 5. The inputs are confirmed as the loop goes, so they keep their types even if the output
// cannot be settled.
void VecConcatTypeHandler::inferTypes(TypeInferAPI& api) const {
    Context* ctx = current();
    int sum = 0;
    PureValueRef common;
    bool allKnown = true;
    for (const Port& port : api.getBlock().ports()) {
        int k;
        if (!numberIndex(port.getName(), k)) continue;
        const PureValueRef type = api.getConnectedType(port);
        api.setType(port, type);
        PureValueRef base;
        const VectorDecorSpec decor(type, base, ctx);
        // The bases are compared with their vector dimensions taken off, so inputs may differ in
        // length but not in base type.
        if (!common.valid())
            common = base;
        else if (base.valid() && base != common)
            return;
        sum += decor.vectorLengthRev(0);
        allKnown = allKnown && base.valid();
    }
    // An input of unknown type has an unknown length, and a sum without it would give the output a
    // wrong length.
    if (!common.valid() || !allKnown) return;
    api.setType(api.getWire(A_VCONCAT_WIRE_OUT.get(ctx)),
                sum <= 1 ? common : VectorDecorSpec(sum).toValue(common, ctx));
}

void VecSplitTypeHandler::inferTypes(TypeInferAPI& api) const {
    Context* ctx = current();
    const Block& block = api.getBlock();
    const Port* input = api.getPort(A_VSPLIT_PORT_IN.get(ctx));
    const PureValueRef type = api.getConnectedType(input);
    api.setType(input, type);
    PureValueRef base;
    VectorDecorSpec decor(type, base, ctx);
    // Taking the length off turns decor into the element type, from which typeOfLength builds the
    // outputs. An input that is no vector counts as 0, so the even sharing below does not apply to
    // it.
    const int m = decor.isVector() ? decor.removeVector() : 0;

    int count = 0;
    int k;
    for (const Wire& wire : block)
        if (numberIndex(wire.getName(), k)) count = std::max(count, k + 1);

    // The type of an output of `length` elements: the element type itself
    // for a single one.
    auto typeOfLength = [&](int length) {
        // Works on a copy, because addVector changes the spec and decor must remain the bare
        // element type for the next call.
        VectorDecorSpec output = decor;
        if (length > 1) output.addVector(length);
        return output.toValue(base, ctx);
    };
    // An explicit layout decides alone. Each numbered output takes the length at its own position,
    // and one without a numeric entry gets no type. The lengths are not compared with m.
    if (const PureTupleValue* layout = asPureTuple(api.getParam(A_VSPLIT_LAYOUT.get(ctx)))) {
        for (const Wire& wire : block) {
            if (!numberIndex(wire.getName(), k)) continue;
            const NumberValue* length = dynamic_cast<const NumberValue*>(layout->maybeAt(k).get_ptr());
            if (length) api.setType(wire, typeOfLength(length->toInt()));
        }
    } else if (count > 0 && m >= count) {
        // Shared out as evenly as possible, the first m mod count outputs
        // taking one element more.
        const PureValueRef longer = typeOfLength(m / count + 1), shorter = typeOfLength(m / count);
        // With m = 10 and count = 4, the quotient is 2 and the remainder 2: outputs 0 and 1 get 3
        // elements, outputs 2 and 3 get 2, which adds up to 10 again. With fewer elements than
        // outputs this branch is not entered, so no output is sized to zero.
        for (const Wire& wire : block)
            if (numberIndex(wire.getName(), k)) api.setType(wire, k < m % count ? longer : shorter);
    }
}

void VecSelectorTypeHandler::inferForward(TypeInferAPI2& api) const {
    Context* ctx = current();
    const PureValueRef type = api.getInputType(A_VSELECTOR_PORT_IN.get(ctx));
    PureValueRef base;
    VectorDecorSpec decor(type, base, ctx);
    // Read before stripVectors removes the dimensions, because the comparison with the selection
    // further down needs the input's original depth.
    const std::size_t depth = decor.vectorDepth();
    decor.stripVectors();
    const ValueRefBase<const Value> selectionValue = api.getParam(A_VSELECTOR_INDICIES.get(ctx));
    const PureTupleValue* selection = asPureTuple(selectionValue);
    if (!base.valid() || !selection) return;

    // Rebuilds the output's dimensions, one per entry of the selection, each as long as its index
    // list. For ((0, 2), (1)) the lengths are 2 and 1; the loop after this one drops the trailing
    // 1 and leaves a vector of 2.
    for (std::size_t i = 0; i < selection->size(); ++i) {
        const PureTupleValue* indexes = asPureTuple(selection->at(i));
        if (!indexes) {
            // An entry that is no index list has no length to add, so the whole output type
            // becomes invalid.
            decor.invalidate();
        } else if (indexes->size() == 0) {
            // No output of no elements has a type.
            log::error("VECTOR_SELECTOR_EMPTY_INDEX",
                       log::makeLogParams("indices", selectionValue) % log::makeLogParams("dimension", i));
            return;
        } else {
            decor.addVector(static_cast<int>(indexes->size()));
        }
    }
    while (decor.isVector() && decor.vectorLengthRev(0) == 1) decor.removeVector();
    // The input is confirmed only if the selection has one entry for each of its dimensions. The
    // output is set either way.
    if (depth == selection->size()) api.setInputType(A_VSELECTOR_PORT_IN.get(ctx), type);
    api.setOutputType(A_VSELECTOR_WIRE_OUT.get(ctx), decor.toValue(base, ctx));
}

// ------------------------------------------------------- complex packing

namespace {

// One side of a complex pack or unpack block: the complex signal and its
// two parts, each a port or a wire of the block, any of them absent.
template <class Whole, class Part>
void inferComplexParts(TypeInferAPI& api, const Whole* whole, const Part* real, const Part* imag) {
    // The whole signal is asked first: if its type is complex, both parts get that type with the
    // complex mark taken off. Otherwise the whole is built from the parts, using the widest
    // combination of their types. The template lets pack and unpack share this, as port and wire
    // trade places between them.
    Context* ctx = current();
    const PureValueRef wholeType = api.getConnectedType(whole);
    NumTypeSpec spec(wholeType, ctx);
    if (spec.isComplex()) {
        api.setType(whole, wholeType);
        spec.setComplex(false);
        api.setType(real, spec.toValue(ctx));
        api.setType(imag, spec.toValue(ctx));
        return;
    }
    const PureValueRef realType = api.getConnectedType(real), imagType = api.getConnectedType(imag);
    NumTypeSpec combined =
        NumTypeSpec::typeOp(NumTypeSpec(realType, ctx), NumTypeSpec(imagType, ctx), NumTypeSpec::Widest);
    // A complex part makes no complex whole.
    if (combined.isComplex()) combined.invalidate();
    combined.setComplex(true);
    // Checked before anything is set, so parts that cannot be combined leave all three signals
    // without a type from here.
    if (!combined.valid()) return;
    // The parts keep their own types, which may differ; only the whole takes the widened one.
    api.setType(real, realType);
    api.setType(imag, imagType);
    api.setType(whole, combined.toValue(ctx));
}

}  // namespace

void ComplexPackTypeHandler::inferTypes(TypeInferAPI& api) const {
    Context* ctx = current();
    inferComplexParts(api, api.getWire(A_CPACK_WIRE_OUT.get(ctx)), api.getPort(A_CPACK_PORT_REAL.get(ctx)),
                      api.getPort(A_CPACK_PORT_IMAG.get(ctx)));
}

void ComplexUnpackTypeHandler::inferTypes(TypeInferAPI& api) const {
    Context* ctx = current();
    inferComplexParts(api, api.getPort(A_CUNPACK_PORT_IN.get(ctx)), api.getWire(A_CUNPACK_WIRE_REAL.get(ctx)),
                      api.getWire(A_CUNPACK_WIRE_IMAG.get(ctx)));
}

// ----------------------------------------------------- aggregate packing

void AggPackTypeHandler::inferForward(TypeInferAPI2& api) const {
    // Starting at -1 makes the member loop run zero times when no input is numbered, which leaves
    // an aggregate without members.
    int top = -1;
    NameEnumerator inputs = api.getInputNames();
    while (inputs.next()) {
        int k;
        if (numberIndex(inputs.get(), k)) top = std::max(top, k);
    }
    AggregateTypeSpec spec;
    spec.beginAggregate();
    // Goes by number rather than by the enumerator's order, so member k is the type of input k.
    // The loop ends early once an added type has made the spec invalid.
    for (int k = 0; k <= top && spec.valid(); ++k) spec.addType(api.getInputType(number(k)));
    spec.endAggregate();
    api.setOutputType(A_APACK_WIRE_OUT.get(current()), spec.toValue(current()));
}

// Member i of the output type goes to input i. The loop is driven by the type's size, not by the
// inputs present.
void AggPackTypeHandler::inferBackward(TypeInferAPI2& api) const {
    const AggregateTypeSpec spec(api.getOutputType(A_APACK_WIRE_OUT.get(current())), current());
    for (std::size_t i = 0; i < spec.size(); ++i) api.setInputType(number(static_cast<int>(i)), spec.at(i));
}

void AggUnpackTypeHandler::inferForward(TypeInferAPI2& api) const {
    const AggregateTypeSpec spec(api.getInputType(A_AUNPACK_PORT_IN.get(current())), current());
    for (std::size_t i = 0; i < spec.size(); ++i) api.setOutputType(number(static_cast<int>(i)), spec.at(i));
}

void AggUnpackTypeHandler::inferBackward(TypeInferAPI2& api) const {
    AggregateTypeSpec spec;
    spec.beginAggregate();
    NameEnumerator outputs = api.getOutputNames();
    while (outputs.next()) spec.addType(api.getOutputType(outputs.get()));
    spec.endAggregate();
    api.setInputType(A_AUNPACK_PORT_IN.get(current()), spec.toValue(current()));
}

// -------------------------------------------------------------- liveness

bool VeryUnDeadBlockHandler::isImmortal(const Block&, bool) const { return true; }

bool UnDeadBlockHandler::isImmortal(const Block&) const { return true; }

// A type pin is kept while it has at least one input; with none left, it has nothing to pin and
// may go.
bool TypePinDeadBlockHandler::isImmortal(const Block& block, bool) const { return block.port_size() > 0; }

}  // namespace internal

// ---------------------------------------------------------- registration

namespace {

template <class I>
void add(Context* ctx, const StaticString& kind, const I* handler) {
    ctx->getBlockClass(kind.get(ctx))->registerHandler<I>(handler);
}

}  // namespace

void registerCoreBlocks(Context* context) {
    using namespace internal;
    // Sets the current context for the duration of the registrations; it ends with the function.
    ContextMgr scope(context);
    Context* ctx = context;
    add<TypeInferHandler2>(ctx, A_UNSUPPORTED_BLOCK, new UnsupportedTypeHandler);
    add<DeadBlockHandler>(ctx, A_INPUT_BLOCK, new VeryUnDeadBlockHandler);
    add<TypeInferHandler>(ctx, A_INPUT_BLOCK, new InOutTypeHandler);
    add<DeadBlockHandler>(ctx, A_OUTPUT_BLOCK, new VeryUnDeadBlockHandler);
    add<TypeInferHandler>(ctx, A_OUTPUT_BLOCK, new InOutTypeHandler);
    add<TypeInferHandler>(ctx, A_TERMINAL_BLOCK, new TerminalTypeHandler);
    add<TypeInferHandler>(ctx, A_TYPE_PIN_BLOCK, new TypePinTypeHandler);
    add<DeadBlockHandler>(ctx, A_TYPE_PIN_BLOCK, new TypePinDeadBlockHandler);
    // A type pin is unrolled in three ways, by aggregate member, by vector element and by complex
    // part. Each has an unroller that builds a new pin for the pieces.
    add<AggregateUnrollHandler>(ctx, A_TYPE_PIN_BLOCK, new AggregateUnrollHandlerT<TypePinAggregateUnroller>);
    add<VectorUnrollHandler>(ctx, A_TYPE_PIN_BLOCK, new VectorUnrollHandlerT<TypePinVectorUnroller>);
    add<ComplexUnrollHandler>(ctx, A_TYPE_PIN_BLOCK, new ComplexUnrollHandlerT<TypePinComplexUnroller>);
    add<TypeInferHandler>(ctx, A_MODEL_BLOCK, new InOutTypeHandler);
    add<DeadBlockHandler>(ctx, A_MODEL_BLOCK, new UnDeadBlockHandler);
    add<DeadBlockHandler>(ctx, A_GOTO_BLOCK, new UnDeadBlockHandler);
    add<TypeInferHandler2>(ctx, A_VPACK_BLOCK, new VecPackTypeHandler);
    add<TypeInferHandler>(ctx, A_VUNPACK_BLOCK, new VecUnpackTypeHandler);
    add<TypeInferHandler>(ctx, A_VCONCAT_BLOCK, new VecConcatTypeHandler);
    add<VectorUnrollHandler>(ctx, A_VCONCAT_BLOCK, new VectorUnrollHandlerT<VecConcatUnroller>);
    add<TypeInferHandler>(ctx, A_VSPLIT_BLOCK, new VecSplitTypeHandler);
    add<VectorUnrollHandler>(ctx, A_VSPLIT_BLOCK, new VectorUnrollHandlerT<VecSplitUnroller>);
    add<TypeInferHandler2>(ctx, A_VSELECTOR_BLOCK, new VecSelectorTypeHandler);
    add<VectorUnrollHandler>(ctx, A_VSELECTOR_BLOCK, new VectorUnrollHandlerT<VecSelectorUnroller>);
    add<TypeInferHandler>(ctx, A_CPACK_BLOCK, new ComplexPackTypeHandler);
    // Complex pack and unpack use the plain VectorUnrollHandler, with no unroller class of their
    // own.
    add<VectorUnrollHandler>(ctx, A_CPACK_BLOCK, new VectorUnrollHandler);
    add<TypeInferHandler>(ctx, A_CUNPACK_BLOCK, new ComplexUnpackTypeHandler);
    add<VectorUnrollHandler>(ctx, A_CUNPACK_BLOCK, new VectorUnrollHandler);
    add<TypeInferHandler2>(ctx, A_APACK_BLOCK, new AggPackTypeHandler);
    add<TypeInferHandler2>(ctx, A_AUNPACK_BLOCK, new AggUnpackTypeHandler);
    add<TypeInferHandler2>(ctx, A_UNSCHED_BLOCK, new UnschedTypeHandler);
    add<TypeInferHandler2>(ctx, A_BOUNDARY_BLOCK, new BoundaryTypeHandler);
    // A latency placeholder is typed like a boundary, but gets a handler object of its own, as
    // each registration here does.
    add<TypeInferHandler2>(ctx, A_LATENCY_PLACEHOLDER_BLOCK, new BoundaryTypeHandler);
    add<TypeInferHandler2>(ctx, A_HIDDEN_IFACE_BLOCK, new IfaceTypeHandler);
    add<TypeInferHandler2>(ctx, A_EXT_IFACE_BLOCK, new IfaceTypeHandler);
}

}  // namespace fsdk
