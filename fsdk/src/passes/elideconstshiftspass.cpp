/*
 * Turns each shift by a fixed amount into a left or right barrel shift whose amount arrives on a
 * port from a new constant block. A shift with a bad mode or amount is reported and left as it
 * was.
 */
#include "fsdk/elideconstshiftspass.h"

#include <simulation/amath.h>

#include "core/blockkinds.h"
#include "fsdk/design.h"
#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"
#include "passsupport.h"
#include "primblocks/primblocks_support.h"

namespace fsdk {

namespace {

using internal::prim::invalidParameter;
using internal::prim::reportFault;

// The magnitude of a whole number, exactly at any size.
ValueRefBase<Value> magnitude(const NumberValue& whole, Context* ctx) {
    // Scale 0 counts in units of one, which is exact only for whole numbers; the caller ensures
    // that.
    simulation::MPZ units;
    whole.toScaledMPZ(units.value, 0);
    mpz_abs(units.value, units.value);
    return NumberValue::get(units.value, ctx);
}

void elide(Block& shift) {
    Context* ctx = shift.getContext();
    const ValueRefBase<const Value> mode = shift.getParam(A_RAW_SHIFT_MODE.get(ctx));
    const ValueRefBase<const Value> amount = shift.getParam(A_RAW_SHIFT_VALUE.get(ctx));
    const ValueRefBase<const NumberValue> number = valueAs<const NumberValue>(amount);
    // Everything is checked before anything changes.
    if (!mode.valid()) return reportFault(shift, invalidParameter(A_RAW_SHIFT_MODE, mode));
    // Only a negative amount must be whole, because magnitude has to strip its sign: -2.5 is
    // reported, while 2.5 is passed on unchanged.
    if (!number.valid() || (number->isNegative() && !number->isInteger()))
        return reportFault(shift, invalidParameter(A_RAW_SHIFT_VALUE, amount));

    // Shifting by -n one way is shifting by n the other way.
    const bool left = (mode == A_RAW_SHIFT_MODE_LEFT.get(ctx)) != number->isNegative();
    // Left mode with amount -3 compares true with true, so the block becomes a right barrel shift
    // by 3. Any valid mode other than left counts as right.
    shift[A_BLOCK_TYPE] = left ? A_BARREL_LEFT_BLOCK.get(ctx) : A_BARREL_RIGHT_BLOCK.get(ctx);
    Block* constant = Block::create(shift.getModel(), "shiftamount");
    (*constant)[A_BLOCK_TYPE] = A_CONST_BLOCK.get(ctx);
    (*constant)[A_CONST_VALUE] =
        number->isNegative() ? magnitude(*number.get_ptr(), ctx) : shift.getParam(A_RAW_SHIFT_VALUE.get(ctx));
    // Cleared only after the constant has taken its value from this parameter.
    shift[A_RAW_SHIFT_VALUE] = ValueRefBase<Value>();
    shift.setParam(A_BARREL_PORT_SHIFT.get(ctx), *Wire::create(*constant, A_PRIM_WIRE_OUT.get(ctx)));
}

}  // namespace

const std::string ElideConstShiftsPass::sName("ElideConstShiftsPass");

Pass* ElideConstShiftsPass::create() { return new ElideConstShiftsPass; }

void ElideConstShiftsPass::apply(ModelPassContext& context) {
    // elide adds a block to the model, hence the snapshot.
    for (Block* block : internal::blockSnapshot(context.getModel()))
        if (internal::isOfKind(*block, A_RAW_SHIFT_BLOCK)) elide(*block);
}

}  // namespace fsdk
