// Native builders of the primitive block kinds. Each computes the block's
// value exactly from its inputs and leaves the fit into the output wire's
// type to Instance::drive: the type inference gives each kind the type of
// its exact result, so only the kinds that drop bits (truncation) rely on
// the fit. Logic works on fixed-point operands at one binary point and on
// floating-point patterns; shifts and bit selections work on raw patterns;
// memories and selections carry floating-point patterns unchanged.
#include <algorithm>
#include <cstdint>
#include <limits>

#include <simulation/amath_varfloat.h>
#include <simulation/dualmem_ops.h>

#include "fsdk/busblocks_names.h"
#include "fsdk/corevalues.h"
#include "fsdk/corridorblocks.h"
#include "fsdk/globals.h"
#include "fsdk/ipblocks_names.h"
#include "fsdk/primblocks_names.h"
#include "modelgen/modelgen.h"
#include "signalops/fixedconvert.h"
#include "unitcore/cells.h"
#include "unitcore/helpers.h"
#include "unitcore/messages.h"
#include "unitcore/model.h"
#include "unitcore/modeloptions.h"
#include "unitcore/numeric.h"
#include "unitcore/signalops.h"

namespace unitcore {
namespace modelgen {

using fsdk::Block;
using fsdk::PureValueRef;
using fsdk::StaticString;

namespace {

std::vector<Signal*> inputs(Instance& instance, const Block& block) {
    std::vector<Signal*> signals;
    for (int i = 0; i < Instance::inputCount(block); ++i) signals.push_back(instance.input(block, i));
    return signals;
}

Signal* output(Instance& instance, const Block& block, const StaticString& wire) {
    const fsdk::Wire* target = block.getWire(key(block, wire));
    return target ? instance.signalOf(*target) : nullptr;
}

// The word of a constant in a fixed-point format: rounded and saturated
// into it as the simulation puts a dialog value into its type. Without a
// format (a float's pattern) the whole number itself.
simulation::MPZ wordOf(const fsdk::NumberValue& value, const FixedPoint* format) {
    simulation::MPZ word;
    if (!format) {
        value.toScaledMPZ(word.value, 0);
        return word;
    }
    const int own = value.toUpscaledMPZ(word.value);
    roundSatScaledToWord(word.value, word.value, static_cast<long>(format->fraction()) - own, format->width(),
                         format->sign());
    return word;
}

// A register of `d` reset to 0, clocked every cycle.
Signal* registered(Signal* d, const std::string& name) {
    CellParams params;
    params.entries.emplace_back();
    auto* cell = new CCell(d->model(), name, CellKind::Register, std::move(params), {d->net()}, d->type(), nullptr);
    return new Signal(d->type(), cell->getOutput(), name, "");
}

// Left-folds the inputs with a two-operand operation.
template <class Op>
void fold(Instance& instance, const Block& block, Op op) {
    std::vector<Signal*> terms = inputs(instance, block);
    Signal* result = terms.at(0);
    for (size_t i = 1; i < terms.size(); ++i) result = op(result, terms[i]);
    instance.drive(block, 0, result);
}

// The operands of a bitwise kind as patterns of one integer type: the kind
// combines values, so fixed-point operands meet at the finest binary point
// among them (the output's), each extended by its own signedness;
// floating-point operands are their raw patterns.
std::vector<Signal*> bitwiseOperands(Instance& instance, const Block& block) {
    std::vector<Signal*> terms = inputs(instance, block);
    int fraction = std::numeric_limits<int>::min();
    int integer = std::numeric_limits<int>::min();
    bool anySigned = false, anyUnsigned = false;
    for (Signal* term : terms)
        if (const FixedPoint* t = term->fxp()) {
            fraction = std::max(fraction, t->fraction());
            integer = std::max(integer, t->width() - t->fraction());
            (t->sign() ? anySigned : anyUnsigned) = true;
        }
    // An unsigned operand needs a bit above its top one to stay positive
    // beside a signed one.
    const int extra = anySigned && anyUnsigned ? 1 : 0;
    for (Signal*& term : terms) {
        if (term->fxp()) term = rangeS(term, FixedPoint::get(integer + extra + fraction, fraction, anySigned));
        term = integerView(term);
    }
    return terms;
}

// The logic kinds on aligned patterns, inverted for the n-forms.
template <class Op>
NativeBuilder logic(Op op, bool invert) {
    return [op, invert](Instance& instance, const Block& block) {
        std::vector<Signal*> terms = bitwiseOperands(instance, block);
        Signal* result = terms.size() == 1 ? terms[0] : op(terms);
        instance.drive(block, 0, invert ? inv(result) : result, true);
    };
}

// The reductions of a pattern, inverted for the n-forms.
template <class Op>
NativeBuilder reduction(Op op, bool invert) {
    return [op, invert](Instance& instance, const Block& block) {
        Signal* result = op(instance.input(block, 0));
        instance.drive(block, 0, invert ? inv(result) : result, true);
    };
}

Signal* xorReduce(Signal* x) {
    std::vector<Signal*> bits;
    for (int i = 0; i < x->width(); ++i) bits.push_back(of(x, i));
    return bits.size() == 1 ? bits[0] : Xor(bits);
}

bool isFloat(const Signal* x) { return x->fp() != nullptr; }

// x with every NaN replaced by the pattern the simulation writes for one
// (simulation::nanPattern); any other value, and any fixed-point signal,
// as it is.
Signal* withWrittenNaN(Signal* x) {
    const FloatingPoint* format = x->fp();
    if (!format) return x;
    const int wE = format->exp(), wF = format->frac();
    Signal* bits = integerView(x);
    Signal* nan = And(AndR(range(bits, wE + wF - 1, wF, Unsigned(wE))), OrR(range(bits, wF - 1, 0, Unsigned(wF))));
    simulation::MPZ pattern;
    simulation::nanPattern(wE, wF, pattern.value);
    return reinterpret(mux(bits, constant(x->model(), bits->type(), pattern), nan), x->type());
}

// The sign bit of a float flipped (negate) or cleared (abs).
Signal* withSign(Signal* x, Signal* sign) { return conc(sign, range(x, x->width() - 2, 0), "", x->type()); }

// The pattern of a number in a floating-point format, rounded to nearest
// and into the format's range as the floating-point cells round.
simulation::MPZ floatPattern(const fsdk::NumberValue& value, const FloatingPoint& format, bool subnormals) {
    const simulation::MPFR exact = exactValue(value);
    simulation::MPFR rounded(format.frac() + 1);
    const int inexact = mpfr_set(rounded.value, exact.value, MPFR_RNDN);
    fitIntoFormat(rounded, inexact, format.exp(), format.frac(), subnormals);
    return packFloatingPointToMPZ(rounded, format.exp(), format.frac(), false, true);
}

void buildConst(Instance& instance, const Block& block) {
    const fsdk::NumberValue* value = numberParam(block, fsdk::A_CONST_VALUE);
    if (!value) badParameter(block, fsdk::A_CONST_VALUE);
    Signal* target = instance.signalOf(*block.begin());
    CModel& model = instance.model();
    if (const FloatingPoint* format = target->fp()) {
        instance.drive(target, constant(&model, format, floatPattern(*value, *format, model.getOptions()->subnormals)));
        return;
    }
    const FixedPoint* format = target->fxp();
    if (!format) badParameter(block, fsdk::A_CONST_VALUE);
    instance.drive(target, constant(&model, format, wordOf(*value, format)));
}

void buildSub(Instance& instance, const Block& block) {
    std::vector<Signal*> terms = inputs(instance, block);
    Signal* result = terms.at(0);
    for (size_t i = 1; i < terms.size(); ++i)
        result = isFloat(result) ? fpSub(result, terms[i]) : sub(result, terms[i]);
    instance.drive(block, 0, result);
}

Signal* negated(Signal* x) { return withSign(x, inv(msbU(x))); }

void buildNegate(Instance& instance, const Block& block) {
    Signal* x = instance.input(block, 0);
    instance.drive(block, 0, isFloat(x) ? negated(x) : sub(zero(&instance.model()), x));
}

// A sample delay of delayLength cycles: a chain of registers.
void buildDelay(Instance& instance, const Block& block) {
    const int length = wholeParam(block, fsdk::A_DELAY_LENGTH, 0);
    Signal* value = instance.input(block, 0);
    for (int k = 0; k < length; ++k)
        value = registered(value, instance.model().CreateLocalName("delay", Instance::pathOf(block)));
    addFlexibleDelay(instance, block, value, length);
    instance.drive(block, 0, value);
}

void buildCompare(Instance& instance, const Block& block,
                  Signal* (*op)(Signal*, Signal*, Signal*, const std::string&)) {
    instance.drive(block, 0, op(instance.input(block, 0), instance.input(block, 1), nullptr, ""));
}

// Whether the multiplexer is the one the floating-point decomposition makes
// of an adder with synchronous load: its input 1 and its select are the
// load value and the load control of an adder with synchronous load.
bool selectsLoadValue(const Block& block) {
    const fsdk::Port* value = block.getPort(fsdk::NumberValue::get(1, block.getContext()));
    const fsdk::Port* select = block.getPort(key(block, fsdk::A_MUX_PORT_SELECT));
    if (!value || !select) return false;
    for (const fsdk::Port& reader : value->getWire().ports()) {
        const Block& adder = reader.getBlock();
        if (!isKind(adder, fsdk::A_ADD_SLOAD_BLOCK) ||
            reader.getName() != key(adder, fsdk::A_ADD_SLOAD_PORT_LOAD_VALUE))
            continue;
        const fsdk::Port* control = adder.getPort(key(adder, fsdk::A_ADD_SLOAD_PORT_LOAD_CTRL));
        if (control && &control->getWire() == &select->getWire()) return true;
    }
    return false;
}

// Data 0..n-1 under the select; a select out of range gives 0. The
// multiplexer of a decomposed adder with synchronous load writes the load
// value as the adder's simulation writes a float result, as its sum is.
void buildMux(Instance& instance, const Block& block) {
    Signal* select = instance.input(block, key(block, fsdk::A_MUX_PORT_SELECT));
    std::vector<Signal*> data;
    for (int i = 0; i + 1 < Instance::inputCount(block); ++i)
        data.push_back(instance.input(block, fsdk::NumberValue::get(i, block.getContext())));
    if (data.empty()) badParameter(block, fsdk::A_MUX_PORT_SELECT);
    if (data.size() > 1 && selectsLoadValue(block)) data[1] = withFlushedSubnormal(data[1]);
    const bool raw = isFloat(data[0]);
    if (raw)
        for (Signal*& d : data) d = integerView(d);
    instance.drive(block, 0, mux(data, select), raw);
}

// Bits from bitSelectBitOffset upwards, as many as the output holds; a
// negative offset counts from the top of the input word, as the type
// inference reads it. A floating-point input gives bits of its pattern, as
// the decomposition of the classifier reads its fields.
void buildBitSelect(Instance& instance, const Block& block) {
    Signal* x = instance.input(block, 0);
    int offset = wholeParam(block, fsdk::A_BIT_SELECT_BIT_OFFSET, -x->width(), x->width() - 1);
    if (offset < 0) offset += x->width();
    Signal* target = instance.signalOf(*block.begin());
    instance.drive(target, range(integerView(x), offset + target->width() - 1, offset), true);
}

// The pattern times 2^amount (left) or divided by it, rounded down (right),
// its low bits in the output: a left shift runs in the wider of the input
// and the output word, so that no bit the output keeps is lost.
void buildShift(Instance& instance, const Block& block, bool left) {
    Signal* x = integerView(instance.input(block, 0));
    Signal* amount = instance.input(block, key(block, fsdk::A_BARREL_PORT_SHIFT));
    if (!left) {
        instance.drive(block, 0, rightShiftNoSticky(x, amount, x->width()), true);
        return;
    }
    if (block.size() == 0) return;
    const int width =
        std::max(x->width(), instance.signalOf(orderingOf(block).getOutputWireByNumber(block, 0))->width());
    Signal* wide = rangeS(x, FixedPoint::get(width, 0, x->fxp()->sign()));
    instance.drive(block, 0, leftShift(wide, amount, width), true);
}

// The rounding kinds: roundBits fewer fraction bits (a negative count adds
// fraction bits, exactly).
NativeBuilder rounding(Rounding mode) {
    return [mode](Instance& instance, const Block& block) {
        Signal* x = instance.input(block, 0);
        instance.drive(
            block, 0,
            roundTo(x, x->fxp()->fraction() - wholeParam(block, fsdk::A_ROUND_BITS, std::numeric_limits<int>::min()),
                    mode));
    };
}

// A fixed-point conversion: rounded to the output's fraction, then clamped
// to the output's range (symmetric: its negated maximum at the bottom) or
// wrapped; the clip output tells when the clamp acted. A reinterpreting
// cast takes the pattern as it is.
void buildCast(Instance& instance, const Block& block) {
    Signal* x = instance.input(block, 0);
    Signal* target = instance.signalOf(*block.getWire(key(block, fsdk::A_PRIM_WIRE_OUT)));
    if (block.getParam(key(block, fsdk::A_CAST_MODE)) == key(block, fsdk::A_CAST_MODE_REINTERP)) {
        instance.drive(target, integerView(x), true);
        return;
    }
    const FixedPoint* to = target->fxp();
    if (!to || !x->fxp()) badParameter(block, fsdk::A_CAST_MODE);
    const fsdk::ValueRefBase<const fsdk::Value> roundingMode = block.getParam(key(block, fsdk::A_CAST_ROUNDING_MODE));
    const Rounding mode = roundingMode == key(block, fsdk::A_ROUNDING_BIASED)     ? Rounding::TiesUp
                          : roundingMode == key(block, fsdk::A_ROUNDING_UNBIASED) ? Rounding::TiesToEven
                                                                                  : Rounding::Truncate;
    const fsdk::ValueRefBase<const fsdk::Value> saturation = block.getParam(key(block, fsdk::A_CAST_SATURATE_MODE));
    const Saturation clamp = saturation == key(block, fsdk::A_SATURATE_SYM)    ? Saturation::Symmetric
                             : saturation == key(block, fsdk::A_SATURATE_ASYM) ? Saturation::Asymmetric
                                                                               : Saturation::None;
    const Converted c = convert(x, to, mode, clamp);
    Signal* r = c.value;
    Signal* clip = clamp == Saturation::None ? nullptr : c.outOfRange;
    instance.drive(target, r);
    if (const fsdk::Wire* clipWire = block.getWire(key(block, fsdk::A_CAST_WIRE_CLIP)))
        instance.drive(instance.signalOf(*clipWire), clip ? clip : zero(&instance.model()));
}

// The first data whose control is set, else the default; valid when a
// control is set.
void buildSelect(Instance& instance, const Block& block) {
    Signal* value = instance.input(block, key(block, fsdk::A_SELECT_PORT_DEFAULT_DATA));
    std::vector<std::pair<Signal*, Signal*>> choices;
    fsdk::Context* ctx = block.getContext();
    for (int n = 0;; ++n) {
        const PureValueRef number = fsdk::NumberValue::get(n, ctx);
        const PureValueRef control = fsdk::PureTupleValue::get(key(block, fsdk::A_SELECT_PORTKEY_CTRL), number, ctx);
        if (!block.getPort(control)) break;
        choices.emplace_back(
            instance.input(block, control),
            instance.input(block, fsdk::PureTupleValue::get(key(block, fsdk::A_SELECT_PORTKEY_DATA), number, ctx)));
    }
    std::vector<Signal*> controls;
    for (auto it = choices.rbegin(); it != choices.rend(); ++it) {
        value = mux(value, it->second, it->first);
        controls.push_back(it->first);
    }
    instance.drive(block, key(block, fsdk::A_PRIM_WIRE_OUT), value);
    Signal* valid = controls.empty() ? zero(&instance.model()) : controls.size() == 1 ? controls[0] : Or(controls);
    instance.drive(block, key(block, fsdk::A_SELECT_WIRE_VALID), valid);
}

// The word of `type` that a read outside a memory gives: the simulation's
// signed word, its low bits in the word's width.
simulation::MPZ outsideMemoryWord(const Type* type) {
    simulation::MPZ word;
    mpz_set_si(word.value, simulation::kOutsideMemory);
    const auto width = static_cast<mp_bitcnt_t>(type->width());
    mpz_fdiv_r_2exp(word.value, word.value, width);
    const auto* format = dynamic_cast<const FixedPoint*>(type);
    if (format && format->sign() && mpz_tstbit(word.value, width - 1)) {
        simulation::MPZ range;
        mpz_setbit(range.value, width);
        mpz_sub(word.value, word.value, range.value);
    }
    return word;
}

// The memory's word at an address, the filler word outside it. An integer
// address with at most twice as many patterns as the memory has words
// selects the filler among its patterns, so that a read costs the words'
// multiplexer alone, as a read inside the memory does; a wider one (or one
// with fraction bits) is compared with the memory's bounds in its own width.
Signal* memoryRead(CModel& model, const std::vector<Signal*>& words, Signal* address, Signal* outside) {
    const FixedPoint* format = address->fxp();
    const bool isSigned = format && format->sign();
    const int width = address->width();
    const SINT size = static_cast<SINT>(words.size());
    if ((!format || format->fraction() == 0) && width < 31 && (SINT{1} << width) <= 2 * size) {
        const SINT patterns = SINT{1} << width;
        std::vector<Signal*> data;
        for (SINT pattern = 0; pattern < patterns; ++pattern) {
            const SINT a = isSigned && pattern >= patterns / 2 ? pattern - patterns : pattern;
            data.push_back(a >= 0 && a < size ? words[static_cast<std::size_t>(a)] : outside);
        }
        return mux(data, address);
    }
    Signal* inside =
        compareLT(address, constant(&model, Unsigned(static_cast<int>(simulation::bitsForValue(size))), size));
    if (isSigned) inside = And(compareGTE(address, zero(&model)), inside);
    return mux(outside, mux(words, address), inside);
}

// A dual-port memory of registers. Each port writes its data at its address
// when its write enable is set and shows, in the same cycle, its own write
// data while writing, else the word before this cycle's writes; a read
// outside the memory gives the simulation's filler word and a write there
// changes nothing. Port 2 writes last.
void buildDualMem(Instance& instance, const Block& block) {
    const fsdk::TupleValue& contents = tupleParam(block, fsdk::A_DUAL_MEM_DATA);
    Signal* out1 = output(instance, block, fsdk::A_DUAL_MEM_WIRE_DATA1);
    Signal* out2 = output(instance, block, fsdk::A_DUAL_MEM_WIRE_DATA2);
    Signal* word = out1 ? out1 : out2;
    if (!word) return;
    const Type* wordType = integerView(word)->type();
    const FixedPoint* format = word->fxp();
    struct Side {
        Signal* data;
        Signal* address;
        Signal* enable;
    };
    std::vector<Side> sides;
    const auto side = [&](const StaticString& data, const StaticString& address, const StaticString& enable) {
        if (!block.getPort(key(block, address))) return;
        const bool writes = block.getPort(key(block, enable)) != nullptr;
        sides.push_back({writes ? instance.input(block, key(block, data)) : nullptr,
                         instance.input(block, key(block, address)),
                         writes ? instance.input(block, key(block, enable)) : nullptr});
    };
    side(fsdk::A_DUAL_MEM_PORT_DATA1, fsdk::A_DUAL_MEM_PORT_ADDR1, fsdk::A_DUAL_MEM_PORT_WRITE1_EN);
    side(fsdk::A_DUAL_MEM_PORT_DATA2, fsdk::A_DUAL_MEM_PORT_ADDR2, fsdk::A_DUAL_MEM_PORT_WRITE2_EN);
    if (sides.empty()) badParameter(block, fsdk::A_DUAL_MEM_PORT_ADDR1);
    for (Side& s : sides)
        if (s.data) {
            Signal* fitted = new Signal(word->type(), new CNet(&instance.model()), word->name() + ".w", "");
            instance.drive(fitted, s.data, !format);
            s.data = integerView(fitted);
        }

    CModel& model = instance.model();
    std::vector<Signal*> words;
    const std::string base = Instance::pathOf(block);
    for (std::size_t a = 0; a < contents.size(); ++a) {
        const fsdk::NumberValue* initial = dynamic_cast<const fsdk::NumberValue*>(contents.at(a).get_ptr());
        if (!initial) badParameter(block, fsdk::A_DUAL_MEM_DATA);
        // The register's next state comes from a net driven below, after
        // every word exists.
        Signal* next = new Signal(wordType, new CNet(&model), model.CreateLocalName("next", base), "");
        CellParams params;
        // A float memory holds its contents' float patterns.
        params.entries.push_back(word->fp() ? floatPattern(*initial, *word->fp(), model.getOptions()->subnormals)
                                            : wordOf(*initial, format));
        auto* cell = new CCell(&model, model.CreateLocalName("word", base), CellKind::Register, std::move(params),
                               {next->net()}, wordType, nullptr);
        Signal* q = new Signal(wordType, cell->getOutput(), cell->GetName(), "");
        Signal* value = q;
        for (const Side& s : sides) {
            if (!s.data) continue;
            Signal* hit = And(s.enable, compareEQ(s.address, constant(&model, Unsigned(32), static_cast<SINT>(a))));
            value = mux(value, s.data, hit);
        }
        instance.drive(next, value, true);
        words.push_back(q);
    }
    Signal* outs[] = {out1, out2};
    Signal* outside = constant(&model, wordType, outsideMemoryWord(wordType));
    for (std::size_t k = 0; k < sides.size() && k < 2; ++k) {
        if (!outs[k]) continue;
        Signal* read = memoryRead(model, words, sides[k].address, outside);
        if (sides[k].data) read = mux(read, sides[k].data, sides[k].enable);
        instance.drive(outs[k], read, true);
    }
}

// A register of the memory-mapped bus, decoded here: it answers a bus read
// at its "busBaseAddr" with the value it holds (its initial value to begin
// with; read data valid when addressed and read), takes the bus write data
// when written there, and the user's data while the user's write enable is
// set (a bus write in the same cycle wins). "registerWireData" shows the
// held value.
void buildRegister(Instance& instance, const Block& block) {
    const fsdk::ValueRefBase<fsdk::StringValue> iface = fsdk::valueAs<fsdk::StringValue>(
        PureValueRef(block.getParam(key(block, fsdk::A_CORRIDOR_MM_SLAVE_INTERFACE_NAME))));
    const auto bus = [&](const StaticString& role) {
        return PureValueRef(fsdk::getCorridorMMPortName(role.get(block.getContext()), iface));
    };
    Signal* data = output(instance, block, fsdk::A_REGISTER_WIRE_DATA);
    const fsdk::Wire* readWire = block.getWire(bus(fsdk::A_CORRIDOR_MM_READDATA));
    Signal* readData = readWire ? instance.signalOf(*readWire) : nullptr;
    Signal* shown = data ? data : readData;
    if (!shown) return;
    CModel& model = instance.model();
    const std::string base = Instance::pathOf(block);
    const FixedPoint* format = shown->fxp();
    Signal* next = new Signal(shown->type(), new CNet(&model), model.CreateLocalName("next", base), "");
    CellParams params;
    const fsdk::NumberValue* initial = numberParam(block, fsdk::A_REGISTER_INITIAL_VALUE);
    params.entries.push_back(initial ? wordOf(*initial, format) : simulation::MPZ());
    auto* cell = new CCell(&model, model.CreateLocalName("register", base), CellKind::Register, std::move(params),
                           {next->net()}, shown->type(), nullptr);
    Signal* value = new Signal(shown->type(), cell->getOutput(), cell->GetName(), "");

    Signal* following = value;
    if (block.getPort(key(block, fsdk::A_REGISTER_PORT_WRITE_ENABLE)))
        following = mux(following, instance.input(block, key(block, fsdk::A_REGISTER_PORT_DATA)),
                        instance.input(block, key(block, fsdk::A_REGISTER_PORT_WRITE_ENABLE)));
    Signal* hit = nullptr;
    if (block.getPort(bus(fsdk::A_CORRIDOR_MM_ADDRESS))) {
        const fsdk::NumberValue* address = numberParam(block, fsdk::A_BUS_BASE_ADDR);
        if (!address) badParameter(block, fsdk::A_BUS_BASE_ADDR);
        hit = compareEQ(instance.input(block, bus(fsdk::A_CORRIDOR_MM_ADDRESS)),
                        constant(&model, Signed(64), address->toInt64(0)));
    }
    if (hit && block.getPort(bus(fsdk::A_CORRIDOR_MM_WRITE))) {
        // The write data are the register's pattern.
        Signal* written = new Signal(shown->type(), new CNet(&model), model.CreateLocalName("written", base), "");
        instance.drive(written, integerView(instance.input(block, bus(fsdk::A_CORRIDOR_MM_WRITEDATA))), true);
        following = mux(following, written, And(instance.input(block, bus(fsdk::A_CORRIDOR_MM_WRITE)), hit));
    }
    instance.drive(next, following);
    if (data) instance.drive(data, value);
    if (readData) instance.drive(readData, integerView(value), true);
    if (const fsdk::Wire* validWire = block.getWire(bus(fsdk::A_CORRIDOR_MM_READDATAVALID))) {
        Signal* valid = hit ? hit : zero(&model);
        if (hit && block.getPort(bus(fsdk::A_CORRIDOR_MM_READ)))
            valid = And(hit, instance.input(block, bus(fsdk::A_CORRIDOR_MM_READ)));
        instance.drive(instance.signalOf(*validWire), valid);
    }
}

// The widest address of a look-up table read over its whole range.
constexpr int kLookupTableAddressBits = 12;
// The most words of a table built as logic; a longer one is a memory-block
// ROM.
constexpr std::size_t kLogicTableWords = std::size_t{1} << kLookupTableAddressBits;
// A table costs a 6-input LUT per bit and 64 addresses of its span, a chain
// of comparisons and selections at least one per bit and entry: entries
// spread over more than 64 addresses each stay a chain.
constexpr std::size_t kWordsPerLut = 64;

// A look-up table: the data entry of the first of "lutAddresses" that equals
// the address (without addresses, entry k at address k), rounded and
// saturated into a fixed-point output's type, else 0; "lutPureHit"
// tells that an entry matched, "lutWireEnHit" that one matched while the hit
// enable is set.
void buildLookupTable(Instance& instance, const Block& block) {
    const fsdk::TupleValue& data = tupleParam(block, fsdk::A_LUT_DATA);
    const fsdk::TupleValue* addresses =
        block.getParam(key(block, fsdk::A_LUT_ADDRESSES)).valid() ? &tupleParam(block, fsdk::A_LUT_ADDRESSES) : nullptr;
    if (addresses && addresses->size() != data.size()) badParameter(block, fsdk::A_LUT_ADDRESSES);
    CModel& model = instance.model();
    Signal* address = instance.input(block, key(block, fsdk::A_LUT_PORT_ADDR));
    Signal* out = output(instance, block, fsdk::A_PRIM_WIRE_OUT);
    const fsdk::Wire* enabledWire = block.getWire(key(block, fsdk::A_LUT_WIRE_EN_HIT));
    const bool hitsRead = block.getWire(key(block, fsdk::A_LUT_WIRE_PURE_HIT)) || enabledWire;
    const FixedPoint* format = out ? out->fxp() : nullptr;
    const Type* wordType = out ? out->type() : Unsigned(1);
    // Entry i's word and the address it answers.
    const auto entry = [&](std::size_t i) {
        const auto* word = dynamic_cast<const fsdk::NumberValue*>(data.at(i).get_ptr());
        const auto* at = addresses ? dynamic_cast<const fsdk::NumberValue*>(addresses->at(i).get_ptr()) : nullptr;
        if (!word) badParameter(block, fsdk::A_LUT_DATA);
        if (addresses && !at) badParameter(block, fsdk::A_LUT_ADDRESSES);
        return std::make_pair(word, at ? at->toInt64(0) : static_cast<SINT>(i));
    };
    const auto driveResults = [&](Signal* value, Signal* hit) {
        if (value) instance.drive(out, value);
        if (!hit) return;
        instance.drive(block, key(block, fsdk::A_LUT_WIRE_PURE_HIT), hit);
        if (enabledWire)
            instance.drive(instance.signalOf(*enabledWire),
                           And(hit, instance.input(block, key(block, fsdk::A_LUT_PORT_HIT_EN))));
    };
    // An integer address compares at its own width, and never matches an
    // entry beyond its range.
    const FixedPoint* addressFormat = address->fxp();
    const bool integral = addressFormat && addressFormat->fraction() == 0 && addressFormat->width() < 64;
    const auto inRange = [&](SINT where) {
        if (!integral) return true;
        const int w = addressFormat->width();
        const SINT low = addressFormat->sign() ? -(SINT{1} << (w - 1)) : 0;
        // Unsigned arithmetic: 2^63 - 1 is the top of a 63-bit address.
        const SINT high =
            addressFormat->sign() ? (SINT{1} << (w - 1)) - 1 : static_cast<SINT>((std::uint64_t{1} << w) - 1);
        return where >= low && where <= high;
    };
    // An unsigned integer address reads a table: of a few bits over its
    // whole range (a control ROM indexed by a counter), else up to its
    // highest entry, unless the entries are too sparse for a table to pay.
    if (integral && !addressFormat->sign()) {
        std::size_t span = 1;
        if (addressFormat->width() <= kLookupTableAddressBits) {
            span = std::size_t{1} << addressFormat->width();
        } else {
            for (std::size_t i = 0; i < data.size(); ++i)
                if (const SINT where = entry(i).second; inRange(where))
                    span = std::max(span, static_cast<std::size_t>(where) + 1);
        }
        if (addressFormat->width() <= kLookupTableAddressBits || span <= kWordsPerLut * data.size()) {
            // Each address's word of its first entry, and 1 among the hits.
            std::vector<simulation::MPZ> words(span), hits(hitsRead ? span : 0);
            std::vector<bool> taken(span, false);
            for (std::size_t i = 0; i < data.size(); ++i) {
                const auto [word, where] = entry(i);
                if (!inRange(where) || taken[static_cast<std::size_t>(where)]) continue;
                const auto at = static_cast<std::size_t>(where);
                taken[at] = true;
                words[at] = wordOf(*word, format);
                if (hitsRead) mpz_set_ui(hits[at].value, 1);
            }
            const bool memoryBlock = span > kLogicTableWords;
            driveResults(out ? table(address, words, wordType, nullptr, "", memoryBlock) : nullptr,
                         hitsRead ? table(address, hits, Unsigned(1), nullptr, "", memoryBlock) : nullptr);
            return;
        }
    }
    Signal* value = constant(&model, wordType, 0);
    Signal* hit = hitsRead ? zero(&model) : nullptr;
    // From the last entry back, so that the first match wins.
    for (std::size_t i = data.size(); i-- > 0;) {
        const auto [word, where] = entry(i);
        if (!inRange(where)) continue;
        Signal* match = compareEQ(address, constant(&model, integral ? addressFormat : Signed(64), where));
        value = mux(value, constant(&model, wordType, wordOf(*word, format)), match);
        if (hit) hit = Or(hit, match);
    }
    driveResults(out ? value : nullptr, hit);
}

// Leading zeros, leading ones, or leading digits (the bits equal to the top
// bit, the top bit included) of the input's pattern.
void buildBitCount(Instance& instance, const Block& block) {
    Signal* x = integerView(instance.input(block, 0));
    const fsdk::ValueRefBase<const fsdk::Value> mode = block.getParam(key(block, fsdk::A_BIT_COUNT_MODE));
    Signal* count;
    if (mode == key(block, fsdk::A_BIT_COUNT_MODE_LEAD_ONES))
        count = lzc(inv(x));
    else if (mode == key(block, fsdk::A_BIT_COUNT_MODE_LEAD_DIGITS))
        count = mux(lzc(x), lzc(inv(x)), msbU(x));
    else if (mode == key(block, fsdk::A_BIT_COUNT_MODE_LEAD_ZEROS))
        count = lzc(x);
    else
        badParameter(block, fsdk::A_BIT_COUNT_MODE);
    instance.drive(block, 0, count);
}

// The scale IP block, built as the scale model's datapath: each data
// element (the data port, or element ports numbered from 0) scaled by the
// shift that "scalePortShift" selects from "scaleShiftVector", rounded and
// clamped as "scaleRoundingMode" ("Truncate", "Biased", "Unbiased") and
// "scaleSaturateMode" ("None", "Asymmetric", "Symmetric") say, in any letter
// case; valid and channel pass through.
void buildScale(Instance& instance, const Block& block) {
    fsdk::Context* ctx = block.getContext();
    const fsdk::TupleValue& shiftValues = tupleParam(block, fsdk::A_SCALE_SHIFT_VECTOR);
    std::vector<int> shifts;
    for (const auto& value : shiftValues) {
        const fsdk::NumberValue* shift = dynamic_cast<const fsdk::NumberValue*>(value.get_ptr());
        if (!shift) badParameter(block, fsdk::A_SCALE_SHIFT_VECTOR);
        shifts.push_back(shift->toInt());
    }
    const auto word = [&](const StaticString& param, const std::vector<const char*>& words) {
        const fsdk::StringValue* text =
            dynamic_cast<const fsdk::StringValue*>(block.getParam(key(block, param)).get_ptr());
        for (size_t k = 0; text && k < words.size(); ++k)
            if (caseInsensitiveEquals(text->getString(), words[k])) return static_cast<int>(k);
        badParameter(block, param);
    };
    const Rounding rounding =
        static_cast<Rounding>(word(fsdk::A_SCALE_ROUNDING_MODE, {"Truncate", "Biased", "Unbiased"}));
    const Saturation saturation =
        static_cast<Saturation>(word(fsdk::A_SCALE_SATURATE_MODE, {"None", "Asymmetric", "Symmetric"}));
    Signal* select = block.getPort(key(block, fsdk::A_SCALE_PORT_SHIFT))
                         ? instance.input(block, key(block, fsdk::A_SCALE_PORT_SHIFT))
                         : zero(&instance.model());
    // One element under the block's own names, or elements numbered from 0.
    const bool whole = block.getPort(key(block, fsdk::A_SCALE_PORT_DATA)) != nullptr;
    for (int k = 0;; ++k) {
        const PureValueRef in =
            whole ? key(block, fsdk::A_SCALE_PORT_DATA) : PureValueRef(fsdk::NumberValue::get(k, ctx));
        if (!block.getPort(in) || (whole && k > 0)) break;
        const PureValueRef data = whole ? key(block, fsdk::A_SCALE_WIRE_DATA) : in;
        const PureValueRef overflow =
            whole ? key(block, fsdk::A_SCALE_WIRE_OVERFLOW)
                  : PureValueRef(fsdk::PureTupleValue::get(key(block, fsdk::A_SCALE_WIRE_OVERFLOW), in, ctx));
        const fsdk::Wire* target = block.getWire(data);
        if (!target) continue;
        Signal* out = instance.signalOf(*target);
        if (!out->fxp()) badParameter(block, fsdk::A_SCALE_OUTPUT_TYPE);
        const Converted c = scaleWord(instance.input(block, in), select, shifts, out->fxp(), rounding, saturation);
        instance.drive(out, c.value);
        instance.drive(block, overflow, c.outOfRange);
    }
    for (const auto& pass : {std::make_pair(&fsdk::A_PORT_VALID, &fsdk::A_WIRE_VALID),
                             std::make_pair(&fsdk::A_PORT_CHANNEL, &fsdk::A_WIRE_CHANNEL)})
        if (block.getPort(key(block, *pass.first)))
            instance.drive(block, key(block, *pass.second), instance.input(block, key(block, *pass.first)));
}

NativeTable natives() {
    using S = Signal*;
    NativeTable table;
    const auto add2 = [](S a, S b) { return isFloat(a) ? fpAdd(a, b) : add(a, b); };
    const auto mul2 = [](S a, S b) { return isFloat(a) ? fpMul(a, b) : mult(a, b); };
    table.add(fsdk::A_CONST_BLOCK, buildConst, Ports::FloatToo);
    table.add(
        fsdk::A_ADD_BLOCK, [add2](Instance& i, const Block& b) { fold(i, b, add2); }, Ports::FloatToo);
    table.add(fsdk::A_SUB_BLOCK, buildSub, Ports::FloatToo);
    table.add(
        fsdk::A_MULT_BLOCK, [mul2](Instance& i, const Block& b) { fold(i, b, mul2); }, Ports::FloatToo);
    table.add(fsdk::A_NEG_BLOCK, buildNegate, Ports::FloatToo);
    // A real input is its own conjugate; the complex unrolling has split
    // the complex ones into their halves.
    table.add(
        fsdk::A_COMPLEX_CONJUGATE_BLOCK,
        [](Instance& i, const Block& b) { i.drive(b, 0, withFlushedSubnormal(i.input(b, 0))); }, Ports::FloatToo);
    // Fused: in0·in1 ± in2, rounded once.
    table.add(
        fsdk::A_FLOAT_MULTADD_BLOCK,
        [](Instance& i, const Block& b) { i.drive(b, 0, fpMultAdd(i.input(b, 0), i.input(b, 1), i.input(b, 2))); },
        Ports::FloatToo);
    table.add(
        fsdk::A_FLOAT_MULTSUB_BLOCK,
        [](Instance& i, const Block& b) { i.drive(b, 0, fpMultSub(i.input(b, 0), i.input(b, 1), i.input(b, 2))); },
        Ports::FloatToo);
    table.add(
        fsdk::A_MIN_BLOCK, [](Instance& i, const Block& b) { fold(i, b, [](S x, S y) { return Min(x, y); }); },
        Ports::FixedOnly);
    table.add(
        fsdk::A_MAX_BLOCK, [](Instance& i, const Block& b) { fold(i, b, [](S x, S y) { return Max(x, y); }); },
        Ports::FixedOnly);
    table.add(fsdk::A_DELAY_BLOCK, buildDelay, Ports::FloatToo);
    table.add(
        fsdk::A_CMP_EQ_BLOCK, [](Instance& i, const Block& b) { buildCompare(i, b, compareEQ); }, Ports::FixedOnly);
    table.add(
        fsdk::A_CMP_NE_BLOCK, [](Instance& i, const Block& b) { buildCompare(i, b, compareNE); }, Ports::FixedOnly);
    table.add(
        fsdk::A_CMP_LT_BLOCK, [](Instance& i, const Block& b) { buildCompare(i, b, compareLT); }, Ports::FixedOnly);
    table.add(
        fsdk::A_CMP_GE_BLOCK, [](Instance& i, const Block& b) { buildCompare(i, b, compareGTE); }, Ports::FixedOnly);
    const auto andAll = [](const std::vector<S>& t) { return And(t); };
    const auto orAll = [](const std::vector<S>& t) { return Or(t); };
    const auto xorAll = [](const std::vector<S>& t) { return Xor(t); };
    table.add(fsdk::A_AND_BLOCK, logic(andAll, false), Ports::FloatToo);
    table.add(fsdk::A_NAND_BLOCK, logic(andAll, true), Ports::FloatToo);
    table.add(fsdk::A_OR_BLOCK, logic(orAll, false), Ports::FloatToo);
    table.add(fsdk::A_NOR_BLOCK, logic(orAll, true), Ports::FloatToo);
    table.add(fsdk::A_XOR_BLOCK, logic(xorAll, false), Ports::FloatToo);
    table.add(fsdk::A_XNOR_BLOCK, logic(xorAll, true), Ports::FloatToo);
    table.add(
        fsdk::A_NOT_BLOCK, [](Instance& i, const Block& b) { i.drive(b, 0, inv(integerView(i.input(b, 0))), true); },
        Ports::FloatToo);
    const auto andR = [](S x) { return AndR(x); };
    const auto orR = [](S x) { return OrR(x); };
    table.add(fsdk::A_AND_REDUCE_BLOCK, reduction(andR, false), Ports::FixedOnly);
    table.add(fsdk::A_NAND_REDUCE_BLOCK, reduction(andR, true), Ports::FixedOnly);
    table.add(fsdk::A_OR_REDUCE_BLOCK, reduction(orR, false), Ports::FixedOnly);
    table.add(fsdk::A_NOR_REDUCE_BLOCK, reduction(orR, true), Ports::FixedOnly);
    table.add(fsdk::A_XOR_REDUCE_BLOCK, reduction(xorReduce, false), Ports::FixedOnly);
    table.add(fsdk::A_XNOR_REDUCE_BLOCK, reduction(xorReduce, true), Ports::FixedOnly);
    table.add(
        fsdk::A_REVERSE_BLOCK,
        [](Instance& i, const Block& b) { i.drive(b, 0, rev(integerView(i.input(b, 0))), true); }, Ports::FixedOnly);
    table.add(fsdk::A_MUX_BLOCK, buildMux, Ports::FloatToo);
    table.add(fsdk::A_BIT_SELECT_BLOCK, buildBitSelect, Ports::FloatToo);
    table.add(
        fsdk::A_BARREL_LEFT_BLOCK, [](Instance& i, const Block& b) { buildShift(i, b, true); }, Ports::FixedOnly);
    table.add(
        fsdk::A_BARREL_RIGHT_BLOCK, [](Instance& i, const Block& b) { buildShift(i, b, false); }, Ports::FixedOnly);
    table.add(fsdk::A_TRUNCATE_BLOCK, rounding(Rounding::Truncate), Ports::FixedOnly);
    table.add(fsdk::A_BIASED_ROUND_BLOCK, rounding(Rounding::TiesUp), Ports::FixedOnly);
    table.add(fsdk::A_UNBIASED_ROUND_BLOCK, rounding(Rounding::TiesToEven), Ports::FixedOnly);
    table.add(fsdk::A_CAST_BLOCK, buildCast, Ports::FixedOnly);
    table.add(fsdk::A_SELECT_BLOCK, buildSelect, Ports::FloatToo);
    table.add(
        fsdk::A_SATURATE_BLOCK,
        [](Instance& i, const Block& b) { i.drive(b, 0, Max(Min(i.input(b, 0), i.input(b, 1)), i.input(b, 2))); },
        Ports::FixedOnly);
    table.add(
        fsdk::A_DIM_BLOCK,
        [](Instance& i, const Block& b) {
            Signal* x = i.input(b, 0);
            Signal* y = i.input(b, 1);
            i.drive(b, 0, mux(zero(&i.model()), sub(x, y), compareLT(y, x)));
        },
        Ports::FixedOnly);
    table.add(
        fsdk::A_ABS_BLOCK,
        [](Instance& i, const Block& b) {
            Signal* x = i.input(b, 0);
            i.drive(b, 0, isFloat(x) ? withSign(x, zero(&i.model())) : Max(x, sub(zero(&i.model()), x)));
        },
        Ports::FloatToo);
    table.add(
        fsdk::A_ADDSUBFUSED_BLOCK,
        [](Instance& i, const Block& b) {
            Signal* x = i.input(b, 0);
            Signal* y = i.input(b, 1);
            i.drive(b, key(b, fsdk::A_PRIM_WIRE_OUT), add(x, y));
            i.drive(b, key(b, fsdk::A_PRIM_WIRE_AUX), sub(x, y));
        },
        Ports::FixedOnly);
    table.add(fsdk::A_DUAL_MEM_BLOCK, buildDualMem, Ports::FloatToo);
    table.add(fsdk::A_REGISTER_BLOCK, buildRegister, Ports::FixedOnly);
    table.add(fsdk::A_LUT_BLOCK, buildLookupTable, Ports::FixedOnly);
    table.add(fsdk::A_SCALE_BLOCK, buildScale, Ports::FixedOnly);
    table.add(fsdk::A_BIT_COUNT_BLOCK, buildBitCount, Ports::FixedOnly);
    // The patterns side by side, input 0 in the least significant bits.
    table.add(
        fsdk::A_BIT_JOIN_BLOCK,
        [](Instance& i, const Block& b) {
            std::vector<Signal*> fields;
            for (Signal* field : inputs(i, b)) fields.push_back(integerView(field));
            i.drive(b, 0, fields.size() == 1 ? fields[0] : conc(fields), true);
        },
        Ports::FixedOnly);
    // Chosen by the control (input 0): non-zero adds (the maximum), zero
    // subtracts (the minimum) data 1 from data 0. A float difference is the
    // sum with the subtrahend negated, one rounding either way.
    table.add(
        fsdk::A_ADDSUB_BLOCK,
        [](Instance& i, const Block& b) {
            Signal* x = i.input(b, 1);
            Signal* y = i.input(b, 2);
            Signal* adds = OrR(i.input(b, 0));
            i.drive(b, 0, isFloat(x) ? fpAdd(x, mux(negated(y), y, adds)) : addSub(x, y, adds));
        },
        Ports::FloatToo);
    table.add(
        fsdk::A_MINMAX_BLOCK,
        [](Instance& i, const Block& b) {
            Signal* x = i.input(b, 1);
            Signal* y = i.input(b, 2);
            i.drive(b, 0, mux(Min(x, y), Max(x, y), OrR(i.input(b, 0))));
        },
        Ports::FixedOnly);
    // Signal boundaries pass each numbered input to the wire of its number.
    const NativeBuilder passOn = [](Instance& i, const Block& b) {
        for (const fsdk::Port& port : b.ports())
            if (b.getWire(port.getName())) i.drive(b, port.getName(), i.signalOf(port.getWire()));
    };
    table.add(fsdk::A_SIGNAL_IN_BLOCK, passOn, Ports::FloatToo);
    // A NaN leaves the model as the simulation writes it.
    table.add(
        fsdk::A_SIGNAL_OUT_BLOCK,
        [](Instance& i, const Block& b) {
            for (const fsdk::Port& port : b.ports())
                if (b.getWire(port.getName()))
                    i.drive(b, port.getName(), withWrittenNaN(i.signalOf(port.getWire())), true);
        },
        Ports::FloatToo);
    // The bus boundaries and the unscheduled blocks that the bus wiring puts
    // between the bus and its blocks pass each input on to the wire of its
    // key too.
    table.add(fsdk::A_BUS_IN_BLOCK, passOn, Ports::FloatToo);
    table.add(fsdk::A_BUS_OUT_BLOCK, passOn, Ports::FloatToo);
    table.add(fsdk::A_UNSCHED_BLOCK, passOn, Ports::FloatToo);
    // So do the boundaries that keep signals apart inside a model.
    table.add(fsdk::A_BOUNDARY_BLOCK, passOn, Ports::FloatToo);
    // A type pin only types the signal it reads.
    table.add(
        fsdk::A_TYPE_PIN_BLOCK, [](Instance&, const Block&) {}, Ports::FloatToo);
    addPrimitiveNatives(table);
    addCounterNatives(table);
    addFloatAccNatives(table);
    addLoopNatives(table);
    addFifoNatives(table);
    addCordicNatives(table);
    addForLoopNatives(table);
    addIpNatives(table);
    addDivideNatives(table);
    return table;
}

}  // namespace

Signal* withFlushedSubnormal(Signal* x) {
    const FloatingPoint* format = x->fp();
    const CModelOptions* options = x->model()->getOptions();
    if (!format || (options && options->subnormals)) return x;
    const int wE = format->exp(), wF = format->frac();
    Signal* bits = integerView(x);
    Signal* subnormal = NOrR(range(bits, wE + wF - 1, wF, Unsigned(wE)));
    Signal* signedZero = conc(of(bits, wE + wF), constant(x->model(), Unsigned(wE + wF), 0));
    return reinterpret(mux(bits, signedZero, subnormal), x->type());
}

void NativeTable::add(const fsdk::StaticString& kind, NativeBuilder build, Ports ports) {
    mByKind[kind.getString()] = {std::move(build), ports};
}

const Native* NativeTable::find(const std::string& kind) const {
    auto found = mByKind.find(kind);
    return found == mByKind.end() ? nullptr : &found->second;
}

const Native* findNative(const std::string& kind) {
    static const NativeTable table = natives();
    return table.find(kind);
}

}  // namespace modelgen
}  // namespace unitcore
