// The IP-core wrapper model: a block whose behaviour is its gate-level
// netlist, run cycle by cycle in the netlist simulator through the exported
// gateway of cyclarexport.
#pragma once

#include <blockdossier/Model.h>
#include <cyclar/export_gateway.h>

#include <exception>
#include <string>
#include <vector>

namespace vastcore {

// The plain wrapper: no simulation, the outputs stay as they are.
class Vastcore : public Model {
public:
    void start(ParamMap const& parameters, PortValues& outputs, ModelPortSetup const& setup,
               PortValues const& extras) override;
    PortValues const& outputs(PortValues const& inputs, PortValues const& outputs) override;
    void update(PortValues const& inputs) override;
    ~Vastcore() override;
};

// Runs the block's netlist: start loads it, resets the design and settles
// it; each step writes the feedthrough inputs and settles before the outputs
// are read, then writes the registered inputs and runs one clock cycle.
class Cycle_Accurate_Vastcore : public Vastcore {
public:
    void start(ParamMap const& parameters, PortValues& outputs, ModelPortSetup const& setup,
               PortValues const& extras) override;
    PortValues const& outputs(PortValues const& inputs, PortValues const& outputs) override;
    void update(PortValues const& inputs) override;
    ~Cycle_Accurate_Vastcore() override;

private:
    // Writes every block input whose feedthrough bit equals the phase.
    void write_inputs(PortValues const& inputs, bool feedthrough);

    unsigned input_count = 0;
    unsigned output_count = 0;
    std::vector<bool> input_feedthrough;
    std::vector<bool> input_is_wide;
    std::vector<bool> output_is_wide;
    bool inputs_written = false;
    ExportCyclarC_Gateway gateway;
};

// The netlist could not be loaded and built.
class netlist_error : public std::exception {
public:
    explicit netlist_error(std::string const& vofile);
    char const* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

} // namespace vastcore
