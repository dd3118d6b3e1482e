/*
 * Computes shifts, rotations and comparisons from the current port values. CreatePorts reads the
 * parameters and adds the ports, Evaluate writes the outputs and reports whether any changed, and
 * TraceText formats the values for a trace. Left and right, or signed and unsigned, variants share
 * the ports and trace of a common base. Only the piped comparator carries results from one
 * Evaluate to the next: it queues the packed result bits that its base class computes and writes
 * them out later.
 */
#include "cyclar/nodes_shift.h"

#include "cyclar/messages.h"
#include "cyclar/node_tags.h"
#include "cyclar/nodes_register.h"
#include "cyclar/text_utils.h"

#include <algorithm>

namespace Sim {

namespace {

std::string hexOf(Port_Base* port)
{
    return port->GetValue().to_hex_string();
}

// "datain <op> amount  -->  dataout", the trace of shifters and rotators.
std::string shiftTrace(Port_Base* datain, const char* symbol, Port_Base* amount, Port_Base* dataout)
{
    return hexOf(datain) + " " + symbol + " " + intToString(static_cast<int32_t>(amount->GetIntValue())) + "  -->  " +
           hexOf(dataout);
}

// Shift amounts beyond the widths involved act as that width.
int amountOf(Port_Base* port)
{
    // Compared as unsigned, so an amount such as 2147483648 is capped here and does not turn
    // negative in the cast. The cap lies one above the largest port width.
    uint32_t n = port->GetIntValue();
    return n > static_cast<uint32_t>(kMaxPortWidth) ? kMaxPortWidth + 1 : static_cast<int>(n);
}

}  // namespace

// ---------------------------------------------------------------------------
// Shifters

std::string Node_SHL::TypeTag() const
{
    return Tag::kSHL;
}
std::string Node_SHR::TypeTag() const
{
    return Tag::kSHR;
}

void Node_Shifter::CreatePorts(const ParamSource& source)
{
    int w = 6;
    AskWidth(source, "width", w);
    // width is the default for the three specific widths: width 8 with width_out 4 gives 8-bit
    // datain and amount and a 4-bit output.
    int in = w, amount = w;
    outWidth_ = w;
    AskWidth(source, "width_in", in);
    AskWidth(source, "width_amount", amount);
    AskWidth(source, "width_out", outWidth_);
    // This parameter selects how the shift treats datain; the port of the same name supplies the
    // bit that is shifted in.
    Ask(source, "fill", mode_);
    // Shifts run at the larger width, so that a left shift can reach the high bits of a wide
    // output and a right shift can bring down the high bits of a wide input.
    m_ = std::max(in, outWidth_);
    datain_ = AddPort(NewInputPort("datain", in, kUnconnectedUndefined));
    amount_ = AddPort(NewInputPort("amount", amount, kUnconnectedUndefined));
    fill_ = AddPort(NewInputPort("fill", 1, kUnconnectedUndefined));
    dataout_ = AddPort(NewOutputPort("dataout", outWidth_));
}

std::optional<std::string> Node_Shifter::TraceText()
{
    return shiftTrace(datain_, Symbol(), amount_, dataout_);
}

bool Node_SHL::Evaluate()
{
    int n = amountOf(amount_);
    VLIB_SINTEGER v(datain_->GetValue());
    // The explicit base-class resize extends with zeros, where v's own would repeat the sign. From
    // 4 to 8 bits, 1010 becomes 11111010 in mode 1 and 00001010 otherwise.
    if (mode_ == 1)
        v.resize(m_);  // sign extension of datain
    else
        v.VLIB_UINTEGER::resize(m_);
    if (fill_->GetIntValue() != 0) {
        VLIB_UINTEGER ones = ~VLIB_UINTEGER(0u, m_);
        // At 8 bits, 00000101 shifted by 3 gives 00101000 | 00000111 = 00101111. For n 0 the ones
        // move by the full width, so this counts on such a shift giving zero. From n equal to the
        // width on, nothing of v is left.
        if (n < v.width())
            v = (v << n) | (ones >> (v.width() - n));  // the low n bits set
        else
            v = ones;
    } else {
        v <<= n;
    }
    // m_ is never below outWidth_, so this can only cut off high bits.
    v.VLIB_UINTEGER::resize(outWidth_);
    return dataout_->SetValue(v);
}

bool Node_SHR::Evaluate()
{
    int n = amountOf(amount_);
    VLIB_SINTEGER v(datain_->GetValue());
    // Mode 0 is the logical shift with the fill port, and every other mode is arithmetic. Node_SHL
    // tests for 1 instead.
    if (mode_ == 0) {
        v.VLIB_UINTEGER::resize(m_);
        if (fill_->GetIntValue() != 0) {
            VLIB_UINTEGER ones = ~VLIB_UINTEGER(0u, m_);
            // At 8 bits, 10010000 shifted by 3 becomes 11110010. It does not matter what v >> n
            // brings in at the top, since the OR sets those n bits anyway.
            if (n < v.width())
                v = (v >> n) | (ones << (v.width() - n));  // the top n bits set
            else
                v = ones;
        } else {
            // The base-class operator brings in zeros; v's own >>= would repeat the sign bit.
            v.VLIB_UINTEGER::operator>>=(n);
        }
        v.VLIB_UINTEGER::resize(outWidth_);
    } else {
        // Sign extension comes first, so that the shift repeats the sign of datain: at 8 bits,
        // 10010000 by 3 gives 11110010.
        v.resize(m_);
        v >>= n;  // arithmetic: the fill port is not read
        v.resize(outWidth_);
    }
    return dataout_->SetValue(v);
}

// ---------------------------------------------------------------------------
// Rotators

std::string Node_ROL::TypeTag() const
{
    return Tag::kROL;
}
std::string Node_ROR::TypeTag() const
{
    return Tag::kROR;
}

void Node_Rotator::CreatePorts(const ParamSource& source)
{
    int w = 6;
    AskWidth(source, "width", w);
    inWidth_ = outWidth_ = w;
    int amount = w;
    AskWidth(source, "width_in", inWidth_);
    AskWidth(source, "width_amount", amount);
    AskWidth(source, "width_out", outWidth_);
    datain_ = AddPort(NewInputPort("datain", inWidth_, kUnconnectedUndefined));
    amount_ = AddPort(NewInputPort("amount", amount, kUnconnectedUndefined));
    dataout_ = AddPort(NewOutputPort("dataout", outWidth_));
}

bool Node_Rotator::Evaluate()
{
    VLIB_UINTEGER v(datain_->GetValue());
    int width = v.width();  // at least 1, so the amount reduces safely
    // Whole turns drop out: at width 6 an amount of 8 rotates by 2.
    int n = static_cast<int>(amount_->GetIntValue() % static_cast<uint32_t>(width));
    VLIB_UINTEGER r(0u, width);
    // Bits pushed out at one end return through the opposite shift. At width 6, 110000 turned left
    // by 2 is 000000 | 000011.
    if (Left())
        r = (v << n) | (v >> (width - n));
    else
        r = (v >> n) | (v << (width - n));
    // The rotation is done at the width of datain; width_out only trims or extends the finished
    // result.
    r.resize(outWidth_);
    return dataout_->SetValue(r);
}

std::optional<std::string> Node_Rotator::TraceText()
{
    return shiftTrace(datain_, Symbol(), amount_, dataout_);
}

// ---------------------------------------------------------------------------
// Comparators with equ_ok

std::string Node_UnsnCmpLE::TypeTag() const
{
    return Tag::kUnsnCmpLE;
}
std::string Node_SignCmpLE::TypeTag() const
{
    return Tag::kSignCmpLE;
}

void Node_CmpLE::CreatePorts(const ParamSource& source)
{
    int w = 6;
    AskWidth(source, "width", w);
    int a = w, b = w;
    AskWidth(source, "width_a", a);
    AskWidth(source, "width_b", b);
    dataa_ = AddPort(NewInputPort("dataa", a, kUnconnectedUndefined));
    datab_ = AddPort(NewInputPort("datab", b, kUnconnectedUndefined));
    equOk_ = AddPort(NewInputPort("equ_ok", 1, kUnconnectedUndefined));
    out_ = AddPort(NewOutputPort("out", 1));
}

std::optional<std::string> Node_CmpLE::TraceText()
{
    // The casts print operands as signed for both comparators, so 4294967295 shows as -1 even
    // where it is compared as the larger value.
    return formatText("%d %s %d  -->  %d", static_cast<int32_t>(dataa_->GetIntValue()),
                      equOk_->IsZero() ? "<" : "<=", static_cast<int32_t>(datab_->GetIntValue()),
                      static_cast<int32_t>(out_->GetIntValue()));
}

bool Node_UnsnCmpLE::Evaluate()
{
    const VLIB_UINTEGER& a = dataa_->GetValue();
    const VLIB_UINTEGER& b = datab_->GetValue();
    // equ_ok decides only the case of equal operands: 5 against 5 gives 1 with it and 0 without.
    bool r = equOk_->IsZero() ? a < b : a <= b;
    return out_->SetValue(VLIB_UINTEGER(r ? 1u : 0u, 32));
}

bool Node_SignCmpLE::Evaluate()
{
    // The signed copies make the top bit count as a sign: 4-bit 1111 is less than 0001 here, but
    // greater in the unsigned node.
    VLIB_SINTEGER a(dataa_->GetValue()), b(datab_->GetValue());
    bool r = equOk_->IsZero() ? a < b : a <= b;
    return out_->SetValue(VLIB_UINTEGER(r ? 1u : 0u, 32));
}

// ---------------------------------------------------------------------------
// lpm comparators

std::string Node_LpmCompare::TypeTag() const
{
    return Tag::kLpmCompare;
}
std::string Node_LpmComparePiped::TypeTag() const
{
    return Tag::kLpmComparePiped;
}

void Node_LpmCompare::AskRepresentation(const ParamSource& source)
{
    QZC::ParamValue representation(0, "UNSIGNED");
    Ask(source, "lpm_representation", representation);
    // Only the exact text SIGNED selects the signed comparison; a different text gives the
    // unsigned one.
    signed_ = representation.ToString() == "SIGNED";
}

// width_ has to be set before this call, as both operand ports take it.
void Node_LpmCompare::MakePorts()
{
    dataa_ = AddPort(NewInputPort("dataa", width_, kUnconnectedUndefined));
    datab_ = AddPort(NewInputPort("datab", width_, kUnconnectedUndefined));
    aclr_ = AddPort(NewInputPort("aclr", 1, kUnconnectedZero));
    clken_ = AddPort(NewInputPort("clken", 1, kUnconnectedOnes));
    // The position of a name is also its bit in Compare and WriteResults and its column in
    // TraceText, so all of them have to change together.
    const char* names[6] = {"alb", "aeb", "agb", "aleb", "aneb", "ageb"};
    for (int i = 0; i < 6; ++i)
        results_[i] = AddPort(NewOutputPort(names[i], 1));
}

void Node_LpmCompare::CreatePorts(const ParamSource& source)
{
    AskWidth(source, "lpm_width", width_);
    AskRepresentation(source);
    MakePorts();
}

uint8_t Node_LpmCompare::Compare()
{
    bool r[6];
    if (signed_) {
        VLIB_SINTEGER a(dataa_->GetValue()), b(datab_->GetValue());
        r[0] = a<b, r[1] = a == b, r[2] = a> b, r[3] = a <= b, r[4] = a != b, r[5] = a >= b;
    } else {
        // Equality sees unknown bits and states, the order value bits only.
        const VLIB_UINTEGER& a = dataa_->GetValue();
        const VLIB_UINTEGER& b = datab_->GetValue();
        r[0] = a<b, r[1] = a == b, r[2] = a> b, r[3] = a <= b, r[4] = a != b, r[5] = a >= b;
    }
    // Packs result i into bit i. For a = 3 and b = 5, alb, aleb and aneb hold, which gives 1 + 8 +
    // 16 = 25.
    uint8_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= static_cast<uint8_t>(r[i]) << i;
    return bits;
}

bool Node_LpmCompare::WriteResults(uint8_t bits)
{
    bool changed = false;
    // The |= does not short-circuit, so all six ports are written even after the first change.
    for (int i = 0; i < 6; ++i)
        changed |= results_[i]->SetValue(VLIB_UINTEGER((bits >> i) & 1u, 32));
    return changed;
}

bool Node_LpmCompare::Evaluate()
{
    // An active clear forces all six outputs to 0, including aeb for equal operands.
    return WriteResults(aclr_->GetIntValue() ? 0 : Compare());
}

std::optional<std::string> Node_LpmCompare::TraceText()
{
    int32_t r[6];
    for (int i = 0; i < 6; ++i)
        r[i] = static_cast<int32_t>(results_[i]->GetIntValue());
    std::string a = hexOf(dataa_);
    return formatText("%s, %s  -->  LT %d  EQ %d  GT %d  LE %d  NE %d  GE %d", a.c_str(),
                      datab_->GetValue().to_hex_string(), r[0], r[1], r[2], r[3], r[4], r[5]);
}

void Node_LpmComparePiped::CreatePorts(const ParamSource& source)
{
    AskWidth(source, "lpm_width", width_);
    int depth = 1;
    Ask(source, "lpm_pipeline", depth);
    AskRepresentation(source);
    MakePorts();
    // The ports are made already, so after either message the node still works, with an empty
    // pipeline_ and results without delay.
    if (depth <= 0) {
        postMessage(MessageSeverity::FatalError, "Pipelined LpmCompare model given invalid pipeline depth");
        return;
    }
    // The sum is taken in 64 bits so that the largest int depth does not wrap around.
    if (int64_t(depth) + 1 > kMaxNodeStateBits / 8) {
        postMessage(MessageSeverity::FatalError, "LpmCompare unable to allocate pipeline");
        return;
    }
    // One entry more than the depth: results enter at the back and leave from the front.
    pipeline_.assign(size_t(depth) + 1, 0);
}

bool Node_LpmComparePiped::Evaluate()
{
    if (pipeline_.empty())
        return Node_LpmCompare::Evaluate();  // built without a pipeline: results at once
    if (aclr_->GetIntValue()) {
        // Clears the queued results as well, whatever clken says, so that none from before the
        // clear comes out later.
        std::fill(pipeline_.begin(), pipeline_.end(), 0);
        return WriteResults(0);
    }
    uint8_t c = Compare();
    // Read before the shift, which makes the delay equal to the depth. With depth 2 and clken on,
    // a result that enters in call 1 moves to entry 1, reaches entry 0 in call 2 and goes out in
    // call 3.
    uint8_t out = pipeline_[0];
    if (!clken_->IsZero()) {
        pipeline_.back() = c;
        // The ranges overlap, which std::copy allows here because the destination starts before
        // the source.
        std::copy(pipeline_.begin() + 1, pipeline_.end(), pipeline_.begin());
    }
    return WriteResults(out);
}

}  // namespace Sim
