// Native builders of the counting kinds: the counter, the sequence and the
// loadable counter. Each keeps its count in a register; when enabled, the
// count advances in the cycle, and the output already shows the advanced
// count in that cycle.
#include <algorithm>
#include <climits>

#include "fsdk/corevalues.h"
#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"
#include "modelgen/modelgen.h"
#include "signalops/fixedconvert.h"
#include "unitcore/cells.h"
#include "unitcore/model.h"
#include "unitcore/signalops.h"

namespace unitcore {
namespace modelgen {

using fsdk::Block;
using fsdk::PureValueRef;
using fsdk::StaticString;

namespace {

// The non-negative remainder of a by m > 0.
SINT modulo(SINT a, SINT m) { return ((a % m) + m) % m; }

// Every parameter value of these kinds fits a signed 33-bit word exactly.
Signal* integer(CModel& model, SINT value) { return constant(&model, Signed(33), value); }

// The enable read as a flag: any non-zero value enables.
Signal* flag(Instance& instance, const Block& block, const StaticString& port) {
    return OrR(instance.input(block, key(block, port)));
}

// A counter modulo "counterLimit" by "counterStep" from "counterInitial",
// both reduced modulo the limit, so the count stays in [0, limit) and each
// advance needs one conditional subtraction.
void buildCounter(Instance& instance, const Block& block) {
    const SINT limit = wholeParam(block, fsdk::A_COUNTER_LIMIT, 1);
    const SINT initial = modulo(wholeParam(block, fsdk::A_COUNTER_INITIAL, INT_MIN), limit);
    const SINT step = modulo(wholeParam(block, fsdk::A_COUNTER_STEP, INT_MIN), limit);
    CModel& model = instance.model();
    Signal* target = instance.signalOf(*block.getWire(key(block, fsdk::A_PRIM_WIRE_OUT)));
    const State count = state(instance, block, target->type(), initial, "count");
    Signal* sum = add(count.q, integer(model, step));
    Signal* wrapped = mux(sum, sub(sum, integer(model, limit)), compareGTE(sum, integer(model, limit)));
    Signal* advanced = mux(count.q, wrapped, flag(instance, block, fsdk::A_PORT_ENABLE));
    instance.drive(count.next, advanced);
    instance.drive(target, advanced);
}

// A sequence: a count from "sequencePhase" that advances by one modulo
// "sequencePeriod" (the remainder taking the sign of the count), and an
// output that is set while the count is at least "sequenceStep" reduced
// modulo the period. Only the phase can lie outside (-period, period); its
// first advance is worked out here, and every later count is inside.
void buildSequence(Instance& instance, const Block& block) {
    const SINT period = wholeParam(block, fsdk::A_SEQUENCE_PERIOD, 1);
    const SINT phase = wholeParam(block, fsdk::A_SEQUENCE_PHASE, INT_MIN);
    const SINT threshold = modulo(wholeParam(block, fsdk::A_SEQUENCE_STEP, INT_MIN), period);
    CModel& model = instance.model();
    const State count = state(instance, block, Signed(33), phase, "sequence");
    Signal* up = add(count.q, one(&model));
    Signal* advanced = mux(up, zero(&model), compareEQ(up, integer(model, period)));
    if (phase <= -period || phase >= period) {
        const SINT first = (phase + 1) % period;
        advanced = mux(advanced, integer(model, first), compareEQ(count.q, integer(model, phase)));
    }
    advanced = mux(count.q, advanced, flag(instance, block, fsdk::A_PORT_ENABLE));
    instance.drive(count.next, advanced);
    instance.drive(block, key(block, fsdk::A_PRIM_WIRE_OUT), compareGTE(advanced, integer(model, threshold)));
}

// The remainder of the integer a by the integer m, with a's sign, by
// restoring division of the magnitudes. A divisor of 0 subtracts nothing,
// so it leaves a itself, taken in m's width.
Signal* truncatedRemainder(Signal* a, Signal* m) {
    Signal* dividend = magnitude(a);
    Signal* r = restoringDivision(dividend, magnitude(m), dividend->width()).remainder;
    return mux(r, sub(zero(a->model()), r), compareLT(a, zero(a->model())));
}

// A loadable counter on the raw integers of its ports. A load takes the
// count, the modulus and the step from "ldCounterPortInitial",
// "ldCounterPortLimit" and "ldCounterPortStep" (a negative step gains the
// modulus once) and shows the loaded count at once; otherwise, when enabled,
// the count advances by the step, and takes the remainder by the modulus
// (with the sign of the sum) unless the modulus is 0. The count wraps in
// the output's width. The state starts from "ldCounterInitial" and
// "ldCounterStep" reduced modulo "ldCounterLimit".
void buildLdCounter(Instance& instance, const Block& block) {
    const SINT limit = wholeParam(block, fsdk::A_LD_COUNTER_LIMIT, 1);
    const SINT initial = modulo(wholeParam(block, fsdk::A_LD_COUNTER_INITIAL, INT_MIN), limit);
    const SINT step = modulo(wholeParam(block, fsdk::A_LD_COUNTER_STEP, INT_MIN), limit);
    const auto port = [&](const StaticString& name) { return integerView(instance.input(block, key(block, name))); };
    Signal* loadValue = port(fsdk::A_LD_COUNTER_PORT_INITIAL);
    Signal* loadStep = port(fsdk::A_LD_COUNTER_PORT_STEP);
    Signal* loadLimit = port(fsdk::A_LD_COUNTER_PORT_LIMIT);
    Signal* load = flag(instance, block, fsdk::A_LD_COUNTER_PORT_LOAD);
    Signal* target = instance.signalOf(*block.getWire(key(block, fsdk::A_PRIM_WIRE_OUT)));
    CModel& model = instance.model();
    // Wide enough for the parameters and for every loaded modulus and step.
    const int limitWidth = std::max(loadLimit->width(), 32) + 1;
    const State count = state(instance, block, integerView(target)->type(), initial, "count");
    const State modulus = state(instance, block, Signed(limitWidth), limit, "modulus");
    const State stride = state(instance, block, Signed(std::max(loadStep->width(), limitWidth) + 1), step, "step");

    // The modulus is wider than the count, so a modulus of 0 leaves the sum
    // as the count's width shows it.
    Signal* counted = truncatedRemainder(add(count.q, stride.q), modulus.q);
    instance.drive(count.next,
                   mux(mux(count.q, counted, flag(instance, block, fsdk::A_LD_COUNTER_PORT_ENABLE)), loadValue, load));
    instance.drive(modulus.next, mux(modulus.q, loadLimit, load));
    Signal* loadedStep = mux(loadStep, add(loadStep, loadLimit), compareLT(loadStep, zero(&model)));
    instance.drive(stride.next, mux(stride.q, loadedStep, load));
    instance.drive(target, count.next, true);
}

}  // namespace

State state(Instance& instance, const Block& block, const Type* type, SINT initial, const std::string& what) {
    CModel& model = instance.model();
    const std::string base = Instance::pathOf(block);
    Signal* next = new Signal(type, new CNet(&model), model.CreateLocalName(what + "Next", base), "");
    CellParams params;
    params.entries.emplace_back();
    mpz_set_si(params.entries.back().value, initial);
    auto* cell = new CCell(&model, model.CreateLocalName(what, base), CellKind::Register, std::move(params),
                           {next->net()}, type, nullptr);
    return {new Signal(type, cell->getOutput(), cell->GetName(), ""), next};
}

void addCounterNatives(NativeTable& table) {
    table.add(fsdk::A_COUNTER_BLOCK, buildCounter, Ports::FixedOnly);
    table.add(fsdk::A_SEQUENCE_BLOCK, buildSequence, Ports::FixedOnly);
    table.add(fsdk::A_LD_COUNTER_BLOCK, buildLdCounter, Ports::FixedOnly);
}

}  // namespace modelgen
}  // namespace unitcore
