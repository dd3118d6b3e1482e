// The vastfunction node base: finding and binding a cell's model library,
// registering parameters, clocks and ports, and the value exchange of
// evaluation and clock edges.
#include "cyclar/nodes_vmdl.h"

#include "cyclar/DynamicLibrary.h"
#include "cyclar/messages.h"
#include "cyclar/sim_builder.h"
#include "cyclar/vmdl_contract.h"
#include "vmdl_cells.h"

#include <stdexcept>
#include <type_traits>

namespace Sim {

struct VmdlEntryPoints {
    decltype(&vmdl_create_model) create = nullptr;
    decltype(&vmdl_init_model) init = nullptr;
    decltype(&vmdl_delete_model) destroy = nullptr;
    decltype(&vmdl_add_string_parameter_information) addString = nullptr;
    decltype(&vmdl_add_integer_parameter_information) addInteger = nullptr;
    decltype(&vmdl_add_port_information) addPort = nullptr;
    decltype(&vmdl_get_port_value_as_vlib_int) getValue = nullptr;
    decltype(&vmdl_set_port_value_by_vlib_int) setValue = nullptr;
    decltype(&vmdl_get_port_value) getPortValue = nullptr;
    decltype(&vmdl_set_port_value) setPortValue = nullptr;
    decltype(&vmdl_evaluate_model) evaluate = nullptr;

