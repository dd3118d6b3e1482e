/*
 * Runs a block's netlist in the simulator behind the gateway, one clock cycle per model step.
 * Starting checks the dialog's lists against the port counts, hands names and formats to the
 * gateway, loads the netlist and plays the reset sequence. After that each step calls outputs()
 * and then update(): the first writes the feedthrough inputs, settles and reads, the second writes
 * the registered inputs and clocks. Both rely on the counts, the wide-port flags and the
 * feedthrough flags that start leaves behind, so start must have succeeded before either is
 * called.
 */
#include "Vastcore.h"

#include <blockdossier/ModelPorts.h>
#include <parammap/ParamMap.h>

#include "mex.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <list>
#include <map>
#include <sstream>
#include <stdexcept>
#include <typeinfo>

namespace vastcore {

namespace {

// A parameter's words, split at spaces only (a tab belongs to its word).
std::vector<std::string> words(std::string const& text)
{
    std::vector<std::string> list;
    std::string word;
    std::istringstream in(text);
    // Leading, trailing and doubled spaces yield empty words, which are dropped: "  a b " gives a
    // and b.
    while (std::getline(in, word, ' '))
        if (!word.empty())
            list.push_back(word);
    return list;
}

// A parameter's words as integers, each read as C's atoi reads it (leading
// white space, an optional sign, the digits up to the first other character;
// no digits give 0), but a number past the range of int is refused.
std::vector<int> integers(ParamMap const& parameters, char const* name)
{
    std::vector<int> list;
    for (std::string const& w : words(parameters.get_string(name))) {
        // strtol sets errno on overflow but never clears it, so an old ERANGE would otherwise
        // refuse a good number.
        errno = 0;
        long const value = std::strtol(w.c_str(), nullptr, 10);
        // Both tests are needed: errno catches what is past long, the comparisons what fits a
        // 64-bit long but not an int.
        if (errno == ERANGE || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
            throw bad_param_value(parameters, name, "holds the number '" + w + "'",
                                  "its numbers must lie from " + std::to_string(std::numeric_limits<int>::min()) +
                                      " to " + std::to_string(std::numeric_limits<int>::max()));
        list.push_back(static_cast<int>(value));
    }
    return list;
}

// The gateway takes its names and widths as lists, while the code here indexes vectors.
template <class T>
std::list<T> as_list(std::vector<T> const& v)
{
    return std::list<T>(v.begin(), v.end());
}

// Per port: more than 50 bits travel as fixed-point numbers, not doubles.
// A port without a pair of widths travels as a double.
std::vector<bool> wide_ports(std::vector<int> const& integer_bits, std::vector<int> const& fraction_bits)
{
    std::vector<bool> wide;
    // Widths of 40 and 10 make 50 and still travel as a double; 41 and 10 do not.
    for (std::size_t i = 0; i < std::min(integer_bits.size(), fraction_bits.size()); ++i)
        wide.push_back(integer_bits[i] + fraction_bits[i] > 50);
    return wide;
}

// An index past the end reads as false, which is how a port without widths ends up as a double.
bool bit(std::vector<bool> const& bits, unsigned i) { return i < bits.size() && bits[i]; }

// A port value of this step; a port without a value is a bad cast.
FENB_Type& value_at(PortValues const& values, unsigned i)
{
    FENB_Type* value = values.at(i);
    if (!value)
        throw std::bad_cast();
    return *value;
}

// The reset table: polarity (active high) by design input index.
struct Resets {
    // Keyed by index, so a reset named twice has one entry, with the polarity given last.
    std::map<unsigned, bool> active_high;
    // The longest of the reset lengths, in clock cycles. It starts at 0, so negative lengths have
    // no effect.
    int hold = 0;
};

// Reset names that are block inputs drive those inputs; the others become
// design inputs behind the block's, appended to names.
Resets reset_table(ParamMap const& parameters, std::vector<std::string>& names)
{
    Resets resets;
    std::vector<std::string> const reset_names = words(parameters.get_string("resetNames"));
    // Returns before the types and lengths are read, so without resets their contents don't
    // matter.
    if (reset_names.empty())
        return resets;
    std::vector<std::string> const types = words(parameters.get_string("resetTypes"));
    std::vector<int> const lengths = integers(parameters, "resetLengths");
    // The loop below indexes all three lists with the same r, so their sizes must agree.
    if (types.size() != reset_names.size() || lengths.size() != reset_names.size())
        throw bad_param_value(parameters, "resetNames",
                              "holds " + std::to_string(reset_names.size()) + " value(s), 'resetTypes' " +
                                  std::to_string(types.size()) + " and 'resetLengths' " +
                                  std::to_string(lengths.size()),
                              "the three must hold one value per reset");
    std::map<std::string, unsigned> index;
    for (std::size_t i = 0; i < names.size(); ++i)
        index[names[i]] = static_cast<unsigned>(i);
    for (std::size_t r = 0; r < reset_names.size(); ++r) {
        auto found = index.find(reset_names[r]);
        if (found == index.end()) {
            // The size before the push_back is the index the new name will get: behind inputs a
            // and b, clr becomes 2 and run 3. Entering it in the index as well lets a repeated
            // name find the same input.
            found = index.emplace(reset_names[r], static_cast<unsigned>(names.size())).first;
            names.push_back(reset_names[r]);
        }
        // Only the exact word H means active high; any other type is taken as active low.
        resets.active_high[found->second] = types[r] == "H";
        resets.hold = std::max(resets.hold, lengths[r]);
    }
    return resets;
}

} // namespace

// ---------------------------------------------------------------------------

void Vastcore::start(ParamMap const&, PortValues&, ModelPortSetup const&, PortValues const&) {}

PortValues const& Vastcore::outputs(PortValues const&, PortValues const& outputs) { return outputs; }

void Vastcore::update(PortValues const&) {}

Vastcore::~Vastcore() = default;

// ---------------------------------------------------------------------------

void Cycle_Accurate_Vastcore::start(ParamMap const& parameters, PortValues& outputs, ModelPortSetup const&,
                                    PortValues const&)
{
    std::string const vofile = parameters.get_string("vofile");
    parameters.get_string("xmlmapfile");
    std::string const hex_file_path = parameters.get_string("hex_file_path");
    // An empty path leaves the gateway's directory as it is. The call comes before the models are
    // set up.
    if (!hex_file_path.empty())
        gateway.ExportSetHexFileDirectory(hex_file_path);

    int const inputs = parameters.get_int("n_input_port");
    int const outputs_used = parameters.get_int("n_output_port");
    // Every index a step uses must lie inside the block's port vectors and
    // the gateway's name lists.
    require_at_least(parameters, "n_input_port", inputs, 0);
    require_at_least(parameters, "n_output_port", outputs_used, 0);
    require_ports("input", static_cast<std::size_t>(parameters.num_inputs()), inputs);
    require_ports("output", outputs.size(), outputs_used);
    // Stored only after the checks, so a negative count can't wrap into a huge unsigned one.
    input_count = static_cast<unsigned>(inputs);
    output_count = static_cast<unsigned>(outputs_used);

    std::vector<std::string> names = words(parameters.get_string("inNames"));
    // Counted before reset_table appends to names; afterwards a reset's name could make up for a
    // missing input name.
    require_values(parameters, "inNames", names.size(), inputs);
    Resets const resets = reset_table(parameters, names);
    gateway.ExportAddInputNames(as_list(names));
    std::vector<std::string> const out_names = words(parameters.get_string("outNames"));
    require_values(parameters, "outNames", out_names.size(), outputs_used);
    gateway.ExportAddOutputNames(as_list(out_names));

    std::vector<int> const in_bwl = integers(parameters, "inBwls");
    std::vector<int> const in_bwr = integers(parameters, "inBwrs");
    std::vector<int> const out_bwl = integers(parameters, "outBwls");
    std::vector<int> const out_bwr = integers(parameters, "outBwrs");
    gateway.Exportcreate_port_formatter(parameters.get_string("inTypes"), parameters.get_string("outTypes"),
                                        as_list(in_bwl), as_list(in_bwr), as_list(out_bwl), as_list(out_bwr), inputs,
                                        outputs_used);
    input_is_wide = wide_ports(in_bwl, in_bwr);
    output_is_wide = wide_ports(out_bwl, out_bwr);

    bool const is_vastcore = parameters.get_bool("is_vastcore");
    // Cleared so that flags from an earlier start don't stay in front of the new ones.
    input_feedthrough.clear();
    // A true result means failure here.
    if (gateway.ExportSetupModels(vofile, is_vastcore, inputs, as_list(names), input_feedthrough, false))
        throw netlist_error(vofile);

    // A delay of 0 means feedthrough, so "1 0" makes the first input registered and the second
    // feedthrough.
    for (int delayed : integers(parameters, "inDelayed"))
        input_feedthrough.push_back(delayed == 0);
    // Flags already present are kept; the missing ones become registered for an IP core and
    // feedthrough otherwise. write_inputs indexes this vector unchecked, so it must hold at least
    // input_count flags.
    if (input_feedthrough.size() < input_count) {
        mexPrintf("Warning: did not detect expected data feedthrough values - reverting to default settings\n");
        input_feedthrough.resize(input_count, !is_vastcore);
    }
    inputs_written = false;

    // Drives all resets to their active level, clocks the design, then releases them together. For
    // clr H and run L with lengths 3 and 2, clr is 1 and run 0 for three cycles, then clr is 0 and
    // run 1. A reset that is also a block input is overwritten by its port's value in the steps
    // that follow.
    if (!resets.active_high.empty()) {
        for (auto const& [index, high] : resets.active_high)
            gateway.ExportWriteInput(static_cast<int>(index), high ? 1.0 : 0.0);
        for (int cycle = 0; cycle < resets.hold; ++cycle) {
            gateway.ExportRun(0);
            gateway.ExportRun(1);
        }
        for (auto const& [index, high] : resets.active_high)
            gateway.ExportWriteInput(static_cast<int>(index), high ? 0.0 : 1.0);
    }
    // Settles the design once more, so the released resets have taken effect before the first
    // outputs are read.
    gateway.ExportRun(0);
}

void Cycle_Accurate_Vastcore::write_inputs(PortValues const& inputs, bool feedthrough)
{
    for (unsigned i = 0; i < input_count; ++i) {
        // The two phases split the inputs between them, so each input is written once per step,
        // either before the outputs are read or before the clock.
        if (input_feedthrough[i] != feedthrough)
            continue;
        inputs_written = true;
        FENB_Type& value = value_at(inputs, i);
        int const index = static_cast<int>(i);
        // Wide values keep their fixed-point form because a double has 53 significant bits; the
        // signedness of the port's value picks the matching call.
        if (!bit(input_is_wide, i))
            gateway.ExportWriteInput(index, value.toDouble());
        else if (value.isSigned())
            gateway.ExportWriteWideInput(index, port_value<sc_fix>(&value));
        else
            gateway.ExportWriteUnsignedWideInput(index, port_value<sc_ufix>(&value));
    }
}

// Never advances the clock, so calling it again in the same step only rewrites the feedthrough
// inputs and settles again.
PortValues const& Cycle_Accurate_Vastcore::outputs(PortValues const& inputs, PortValues const& outputs)
{
    write_inputs(inputs, true);
    // With no feedthrough input nothing has changed since the last run, and the outputs are read
    // without another one.
    if (inputs_written) {
        gateway.ExportRun(0);
        inputs_written = false;
    }
    for (unsigned i = 0; i < output_count; ++i) {
        // A reference to the caller's value, so the results land in the block's own output ports.
        FENB_Type& value = value_at(outputs, i);
        int const index = static_cast<int>(i);
        if (!bit(output_is_wide, i))
            value = gateway.ExportReadOutput(index);
        else if (value.isSigned())
            gateway.ExportReadWideOutput(port_value<sc_fix>(&value), index);
        else
            gateway.ExportReadUnsignedWideOutput(port_value<sc_ufix>(&value), index);
    }
    return outputs;
}

// The registered inputs must be written before the two runs that make up the clock cycle, or the
// design would take the values of the step before.
void Cycle_Accurate_Vastcore::update(PortValues const& inputs)
{
    write_inputs(inputs, false);
    gateway.ExportRun(0);
    gateway.ExportRun(1);
    // The runs above have already taken these inputs in; a flag left set would make the next
    // outputs() settle without need.
    inputs_written = false;
}

Cycle_Accurate_Vastcore::~Cycle_Accurate_Vastcore() = default;

// The text is built here and stored, so what() can hand out a pointer into it without allocating
// or throwing.
netlist_error::netlist_error(std::string const& vofile)
    : message("An error occurred whilst loading the Cycle Accurate IP / HDL Import / State Machine simulation netlist "
              "derived from the file " +
              vofile + "." +
              "\nThe corresponding block may need regeneration or its required .mif files may be missing." +
              "\nPlease look in the MATLAB Command Window for further information.")
{}

} // namespace vastcore
