/*
 * Attaches type inference, dead-block and decomposition handlers to the bus block classes. The
 * static type handlers turn the model's bus widths and the blocks' own type parameters into types
 * for ports and wires, under keys built from a signal role and the interface name. Forward
 * inference then narrows the inputs of registers and shared memories, and backward inference
 * records the type of their data wire. The bus-signals block is finally dissolved by joining its
 * wires directly to the feeds of its ports. registerBusBlocks is the entry point that installs all
 * of this in a context.
 */
#include "fsdk/busblocks.h"

#include "bus/bussupport.h"
#include "fsdk/busblocks_names.h"
#include "fsdk/context.h"
#include "fsdk/globals.h"
#include "fsdk/types.h"

namespace fsdk {
namespace internal {

namespace {

// A bus width of the block's model, when it is a number.
bool modelWidth(TypeInferAPI2& api, const StaticString& key, int& width) {
    // The callers use the width only after a true result and otherwise leave the types of their
    // signals unset.
    return numberOf(api.getModelParam(key), width);
}

ValueRefBase<StringValue> interfaceNameOf(TypeInferAPI2& api) {
    return valueAs<StringValue>(PureValueRef(api.getParam(A_CORRIDOR_MM_SLAVE_INTERFACE_NAME)));
}

// A signal that enters through a port and leaves through the wire of the
// same key.
void typePassThrough(TypeInferAPI2& api, const StaticString& role, int width) {
    // One key serves both sides, so the port and the wire cannot end up with different types.
    const PureValueRef key = busKey(role, interfaceNameOf(api));
    const PureValueRef type = unsignedType(width);
    api.setInputType(key, type);
    api.setOutputType(key, type);
}

// The type held for the input after `require`; nothing when it fails.
template <class Require>
void narrowInput(TypeInferAPI2& api, const StaticString& key, Require require) {
    // The callback changes the spec in place, and the narrowed result is then written back as the
    // input's type.
    NumTypeSpec spec(api.getInputType(key), ContextMgr::get());
    require(spec);
    api.setInputType(key, spec.toValue(ContextMgr::get()));
}

// The wire's own record of the type it holds.
void keepOutputType(TypeInferAPI2& api, const StaticString& key) { api.setOutputType(key, api.getOutputType(key)); }

// The memory-like blocks: the interface signals, a one-bit write enable and
// the data wire of the block's output type when it has one.
void inferStoreStatic(const CorridorMMTypeHandlerBase& base, TypeInferAPI2& api, const StaticString& writeEnable,
                      const StaticString& outputType, const StaticString& dataWire) {
    // The qualified call stays on the base class's version. A dispatched call would reach the
    // derived inferStatic that called this helper and recurse without end.
    base.CorridorMMTypeHandlerBase::inferStatic(api);
    api.setInputType(writeEnable, unsignedType(1));
    const ValueRefBase<const Value> type = api.getParam(outputType);
    // The output type is optional; without it the data wire's type is left as it was.
    if (type.valid()) api.setOutputType(dataWire, PureValueRef(type));
}

void requireReal(NumTypeSpec& spec) { spec.requireReal(); }

}  // namespace

void BusInTypeHandler::inferStatic(TypeInferAPI2& api) const {
    int addrWidth = 0;
    int dataWidth = 0;
    // Both widths are read before any type is set, so one unknown width leaves all four signals
    // untyped rather than half of them. With a 10-bit address and 32-bit data, writedata gets 32
    // bits, address 10, and the two strobes one bit each.
    if (!modelWidth(api, A_SYNTH_BUS_ADDR_WIDTH, addrWidth) || !modelWidth(api, A_SYNTH_BUS_DATA_WIDTH, dataWidth))
        return;
    typePassThrough(api, A_CORRIDOR_MM_WRITEDATA, dataWidth);
    typePassThrough(api, A_CORRIDOR_MM_ADDRESS, addrWidth);
    typePassThrough(api, A_CORRIDOR_MM_WRITE, 1);
    typePassThrough(api, A_CORRIDOR_MM_READ, 1);
}

void BusOutTypeHandler::inferStatic(TypeInferAPI2& api) const {
    int dataWidth = 0;
    // The address width is not needed, as none of the three signals below depends on it.
    if (!modelWidth(api, A_SYNTH_BUS_DATA_WIDTH, dataWidth)) return;
    typePassThrough(api, A_CORRIDOR_MM_READDATA, dataWidth);
    typePassThrough(api, A_CORRIDOR_MM_READDATAVALID, 1);
    typePassThrough(api, A_CORRIDOR_MM_WAITREQUEST, 1);
}

void RegisterTypeHandler::inferStatic(TypeInferAPI2& api) const {
    inferStoreStatic(*this, api, A_REGISTER_PORT_WRITE_ENABLE, A_REGISTER_OUTPUT_TYPE, A_REGISTER_WIRE_DATA);
}

void RegisterTypeHandler::inferForward(TypeInferAPI2& api) const {
    narrowInput(api, A_REGISTER_PORT_DATA, requireReal);
}

void RegisterTypeHandler::inferBackward(TypeInferAPI2& api) const { keepOutputType(api, A_REGISTER_WIRE_DATA); }

void SharedMemTypeHandler::inferStatic(TypeInferAPI2& api) const {
    inferStoreStatic(*this, api, A_SHARED_MEM_PORT_WRITE_ENABLE, A_SHARED_MEM_OUTPUT_TYPE, A_SHARED_MEM_WIRE_DATA);
}

void SharedMemTypeHandler::inferForward(TypeInferAPI2& api) const {
    // An address must be fixed point as well as real. The data input gets only the real
    // requirement, since a memory word may be floating point.
    narrowInput(api, A_SHARED_MEM_PORT_ADDR, [](NumTypeSpec& spec) {
        spec.requireReal();
        spec.requireFixed();
    });
    narrowInput(api, A_SHARED_MEM_PORT_DATA, requireReal);
}

void SharedMemTypeHandler::inferBackward(TypeInferAPI2& api) const { keepOutputType(api, A_SHARED_MEM_WIRE_DATA); }

void BusSignalsTypeHandler::inferStatic(TypeInferAPI2& api) const {
    // Runs ahead of the width check, so the base class's part is done even when the model's widths
    // are unknown.
    CorridorMMTypeHandlerBase::inferStatic(api);
    int addrWidth = 0;
    int dataWidth = 0;
    if (!modelWidth(api, A_SYNTH_BUS_ADDR_WIDTH, addrWidth) || !modelWidth(api, A_SYNTH_BUS_DATA_WIDTH, dataWidth))
        return;
    // Data entering here feeds the bus's readdata, and the data wire below shows the bus's
    // writedata, which is why both take the bus data width.
    api.setInputType(A_BUS_SIGNALS_PORT_DATA, unsignedType(dataWidth));
    api.setOutputType(A_BUS_SIGNALS_WIRE_DATA, unsignedType(dataWidth));
    api.setOutputType(A_BUS_SIGNALS_WIRE_ADDR, unsignedType(addrWidth));
    api.setOutputType(A_BUS_SIGNALS_WIRE_WRITE_ENABLE, unsignedType(1));
    api.setInputType(A_BUS_SIGNALS_PORT_VALID, unsignedType(1));
}

// The answer rests on the access mode alone: a block the bus can read is immortal whether or not
// its wires have consumers.
bool BusDeadBlockHandler::isImmortal(const Block& block) const { return busAccessOf(block).read; }

void BusSignalsDecomposeHandler::decompose(Block& block, GlobalTypePass&, const RefChain&) const {
    Context* ctx = block.getContext();
    const ValueRefBase<StringValue> interfaceName =
        valueAs<StringValue>(block[A_CORRIDOR_MM_SLAVE_INTERFACE_NAME.get(ctx)]);
    // The consumers of the wire move onto the feed of the port.
    const auto moveOnto = [&](const PureValueRef& wireName, const PureValueRef& portKey) {
        Wire* wire = block.getWire(wireName);
        Port* port = block.getPort(portKey);
        // A pair with either end absent is skipped, so a block without some of these signals still
        // decomposes.
        if (wire && port) wire->replace(port->getWire());
    };
    // The first three pairs carry what the bus sends to the consumers in the design; the last two
    // carry the design's data and valid back to the bus.
    moveOnto(A_BUS_SIGNALS_WIRE_ADDR.get(ctx), busKey(A_CORRIDOR_MM_ADDRESS, interfaceName));
    moveOnto(A_BUS_SIGNALS_WIRE_DATA.get(ctx), busKey(A_CORRIDOR_MM_WRITEDATA, interfaceName));
    moveOnto(A_BUS_SIGNALS_WIRE_WRITE_ENABLE.get(ctx), busKey(A_CORRIDOR_MM_WRITE, interfaceName));
    moveOnto(busKey(A_CORRIDOR_MM_READDATA, interfaceName), A_BUS_SIGNALS_PORT_DATA.get(ctx));
    moveOnto(busKey(A_CORRIDOR_MM_READDATAVALID, interfaceName), A_BUS_SIGNALS_PORT_VALID.get(ctx));
    // Comes last, because the lambda looks up ports and wires in the block. By now the consumers
    // hang on the feeds and no longer on the block's own wires.
    delete &block;
}

}  // namespace internal

void registerBusBlocks(Context* ctx) {
    // Makes ctx the current context while the handlers are being registered.
    ContextMgr current(ctx);
    const auto blockClass = [&](const StaticString& kind) { return ctx->getBlockClass(kind.get(ctx)); };
    // No pointer to the new handler is kept here; it is handed over to the block class.
    blockClass(A_BUS_IN_BLOCK)->registerHandler<TypeInferHandler2>(new internal::BusInTypeHandler);
    blockClass(A_BUS_OUT_BLOCK)->registerHandler<TypeInferHandler2>(new internal::BusOutTypeHandler);

    // A register is given no decomposition handler here, unlike the shared memory and the
    // bus-signals block below.
    BlockClass* reg = blockClass(A_REGISTER_BLOCK);
    reg->registerHandler<DeadBlockHandler>(new internal::BusDeadBlockHandler);
    reg->registerHandler<TypeInferHandler2>(new internal::RegisterTypeHandler);

    BlockClass* sharedMem = blockClass(A_SHARED_MEM_BLOCK);
    sharedMem->registerHandler<DeadBlockHandler>(new internal::BusDeadBlockHandler);
    sharedMem->registerHandler<TypeInferHandler2>(new internal::SharedMemTypeHandler);
    sharedMem->registerHandler<DecomposeCompositeHandler>(new SharedMemDecomposeHandler);

    BlockClass* busSignals = blockClass(A_BUS_SIGNALS_BLOCK);
    busSignals->registerHandler<DeadBlockHandler>(new internal::BusDeadBlockHandler);
    busSignals->registerHandler<TypeInferHandler2>(new internal::BusSignalsTypeHandler);
    busSignals->registerHandler<DecomposeCompositeHandler>(new internal::BusSignalsDecomposeHandler);

    blockClass(A_SHARED_MEM_PLACEHOLDER_BLOCK)
        ->registerHandler<TypeInferHandler2>(new internal::SharedMemPlaceholderTypeHandler);
}

}  // namespace fsdk
