/*
 * Implements the nodes that bring values into the graph, take them out and rearrange their bits:
 * design inputs and outputs, constants, a bit-slice adapter and a right shift. A caller stores a
 * value in an input, a settle copies it to the input's port, and an output keeps its own copy of
 * what arrives for the caller to read. The adapter and the shifter can also run as compiled steps;
 * when their Compile returns false, the scheduler calls Evaluate instead. Both forms share their
 * bit arithmetic so that they agree.
 */
#include "cyclar/sim_structural.h"

#include "cyclar/messages.h"
#include "cyclar/node_tags.h"
#include "cyclar/sim_manager.h"
#include "cyclar/text_utils.h"
#include "sim_program.h"

namespace Sim {

namespace {

// With an empty source nothing is filled in, and the result is whatever the freshly built
// parameter value holds.
int askWidth(const ParamSource& source)
{
    QZC::ParamValue v(32);
    if (source)
        source(nullptr, v);
    return v.int_value;
}

// The decimal part is only the low 32 bits read as signed, so 0xFFFFFFFF shows as -1; the hex part
// is made from the whole value.
std::string decimalAndHex(const char* label, const VLIB_UINTEGER& v)
{
    return formatText("%s%d (0x%s)", label, static_cast<int32_t>(v.low_word()), v.to_hex_string());
}

}  // namespace

// ---------------------------------------------------------------------------
// Design inputs

bool Node_Perimeter_In::IsSettled()
{
    // Differs from the port only between a SetValue and the next evaluation. Scheduler::Settle
    // tests this for the design inputs and marks the unsettled ones pending, which is how a new
    // value enters the graph.
    return value_ == port_->GetValue();
}

std::string Node_Perimeter_In::TypeTag() const
{
    return Tag::kPerimeterIn;
}

void Node_Perimeter_In::CreatePorts(const ParamSource& source)
{
    int width = CheckedWidth(askWidth(source));
    port_ = AddPort(NewOutputPort("(perimeter io)", width));
    MakeZero(value_, width);
    // The input drives an undefined value until the caller first sets one.
    value_.set_undefined();
}

bool Node_Perimeter_In::Evaluate()
{
    port_->SetValue(value_);
    // Reports a change without comparing, so the readers are marked even when the port already
    // held this value.
    return true;
}

std::optional<std::string> Node_Perimeter_In::TraceText()
{
    return decimalAndHex("DESIGN INPUT:  ", value_);
}

// Only stores the value; the port and its readers do not see it until the node is evaluated.
void Node_Perimeter_In::SetValue(VLIB_UINTEGER value)
{
    value_ = value;
}

// Splits the 64 bits into two 32-bit words, low word first. A negative number fills the high word
// too: -1 gives 0xFFFFFFFF in both, and 4294967301 gives 5 in word 0 and 1 in word 1.
void Node_Perimeter_In::SetIntValue(int64_t x)
{
    uint64_t bits = static_cast<uint64_t>(x);
    VLIB_UINTEGER wide(static_cast<uint32_t>(bits), 64);
    wide.set_word(1, static_cast<uint32_t>(bits >> 32));
    value_ = wide;
}

// ---------------------------------------------------------------------------
// The constant node

Node_Constant_Sngl::Node_Constant_Sngl(Manager* owner)
{
    // The port named (one) has all 32 bits set; it is not the number 1. Node_Adapter::AddSlice
    // recognises constants by the names (zero) and (one), so the names must stay the same in both
    // places.
    SetOwningManager(owner);
    VLIB_UINTEGER zero(0u, 32), ones(~0u, 32), unused(0u, 32);
    unused.set_undefined();
    zero_ = static_cast<Port_Constant*>(AddPort(new Port_Constant(this, "(zero)", zero, true, false)));
    one_ = static_cast<Port_Constant*>(AddPort(new Port_Constant(this, "(one)", ones, true, true)));
    unused_ = static_cast<Port_Constant*>(AddPort(new Port_Constant(this, "(unused)", unused, false, false)));
}

// The instance is built on the first call and shared by every later one.
Node_Constant_Sngl& Node_Constant_Sngl::Detached()
{
    static Node_Constant_Sngl* detached = new Node_Constant_Sngl();  // never destroyed: ports may outlive statics
    return *detached;
}

// The node's own ports win over a design port of the same name.
Port_Base* Node_Constant_Sngl::FindPort(const std::string& name)
{
    if (Port_Base* port = LookupPort(name))
        return port;
    // A design port: the perimeter node of that name.
    if (manager_) {
        // Once a node of that name is found, its answer is final, and the base class lookup below
        // is not tried.
        if (Node_Base* node = manager_->FindNode(name))
            return node->FindPort("(perimeter io)");
    }
    return Node_Base::FindPort(name);
}

// ---------------------------------------------------------------------------
// Design outputs

std::string Node_Perimeter_Out::TypeTag() const
{
    return Tag::kPerimeterOut;
}

void Node_Perimeter_Out::CreatePorts(const ParamSource& source)
{
    int width = CheckedWidth(askWidth(source));
    port_ = AddPort(NewInputPort("(perimeter io)", width, kUnconnectedUndefined));
    value_.resize(width);
    value_.set_undefined();
    reportCount_ = runStart_ = runEnd_ = 0;
    inUndefinedRun_ = false;
}

bool Node_Perimeter_Out::Evaluate()
{
    value_ = port_->GetValue();
    // Reports no change, so evaluating an output marks no readers.
    return false;
}

std::optional<std::string> Node_Perimeter_Out::TraceText()
{
    return decimalAndHex("DESIGN OUTPUT: ", value_);
}

// Reading is what drives the undefined-value reports. Report is also called for a defined value
// while a run is open, because that read is what closes the run.
VLIB_UINTEGER Node_Perimeter_Out::GetValue()
{
    if (value_.is_undefined() || inUndefinedRun_)
        Report();
    return value_;
}

int64_t Node_Perimeter_Out::GetIntValue()
{
    if (value_.is_undefined()) {
        Report();
        // An undefined output reads as 0 here, so the caller can tell it from a real zero only by
        // the report.
        return 0;
    }
    if (inUndefinedRun_)
        Report();
    return static_cast<int64_t>((uint64_t(value_.get_word(1)) << 32) | value_.get_word(0));
}

// Tracks runs of undefined reads. If reads in cycles 3 to 5 are undefined and the one in cycle 6
// is defined, cycle 3 posts a warning at once and cycle 6 posts the range 3 to 5. A run of a
// single cycle posts no range, since its end is not greater than its start. Further undefined
// reads inside a run post nothing.
void Node_Perimeter_Out::Report()
{
    constexpr int kMaxReports = 100;
    if (reportCount_ >= kMaxReports)
        return;
    // The cycle in progress is one past the completed ones. Without a scheduler it is -1, which
    // opens and closes runs without posting messages.
    int cycle = manager_ && manager_->HasScheduler() ? manager_->CompletedCycles() + 1 : -1;
    const std::string prefix = "Output value on port " + GetName() + " is undefined";
    if (value_.is_undefined() && !inUndefinedRun_) {
        runStart_ = cycle;
        if (runStart_ >= 0) {
            postMessage(MessageSeverity::Warning, prefix + " at cycle:" + intToString(runStart_));
            ++reportCount_;
        }
        inUndefinedRun_ = true;
    } else if (!value_.is_undefined() && inUndefinedRun_) {
        runEnd_ = cycle - 1;
        if (runStart_ >= 0 && runEnd_ >= 0 && runEnd_ > runStart_) {
            postMessage(MessageSeverity::Warning,
                        prefix + " from cycle " + intToString(runStart_) + " to cycle " + intToString(runEnd_));
            ++reportCount_;
        }
        inUndefinedRun_ = false;
        runStart_ = runEnd_ = 0;
    }
    // Posted once: this is reached only by the call that brings the count to the limit, and later
    // calls return at the top.
    if (reportCount_ == kMaxReports)
        postMessage(MessageSeverity::Warning, "No further undefined values will be reported for port " + GetName());
}

// ---------------------------------------------------------------------------
// Width adapter

std::string Node_Adapter::TypeTag() const
{
    return Tag::kAdapter;
}

// Must come before AddSlice. The count is a capacity hint, and 0 means not sized; the slices
// really kept are counted by slices_.size().
void Node_Adapter::SetSize(int sliceCount, int outputWidth)
{
    ConfigurationChanged();
    sliceCount_ = sliceCount;
    slices_.clear();
    inputs_.clear();
    slices_.reserve(sliceCount > 0 ? sliceCount : 0);
    outputWidth_ = outputWidth;
    out_ = AddPort(NewOutputPort("out", outputWidth));
    // Holds while the output fits one word and the slices are all fast; AddSlice clears it at the
    // first one that is not.
    narrow_ = outputWidth <= 32;
}

void Node_Adapter::AddSlice(int sourceLowBit, int destLowBit, int width, Port_Base* source, bool inverted)
{
    // The output starts from zero and slices are ORed in, so a slice that can only deliver zeros
    // needs no port.
    bool onlyZeros =
        source && ((source->GetName() == "(zero)" && !inverted) || (source->GetName() == "(one)" && inverted));
    if (sliceCount_ == 0) {
        postMessage(MessageSeverity::InternalError,
                    "Attempted to define a Node_Adapter input before sizing. Action could not complete.");
        return;
    }
    if (onlyZeros || !source)
        return;
    // Fast slices end below bit 31 on both sides: low bit 23 with width 8 qualifies, 24 with width
    // 8 does not. The sums are 64-bit so that large arguments cannot overflow.
    Slice slice{sourceLowBit, destLowBit, width,
                int64_t(sourceLowBit) + width < 32 && int64_t(destLowBit) + width < 32};
    int n = static_cast<int>(slices_.size());
    // The port reaches from bit 0 to the slice's top bit, so low bit 4 and width 3 make it 7 wide.
    // Numbering follows the kept slices, so skipped ones leave no gap.
    Port_Base* created = AddPort(
        NewInputPort(formatText("in %03d", n), CheckedWidth(int64_t(sourceLowBit) + width), kUnconnectedUndefined));
    auto* input = dynamic_cast<Port_In*>(created);
    if (!input) {
        postMessage(MessageSeverity::InternalError, "Dynamic cast or memory allocation failed in Node_Adapter");
        return;
    }
    if (!slice.fast)
        narrow_ = false;
    // slices_ and inputs_ are parallel arrays; nothing may return between these two pushes.
    slices_.push_back(slice);
    inputs_.push_back(input);
    input->SetSource(source);
    if (inverted)
        input->SetInvertMask(nullptr);
}

namespace {

// A fast slice's bits of its input's word, in place.
inline uint32_t fastBits(uint32_t word, int sourceLowBit, int width, int destLowBit)
{
    // With word 0xABCD, source bit 4, width 8 and destination bit 16, the steps give 0xABC, 0xBC
    // and 0xBC0000. The fast test keeps both shift counts below 32, as a 32-bit shift requires.
    return ((word >> sourceLowBit) & narrowMask(width)) << destLowBit;
}

// A compiled narrow adapter: the output and, after the frame, its slices.
struct NarrowAdapter {
    OutRef out;
    // The only record of how many slices follow the frame.
    uint32_t count;
};
struct FastSlice {
    IntIn in;
    int32_t sourceLowBit, width, destLowBit;
};

bool narrowAdapter(FrameIo& io, const NarrowAdapter& f)
{
    const FastSlice* slices = Tail<FastSlice>(f);
    uint32_t bits = 0;
    for (uint32_t i = 0; i < f.count; ++i)
        bits |= fastBits(io.Int(slices[i].in), slices[i].sourceLowBit, slices[i].width, slices[i].destLowBit);
    return io.SetInt(f.out, bits);
}

}  // namespace

// Emits only after every port was accepted, so a refusal has written no step. With no slices kept,
// the step sets the output to zero.
bool Node_Adapter::Compile(ProgramBuilder& program)
{
    if (sliceCount_ == 0 || !narrow_)
        return false;
    NarrowAdapter f{};
    f.count = static_cast<uint32_t>(slices_.size());
    std::vector<FastSlice> slices(slices_.size());
    for (size_t i = 0; i < slices_.size(); ++i) {
        slices[i] = FastSlice{{}, slices_[i].sourceLowBit, slices_[i].width, slices_[i].destLowBit};
        if (!program.In(inputs_[i], slices[i].in))
            return false;
    }
    if (!program.Out(out_, f.out))
        return false;
    program.Emit<narrowAdapter>(f, slices);
    return true;
}

bool Node_Adapter::Evaluate()
{
    if (sliceCount_ == 0) {
        postMessage(MessageSeverity::InternalError, "Attempted to use Node_Adapter before size and inputs set.");
        return false;
    }
    auto bitsOf = [this](size_t i) {
        const Slice& s = slices_[i];
        return fastBits(inputs_[i]->GetIntValue(), s.sourceLowBit, s.width, s.destLowBit);
    };
    // The same arithmetic as the compiled step, on one word without building wide values.
    if (narrow_) {
        uint32_t bits = 0;
        for (size_t i = 0; i < slices_.size(); ++i)
            bits |= bitsOf(i);
        return out_->SetIntValue(bits);
    }
    VLIB_UINTEGER acc(0u, outputWidth_);
    for (size_t i = 0; i < slices_.size(); ++i) {
        const Slice& s = slices_[i];
        if (s.fast) {
            acc |= VLIB_UINTEGER(bitsOf(i), 32);
            continue;
        }
        // Moves a slice by two shifts: source bit 40, width 8, destination 0 brings bits 40 to 47
        // down to 0 to 7. No mask is applied here; the upper end of the slice comes from the input
        // port's width.
        VLIB_UINTEGER part(0u, outputWidth_);
        part = inputs_[i]->GetValue() >> s.sourceLowBit;
        part <<= s.destLowBit;
        acc |= part;
    }
    return out_->SetValue(acc);
}

std::optional<std::string> Node_Adapter::TraceText()
{
    if (sliceCount_ == 0 || !out_)
        return std::nullopt;
    std::string text;
    for (size_t i = 0; i < slices_.size(); ++i) {
        const Slice& s = slices_[i];
        VLIB_UINTEGER part(0u, outputWidth_);
        part = inputs_[i]->GetValue() >> s.sourceLowBit;
        Port_Base* source = inputs_[i]->GetSource();
        // Bit ranges are destination bits, low end first: bit 8 with width 4 prints as [8:11].
        text += " [" + intToString(s.destLowBit) + ":" + intToString(s.destLowBit + s.width - 1) +
                "]=" + source->GetOwner()->GetName() + ":0x" + part.to_hex_string();
    }
    const VLIB_UINTEGER& out = out_->GetValue();
    text += formatText("  -->  %d(0x%s)", static_cast<int32_t>(out.low_word()), out.to_hex_string());
    return text;
}

// ---------------------------------------------------------------------------
// Downshifter

std::string Node_Downshifter::TypeTag() const
{
    return Tag::kDownshifter;
}

void Node_Downshifter::CreatePorts(const ParamSource& source)
{
    int width = askWidth(source);
    // Both ports get the same width, which lets Evaluate and Compile choose their form from the
    // output alone.
    from_ = AddPort(NewInputPort("from", width, kUnconnectedUndefined));
    to_ = AddPort(NewOutputPort("to", width));
}

void Node_Downshifter::SetShift(uint32_t shift)
{
    shift_ = shift;
    // A compiled step holds its own copy of the shift, so a new setting has to be announced.
    ConfigurationChanged();
}

namespace {

// Evaluate fills this with ports and Compile with cell references, so one shift function serves
// both.
template <class In, class Out>
struct ShiftFrame {
    In from;
    Out to;
    uint32_t shift;
};

// Ports below 32 bits: known words.
template <class Io, class F>
bool shiftNarrow(Io& io, const F& f)
{
    // Shifting a 32-bit word by 32 or more is undefined in C++, so such shifts yield 0 explicitly.
    return io.SetInt(f.to, f.shift < 32 ? io.Int(f.from) >> f.shift : 0u);
}

// Ports of 32 to 64 bits: unknown bits move with their bits, flags stay.
template <class Io, class F>
bool shiftWide(Io& io, const F& f)
{
    Word4 w = io.Word(f.from);
    if (f.shift >= 64)
        w.v = w.x = 0;
    else
        w.v >>= f.shift, w.x >>= f.shift;
    return io.SetWord(f.to, w);
}

}  // namespace

bool Node_Downshifter::Evaluate()
{
    int width = to_->GetWidth();
    if (width >= 1 && width <= 64) {
        PortIo io(*this);
        ShiftFrame<Port_Base*, Port_Base*> f{from_, to_, shift_};
        return width < 32 ? shiftNarrow(io, f) : shiftWide(io, f);
    }
    // Clamped while still unsigned; a shift such as 0xFFFFFFFF would otherwise turn negative as an
    // int.
    int shift = shift_ > static_cast<uint32_t>(kMaxPortWidth) ? kMaxPortWidth : static_cast<int>(shift_);
    return to_->SetValue(from_->GetValue() >> shift);
}

namespace {

// The step function is a template argument, so its frame type is checked against In at compile
// time.
template <class In, bool (*Fn)(FrameIo&, const ShiftFrame<In, OutRef>&)>
bool compileShift(ProgramBuilder& program, Port_Base* from, Port_Base* to, uint32_t shift)
{
    ShiftFrame<In, OutRef> f{};
    f.shift = shift;
    if (!program.In(from, f.from) || !program.Out(to, f.to))
        return false;
    program.Emit<Fn>(f);
    return true;
}

}  // namespace

bool Node_Downshifter::Compile(ProgramBuilder& program)
{
    if (to_->GetWidth() < 32)
        return compileShift<IntIn, shiftNarrow<FrameIo, ShiftFrame<IntIn, OutRef>>>(program, from_, to_, shift_);
    // Widths above 64 need no test here: ProgramBuilder::In refuses them for a WordIn, and the
    // node then runs through Evaluate.
    return compileShift<WordIn, shiftWide<FrameIo, ShiftFrame<WordIn, OutRef>>>(program, from_, to_, shift_);
}

std::optional<std::string> Node_Downshifter::TraceText()
{
    std::string from = from_->GetValue().to_hex_string();
    return from + " >> " + std::to_string(shift_) + "  -->  " + to_->GetValue().to_hex_string();
}

}  // namespace Sim
