/*
 * Keeps what the C++ side knows about a Simulink block: parameter names, model names, port lists,
 * error text and dynamic parameters. The data comes in a round trip: a method here calls the Java
 * peer through java(), and the peer answers with native calls that end in the setters below. Port
 * lists must have their size before the peer answers, because those setters index with at().
 * add_port_types turns the stored port data into FENB_Type objects that the caller owns.
 * block_factory maps block paths to dossiers and is shared with the native methods.
 */
#include <blockdossier/BlockDossier.h>

#include <blockdossier/JniBlock.h>
#include <blockdossier/ModelRegistry.h>
#include <parammap/ParamMap.h>

#include "mex.h"

#include <stdexcept>

BlockDossierFactory block_factory;

namespace {

std::string text(char const* c_text) { return c_text ? c_text : ""; }

// A Simulink-typed port left a null entry, which delete ignores. The pointers dangle afterwards,
// so the caller must drop them.
void delete_values(PortValues const& values)
{
    for (FENB_Type* v : values)
        delete v;
}

} // namespace

BlockDossier::BlockDossier(char const* name_, jni_Block_c* peer_) : name(text(name_)), peer(peer_) {}

BlockDossier::~BlockDossier() = default;

std::vector<BlockDossier::PortInfo>& BlockDossier::portsForDirection(InOut direction)
{
    return direction == INPORT ? input_ports : direction == OUTPORT ? output_ports : extra_ports;
}

std::vector<BlockDossier::PortInfo> const& BlockDossier::portsForDirection(InOut direction) const
{
    return direction == INPORT ? input_ports : direction == OUTPORT ? output_ports : extra_ports;
}

EPortType BlockDossier::port_type(InOut list, int port) const
{
    PortInfo const& p = portsForDirection(list).at(port);
    if (p.is_double)
        return p.is_complex ? EPT_DOUBLE_COMPLEX : EPT_DOUBLE;
    if (p.is_complex)
        return p.is_signed ? EPT_SIGNED_COMPLEX : EPT_UNSIGNED_COMPLEX;
    return p.is_signed ? EPT_SIGNED : EPT_UNSIGNED;
}

EPortType BlockDossier::get_input_port_type(int port) const { return port_type(INPORT, port); }
EPortType BlockDossier::get_output_port_type(int port) const { return port_type(OUTPORT, port); }
EPortType BlockDossier::get_extra_port_type(int port) const { return port_type(EXTRAPORT, port); }

void BlockDossier::add_port_types(InOut list, PortValues& values) const
{
    for (PortInfo const& p : portsForDirection(list)) {
        if (p.simulink_typed) {
            // Simulink-typed ports get no object, yet the null entry keeps index i of values equal
            // to port i, provided values started empty.
            values.push_back(nullptr);
        } else if (p.is_double) {
            // A complex double port needs both parts.
            if (p.is_complex)
                values.push_back(new FENB_Double_Complex);
            else
                values.push_back(new FENB_Double);
        } else {
            // The word length is the bits left plus right of the binary point: bwl 8 and bwr 4
            // give wl 12 with 8 integer bits. Objects pushed before a throw stay in values, so the
            // caller still has to delete them.
            int const wl = p.bwl + p.bwr;
            if (wl == 0)
                throw std::runtime_error("Internal error: port must have non-zero width");
            if (p.is_complex && p.is_signed)
                values.push_back(new FENB_Signed_Complex(wl, p.bwl, p.overflow_mode, p.quantisation_mode));
            else if (p.is_complex)
                values.push_back(new FENB_Unsigned_Complex(wl, p.bwl, p.overflow_mode, p.quantisation_mode));
            else if (p.is_signed)
                values.push_back(new FENB_Signed(wl, p.bwl, p.overflow_mode, p.quantisation_mode));
            else
                values.push_back(new FENB_Unsigned(wl, p.bwl, p.overflow_mode, p.quantisation_mode));
        }
    }
}

