// The native record of one block of the model-library block set, and the
// process-wide registry that finds it by the block's Simulink path.
//
// The Java peer of the block fills the record through the native methods of
// the bridge (JniBlock.h); the block set S-functions read it, make their port
// values with it and, at start, have it create the block's model.
#ifndef BLOCKDOSSIER_BLOCKDOSSIER_H
#define BLOCKDOSSIER_BLOCKDOSSIER_H

#include <blockdossier/Model.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class jni_Block_c;
class ParamMap;

// Which port list: 0 inputs, 1 outputs, any other value the extra ports.
enum InOut { INPORT = 0, OUTPORT = 1, EXTRAPORT = 2 };

class BlockDossier : public ModelPortSetup {
public:
    struct PortInfo {
        int bwl = 0; // integer bits; -1 after a static description
        int bwr = 0; // fraction bits; -1 after a static description
        bool is_signed = false;
        bool is_complex = false;
        bool no_feedthrough = false; // this input does not feed the outputs directly
        bool simulink_typed = false; // Simulink decides the type; no port value is made
        double sample_time = 0.0; // 0 or less: the port gives none
        std::string name;
        int overflow_mode = 0; // SystemC sc_o_mode number
        int quantisation_mode = 0; // SystemC sc_q_mode number
        bool is_double = false;
        bool type_set = false; // set by the S-functions when Simulink assigns the type
        bool logged = false; // the output's values go to the block's log
    };

    BlockDossier(char const* name, jni_Block_c* peer);
    ~BlockDossier() override;

    std::string const& get_error() const { return error; }
    std::vector<PortInfo>& portsForDirection(InOut direction);
    std::vector<PortInfo> const& portsForDirection(InOut direction) const;

    EPortType get_input_port_type(int port) const override;
    EPortType get_output_port_type(int port) const override;
    EPortType get_extra_port_type(int port) const override;

    // One new value per port, in port order; the caller returns them with the
    // matching delete operation. A Simulink-typed port gets a null entry.
    void add_input_port_types(PortValues& values) const override;
    void add_output_port_types(PortValues& values) const override;
    void add_extra_port_types(PortValues& values) const;
    void delete_input_port_types(PortValues const& values) const override;
    void delete_output_port_types(PortValues const& values) const override;
    void delete_extra_port_types(PortValues const& values) const;

    // The first positive sample time of the outputs, else of the inputs, else -1.
    double get_sample_time() const;

    // Has the Java peer confirm the library and model names, then creates the
    // model through the model-library registry. No model: a MATLAB error.
    Model* create_model(ParamMap& parameters);

    // Requests to the Java peer.
    void initialise_param_names();
    void load_static_port_information();
    void prepare_for_simulation(bool reload);
    bool prepare_io_for_simulation();
    bool prepare_log_files();
    bool register_sample_time(double sample_time);
    void output_simdata(double first, double second);
    bool has_dynamic_param(std::string const& name);

    void store_dynamic_param(char const* name, char const* value);
    // The stored value; a name never stored yields the empty text.
    std::string get_dynamic_param(std::string const& name);
    // Re-keys the dossier in block_factory and takes the new name.
    void rename_block(char const* new_name);

    // Filled by the Java peer's native methods.
    void setup(int params, int inputs, int outputs, int extras, bool feedthrough);
    void set_param_names(char const* const* names);
    void set_model(char const* library, char const* model, char const* library_directory);
    void set_port(InOut list, int port, int bwl, int bwr, bool is_signed, std::string const& port_name,
                  double sample_time, int overflow_mode, int quantisation_mode, bool is_double, bool logged);
    void set_static_port(InOut list, int port, bool is_complex, bool no_feedthrough, bool simulink_typed,
                         std::string const& port_name, double sample_time, bool is_double, bool logged);
    void set_port_format(InOut list, int port, int bwl, int bwr, bool is_signed, bool is_double);
    // An empty text keeps the previous error: the error text is set only by
    // the peer's reports and cleared only by setup().
    void set_error(std::string const& text);

    std::string name; // the block's Simulink path, its key in block_factory
    jni_Block_c* peer; // not owned; null once the Java object let go of it
    std::vector<std::string> param_names;
    std::string model_name;
    std::string library_name;
    int num_params = 0;
    int num_inputs = 0;
    int num_outputs = 0;
    int num_extras = 0;
    bool direct_feedthrough = false;
    std::vector<PortInfo> input_ports;
    std::vector<PortInfo> output_ports;
    std::vector<PortInfo> extra_ports;
    std::string error;
    std::map<std::string, std::string> dynamic_params;

private:
    BlockDossier(BlockDossier const&) = delete;
    BlockDossier& operator=(BlockDossier const&) = delete;

    EPortType port_type(InOut list, int port) const;
    void add_port_types(InOut list, PortValues& values) const;
    void resize_ports();
    jni_Block_c& java() const;
};

// Block path -> dossier. It does not own the dossiers: the Java bridge
// deletes a dossier when its block is removed.
class BlockDossierFactory {
public:
    BlockDossierFactory();
    ~BlockDossierFactory();

    // The dossier registered under exactly that path, or null.
    BlockDossier* find_block(char const* path) const;
    // For callers that pass (name, path): the second argument is not used.
    BlockDossier* find_block(char const* path, char const* unused) const;
    // The registered dossier, or a new one registered under the name.
    BlockDossier* get_block(char const* name, jni_Block_c* peer);

    // Moves the entry of the old name to the new name (replacing any entry there).
    void rename(std::string const& old_name, std::string const& new_name);
    void remove(std::string const& name);

private:
    std::unordered_map<std::string, BlockDossier*> blocks;
};

extern BlockDossierFactory block_factory;

#endif
