/*
 * Simulates registers of one or more bits, a latch and a tapped shift line. Registers and shift
 * line work in two steps: Evaluate samples the inputs, then ClockUpdate moves the sampled values
 * into state and outputs, so Evaluate has to come first for an edge. The asynchronous inputs of a
 * register, and the latch as a whole, act in Evaluate already. Registers and latch can also be
 * compiled by binding their ports into a typed frame and emitting step templates. The interpreted
 * nodes run the same templates, except a Node_DFFE for which Words() does not hold; it works on
 * VLIB_UINTEGER members.
 */
#include "cyclar/nodes_register.h"

#include "cells.h"
#include "cyclar/messages.h"
#include "cyclar/node_tags.h"
#include "cyclar/sim_manager.h"
#include "cyclar/text_utils.h"
#include "register_steps.h"
#include "sim_program.h"

#include <type_traits>

namespace Sim {

namespace {

// Gives an empty text for a defined value, so a trace format can keep a fixed %s for the mark
// whether or not one is due.
const char* undefinedMark(const VLIB_UINTEGER& v, const char* mark)
{
    return v.is_undefined() ? mark : "";
}

}  // namespace

// ---------------------------------------------------------------------------
// Registers

using namespace RegisterSteps;

namespace {

using PortFrames = RegisterFrame<Port_Base*, Port_Base*, true>;

enum class RegisterKind { Narrow, Wide, Bit };

// Binds the ports to a frame that emitted steps can read, then emits the evaluate and clock steps
// as a pair. Async and Enabled are template flags, so inputs they rule out are not bound at all.
// False means that a port could not be bound in the requested form; no step has been emitted by
// then, and the caller may try another variant.
template <RegisterKind K, class In, bool Async, bool Enabled, class Out = OutRef>
bool emitRegister(ProgramBuilder& program, const PortFrames& ports)
{
    using F = RegisterFrame<In, Out, Async, Enabled>;
    F f{};
    f.cells = ports.cells;
    f.position = ports.position;
    f.mask = ports.mask;
    if (!program.In(ports.datain, f.datain) || !program.Out(ports.dataout, f.dataout))
        return false;
    if constexpr (Enabled) {
        if (!program.In(ports.ena, f.ena))
            return false;
    }
    if constexpr (Async) {
        if (!program.In(ports.preset, f.preset) || !program.In(ports.clear, f.clear) ||
            !program.In(ports.aload, f.aload) || !program.In(ports.adata, f.adata))
            return false;
    }
    constexpr bool narrow = K != RegisterKind::Wide;
    // Without asynchronous inputs nothing changes before the clock edge.
    if constexpr (K == RegisterKind::Bit)
        program.Emit<bitEvaluate<FrameIo, F>, bitClock<FrameIo, F>>(f, !Async);
    else
        program.Emit<arrayEvaluate<narrow, FrameIo, F>, arrayClock<narrow, FrameIo, F>>(f, !Async);
    return true;
}

// Chooses among the variants with and without asynchronous inputs and enable, leaving out what the
// builder knows to have no effect.
template <RegisterKind K, class In>
bool compileRegister(ProgramBuilder& program, const PortFrames& ports)
{
    // One input that may become active is enough for the asynchronous variant. adata is not asked
    // about, since it matters only under aload.
    bool async =
        !(program.NeverActive(ports.preset) && program.NeverActive(ports.clear) && program.NeverActive(ports.aload));
    // If a port refuses the plain form, emitRegister returns false before emitting, and the
    // general variants below get their turn.
    if constexpr (K != RegisterKind::Wide) {
        // Only datain is read: as it is, when it allows that.
        if (!async && program.AlwaysOnes(ports.ena) &&
            emitRegister<K, PlainIn, false, false, NarrowOut>(program, ports))
            return true;
    }
    // An enable with ones on every bit selects the new data everywhere, so leaving it out gives
    // the same result.
    if (program.AlwaysOnes(ports.ena))
        return async ? emitRegister<K, In, true, false>(program, ports)
                     : emitRegister<K, In, false, false>(program, ports);
    return async ? emitRegister<K, In, true, true>(program, ports) : emitRegister<K, In, false, true>(program, ports);
}

}  // namespace

// Tells whether the given node directly drives clear, aload or preset. A driver of adata alone
// does not count, and an input without a source is passed over.
bool Node_Register::IsAsyncInput(const Node_Base* driver) const
{
    for (Port_Base* port : {clear_, aload_, preset_}) {
        auto* input = dynamic_cast<Port_In*>(port);
        if (input && input->GetSource() && input->GetSource()->GetOwner() == driver)
            return true;
    }
    return false;
}

// The control inputs are as wide as the data, because enable, preset and clear act on single bits.
// Their defaults are neutral: zeros never preset, clear or load, and ones enable every bit.
void Node_Register::MakePorts(int width)
{
    datain_ = AddPort(NewInputPort("datain", width, kUnconnectedUndefined));
    dataout_ = AddPort(NewOutputPort("dataout", width));
    adata_ = AddPort(NewInputPort("adata", width, kUnconnectedZero));
    preset_ = AddPort(NewInputPort("preset", width, kUnconnectedZero));
    clear_ = AddPort(NewInputPort("clear", width, kUnconnectedZero));
    aload_ = AddPort(NewInputPort("aload", width, kUnconnectedZero));
    ena_ = AddPort(NewInputPort("ena", width, kUnconnectedOnes));
    // Linked when the netlist has them; the models do not read them.
    AddPort(NewInputPort("sclr", width, kUnconnectedZero));
    AddPort(NewInputPort("sload", width, kUnconnectedZero));
    cells_ = &CellStore::Of(this);
    // The four cells hold the pending mark, the state, the next value and the enable, found
    // through the offsets kPending, kState, kNext and kEnable.
    stateCells_ = cells_->Allocate(4);
    cells_->SetValue(stateCells_ + kPending, 1);  // pending after creation
}

// Keeps the cell and the manager in step, telling the manager only about a real change. Clearing
// the mark needs the cells that MakePorts allocates.
void Node_Register::SetPendingState(bool pending)
{
    if (pending == !IsSettled())
        return;
    cells_->SetValue(stateCells_ + kPending, pending);
    if (manager_)
        manager_->SetPending(GetPosition(), pending);
}

bool Node_Register::IsSettled()
{
    // Pending from creation on, also before the ports (and cells) exist.
    return cells_ && cells_->Value(stateCells_ + kPending) == 0;
}

template <class Frame>
Frame Node_Register::PortFrame(uint64_t mask) const
{
    // The braces fill the frame by position, so their order has to follow its members:
    // asynchronous group, enable, data ports, cells, position, mask.
    return Frame{{preset_, clear_, aload_, adata_}, {ena_}, datain_, dataout_, stateCells_, GetPosition(), mask};
}

std::string Node_DFFE::TypeTag() const
{
    return Tag::kDFFE;
}
std::string Node_DFFE_Bit::TypeTag() const
{
    return Tag::kDFFEBit;
}

void Node_DFFE::CreatePorts(const ParamSource& source)
{
    width_ = 1;
    AskWidth(source, "width", width_);
    // Asked second into the same variable, so array_width takes precedence over width where both
    // are given.
    AskWidth(source, "array_width", width_);
    MakePorts(width_);
    if (!Words()) {
        MakeZero(state_, width_);
        MakeZero(next_, width_);
        MakeZero(enable_, width_);
    }
}

// The register starts at 0, in whichever place holds its state.
void Node_DFFE::PortsCreated()
{
    if (Words())
        cells_->Put(StateCells() + kState, Word4{});
    else
        state_ = 0u;
}

bool Node_DFFE::Evaluate()
{
    if (Words()) {
        PortIo io(*this);
        auto f = PortFrame<PortFrames>(valueMask(width_));
        // Widths up to 31 take the narrow form and 32 already counts as wide. ClockUpdate and
        // Compile draw the line at the same place.
        return width_ < 32 ? arrayEvaluate<true>(io, f) : arrayEvaluate<false>(io, f);
    }
    enable_ = ena_->GetValue();
    next_ = datain_->GetValue();
    bool was = !IsSettled();
    // The order is preset, clear, aload, and only the first active one acts. Preset and clear work
    // bit by bit: on state 0101, preset 0010 gives 0111 and clear 0100 gives 0001. Any active
    // aload bit loads the whole of adata.
    if (!preset_->IsZero()) {
        state_ |= preset_->GetValue();  // clear is not looked at while preset is active
    } else if (!clear_->IsZero()) {
        state_ &= ~clear_->GetValue();
    } else if (!aload_->IsZero()) {
        state_ = adata_->GetValue();
    } else {
        // An edge matters only if the sampled data differs from the state. The enable is not
        // considered, so a disabled register with differing data is pending too, and its edge then
        // loads nothing.
        SetPendingState(state_ != next_);
        return false;  // nothing changes before the clock edge
    }
    // The next edge must not bring back the data sampled above. With next_ equal to state_, Loaded
    // gives state_ whatever the enable says, so the register counts as settled.
    next_ = state_;
    if (was)
        SetPendingState(false);
    return dataout_->SetValue(state_);
}

// Chooses for each bit between the sampled data and the old state. With enable 1100, next 1010 and
// state 0101 the result is 1000 | 0001 = 1001.
VLIB_UINTEGER Node_DFFE::Loaded() const
{
    return (enable_ & next_) | (~enable_ & state_);
}

bool Node_DFFE::ClockUpdate()
{
    if (Words()) {
        PortIo io(*this);
        auto f = PortFrame<PortFrames>(valueMask(width_));
        return width_ < 32 ? arrayClock<true>(io, f) : arrayClock<false>(io, f);
    }
    // Works from what Evaluate stored and does not read the input ports again. A source register
    // that has already clocked on this edge therefore cannot slip its new value in.
    state_ = Loaded();
    return dataout_->SetValue(state_);
}

// From 32 bits on, compiling needs the state to be kept in words; otherwise the answer is false
// and no step is emitted.
bool Node_DFFE::Compile(ProgramBuilder& program)
{
    auto ports = PortFrame<PortFrames>(valueMask(width_));
    if (width_ < 32)
        return compileRegister<RegisterKind::Narrow, IntIn>(program, ports);
    return Words() && compileRegister<RegisterKind::Wide, WordIn>(program, ports);
}

std::optional<std::string> Node_DFFE::TraceText()
{
    // The recorded enable, and what the next edge will load.
    VLIB_UINTEGER enable(0u, width_), w(0u, width_);
    if (Words()) {
        Word4 e = cells_->Get(StateCells() + kEnable);
        assignWord(enable, e);
        assignWord(w,
                   loaded(e, cells_->Get(StateCells() + kNext), cells_->Get(StateCells() + kState), valueMask(width_)));
    } else {
        enable = enable_;
        w = Loaded();
    }
    // Up to 16 bits the values print as decimals with a mark for undefined ones, beyond that as
    // hex.
    bool small = dataout_->GetWidth() <= 16;
    const VLIB_UINTEGER& in = datain_->GetValue();
    VLIB_UINTEGER out = dataout_->GetValue();
    // A zero enable is reported first, so an active preset or clear does not show in the text
    // then.
    if (enable == 0u) {
        if (small)
            return formatText("Disabled %s (seeing %d%s)  -->  holding %d%s", enable.to_hex_string(),
                              static_cast<int32_t>(in.low_word()), undefinedMark(in, " (X)"),
                              static_cast<int32_t>(out.low_word()), undefinedMark(out, "(X)"));
        std::string seeing = in.to_hex_string();
        return formatText("Disabled %s (seeing %s)  -->  holding %s", enable.to_hex_string(), seeing.c_str(),
                          out.to_hex_string());
    }
    if (preset_->GetIntValue())
        return std::string("Reset to 1");
    if (clear_->GetIntValue())
        return std::string("Clear to 0");
    if (small)
        return formatText("was %d %s (seeing %d %s enabled %s)  -->  will be %d %s",
                          static_cast<int32_t>(out.low_word()), undefinedMark(out, "(X)"),
                          static_cast<int32_t>(in.low_word()), undefinedMark(in, "(X)"), enable.to_hex_string(),
                          static_cast<int32_t>(w.low_word()), undefinedMark(w, "(X)"));
    std::string seeing = in.to_hex_string();
    return formatText("was %s (seeing %s enabled %s)  -->  will be %s", out.to_hex_string(), seeing.c_str(),
                      enable.to_hex_string(), w.to_hex_string());
}

void Node_DFFE_Bit::CreatePorts(const ParamSource&)
{
    MakePorts(1);
}

void Node_DFFE_Bit::PortsCreated()
{
    // Needs the cells from MakePorts, so it has to run after CreatePorts.
    cells_->SetValue(StateCells() + kState, 0);
}

bool Node_DFFE_Bit::Evaluate()
{
    PortIo io(*this);
    return bitEvaluate(io, PortFrame<PortFrames>(1));
}

bool Node_DFFE_Bit::ClockUpdate()
{
    PortIo io(*this);
    return bitClock(io, PortFrame<PortFrames>(1));
}

bool Node_DFFE_Bit::Compile(ProgramBuilder& program)
{
    return compileRegister<RegisterKind::Bit, IntIn>(program, PortFrame<PortFrames>(1));
}

// Enable and next value come from the cells, not the ports, so the text tells what the coming edge
// will load even if the inputs have moved since they were sampled.
std::optional<std::string> Node_DFFE_Bit::TraceText()
{
    auto enable = static_cast<int32_t>(cells_->Value(StateCells() + kEnable));
    auto next = static_cast<int32_t>(cells_->Value(StateCells() + kNext));
    auto state = static_cast<int32_t>(cells_->Value(StateCells() + kState));
    int32_t out = static_cast<int32_t>(dataout_->GetIntValue());
    int32_t in = static_cast<int32_t>(datain_->GetIntValue());
    if (enable == 0)
        return formatText("Disabled %d (seeing %d)  -->  holding %d", enable, in, out);
    if (preset_->GetIntValue())
        return std::string("Reset to 1");
    if (clear_->GetIntValue())
        return std::string("Clear to 0");
    return formatText("was %d  (seeing %d  enabled %d)  -->  will be %d", out, in, enable, enable ? next : state);
}

// ---------------------------------------------------------------------------
// Latch

std::string Node_Latch::TypeTag() const
{
    return Tag::kLatch;
}

// All inputs are undefined when left open, clear and preset included; on the registers those two
// default to zero.
void Node_Latch::CreatePorts(const ParamSource&)
{
    datain_ = AddPort(NewInputPort("datain", 1, kUnconnectedUndefined));
    latchEnable_ = AddPort(NewInputPort("latch_enable", 1, kUnconnectedUndefined));
    aclr_ = AddPort(NewInputPort("aclr", 1, kUnconnectedUndefined));
    apre_ = AddPort(NewInputPort("apre", 1, kUnconnectedUndefined));
    dataout_ = AddPort(NewOutputPort("dataout", 1));
}

namespace {

// Every port of the latch is one bit wide.
template <class In, class Out>
struct LatchFrame {
    // Node_Latch::Evaluate fills this by position, so a new member order has to be carried over
    // there.
    In datain, latchEnable, aclr, apre;
    Out dataout;
};

// Clear wins over preset, and both win over the enable. While latchEnable is nonzero the output
// follows datain. With all three at 0 nothing is written, and the value left in dataout is the
// only state the latch has.
template <class Io, class F>
bool latchEvaluate(Io& io, const F& f)
{
    if (io.Int(f.aclr))
        return io.SetInt(f.dataout, 0);
    if (io.Int(f.apre))
        return io.SetInt(f.dataout, 1);
    if (io.Int(f.latchEnable) == 0)
        return false;  // holds its value in the output port
    return io.SetInt(f.dataout, io.Int(f.datain));
}

}  // namespace

bool Node_Latch::Evaluate()
{
    PortIo io(*this);
    return latchEvaluate(io, LatchFrame<Port_Base*, Port_Base*>{datain_, latchEnable_, aclr_, apre_, dataout_});
}

bool Node_Latch::Compile(ProgramBuilder& program)
{
    using Frame = LatchFrame<IntIn, OutRef>;
    Frame f{};
    if (!program.In(datain_, f.datain) || !program.In(latchEnable_, f.latchEnable) || !program.In(aclr_, f.aclr) ||
        !program.In(apre_, f.apre) || !program.Out(dataout_, f.dataout))
        return false;
    // Emitted without a clock step: the latch reacts to levels and has nothing to load at an edge.
    program.Emit<latchEvaluate<FrameIo, Frame>>(f);
    return true;
}

std::optional<std::string> Node_Latch::TraceText()
{
    std::string in = datain_->GetValue().to_hex_string();
    return formatText("in %s   --%s-->   out %s", in.c_str(), latchEnable_->GetIntValue() ? "ENA" : "dis",
                      dataout_->GetValue().to_hex_string());
}

// ---------------------------------------------------------------------------
// Shift taps

std::string Node_NrvShiftTaps::TypeTag() const
{
    return Tag::kNrvShiftTaps;
}

void Node_NrvShiftTaps::CreatePorts(const ParamSource& source)
{
    Ask(source, "number_of_taps", taps_);
    Ask(source, "tap_distance", distance_);
    AskWidth(source, "width", width_);
    shiftin_ = AddPort(NewInputPort("shiftin", width_, kUnconnectedUndefined));
    clken_ = AddPort(NewInputPort("clken", 1, kUnconnectedOnes));
    shiftout_ = AddPort(NewOutputPort("shiftout", width_));
    aclr_ = AddPort(NewInputPort("aclr", 1, kUnconnectedZero));
    // Computed in 64 bits so that a large tap count does not overflow before the check below. A
    // count under 1 is taken as 1 to give the port a width: 0 taps of 8 bits make 8.
    int64_t tapBits = int64_t(width_) * (taps_ > 0 ? taps_ : 1);
    tapsOut_ = AddPort(NewOutputPort("taps", CheckedWidth(tapBits)));
    MakeZero(latched_, width_);
    int64_t length = int64_t(taps_) * distance_;
    // The ports exist already, so a refused node still has all of them. Its ring_ stays empty,
    // which makes ClockUpdate do nothing.
    if (taps_ < 1 || distance_ < 1 || tapBits > kMaxPortWidth ||
        length * (width_ > 0 ? width_ : 1) > kMaxNodeStateBits) {
        postMessage(MessageSeverity::Error, "Shift taps '" + GetName() + "' with " + intToString(taps_) + " taps " +
                                                intToString(distance_) +
                                                " apart cannot be simulated; its outputs stay 0.");
        return;
    }
    // One entry for each clock of delay: 4 taps 3 apart need 12.
    ring_.assign(static_cast<size_t>(length), VLIB_UINTEGER(0u, width_));
}

// Only samples; the outputs move in ClockUpdate, hence the fixed false.
bool Node_NrvShiftTaps::Evaluate()
{
    latchedEnable_ = clken_->GetIntValue() != 0;
    latched_ = shiftin_->GetValue();
    return false;
}

bool Node_NrvShiftTaps::ClockUpdate()
{
    if (!latchedEnable_ || ring_.empty())
        return false;
    size_t length = ring_.size();
    // index_ names the oldest entry, which the new one replaces. After the step it names the
    // oldest again, and that is the one shiftout shows.
    ring_[index_] = latched_;
    index_ = (index_ + 1) % length;
    VLIB_UINTEGER t(0u, tapsOut_->GetWidth());
    for (int k = 0; k < taps_; ++k) {
        // Tap 0 sits in the low bits and is the most recent; the last tap equals shiftout. With 2
        // taps 3 apart and index_ now 1, the newest entry is 0. Tap 0 reads (1 * 3 + 1) % 6 = 4,
        // the third newest, and tap 1 reads entry 1, the oldest of the six.
        size_t at = (size_t(taps_ - k - 1) * size_t(distance_) + index_) % length;
        t |= ring_[at] << (k * width_);
    }
    bool changed = shiftout_->SetValue(ring_[index_]);
    // SetValue stands left of the || so that taps is written even when shiftout has changed
    // already.
    return tapsOut_->SetValue(t) || changed;
}

std::optional<std::string> Node_NrvShiftTaps::TraceText()
{
    std::string in = shiftin_->GetValue().to_hex_string();
    return formatText("in %s  -->  out %d   taps %s", in.c_str(), static_cast<int32_t>(shiftout_->GetIntValue()),
                      tapsOut_->GetValue().to_hex_string());
}

}  // namespace Sim
