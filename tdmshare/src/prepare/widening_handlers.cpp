// What widening does to each kind of block.
#include <fsdk/utils.h>
#include <simulation/amath.h>
#include <tdmshare/common/names.h>
#include <tdmshare/prepare/widening_pass.h>

#include "common/check.h"
#include "prepare/unit_support.h"

namespace folder {

namespace {
// Rewrites the blocks of a model being folded so that blocks of one class can share a unit of the
// class's widest type. When a handler runs, the pass has already put widening casts in front of
// the block's ports, except for model outputs and type pins. Handlers therefore take original
// types from the FoldableUnit or the frozen type store, not from the wires now connected. The
// widest types come from UnitTypeInformation as scalars, so vector and complex shape is put back
// where a cast needs it.
const char* const kSourceFile = "tdmshare/widening_pass";
}  // namespace

using fsdk::Block;
using fsdk::NumTypeSpec;
using fsdk::PureValueRef;
using fsdk::Wire;

namespace {

// Reaches a signal or channel boundary block, directly or through vector and
// complex packing.
const fsdk::util::TraceFlags kThroughToSignalBoundary =
    fsdk::util::TRACE_SIGNAL_BOUNDARY | fsdk::util::TRACE_THROUGH_PACKING;

PureValueRef key(const fsdk::StaticString& name, const Block& block) { return name.get(block.getContext()); }

// The old type of an output wire of the block.
PureValueRef oldWireType(fsdk::GlobalTypePass& types, const Block& block, const PureValueRef& wire,
                         const fsdk::RefChain& chain) {
    // The store is frozen while handlers run, so this still gives the type from before any cast
    // was inserted.
    return types.getType(block.getWire(wire), chain);
}

Block* createOpcodeConstant(Block& block) {
    fsdk::Context* ctx = block.getContext();
    // An adder gives 1 and a subtractor 0. The block type is read here, so the constant has to be
    // created before the caller overwrites that type; afterwards a former adder would get 0 as
    // well.
    const int opcode = support::isOfType(block, fsdk::A_ADD_BLOCK) ? 1 : 0;
    return support::createConstant(block.getModel(), support::name2(support::text("opcode", ctx), block.getName(), ctx),
                                   fsdk::NumberValue::get(opcode, ctx), support::oneBitType(ctx));
}

void convertToAdderUnit(Block& block, const UnitTypeInformation& info, const NumTypeSpec& output) {
    fsdk::Context* ctx = block.getContext();
    Block* opcode = createOpcodeConstant(block);
    block[fsdk::A_BLOCK_TYPE] = A_ADDER_UNIT_BLOCK.get(ctx);
    block.setParam(key(A_ADDER_UNIT_PORT_OPCODE, block), support::mainOutput(*opcode));
    // The test looks at this block's own old output, while the recorded type is the widest of the
    // class. One-bit results get no wide type at all.
    if (!support::isOneBit(output))
        block[A_WIDE_UNIT_OUTPUT_TYPE] = info.getOutputTypeSpec(key(fsdk::A_PRIM_WIRE_OUT, block)).toValue(ctx);
}

// The float counterpart records no output type; the opcode constant simply drives the select port,
// and again it is created while the old block type is still readable.
void convertToAddSub(Block& block) {
    Block* opcode = createOpcodeConstant(block);
    block[fsdk::A_BLOCK_TYPE] = fsdk::A_ADDSUB_BLOCK.get(block.getContext());
    block.setParam(key(fsdk::A_ADDSUB_PORT_SELECT, block), support::mainOutput(*opcode));
}

// value · 2^f rounded half away from zero, over 2^f.
fsdk::ValueRefBase<fsdk::NumberValue> onGrid(const fsdk::NumberValue& value, int fractionBits, fsdk::Context* ctx) {
    // With 4 fraction bits, 0.3 scales to 4.8, becomes 5 units and comes back as 5/16 = 0.3125. A
    // value already on the grid keeps its value.
    simulation::MPZ units;
    value.toScaledMPZ(units.value, fractionBits);
    return fsdk::NumberValue::fromMPZ(units.value, fractionBits, ctx);
}

}  // namespace

// Only this one port is redirected: the cast takes over the old connection, and the driver's other
// readers stay as they were.
void insertWideningCast(Block& block, const PureValueRef& portKey, Wire& wire, const NumTypeSpec& target,
                        const NumTypeSpec& current) {
    fsdk::Context* ctx = block.getContext();
    NumTypeSpec type = target;
    // The target is a scalar from the class's map. Without the decorations of the port's old type,
    // a vector or complex input would be cast to a plain scalar.
    type.mergeDecors(current);
    Block* cast = support::createConvertCast(block.getModel(), support::text("wideningCast", ctx), type.toValue(ctx));
    cast->setParam(fsdk::NumberValue::get(0, ctx), wire);
    block.setParam(portKey, support::mainOutput(*cast));
}

// Puts a cast behind each output wire and hands the wire's readers over to it. Only float wires
// change type here; a fixed or boolean wire gets a cast to its own type, and the widening is left
// to the casts in front of its readers.
void InputWideningHandler::widenBlock(Block& block, fsdk::GlobalTypePass& typePass, const fsdk::RefChain& refChain,
                                      const FoldableUnit& unit, const UnitTypeInformation& info) const {
    fsdk::Context* ctx = block.getContext();
    const bool modelInput = support::isOfType(block, fsdk::A_INPUT_BLOCK);
    for (Wire& wire : block) {
        // A model input leading to a signal or channel boundary block stays bare, because this
        // handler also runs for those blocks and places the cast behind them.
        if (modelInput && fsdk::util::traceWireForward(wire, kThroughToSignalBoundary) != 0) continue;
        const NumTypeSpec own = support::typeSpec(typePass, &wire, refChain, ctx);
        NumTypeSpec target = own;
        if (unit.getSimplifiedOutputType(wire.getName()) == FoldableUnit::FLOAT) {
            // Replaces the wire's type with the class's scalar one, so the wire's own vector shape
            // and complexness are copied back on.
            target = info.getOutputTypeSpec(wire.getName());
            target.setVectors(own);
            target.setComplex(own.isComplex());
        }
        const PureValueRef name =
            fsdk::PureTupleValue::get(support::text("widenCast", ctx), block.getName(), wire.getName(), ctx);
        Block* cast = support::createConvertCast(block.getModel(), name, target.toValue(ctx));
        // Moved first: connected before, the cast's own input would move too.
        wire.replace(support::mainOutput(*cast));
        cast->setParam(fsdk::NumberValue::get(0, ctx), wire);
    }
}

// Restores each port's old type before the data leaves. Signal and channel outputs arrive with a
// widening cast already in front, so their path becomes driver, widening cast, narrowing cast,
// port; a model output gets the narrowing cast alone.
void OutputNarrowingHandler::widenBlock(Block& block, fsdk::GlobalTypePass&, const fsdk::RefChain&,
                                        const FoldableUnit& unit, const UnitTypeInformation&) const {
    fsdk::Context* ctx = block.getContext();
    const bool modelOutput = support::isOfType(block, fsdk::A_OUTPUT_BLOCK);
    // The handles are copied first because the loop reconnects the very ports it visits.
    std::vector<fsdk::MaybePort> ports(block.port_begin(), block.port_end());
    for (const fsdk::MaybePort& input : ports) {
        fsdk::Port& port = *input.getPort();
        // Mirrors the input side: where a boundary block lies behind this port, the narrowing is
        // done at that block.
        if (modelOutput && fsdk::util::tracePortBackward(port, kThroughToSignalBoundary) != 0) continue;
        const PureValueRef name =
            fsdk::PureTupleValue::get(support::text("narrowCast", ctx), block.getName(), port.getName(), ctx);
        Block* cast = support::createConvertCast(block.getModel(), name, unit.getOldPortType(port.getName()));
        // The feeding wire must be read before setWire; afterwards the port would name the cast's
        // own output and the cast would feed itself.
        Wire& fed = port.getWire();
        input.setWire(support::mainOutput(*cast));
        cast->setParam(fsdk::NumberValue::get(0, ctx), fed);
    }
}

// The select chooses an input rather than carrying data, so it alone goes back to its old type
// while the data inputs stay at the class's width. A block without a select port is left as it is.
void MuxWideningHandler::widenBlock(Block& block, fsdk::GlobalTypePass&, const fsdk::RefChain&,
                                    const FoldableUnit& unit, const UnitTypeInformation&) const {
    fsdk::Context* ctx = block.getContext();
    const PureValueRef select = key(fsdk::A_MUX_PORT_SELECT, block);
    fsdk::Port* port = block.getPort(select);
    if (!port) return;
    Block* cast = support::createConvertCast(block.getModel(), support::text("muxCastToOriginal", ctx),
                                             unit.getOldPortType(select), true);
    // Has to precede the setParam below, for the same reason as in the narrowing handler: the port
    // would otherwise already point at the cast.
    cast->setParam(fsdk::NumberValue::get(0, ctx), port->getWire());
    block.setParam(select, support::mainOutput(*cast));
}

void AddWideningHandler::widenBlock(Block& block, fsdk::GlobalTypePass& typePass, const fsdk::RefChain& refChain,
                                    const FoldableUnit& unit, const UnitTypeInformation& info) const {
    // A unit takes two operands. An adder with any other number of numbered inputs keeps its block
    // type and has only the casts inserted by the pass.
    if (support::countNumberedInputs(block) != 2) return;
    const PureValueRef out = key(fsdk::A_PRIM_WIRE_OUT, block);
    const NumTypeSpec output = support::typeSpec(typePass, block.getWire(out), refChain, block.getContext());
    // Adders and subtractors fall into one class, so on both branches the opcode constant is what
    // tells them apart.
    if (unit.getSimplifiedOutputType(out) == FoldableUnit::FLOAT)
        convertToAddSub(block);
    else
        convertToAdderUnit(block, info, output);
}

void MultWideningHandler::widenBlock(Block& block, fsdk::GlobalTypePass& typePass, const fsdk::RefChain& refChain,
                                     const FoldableUnit& unit, const UnitTypeInformation& info) const {
    fsdk::Context* ctx = block.getContext();
    const PureValueRef zero = fsdk::NumberValue::get(0, ctx), one = fsdk::NumberValue::get(1, ctx);
    const PureValueRef out = key(fsdk::A_PRIM_WIRE_OUT, block);
    const NumTypeSpec in0(unit.getOldPortType(zero), ctx);
    const NumTypeSpec in1(unit.getOldPortType(one), ctx);
    const NumTypeSpec output(oldWireType(typePass, block, out, refChain), ctx);
    // One float operand is enough to keep the multiplier as it is, with nothing but its inputs
    // cast.
    if (in0.isFloat() || in1.isFloat()) return;
    block[fsdk::A_BLOCK_TYPE] = A_MULTIPLY_UNIT_BLOCK.get(ctx);
    // Recording the class's types rather than the block's own gives multipliers of different
    // widths the same input parameters.
    block[A_MULTIPLY_UNIT_INPUT0_TYPE] = info.getInputTypeSpec(zero).toValue(ctx);
    block[A_MULTIPLY_UNIT_INPUT1_TYPE] = info.getInputTypeSpec(one).toValue(ctx);
    if (!support::isOneBit(output)) block[A_WIDE_UNIT_OUTPUT_TYPE] = info.getOutputTypeSpec(out).toValue(ctx);
}

void CastWideningHandler::widenBlock(Block& block, fsdk::GlobalTypePass&, const fsdk::RefChain&,
                                     const FoldableUnit& unit, const UnitTypeInformation& info) const {
    fsdk::Context* ctx = block.getContext();
    const PureValueRef input = unit.getOldPortType(fsdk::NumberValue::get(0, ctx));
    const fsdk::ValueRefBase<fsdk::Value> own = block.getParam(key(fsdk::A_CAST_OUTPUT_TYPE, block));
    const NumTypeSpec ownType(own, ctx);
    // One-bit and float results keep the type the cast asked for; other results take the widest
    // type of the class.
    const bool keepOwn = support::isOneBit(ownType) || ownType.isFloat();
    block[fsdk::A_BLOCK_TYPE] = A_DBLCAST_UNIT_BLOCK.get(ctx);
    // Reinterpreting depends on bit positions, so the input's old type is kept for it. A number
    // with 8 fraction bits, once widened to 12, has its bits four places higher and would be read
    // as something else.
    if (support::hasValue(block, fsdk::A_CAST_MODE, fsdk::A_CAST_MODE_REINTERP)) block[A_DBLCAST_UNIT_PRE_TYPE] = input;
    block[A_DBLCAST_UNIT_POST_TYPE] =
        keepOwn
            ? own
            : fsdk::ValueRefBase<fsdk::Value>(info.getOutputTypeSpec(key(fsdk::A_PRIM_WIRE_OUT, block)).toValue(ctx));
    // The clip flag is a separate output that a cast may lack; when present it stays one bit wide
    // whatever the class's type is.
    if (block.getWire(key(fsdk::A_CAST_WIRE_CLIP, block))) block[A_DBLCAST_UNIT_CLIP_TYPE] = support::oneBitType(ctx);
}

void LutWideningHandler::widenBlock(Block& block, fsdk::GlobalTypePass& typePass, const fsdk::RefChain& refChain,
                                    const FoldableUnit& unit, const UnitTypeInformation& info) const {
    fsdk::Context* ctx = block.getContext();
    const PureValueRef out = key(fsdk::A_PRIM_WIRE_OUT, block);
    // The table is laid out for the old address type, so that type is recorded although the port
    // now receives the widened address.
    const PureValueRef address = unit.getOldPortType(key(fsdk::A_LUT_PORT_ADDR, block));
    const NumTypeSpec output(oldWireType(typePass, block, out, refChain), ctx);
    block[fsdk::A_BLOCK_TYPE] = A_WIDE_LUT_UNIT_BLOCK.get(ctx);
    block[A_WIDE_LUT_INPUT_TYPE] = address;
    // Float and one-bit tables carry no wide output type.
    if (output.isFixed() && !support::isOneBit(output))
        block[A_WIDE_UNIT_OUTPUT_TYPE] = info.getOutputTypeSpec(out).toValue(ctx);
}

void ConstWideningHandler::widenBlock(Block& block, fsdk::GlobalTypePass& typePass, const fsdk::RefChain& refChain,
                                      const FoldableUnit&, const UnitTypeInformation& info) const {
    fsdk::Context* ctx = block.getContext();
    const PureValueRef out = key(fsdk::A_PRIM_WIRE_OUT, block);
    const PureValueRef oldValue = oldWireType(typePass, block, out, refChain);
    const NumTypeSpec old(oldValue, ctx);
    // A one-bit or float constant keeps its full old type; any other takes the scalar widest type
    // of its class.
    block[fsdk::A_CONST_TYPE] = support::isOneBit(old) || old.isFloat()
                                    ? fsdk::ValueRefBase<fsdk::Value>(oldValue)
                                    : fsdk::ValueRefBase<fsdk::Value>(info.getOutputTypeSpec(out).toValue(ctx));
    const auto value = fsdk::valueAs<const fsdk::NumberValue>(block.getParam(key(fsdk::A_CONST_VALUE, block)));
    // The old type had already rounded the value, and a finer type would round it differently. At
    // 4 fraction bits 0.3 was 0.3125, but at 8 it would become 77/256, about 0.3008. Snapping to
    // the old grid first keeps 0.3125. Values that are not a single number stay as given.
    if (old.isFixed() && value.valid()) block[fsdk::A_CONST_VALUE] = onGrid(*value.get_ptr(), old.fracBits(), ctx);
}

void RawShiftWideningHandler::widenBlock(Block&, fsdk::GlobalTypePass&, const fsdk::RefChain&, const FoldableUnit&,
                                         const UnitTypeInformation&) const {
    // Raw shifts have to be gone from a model before it is widened; meeting one here means that
    // precondition was broken.
    TDMSHARE_UNREACHABLE();
}

void SensitiveWideningHandler::widenBlock(Block& block, fsdk::GlobalTypePass& typePass, const fsdk::RefChain& refChain,
                                          const FoldableUnit& unit, const UnitTypeInformation& info) const {
    fsdk::Context* ctx = block.getContext();
    // The original type must be saved before the next line overwrites it, since nothing else on
    // the block records which operation it was.
    block[A_SENSITIVE_UNIT_BLOCK_TYPE] = block[fsdk::A_BLOCK_TYPE];
    block[fsdk::A_BLOCK_TYPE] = A_SENSITIVE_UNIT_BLOCK.get(ctx);
    std::vector<PureValueRef> ports;
    // Names are collected first because the setParam calls below add parameters to the block whose
    // ports are being walked.
    for (const fsdk::Port& port : block.ports()) ports.push_back(port.getName());
    for (const PureValueRef& port : ports)
        block.setParam(support::name2(A_SENSITIVE_UNIT_PORT_KEY.get(ctx), port, ctx), unit.getOldPortType(port));
    // Inputs are recorded at this block's old types, outputs at the class's widest, except float
    // outputs, which keep their own.
    for (const Wire& wire : block) {
        const PureValueRef old = typePass.getType(wire, refChain);
        const fsdk::ValueRefBase<fsdk::Value> type =
            NumTypeSpec(old, ctx).isFloat()
                ? fsdk::ValueRefBase<fsdk::Value>(old)
                : fsdk::ValueRefBase<fsdk::Value>(info.getOutputTypeSpec(wire.getName()).toValue(ctx));
        block.setParam(support::name2(A_SENSITIVE_UNIT_WIRE_KEY.get(ctx), wire.getName(), ctx), type);
    }
}

void ReducingAndWideningHandler::widenBlock(Block& block, fsdk::GlobalTypePass&, const fsdk::RefChain&,
                                            const FoldableUnit& unit, const UnitTypeInformation& info) const {
    fsdk::Context* ctx = block.getContext();
    const PureValueRef zero = fsdk::NumberValue::get(0, ctx);
    const NumTypeSpec input(unit.getOldPortType(zero), ctx);
    const NumTypeSpec classType = info.getInputTypeSpec(zero);
    // Read before the block type is replaced, as the choice between equal and not equal depends on
    // it.
    const bool nand = support::isOfType(block, fsdk::A_NAND_REDUCE_BLOCK);
    block[fsdk::A_BLOCK_TYPE] = (nand ? fsdk::A_CMP_NE_BLOCK : fsdk::A_CMP_EQ_BLOCK).get(ctx);
    // An AND over the bits is true exactly when the input equals all ones of its old width. For an
    // unsigned 4-bit input in an 8-bit class the mask is 15, not 255: the widened input has zeros
    // on top and could never reach 255.
    Block* mask =
        support::createConstant(block.getModel(), support::name2(block.getName(), support::text("constMask", ctx), ctx),
                                support::allOnes(input, ctx), classType.toValue(ctx));
    block.setParam(fsdk::NumberValue::get(1, ctx), support::mainOutput(*mask));
}

void BoolPortWideningHandler::widenBlock(Block& block, fsdk::GlobalTypePass&, const fsdk::RefChain&,
                                         const FoldableUnit&, const UnitTypeInformation&) const {
    // The block keeps its type and its other parameters; this flag is the whole adaptation.
    block[fsdk::A_PRIM_RELAX_BOOLS] = fsdk::A_TRUE.get(block.getContext());
}

}  // namespace folder
