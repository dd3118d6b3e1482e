// Positional numbering of a block's inputs and outputs. Blocks key their
// ports and wires by values; code that maps a block onto hardware operands
// needs positions (operand 0 of a multiplexer is its select input). A
// caller looks the handler up in the block's class under
// PortOrderingHandler and falls back on a DefaultPortOrderingHandler of its
// own when none is registered. A number outside a handler's range, or a
// lookup that finds nothing, fails a kit check; should the installed check
// handler return, the lookup throws std::out_of_range.
#pragma once

#include "fsdk/block.h"
#include "fsdk/blockclass.h"

namespace fsdk {

class Context;

class PortOrderingHandler : public BlockHandler {
public:
    // Input number n, 0 <= n < the block's port count.
    virtual const Port& getInputPortByNumber(const Block& block, int n) const;
    virtual Port& getInputPortByNumber(Block& block, int n) const = 0;
    // Output number n, 0 <= n < the block's wire count.
    virtual const Wire& getOutputWireByNumber(const Block& block, int n) const;
    virtual Wire& getOutputWireByNumber(Block& block, int n) const = 0;
};

// Declares the two lookups a concrete handler overrides, keeping the const
// forms of the base visible.
#define FSDK_PORT_ORDERING_HANDLER(Name)                                 \
    class Name : public PortOrderingHandler {                            \
    public:                                                              \
        using PortOrderingHandler::getInputPortByNumber;                 \
        using PortOrderingHandler::getOutputWireByNumber;                \
        Port& getInputPortByNumber(Block& block, int n) const override;  \
        Wire& getOutputWireByNumber(Block& block, int n) const override; \
    }

// Ports in key order, wires in name order; registered for no block type.
FSDK_PORT_ORDERING_HANDLER(DefaultPortOrderingHandler);
// [packet begin,] valid, channel, then the numbered data.
FSDK_PORT_ORDERING_HANDLER(ChannelInAndOutHandler);
// Select, then data 0, 1, ...; one output.
FSDK_PORT_ORDERING_HANDLER(MuxHandler);
// Default data, then control k and data k in turn; one output.
FSDK_PORT_ORDERING_HANDLER(SelectHandler);
// Data, address and write enable of port 1, address, write enable and data
// of port 2; the two read data.
FSDK_PORT_ORDERING_HANDLER(DualMemHandler);
// Select, then data 0 and 1; the main output.
FSDK_PORT_ORDERING_HANDLER(MinMaxCtrlHandler);
// Data 0 and 1, load control, load value; the main output.
FSDK_PORT_ORDERING_HANDLER(AddSLoadHandler);
FSDK_PORT_ORDERING_HANDLER(AddSubHandler);
FSDK_PORT_ORDERING_HANDLER(CompareControlHandler);
// X, Y, angle, mode; X, Y, angle.
FSDK_PORT_ORDERING_HANDLER(CordicHandler);
// Numbered data; the main and the auxiliary output.
FSDK_PORT_ORDERING_HANDLER(AuxOutputHandler);
// Pack: real, imaginary; its one output. Unpack: its one input; real,
// imaginary.
FSDK_PORT_ORDERING_HANDLER(ComplexPackAndUnpackHandler);

#undef FSDK_PORT_ORDERING_HANDLER

// Registers the handlers for their block types in the Context.
void registerPortOrderingHandlers(Context& ctx);

}  // namespace fsdk
