/*
 * Gives every node its ports, its name key and its parameter values. Init drives the set-up: it
 * stores the name, calls CreatePorts, resets the clocked outputs and ends with PortsCreated.
 * AddPort files each port by name in ports_, which owns it, and also lists inputs and clocked
 * outputs separately for SourceNodes and Clock. A later change of configuration is passed to the
 * owning manager, which has a live scheduler recompile the node.
 */
#include "cyclar/sim_node.h"

#include "cyclar/messages.h"
#include "cyclar/node_tags.h"
#include "cyclar/sim_manager.h"
#include "cyclar/sim_structural.h"

namespace Sim {

Node_Base::~Node_Base()
{
    // ports_ is the owner; inputs_ and clockedOutputs_ hold the same pointers and must not be
    // deleted through.
    for (auto& entry : ports_)
        delete entry.second;
}

Port_Base* Node_Base::LookupPort(const std::string& name) const
{
    auto it = ports_.find(name);
    return it == ports_.end() ? nullptr : it->second;
}

Port_Base* Node_Base::FindPort(const std::string& name)
{
    if (Port_Base* port = LookupPort(name))
        return port;
    postMessage(MessageSeverity::Error, "Referenced non-existent port name '" + name + "' on '" + TypeTag() +
                                            "'node '" + name_ + "'. Unable to connect models (using X instead).");
    return Constants().Unused();
}

std::string Node_Base::TypeTag() const
{
    return Tag::kUnknown;
}

void Node_Base::CreatePorts(const ParamSource&)
{
    postMessage(MessageSeverity::InternalError,
                "CreatePorts() reached in abstract class Node_Base. Function should be overridden when creating node "
                "model. Call was on object: " +
                    name_);
}

// A node without an owning manager falls back on the detached constants, so ports can be created
// before or without registration.
Node_Constant_Sngl& Node_Base::Constants() const
{
    return owningManager_ ? owningManager_->Top() : Node_Constant_Sngl::Detached();
}

Port_In* Node_Base::NewInputPort(const std::string& name, int width, int kind)
{
    Node_Constant_Sngl& constants = Constants();
    // Any kind other than the zero and ones kinds reads the unused constant until SetSource links
    // a real output.
    Port_Base* source = kind == kUnconnectedZero   ? static_cast<Port_Base*>(constants.Zero())
                        : kind == kUnconnectedOnes ? static_cast<Port_Base*>(constants.One())
                                                   : static_cast<Port_Base*>(constants.Unused());
    width = CheckedWidth(width);
    // The narrow class serves widths up to 31; a 32-bit port already takes the general one, as in
    // NewOutputPort.
    if (width >= 32)
        return new Port_In(this, name, width, source);
    return new Port_In_Int(this, name, width, source);
}

Port_Base* Node_Concurrent::NewOutputPort(const std::string& name, int width)
{
    width = CheckedWidth(width);
    if (width >= 32)
        return new Port_Out_Con(this, name, width);
    return new Port_Out_Con_Int(this, name, width);
}

// Checks the upper limit only: a negative width passes through unchanged, and ClampWidth handles
// it first for parameters. The 64-bit argument lets a computed width be compared before it is
// narrowed to int.
int Node_Base::CheckedWidth(int64_t width) const
{
    if (width <= kMaxPortWidth)
        return static_cast<int>(width);
    postMessage(MessageSeverity::Error, "Port width " + std::to_string(width) + " on node '" + name_ +
                                            "' exceeds the supported " + std::to_string(kMaxPortWidth) +
                                            " bits; the port is made 1 bit wide.");
    return 1;
}

// Takes ownership of the port. On a repeated name the newcomer is deleted and the first port
// returned, so callers must go on with the returned pointer, not the one they passed.
Port_Base* Node_Base::AddPort(Port_Base* port)
{
    if (!port) {
        postMessage(MessageSeverity::Warning,
                    "Attempted to add null ptr to a port list (INTERNAL ERROR - WILL ATTEMPT TO CONTINUE)");
        return nullptr;
    }
    auto inserted = ports_.emplace(port->GetName(), port);
    if (!inserted.second) {
        // Replacing the entry would orphan the first port while lists and links
        // still point at it; keep the first and discard the newcomer.
        postMessage(MessageSeverity::InternalError, "Port name '" + port->GetName() + "' is already used on node '" +
                                                        name_ + "'; the second port was discarded.");
        delete port;
        return inserted.first->second;
    }
    if (port->IsInput())
        inputs_.push_back(port);
    if (port->IsOutput() && port->IsClocked())
        clockedOutputs_.push_back(port);
    return port;
}

// Hashes the last 14 characters, from the end backwards, into bits 1 to 16 and puts lowBit in bit
// 0. Longer names that share their last 14 characters therefore share a key. For example, "a" is
// extended to fourteen a's and yields 0x3FDE, or 0x3FDF with lowBit set.
uint64_t Node_Base::NameKey(const std::string& name, bool lowBit)
{
    std::string s = name;
    // An empty name stays empty, which keeps the modulo below from dividing by zero, and its key
    // is just the low bit.
    if (!name.empty() && name.size() < 14) {
        // Extend by the name's characters from its last towards its first.
        for (size_t i = 0; s.size() < 14; ++i)
            s.push_back(name[name.size() - 1 - i % name.size()]);
    }
    uint64_t h = 0;
    size_t start = s.size() > 14 ? s.size() - 14 : 0;
    for (size_t i = s.size(); i > start; --i) {
        // The cast to signed char sign-extends bytes from 0x80 up, so the key does not depend on
        // whether the platform's char is signed.
        int64_t c = static_cast<signed char>(s[i - 1]);
        h = (h * 2) ^ static_cast<uint64_t>(c);
    }
    return (h & 0x1FFFEu) | (lowBit ? 1u : 0u);
}

void Node_Base::Init(const std::string& name, const ParamSource& source, uint32_t priority)
{
    // Set before CreatePorts, because the messages posted while ports are made quote name_.
    name_ = name;
    priority_ = priority;
    visitCount_ = 0;
    key_ = NameKey(name_, KeyLowBit());
    CreatePorts(source);
    for (Port_Base* port : clockedOutputs_) {
        port->Reset();
        port->ClockCommit();
    }
    PortsCreated();
}

// Gives one entry per linked input, in the order the inputs were added, so a node that feeds two
// inputs appears twice.
std::vector<Node_Base*> Node_Base::SourceNodes() const
{
    std::vector<Node_Base*> sources;
    sources.reserve(inputs_.size());
    for (Port_Base* port : inputs_) {
        auto* input = dynamic_cast<Port_In*>(port);
        if (input && input->GetSource())
            sources.push_back(input->GetSource()->GetOwner());
    }
    return sources;
}

bool Node_Base::Clock()
{
    bool changed = false;
    // The |= evaluates its right side even when changed is already true; a short-circuiting ||
    // would skip the remaining commits.
    for (Port_Base* port : clockedOutputs_)
        changed |= port->ClockCommit();
    changed |= ClockUpdate();
    return changed;
}

void Node_Base::ConfigurationChanged()
{
    if (owningManager_)
        owningManager_->NodeChanged(*this);
}

void Node_Base::Ask(const ParamSource& source, const char* name, int& v)
{
    // The value starts as the caller's default, and v is overwritten only when the source reports
    // an answer.
    QZC::ParamValue value(v);
    if (source && source(name, value))
        v = value.int_value;
}

void Node_Base::AskWidth(const ParamSource& source, const char* name, int& w) const
{
    // The default goes through ClampWidth too, so w ends within 0 to kMaxPortWidth even when
    // nothing answers.
    int v = w;
    Ask(source, name, v);
    w = ClampWidth(v);
}

int Node_Base::ClampWidth(int w) const
{
    return w < 0 ? 0 : CheckedWidth(w);
}

// Hands the caller's value straight to the source and ignores its answer, so whatever the source
// writes there stays.
void Node_Base::Ask(const ParamSource& source, const char* name, QZC::ParamValue& v)
{
    if (source)
        source(name, v);
}

}  // namespace Sim
