// Blocks that the widening, mapping and decomposition steps put into a
// model: convert casts and constants, each with its "primWireOut" output.
#pragma once

#include <fsdk/design.h>
#include <fsdk/primblocks_names.h>
#include <fsdk/typeinferpass.h>
#include <fsdk/types.h>

#include <algorithm>
#include <set>

#include <simulation/amath.h>

#include "common/folder_support.h"

namespace folder {
namespace support {

inline fsdk::PureValueRef name2(const fsdk::PureValueRef& a, const fsdk::PureValueRef& b, fsdk::Context* ctx) {
    return fsdk::PureTupleValue::get(a, b, ctx);
}

inline fsdk::PureValueRef text(const std::string& value, fsdk::Context* ctx) {
    return fsdk::StringValue::get(value, ctx);
}

inline fsdk::Wire& mainOutput(fsdk::Block& block) {
    return *fsdk::Wire::create(block, fsdk::A_PRIM_WIRE_OUT.get(block.getContext()));
}

// A convert cast to the type; with `truncate`, rounding by truncation and no
// saturation, else the cast block's defaults.
inline fsdk::Block* createConvertCast(fsdk::Model& model, const fsdk::PureValueRef& name,
                                      const fsdk::ValueRefBase<fsdk::Value>& type, bool truncate = false) {
    fsdk::Context* ctx = model.getContext();
    fsdk::Block* cast = createBlock(model, name, fsdk::A_CAST_BLOCK);
    (*cast)[fsdk::A_CAST_MODE] = fsdk::A_CAST_MODE_CONVERT.get(ctx);
    if (truncate) {
        (*cast)[fsdk::A_CAST_ROUNDING_MODE] = fsdk::A_ROUNDING_TRUNC.get(ctx);
        (*cast)[fsdk::A_CAST_SATURATE_MODE] = fsdk::A_SATURATE_NONE.get(ctx);
    }
    (*cast)[fsdk::A_CAST_OUTPUT_TYPE] = type;
    return cast;
}

// A constant; an empty type leaves "constType" unset.
inline fsdk::Block* createConstant(fsdk::Model& model, const fsdk::PureValueRef& name,
                                   const fsdk::ValueRefBase<fsdk::Value>& value,
                                   const fsdk::ValueRefBase<fsdk::Value>& type) {
    fsdk::Block* constant = createBlock(model, name, fsdk::A_CONST_BLOCK);
    (*constant)[fsdk::A_CONST_VALUE] = value;
    (*constant)[fsdk::A_CONST_TYPE] = type;
    return constant;
}

inline fsdk::PureValueRef oneBitType(fsdk::Context* ctx) { return fsdk::NumTypeSpec::ufixed(1, 0).toValue(ctx); }

// The value of the all-ones pattern of a fixed-point type: -2^-f when
// signed, (2^w - 1) / 2^f when not.
inline fsdk::ValueRefBase<fsdk::NumberValue> allOnes(const fsdk::NumTypeSpec& type, fsdk::Context* ctx) {
    simulation::MPZ units;
    if (type.isSigned()) {
        mpz_set_si(units.value, -1);
    } else {
        mpz_setbit(units.value, static_cast<mp_bitcnt_t>(type.fixedBits()));
        mpz_sub_ui(units.value, units.value, 1);
    }
    return fsdk::NumberValue::fromMPZ(units.value, type.fracBits(), ctx);
}

// 1 + the largest numbered input of the block, 0 without one (named inputs
// such as a select do not count).
inline int countNumberedInputs(const fsdk::Block& block) {
    int count = 0;
    for (const fsdk::Port& port : block.ports()) {
        const auto number = fsdk::valueAs<const fsdk::NumberValue>(port.getName());
        if (number.valid()) count = std::max(count, number->toInt() + 1);
    }
    return count;
}

inline bool isOneBit(const fsdk::NumTypeSpec& type) { return type.isFixed() && type.fixedBits() == 1; }

// The inferred type of a port or wire (invalid for none, or a null pointer).
template <class N>
fsdk::NumTypeSpec typeSpec(fsdk::GlobalTypePass& types, const N* node, const fsdk::RefChain& chain,
                           fsdk::Context* ctx) {
    return fsdk::NumTypeSpec(types.getType(node, chain), ctx);
}

// The type an input port had before the running pass put casts in front of
// it. A frozen type pass answers a port from the wire that feeds it now; the
// casts a pass creates have no record, so the answer is found on the wire
// that fed the first of them, as it was before.
inline fsdk::PureValueRef oldPortType(fsdk::GlobalTypePass& types, const fsdk::Port* port,
                                      const fsdk::RefChain& chain) {
    fsdk::PureValueRef type = types.getType(port, chain);
    std::set<const fsdk::Block*> walked;
    while (!type.valid() && port) {
        const fsdk::Block& driver = port->getWire().getBlock();
        if (!isOfType(driver, fsdk::A_CAST_BLOCK) || !walked.insert(&driver).second) break;
        port = driver.getPort(fsdk::NumberValue::get(0, driver.getContext()));
        if (port) type = types.getType(port->getWire(), chain);
    }
    return type;
}

inline fsdk::NumTypeSpec oldPortSpec(fsdk::GlobalTypePass& types, const fsdk::Port* port, const fsdk::RefChain& chain,
                                     fsdk::Context* ctx) {
    return fsdk::NumTypeSpec(oldPortType(types, port, chain), ctx);
}

}  // namespace support
}  // namespace folder
