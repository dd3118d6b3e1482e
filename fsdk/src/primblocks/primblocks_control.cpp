// Type handlers of the stateful control kinds (queue, counters, sequence,
// loops) and of the boundaries, enable and ready blocks of primitive
// subsystems.
#include <simulation/amath.h>

#include <climits>

#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"
#include "primblocks_support.h"
#include "primblocks_typing.h"

namespace fsdk {
namespace internal {

using namespace prim;

namespace {

// Reads an input's type and holds it to a boolean, so callers must expect an invalid result. The
// two overloads apply the same rule and differ only in how the type is reached: by input name
// here, through the port below.
NumTypeSpec boolInput(TypeInferAPI2& api, const PureValueRef& key, bool relaxed) {
    NumTypeSpec spec = specOf(api.getInputType(key));
    spec.requireBool(relaxed);
    return spec;
}

NumTypeSpec boolInput(TypeInferAPI& api, const PureValueRef& key, bool relaxed) {
    NumTypeSpec spec = specOf(api.getConnectedType(api.getPort(key)));
    spec.requireBool(relaxed);
    return spec;
}

bool relaxedBools(const TypeInferAPI& api) { return isTrue(api.getParam(A_PRIM_RELAX_BOOLS)); }

// The shape of the queue depth: one dimension per level of a rolled vector.
NumTypeSpec depthShape(TypeInferAPI2& api) {
    // The depth value is converted only for its shape; its width plays no part in the flags or the
    // data that use it.
    NumTypeSpec depth;
    depth.fromFixedValue(api.getParam(A_FIFO_DEPTH), false);
    return depth;
}

}  // namespace

// ------------------------------------------------------------------ queue

void FIFOTypeHandler::inferStatic(TypeInferAPI2& api) const {
    // The flags depend on the depth setting alone, which is why they can be typed before any input
    // type is known.
    NumTypeSpec flag = flagOf(depthShape(api));
    flag.setComplex(false);
    for (const StaticString* wire : {&A_FIFO_WIRE_VALID, &A_FIFO_WIRE_LOW, &A_FIFO_WIRE_HIGH})
        api.setOutputType(*wire, valueOf(flag));
}

void FIFOTypeHandler::inferForward(TypeInferAPI2& api) const {
    const bool relaxed = isTrue(api.getParam(A_PRIM_RELAX_BOOLS));
    NumTypeSpec data = specOf(api.getInputType(A_FIFO_PORT_DATA));
    // The output has the data's number type, with the vector dimensions of the depth and the
    // control inputs merged in. A control input without a usable type is passed over, so it does
    // not stop the data from being typed.
    if (data.valid()) {
        for (const NumTypeSpec& shape :
             {depthShape(api), boolInput(api, A_FIFO_PORT_WRITE_EN, relaxed),
              boolInput(api, A_FIFO_PORT_READ_ACK, relaxed), boolInput(api, A_FIFO_PORT_FLUSH, relaxed)})
            if (shape.valid()) data.mergeVectors(shape);
    }
    reportUnconnected(api, A_FIFO_WIRE_DATA, {A_FIFO_PORT_DATA});
    api.setOutputType(A_FIFO_WIRE_DATA, valueOf(data));
}

// --------------------------------------------------------------- counters

namespace {

// The width that holds every count from 0 to limit - 1, the limit taken
// toward zero: bitWidth(limit - 1), exact at any size. False when the width
// does not fit an int.
bool countWidth(const NumberValue& limit, int& width) {
    // A special value has no integer form to count up to, so it is refused before the conversion.
    if (limit.isSpecial()) return false;
    simulation::MPZ top;
    // The limit equals top divided by two to the power of fraction. A positive fraction is shifted
    // out with truncation: 10.5 arrives as 21 with fraction 1 and becomes 10. A negative one is
    // shifted back in.
    const int fraction = limit.toUpscaledMPZ(top, true);
    if (fraction > 0)
        mpz_tdiv_q_2exp(top, top, static_cast<mp_bitcnt_t>(fraction));
    else
        mpz_mul_2exp(top, top, static_cast<mp_bitcnt_t>(-static_cast<long>(fraction)));
    // The last count is one below the limit. Limit 16 gives 15 and 4 bits, limit 17 gives 16 and 5
    // bits.
    mpz_sub_ui(top, top, 1);
    // bitWidth: the significant bits, at least 1, and a sign bit beside
    // those of a negative value's magnitude.
    const bool negative = mpz_sgn(top.value) < 0;
    // The sign was read beforehand, since the magnitude no longer shows it.
    mpz_abs(top, top);
    // GMP reports one digit for zero, so limit 1, whose only count is 0, still gets 1 bit. Limit 0
    // leads to -1, one bit of magnitude and one for the sign, hence 2.
    const std::size_t bits = mpz_sizeinbase(top, 2) + (negative ? 1 : 0);
    if (bits > static_cast<std::size_t>(INT_MAX)) return false;
    width = static_cast<int>(bits);
    return true;
}

// u(w, 0) for a number limit, vector(n) of u(w, 0) with the widest w for a
// tuple of n numbers; invalid otherwise.
NumTypeSpec countType(const ValueRefBase<const Value>& limit) {
    int width = 0;
    if (const NumberValue* number = dynamic_cast<const NumberValue*>(limit.get_ptr()))
        return countWidth(*number, width) ? NumTypeSpec::ufixed(width, 0) : NumTypeSpec();
    const TupleValue* limits = dynamic_cast<const TupleValue*>(limit.get_ptr());
    // An empty tuple has no widest element, and the length must fit the int that addVector takes.
    if (!limits || limits->size() == 0 || limits->size() > static_cast<std::size_t>(INT_MAX)) return NumTypeSpec();
    for (const ValueRefBase<Value>& element : *limits) {
        const NumberValue* number = dynamic_cast<const NumberValue*>(element.get_ptr());
        int elementWidth;
        // One element that is no number or has no width makes the whole type invalid, rather than
        // dropping out of the vector.
        if (!number || !countWidth(*number, elementWidth)) return NumTypeSpec();
        width = std::max(width, elementWidth);
    }
    // The counters share one width, the largest needed. Limits (10, 100) need 4 and 7 bits, so the
    // result is a vector of 2 with elements u(7, 0).
    NumTypeSpec counters = NumTypeSpec::ufixed(width, 0);
    counters.addVector(static_cast<int>(limits->size()));
    return counters;
}

}  // namespace

void CounterTypeHandler::inferTypes(TypeInferAPI& api) const {
    const ValueRefBase<const Value> limit = api.getParam(A_COUNTER_LIMIT);
    const NumTypeSpec counters = countType(limit);
    // A copy is merged with the enable so that counters still tells, further down, whether the
    // limit itself was at fault. An unsuitable enable is then not reported as a bad limit.
    NumTypeSpec count = counters;
    // A vector enable drives several counters, so its dimensions pass to the count.
    count.mergeVectors(boolInput(api, A_PORT_ENABLE, relaxedBools(api)));
    reportUnconnected(api, A_PRIM_WIRE_OUT, {A_PORT_ENABLE});
    if (!counters.valid()) reportUntyped(api, A_PRIM_WIRE_OUT, invalidParameter(A_COUNTER_LIMIT, limit));
    api.setType(api.getWire(A_PRIM_WIRE_OUT), valueOf(count));
}

void SequenceTypeHandler::inferTypes(TypeInferAPI& api) const {
    const NumTypeSpec enable = boolInput(api, A_PORT_ENABLE, relaxedBools(api));
    reportUnconnected(api, A_PRIM_WIRE_OUT, {A_PORT_ENABLE});
    // The output takes the enable's type as it stands, including its vector dimensions.
    api.setType(api.getWire(A_PRIM_WIRE_OUT), valueOf(enable));
}

void LdCounterTypeHandler::inferTypes(TypeInferAPI& api) const {
    const bool relaxed = relaxedBools(api);
    const auto fixedInput = [&api](const StaticString& key) {
        NumTypeSpec spec = specOf(api.getConnectedType(api.getPort(key)));
        spec.requireFixed();
        return spec;
    };
    // The limit alone sets the width of the count; the other inputs contribute only vector
    // dimensions. A u(8, 0) limit with a u(3, 0) step and an enable vector of 4 gives a vector of
    // 4 with elements u(8, 0).
    NumTypeSpec count = fixedInput(A_LD_COUNTER_PORT_LIMIT);
    count.mergeVectors(boolInput(api, A_LD_COUNTER_PORT_ENABLE, relaxed));
    count.mergeVectors(boolInput(api, A_LD_COUNTER_PORT_LOAD, relaxed));
    count.mergeVectors(fixedInput(A_LD_COUNTER_PORT_STEP));
    count.mergeVectors(fixedInput(A_LD_COUNTER_PORT_INITIAL));
    reportUnconnected(api, A_PRIM_WIRE_OUT,
                      {A_LD_COUNTER_PORT_ENABLE, A_LD_COUNTER_PORT_LOAD, A_LD_COUNTER_PORT_INITIAL,
                       A_LD_COUNTER_PORT_STEP, A_LD_COUNTER_PORT_LIMIT});
    api.setType(api.getWire(A_PRIM_WIRE_OUT), valueOf(count));
}

// ------------------------------------------------------------------ loops

void LoopTypeHandler::inferTypes(TypeInferAPI& api) const {
    // These three signals belong to the loop as a whole and stay scalar, whatever the shape of the
    // limits.
    const PureValueRef flag = valueOf(boolType());
    api.setType(api.getPort(A_LOOP_PORT_GO), flag);
    api.setType(api.getPort(A_LOOP_PORT_ENABLE), flag);
    api.setType(api.getWire(A_LOOP_WIRE_VALID), flag);

    for (const Port& port : api.getBlock().ports()) {
        // A limit is keyed "loopPortLimit" or (that, level); its wires alike.
        PureValueRef tag = port.getName(), level;
        if (const PureTupleValue* key = dynamic_cast<const PureTupleValue*>(tag.get_ptr())) {
            if (key->size() != 2) continue;
            tag = key->at(0);
            if (dynamic_cast<const NumberValue*>(key->at(1).get_ptr())) level = key->at(1);
        }
        if (tag != A_LOOP_PORT_LIMIT) continue;

        NumTypeSpec limit = specOf(api.getConnectedType(port));
        limit.requireFixed();
        limit.requireReal();
        // A limit keyed by level must be a scalar, because the level already picks out one loop.
        // An unkeyed limit may be a vector of one dimension but not a vector of vectors.
        if (level.valid() ? limit.isVector() : limit.vectorDepth() > 1) limit.invalidate();
        // Only this limit's wires are left untyped; the remaining ports are still handled.
        if (!limit.valid()) continue;

        // The wires of a limit are keyed as the limit is: plain names for an unkeyed limit, (name,
        // level) pairs for a keyed one.
        const auto wire = [&](const StaticString& name) {
            return api.getWire(level.valid() ? PureValueRef(PureTupleValue::get(name.get(current()), level, current()))
                                             : PureValueRef(name));
        };
        NumTypeSpec iterationFlag = boolType();
        // A limit that is a vector of 3 gives iteration flags that are vectors of 3 booleans, one
        // for each element of the value.
        iterationFlag.mergeVectors(limit);
        api.setType(wire(A_LOOP_WIRE_VALUE), valueOf(limit));
        api.setType(wire(A_LOOP_WIRE_FIRST_ITER), valueOf(iterationFlag));
        api.setType(wire(A_LOOP_WIRE_LAST_ITER), valueOf(iterationFlag));
    }
}

namespace {

// These outputs share one boolean type. The count is left out because it has a numeric type of its
// own.
const StaticString* const kForLoopFlags[] = {&A_FOR_LOOP_WIRE_BODY_START, &A_FOR_LOOP_WIRE_LOOP_DONE,
                                             &A_FOR_LOOP_WIRE_EMPTY_LOOP, &A_FOR_LOOP_WIRE_FIRST_ITER,
                                             &A_FOR_LOOP_WIRE_LAST_ITER,  &A_FOR_LOOP_WIRE_VALID};

void recordForLoopFlags(TypeInferAPI2& api, const NumTypeSpec& flag) {
    for (const StaticString* wire : kForLoopFlags) api.setOutputType(*wire, valueOf(flag));
}

}  // namespace

void ForLoopTypeHandler::inferStatic(TypeInferAPI2& api) const {
    // A vector type setting fixes the shape of the flags before the inputs are typed; without a
    // valid one they wait for inferForward.
    const NumTypeSpec shape = specOf(api.getParam(A_FOR_LOOP_VECTOR_TYPE));
    if (shape.valid()) recordForLoopFlags(api, flagOf(shape));
}

void ForLoopTypeHandler::inferForward(TypeInferAPI2& api) const {
    // Requires a real fixed-point type of every input, the control inputs included.
    const auto input = [&api](const StaticString& key) {
        NumTypeSpec spec = specOf(api.getInputType(key));
        spec.requireFixed();
        spec.requireReal();
        return spec;
    };
    const NumTypeSpec initial = input(A_FOR_LOOP_PORT_INITIAL), step = input(A_FOR_LOOP_PORT_STEP);
    const NumTypeSpec limit = input(A_FOR_LOOP_PORT_LIMIT);
    // Starts from a scalar boolean and collects the dimensions of all six inputs, so one vector
    // input is enough to make the flags vectors.
    NumTypeSpec flag = boolType();
    for (const NumTypeSpec& shape : {input(A_FOR_LOOP_PORT_BODY_DONE), input(A_FOR_LOOP_PORT_LOOP_START), initial, step,
                                     limit, input(A_FOR_LOOP_PORT_ENABLE)})
        flag.mergeVectors(shape);
    reportUnconnected(api, A_FOR_LOOP_WIRE_COUNT,
                      {A_FOR_LOOP_PORT_BODY_DONE, A_FOR_LOOP_PORT_LOOP_START, A_FOR_LOOP_PORT_INITIAL,
                       A_FOR_LOOP_PORT_STEP, A_FOR_LOOP_PORT_LIMIT, A_FOR_LOOP_PORT_ENABLE});
    // Also runs when inferStatic has typed the flags, this time with the shape found from the
    // inputs.
    recordForLoopFlags(api, flag);

    // The count runs from the initial value to the limit in steps.
    NumTypeSpec count = NumTypeSpec::typeOp(initial, limit, NumTypeSpec::Widest);
    // A step finer than both ends needs its own fraction bits: from 0 to 8 in steps of 0.25 the
    // ends have none, but the count needs 2.
    count.setFracBits(std::max(count.fracBits(), step.fracBits()));
    // The count takes its dimensions from the flags, so a vector step or enable widens it even
    // when both ends are scalars.
    count.setVectors(flag);
    api.setOutputType(A_FOR_LOOP_WIRE_COUNT, valueOf(count));
}

// ---------------------------------------------------- boundaries, enables

void ChannelTypeHandler::inferStatic(TypeInferAPI2& api) const {
    // These signals are scalar booleans whatever passes through the boundary, so no input type is
    // needed.
    const PureValueRef flag = valueOf(boolType());
    api.setInputType(A_PORT_VALID, flag);
    api.setOutputType(A_WIRE_VALID, flag);
    api.setInputType(A_PORT_PACKET_BEGIN, flag);
    api.setOutputType(A_WIRE_PACKET_BEGIN, flag);
}

void ChannelTypeHandler::inferForward(TypeInferAPI2& api) const {
    NumTypeSpec channel = specOf(api.getInputType(A_PORT_CHANNEL));
    // A channel that is not a real fixed-point scalar leaves the channel output without a type.
    channel.requireFixed();
    channel.requireReal();
    channel.requireScalar();
    // Channel numbers travel as bytes, whatever the input's width.
    if (channel.valid()) api.setOutputType(A_WIRE_CHANNEL, valueOf(NumTypeSpec::ufixed(8, 0)));

    NameEnumerator inputs = api.getInputNames();
    while (inputs.next()) {
        int k;
        // Only numbered inputs are data; the named ones are skipped here.
        if (!numberKey(inputs.get(), k)) continue;
        NumTypeSpec data = specOf(api.getInputType(inputs.get()));
        // An outermost dimension of length 1 is no vector on the far side.
        if (data.isVector()) {
            // The outermost dimension is taken off to learn its length and put back when it
            // exceeds 1. A vector of 4 comes out unchanged, a vector of 1 becomes its element, and
            // inner dimensions are not examined.
            const int length = data.removeVector();
            if (length > 1) data.addVector(length);
        }
        // The output is looked up under the input's number, so data input 2 types data output 2.
        api.setOutputType(inputs.get(), valueOf(data));
    }
}

void SignalTypeHandler::inferTypes(TypeInferAPI& api) const {
    const Block& block = api.getBlock();
    for (const Port& port : block.ports()) {
        int k;
        // A signal is a port and a wire of the same number. Named ports, and numbered ones without
        // a matching wire, are passed over.
        const Wire* wire = numberKey(port.getName(), k) ? block.getWire(port.getName()) : nullptr;
        if (!wire) continue;
        PureValueRef type = api.getConnectedType(port);
        // When the port's side has no type yet, the type is taken from the wire's side, so types
        // can cross the block in either direction.
        if (!type.valid()) type = api.getConnectedType(*wire);
        // Port and wire receive the same type, since the block passes the signal through
        // unchanged.
        api.setType(port, type);
        api.setType(*wire, type);
    }
}

void EnableTypeHandler::inferStatic(TypeInferAPI2& api) const {
    // Reading the input records its driver's type on it; the result is a
    // boolean whatever that type is.
    api.getInputType(number(0));
    api.setOutputType(A_PRIM_WIRE_OUT, valueOf(boolType()));
}

void ReadyTypeHandler::inferStatic(TypeInferAPI2& api) const {
    // The result is a scalar boolean, decided without reading an input.
    api.setOutputType(A_PRIM_WIRE_OUT, valueOf(boolType()));
}

}  // namespace internal
}  // namespace fsdk
