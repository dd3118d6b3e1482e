/*
 * Models logic and arithmetic nodes: reductions, buffers, adders, subtractors, multipliers,
 * dividers and absolute value. CreatePorts asks the parameters for widths and adds the ports;
 * Evaluate then reads the inputs, writes the outputs and returns whether an output changed. Nodes
 * that also have Compile share a kernel between both paths: Evaluate runs it on the ports through
 * PortIo, and Compile emits it as a program step on references obtained from the ProgramBuilder,
 * so a change to such a kernel changes both. Wider values take the VLIB_UINTEGER arithmetic
 * instead.
 */
#include "cyclar/nodes_logic.h"

#include "cyclar/messages.h"
#include "cyclar/node_tags.h"
#include "cyclar/text_utils.h"
#include "sim_program.h"

namespace Sim {

namespace {

// The trace texts print with %d, so a value with bit 31 set shows as negative: 0xFFFFFFFF prints
// as -1.
int32_t asInt(Port_Base* port)
{
    return static_cast<int32_t>(port->GetIntValue());
}

// The small reductions: one input word, one result bit.
template <class In, class Out>
struct ReductionFrame {
    In datain;
    Out dataout;
    uint32_t mask;  // the input's bits
};
using ReductionPorts = ReductionFrame<Port_Base*, Port_Base*>;

template <class Io, class F>
bool orSmall(Io& io, const F& f)
{
    return io.SetInt(f.dataout, io.Int(f.datain) != 0 ? 1u : 0u);
}

template <class Io, class F>
bool andSmall(Io& io, const F& f)
{
    // The input is all ones exactly when it equals the mask, so a 4-bit input gives 1 for 0xF and
    // 0 for 0xE.
    return io.SetInt(f.dataout, io.Int(f.datain) == f.mask ? 1u : 0u);
}

template <class Io, class F>
bool xorSmall(Io& io, const F& f)
{
    uint32_t v = io.Int(f.datain) & f.mask;
    // Each fold XORs the upper half of the remaining bits into the lower half, so bit 0 ends up as
    // the parity of the word. For 1011 the last two folds give 1001 and then 1101, whose bit 0 is
    // 1 for three ones.
    v ^= v >> 16;
    v ^= v >> 8;
    v ^= v >> 4;
    v ^= v >> 2;
    v ^= v >> 1;
    return io.SetInt(f.dataout, v & 1u);
}

using ReductionStep = ReductionFrame<IntIn, OutRef>;

// Fn is a template argument, so the emitted step is bound to its kernel at compile time. A port
// that cannot be turned into a reference makes this return false before Emit, so no half-filled
// frame becomes a step.
template <bool (*Fn)(FrameIo&, const ReductionStep&)>
bool compileReduction(ProgramBuilder& program, const ReductionPorts& ports)
{
    ReductionStep f{};
    f.mask = ports.mask;
    if (!program.In(ports.datain, f.datain) || !program.Out(ports.dataout, f.dataout))
        return false;
    program.Emit<Fn>(f);
    return true;
}

// The low W bits of a word, all 32 from W = 32 on, none for W of 0.
uint32_t smallMask(int width)
{
    return width >= 32 ? ~0u : width <= 0 ? 0u : narrowMask(width);
}

// Number of set bits among the value bits 0 .. width-1.
int64_t countOnes(const VLIB_UINTEGER& v, int width)
{
    int64_t n = 0;
    // Only words that hold bits below width are visited. For width 40 that is word 0 in full and
    // word 1 cut to its low 8 bits.
    for (int i = 0, words = v.word_count(); i < words && i * 32 < width; ++i) {
        uint32_t w = v.get_word(i);
        if (width - i * 32 < 32)
            w &= narrowMask(width - i * 32);
        n += __builtin_popcount(w);
    }
    return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// Reductions

void Node_Reduction::CreatePorts(const ParamSource& source)
{
    // The 2 is the fallback width. A node that asks for the common width takes that first, and
    // width_datain then has the last word, because each call starts from what the one before left
    // in width_.
    width_ = 2;
    if (AsksWidth())
        AskWidth(source, "width", width_);
    AskWidth(source, "width_datain", width_);
    // Runs once the width is final; the checks of the small nodes only post a message, and the
    // ports are still created after it.
    CheckLimit();
    datain_ = AddPort(NewInputPort("datain", width_, kUnconnectedUndefined));
    dataout_ = AddPort(NewOutputPort("dataout", 1));
}

std::optional<std::string> Node_Reduction::HexTrace()
{
    std::string in = datain_->GetValue().to_hex_string();
    return in + "  -->  " + dataout_->GetValue().to_hex_string();
}

std::string Node_CombOr::TypeTag() const
{
    return Tag::kCombOr;
}
std::string Node_CombOr_Sm::TypeTag() const
{
    return Tag::kCombOrSm;
}
std::string Node_CombAnd::TypeTag() const
{
    return Tag::kCombAnd;
}
std::string Node_CombAnd_Sm::TypeTag() const
{
    return Tag::kCombAndSm;
}
std::string Node_CombXor::TypeTag() const
{
    return Tag::kCombXor;
}
std::string Node_CombXor_Sm::TypeTag() const
{
    return Tag::kCombXorSm;
}

// The wide reductions read value bits only, so their output is always known.
bool Node_CombOr::Evaluate()
{
    return SetBit(dataout_, countOnes(datain_->GetValue(), width_) > 0);
}

std::optional<std::string> Node_CombOr::TraceText()
{
    return formatText("%08X   -->  %d", datain_->GetIntValue(), asInt(dataout_));
}

bool Node_CombAnd::Evaluate()
{
    return SetBit(dataout_, countOnes(datain_->GetValue(), width_) == (width_ > 0 ? width_ : 0));
}

bool Node_CombXor::Evaluate()
{
    return SetBit(dataout_, countOnes(datain_->GetValue(), width_) % 2 == 1);
}

void Node_CombOr_Sm::CheckLimit()
{
    if (width_ > 32)
        postMessage(MessageSeverity::InternalError, "Small CombOr config exceeded size limits");
}

// Takes the same kernel as Compile but reads and writes the ports directly, so the two must be
// given the same mask.
bool Node_CombOr_Sm::Evaluate()
{
    PortIo io(*this);
    return orSmall(io, ReductionPorts{datain_, dataout_, smallMask(width_)});
}

bool Node_CombOr_Sm::Compile(ProgramBuilder& program)
{
    return compileReduction<orSmall<FrameIo, ReductionStep>>(program,
                                                             ReductionPorts{datain_, dataout_, smallMask(width_)});
}

bool Node_CombAnd_Sm::Evaluate()
{
    PortIo io(*this);
    return andSmall(io, ReductionPorts{datain_, dataout_, smallMask(width_)});
}

bool Node_CombAnd_Sm::Compile(ProgramBuilder& program)
{
    return compileReduction<andSmall<FrameIo, ReductionStep>>(program,
                                                              ReductionPorts{datain_, dataout_, smallMask(width_)});
}

void Node_CombXor_Sm::CheckLimit()
{
    if (width_ > 32)
        postMessage(MessageSeverity::InternalError, "Small CombXor config exceeded size limits");
}

bool Node_CombXor_Sm::Evaluate()
{
    PortIo io(*this);
    return xorSmall(io, ReductionPorts{datain_, dataout_, smallMask(width_)});
}

bool Node_CombXor_Sm::Compile(ProgramBuilder& program)
{
    return compileReduction<xorSmall<FrameIo, ReductionStep>>(program,
                                                              ReductionPorts{datain_, dataout_, smallMask(width_)});
}

// ---------------------------------------------------------------------------
// Buffers

std::string Node_BufTri::TypeTag() const
{
    return Tag::kBufTri;
}
std::string Node_BufDrn::TypeTag() const
{
    return Tag::kBufDrn;
}

void Node_BufTri::CreatePorts(const ParamSource& source)
{
    int w = 1;
    AskWidth(source, "width", w);
    datain_ = AddPort(NewInputPort("datain", w, kUnconnectedUndefined));
    enable_ = AddPort(NewInputPort("enable", 1, kUnconnectedUndefined));
    dataout_ = AddPort(NewOutputPort("dataout", w));
}

bool Node_BufTri::Evaluate()
{
    // A disabled buffer puts out a plain zero and leaves datain out of the result.
    if (enable_->IsZero())
        return dataout_->SetValue(VLIB_UINTEGER(0u, 32));
    return dataout_->SetValue(datain_->GetValue());
}

std::optional<std::string> Node_BufTri::TraceText()
{
    bool off = enable_->IsZero();
    std::string in = off ? "Disable" : datain_->GetValue().to_hex_string();
    std::string out = off ? "Z" : dataout_->GetValue().to_hex_string();
    return in + "  -->  " + out;
}

void Node_BufDrn::CreatePorts(const ParamSource& source)
{
    int w = 1;
    AskWidth(source, "width", w);
    datain_ = AddPort(NewInputPort("datain", w, kUnconnectedUndefined));
    dataout_ = AddPort(NewOutputPort("dataout", w));
}

// The decision is made for the whole word, not per bit: a zero input passes through, and a single
// set bit, such as 0100, makes the complete output Z.
bool Node_BufDrn::Evaluate()
{
    if (datain_->IsZero())
        return dataout_->SetValue(datain_->GetValue());
    VLIB_UINTEGER z(0u, dataout_->GetWidth());
    z.set_z();
    return dataout_->SetValue(z);
}

std::optional<std::string> Node_BufDrn::TraceText()
{
    auto show = [](Port_Base* p) {
        return p->IsZero() ? std::string("ZERO") : std::string(p->GetValue().to_hex_string());
    };
    return "in " + show(datain_) + "  -->  " + show(dataout_);
}

// ---------------------------------------------------------------------------
// Two-operand nodes

void Node_Binary::AskWidths(const ParamSource& source, int defaultWidth)
{
    // The common width is read first and becomes the default of all three, so width 8 with width_o
    // 9 gives operands of 8 bits and an output of 9.
    int w = defaultWidth;
    AskWidth(source, "width", w);
    a_ = b_ = o_ = w;
    AskWidth(source, "width_a", a_);
    AskWidth(source, "width_b", b_);
    AskWidth(source, "width_o", o_);
}

void Node_Binary::MakeOperands()
{
    dataa_ = AddPort(NewInputPort("dataa", a_, kUnconnectedUndefined));
    datab_ = AddPort(NewInputPort("datab", b_, kUnconnectedUndefined));
}

void Node_Adder::CreatePorts(const ParamSource& source)
{
    AskWidths(source, 1);
    MakeOperands();
    cin_ = AddPort(NewInputPort("cin", 1, kUnconnectedUndefined));
    dataout_ = AddPort(NewOutputPort("dataout", o_));
    cout_ = AddPort(NewOutputPort("cout", 1));
}

std::optional<std::string> Node_Adder::TraceText()
{
    return formatText("%d + %d %s -->  %d%s", asInt(dataa_), asInt(datab_), cin_->GetIntValue() ? "+cin " : "",
                      asInt(dataout_), cout_->GetIntValue() ? "+cout" : "");
}

std::string Node_UnsnAdd::TypeTag() const
{
    return Tag::kUnsnAdd;
}
std::string Node_UnsnAdd_Sm::TypeTag() const
{
    return Tag::kUnsnAddSm;
}
std::string Node_SignAdd::TypeTag() const
{
    return Tag::kSignAdd;
}

namespace {

// The general adder up to 63 output bits: the sum of the inputs' value words
// modulo 2 to the power O + 1, cout its top bit. (The accumulator starts
// known and += keeps its own mask: the outputs are always known.)
template <class InA, class InB, class InC, class Out>
struct SumFrame {
    InA dataa;
    InB datab;
    InC cin;
    Out cout, dataout;
    uint32_t o;
    uint64_t sumMask, outMask;
};

// At o of 4, 9 + 8 with a carry in of 1 gives s = 18, which is 10010: bit 4 becomes cout and the
// low four bits, 2, become dataout. Only the value words are read, so unknown bits and flags of
// the inputs have no effect on the sum.
template <class Io, class F>
bool addWords(Io& io, const F& f)
{
    uint64_t s = (io.Word(f.dataa).v + io.Word(f.datab).v + io.Word(f.cin).v) & f.sumMask;
    bool changed = io.SetInt(f.cout, static_cast<uint32_t>(s >> f.o) & 1u);
    // SetWord stands left of || so that it runs even when cout already changed; the other way
    // round dataout would keep its old value.
    return io.SetWord(f.dataout, Word4{s & f.outMask, 0, 0}) || changed;
}

// A frame with narrow or wide references to both operands.
template <class InA, class InB>
bool compileSum(ProgramBuilder& program, Port_Base* a, Port_Base* b, Port_Base* cin, Port_Base* cout, Port_Base* out,
                int o)
{
    using Frame = SumFrame<InA, InB, IntIn, OutRef>;
    Frame f{};
    f.o = static_cast<uint32_t>(o);
    // One bit more than the output holds the carry. With o at its limit of 63 this is all 64 bits,
    // the most a word can keep.
    f.sumMask = valueMask(o + 1);
    f.outMask = valueMask(o);
    if (!program.In(a, f.dataa) || !program.In(b, f.datab) || !program.In(cin, f.cin) || !program.Out(cout, f.cout) ||
        !program.Out(out, f.dataout))
        return false;
    program.Emit<addWords<FrameIo, Frame>>(f);
    return true;
}

}  // namespace

bool Node_UnsnAdd::Compile(ProgramBuilder& program)
{
    // Above 63 output bits the carry no longer fits a 64-bit word, and the frame reads cin through
    // an IntIn, which this method uses for ports narrower than 32 bits.
    if (o_ > 63 || cin_->GetWidth() >= 32)
        return false;
    // Each operand picks its own reader by width, which gives four frame types.
    bool wideA = dataa_->GetWidth() >= 32, wideB = datab_->GetWidth() >= 32;
    if (wideA)
        return wideB ? compileSum<WordIn, WordIn>(program, dataa_, datab_, cin_, cout_, dataout_, o_)
                     : compileSum<WordIn, IntIn>(program, dataa_, datab_, cin_, cout_, dataout_, o_);
    return wideB ? compileSum<IntIn, WordIn>(program, dataa_, datab_, cin_, cout_, dataout_, o_)
                 : compileSum<IntIn, IntIn>(program, dataa_, datab_, cin_, cout_, dataout_, o_);
}

bool Node_UnsnAdd::Evaluate()
{
    if (o_ <= 63) {
        PortIo io(*this);
        using Ports = SumFrame<Port_Base*, Port_Base*, Port_Base*, Port_Base*>;
        Ports f{dataa_, datab_, cin_, cout_, dataout_, static_cast<uint32_t>(o_), valueMask(o_ + 1), valueMask(o_)};
        return addWords(io, f);
    }
    // The accumulator has one bit more than dataout, so bit o_ is the carry. It has to be taken
    // before the resize below drops it.
    VLIB_UINTEGER s(0u, o_ + 1);
    s += dataa_->GetValue();
    s += datab_->GetValue();
    s += cin_->GetValue();
    bool changed = cout_->SetValue(VLIB_UINTEGER(s.bit(o_), 32));
    s.resize(o_);
    return dataout_->SetValue(s) || changed;
}

// The limit is 31 output bits, because the kernel adds in 32 bits and the carry has to be one of
// them. Exceeding it posts a message but leaves the ports in place.
void Node_UnsnAdd_Sm::CreatePorts(const ParamSource& source)
{
    Node_Adder::CreatePorts(source);
    if (o_ >= 32)
        postMessage(MessageSeverity::InternalError, "Small UnsnAdd configured with bitwidth beyond limits");
}

namespace {

template <class In, class Out>
struct AdderFrame {
    In dataa, datab, cin;
    Out cout, dataout;
    // cout is bit o of the 32-bit sum, 0 for an o outside it: the sum
    // shifted down by o, or by 63 past its every bit.
    uint32_t carryShift;
};

template <class In, class Out>
AdderFrame<In, Out> adderFrame(In a, In b, In cin, Out cout, Out dataout, int o)
{
    bool inside = o >= 0 && o < 32;
    return {a, b, cin, cout, dataout, inside ? static_cast<uint32_t>(o) : 63u};
}

template <class Io, class F>
bool addSmall(Io& io, const F& f)
{
    uint32_t sum = io.Int(f.dataa) + io.Int(f.datab) + io.Int(f.cin);
    // The sum is widened to 64 bits first because shifting a 32-bit value by 63 is undefined in
    // C++. For 9 + 8 + 1 and a shift of 4, 18 >> 4 gives a carry of 1.
    bool changed = io.SetFit(f.cout, static_cast<uint32_t>(uint64_t{sum} >> f.carryShift) & 1u);
    return io.SetInt(f.dataout, sum) || changed;
}

}  // namespace

bool Node_UnsnAdd_Sm::Evaluate()
{
    PortIo io(*this);
    return addSmall(io, adderFrame(dataa_, datab_, cin_, cout_, dataout_, o_));
}

namespace {

template <class In, class Out>
bool compileSmallSum(ProgramBuilder& program, Port_Base* a, Port_Base* b, Port_Base* cin, Port_Base* cout,
                     Port_Base* dataout, int o)
{
    using Frame = AdderFrame<In, Out>;
    Frame f = adderFrame(In{}, In{}, In{}, Out{}, Out{}, o);
    if (!program.In(a, f.dataa) || !program.In(b, f.datab) || !program.In(cin, f.cin) || !program.Out(cout, f.cout) ||
        !program.Out(dataout, f.dataout))
        return false;
    program.Emit<addSmall<FrameIo, Frame>>(f);
    return true;
}

}  // namespace

bool Node_UnsnAdd_Sm::Compile(ProgramBuilder& program)
{
    // Plain readers and a narrow output are tried first. When a port does not allow them, that
    // attempt emits nothing and the general references are tried.
    return compileSmallSum<PlainIn, NarrowOut>(program, dataa_, datab_, cin_, cout_, dataout_, o_) ||
           compileSmallSum<IntIn, OutRef>(program, dataa_, datab_, cin_, cout_, dataout_, o_);
}

// Both operands are taken as signed and added before cin joins in. The result goes into an
// unsigned value of o_ + 1 bits, so cout is bit o_ of that value and has to be read before the
// resize removes it.
bool Node_SignAdd::Evaluate()
{
    VLIB_SINTEGER ab = VLIB_SINTEGER(dataa_->GetValue()) + VLIB_SINTEGER(datab_->GetValue());
    VLIB_SINTEGER t = ab + cin_->GetValue();
    VLIB_UINTEGER s(0u, o_ + 1);
    s = t;
    bool changed = cout_->SetValue(VLIB_UINTEGER(s.bit(o_), 32));
    s.resize(o_);
    return dataout_->SetValue(s) || changed;
}

void Node_AddSub::CreatePorts(const ParamSource& source)
{
    AskWidths(source, 32);
    MakeOperands();
    flag_ = AddPort(NewInputPort("flag", 1, kUnconnectedUndefined));
    dataout_ = AddPort(NewOutputPort("dataout", o_));
}

std::optional<std::string> Node_AddSub::TraceText()
{
    return formatText("%d %s %d  -->  %d", asInt(dataa_), flag_->GetIntValue() ? "+" : "-", asInt(datab_),
                      asInt(dataout_));
}

std::string Node_UnsnAddSub::TypeTag() const
{
    return Tag::kUnsnAddSub;
}
std::string Node_SignAddSub::TypeTag() const
{
    return Tag::kSignAddSub;
}

bool Node_UnsnAddSub::Evaluate()
{
    // dataa is fitted to the output width before the operation; datab enters at its own width.
    VLIB_UINTEGER s(dataa_->GetValue());
    s.resize(o_);
    // Bit 0 of flag set means add, clear means subtract.
    if (flag_->GetIntValue() & 1u)
        return dataout_->SetValue(s + datab_->GetValue());
    return dataout_->SetValue(s - datab_->GetValue());
}

bool Node_SignAddSub::Evaluate()
{
    VLIB_SINTEGER s(dataa_->GetValue());
    s.resize(o_);
    VLIB_SINTEGER b(datab_->GetValue());
    if (flag_->GetIntValue() & 1u)
        return dataout_->SetValue(s + b);
    return dataout_->SetValue(s - b);
}

void Node_Multiplier::CreatePorts(const ParamSource& source)
{
    AskWidths(source, 1);
    MakeOperands();
    dataout_ = AddPort(NewOutputPort("dataout", o_));
}

std::optional<std::string> Node_Multiplier::TraceText()
{
    return formatText("%d * %d  -->  %d", asInt(dataa_), asInt(datab_), asInt(dataout_));
}

std::string Node_UnsnMul::TypeTag() const
{
    return Tag::kUnsnMul;
}
std::string Node_SignMul::TypeTag() const
{
    return Tag::kSignMul;
}

bool Node_UnsnMul::Evaluate()
{
    return dataout_->SetValue(dataa_->GetValue() * datab_->GetValue());
}

bool Node_SignMul::Evaluate()
{
    // Fitted by the port's unsigned assignment: no sign extension beyond A + B.
    return dataout_->SetValue(VLIB_SINTEGER(dataa_->GetValue()) * VLIB_SINTEGER(datab_->GetValue()));
}

// ---------------------------------------------------------------------------
// Dividers and remainders

void Node_Divider::CreatePorts(const ParamSource& source)
{
    AskWidths(source, 6);
    MakeOperands();
    dataout_ = AddPort(NewOutputPort("dataout", o_));
    // Division works on values of up to 32 bits only.
    tooWide_ = o_ > 32 || b_ > 32;
    if (tooWide_)
        postMessage(MessageSeverity::Error, "Divider '" + GetName() + "' has operands wider than 32 bits (width_o " +
                                                intToString(o_) + ", width_b " + intToString(b_) +
                                                "), which are not supported; its output stays unknown.");
}

// Divide runs only for widths that CreatePorts accepted. The check there leaves out width_a,
// because the dividend is fitted to the output width before it is divided.
bool Node_Divider::Evaluate()
{
    if (tooWide_) {
        VLIB_UINTEGER q(0u, o_);
        q.set_undefined();
        return dataout_->SetValue(q);
    }
    return dataout_->SetValue(Divide());
}

std::optional<std::string> Node_Divider::TraceText()
{
    return formatText("%d %s %d  -->  %d", asInt(dataa_), Symbol(), asInt(datab_), asInt(dataout_));
}

std::string Node_UnsnDiv::TypeTag() const
{
    return Tag::kUnsnDiv;
}
std::string Node_UnsnMod::TypeTag() const
{
    return Tag::kUnsnMod;
}
std::string Node_SignDiv::TypeTag() const
{
    return Tag::kSignDiv;
}
std::string Node_SignMod::TypeTag() const
{
    return Tag::kSignMod;
}

namespace {

// Unsigned quotient or remainder: the dividend is cut or zero-extended to the
// output width first; a zero divisor (value bits) gives an unknown result.
template <class Op>
VLIB_UINTEGER unsignedDivide(const VLIB_UINTEGER& a, const VLIB_UINTEGER& d, int o, Op op)
{
    VLIB_UINTEGER n(a);
    // With o of 6, a dividend of 200 becomes 8, so dividing by 3 gives 2 and not 66.
    n.resize(o);
    VLIB_UINTEGER q(0u, o);
    if (d.is_zero())
        q.set_undefined();
    else
        q = op(n, d);
    return q;
}

// Signed counterpart of unsignedDivide: the conversion to signed comes before the resize, and a
// zero divisor skips op and gives an undefined result. The signed quotient is returned as an
// unsigned value.
template <class Op>
VLIB_UINTEGER signedDivide(const VLIB_UINTEGER& a, const VLIB_UINTEGER& b, int o, Op op)
{
    VLIB_SINTEGER q(0, o);
    VLIB_SINTEGER n(a);
    n.resize(o);
    VLIB_SINTEGER d(b);
    if (d.is_zero())
        q.set_undefined();
    else
        q = op(n, d);
    return q;
}

}  // namespace

VLIB_UINTEGER Node_UnsnDiv::Divide()
{
    return unsignedDivide(dataa_->GetValue(), datab_->GetValue(), o_,
                          [](const VLIB_UINTEGER& n, const VLIB_UINTEGER& d) { return n / d; });
}

VLIB_UINTEGER Node_UnsnMod::Divide()
{
    return unsignedDivide(dataa_->GetValue(), datab_->GetValue(), o_,
                          [](const VLIB_UINTEGER& n, const VLIB_UINTEGER& d) { return n % d; });
}

VLIB_UINTEGER Node_SignDiv::Divide()
{
    return signedDivide(dataa_->GetValue(), datab_->GetValue(), o_,
                        [](const VLIB_SINTEGER& n, const VLIB_SINTEGER& d) { return n / d; });
}

VLIB_UINTEGER Node_SignMod::Divide()
{
    return signedDivide(dataa_->GetValue(), datab_->GetValue(), o_,
                        [](const VLIB_SINTEGER& n, const VLIB_SINTEGER& d) { return n % d; });
}

// ---------------------------------------------------------------------------
// Absolute value

std::string Node_Abs::TypeTag() const
{
    return Tag::kAbs;
}

void Node_Abs::CreatePorts(const ParamSource& source)
{
    width_ = 1;
    AskWidth(source, "lpm_width", width_);
    data_ = AddPort(NewInputPort("data", width_, kUnconnectedUndefined));
    result_ = AddPort(NewOutputPort("result", width_));
    overflow_ = AddPort(NewOutputPort("overflow", 1));
}

bool Node_Abs::Evaluate()
{
    VLIB_SINTEGER v(data_->GetValue());
    bool overflow = false;
    if (!v.is_non_negative()) {
        // With the sign bit dropped, only the most negative value leaves all zeros: at width 4,
        // 1000 gives 000 while 1101 gives 101. Width 1 is tested by itself because its low part
        // cannot shrink to no bits.
        VLIB_UINTEGER low(v);
        low.resize(v.width() - 1);
        if (v.width() == 1 || low.is_zero()) {
            overflow = true;  // the most negative value has no positive twin
        } else {
            // Two's complement negation: for 1101, which is -3, the inverse 0010 plus 1 gives
            // 0011.
            v = ~v + VLIB_UINTEGER(1u, 32);
        }
    }
    // On overflow v still holds the input, so result repeats the most negative value next to
    // overflow 1.
    bool changed = overflow_->SetValue(VLIB_UINTEGER(overflow ? 1u : 0u, 32));
    return result_->SetValue(v) || changed;
}

}  // namespace Sim
