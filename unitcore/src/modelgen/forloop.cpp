// Native builder of the for-loop controller: an index from an initial value
// by a step while it passes the loop test against a limit, handing each
// iteration to a loop body and taking it back. The index and the iteration
// flags are registers: a cycle's inputs show on them from the next cycle
// on; the loop-done indication also sees the cycle's body-done input.
#include <algorithm>

#include "fsdk/corevalues.h"
#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"
#include "modelgen/modelgen.h"
#include "unitcore/model.h"
#include "unitcore/signalops.h"

namespace unitcore {
namespace modelgen {

using fsdk::Block;
using fsdk::StaticString;

namespace {

using Test = Signal* (*)(Signal*, Signal*, Signal*, const std::string&);

// The comparison "forLoopTestMode" names, of the index against the limit.
Test loopTest(const Block& block) {
    const fsdk::ValueRefBase<const fsdk::Value> mode = block.getParam(key(block, fsdk::A_FOR_LOOP_TEST_MODE));
    fsdk::Context* ctx = block.getContext();
    const std::pair<const StaticString*, Test> tests[] = {{&fsdk::A_FOR_LOOP_TEST_LT, compareLT},
                                                          {&fsdk::A_FOR_LOOP_TEST_LE, compareLTE},
                                                          {&fsdk::A_FOR_LOOP_TEST_GT, compareGT},
                                                          {&fsdk::A_FOR_LOOP_TEST_GE, compareGTE}};
    for (const auto& test : tests)
        if (mode == test.first->get(ctx)) return test.second;
    badParameter(block, fsdk::A_FOR_LOOP_TEST_MODE);
}

// Each cycle while enabled ("forLoopPortEnable" non-zero):
// - a start ("forLoopPortLoopStart") sets the index to the initial value
//   and the next value to initial + step; otherwise a body done
//   ("forLoopPortBodyDone") moves the index to the next value and the next
//   value on by the step;
// - on a start or a body done the loop runs on while the index passes the
//   test; then valid tells that it does, empty that a start found no
//   iteration, first that the index is a start's; a body done clears first;
// - last tells that the loop was running and the next value fails the test.
// While disabled the index and the flags hold. The outputs: the index as
// the count, the flags, the body start when an index is valid, and the
// loop done when an empty loop was found, or while enabled a body done
// comes in the last iteration. The values are held at the widest fraction
// of the inputs, with two integer bits more than the widest of them, so a
// next value past the limit still compares as it is.
void buildForLoop(Instance& instance, const Block& block) {
    const Test test = loopTest(block);
    const auto port = [&](const StaticString& name) { return instance.input(block, key(block, name)); };
    Signal* initial = port(fsdk::A_FOR_LOOP_PORT_INITIAL);
    Signal* step = port(fsdk::A_FOR_LOOP_PORT_STEP);
    Signal* limit = port(fsdk::A_FOR_LOOP_PORT_LIMIT);
    Signal* start = OrR(port(fsdk::A_FOR_LOOP_PORT_LOOP_START));
    Signal* done = OrR(port(fsdk::A_FOR_LOOP_PORT_BODY_DONE));
    Signal* enable = OrR(port(fsdk::A_FOR_LOOP_PORT_ENABLE));
    int integer = 0, fraction = 0;
    for (Signal* value : {initial, step, limit}) {
        if (!value->fxp()) badParameter(block, fsdk::A_BLOCK_TYPE);
        integer = std::max(integer, value->width() - value->fxp()->fraction());
        fraction = std::max(fraction, value->fxp()->fraction());
    }
    const FixedPoint* held = FixedPoint::get(integer + 2 + fraction, fraction, true);
    const State index = state(instance, block, held, 0, "index");
    const State next = state(instance, block, held, 0, "next");
    const State running = state(instance, block, Unsigned(1), 0, "running");
    const State empty = state(instance, block, Unsigned(1), 0, "empty");
    const State first = state(instance, block, Unsigned(1), 0, "first");
    const State last = state(instance, block, Unsigned(1), 0, "last");
    const State valid = state(instance, block, Unsigned(1), 0, "valid");

    // Where both come, each selection below lets the start win.
    Signal* starts = And(enable, start);
    Signal* advances = And(enable, done);
    Signal* moves = Or(starts, advances);
    Signal* newIndex = rangeS(mux(mux(index.q, next.q, advances), initial, starts), held);
    Signal* newNext = rangeS(mux(next.q, add(newIndex, step), moves), held);
    Signal* passes = test(newIndex, limit, nullptr, "");
    Signal* nextPasses = test(newNext, limit, nullptr, "");
    Signal* runs = mux(running.q, passes, moves);
    instance.drive(index.next, newIndex);
    instance.drive(next.next, newNext);
    instance.drive(running.next, runs);
    instance.drive(empty.next, mux(empty.q, And(start, inv(passes)), enable));
    instance.drive(first.next, mux(mux(first.q, zero(&instance.model()), advances), passes, starts));
    instance.drive(last.next, mux(last.q, And(runs, inv(nextPasses)), enable));
    instance.drive(valid.next, mux(valid.q, And(moves, passes), enable));

    instance.drive(block, key(block, fsdk::A_FOR_LOOP_WIRE_COUNT), index.q);
    instance.drive(block, key(block, fsdk::A_FOR_LOOP_WIRE_EMPTY_LOOP), empty.q);
    instance.drive(block, key(block, fsdk::A_FOR_LOOP_WIRE_FIRST_ITER), first.q);
    instance.drive(block, key(block, fsdk::A_FOR_LOOP_WIRE_LAST_ITER), last.q);
    instance.drive(block, key(block, fsdk::A_FOR_LOOP_WIRE_VALID), valid.q);
    instance.drive(block, key(block, fsdk::A_FOR_LOOP_WIRE_BODY_START), valid.q);
    instance.drive(block, key(block, fsdk::A_FOR_LOOP_WIRE_LOOP_DONE), Or(empty.q, And({enable, done, last.q})));
}

}  // namespace

void addForLoopNatives(NativeTable& table) { table.add(fsdk::A_FOR_LOOP_BLOCK, buildForLoop, Ports::FixedOnly); }

}  // namespace modelgen
}  // namespace unitcore
