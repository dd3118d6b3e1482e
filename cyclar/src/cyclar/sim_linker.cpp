// The port linker: connects every input of the graph to its driver as the
// database's bit slices describe it. A whole-port slice becomes a direct
// link, a slice from above bit 0 of its source goes through a downshifter,
// several slices, or one narrower than the input, through an adapter; an
// input without a slice at bit 0 reads the undefined constant.
#include "cyclar/messages.h"
#include "cyclar/sim_builder.h"
#include "cyclar/text_utils.h"

namespace Sim {

namespace {

bool isConstantPort(const QZC::Port& port)
{
    const QZC::Node* top = port.GetNode()->GetDatabase()->Top();
    return port.GetNode() == top && (port.GetName() == "(zero)" || port.GetName() == "(one)");
}

// The width of the graph's input that the database input feeds (a design
// output's is its perimeter node's); the database's width without one.
int targetWidth(Manager& manager, const QZC::Input& input)
{
    const std::string& owner = input.GetNode()->GetName();
    const bool top = owner == "(top)";
    Node_Base* node = manager.FindNode(top ? input.GetName() : owner);
    const std::string name = top ? "(perimeter io)" : input.GetName();
    if (node)
        for (Port_Base* port : node->GetInputs())
            if (port->GetName() == name)
                return port->GetWidth();
    return input.width;
}

}  // namespace

bool Builder::LinkInput(BuildContext& ctx, const QZC::Port* port)
{
    if (!port) {
        postMessage(MessageSeverity::InternalError, "Port linking pass was given a null pointer");
        return true;
    }
    if (port->IsOutput())
        return true;
    const auto& input = static_cast<const QZC::Input&>(*port);
    const std::string& owner = input.GetNode()->GetName();
    if (input.SliceCount() >= 2) {
        PlaceAdapter(ctx, input);
        return true;
    }
    const QZC::Slice* slice = input.FindSlice(0);
    if (!slice) {
        postMessage(MessageSeverity::Warning,
                    "Found a floating input port    (unconnected: " + owner + "." + input.GetName() + ")");
        Connect(ctx, "(top)", "(unused)", owner, input.GetName(), false);
        return true;
    }
    // One slice for fewer bits than the input reads: the bits above it are 0.
    if (slice->width < targetWidth(*ctx.manager, input)) {
        PlaceAdapter(ctx, input);
        return true;
    }
    // Every bit of a constant is the same: where the slice starts in it does
    // not matter (and a downshifter would take the constant's own width).
    if (slice->source_low_bit == 0 || isConstantPort(*slice->source)) {
        // The input reads the whole source, fitted to its own width.
        Connect(ctx, slice->source->GetNode()->GetName(), slice->source->GetName(), owner, input.GetName(),
                slice->inverted != 0);
        return true;
    }
    return PlaceDownshifter(ctx, input, *slice);
}

bool Builder::PlaceDownshifter(BuildContext& ctx, const QZC::Input& input, const QZC::Slice& slice)
{
    Manager& m = *ctx.manager;
    const std::string& a = slice.source->GetNode()->GetName();
    const std::string& b = slice.source->GetName();
    Node_Base* sourceNode = m.FindNode(a);
    if (!sourceNode) {
        postMessage(MessageSeverity::InternalError, "Linker could not find downshifted output node " + a);
        return false;
    }
    Port_Base* sourcePort = sourceNode->FindPort(b);
    if (!sourcePort) {
        postMessage(MessageSeverity::InternalError, "Linker could not find downshifted output port" + a + "." + b);
        return false;
    }
    // Every input taking the same source from the same bit shares one.
    const std::string d = "Downshift(" + a + ":" + b + ":" + intToString(slice.source_low_bit) + ")";
    if (!m.FindNode(d)) {
        ctx.width = sourcePort->GetWidth();
        Node_Downshifter* shifter = m.NewNode<Node_Downshifter>(d, WidthSource(ctx));
        if (!shifter)
            return false;
        shifter->SetShift(static_cast<uint32_t>(slice.source_low_bit));
        Connect(ctx, a, b, d, "from", false);
    }
    Connect(ctx, d, "to", input.GetNode()->GetName(), input.GetName(), slice.inverted != 0);
    return true;
}

void Builder::PlaceAdapter(BuildContext& ctx, const QZC::Input& input)
{
    Manager& m = *ctx.manager;
    const std::string& owner = input.GetNode()->GetName();
    const std::string d = "Adapter(" + owner + ":" + input.GetName() + ")";
    Node_Adapter* adapter = m.NewNode<Node_Adapter>(d);
    if (!adapter)
        return;
    adapter->SetSize(static_cast<int>(input.SliceCount()), input.width);
    input.ForEachSlice([&m, adapter](QZC::Slice* slice) { AddAdapterSlice(m, *adapter, *slice); });
    // Inversion lives on the slices, inside the adapter.
    Connect(ctx, d, "out", owner, input.GetName(), false);
}

void Builder::AddAdapterSlice(Manager& manager, Node_Adapter& adapter, const QZC::Slice& slice)
{
    const std::string& a = slice.source->GetNode()->GetName();
    Node_Base* sourceNode = manager.FindNode(a);
    if (!sourceNode) {
        postMessage(MessageSeverity::Error, "Linker could not find output node " + a);
        return;  // the slice contributes nothing
    }
    adapter.AddSlice(slice.source_low_bit, slice.low_bit, slice.width, sourceNode->FindPort(slice.source->GetName()),
                     slice.inverted != 0);
}

bool Builder::Connect(BuildContext& ctx, const std::string& sourceNode, const std::string& sourcePort,
                      const std::string& targetNode, const std::string& targetPort, bool inverted)
{
    Manager& m = *ctx.manager;
    Node_Base* a = m.FindNode(sourceNode);
    Node_Base* c = m.FindNode(targetNode);
    if (!a) {
        postMessage(MessageSeverity::Error, "Linker could not find output node " + sourceNode);
        return false;
    }
    if (!c) {
        postMessage(MessageSeverity::Error, "Linker could not find input node " + targetNode);
        return false;
    }
    Port_Base* b = a->FindPort(sourcePort);
    Port_Base* e = c->FindPort(targetPort);
    if (!b) {
        postMessage(MessageSeverity::Error, "Linker could not find output port " + sourceNode + "." + sourcePort);
        return false;
    }
    if (!e) {
        postMessage(MessageSeverity::Error, "Linker could not find input port " + targetNode + "." + targetPort);
        return false;
    }
    if (inverted) {
        auto* input = dynamic_cast<Port_In*>(e);
        if (!input) {
            postMessage(MessageSeverity::InternalError, "Linker attempting to route data into a NON-INPUT port");
            return false;
        }
        input->SetInvertMask(nullptr);
    }
    e->SetSource(b);
    return true;
}

}  // namespace Sim
