#include "cyclar/nodes_register.h"

#include "cyclar/messages.h"
#include "cyclar/node_tags.h"
#include "cyclar/sim_manager.h"
#include "cyclar/text_utils.h"

namespace Sim {

namespace {

const char* undefinedMark(const VLIB_UINTEGER& v, const char* mark)
{
    return v.is_undefined() ? mark : "";
}

}  // namespace

// ---------------------------------------------------------------------------
// Registers

bool Node_Register::IsAsyncInput(const Node_Base* driver) const
{
    for (Port_Base* port : {clear_, aload_, preset_}) {
        auto* input = dynamic_cast<Port_In*>(port);
        if (input && input->GetSource() && input->GetSource()->GetOwner() == driver)
            return true;
    }
    return false;
}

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
}

void Node_Register::SetPendingState(bool pending)
{
    if (pending == pending_)
        return;
    pending_ = pending;
    if (manager_)
        manager_->SetPending(GetPosition(), pending);
}

std::string Node_DFFE::TypeTag() const { return Tag::kDFFE; }
std::string Node_DFFE_Bit::TypeTag() const { return Tag::kDFFEBit; }

void Node_DFFE::CreatePorts(const ParamSource& source)
{
    width_ = 1;
    AskWidth(source, "width", width_);
    AskWidth(source, "array_width", width_);
    MakePorts(width_);
    MakeZero(state_, width_);
    MakeZero(next_, width_);
    MakeZero(enable_, width_);
}

void Node_DFFE::PortsCreated()
{
    state_ = 0u;
}

bool Node_DFFE::Evaluate()
{
    enable_ = ena_->GetValue();
    next_ = datain_->GetValue();
    bool was = pending_;
    if (!preset_->IsZero()) {
        state_ |= preset_->GetValue();  // clear is not looked at while preset is active
    } else if (!clear_->IsZero()) {
        state_ &= ~clear_->GetValue();
    } else if (!aload_->IsZero()) {
        state_ = adata_->GetValue();
    } else {
        SetPendingState(state_ != next_);
        return false;  // nothing changes before the clock edge
    }
    next_ = state_;
    pending_ = false;
    if (was && manager_)
        manager_->SetPending(GetPosition(), false);
    return dataout_->SetValue(state_);
}

VLIB_UINTEGER Node_DFFE::Loaded() const
{
    return (enable_ & next_) | (~enable_ & state_);
}

bool Node_DFFE::ClockUpdate()
{
    state_ = Loaded();
    return dataout_->SetValue(state_);
}

std::optional<std::string> Node_DFFE::TraceText()
{
    bool small = dataout_->GetWidth() <= 16;
    const VLIB_UINTEGER& in = datain_->GetValue();
    VLIB_UINTEGER out = dataout_->GetValue();
    if (enable_ == 0u) {
        if (small)
            return formatText("Disabled %s (seeing %d%s)  -->  holding %d%s", enable_.to_hex_string(),
                              static_cast<int32_t>(in.low_word()), undefinedMark(in, " (X)"),
                              static_cast<int32_t>(out.low_word()), undefinedMark(out, "(X)"));
        std::string seeing = in.to_hex_string();
        return formatText("Disabled %s (seeing %s)  -->  holding %s", enable_.to_hex_string(), seeing.c_str(),
                          out.to_hex_string());
    }
    if (preset_->GetIntValue())
        return std::string("Reset to 1");
    if (clear_->GetIntValue())
        return std::string("Clear to 0");
    VLIB_UINTEGER w = Loaded();
    if (small)
        return formatText("was %d %s (seeing %d %s enabled %s)  -->  will be %d %s",
                          static_cast<int32_t>(out.low_word()), undefinedMark(out, "(X)"),
                          static_cast<int32_t>(in.low_word()), undefinedMark(in, "(X)"), enable_.to_hex_string(),
                          static_cast<int32_t>(w.low_word()), undefinedMark(w, "(X)"));
    std::string seeing = in.to_hex_string();
    return formatText("was %s (seeing %s enabled %s)  -->  will be %s", out.to_hex_string(), seeing.c_str(),
                      enable_.to_hex_string(), w.to_hex_string());
}

void Node_DFFE_Bit::CreatePorts(const ParamSource&)
{
    MakePorts(1);
}

bool Node_DFFE_Bit::Evaluate()
{
    enable_ = ena_->GetIntValue();
    next_ = datain_->GetIntValue();
    bool was = pending_;
    if (preset_->GetIntValue()) {
        state_ = next_ = 1;
    } else if (clear_->GetIntValue()) {
        state_ = next_ = 0;
    } else if (aload_->GetIntValue()) {
        state_ = next_ = adata_->GetIntValue();
    } else {
        SetPendingState(next_ != state_);
        return false;
    }
    pending_ = false;
    if (was && manager_)
        manager_->SetPending(GetPosition(), false);
    return dataout_->SetIntValue(state_);
}