    // Looks every entry point up, in the contract's order; true when all exist.
    bool Bind(const DynamicLibrary& library)
    {
        bool all = true;
        auto bind = [&](auto& slot, const char* name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(library.getSymbolAddress(name));
            all = all && slot != nullptr;
        };
        bind(create, "vmdl_create_model");
        bind(init, "vmdl_init_model");
        bind(destroy, "vmdl_delete_model");
        bind(addString, "vmdl_add_string_parameter_information");
        bind(addInteger, "vmdl_add_integer_parameter_information");
        bind(addPort, "vmdl_add_port_information");
        bind(getValue, "vmdl_get_port_value_as_vlib_int");
        bind(setValue, "vmdl_set_port_value_by_vlib_int");
        bind(getPortValue, "vmdl_get_port_value");
        bind(setPortValue, "vmdl_set_port_value");
        bind(evaluate, "vmdl_evaluate_model");
        return all;
    }
};

namespace {

// Model libraries are modules of the platform's kind.
constexpr char kModuleExtension[] = ".so";

}  // namespace

Node_VMDL::Node_VMDL() : entry_(std::make_unique<VmdlEntryPoints>())
{
}

Node_VMDL::~Node_VMDL()
{
    // The model is the library's: it goes back through the library's own
    // delete call, and the library stays loaded.
    if (HasModel())
        entry_->destroy(model_);
}

bool Node_VMDL::HasModel() const
{
    return library_ && library_->getLibraryInstance() && model_;
}

void Node_VMDL::Unbind()
{
    model_ = nullptr;
    if (library_)
        library_->setLibraryInstance(nullptr);
}

void Node_VMDL::LoadModel(const std::string& library)
{
    const std::string prefix = ModelDllPath + "/";
    auto pathOf = [&prefix](const char* name) { return prefix + name + kModuleExtension; };
    libraryPath_ = prefix + library + kModuleExtension;
    postMessage(MessageSeverity::Trace, "DLL PATH = " + ModelDllPath);
    postMessage(MessageSeverity::Trace, "LOADING DLL: " + libraryPath_);

    // The suite's run time first, in its load order; the loader keeps what it
    // loaded, so only the outcome is kept here.
    struct Support {
        const char* name;
        const char* note;  // reported when missing; null: not required
        bool loaded;
    };
    Support support[] = {
        {"vast_stl", "(VMDL req STL)", false},
        {"gbx_util", nullptr, false},
        {"vast_xml_parser", "(VMDL req XML)", false},
        {"vast_info", "(VMDL req VAST)", false},
        {"vlib_int", nullptr, false},
        {"vmdl_base", "(VMDL req BASE)", false},
    };
    for (Support& s : support)
        s.loaded = DynamicLibrary(pathOf(s.name)).getLibraryInstance() != nullptr;
    library_ = std::make_unique<DynamicLibrary>(libraryPath_);

    // Missing pieces in the order of the report: the base, the model, then
    // the rest of the run time.
    const Support& base = support[5];
    std::string missing;
    if (!base.loaded)
        missing += pathOf(base.name) + base.note;
    if (!library_->getLibraryInstance())
        missing += libraryPath_ + " (Function Model)";
    for (const Support* s : {&support[0], &support[2], &support[3]})
        if (!s->loaded)
            missing += pathOf(s->name) + s->note;
    if (!missing.empty()) {
        postMessage(MessageSeverity::FatalError, "Unable to load DLL: " + missing + "dll_path: " + ModelDllPath);
        Unbind();
    }

    const bool linked = library_->getLibraryInstance() && entry_->Bind(*library_);
    if (linked) {
        model_ = entry_->create();
    } else {
        postMessage(MessageSeverity::FatalError, "Unable to link to DLL model: " + libraryPath_);
        Unbind();
    }
    if (!model_) {
        postMessage(MessageSeverity::FatalError, "DLL failed to create a model: " + libraryPath_);
        Unbind();
    }
}

void Node_VMDL::AddIntegerParameter(const std::string& name, int32_t value)
{
    if (HasModel())
        entry_->addInteger(model_, name.c_str(), value);
}

void Node_VMDL::AddStringParameter(const std::string& name, const std::string& value)
{
    if (HasModel())
        entry_->addString(model_, name.c_str(), value.c_str());
}

void Node_VMDL::ForwardParams(const CellParams& params)
{
    for (size_t i = 0; i < params.specs.size(); ++i) {
        const QZC::ParamValue& v = params.values[i];
        switch (params.specs[i].kind) {
        case ParamKind::Text: AddStringParameter(params.specs[i].name, v.ToString()); break;
        case ParamKind::Path: AddStringParameter(params.specs[i].name, v.text); break;
        case ParamKind::Integer: AddIntegerParameter(params.specs[i].name, v.int_value); break;
        }
    }
}

int Node_VMDL::FitWidth(int64_t width) const
{
    // The model is told the width the port really has.
    return width < 0 ? 0 : CheckedWidth(width);
}

void Node_VMDL::AddClock(const std::string& name)
{
    clocks_.push_back(name);
    if (HasModel())
        entry_->addPort(model_, name.c_str(), true, 1);
}

void Node_VMDL::AddInputPort(const std::string& name, int64_t width, int kind)
{
    const int w = FitWidth(width);
    if (HasModel())
        entry_->addPort(model_, name.c_str(), false, w);
    Port_Base* port = AddPort(NewInputPort(name, w, kind));
    if (port)
        inputs_.push_back({name, port, VLIB_UINTEGER(0u, port->GetWidth())});
}

void Node_VMDL::AddOutputPort(const std::string& name, int64_t width)
{
    const int w = FitWidth(width);
    if (HasModel())
        entry_->addPort(model_, name.c_str(), true, w);
    Port_Base* port = AddPort(NewOutputPort(name, w));
    if (port)
        outputs_.push_back({name, port, VLIB_UINTEGER(0u, port->GetWidth())});
}

void Node_VMDL::MakePorts(const std::vector<PortSpec>& ports, CellParams& params)
{
    for (const PortSpec& p : ports) {
        switch (p.role) {
        case PortRole::Clock: AddClock(p.name); break;
        case PortRole::Input: AddInputPort(p.name, PortWidth(p, params), p.kind); break;
        case PortRole::Output: AddOutputPort(p.name, PortWidth(p, params)); break;
        }
    }
}

void Node_VMDL::BuildCell(const char* library, const std::vector<ParamSpec>& params, const std::vector<PortSpec>& ports,
                          const ParamSource& source)
{
    LoadModel(library);
    if (!HasModel())
        return;
    CellParams values(params);
    values.Read(source);
    ForwardParams(values);
    MakePorts(ports, values);
}

void Node_VMDL::PipelineFrom(const ParamSource& source, const char* name)
{
    int pipeline = 0;
    Ask(source, name, pipeline);
    registered_ = pipeline != 0;
}

void Node_VMDL::InputConnected(Port_Base* input)
{
    if (HasModel() && input)
        entry_->addPort(model_, input->GetName().c_str(), true, input->GetWidth());
}

void Node_VMDL::InitRun()
{
    if (HasModel())
        entry_->init(model_);
}

bool Node_VMDL::ReadOutputs()
{
    bool changed = false;
    for (OutputRecord& out : outputs_) {
        const VLIB_UINTEGER* value = entry_->getValue(model_, out.name.c_str());
        if (!value) {
            // The output keeps its value; one report per node is enough.
            if (!reportedNoValue_)
                postMessage(MessageSeverity::Error, "Model library " + libraryPath_ + " gave no value for output '" +
                                                        out.name + "' of node '" + GetName() + "'.");
            reportedNoValue_ = true;
            continue;
        }
        out.read = *value;
        changed |= out.port->SetValue(out.read);
    }
    return changed;
}

bool Node_VMDL::Evaluate()
{
    if (!HasModel())
        return false;
    for (InputRecord& in : inputs_) {
        const VLIB_UINTEGER& now = in.port->GetValue();
        if (now != in.lastSent) {
            in.lastSent = now;
            entry_->setValue(model_, in.name.c_str(), &in.lastSent);
        }
    }
    entry_->evaluate(model_);
    return ReadOutputs();
}

void Node_VMDL::SetClocks(unsigned level)
{
    const VLIB_UINTEGER value(level, 1);
    for (const std::string& clock : clocks_)
        entry_->setValue(model_, clock.c_str(), &value);
}

bool Node_VMDL::ClockUpdate()
{
    if (!HasModel())
        return false;
    SetClocks(1);
    entry_->evaluate(model_);
    SetClocks(0);
    entry_->evaluate(model_);
    return ReadOutputs();
}

std::optional<std::string> Node_VMDL::TraceText()
{
    std::string text = "VMDL |In ";
    for (const InputRecord& in : inputs_)
        text += " " + in.name + " = " + in.lastSent.to_hex_string();
    text += " |Out ";
    for (const OutputRecord& out : outputs_) {
        const VLIB_UINTEGER* value = HasModel() ? entry_->getValue(model_, out.name.c_str()) : nullptr;
        text += " " + out.name + " = " + (value ? *value : out.read).to_hex_string();
    }
    return text;
}

// ---------------------------------------------------------------------------
// Parameter and port tables

CellParams::CellParams(std::vector<ParamSpec> table) : specs(std::move(table))
{
    values.reserve(specs.size());
    for (const ParamSpec& s : specs)
        values.emplace_back(s.number, s.text);
}

void CellParams::Read(const ParamSource& source)
{
    for (size_t i = 0; i < specs.size(); ++i)
        if (source)
            source(specs[i].Key(), values[i]);
}

QZC::ParamValue& CellParams::ByKey(const std::string& key)
{
    for (size_t i = 0; i < specs.size(); ++i)
        if (key == specs[i].Key())
            return values[i];
    throw std::logic_error("vastfunction cell table has no parameter " + key);
}

void CellParams::Drop(const std::string& name)
{
    for (size_t i = 0; i < specs.size(); ++i) {
        if (name == specs[i].name) {
            specs.erase(specs.begin() + static_cast<std::ptrdiff_t>(i));
            values.erase(values.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

int64_t PortWidth(const PortSpec& port, CellParams& params)
{
    if (!port.width)
        return port.fixed;
    int64_t width = params.Int(port.width);
    if (port.times)
        width *= params.Int(port.times);
    return width;
}

}  // namespace Sim
