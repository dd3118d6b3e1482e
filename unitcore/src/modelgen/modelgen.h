// The inside of model generation: one design-model instance being built
// into a CModel, and the native builders of the block kinds.
#pragma once

#include <functional>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <simulation/amath.h>

#include "fsdk/block.h"
#include "fsdk/design.h"
#include "fsdk/portorderinghandlers.h"
#include "fsdk/staticstring.h"
#include "fsdk/typeinferpass.h"
#include "fsdk/types.h"
#include "unitcore/signal.h"
#include "unitcore/typings.h"

namespace unitcore {
namespace modelgen {

// A parameter name as a value of the block's Context.
inline fsdk::PureValueRef key(const fsdk::Block& block, const fsdk::StaticString& name) {
    return name.get(block.getContext());
}

// The signals of one instance of a design model inside a CModel.
class Instance {
public:
    Instance(CModel& model, fsdk::GlobalTypePass& types, fsdk::RefChain chain)
        : mModel(model), mTypes(types), mChain(std::move(chain)) {}

    CModel& model() const { return mModel; }
    const fsdk::RefChain& chain() const { return mChain; }

    // The type of a port or wire in this instance; refused when unknown.
    fsdk::NumTypeSpec typeOf(const fsdk::Port& port) const;
    fsdk::NumTypeSpec typeOf(const fsdk::Wire& wire) const;

    // The signal of a wire: the one the wire was given, else a new signal on
    // an undriven net of the wire's type.
    Signal* signalOf(const fsdk::Wire& wire);
    // The signal the wire was given so far, else null.
    Signal* knownSignal(const fsdk::Wire& wire) const;
    void bind(const fsdk::Wire& wire, Signal* signal) { mSignals[&wire] = signal; }

    // The signal feeding a block's input, by key or by number; refused when
    // the input is not connected.
    Signal* input(const fsdk::Block& block, const fsdk::PureValueRef& key);
    Signal* input(const fsdk::Block& block, int n);
    // The number of the block's connected inputs.
    static int inputCount(const fsdk::Block& block) { return static_cast<int>(block.port_size()); }

    // Drives a block's output wire with the value of `result`, put into the
    // wire's type: for fixed point the bits at the weights the type covers
    // (floor below, sign or zero extension above), for floating point the
    // same pattern. `raw` aligns the patterns at bit 0 instead.
    void drive(const fsdk::Block& block, const fsdk::PureValueRef& wire, Signal* result, bool raw = false);
    void drive(const fsdk::Block& block, int n, Signal* result, bool raw = false);
    // The same onto a given signal's net.
    void drive(Signal* target, Signal* result, bool raw = false);

    // The block's unique path, for messages and boundary units: the path
    // the host names it by (its Simulink path as written), else the kit's.
    static std::string pathOf(const fsdk::Block& block);

private:
    CModel& mModel;
    fsdk::GlobalTypePass& mTypes;
    fsdk::RefChain mChain;
    std::unordered_map<const fsdk::Wire*, Signal*> mSignals;
};

// The block's positional numbering: its kind's handler, else key order.
const fsdk::PortOrderingHandler& orderingOf(const fsdk::Block& block);

// The unitcore format of a design type.
const Type* formatOf(const fsdk::NumTypeSpec& type);

// Whether any port or wire of the block is floating point in the instance.
bool isFloatBlock(Instance& instance, const fsdk::Block& block);

// A native builder: builds the block's cells and drives its wires.
using NativeBuilder = std::function<void(Instance&, const fsdk::Block&)>;
// The ports a native builder builds for: fixed point only, or floating
// point too (otherwise a block with floating-point ports goes to the unit
// factories).
enum class Ports { FixedOnly, FloatToo };
struct Native {
    NativeBuilder build;
    Ports ports;
};
// The native builders by the kit's block kind.
class NativeTable {
public:
    void add(const fsdk::StaticString& kind, NativeBuilder build, Ports ports);
    // The builder of the kind (the block's A_BLOCK_TYPE text), or null.
    const Native* find(const std::string& kind) const;

private:
    std::map<std::string, Native> mByKind;
};
// The native builder of a kind, or null.
const Native* findNative(const std::string& kind);
// Adds the builders of prims.cpp to the table.
void addPrimitiveNatives(NativeTable& table);

// A register of the block's state, of the type and holding `initial` at
// first; its next state is what is later driven onto `next`.
struct State {
    Signal* q;
    Signal* next;
};
State state(Instance& instance, const fsdk::Block& block, const Type* type, SINT initial, const std::string& what);

// The native builders of further kinds, each set in a file of its own.
void addCounterNatives(NativeTable& table);
void addFloatAccNatives(NativeTable& table);
void addLoopNatives(NativeTable& table);
void addFifoNatives(NativeTable& table);
void addCordicNatives(NativeTable& table);
void addForLoopNatives(NativeTable& table);
void addIpNatives(NativeTable& table);
void addDivideNatives(NativeTable& table);

// The magnitude of an integer as an unsigned integer of its width.
Signal* magnitude(Signal* x);
// floor(n / d) in `bits` bits and n mod d for unsigned integers n and d > 0
// with n < d 2^bits, by restoring division: one conditional subtraction per
// quotient bit, from the top. A divisor of 0 subtracts nothing: the
// quotient has all bits set and the remainder is n's low bits.
struct Division {
    Signal* quotient;
    Signal* remainder;  // d's width
};
Division restoringDivision(Signal* n, Signal* d, int bits);

// Whether the block's A_BLOCK_TYPE is the kind.
bool isKind(const fsdk::Block& block, const fsdk::StaticString& kind);
// The model a reference block names, or null.
const fsdk::Model* referencedModel(const fsdk::Block& block);

// Flexible sample delays (CModel::addFlexibleDelay). A design model whose
// "synthStyle" is "scheduled" is a scheduled model; in one, a delay block
// whose "flexible" is true joins the slack group its "slackgroup" names
// (the unnamed group without one), with `delayed` the output of its last
// register.
void configureScheduling(CModel& cmodel, const fsdk::Model& model);
void addFlexibleDelay(Instance& instance, const fsdk::Block& block, Signal* delayed, int length);

// The node's parameter as a number; null when it is missing or no number.
const fsdk::NumberValue* numberParam(const fsdk::Node& node, const fsdk::StaticString& parameter);
// The number exactly, at the precision it needs; an infinity or NaN for the
// special numbers.
simulation::MPFR exactValue(const fsdk::NumberValue& value);

// The block's parameter as a whole number in [lowest, highest]; refused
// (badParameter) when it is missing, no number, not whole or out of range.
int wholeParam(const fsdk::Block& block, const fsdk::StaticString& parameter, int lowest,
               int highest = std::numeric_limits<int>::max());

// The block's parameter as a tuple of at least one element; refused when it
// is missing, no tuple or empty.
const fsdk::TupleValue& tupleParam(const fsdk::Block& block, const fsdk::StaticString& parameter);

// A subnormal float as a zero of its sign, as the simulation writes a
// float result, unless the model's options keep subnormals; any other
// value, and any fixed-point signal, as it is.
Signal* withFlushedSubnormal(Signal* x);

// "MODELGEN_BAD_PARAMETER" for the block's parameter.
[[noreturn]] void badParameter(const fsdk::Block& block, const fsdk::StaticString& parameter);

// "MODELGEN_UNSUPPORTED_BLOCK": the block's kind has no model to generate.
[[noreturn]] void unsupportedBlock(const fsdk::Block& block);

}  // namespace modelgen
}  // namespace unitcore
