// Small builders of the kit blocks that the machine's hardware is made of.
#pragma once

#include <fsdk/block.h>
#include <fsdk/corevalues.h>
#include <fsdk/globals.h>
#include <fsdk/primblocks_names.h>
#include <fsdk/types.h>
#include <fsdk/wire.h>
#include <simulation/amath.h>

#include <string>

#include "../common/folder_support.h"

namespace folder {
namespace kit {

// Wraps block creation, parameter setting and wiring in short calls, so that hardware can be put
// together step by step. A builder makes a block in the model, set stores its parameters, out or
// wire creates a wire on it, and connect makes that wire drive a port of another block. Plain
// integers and static strings are turned into values of the block's own context before they reach
// setParam.
inline fsdk::PureValueRef number(int n, fsdk::Context* ctx) { return fsdk::NumberValue::get(n, ctx); }

// Unsigned, no fraction bits.
inline fsdk::PureValueRef unsignedType(int width, fsdk::Context* ctx) {
    return fsdk::NumTypeSpec::ufixed(width, 0).toValue(ctx);
}
inline fsdk::PureValueRef oneBitType(fsdk::Context* ctx) { return unsignedType(1, ctx); }

inline fsdk::Block& block(fsdk::Model& model, const std::string& name, const fsdk::StaticString& type) {
    return *support::createBlock(model, name, type);
}

inline void set(fsdk::Block& b, const fsdk::StaticString& key, const fsdk::PureValueRef& value) {
    b.setParam(key.get(b.getContext()), value);
}
inline void set(fsdk::Block& b, const fsdk::StaticString& key, const fsdk::StaticString& value) {
    b.setParam(key.get(b.getContext()), value.get(b.getContext()));
}
inline void set(fsdk::Block& b, const fsdk::StaticString& key, int value) {
    set(b, key, number(value, b.getContext()));
}

// The block's output wire under the key.
inline fsdk::Wire& wire(fsdk::Block& b, const fsdk::PureValueRef& key) { return *fsdk::Wire::create(b, key); }
inline fsdk::Wire& wire(fsdk::Block& b, int key) { return wire(b, number(key, b.getContext())); }
inline fsdk::Wire& out(fsdk::Block& b) { return wire(b, fsdk::A_PRIM_WIRE_OUT.get(b.getContext())); }

// A connection is nothing but the port's parameter set to the driving wire, so ports and ordinary
// parameters go through the same setter.
inline void connect(fsdk::Wire& from, fsdk::Block& to, const fsdk::PureValueRef& port) { to.setParam(port, from); }
inline void connect(fsdk::Wire& from, fsdk::Block& to, int port) { connect(from, to, number(port, to.getContext())); }
inline void connect(fsdk::Wire& from, fsdk::Block& to, const fsdk::StaticString& port) {
    connect(from, to, port.get(to.getContext()));
}

// Mode and output type are both set here; the caller still has to connect the input and create the
// output wire.
inline fsdk::Block& cast(fsdk::Model& model, const std::string& name, const fsdk::StaticString& mode,
                         const fsdk::PureValueRef& type) {
    fsdk::Block& b = block(model, name, fsdk::A_CAST_BLOCK);
    set(b, fsdk::A_CAST_MODE, mode);
    set(b, fsdk::A_CAST_OUTPUT_TYPE, type);
    return b;
}

// Only the length is set, so the caller connects the input and creates the output wire.
inline fsdk::Block& delay(fsdk::Model& model, const std::string& name, int length) {
    fsdk::Block& b = block(model, name, fsdk::A_DELAY_BLOCK);
    set(b, fsdk::A_DELAY_LENGTH, length);
    return b;
}

// An unsigned constant as wide as its value needs (one bit for 0).
inline void setUnsignedConstant(fsdk::Block& constant, int value) {
    // Zero has no significant bits, so its width of one is given by hand; other values take what
    // bitsForValue reports. The type has no sign, so the value is expected not to be negative.
    const int width = value == 0 ? 1 : static_cast<int>(simulation::bitsForValue(value));
    set(constant, fsdk::A_CONST_VALUE, value);
    set(constant, fsdk::A_CONST_TYPE, unsignedType(width, constant.getContext()));
}

}  // namespace kit
}  // namespace folder
