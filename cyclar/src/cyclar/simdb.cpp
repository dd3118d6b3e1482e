/*
 * Holds a netlist in memory: nodes own ports and parameters, inputs own slices, and a slice ties a
 * range of input bits to a range of bits on a source port. The database owns its nodes and, apart
 * from their list, a top node that carries the constant ports and the design's own inputs and
 * outputs. A graph is built from nodes, then ports, then slices, since a slice needs both its
 * ends. Asking for a node or port name already taken posts an error and hands back the existing
 * object.
 */
#include "cyclar/simdb.h"

#include "cyclar/messages.h"

namespace QZC {

// ---------------------------------------------------------------------------
// Ports and slices

void Port::Log() const
{
    log_write("OUTPUT '%s'   port width: %d     fanout: %d", name_.c_str(), width, fanout);
}

void Input::Log() const
{
    log_write("INPUT '%s'   port width: %d", GetName().c_str(), width);
    log_indent(1);
    for (const auto& s : slices_) {
        log_write("Link this [%d:%d] to source %s.%s[%d:%d]   (%d bits)  %s", s->low_bit, s->low_bit + s->width - 1,
                  s->source->GetNode()->GetName().c_str(), s->source->GetName().c_str(), s->source_low_bit,
                  s->source_low_bit + s->width - 1, s->width, s->inverted ? "INVERTED" : ";");
    }
    log_unindent(1);
}

// Null means nothing was linked, because the source was null or the range meets a slice already
// here. Otherwise the input owns the new slice and the caller only borrows the pointer.
Slice* Input::NewSlice(int32_t lowBit, int32_t width_, Port* source, int32_t sourceLowBit, bool inverted)
{
    if (!source) {
        postMessage(MessageSeverity::InternalError, "Passed a null ptr into Input::NewSlice.");
        return nullptr;
    }
    if (width_ > 32 && source->GetName() == "(one)") {
        // Wide constant ones travel as inverted zeros: inverted ones are
        // plain zeros.
        source = GetNode()->GetDatabase()->ZeroPort();
        inverted = !inverted;
    }
    // Both ends are inclusive and held in 64 bits, so a high lowBit cannot overflow. New bits 4 to
    // 7 pass beside a slice on 8 to 15, since 8 <= 7 fails; new bits 4 to 8 clash at bit 8.
    int64_t lo = lowBit, hi = int64_t(lowBit) + width_ - 1;
    // The loop goes on after a hit, so each slice in the way gets its own message.
    bool overlaps = false;
    for (const auto& s : slices_) {
        int64_t slo = s->low_bit, shi = int64_t(s->low_bit) + s->width - 1;
        if (lo <= shi && slo <= hi) {
            postMessage(MessageSeverity::Error, "Ignored overlapping bit Slice found in Input Port " + GetName() +
                                                    " (link source: " + source->GetName() + ")");
            overlaps = true;
        }
    }
    if (overlaps)
        return nullptr;
    slices_.push_back(std::make_unique<Slice>(this, source, sourceLowBit, lowBit, width_, inverted));
    // Counted on the source really stored: a wide constant one adds to the zero port's fanout, and
    // a refused slice adds nothing.
    ++source->fanout;
    return slices_.back().get();
}

// NewSlice refuses overlaps, so at most one slice covers a bit; null means the bit has no link.
Slice* Input::FindSlice(int32_t bit) const
{
    for (const auto& s : slices_)
        if (bit >= s->low_bit && int64_t(bit) <= int64_t(s->low_bit) + s->width - 1)
            return s.get();
    return nullptr;
}

void Input::ForEachSlice(const std::function<void(Slice*)>& visit) const
{
    for (const auto& s : slices_)
        visit(s.get());
}

// ---------------------------------------------------------------------------
// Nodes

Port* Node::NewPort(const std::string& name, int direction)
{
    // The existing port comes back whatever its direction, so a caller that asked for an input can
    // receive an output.
    if (Port* existing = FindPort(name)) {
        postMessage(MessageSeverity::Error, "Encountered duplicate port name '" + name + "' on node '" + name_ +
                                                "'. Ports require unique names.");
        return existing;
    }
    std::unique_ptr<Port> port;
    if (direction == kInput)
        port = std::make_unique<Input>(this, name);
    else if (direction == kOutput)
        port = std::make_unique<Port>(this, name);
    else {
        postMessage(MessageSeverity::InternalError, "Unrecognized Port direction code in NewPort.");
        return nullptr;
    }
    Port* raw = port.get();
    ports_.emplace(name, std::move(port));
    return raw;
}

Port* Node::FindPort(const std::string& name) const
{
    auto it = ports_.find(name);
    return it == ports_.end() ? nullptr : it->second.get();
}

void Node::ForEachPort(const std::function<void(Port*)>& visit) const
{
    for (const auto& entry : ports_)
        visit(entry.second.get());
}

void Node::SetParam(const std::string& name, const ParamValue& value)
{
    // The whole Param is replaced, so a pointer that FindParam gave earlier for this name is no
    // longer valid.
    params_[name] = std::make_unique<Param>(Param{name, value, this});
}

const Param* Node::FindParam(const std::string& name) const
{
    auto it = params_.find(name);
    return it == params_.end() ? nullptr : it->second.get();
}

// Leaves value untouched when it returns false, so a caller can preset a default.
bool Node::LookupParam(const char* name, ParamValue& value) const
{
    if (!name)
        return false;
    const Param* p = FindParam(name);
    if (!p)
        return false;
    value.int_value = p->value.int_value;
    value.text = p->value.text;
    return true;
}

void Node::ForEachParam(const std::function<void(const Param&)>& visit) const
{
    for (const auto& entry : params_)
        visit(*entry.second);
}

// ---------------------------------------------------------------------------
// The database

SimDB::SimDB() : top_(std::make_unique<Node>(this, "(top)"))
{
    top_->NewPort("(zero)", Node::kOutput);
    top_->NewPort("(one)", Node::kOutput);
}

SimDB::~SimDB() = default;

Node* SimDB::NewNode(const std::string& name)
{
    if (Node* existing = FindNode(name)) {
        postMessage(MessageSeverity::Error, "Namespace collision when creating node. Name:" + name);
        return existing;
    }
    ++node_count_;
    nodes_.push_back(std::make_unique<Node>(this, name));
    Node* node = nodes_.back().get();
    byName_.emplace(name, node);
    return node;
}

Node* SimDB::FindNode(const std::string& name) const
{
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

Port* SimDB::ZeroPort() const
{
    return top_->FindPort("(zero)");
}

Port* SimDB::OnePort() const
{
    return top_->FindPort("(one)");
}

Port* SimDB::FindTopPort(const std::string& name) const
{
    return top_->FindPort(name);
}

// Directions on the top node are seen from inside the design: a design input drives logic, so it
// is an output port, and a design output is an Input that takes slices.
Port* SimDB::NewDesignInput(const std::string& name)
{
    return top_->NewPort(name, Node::kOutput);
}

Input* SimDB::NewDesignOutput(const std::string& name)
{
    // The cast yields null when the name already belongs to an output port, which NewPort then
    // returns.
    return dynamic_cast<Input*>(top_->NewPort(name, Node::kInput));
}

void SimDB::SetTopParam(const std::string& name, const std::string& value)
{
    top_->SetParam(name, ParamValue(0, value));
}

std::string SimDB::GetTopParam(const std::string& name) const
{
    const Param* p = top_->FindParam(name);
    return p ? p->value.ToString() : std::string();
}

void SimDB::ForEachNode(const std::function<void(Node*)>& visit) const
{
    for (const auto& node : nodes_)
        visit(node.get());
}

void SimDB::ForEachTopPort(const std::function<void(Port*)>& visit) const
{
    top_->ForEachPort(visit);
}

// Nodes live on the heap behind unique pointers, so the moves keep their addresses, and the name
// index, slices and port pointers stay valid.
void SimDB::TakeContents(SimDB& other)
{
    nodes_ = std::move(other.nodes_);
    byName_ = std::move(other.byName_);
    top_ = std::move(other.top_);
    integer_table_ = std::move(other.integer_table_);
    reserved_ = other.reserved_;
    node_count_ = other.node_count_;
    // Each node points back at its database, and NewSlice follows that pointer to find the zero
    // port. Load's source database dies on return, so all of them must be turned to this one.
    top_->database_ = this;
    for (auto& node : nodes_)
        node->database_ = this;
    other.top_ = std::make_unique<Node>(&other, "(top)");
    other.nodes_.clear();
    other.byName_.clear();
    other.node_count_ = 0;
}

// Appends to inputs without clearing it. The top node is not in the node list, so design outputs
// are left out. The result is the node count, not the number of inputs found.
int32_t InputSliceScan::Run(std::vector<Input*>& inputs, const SimDB& database)
{
    database.ForEachNode([&inputs](Node* node) {
        node->ForEachPort([&inputs](Port* port) {
            if (!port->IsOutput())
                inputs.push_back(static_cast<Input*>(port));
        });
    });
    return database.NodeCount();
}

}  // namespace QZC
