// The entity-based model library: blocks simulated by a simulation library
// of their own (SimulationDll.h), and blocks that have no simulation model.
#pragma once

#include <blockdossier/MatlabHelpers.h>
#include <blockdossier/Model.h>

#include "SimulationDll.h"

#include <exception>
#include <memory>
#include <string>

class DynamicLibrary;

// The block's simulation library cannot be loaded.
class DLLMissing : public NorvaneException {
public:
    using NorvaneException::NorvaneException;
};

// The library lacks one of the eight entry points.
class DLLIncorrect : public NorvaneException {
public:
    using NorvaneException::NorvaneException;
};

class NorvaneCannotSimulate : public std::exception {
public:
    char const* what() const noexcept override
    {
        return "Cannot create simulation model. More information may be available in the log.";
    }
};

// Drives the block's simulation library: "SimulationDLL" names it by its
// absolute path; "cycle_accuracy_required" only decides a notice.
class ExternalDLLSimulation : public Model {
public:
    ExternalDLLSimulation();
    ~ExternalDLLSimulation() override;

    void start(ParamMap const& parameters, PortValues& outputs, ModelPortSetup const& setup,
               PortValues const& extras) override;
    PortValues const& outputs(PortValues const& inputs, PortValues const& outputs) override;
    void update(PortValues const& inputs) override;

private:
    void bind(std::string const& path, std::string const& block);
    void writeInputs(PortValues const& inputs) const;

    std::unique_ptr<DynamicLibrary> library;
    void* handle = nullptr;
    initialize_model_fn initialize_model = nullptr;
    delete_model_fn delete_model = nullptr;
    read_signed_output_fn read_signed_output = nullptr;
    read_unsigned_output_fn read_unsigned_output = nullptr;
    write_signed_input_fn write_signed_input = nullptr;
    write_unsigned_input_fn write_unsigned_input = nullptr;
    clock_tick_fn clock_tick = nullptr;
    delta_fn delta = nullptr;
};

class ExternalDLLSimulationFactory : public ModelFactory {
public:
    Model* create(ParamMap& parameters, BlockDossier* dossier) override;
};

class CannotSimulateFactory : public ModelFactory {
public:
    Model* create(ParamMap& parameters, BlockDossier* dossier) override;
};
