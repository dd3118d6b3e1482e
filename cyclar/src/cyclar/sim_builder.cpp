/*
 * Turns a netlist database into the graph of simulation nodes that the Manager holds. Each
 * database node becomes a node class picked by its type code and, for many codes, by a width, sign
 * or pipeline parameter; the top's ports become perimeter nodes. Linking finds nodes by name, so
 * creation has to come before it. A BuildContext runs through all the passes with the manager, the
 * width for the next node made from a width alone, and the failure flag.
 */
#include "cyclar/sim_builder.h"

#include "cyclar/messages.h"
#include "cyclar/nodes_logic.h"
#include "cyclar/nodes_mux.h"
#include "cyclar/nodes_register.h"
#include "cyclar/nodes_shift.h"
#include "cyclar/nodes_vmdl.h"
#include "cyclar/sim_type_codes.h"
#include "cyclar/text_utils.h"

namespace Sim {

// One value for the whole process: each Build overwrites it, before it creates any node.
std::string ModelDllPath;

// Answers every parameter name with ctx.width. The context is captured by reference and read at
// the call, so it must outlive the source and have its width set before the node asks.
ParamSource Builder::WidthSource(const BuildContext& ctx)
{
    return [&ctx](const char*, QZC::ParamValue& value) {
        value.SetInt(ctx.width);
        return true;
    };
}

// The node is captured by reference and must outlive the source; the result of LookupParam tells
// the caller whether the name was found.
ParamSource Builder::NodeSource(const QZC::Node& node)
{
    return [&node](const char* name, QZC::ParamValue& value) { return node.LookupParam(name, value); };
}

// Returns ctx.failed, so true means that a node had an unrecognized operator code.
bool Builder::Build(const QZC::SimDB& database, Manager& manager)
{
    postMessage(MessageSeverity::Trace, "(" + manager.GetDesignName() + " build begins)");
    ModelDllPath = database.GetTopParam("dll_path");
    BuildContext ctx{&manager, 0, false};
    // The pass goes on after a failure, so one run reports every unrecognized code.
    database.ForEachNode([&ctx](QZC::Node* node) { CreateNode(ctx, *node); });
    // After a failure the graph lacks nodes, and linking would only add errors about missing
    // drivers.
    if (!ctx.failed) {
        database.ForEachTopPort([&ctx](QZC::Port* port) { CreateDesignInput(ctx, *port); });
        // Design outputs are linked as they are created, so the nodes and design inputs that can
        // drive them must already exist.
        database.ForEachTopPort([&ctx](QZC::Port* port) { CreateDesignOutput(ctx, *port); });
        // Comes last, when every possible driver exists; nodes may therefore feed each other in
        // any order, loops included.
        database.ForEachNode([&ctx](QZC::Node* node) { LinkNode(ctx, *node); });
    }
    postMessage(MessageSeverity::Trace, "(" + manager.GetDesignName() + " build ends)");
    return ctx.failed;
}

namespace {

// The integer part of a parameter, or none when the node lacks it.
bool intParam(const QZC::Node& node, const char* name, int32_t& v)
{
    // When the parameter is missing, v keeps the caller's value. One set through SetString yields
    // 0, as that resets int_value.
    const QZC::Param* p = node.FindParam(name);
    if (!p)
        return false;
    v = p->value.int_value;
    return true;
}

// Takes Small up to and including the limit: with limit 32, width 32 gives Small and 33 gives
// Wide. Without the parameter, smallWhenAbsent decides.
template <class Small, class Wide>
Node_Base* bySize(Manager& m, const QZC::Node& node, const char* param, bool smallWhenAbsent, int32_t limit,
                  const ParamSource& source)
{
    int32_t v = 0;
    bool small = intParam(node, param, v) ? v <= limit : smallWhenAbsent;
    return small ? static_cast<Node_Base*>(m.NewNode<Small>(node.GetName(), source))
                 : static_cast<Node_Base*>(m.NewNode<Wide>(node.GetName(), source));
}

// Only the value 1 selects Signed; a missing parameter or another value gives Unsigned.
template <class Signed, class Unsigned>
Node_Base* bySign(Manager& m, const QZC::Node& node, const ParamSource& source)
{
    int32_t v = 0;
    return intParam(node, "signed", v) && v == 1 ? static_cast<Node_Base*>(m.NewNode<Signed>(node.GetName(), source))
                                                 : static_cast<Node_Base*>(m.NewNode<Unsigned>(node.GetName(), source));
}

// Piped is taken for any non-zero depth; a missing parameter counts as no pipeline.
template <class Piped, class Plain>
Node_Base* byPipeline(Manager& m, const QZC::Node& node, const ParamSource& source)
{
    int32_t v = 0;
    return intParam(node, "lpm_pipeline", v) && v != 0
               ? static_cast<Node_Base*>(m.NewNode<Piped>(node.GetName(), source))
               : static_cast<Node_Base*>(m.NewNode<Plain>(node.GetName(), source));
}

}  // namespace

// Returns true even for an unrecognized code; the failure is recorded in ctx.failed, which Build
// checks.
bool Builder::CreateNode(BuildContext& ctx, const QZC::Node& node)
{
    Manager& m = *ctx.manager;
    const std::string& name = node.GetName();
    ParamSource src = NodeSource(node);
    int32_t v = 0;
    switch (node.type_code) {
    // A missing array_width means a single bit, here and for kCodeMux2.
    case kCodeDFFE:
        if (!intParam(node, "array_width", v) || v == 1)
            m.NewNode<Node_DFFE_Bit>(name, src);
        else
            m.NewNode<Node_DFFE>(name, src);
        break;
    // Three classes by width: 1 gives Node_MuxSimple, 8 gives Node_MuxSmall, 33 gives
    // Node_Mux2to1.
    case kCodeMux2:
        if (!intParam(node, "array_width", v) || v == 1)
            m.NewNode<Node_MuxSimple>(name, src);
        else if (v <= 32)
            m.NewNode<Node_MuxSmall>(name, src);
        else
            m.NewNode<Node_Mux2to1>(name, src);
        break;
    case kCodeCombOr: bySize<Node_CombOr_Sm, Node_CombOr>(m, node, "width_datain", true, 32, src); break;
    case kCodeCombXor: bySize<Node_CombXor_Sm, Node_CombXor>(m, node, "width_datain", true, 32, src); break;
    case kCodeCombAnd: bySize<Node_CombAnd_Sm, Node_CombAnd>(m, node, "width_datain", true, 32, src); break;
    // The unsigned limit is 31, not the 32 of the other operators: a width_o of 32 already takes
    // Node_UnsnAdd.
    case kCodeAdd:
        // Without "width_o" the adder's width is unknown here: the wide class
        // handles every width.
        if (intParam(node, "signed", v) && v == 1)
            m.NewNode<Node_SignAdd>(name, src);
        else
            bySize<Node_UnsnAdd_Sm, Node_UnsnAdd>(m, node, "width_o", false, 31, src);
        break;
    case kCodeMul: bySign<Node_SignMul, Node_UnsnMul>(m, node, src); break;
    case kCodeAddSub: bySign<Node_SignAddSub, Node_UnsnAddSub>(m, node, src); break;
    // Unlike kCodeMux below, a missing width_data selects the wide class.
    case kCodeSelector: bySize<Node_Selector_Sm, Node_Selector>(m, node, "width_data", false, 32, src); break;
    case kCodeCmpLE: bySign<Node_SignCmpLE, Node_UnsnCmpLE>(m, node, src); break;
    case kCodeBufTri: m.NewNode<Node_BufTri>(name, src); break;
    case kCodeMux: bySize<Node_Mux_Sm, Node_Mux>(m, node, "width_data", true, 32, src); break;
    case kCodeDiv: bySign<Node_SignDiv, Node_UnsnDiv>(m, node, src); break;
    case kCodeMod: bySign<Node_SignMod, Node_UnsnMod>(m, node, src); break;
    case kCodeSHL: m.NewNode<Node_SHL>(name, src); break;
    case kCodeSHR: m.NewNode<Node_SHR>(name, src); break;
    case kCodeROL: m.NewNode<Node_ROL>(name, src); break;
    case kCodeROR: m.NewNode<Node_ROR>(name, src); break;
    case kCodeBufDrn: m.NewNode<Node_BufDrn>(name, src); break;
    case kCodeDecoder: m.NewNode<Node_Decoder>(name, src); break;
    case kCodeBusMux2: m.NewNode<Node_BusMux2>(name, src); break;
    case kCodeLatch: m.NewNode<Node_Latch>(name, src); break;
    case kCodeLpmCompare: byPipeline<Node_LpmComparePiped, Node_LpmCompare>(m, node, src); break;
    case kCodeNrvShiftTaps: m.NewNode<Node_NrvShiftTaps>(name, src); break;
    case kCodeAbs: m.NewNode<Node_Abs>(name, src); break;
    case kCodeMuxConc: byPipeline<Node_MuxPiped, Node_MuxConc>(m, node, src); break;
    case kCodeNrvSyncRam: m.NewNode<Node_NrvSyncRam>(name, src); break;
    case kCodeLpmMult: m.NewNode<Node_LpmMult>(name, src); break;
    case kCodeNrvAccumulate: m.NewNode<Node_NrvAccumulate>(name, src); break;
    case kCodeLpmAddSub: m.NewNode<Node_LpmAddSub>(name, src); break;
    case kCodeParallelAdd: m.NewNode<Node_ParallelAdd>(name, src); break;
    case kCodeCounter: m.NewNode<Node_Counter>(name, src); break;
    case kCodeRamDP: m.NewNode<Node_RamDP>(name, src); break;
    case kCodeNrvMultAdd: m.NewNode<Node_NrvMultAdd>(name, src); break;
    case kCodeGrayCounter: m.NewNode<Node_GrayCounter>(name, src); break;
    case kCodeSnglFifo: m.NewNode<Node_SnglFifo>(name, src); break;
    case kCodeDualFifo: m.NewNode<Node_DualFifo>(name, src); break;
    case kCodeNorvaneSyncRam: m.NewNode<Node_NorvaneSyncRam>(name, src); break;
    default:
        postMessage(MessageSeverity::FatalError,
                    "Unrecognized operator code (" + intToString(node.type_code) + ") for DB node " + name);
        ctx.failed = true;
        break;
    }
    return true;
}

namespace {

// These top ports are constants that the linker uses as sources under "(top)", so they get no
// perimeter node.
bool isConstantName(const std::string& name)
{
    return name == "(one)" || name == "(zero)" || name == "(unused)";
}

}  // namespace

// Seen from inside the design, a top port that is an output drives the graph, which makes it a
// design input.
bool Builder::CreateDesignInput(BuildContext& ctx, const QZC::Port& port)
{
    if (isConstantName(port.GetName()) || !port.IsOutput())
        return true;
    // Must be set before NewNode, whose source reads it from the context.
    ctx.width = port.width;
    ctx.manager->NewNode<Node_Perimeter_In>(port.GetName(), WidthSource(ctx));
    return true;
}

bool Builder::CreateDesignOutput(BuildContext& ctx, const QZC::Port& port)
{
    if (isConstantName(port.GetName()) || port.IsOutput())
        return true;
    ctx.width = port.width;
    // The node must exist before LinkInput, which looks it up by the port's name for its width and
    // as the link's target.
    if (ctx.manager->NewNode<Node_Perimeter_Out>(port.GetName(), WidthSource(ctx)))
        LinkInput(ctx, &port);
    return true;
}

// All ports are passed on, because LinkInput skips outputs itself. Its result is dropped: a link
// that fails is reported in a message but does not set ctx.failed.
bool Builder::LinkNode(BuildContext& ctx, const QZC::Node& node)
{
    node.ForEachPort([&ctx](QZC::Port* port) { LinkInput(ctx, port); });
    return true;
}

}  // namespace Sim
