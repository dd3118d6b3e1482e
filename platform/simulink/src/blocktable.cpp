// The rows of getBlocksAndParametersForKintar: every block with its lines
// as drawn and the compiled attributes of the signals at its ports.
#include "model_impl.h"

namespace slhost {

using detail::Block;
using detail::Kind;

namespace {

// The engine can be null and a type id can be missing from its registry; both give an empty type
// name instead of an error. A complexity that is still inherited comes out as real, because just
// COMPLEX_YES counts as complex.
mexhost::CompiledPort compiledOf(const detail::Engine* engine, const detail::PortAttributes& p) {
    mexhost::CompiledPort c;
    c.width = p.width;
    if (const detail::DataType* t = engine ? engine->types.find(p.dataType) : nullptr)
        c.dataType = t->name;
    else
        c.dataType = "";
    c.complex = p.complexity == COMPLEX_YES;
    return c;
}

}  // namespace

std::vector<mexhost::BlockRow> Model::blocksAndParameters(const std::string& root) {
    Impl& m = *mImpl;
    if (root != m.name)
        throw mexhost::MatlabError("getBlocksAndParametersForKintar: '" + root + "' is not the model's name.");
    // What flows through a drawn port: the node output behind it; an
    // undriven one carries the engine's default, a real double scalar.
    auto signal = [&m](const std::optional<detail::Driver>& d) {
        // A drawn port without a driver, or with a driver whose block has no SimStruct yet, gets a
        // default entry, so the table can also be built before a compile.
        if (!d || !d->node->simStruct) return mexhost::CompiledPort{};
        return compiledOf(m.engine.get(), d->node->simStruct->outputs[d->output]);
    };
    std::vector<mexhost::BlockRow> rows;
    mexhost::BlockRow top;
    top.path = m.name;
    top.root = true;
    top.handle = m.rootHandle;
    rows.push_back(top);
    for (const Block* b : m.depthFirst()) {
        mexhost::BlockRow row;
        row.path = b->path;
        row.blockType = b->blockType;
        row.ancestorBlock = b->text("AncestorBlock");
        row.maskType = b->text("MaskType");
        row.referenceBlock = b->text("ReferenceBlock");
        row.primitive = b->text("Primitive");
        row.handle = b->handle;

        const auto [inputs, outputs] = m.portCounts(*b);
        // The type text counts from one while srcPort keeps the model's zero-based number: a
        // second input fed by a first output reads type "2" and srcPort 0. Without a line, both
        // source fields are -1.
        auto inputPort = [b](int port, const std::string& type) {
            mexhost::PortConnection c;
            c.type = type;
            auto line = b->lineIn.find(port);
            c.srcBlock = line == b->lineIn.end() ? -1.0 : line->second->source->handle;
            c.srcPort = line == b->lineIn.end() ? -1.0 : line->second->sourcePort;
            return c;
        };
        for (int k = 0; k < inputs; ++k) row.ports.push_back(inputPort(k, std::to_string(k + 1)));
        // Data inputs come first, then enable, then trigger. The dstPorts numbers below follow
        // this same order, so the two must change together.
        if (b->hasEnable()) row.ports.push_back(inputPort(detail::kEnablePort, "enable"));
        if (b->hasTrigger()) row.ports.push_back(inputPort(detail::kTriggerPort, "trigger"));
        for (int k = 0; k < outputs; ++k) {
            mexhost::PortConnection c;
            c.type = std::to_string(k + 1);
            auto lines = b->linesOut.find(k);
            if (lines != b->linesOut.end())
                for (const detail::Line* line : lines->second) {
                    const Block& to = *line->destination;
                    // A destination with two data inputs, an enable and a trigger port gets 2 for
                    // the enable port and 3 for the trigger port; without the enable port, the
                    // trigger port gets 2.
                    int port = line->destinationPort;
                    // Special ports are counted after the data inputs.
                    if (port == detail::kEnablePort)
                        port = m.portCounts(to).first;
                    else if (port == detail::kTriggerPort)
                        port = m.portCounts(to).first + (to.hasEnable() ? 1 : 0);
                    c.dstBlocks.push_back(to.handle);
                    c.dstPorts.push_back(port);
                }
            row.ports.push_back(c);
        }

        // Blocks with a SimStruct report their own ports. For the rest, such as subsystems, the
        // lines are followed: driverOf finds what feeds an input, behind finds what produces an
        // output.
        if (b->simStruct) {
            for (const auto& p : b->simStruct->inputs) row.inports.push_back(compiledOf(m.engine.get(), p));
            for (const auto& p : b->simStruct->outputs) row.outports.push_back(compiledOf(m.engine.get(), p));
        } else if (b->kind != Kind::EnablePort && b->kind != Kind::TriggerPort && b->kind != Kind::GotoTagVisibility) {
            for (int k = 0; k < inputs; ++k) row.inports.push_back(signal(m.driverOf(*b, k)));
            for (int k = 0; k < outputs; ++k) row.outports.push_back(signal(m.behind(*b, k, 0)));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace slhost