void BlockDossier::add_input_port_types(PortValues& values) const { add_port_types(INPORT, values); }
void BlockDossier::add_output_port_types(PortValues& values) const { add_port_types(OUTPORT, values); }
void BlockDossier::add_extra_port_types(PortValues& values) const { add_port_types(EXTRAPORT, values); }
void BlockDossier::delete_input_port_types(PortValues const& values) const { delete_values(values); }
void BlockDossier::delete_output_port_types(PortValues const& values) const { delete_values(values); }
void BlockDossier::delete_extra_port_types(PortValues const& values) const { delete_values(values); }

double BlockDossier::get_sample_time() const
{
    // Outputs win over inputs, and the first positive time is taken: outputs -1 and 0.5 give 0.5
    // even if an input has 0.1.
    for (int i = 0; i < num_outputs; ++i)
        if (output_ports.at(i).sample_time > 0)
            return output_ports[i].sample_time;
    for (int i = 0; i < num_inputs; ++i)
        if (input_ports.at(i).sample_time > 0)
            return input_ports[i].sample_time;
    return -1;
}

Model* BlockDossier::create_model(ParamMap& parameters)
{
    // The peer answers with setupCSideModel, which sets the names.
    java().loadSimulationModelInformation();
    // This lookup must follow the Java call, since set_model fills both names during it.
    if (ModelFactory* factory = create_model_factory(library_name, model_name))
        return factory->create(parameters, this);
    std::string const message = "Model '" + library_name + "':'" + model_name + "' cannot be found";
    mexErrMsgTxt(message.c_str());
}

jni_Block_c& BlockDossier::java() const
{
    // nativeDispose clears peer when the Java object's wrapper is released, while the dossier
    // lives on in block_factory.
    if (!peer)
        throw std::runtime_error("Attempt to call a method on an object that has been garbage collected");
    return *peer;
}

void BlockDossier::initialise_param_names()
{
    // Asks Java just while no names are stored; a block without parameters therefore asks again on
    // each call.
    if (param_names.empty())
        java().loadSFunctionParameters();
}

void BlockDossier::resize_ports()
{
    // resize keeps the entries that stay in range, so data from an earlier load survives until a
    // setter overwrites it.
    input_ports.resize(num_inputs);
    output_ports.resize(num_outputs);
    extra_ports.resize(num_extras);
}

void BlockDossier::load_static_port_information()
{
    resize_ports();
    java().loadStaticPortInformation();
}

void BlockDossier::prepare_for_simulation(bool reload)
{
    if (reload)
        java().loadSFunctionParameters();
    resize_ports();
    java().loadCompletePortInformation();
}

bool BlockDossier::prepare_io_for_simulation() { return java().prepareIOBlockForSimulation(); }
bool BlockDossier::prepare_log_files() { return java().prepareLogFiles(); }
bool BlockDossier::register_sample_time(double sample_time) { return java().registerSampleTime(sample_time); }
void BlockDossier::output_simdata(double first, double second) { java().outputSimData(first, second); }
bool BlockDossier::has_dynamic_param(std::string const& param) { return java().requestDynamicParam(param); }

void BlockDossier::store_dynamic_param(char const* param, char const* value)
{
    dynamic_params[text(param)] = text(value);
}

// operator[] adds an empty entry for an unknown name, so the caller gets empty text and the method
// cannot be const.
std::string BlockDossier::get_dynamic_param(std::string const& param) { return dynamic_params[param]; }

void BlockDossier::rename_block(char const* new_name)
{
    std::string const renamed = text(new_name);
    // The registry looks the dossier up by its old name, so name may change only afterwards.
    block_factory.rename(name, renamed);
    name = renamed;
}

void BlockDossier::setup(int params, int inputs, int outputs, int extras, bool feedthrough)
{
    // A fresh setup drops the previous error. The port lists keep their old sizes until
    // resize_ports applies the new counts.
    error.clear();
    num_params = params;
    num_inputs = inputs;
    num_outputs = outputs;
    num_extras = extras;
    direct_feedthrough = feedthrough;
}

