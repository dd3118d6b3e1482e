/*
 * Writes a Tcl component description, the model's name plus "_hw.tcl", for each model that has a
 * synthesis output mode, has not switched the description off and has a CModel. The CModels come
 * from CModelGenPass and the conduit records from ConduitSetupPass, which is why the pass declares
 * both as required. describe() joins the two sources by port name and fills a HwTcl object with
 * the module's names, file sets, clock, reset and conduits; apply() then dumps that object to the
 * file. Strings enter the description as values of the design's Context, made by text().
 */
#include "unitcore/hwtclgenpass.h"

#include <map>

#include "fsdk/busblocks_names.h"
#include "fsdk/conduitsetuppass.h"
#include "fsdk/globals.h"
#include "fsdk/hwtcl.h"
#include "hdl.h"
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
    // The callback is named after its set, so "sim_vhdl" gets the procedure "sim_vhdl_files" and
    // the two sets of one description never share a procedure name.
    set.callback.name = text(name + "_files", ctx);
    for (const std::string& path : paths) {
        // Keeps what follows the last slash: "./top/top.vhd" gives "top.vhd". Without a slash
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
    p.width = text(std::to_string(width), ctx);
    return p;
}

// The description of one model's entity.
HwTcl describe(CModel& cmodel, const ConduitSetupPass::ModelConduits& conduits, Context* ctx) {
    const unitcore::HdlNames names(cmodel);
    HwTcl description(text("1.0", ctx), text(names.entity(), ctx));
    description.addModuleProperty({text("module", ctx), {}, text("NAME", ctx), text(names.entity(), ctx)});
    description.addModuleProperty({text("module", ctx), {}, text("TOP_LEVEL_HDL_MODULE", ctx), text(names.entity(), ctx)});
    // The package stands before the entity because VHDL needs a package analysed ahead of the
    // units that use it. Simulation and synthesis share this one list.
    const std::vector<std::string> files = {
        cmodel.GetFileInModelDir(unitcore::cellPackageName(), ".vhd", CModel::kFileHDL, false, false, false, false),
        cmodel.GetFileInModelDir(names.entity(), ".vhd", CModel::kFileHDL, false, false, false, false)};
    description.addFileSet(fileSet("sim_vhdl", hwtcl::SIM_VHDL, files, ctx));
    description.addFileSet(fileSet("synth", hwtcl::BRISAL_SYNTH, files, ctx));

    hwtcl::Interface clock;
    clock.kind = hwtcl::ClockEnd;
    clock.name = text("clock", ctx);
    clock.ports.push_back(port("clock", names.clock(), "clk", hwtcl::Input, 1, ctx));
    description.addInterface(clock);
    hwtcl::Interface reset;
    reset.kind = hwtcl::ResetEnd;
    reset.name = text("reset", ctx);
    // The value "clock" is the name of the interface added above, not of the HDL port, so it must
    // change together with clock.name.
    reset.properties.push_back({text("interface", ctx), text("reset", ctx), text("associatedClock", ctx), text("clock", ctx)});
    reset.ports.push_back(port("reset", names.reset(), "reset", hwtcl::Input, 1, ctx));
    description.addInterface(reset);

    // The boundary ports the conduits name, grouped by interface.
    std::map<std::string, const ConduitInfo*> byName;
    // The map holds pointers into the caller's conduits, which therefore have to outlive it. Two
    // keys with the same text would leave the later one in place.
    for (const auto& entry : conduits) byName[entry.first->toString()] = &entry.second;
    // Units add to an interface as they are met, so inputs and outputs can share one conduit;
    // being a std::map, it hands the interfaces over in name order whatever the order of the
    // units.
    std::map<std::string, hwtcl::Interface> ifaces;
    for (const auto& unit : cmodel.getUnits()) {
        const auto* boundary = dynamic_cast<const CInOutBase*>(unit.get());
        if (!boundary) continue;
        // An input unit drives the netlist, so its signals are the unit's output ports, although
        // the entity shows them as inputs; an output unit is the reverse.
        const int count = boundary->isInput() ? boundary->countOutputPorts() : boundary->countInputPorts();
        for (int k = 0; k < count; ++k) {
            const CFuncUnitPort& p = boundary->isInput() ? boundary->getOutPort(k) : boundary->getInPort(k);
            auto found = byName.find(p.getName());
            if (found == byName.end() || !found->second->interfaceName.valid()) continue;
            const ConduitInfo& conduit = *found->second;
            const std::string name = conduit.interfaceName->getString();
            hwtcl::Interface& iface = ifaces[name];
            iface.kind = hwtcl::ConduitEnd;
            iface.name = text(name, ctx);
            const std::string role = conduit.role.valid() ? conduit.role->getString() : "data";
            iface.ports.push_back(port(name, names.port(*boundary, k), role,
                                       boundary->isInput() ? hwtcl::Input : hwtcl::Output, p.getWidth(), ctx));
        }
    }
    for (auto& entry : ifaces) description.addInterface(entry.second);
    return description;
}

}  // namespace

const std::string HwTclGenPass::sName = "HwTclGenPass";

Pass* HwTclGenPass::create() { return new HwTclGenPass; }

void HwTclGenPass::declare(PassDeclarations& declarations) {
    declarations.requirePass(CModelGenPass::sName);
    declarations.requirePass(ConduitSetupPass::sName);
}

void HwTclGenPass::apply(PassContext& context) {
    const CModelDatabaseHandle database = static_cast<CModelGenPass&>(context.getPass(CModelGenPass::sName)).getCModelDatabase();
    auto& conduits = static_cast<ConduitSetupPass&>(context.getPass(ConduitSetupPass::sName));
    Context* ctx = context.getDesign().getContext();
    for (const Model& model : context.getDesign()) {
        if (!model.getParam(A_SYNTH_OUTPUT_MODE.get(ctx)).valid()) continue;
        // Only an explicit false switches the description off; a model without the parameter still
        // gets one.
        if (model.getParam(A_GENERATE_HWTCL.get(ctx)) == A_FALSE.get(ctx)) continue;
        CModel* cmodel = database.getCModel(model);
        if (!cmodel) continue;
        const HwTcl description = describe(*cmodel, conduits.getConduitInfosForModel(&model), ctx);
        const std::string path = cmodel->GetFileInModelDir(cmodel->get_name() + "_hw", ".tcl", CModel::kFileOther);
        std::FILE* file = cmodel->OpenFileDesc(path, "w");
        if (!file) continue;  // reported by OpenFileDesc
        const bool written = description.dumpToFile(file);
        // fclose stands first in the condition so that the file is closed even when the dump
        // failed. Its own result counts too, since buffered text may fail to reach the disk only
        // at the close.
        if (std::fclose(file) != 0 || !written) FENBA_showErrorMessage("HWTCL_NOT_WRITTEN", {{"file", path}});
    }
}

}  // namespace fsdk
