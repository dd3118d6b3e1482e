#include "fsdk/portorderinghandlers.h"

#include <stdexcept>

#include "fsdk/context.h"
#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"

// FSDK_ASSERT with a report text that is not the tested expression: yields
// whether the condition held, a failed one reported as `text`.
#define PORT_ORDERING_CHECK(cond, text) \
    ::fsdk::fsdkCheck(static_cast<bool>(cond), text, __FILE__, static_cast<unsigned>(__LINE__), __PRETTY_FUNCTION__)

namespace fsdk {

namespace {

// The result of a lookup whose failure has been checked already; reached
// with null only when the check handler returned.
template <class T>
T& found(T* item) {
    if (!item) throw std::out_of_range("port ordering: no input or output under that number");
    return *item;
}

// Entry n of a block's ports or wires; `check` names the end a walk past
// the last entry runs into.
template <class It>
auto nthEntry(It it, It end, int n, const char* check) -> decltype(&*it) {
    if (n < 0) it = end;
    for (int step = 0; step < n && it != end; ++step) ++it;
    return PORT_ORDERING_CHECK(it != end, check) ? &*it : nullptr;
}

PureValueRef numberKey(const Block& block, int n) { return NumberValue::get(n, block.getContext()); }

PureValueRef key(const Block& block, const StaticString& name) { return name.get(block.getContext()); }

Port& namedPort(Block& block, const PureValueRef& portKey) {
    Port* port = portKey.valid() ? block.getPort(portKey) : nullptr;
    PORT_ORDERING_CHECK(port, "port");
    return found(port);
}

// Wire lookups of the handlers with a fixed output set.
Wire& namedOutputWire(Block& block, const PureValueRef& wireKey) {
    Wire* outputWire = wireKey.valid() ? block.getWire(wireKey) : nullptr;
    PORT_ORDERING_CHECK(outputWire, "outputWire");
    return found(outputWire);
}

// The only output of a block with one: its first wire in name order.
Wire& onlyOutputWire(Block& block, int n) {
    PORT_ORDERING_CHECK(n == 0, "n == 0");
    Wire* outputWire = block.begin() != block.end() ? &*block.begin() : nullptr;
    PORT_ORDERING_CHECK(outputWire, "&outputWire");
    return found(outputWire);
}

// Select first, then the data inputs 0 and 1.
Port& selectThenData(Block& block, int n, const StaticString& select) {
    FSDK_ASSERT(n >= 0 && n < 3);
    PureValueRef portKey;
    if (n == 0) portKey = key(block, select);
    if (n == 1 || n == 2) portKey = numberKey(block, n - 1);
    return namedPort(block, portKey);
}

Wire& mainOutput(Block& block, int n) {
    PORT_ORDERING_CHECK(n == 0, "n == 0");
    return namedOutputWire(block, n == 0 ? key(block, A_PRIM_WIRE_OUT) : PureValueRef());
}

// Packet begin (when present), valid, channel, then data by number.
PureValueRef channelKey(const Block& block, int n, bool hasPacketBegin, const StaticString& packetBegin,
                        const StaticString& valid, const StaticString& channel) {
    if (n < 0) return {};
    const int first = hasPacketBegin ? 1 : 0;
    if (hasPacketBegin && n == 0) return key(block, packetBegin);
    if (n == first) return key(block, valid);
    if (n == first + 1) return key(block, channel);
    return numberKey(block, n - first - 2);
}

bool isType(const Block& block, const StaticString& type) {
    const ValueRefBase<const StringValue> blockType =
        valueAs<const StringValue>(block.getParam(A_BLOCK_TYPE.get(block.getContext())));
    return blockType.valid() && blockType == type.get(block.getContext());
}

template <class H>
void registerFor(Context& ctx, const StaticString& type) {
    ctx.getBlockClass(type.get(&ctx))->registerHandler<PortOrderingHandler>(new H);
}

}  // namespace

const Port& PortOrderingHandler::getInputPortByNumber(const Block& block, int n) const {
    return getInputPortByNumber(const_cast<Block&>(block), n);
}

const Wire& PortOrderingHandler::getOutputWireByNumber(const Block& block, int n) const {
    return getOutputWireByNumber(const_cast<Block&>(block), n);
}

Port& DefaultPortOrderingHandler::getInputPortByNumber(Block& block, int n) const {
    return found(nthEntry(block.port_begin(), block.port_end(), n, "it != block.port_end()"));
}

Wire& DefaultPortOrderingHandler::getOutputWireByNumber(Block& block, int n) const {
    return found(nthEntry(block.begin(), block.end(), n, "it != block.end()"));
}

Port& ChannelInAndOutHandler::getInputPortByNumber(Block& block, int n) const {
    const bool hasPacketBegin = block.getPort(key(block, A_PORT_PACKET_BEGIN)) != nullptr;
    return namedPort(block, channelKey(block, n, hasPacketBegin, A_PORT_PACKET_BEGIN, A_PORT_VALID, A_PORT_CHANNEL));
}

Wire& ChannelInAndOutHandler::getOutputWireByNumber(Block& block, int n) const {
    const bool hasPacketBegin = block.getWire(key(block, A_WIRE_PACKET_BEGIN)) != nullptr;
    const PureValueRef wireKey =
        channelKey(block, n, hasPacketBegin, A_WIRE_PACKET_BEGIN, A_WIRE_VALID, A_WIRE_CHANNEL);
    Wire* wire = wireKey.valid() ? block.getWire(wireKey) : nullptr;
    PORT_ORDERING_CHECK(wire, "wire");
    return found(wire);
}

Port& MuxHandler::getInputPortByNumber(Block& block, int n) const {
    if (n < 0) return namedPort(block, PureValueRef());
    return namedPort(block, n == 0 ? key(block, A_MUX_PORT_SELECT) : numberKey(block, n - 1));
}

Wire& MuxHandler::getOutputWireByNumber(Block& block, int n) const { return onlyOutputWire(block, n); }

Port& SelectHandler::getInputPortByNumber(Block& block, int n) const {
    Context* ctx = block.getContext();
    PureValueRef portKey;
    if (n == 0)
        portKey = key(block, A_SELECT_PORT_DEFAULT_DATA);
    else if (n > 0 && n % 2 == 1)
        portKey = PureTupleValue::get(key(block, A_SELECT_PORTKEY_CTRL), numberKey(block, (n - 1) / 2), ctx);
    else if (n > 0)
        portKey = PureTupleValue::get(key(block, A_SELECT_PORTKEY_DATA), numberKey(block, n / 2 - 1), ctx);
    return namedPort(block, portKey);
}

Wire& SelectHandler::getOutputWireByNumber(Block& block, int n) const { return onlyOutputWire(block, n); }

Port& DualMemHandler::getInputPortByNumber(Block& block, int n) const {
    static const StaticString* const keys[] = {&A_DUAL_MEM_PORT_DATA1,     &A_DUAL_MEM_PORT_ADDR1,
                                               &A_DUAL_MEM_PORT_WRITE1_EN, &A_DUAL_MEM_PORT_ADDR2,
                                               &A_DUAL_MEM_PORT_WRITE2_EN, &A_DUAL_MEM_PORT_DATA2};
    return namedPort(block, FSDK_ASSERT(n >= 0 && n < 6) ? key(block, *keys[n]) : PureValueRef());
}

Wire& DualMemHandler::getOutputWireByNumber(Block& block, int n) const {
    FSDK_ASSERT(n == 0 || n == 1);
    const StaticString* name = n == 0 ? &A_DUAL_MEM_WIRE_DATA1 : n == 1 ? &A_DUAL_MEM_WIRE_DATA2 : nullptr;
    return namedOutputWire(block, name ? key(block, *name) : PureValueRef());
}

Port& MinMaxCtrlHandler::getInputPortByNumber(Block& block, int n) const {
    return selectThenData(block, n, A_MINMAX_PORT_SELECT);
}

Wire& MinMaxCtrlHandler::getOutputWireByNumber(Block& block, int n) const { return mainOutput(block, n); }

Port& AddSLoadHandler::getInputPortByNumber(Block& block, int n) const {
    FSDK_ASSERT(n >= 0 && n < 4);
    PureValueRef portKey;
    if (n == 0 || n == 1) portKey = numberKey(block, n);
    if (n == 2) portKey = key(block, A_ADD_SLOAD_PORT_LOAD_CTRL);
    if (n == 3) portKey = key(block, A_ADD_SLOAD_PORT_LOAD_VALUE);
    return namedPort(block, portKey);
}

Wire& AddSLoadHandler::getOutputWireByNumber(Block& block, int n) const { return mainOutput(block, n); }

Port& AddSubHandler::getInputPortByNumber(Block& block, int n) const {
    return selectThenData(block, n, A_ADDSUB_PORT_SELECT);
}

Wire& AddSubHandler::getOutputWireByNumber(Block& block, int n) const { return mainOutput(block, n); }

Port& CompareControlHandler::getInputPortByNumber(Block& block, int n) const {
    return selectThenData(block, n, A_COMPARE_PORT_SELECT);
}

Wire& CompareControlHandler::getOutputWireByNumber(Block& block, int n) const { return mainOutput(block, n); }

Port& CordicHandler::getInputPortByNumber(Block& block, int n) const {
    static const StaticString* const keys[] = {&A_CORDIC_PORT_X, &A_CORDIC_PORT_Y, &A_CORDIC_PORT_ANGLE,
                                               &A_CORDIC_PORT_MODE};
    return namedPort(block, FSDK_ASSERT(n >= 0 && n < 4) ? key(block, *keys[n]) : PureValueRef());
}

Wire& CordicHandler::getOutputWireByNumber(Block& block, int n) const {
    static const StaticString* const names[] = {&A_CORDIC_WIRE_X, &A_CORDIC_WIRE_Y, &A_CORDIC_WIRE_ANGLE};
    return namedOutputWire(block, FSDK_ASSERT(n >= 0 && n < 3) ? key(block, *names[n]) : PureValueRef());
}

Port& AuxOutputHandler::getInputPortByNumber(Block& block, int n) const {
    return namedPort(block, numberKey(block, n));
}

Wire& AuxOutputHandler::getOutputWireByNumber(Block& block, int n) const {
    PORT_ORDERING_CHECK(n == 0 || n == 1, "n < 2");
    const StaticString* name = n == 0 ? &A_PRIM_WIRE_OUT : n == 1 ? &A_PRIM_WIRE_AUX : nullptr;
    Wire* requestedWire = name ? block.getWire(key(block, *name)) : nullptr;
    PORT_ORDERING_CHECK(requestedWire, "requestedWire");
    return found(requestedWire);
}

Port& ComplexPackAndUnpackHandler::getInputPortByNumber(Block& block, int n) const {
    // An unpack block's one input answers every number.
    if (isType(block, A_CUNPACK_BLOCK)) {
        Port* port = block.port_begin() != block.port_end() ? &*block.port_begin() : nullptr;
        PORT_ORDERING_CHECK(port, "port");
        return found(port);
    }
    PORT_ORDERING_CHECK(n == 0 || n == 1, "n < 2");
    const StaticString* name = n == 0 ? &A_CPACK_PORT_REAL : n == 1 ? &A_CPACK_PORT_IMAG : nullptr;
    return namedPort(block, name ? key(block, *name) : PureValueRef());
}

Wire& ComplexPackAndUnpackHandler::getOutputWireByNumber(Block& block, int n) const {
    // A pack block's one output answers every number.
    if (isType(block, A_CPACK_BLOCK)) {
        Wire* outputWire = block.begin() != block.end() ? &*block.begin() : nullptr;
        PORT_ORDERING_CHECK(outputWire, "&outputWire");
        return found(outputWire);
    }
    PORT_ORDERING_CHECK(n == 0 || n == 1, "n < 2");
    const StaticString* name = n == 0 ? &A_CUNPACK_WIRE_REAL : n == 1 ? &A_CUNPACK_WIRE_IMAG : nullptr;
    Wire* wire = name ? block.getWire(key(block, *name)) : nullptr;
    PORT_ORDERING_CHECK(wire, "wire");
    return found(wire);
}

void registerPortOrderingHandlers(Context& ctx) {
    registerFor<ChannelInAndOutHandler>(ctx, A_CHANNEL_IN_BLOCK);
    registerFor<ChannelInAndOutHandler>(ctx, A_CHANNEL_OUT_BLOCK);
    registerFor<MuxHandler>(ctx, A_MUX_BLOCK);
    registerFor<SelectHandler>(ctx, A_SELECT_BLOCK);
    registerFor<DualMemHandler>(ctx, A_DUAL_MEM_BLOCK);
    registerFor<ComplexPackAndUnpackHandler>(ctx, A_CPACK_BLOCK);
    registerFor<ComplexPackAndUnpackHandler>(ctx, A_CUNPACK_BLOCK);
    registerFor<MinMaxCtrlHandler>(ctx, A_MINMAX_BLOCK);
    registerFor<AddSLoadHandler>(ctx, A_ADD_SLOAD_BLOCK);
    registerFor<AddSubHandler>(ctx, A_ADDSUB_BLOCK);
    registerFor<CompareControlHandler>(ctx, A_COMPARECTRL_BLOCK);
    registerFor<CordicHandler>(ctx, A_CORDIC_BLOCK);
    registerFor<AuxOutputHandler>(ctx, A_ADDSUBFUSED_BLOCK);
    registerFor<AuxOutputHandler>(ctx, A_SINCOSFUSED_BLOCK);
}

}  // namespace fsdk