bool Node_DFFE_Bit::ClockUpdate()
{
    if (enable_ == 0)
        return false;
    state_ = next_;
    return dataout_->SetIntValue(state_);
}

std::optional<std::string> Node_DFFE_Bit::TraceText()
{
    int32_t out = static_cast<int32_t>(dataout_->GetIntValue());
    int32_t in = static_cast<int32_t>(datain_->GetIntValue());
    if (enable_ == 0)
        return formatText("Disabled %d (seeing %d)  -->  holding %d", static_cast<int32_t>(enable_), in, out);
    if (preset_->GetIntValue())
        return std::string("Reset to 1");
    if (clear_->GetIntValue())
        return std::string("Clear to 0");
    return formatText("was %d  (seeing %d  enabled %d)  -->  will be %d", out, in, static_cast<int32_t>(enable_),
                      static_cast<int32_t>(enable_ ? next_ : state_));
}

// ---------------------------------------------------------------------------
// Latch

std::string Node_Latch::TypeTag() const { return Tag::kLatch; }

void Node_Latch::CreatePorts(const ParamSource&)
{
    datain_ = AddPort(NewInputPort("datain", 1, kUnconnectedUndefined));
    latchEnable_ = AddPort(NewInputPort("latch_enable", 1, kUnconnectedUndefined));
    aclr_ = AddPort(NewInputPort("aclr", 1, kUnconnectedUndefined));
    apre_ = AddPort(NewInputPort("apre", 1, kUnconnectedUndefined));
    dataout_ = AddPort(NewOutputPort("dataout", 1));
}

bool Node_Latch::Evaluate()
{
    if (aclr_->GetIntValue())
        return dataout_->SetValue(VLIB_UINTEGER(0u, 1));
    if (apre_->GetIntValue())
        return dataout_->SetValue(VLIB_UINTEGER(1u, 1));
    if (latchEnable_->GetIntValue() == 0)
        return false;  // holds its value in the output port
    return dataout_->SetValue(datain_->GetValue());
}

std::optional<std::string> Node_Latch::TraceText()
{
    std::string in = datain_->GetValue().to_hex_string();
    return formatText("in %s   --%s-->   out %s", in.c_str(), latchEnable_->GetIntValue() ? "ENA" : "dis",
                      dataout_->GetValue().to_hex_string());
}

// ---------------------------------------------------------------------------
// Shift taps

std::string Node_NrvShiftTaps::TypeTag() const { return Tag::kNrvShiftTaps; }

void Node_NrvShiftTaps::CreatePorts(const ParamSource& source)
{
    Ask(source, "number_of_taps", taps_);
    Ask(source, "tap_distance", distance_);
    AskWidth(source, "width", width_);
    shiftin_ = AddPort(NewInputPort("shiftin", width_, kUnconnectedUndefined));
    clken_ = AddPort(NewInputPort("clken", 1, kUnconnectedOnes));
    shiftout_ = AddPort(NewOutputPort("shiftout", width_));
    aclr_ = AddPort(NewInputPort("aclr", 1, kUnconnectedZero));
    int64_t tapBits = int64_t(width_) * (taps_ > 0 ? taps_ : 1);
    tapsOut_ = AddPort(NewOutputPort("taps", CheckedWidth(tapBits)));
    MakeZero(latched_, width_);
    int64_t length = int64_t(taps_) * distance_;
    if (taps_ < 1 || distance_ < 1 || tapBits > kMaxPortWidth ||
        length * (width_ > 0 ? width_ : 1) > kMaxNodeStateBits) {
        postMessage(MessageSeverity::Error, "Shift taps '" + GetName() + "' with " + intToString(taps_) +
                                                " taps " + intToString(distance_) +
                                                " apart cannot be simulated; its outputs stay 0.");
        return;
    }
    ring_.assign(static_cast<size_t>(length), VLIB_UINTEGER(0u, width_));
}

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
    ring_[index_] = latched_;
    index_ = (index_ + 1) % length;
    VLIB_UINTEGER t(0u, tapsOut_->GetWidth());
    for (int k = 0; k < taps_; ++k) {
        size_t at = (size_t(taps_ - k - 1) * size_t(distance_) + index_) % length;
        t |= ring_[at] << (k * width_);
    }
    bool changed = shiftout_->SetValue(ring_[index_]);
    return tapsOut_->SetValue(t) || changed;
}

std::optional<std::string> Node_NrvShiftTaps::TraceText()
{
    std::string in = shiftin_->GetValue().to_hex_string();
    return formatText("in %s  -->  out %d   taps %s", in.c_str(), static_cast<int32_t>(shiftout_->GetIntValue()),
                      tapsOut_->GetValue().to_hex_string());
}

}  // namespace Sim
