#include "cyclar/sim_ports.h"

#include "cyclar/messages.h"
#include "cyclar/sim_node.h"

namespace Sim {

Port_Base::Port_Base(Node_Base* owner, std::string name, int width)
    : width_(width), owner_(owner), name_(std::move(name))
{
}

Port_Out::Port_Out(Node_Base* owner, std::string name, int width)
    : Port_Base(owner, std::move(name), width), value_(0u, width)
{
}

void Port_Out::SetSource(Port_Base*)
{
    postMessage(MessageSeverity::InternalError, "Cannot assign port dependancies to OUTPUT ports");
}

bool Port_Out_Con::SetIntValue(uint32_t word)
{
    return SetValue(VLIB_UINTEGER(word, 32));
}

bool Port_Out_Con::SetValue(const VLIB_UINTEGER& value)
{
    // Compared before fitting: bits beyond the width count as a change.
    bool changed = value != value_;
    value_ = value;
    return changed;
}

Port_Out_Con_Int::Port_Out_Con_Int(Node_Base* owner, std::string name, int width)
    : Port_Out_Con(owner, std::move(name), width), mask_(narrowMask(width))
{
}

const VLIB_UINTEGER& Port_Out_Con_Int::GetValue()
{
    value_ = word_;
    return value_;
}

bool Port_Out_Con_Int::SetIntValue(uint32_t word)
{
    bool changed = word != word_;
    word_ = word & mask_;
    return changed;
}

Port_Constant::Port_Constant(Node_Base* owner, std::string name, const VLIB_UINTEGER& constant, bool defined,
                             bool allOnes)
    : Port_Out(owner, std::move(name), constant.width()), constant_(constant), defined_(defined), allOnes_(allOnes)
{
}

Port_In::Port_In(Node_Base* owner, std::string name, int width, Port_Base* source)
    : Port_Base(owner, std::move(name), width), source_(source), read_(0u, width)
{
    auto* constant = dynamic_cast<Port_Constant*>(source);
    sourceAllOnes_ = constant && constant->IsAllOnes();
}

uint32_t Port_In::sourceWord() const
{
    return sourceAllOnes_ ? ~0u : source_->GetIntValue();
}

const VLIB_UINTEGER& Port_In::GetValue()
{
    if (sourceAllOnes_) {
        read_ = 0u;
        read_ = ~read_;
    } else {
        read_ = source_->GetValue();
    }
    if (mask_)
        read_ = read_ ^ *mask_;
    return read_;
}

uint32_t Port_In::GetIntValue()
{
    return sourceWord() ^ (mask_ ? mask_->low_word() : 0u);
}

void Port_In::SetSource(Port_Base* source)
{
    if (!source || !source->IsOutput()) {
        postMessage(MessageSeverity::InternalError, "Tried to make an input port read from another input port");
        return;
    }
    source_ = source;
    auto* constant = dynamic_cast<Port_Constant*>(source);
    sourceAllOnes_ = constant && constant->IsAllOnes();
    owner_->InputConnected(this);
}

bool Port_In::SetIntValue(uint32_t)
{
    postMessage(MessageSeverity::InternalError, "Cannot assign values to INPUT ports.");
    return false;
}

bool Port_In::SetValue(const VLIB_UINTEGER&)
{
    return SetIntValue(0);
}

void Port_In::SetInvertMask(const VLIB_UINTEGER* mask)
{
    auto m = std::make_unique<VLIB_UINTEGER>(0u, width_);
    if (mask)
        *m = *mask;
    else
        *m = ~*m;
    mask_ = std::move(m);
}

Port_In_Int::Port_In_Int(Node_Base* owner, std::string name, int width, Port_Base* source)
    : Port_In(owner, std::move(name), width, source), widthMask_(narrowMask(width))
{
}

const VLIB_UINTEGER& Port_In_Int::GetValue()
{
    read_ = GetIntValue();
    return read_;
}

void Port_In_Int::SetInvertMask(const VLIB_UINTEGER* mask)
{
    invert_ = mask ? mask->low_word() : ~0u;
}

}  // namespace Sim
