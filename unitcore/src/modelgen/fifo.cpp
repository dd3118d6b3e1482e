// Native builder of the FIFO: a show-ahead queue of "fifoDepth" entries
// with a read acknowledge, the two fill indications and an optional
// synchronous flush. Its outputs are registers: a cycle's inputs show on
// the outputs from the next cycle on.
#include <climits>

#include "fsdk/corevalues.h"
#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"
#include "fsdk/types.h"
#include "modelgen/modelgen.h"
#include "signalops/fixedconvert.h"
#include "unitcore/model.h"
#include "unitcore/signalops.h"

namespace unitcore {
namespace modelgen {

using fsdk::Block;
using fsdk::StaticString;

namespace {

// Cycles from an accepted write to its entry becoming readable. The fill
// indications count a write at once.
constexpr int kWriteLatency = 2;

// The queue's arithmetic: pointers count modulo twice the depth, so a full
// queue (pointers D apart) differs from an empty one; a pointer p addresses
// entry p mod D.
struct Ring {
    CModel& model;
    SINT depth;

    Signal* number(SINT v) const { return constant(&model, Signed(34), v); }
    // (p + 1) mod 2D.
    Signal* advance(Signal* p) const {
        Signal* up = add(p, one(&model));
        return mux(up, zero(&model), compareEQ(up, number(2 * depth)));
    }
    // (a - b) mod 2D.
    Signal* distance(Signal* a, Signal* b) const {
        Signal* d = sub(a, b);
        return mux(d, add(d, number(2 * depth)), compareLT(d, zero(&model)));
    }
    // p mod D, as an unsigned select.
    Signal* slot(Signal* p) const {
        Signal* s = mux(p, sub(p, number(depth)), compareGTE(p, number(depth)));
        return range(integerView(s), static_cast<int>(fsdk::util::bitWidth(static_cast<std::int32_t>(depth - 1))) - 1,
                     0);
    }
};

// One cycle of the queue, with `count` the entries written and `readable`
// those whose write has passed the latency:
// - a flush (when "fifoUseSclr" is "true") empties the queue and clears the
//   outputs, and nothing is written or read;
// - a write ("fifoPortWriteEn" non-zero) into a queue that is not full
//   appends "fifoPortData"; a write into a full queue is dropped;
// - an acknowledge ("fifoPortReadAck" non-zero) pops the head when an entry
//   is readable; otherwise it is ignored;
// - a dropped write and an ignored acknowledge are each warned of the
//   first time they happen ("FIFO_WRITE_WHILE_FULL",
//   "FIFO_READACK_VALID_LOW");
// - then "fifoWireValid" shows whether an entry is readable and
//   "fifoWireData" the head (holding its last value while none is),
//   "fillWireLow" whether count >= "fifoLowThreshold" and "fillWireHigh"
//   whether count >= "fifoHighThreshold".
void buildFifo(Instance& instance, const Block& block) {
    const SINT depth = wholeParam(block, fsdk::A_FIFO_DEPTH, 1);
    if (depth > INT_MAX / 2) badParameter(block, fsdk::A_FIFO_DEPTH);
    CModel& model = instance.model();
    const Ring ring{model, depth};
    const auto wire = [&](const StaticString& name) { return block.getWire(key(block, name)); };

    Signal* write = OrR(instance.input(block, key(block, fsdk::A_FIFO_PORT_WRITE_EN)));
    Signal* ack = OrR(instance.input(block, key(block, fsdk::A_FIFO_PORT_READ_ACK)));
    Signal* kept = one(&model);
    if (block.getParam(key(block, fsdk::A_FIFO_USE_FLUSH)) == fsdk::A_TRUE.get(block.getContext()))
        kept = inv(OrR(instance.input(block, key(block, fsdk::A_FIFO_PORT_FLUSH))));
    // What the state becomes: `value`, or 0 on a flush.
    const auto unlessFlushed = [&](Signal* value) { return mux(zero(&model), value, kept); };

    const int pointerWidth = static_cast<int>(fsdk::util::bitWidth(static_cast<std::int32_t>(2 * depth - 1)));
    const State rd = state(instance, block, Unsigned(pointerWidth), 0, "readPointer");
    const State wr = state(instance, block, Unsigned(pointerWidth), 0, "writePointer");
    Signal* count = ring.distance(wr.q, rd.q);
    Signal* room = compareLT(count, ring.number(depth));
    Signal* accepted = And(write, room);
    instance.drive(wr.next, unlessFlushed(mux(wr.q, ring.advance(wr.q), accepted)));
    // The write pointer as it was before this cycle's write, moved along
    // the delay line; the value arriving at its end tells what is readable.
    Signal* arriving = wr.q;
    for (int j = 0; j < kWriteLatency; ++j) {
        const State delayed = state(instance, block, Unsigned(pointerWidth), 0, "writeDelay");
        instance.drive(delayed.next, unlessFlushed(arriving));
        if (j + 1 < kWriteLatency) arriving = delayed.q;
    }
    Signal* readable = ring.distance(arriving, rd.q);
    Signal* any = compareGT(readable, zero(&model));
    Signal* popped = And({ack, any, kept});
    Signal* rdAfter = mux(rd.q, ring.advance(rd.q), popped);
    instance.drive(rd.next, unlessFlushed(rdAfter));
    Signal* shows = And(compareGT(sub(readable, popped), zero(&model)), kept);
    Signal* filled = unlessFlushed(sub(add(count, accepted), popped));
    // What the engine's FIFO warns of, once each: a write into the full
    // queue and an acknowledge while nothing is readable.
    const std::string path = Instance::pathOf(block);
    warnOnce(And({write, inv(room), kept}), "FIFO_WRITE_WHILE_FULL", path);
    warnOnce(And({ack, inv(any), kept}), "FIFO_READACK_VALID_LOW", path);

    // The outputs, each a register of its value after the cycle.
    const auto shown = [&](const StaticString& name, Signal* value) {
        if (const fsdk::Wire* w = wire(name)) {
            const State held = state(instance, block, Unsigned(1), 0, "flag");
            instance.drive(held.next, value);
            instance.drive(instance.signalOf(*w), held.q);
        }
    };
    shown(fsdk::A_FIFO_WIRE_VALID, shows);
    if (wire(fsdk::A_FIFO_WIRE_LOW))
        shown(fsdk::A_FIFO_WIRE_LOW,
              compareGTE(filled, ring.number(wholeParam(block, fsdk::A_FIFO_LOW_THRESHOLD, INT_MIN))));
    if (wire(fsdk::A_FIFO_WIRE_HIGH))
        shown(fsdk::A_FIFO_WIRE_HIGH,
              compareGTE(filled, ring.number(wholeParam(block, fsdk::A_FIFO_HIGH_THRESHOLD, INT_MIN))));

    // The entries, in the pattern of the read data's type.
    const fsdk::Wire* dataWire = wire(fsdk::A_FIFO_WIRE_DATA);
    if (!dataWire) return;
    Signal* target = instance.signalOf(*dataWire);
    Signal* fitted = new Signal(target->type(), new CNet(&model), target->name() + ".w", "");
    instance.drive(fitted, instance.input(block, key(block, fsdk::A_FIFO_PORT_DATA)));
    Signal* data = integerView(fitted);
    Signal* at = ring.slot(wr.q);
    std::vector<Signal*> written;  // the entries after this cycle's write
    for (SINT a = 0; a < depth; ++a) {
        const State entry = state(instance, block, data->type(), 0, "entry");
        Signal* value =
            unlessFlushed(mux(entry.q, data, And(accepted, compareEQ(at, constant(&model, Unsigned(32), a)))));
        instance.drive(entry.next, value, true);
        written.push_back(value);
    }
    const State head = state(instance, block, data->type(), 0, "head");
    instance.drive(head.next, mux(unlessFlushed(head.q), mux(written, ring.slot(rdAfter)), shows), true);
    instance.drive(target, head.q, true);
}

}  // namespace

void addFifoNatives(NativeTable& table) { table.add(fsdk::A_FIFO_BLOCK, buildFifo, Ports::FixedOnly); }

}  // namespace modelgen
}  // namespace unitcore
