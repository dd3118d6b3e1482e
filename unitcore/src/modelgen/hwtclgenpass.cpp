/*
 * Writes a Tcl hardware description for the models of the design that have a synthesis output
 * mode, unless generation is switched off for them. apply takes the generated models and the
 * conduit assignments from two earlier passes, and for each model describe builds the description,
 * addCorridorSlave adds the bus slave, and the result is dumped to a file. Interfaces refer to
 * each other by name, so the clock and reset that describe declares must keep the names the slave
 * uses. Design-side port names choose a port's interface, while the HDL names are what the
 * description shows.
 */
#include "unitcore/hwtclgenpass.h"

#include <functional>
#include <map>

#include <fileout/fileout.h>

#include "fsdk/busblocks_names.h"
#include "fsdk/conduitsetuppass.h"
#include "fsdk/corridorblocks.h"
#include "fsdk/globals.h"
#include "fsdk/hwtcl.h"
#include "hdl/hdl.h"
#include "unitcore/boundary.h"
#include "unitcore/messages.h"
#include "unitcore/modelgenpass.h"

namespace fsdk {

namespace {

hwtcl::Text text(const std::string& s, Context* ctx) { return StringValue::get(s, ctx); }

hwtcl::FileSet fileSet(const std::string& name, hwtcl::FileSetKind kind, const std::vector<std::string>& paths,
                       Context* ctx) {
    hwtcl::FileSet set;
    set.name = text(name, ctx);
    set.kind = kind;
    set.callback.name = text(name + "_files", ctx);
    for (const std::string& path : paths) {
        // The text after the last slash, so "a/b/top.vhd" gives "top.vhd". Without a slash
        // find_last_of returns npos, npos + 1 wraps to 0, and the whole path is kept.
        const std::string file = path.substr(path.find_last_of('/') + 1);
        set.callback.files.push_back({text(file, ctx), text("VHDL", ctx), text("PATH", ctx), text(path, ctx)});
    }
    return set;
}

hwtcl::InterfacePort port(const std::string& iface, const std::string& name, const std::string& role,
                          hwtcl::PortDirection direction, int width, Context* ctx) {
    hwtcl::InterfacePort p;
    p.interfaceName = text(iface, ctx);
    p.portName = text(name, ctx);
    p.role = text(role, ctx);
    p.direction = direction;
    // The width is held as decimal text, 16 as "16".
    p.width = text(std::to_string(width), ctx);
    return p;
}

// Each port of the model's boundary units, with its unit and number.
void forEachBoundaryPort(CModel& cmodel,
                         const std::function<void(const CInOutBase&, int, const CFuncUnitPort&)>& visit) {
    for (const auto& unit : cmodel.getUnits()) {
        const auto* boundary = dynamic_cast<const CInOutBase*>(unit.get());
        if (!boundary) continue;
        // An input boundary unit hands the outside value into the model, so its ports of interest
        // are its outputs; an output unit receives the value on its inputs. The number k passed to
        // the visitor counts within that one side, which is how HdlNames::port is asked for the
        // name.
        const int count = boundary->isInput() ? boundary->countOutputPorts() : boundary->countInputPorts();
        for (int k = 0; k < count; ++k)
            visit(*boundary, k, boundary->isInput() ? boundary->getOutPort(k) : boundary->getInPort(k));
    }
}

// The description of one model's entity.
HwTcl describe(CModel& cmodel, const ConduitSetupPass::ModelConduits& conduits, Context* ctx) {
    const unitcore::HdlNames names(cmodel);
    HwTcl description(text("1.0", ctx), text(names.entity(), ctx));
    description.addModuleProperty({text("module", ctx), {}, text("NAME", ctx), text(names.entity(), ctx)});
    description.addModuleProperty(
        {text("module", ctx), {}, text("TOP_LEVEL_HDL_MODULE", ctx), text(names.entity(), ctx)});
    // The cell package is listed ahead of the entity: VHDL needs a package analysed before a unit
    // that uses it. Both file sets below share this list.
    const std::vector<std::string> files = {
        cmodel.GetFileInModelDir(unitcore::cellPackageName(), ".vhd", CModel::kFileHDL, false, false, false, false),
        cmodel.GetFileInModelDir(names.entity(), ".vhd", CModel::kFileHDL, false, false, false, false)};
    description.addFileSet(fileSet("sim_vhdl", hwtcl::SIM_VHDL, files, ctx));
    description.addFileSet(fileSet("synth", hwtcl::BRISAL_SYNTH, files, ctx));

    hwtcl::Interface clock;
    clock.kind = hwtcl::ClockEnd;
    // This is the interface name that associatedClock refers to, here and in addCorridorSlave; the
    // HDL port's own name comes from HdlNames and may differ.
    clock.name = text("clock", ctx);
    clock.ports.push_back(port("clock", names.clock(), "clk", hwtcl::Input, 1, ctx));
    description.addInterface(clock);
    hwtcl::Interface reset;
    reset.kind = hwtcl::ResetEnd;
    reset.name = text("reset", ctx);
    reset.properties.push_back(
        {text("interface", ctx), text("reset", ctx), text("associatedClock", ctx), text("clock", ctx)});
    reset.ports.push_back(port("reset", names.reset(), "reset", hwtcl::Input, 1, ctx));
    description.addInterface(reset);

    // The boundary ports the conduits name, grouped by interface.
    std::map<std::string, const ConduitInfo*> byName;
    // The map points into conduits, so it must not outlive that argument. Keys are the conduit
    // names as text, to be compared with the boundary ports' names; of two entries with equal text
    // the later one wins.
    for (const auto& entry : conduits) byName[entry.first->toString()] = &entry.second;
    std::map<std::string, hwtcl::Interface> ifaces;
    forEachBoundaryPort(cmodel, [&](const CInOutBase& boundary, int k, const CFuncUnitPort& p) {
        auto found = byName.find(p.getName());
        // A port without a conduit, or whose conduit names no interface, is left out of the
        // conduit interfaces.
        if (found == byName.end() || !found->second->interfaceName.valid()) return;
        const ConduitInfo& conduit = *found->second;
        const std::string name = conduit.interfaceName->getString();
        // The first port of a name creates the interface and later ones join it, so an interface
        // is never empty. Direction is set per port, so one conduit can mix inputs and outputs.
        hwtcl::Interface& iface = ifaces[name];
        iface.kind = hwtcl::ConduitEnd;
        iface.name = text(name, ctx);
        const std::string role = conduit.role.valid() ? conduit.role->getString() : "data";
        iface.ports.push_back(port(name, names.port(boundary, k), role,
                                   boundary.isInput() ? hwtcl::Input : hwtcl::Output, p.getWidth(), ctx));
    });
    // The map is ordered by name, so the interfaces come out alphabetically, whatever order the
    // ports were visited in.
    for (auto& entry : ifaces) description.addInterface(entry.second);
    return description;
}

// The corridor slave of a model with a slave interface name: the boundary
// ports that carry that interface's bus signals, each with its role word,
// on the clock and reset of the entity. None when no port carries them.
void addCorridorSlave(HwTcl& description, CModel& cmodel, const Model& model, Context* ctx) {
    const ValueRefBase<const StringValue> iface =
        valueAs<const StringValue>(model.getParam(A_CORRIDOR_MM_SLAVE_INTERFACE_NAME.get(ctx)));
    if (!iface.valid()) return;
    const std::string name = iface->getString();
    // Boundary port names (the key's text) of the interface's signals, with
    // their role words.
    std::map<std::string, std::string> roles;
    // Keeps a key only if it is a tuple, is a bus signal and belongs to the interface called name;
    // other ports of the model pass through here and are dropped.
    const auto collect = [&](const PureValueRef& key) {
        const ValueRefBase<PureTupleValue> signal = valueAs<PureTupleValue>(key);
        if (!signal.valid() || !isCorridorMMSignal(signal)) return;
        const ValueRefBase<StringValue> owner = getCorridorMMInterfaceName(signal);
        if (!owner.valid() || owner->getString() != name) return;
        roles[key->toString()] = getCorridorMMPortTag(signal)->getString();
    };
    // Signals entering the model are wires of its input block, those leaving it are ports of its
    // output block; a model may lack either.
    if (const Block* in = model.getInputBlock())
        for (const Wire& wire : *in) collect(wire.getName());
    if (const Block* out = model.getOutputBlock())
        for (const Port& p : out->ports()) collect(p.getName());

    const unitcore::HdlNames names(cmodel);
    hwtcl::Interface slave;
    slave.kind = hwtcl::CorridorSlave;
    slave.name = text(name, ctx);
    // "clock" and "reset" are the interfaces describe has already added to this description.
    slave.properties.push_back(
        {text("interface", ctx), text(name, ctx), text("associatedClock", ctx), text("clock", ctx)});
    slave.properties.push_back(
        {text("interface", ctx), text(name, ctx), text("associatedReset", ctx), text("reset", ctx)});
    forEachBoundaryPort(cmodel, [&](const CInOutBase& boundary, int k, const CFuncUnitPort& p) {
        auto found = roles.find(p.getName());
        if (found == roles.end()) return;
        slave.ports.push_back(port(name, names.port(boundary, k), found->second,
                                   boundary.isInput() ? hwtcl::Input : hwtcl::Output, p.getWidth(), ctx));
    });
    if (!slave.ports.empty()) description.addInterface(slave);
}

}  // namespace

const std::string HwTclGenPass::sName = "HwTclGenPass";

Pass* HwTclGenPass::create() { return new HwTclGenPass; }

void HwTclGenPass::declare(PassDeclarations& declarations) {
    // apply fetches both passes by name and casts them, so they must have run before it.
    declarations.requirePass(CModelGenPass::sName);
    declarations.requirePass(ConduitSetupPass::sName);
}

void HwTclGenPass::apply(PassContext& context) {
    const CModelDatabaseHandle database =
        static_cast<CModelGenPass&>(context.getPass(CModelGenPass::sName)).getCModelDatabase();
    auto& conduits = static_cast<ConduitSetupPass&>(context.getPass(ConduitSetupPass::sName));
    Context* ctx = context.getDesign().getContext();
    for (const Model& model : context.getDesign()) {
        if (!model.getParam(A_SYNTH_OUTPUT_MODE.get(ctx)).valid()) continue;
        // Generation is on by default: only a value equal to A_FALSE turns it off.
        if (model.getParam(A_GENERATE_HWTCL.get(ctx)) == A_FALSE.get(ctx)) continue;
        CModel* cmodel = database.getCModel(model);
        if (!cmodel) continue;
        HwTcl description = describe(*cmodel, conduits.getConduitInfosForModel(&model), ctx);
        addCorridorSlave(description, *cmodel, model, ctx);
        // A model named "fir" gets the base name "fir_hw" with the extension ".tcl".
        const std::string path = cmodel->GetFileInModelDir(cmodel->get_name() + "_hw", ".tcl", CModel::kFileOther);
        std::FILE* file = cmodel->OpenFileDesc(path, "w");
        if (!file) continue;  // reported by OpenFileDesc
        // The outcome is kept until the file is closed, so a failed dump does not leave it open. A
        // close failure, which can be where buffered data fails to reach the disk, is reported
        // ahead of a failed dump.
        const bool written = description.dumpToFile(file);
        if (const fileout::Failure failure = fileout::closeFile(file))
            FENBA_showErrorMessage("FILE_NOT_WRITTEN", {{"file", path}, {"reason", *failure}});
        if (!written) FENBA_showErrorMessage("HWTCL_NOT_WRITTEN", {{"file", path}});
    }
}

}  // namespace fsdk