void BlockDossier::set_param_names(char const* const* names)
{
    // names must hold at least num_params pointers, as no length is passed; a null one gives an
    // empty name.
    param_names.resize(num_params);
    for (int i = 0; i < num_params; ++i)
        param_names[i] = text(names[i]);
}

void BlockDossier::set_model(char const* library, char const* model, char const* library_directory)
{
    set_dll_path(library_directory);
    library_name = text(library);
    model_name = text(model);
}

// is_complex, no_feedthrough and simulink_typed are left alone, so what set_static_port stored for
// the port stays in force.
void BlockDossier::set_port(InOut list, int port, int bwl, int bwr, bool is_signed, std::string const& port_name,
                            double sample_time, int overflow_mode, int quantisation_mode, bool is_double, bool logged)
{
    PortInfo& p = portsForDirection(list).at(port);
    p.bwl = bwl;
    p.bwr = bwr;
    p.is_signed = is_signed;
    p.name = port_name;
    p.sample_time = sample_time;
    p.overflow_mode = overflow_mode;
    p.quantisation_mode = quantisation_mode;
    p.is_double = is_double;
    p.logged = logged;
    p.type_set = false;
}

void BlockDossier::set_static_port(InOut list, int port, bool is_complex, bool no_feedthrough, bool simulink_typed,
                                   std::string const& port_name, double sample_time, bool is_double, bool logged)
{
    PortInfo& p = portsForDirection(list).at(port);
    p.is_complex = is_complex;
    p.no_feedthrough = no_feedthrough;
    p.simulink_typed = simulink_typed;
    p.name = port_name;
    p.sample_time = sample_time;
    p.is_double = is_double;
    p.logged = logged;
    // -1 marks widths as not yet known; set_port_format or set_port replaces them.
    p.bwl = -1;
    p.bwr = -1;
    p.type_set = false;
}

void BlockDossier::set_port_format(InOut list, int port, int bwl, int bwr, bool is_signed, bool is_double)
{
    PortInfo& p = portsForDirection(list).at(port);
    p.bwl = bwl;
    p.bwr = bwr;
    p.is_signed = is_signed;
    p.is_double = is_double;
}

void BlockDossier::set_error(std::string const& text)
{
    if (!text.empty())
        error = text;
}

// BlockDossierFactory

BlockDossierFactory::BlockDossierFactory() = default;

BlockDossierFactory::~BlockDossierFactory() { blocks.clear(); }

BlockDossier* BlockDossierFactory::find_block(char const* path) const
{
    auto found = blocks.find(text(path));
    return found == blocks.end() ? nullptr : found->second;
}

BlockDossier* BlockDossierFactory::find_block(char const* path, char const*) const { return find_block(path); }

BlockDossier* BlockDossierFactory::get_block(char const* name, jni_Block_c* peer)
{
    // A reference into the map lets the new dossier be stored without a second lookup. peer counts
    // only on creation: a dossier already known under the name keeps the peer it has.
    BlockDossier*& entry = blocks[text(name)];
    if (!entry)
        entry = new BlockDossier(name, peer);
    return entry;
}

void BlockDossierFactory::rename(std::string const& old_name, std::string const& new_name)
{
    auto found = blocks.find(old_name);
    // An absent old name moves "no dossier" to the new name.
    BlockDossier* moved = found == blocks.end() ? nullptr : found->second;
    // Erasing before inserting lets a rename to the same name work: the entry goes and comes back.
    // A dossier already registered under the new name loses its entry but is not deleted.
    if (found != blocks.end())
        blocks.erase(found);
    if (moved)
        blocks[new_name] = moved;
    else
        blocks.erase(new_name);
}

// Drops the entry only; deleting the dossier is up to removeCSide.
void BlockDossierFactory::remove(std::string const& name) { blocks.erase(name); }
