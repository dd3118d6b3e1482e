// Memory-mapped bus interfaces: the keys of their signals, the parts of
// memory-mapped and streaming port names, and the typing of interface
// signals.
// A bus signal of role r on interface I is keyed by the interned pair
// (role word of r, I), so one signal of one interface has one key on every
// block that carries it.
#pragma once

#include "fsdk/busblocks_names.h"
#include "fsdk/typeinferpass.h"

namespace fsdk {

// The key of the signal `signal` (one of the A_CORRIDOR_MM_ signal
// identifiers) of the interface `interfaceName`: the pair (role word,
// interface name), e.g. ("readdata", "ctrl"). A text that is no signal
// identifier has the empty role word. An empty interface name stays an
// empty element of the pair.
ValueRefBase<PureTupleValue> getCorridorMMPortName(ValueRefBase<StringValue> signal,
                                                   ValueRefBase<StringValue> interfaceName);
// Element 0 (the role word) and element 1 (the interface name) of a port-name
// tuple; empty when missing or not a string.
ValueRefBase<StringValue> getCorridorMMPortTag(ValueRefBase<PureTupleValue> portName);
ValueRefBase<StringValue> getCorridorMMInterfaceName(ValueRefBase<PureTupleValue> portName);
// The signal's name at the HDL top level: interface name, "In" (direction
// true) or "Out", "_", role word; ("readdata", "ctrl") gives "ctrlIn_readdata".
// Both elements must be strings.
ValueRefBase<StringValue> getCorridorMMTopLevelHDLName(ValueRefBase<PureTupleValue> portName, bool direction);
// Whether the tuple's port tag is the role word of a memory-mapped signal,
// as on every key getCorridorMMPortName builds.
bool isCorridorMMSignal(ValueRefBase<PureTupleValue> portName);

// Streaming port names: tuples ending in the port name, any element of which
// may be a role pair (A_CORRIDOR_IFACE_ROLE, role).
// The last element; empty when it is not a string.
ValueRefBase<StringValue> getCorridorSTPortNameFromTuple(ValueRefBase<PureTupleValue> portName);
// The role of the first role pair whose role is a string; empty when none.
ValueRefBase<StringValue> getCorridorSTRoleFromTuple(ValueRefBase<PureTupleValue> portName);

// Types the bus signals of a block's interface as unsigned integers: widths
// from the block's own width parameters, else from the model's bus
// settings; strobes are one bit; the byte enable has one bit per data byte;
// a width of -1 or none leaves the signal untyped. Base of every handler of
// a block that carries an interface.
class CorridorMMTypeHandlerBase : public TypeInferHandler2 {
public:
    // The request and response signals and beginbursttransfer; the write
    // and read data only while the block does not expose its bus data.
    void inferStatic(TypeInferAPI2& api) const override;

protected:
    // Whether the block's A_BUS_EXPOSE holds A_TRUE of the current Context.
    static bool busExposed(TypeInferAPI2& api);
    // Address, begintransfer, byteenable, debugaccess, read, write, the
    // write data unless exposed, lock, burstcount.
    static void inferRequestSignals(TypeInferAPI2& api);
    // The read data unless exposed, waitrequest, readdatavalid.
    static void inferResponseSignals(TypeInferAPI2& api);
    static void inferBeginBurstTransfer(TypeInferAPI2& api);
    // Records `type` on the write-data input and the read-data output, for
    // handlers of blocks that expose their bus data.
    static void recordExposedData(TypeInferAPI2& api, const PureValueRef& type);
};

namespace internal {

// Requests into the design, then beginbursttransfer.
class CorridorMMSlaveInTypeHandler : public CorridorMMTypeHandlerBase {
public:
    void inferStatic(TypeInferAPI2& api) const override;
};
// Responses out of the design.
class CorridorMMSlaveOutTypeHandler : public CorridorMMTypeHandlerBase {
public:
    void inferStatic(TypeInferAPI2& api) const override;
};
// Responses from the bus into the design.
class CorridorMMMasterInTypeHandler : public CorridorMMTypeHandlerBase {
public:
    void inferStatic(TypeInferAPI2& api) const override;
};
// Requests from the design onto the bus; no beginbursttransfer.
class CorridorMMMasterOutTypeHandler : public CorridorMMTypeHandlerBase {
public:
    void inferStatic(TypeInferAPI2& api) const override;
};

}  // namespace internal

// Registers the four interface blocks' type handlers in the Context (made
// current for the call).
void registerCorridorBlocks(Context* ctx);

}  // namespace fsdk
