/*
 * Runs a block through its own shared library, which start() opens and binds before it creates a
 * model instance in it. Each step then goes through outputs(), which writes the inputs, evaluates
 * and reads the results, and update(), which writes the inputs again and clocks. Both work through
 * the handle and entry pointers that start() set, so start() must have succeeded first. Port
 * values are passed by address, without conversion here.
 */
#include "EntityBasedLibrary.h"

#include <parammap/ParamMap.h>

#include "cyclar/DynamicLibrary.h"
#include "mex.h"

#include <stdexcept>

namespace {

// The number a port value holds for the library: its sc_fix when it is
// signed, its sc_ufix otherwise. Ports of other kinds have none.
template <class Kind>
auto& number(FENB_Type* value, char const* direction, std::size_t index)
{
    // A null port gives a null cast result as well, so an absent value and one of the wrong kind
    // end in the same error. Messages count ports from 1: index 0 is reported as "input 1".
    auto* fixed = dynamic_cast<Kind*>(value);
    if (!fixed)
        throw std::invalid_argument("Internal error: " + std::string(direction) + " " + std::to_string(index + 1) +
                                    " of the block holds no fixed-point value");
    return fixed->value;
}

} // namespace

ExternalDLLSimulation::ExternalDLLSimulation() = default;

ExternalDLLSimulation::~ExternalDLLSimulation()
{
    // The handle is null if no start() got as far as creating an instance. The destructor body
    // runs before the members are destroyed, so the library object still exists during this call.
    if (handle)
        delete_model(handle);
}

void ExternalDLLSimulation::bind(std::string const& path, std::string const& block)
{
    // The path comes from a block parameter: a relative one would be looked
    // for in the working directory or the loader's search path, so only an
    // absolute path is opened.
    library.reset();
    if (!path.empty() && path[0] == '/')
        library = std::make_unique<DynamicLibrary>(path);
    // An empty path, a relative path and a failed load all end here with the same message.
    if (!library || !library->getLibraryInstance())
        throw DLLMissing("Internal error: bit-accurate DLL " + path + " not found for block " + block + ".");
    // The pointer type is deduced from the member passed in, so each entry is cast to its own
    // signature.
    auto find = [&](auto& entry, char const* name) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(library->getSymbolAddress(name));
        if (!entry)
            throw DLLIncorrect("Internal error: bit-accurate DLL missing function " + std::string(name) +
                               " for block " + block + ".");
    };
    find(initialize_model, "initialize_model");
    find(delete_model, "delete_model");
    find(read_signed_output, "read_signed_output");
    find(read_unsigned_output, "read_unsigned_output");
    find(write_signed_input, "write_signed_input");
    find(write_unsigned_input, "write_unsigned_input");
    find(delta, "delta");
    // The first missing name is the one reported, so the order of these lookups decides the
    // message.
    find(clock_tick, "clock_tick");
}

void ExternalDLLSimulation::start(ParamMap const& parameters, PortValues&, ModelPortSetup const&, PortValues const&)
{
    std::string const block = parameters.block_name();
    std::string const path = parameters.get_string("SimulationDLL");
    // A model started again lets its earlier instance in the library go first.
    if (handle) {
        delete_model(handle);
        // Cleared before bind() can throw; otherwise the destructor would delete the same instance
        // again.
        handle = nullptr;
    }
    // All entry points are resolved before an instance exists, so an incomplete library is refused
    // with nothing to clean up in it.
    bind(path, block);
    handle = initialize_model();
    if (!parameters.get_bool("cycle_accuracy_required"))
        mexPrintf("%s will be simulated bit-accurately, but not cycle-accurately.\n", block.c_str());
}

void ExternalDLLSimulation::writeInputs(PortValues const& inputs) const
{
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        auto const index = static_cast<std::int32_t>(i);
        // A null port falls to the unsigned branch, where number() throws.
        if (inputs[i] && inputs[i]->isSigned())
            write_signed_input(handle, index, &number<FENB_Signed>(inputs[i], "input", i));
        else
            write_unsigned_input(handle, index, &number<FENB_Unsigned>(inputs[i], "input", i));
    }
}

PortValues const& ExternalDLLSimulation::outputs(PortValues const& inputs, PortValues const& outputs)
{
    writeInputs(inputs);
    // Must stand between the writes and the reads: the results are to reflect this step's inputs.
    delta(handle);
    for (std::size_t j = 0; j < outputs.size(); ++j) {
        auto const index = static_cast<std::int32_t>(j);
        if (outputs[j] && outputs[j]->isSigned())
            read_signed_output(handle, index, &number<FENB_Signed>(outputs[j], "output", j));
        else
            read_unsigned_output(handle, index, &number<FENB_Unsigned>(outputs[j], "output", j));
    }
    return outputs;
}

void ExternalDLLSimulation::update(PortValues const& inputs)
{
    // The inputs are written afresh, so the clock edge takes the values passed to this call and
    // not those of the last outputs().
    writeInputs(inputs);
    clock_tick(handle);
}

Model* ExternalDLLSimulationFactory::create(ParamMap&, BlockDossier*) { return new ExternalDLLSimulation; }

// Throwing here refuses the block at creation, before any start().
Model* CannotSimulateFactory::create(ParamMap&, BlockDossier*) { throw NorvaneCannotSimulate(); }
