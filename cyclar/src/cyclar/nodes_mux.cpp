/*
 * Models the selecting nodes: two-input and single-bit multiplexers, word multiplexers with and
 * without a pipeline, any-bit selectors and a decoder. The small nodes run one kernel on both
 * paths, through PortIo in Evaluate and as an emitted step in Compile, while the wider ones work
 * on VLIB_UINTEGER values. The pipelined multiplexer differs from plain input-to-output
 * evaluation: Evaluate latches the selected word and the enable, and ClockUpdate later moves the
 * word through a ring to the output, so Evaluate has to run before ClockUpdate for the inputs of
 * that edge.
 */
#include "cyclar/nodes_mux.h"

#include "cyclar/messages.h"
#include "cyclar/node_tags.h"
#include "cyclar/nodes_register.h"
#include "cyclar/text_utils.h"
#include "sim_program.h"

namespace Sim {

namespace {

int32_t asInt(Port_Base* port)
{
    return static_cast<int32_t>(port->GetIntValue());
}

// Two words and a select chosen between, or combined under a mask.
template <class In, class Out, class Select = In>
struct ChoiceFrame {
    In a, b;
    Select select;
    Out out;
    uint32_t mask;  // the result's bits
};
using ChoicePorts = ChoiceFrame<Port_Base*, Port_Base*>;
using ChoiceStep = ChoiceFrame<IntIn, OutRef>;

// Data read as they are into a narrow output.
using PlainChoice = ChoiceFrame<PlainIn, NarrowOut, IntIn>;

// ports.b may be null for kernels that use a alone; f.b then keeps its default, and BitOfWord and
// AnyBit do not read it. Any port that does not allow the reference type of Step ends the attempt
// before Emit, so the next type can be tried.
template <class Step, bool (*Fn)(FrameIo&, const Step&)>
bool emitChoice(ProgramBuilder& program, const ChoicePorts& ports)
{
    Step f{};
    f.mask = ports.mask;
    if (!program.In(ports.a, f.a) || (ports.b && !program.In(ports.b, f.b)) || !program.In(ports.select, f.select) ||
        !program.Out(ports.out, f.out))
        return false;
    program.Emit<Fn>(f);
    return true;
}

// The step of a kernel (a class with a static Run(io, frame)), on plain
// references when the ports allow them.
template <class Kernel>
bool compileChoice(ProgramBuilder& program, const ChoicePorts& ports)
{
    return emitChoice<PlainChoice, Kernel::template Run<FrameIo, PlainChoice>>(program, ports) ||
           emitChoice<ChoiceStep, Kernel::template Run<FrameIo, ChoiceStep>>(program, ports);
}

// The select is a single bit. The data inputs have the output's width, so
// what they read fits it.
struct MuxSimple {
    template <class Io, class F>
    static bool Run(Io& io, const F& f)
    {
        // Select 0 takes a, anything else takes b. The mask is not read, which is why the node
        // passes ~0u.
        return io.SetFit(f.out, io.Zero(f.select) ? io.Int(f.a) : io.Int(f.b));
    }
};

// One select bit per data bit.
struct MuxSmall {
    template <class Io, class F>
    static bool Run(Io& io, const F& f)
    {
        uint32_t s = io.Int(f.select);
        // For a = 1100, b = 1010 and select 0110, the a side leaves 1000, the b side 0010, and the
        // result is 1010. The final mask keeps the value within the output, as SetFit expects.
        return io.SetFit(f.out, ((~s & io.Int(f.a)) | (io.Int(f.b) & s)) & f.mask);
    }
};

// Bit `select` of a.
struct BitOfWord {
    template <class Io, class F>
    static bool Run(Io& io, const F& f)
    {
        uint32_t k = io.Int(f.select);
        // The test on k comes first because shifting a 32-bit word by 32 or more is undefined in
        // C++. A k between the data width and 31 reads 0, as no bit is set above the width.
        return io.SetInt(f.out, k < 32 ? (io.Int(f.a) >> k) & 1u : 0u);
    }
};

// Any bit of a set under the mask in select.
struct AnyBit {
    template <class Io, class F>
    static bool Run(Io& io, const F& f)
    {
        // The select field holds a mask here, not an index: data 0110 under mask 0011 gives 1,
        // under 1001 gives 0.
        return io.SetInt(f.out, (io.Int(f.a) & io.Int(f.select)) != 0 ? 1u : 0u);
    }
};

// The bits a value of the port's width keeps of a 32-bit word (a width below
// 1 counts as 1).
uint32_t wordBits(const Port_Base* port)
{
    int w = port->GetWidth();
    return w >= 32 ? ~0u : narrowMask(w < 1 ? 1 : w);
}

std::string hexOf(Port_Base* port)
{
    return port->GetValue().to_hex_string();
}

}  // namespace

// ---------------------------------------------------------------------------
// Two-input multiplexers

std::string Node_MuxSimple::TypeTag() const
{
    return Tag::kMuxSimple;
}
std::string Node_MuxSmall::TypeTag() const
{
    return Tag::kMuxSmall;
}
std::string Node_Mux2to1::TypeTag() const
{
    return Tag::kMux2to1;
}
std::string Node_BusMux2::TypeTag() const
{
    return Tag::kBusMux2;
}

void Node_MuxSimple::CreatePorts(const ParamSource& source)
{
    int w = 1;
    AskWidth(source, "width", w);
    AskWidth(source, "data_width", w);
    dataa_ = AddPort(NewInputPort("dataa", w, kUnconnectedUndefined));
    datab_ = AddPort(NewInputPort("datab", w, kUnconnectedUndefined));
    dataout_ = AddPort(NewOutputPort("dataout", w));
    select_ = AddPort(NewInputPort("outputselect", 1, kUnconnectedUndefined));
}

bool Node_MuxSimple::Evaluate()
{
    PortIo io(*this);
    return MuxSimple::Run(io, ChoicePorts{dataa_, datab_, select_, dataout_, ~0u});
}

bool Node_MuxSimple::Compile(ProgramBuilder& program)
{
    return compileChoice<MuxSimple>(program, ChoicePorts{dataa_, datab_, select_, dataout_, ~0u});
}

std::optional<std::string> Node_MuxSimple::TraceText()
{
    return formatText("(%d, %d)  sel %c  -->  %d", asInt(dataa_), asInt(datab_), select_->GetIntValue() ? 'B' : 'A',
                      asInt(dataout_));
}

// The select port is as wide as the data, since every data bit has a select bit of its own.
void Node_BitMux::CreatePorts(const ParamSource& source)
{
    int w = 1;
    AskWidth(source, "width", w);
    AskWidth(source, "array_width", w);
    dataa_ = AddPort(NewInputPort("dataa", w, kUnconnectedUndefined));
    datab_ = AddPort(NewInputPort("datab", w, kUnconnectedUndefined));
    select_ = AddPort(NewInputPort("outputselect", w, kUnconnectedUndefined));
    dataout_ = AddPort(NewOutputPort("dataout", w));
}

bool Node_MuxSmall::Evaluate()
{
    PortIo io(*this);
    return MuxSmall::Run(io, ChoicePorts{dataa_, datab_, select_, dataout_, wordBits(dataout_)});
}

bool Node_MuxSmall::Compile(ProgramBuilder& program)
{
    return compileChoice<MuxSmall>(program, ChoicePorts{dataa_, datab_, select_, dataout_, wordBits(dataout_)});
}

std::optional<std::string> Node_MuxSmall::TraceText()
{
    return formatText("(%d, %d)  sel %d  -->  %d", asInt(dataa_), asInt(datab_), asInt(select_), asInt(dataout_));
}

bool Node_Mux2to1::Evaluate()
{
    // Word by word, each data bit chosen by the select bit of its position;
    // unknown input bits count with their value bits, so the result is known.
    int n = dataout_->GetWidth();
    VLIB_UINTEGER s(select_->GetValue()), a(dataa_->GetValue()), b(datab_->GetValue());
    VLIB_UINTEGER r(0u, n);
    for (int i = 0; i < r.word_count(); ++i) {
        uint32_t sel = s.get_word(i);
        r.set_word(i, (~sel & a.get_word(i)) | (sel & b.get_word(i)));
    }
    VLIB_UINTEGER fitted(0u, n);
    fitted = r;  // clears bits beyond the width
    return dataout_->SetValue(fitted);
}

std::optional<std::string> Node_Mux2to1::TraceText()
{
    return "(" + hexOf(dataa_) + ", " + hexOf(datab_) + ")  sel " + hexOf(select_) + "  -->  " + hexOf(dataout_);
}

void Node_BusMux2::CreatePorts(const ParamSource& source)
{
    int w = 6;
    AskWidth(source, "width", w);
    // The three widths start out as the common one and may then differ; whichever input is chosen
    // is fitted by the output port.
    int a = w, b = w, o = w;
    AskWidth(source, "width_a", a);
    AskWidth(source, "width_b", b);
    AskWidth(source, "width_o", o);
    dataa_ = AddPort(NewInputPort("dataa", a, kUnconnectedUndefined));
    datab_ = AddPort(NewInputPort("datab", b, kUnconnectedUndefined));
    select_ = AddPort(NewInputPort("select", 1, kUnconnectedUndefined));
    dataout_ = AddPort(NewOutputPort("dataout", o));
}

bool Node_BusMux2::Evaluate()
{
    return dataout_->SetValue(select_->IsZero() ? dataa_->GetValue() : datab_->GetValue());
}

std::optional<std::string> Node_BusMux2::TraceText()
{
    return "(" + hexOf(dataa_) + ", " + hexOf(datab_) + ")  sel " + intToString(asInt(select_)) + "  -->  " +
           hexOf(dataout_);
}

// ---------------------------------------------------------------------------
// Single-bit selectors

std::string Node_Mux::TypeTag() const
{
    return Tag::kMux;
}
std::string Node_Mux_Sm::TypeTag() const
{
    return Tag::kMuxSm;
}

void Node_Mux::CreatePorts(const ParamSource& source)
{
    int w = 6;
    AskWidth(source, "width", w);
    // width serves as the default for both ports, and dataWidth_ has to be final before CheckLimit
    // looks at it.
    dataWidth_ = w;
    int selectWidth = w;
    AskWidth(source, "width_data", dataWidth_);
    AskWidth(source, "width_select", selectWidth);
    CheckLimit();
    datain_ = AddPort(NewInputPort("datain", dataWidth_, kUnconnectedUndefined));
    select_ = AddPort(NewInputPort("select", selectWidth, kUnconnectedUndefined));
    dataout_ = AddPort(NewOutputPort("dataout", 1));
}

bool Node_Mux::Evaluate()
{
    uint32_t k = select_->GetIntValue();
    const VLIB_UINTEGER& in = datain_->GetValue();
    if (k >= static_cast<uint32_t>(in.width())) {
        // No such data bit: the output is unknown, which a 1-bit port shows
        // as 0; said once per node.
        if (!reported_) {
            postMessage(MessageSeverity::Error, "Select value " + std::to_string(k) + " of multiplexer '" + GetName() +
                                                    "' is beyond its " + intToString(in.width()) +
                                                    " data bits; its output is unknown.");
            reported_ = true;
        }
        VLIB_UINTEGER x(0u, 32);
        x.set_undefined();
        return dataout_->SetValue(x);
    }
    return dataout_->SetValue(VLIB_UINTEGER(in.bit(static_cast<int>(k)), 32));
}

std::optional<std::string> Node_Mux::TraceText()
{
    return "data " + hexOf(datain_) + "   sel " + intToString(asInt(select_)) + "  -->  " +
           intToString(asInt(dataout_));
}

void Node_Mux_Sm::CheckLimit()
{
    if (dataWidth_ > 32)
        postMessage(MessageSeverity::InternalError, "Small Node_Mux configured above bitwidth limit");
}

// An index past the data gives 0 here without a message, unlike in Node_Mux. The second data port
// is null because BitOfWord reads only a and select.
bool Node_Mux_Sm::Evaluate()
{
    PortIo io(*this);
    return BitOfWord::Run(io, ChoicePorts{datain_, nullptr, select_, dataout_, ~0u});
}

bool Node_Mux_Sm::Compile(ProgramBuilder& program)
{
    return compileChoice<BitOfWord>(program, ChoicePorts{datain_, nullptr, select_, dataout_, ~0u});
}

// ---------------------------------------------------------------------------
// Word multiplexers

std::string Node_MuxConc::TypeTag() const
{
    return Tag::kMuxConc;
}
std::string Node_MuxPiped::TypeTag() const
{
    return Tag::kMuxPiped;
}

void Node_WordMux::CreatePorts(const ParamSource& source)
{
    AskWidth(source, "lpm_width", width_);
    Ask(source, "lpm_size", size_);
    AskWidth(source, "lpm_widths", selectWidth_);
    Ask(source, "lpm_pipeline", pipeline_);
    // One port carries all words side by side, so 4 words of 8 bits need 32 bits. The product is
    // formed in 64 bits so that large parameters cannot overflow an int before CheckedWidth sees
    // it, and a negative size counts as no words.
    data_ =
        AddPort(NewInputPort("data", CheckedWidth(int64_t(width_) * (size_ > 0 ? size_ : 0)), kUnconnectedUndefined));
    sel_ = AddPort(NewInputPort("sel", selectWidth_, kUnconnectedUndefined));
    // The derived node adds its result and control ports here, so this has to follow the reading
    // of width_.
    MakeControlPorts();
}

VLIB_UINTEGER Node_WordMux::Select()
{
    // Shifts the chosen word down to bit 0 and cuts the rest off: with 8-bit words, data DDCCBBAA
    // and k of 2, the shift by 16 leaves DDCC and the resize leaves CC.
    VLIB_UINTEGER r(data_->GetValue());
    // The select is taken unsigned: any value past the last word, a select
    // with its top bit set included, gives an unknown word.
    uint32_t k = sel_->GetIntValue();
    // The offset is computed in 64 bits and capped at kMaxPortWidth before it is narrowed to the
    // int that the shift takes; k is known to be below size_ here.
    if (size_ > 0 && k < static_cast<uint32_t>(size_))
        r >>= static_cast<int>(int64_t(k) * width_ > kMaxPortWidth ? kMaxPortWidth : int64_t(k) * width_);
    else
        r.set_undefined();
    r.resize(width_);
    return r;
}

void Node_MuxConc::MakeControlPorts()
{
    result_ = AddPort(NewOutputPort("result", width_));
    aclr_ = AddPort(NewInputPort("aclr", 1, kUnconnectedUndefined));
    clken_ = AddPort(NewInputPort("clken", 1, kUnconnectedUndefined));
}

void Node_MuxConc::CreatePorts(const ParamSource& source)
{
    Node_WordMux::CreatePorts(source);
    if (pipeline_ > 0)
        postMessage(MessageSeverity::FatalError, "Concurrent lpm_mux model given invalid pipeline depth");
}

bool Node_MuxConc::Evaluate()
{
    return result_->SetValue(Select());
}

// Unconnected inputs get values that let the pipeline run: no clear, and the clock enable on.
void Node_MuxPiped::MakeControlPorts()
{
    aclr_ = AddPort(NewInputPort("aclr", 1, kUnconnectedZero));
    clken_ = AddPort(NewInputPort("clken", 1, kUnconnectedOnes));
    result_ = AddPort(NewOutputPort("result", width_));
}

void Node_MuxPiped::CreatePorts(const ParamSource& source)
{
    Node_WordMux::CreatePorts(source);
    MakeZero(latched_, width_);
    if (pipeline_ <= 0) {
        postMessage(MessageSeverity::FatalError, "Pipelined lpm_mux model given invalid pipeline depth");
        return;
    }
    // The state is one word per stage, so 100 stages of 8 bits count as 800 bits; the 64-bit
    // product avoids overflow. Returning here leaves ring_ empty, which ClockUpdate checks for.
    if (int64_t(pipeline_) * (width_ > 0 ? width_ : 1) > kMaxNodeStateBits) {
        postMessage(MessageSeverity::Error, "Pipelined multiplexer '" + GetName() + "' with " + intToString(pipeline_) +
                                                " stages cannot be simulated.");
        return;
    }
    ring_.assign(static_cast<size_t>(pipeline_), VLIB_UINTEGER(0u, width_));
}

bool Node_MuxPiped::Evaluate()
{
    latchedEnable_ = clken_->GetIntValue() != 0;
    // The clear acts at once, without a clock edge. index_ can stay where it is, because every
    // slot holds the same zero, and the zero in latched_ keeps a following ClockUpdate from
    // bringing in old data.
    if (aclr_->GetIntValue()) {
        for (VLIB_UINTEGER& v : ring_)
            v = 0u;
        latched_ = 0u;
        return result_->SetValue(latched_);
    }
    // Only stored for the clock edge; result does not change here, hence the false.
    latched_ = Select();
    return false;
}

bool Node_MuxPiped::ClockUpdate()
{
    if (ring_.empty())
        return false;  // built without a pipeline: nothing to move
    if (latchedEnable_) {
        // The slot written is the oldest one, and after the step index_ points at the oldest
        // remaining. With 3 stages, a word written to slot 0 on the first enabled edge is put out
        // on the third, when index_ returns to 0; with 1 stage it appears on the same edge.
        ring_[index_] = latched_;
        index_ = (index_ + 1) % ring_.size();
    }
    return result_->SetValue(ring_[index_]);
}

// ---------------------------------------------------------------------------
// Any-bit selectors

std::string Node_Selector::TypeTag() const
{
    return Tag::kSelector;
}
std::string Node_Selector_Sm::TypeTag() const
{
    return Tag::kSelectorSm;
}

void Node_Selector::CreatePorts(const ParamSource& source)
{
    // width_sel sets the mask and is also the default of the data width, so giving it alone makes
    // both ports equal.
    int maskWidth = 6;
    AskWidth(source, "width_sel", maskWidth);
    dataWidth_ = maskWidth;
    AskWidth(source, "width_data", dataWidth_);
    CheckLimit();
    data_ = AddPort(NewInputPort("data", dataWidth_, kUnconnectedUndefined));
    mask_ = AddPort(NewInputPort("mask", maskWidth, kUnconnectedUndefined));
    out_ = AddPort(NewOutputPort("out", 1));
}

bool Node_Selector::Evaluate()
{
    VLIB_UINTEGER r = data_->GetValue() & mask_->GetValue();
    return out_->SetValue(VLIB_UINTEGER(r.is_zero() ? 0u : 1u, 32));
}

std::optional<std::string> Node_Selector::TraceText()
{
    return "data " + hexOf(data_) + "  sel " + hexOf(mask_) + "  -->  " + hexOf(out_);
}

void Node_Selector_Sm::CheckLimit()
{
    if (dataWidth_ > 32)
        postMessage(MessageSeverity::InternalError, "Small Selector configured beyond bitwidth limits");
}

bool Node_Selector_Sm::Evaluate()
{
    PortIo io(*this);
    return AnyBit::Run(io, ChoicePorts{data_, nullptr, mask_, out_, ~0u});
}

bool Node_Selector_Sm::Compile(ProgramBuilder& program)
{
    return compileChoice<AnyBit>(program, ChoicePorts{data_, nullptr, mask_, out_, ~0u});
}

// ---------------------------------------------------------------------------
// Decoder

std::string Node_Decoder::TypeTag() const
{
    return Tag::kDecoder;
}

void Node_Decoder::CreatePorts(const ParamSource& source)
{
    int in = 1;
    outWidth_ = 2;
    QZC::ParamValue common;
    // The common width is read by hand because it feeds two values with different defaults, 1 and
    // 2, which must both stay when it is absent. width_i and width_o can still change each of them
    // afterwards.
    if (source && source("width", common))
        in = outWidth_ = ClampWidth(common.int_value);
    AskWidth(source, "width_i", in);
    AskWidth(source, "width_o", outWidth_);
    datain_ = AddPort(NewInputPort("datain", in, kUnconnectedUndefined));
    dataout_ = AddPort(NewOutputPort("dataout", outWidth_));
}

bool Node_Decoder::Evaluate()
{
    uint32_t n = datain_->GetIntValue();
    VLIB_UINTEGER r(0u, outWidth_);
    // One-hot output: 2 at width 4 gives 0100. A number beyond the output, such as 5, sets no bit
    // and leaves the output all zeros.
    if (n < static_cast<uint32_t>(r.width()))
        r.set_bit(static_cast<int>(n), 1u);
    return dataout_->SetValue(r);
}

std::optional<std::string> Node_Decoder::TraceText()
{
    return "data " + hexOf(datain_) + "  -->  " + hexOf(dataout_);
}

}  // namespace Sim
