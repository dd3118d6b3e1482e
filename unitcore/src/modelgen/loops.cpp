// Native builder of the nested-loop controller: an odometer of loop
// counters, level 0 outermost. Its outputs show the state after the
// cycle's update, in the cycle of the update.
#include "fsdk/corevalues.h"
#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"
#include "modelgen/modelgen.h"
#include "signalops/fixedconvert.h"
#include "unitcore/model.h"
#include "unitcore/signalops.h"

namespace unitcore {
namespace modelgen {

using fsdk::Block;
using fsdk::PureValueRef;
using fsdk::StaticString;

namespace {

// A start ("loopPortGo") takes the limits, sets every counter to 0 and the
// loop running; the all-zero index is then pending unless the start comes
// with a step ("loopPortEnable"), which consumes it at once. A later step
// consumes a pending index, or advances the counters from the innermost
// level outward, each wrapping to 0 at its limit; the outermost wrapping
// ends the loop. Valid is running and step; per level, the value is its
// counter, first and last tell the counter is 0 or its limit less one.
// The limits are the ports "loopPortLimit" (one level) or ("loopPortLimit",
// n) for the levels n from 0, compared as raw integers.
void buildLoop(Instance& instance, const Block& block) {
    fsdk::Context* ctx = block.getContext();
    const PureValueRef limitKey = fsdk::A_LOOP_PORT_LIMIT.get(ctx);
    const auto levelKey = [&](const StaticString& name, int n) {
        return PureValueRef(fsdk::PureTupleValue::get(name.get(ctx), fsdk::NumberValue::get(n, ctx), ctx));
    };
    const bool single = block.getPort(limitKey) != nullptr;
    std::vector<Signal*> limits;
    for (int n = 0; single ? n < 1 : block.getPort(levelKey(fsdk::A_LOOP_PORT_LIMIT, n)) != nullptr; ++n)
        limits.push_back(integerView(instance.input(block, single ? limitKey : levelKey(fsdk::A_LOOP_PORT_LIMIT, n))));
    if (limits.empty()) badParameter(block, fsdk::A_LOOP_PORT_LIMIT);
    CModel& model = instance.model();
    Signal* start = OrR(instance.input(block, fsdk::A_LOOP_PORT_GO.get(ctx)));
    Signal* step = OrR(instance.input(block, fsdk::A_LOOP_PORT_ENABLE.get(ctx)));
    const State running = state(instance, block, Unsigned(1), 0, "running");
    const State pending = state(instance, block, Unsigned(1), 0, "pending");

    // Advancing, from the innermost level outward; `carry` tells that every
    // level inside this one wrapped.
    const int levels = static_cast<int>(limits.size());
    std::vector<State> bounds, counters;
    std::vector<Signal*> advanced(static_cast<size_t>(levels));
    Signal* carry = one(&model);
    for (int i = 0; i < levels; ++i) {
        bounds.push_back(state(instance, block, limits[static_cast<size_t>(i)]->type(), 0, "limit"));
        counters.push_back(state(instance, block, limits[static_cast<size_t>(i)]->type(), 0, "counter"));
    }
    for (int i = levels - 1; i >= 0; --i) {
        const State& c = counters[static_cast<size_t>(i)];
        Signal* up = add(c.q, one(&model));
        Signal* below = compareLT(up, bounds[static_cast<size_t>(i)].q);
        advanced[static_cast<size_t>(i)] = mux(c.q, mux(zero(&model), up, below), carry);
        carry = And(carry, inv(below));
    }
    // carry: the outermost level wrapped too, which ends the loop.
    Signal* advancing = And({inv(start), step, inv(pending.q), running.q});
    instance.drive(running.next, mux(mux(running.q, zero(&model), And(advancing, carry)), one(&model), start));
    instance.drive(pending.next, mux(mux(pending.q, zero(&model), step), inv(step), start));
    if (const fsdk::Wire* wire = block.getWire(fsdk::A_LOOP_WIRE_VALID.get(ctx)))
        instance.drive(instance.signalOf(*wire), And(running.next, step));
    for (int i = 0; i < levels; ++i) {
        const State& c = counters[static_cast<size_t>(i)];
        const State& b = bounds[static_cast<size_t>(i)];
        instance.drive(b.next, mux(b.q, limits[static_cast<size_t>(i)], start));
        instance.drive(c.next, mux(mux(c.q, advanced[static_cast<size_t>(i)], advancing), zero(&model), start));
        const auto wire = [&](const StaticString& name) {
            return block.getWire(single ? PureValueRef(name.get(ctx)) : levelKey(name, i));
        };
        if (const fsdk::Wire* w = wire(fsdk::A_LOOP_WIRE_VALUE)) instance.drive(instance.signalOf(*w), c.next, true);
        if (const fsdk::Wire* w = wire(fsdk::A_LOOP_WIRE_FIRST_ITER))
            instance.drive(instance.signalOf(*w), compareEQ(c.next, zero(&model)));
        if (const fsdk::Wire* w = wire(fsdk::A_LOOP_WIRE_LAST_ITER))
            instance.drive(instance.signalOf(*w), compareEQ(add(c.next, one(&model)), b.next));
    }
}

}  // namespace

void addLoopNatives(NativeTable& table) { table.add(fsdk::A_LOOP_BLOCK, buildLoop, Ports::FixedOnly); }

}  // namespace modelgen
}  // namespace unitcore
