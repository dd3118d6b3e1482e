/*
 * Turns the dialog parameters of one block into plain flags, depths and enable numbers, then
 * derives from them the position of each port. The configuration constructor reads the parameters
 * group by group and checks the combination last, so a constructed configuration has passed the
 * mode's rules. The ports constructor takes that finished configuration and hands out consecutive
 * input and output positions. The block's model builds both when it starts, sizes its registers
 * from the depths, and finds its signals through the positions in every step.
 */
#include "VariablePrecisionConfig.h"

#include "ModelSupport.h"

#include "mex.h"

#include <stdexcept>
#include <string>

namespace arithmetic {

namespace {

// "ENABLE 1" and "ENABLE 2" name the second and third enable; any other
// text the first.
int enable_number(ParamMap const& parameters, char const* name)
{
    // The result indexes the three enables directly, so it has to stay within 0 to 2; falling back
    // to 0 for unknown text keeps it there.
    std::string const text = parameters.get_string(name);
    return text == "ENABLE 1" ? 1 : text == "ENABLE 2" ? 2 : 0;
}

// The model builds a delay line of this depth for each register, and depth 0 makes it a wire.
int depth(bool registered) { return registered ? 1 : 0; }

// A combination of the dialog's settings the block cannot build.
void require(std::string const& block, bool condition, char const* what)
{
    // The text in `what` completes the sentence of the message, so callers pass a clause without a
    // capital or a full stop.
    if (!condition)
        throw std::invalid_argument("Block '" + block + "': its settings cannot be combined: " + what + ".");
}

} // namespace

// The order matters: device_family is compared in read_registers and read_operands, mults has its
// range checked before anything loops over it, and check() compares fields from several groups, so
// it runs once all are filled.
VariablePrecisionConfig::VariablePrecisionConfig(ParamMap const& parameters) : block_name(parameters.block_name())
{
    device_family = parameters.get_string("device_family");
    bool const complex = text_flag(parameters, "in_25x18_complex_mode");
    bool const wide = text_flag(parameters, "in_18x18plus36_mode");
    // Complex wins when both flags are set; wide counts only without it.
    mode = complex ? Mode::complex : wide ? Mode::wide : Mode::normal;
    mults = leading_integer(parameters.get_string("number_of_mults"));
    require_in_range(parameters, "number_of_mults", mults, 1, 4);
    read_registers(parameters);
    read_operands(parameters);
    read_accumulator(parameters);
    read_rounding_constant(parameters);
    check();
}

void VariablePrecisionConfig::read_registers(ParamMap const& parameters)
{
    clock_ena_inputs = parameters.get_bool("clock_ena_inputs");
    ena_used[0] = text_flag(parameters, "ena0_used");
    ena_used[1] = text_flag(parameters, "ena1_used");
    ena_used[2] = text_flag(parameters, "ena2_used");
    async_clear_inputs = parameters.get_bool("async_clear_inputs");
    reg_inputs_A = depth(parameters.get_bool("reg_inputs_A"));
    reg_inputs_B = depth(parameters.get_bool("reg_inputs_B"));
    reg_joint = depth(parameters.get_bool("reg_joint_A_B_input"));
    reg_complex_A = depth(parameters.get_bool("reg_complex_A"));
    reg_complex_B = depth(parameters.get_bool("reg_complex_B"));
    reg_output = depth(parameters.get_bool("reg_output"));
    reg_op1 = depth(parameters.get_bool("reg_mult1_op_control"));
    reg_op3 = depth(parameters.get_bool("reg_mult3_op_control"));
    reg_accum = depth(parameters.get_bool("reg_accum_control"));
    reg_negate = depth(parameters.get_bool("reg_negate_control"));
    ena_A = enable_number(parameters, "A_inputs_reg_ena");
    ena_B = enable_number(parameters, "B_inputs_reg_ena");
    ena_AB = enable_number(parameters, "A_B_input_reg_ena");
    ena_complex_A = enable_number(parameters, "A_complex_inputs_reg_ena");
    ena_complex_B = enable_number(parameters, "B_complex_inputs_reg_ena");
    ena_output = enable_number(parameters, "output_reg_ena");
    ena_control = enable_number(parameters, "control_regs_ena");
    // Only this family has pipeline registers; for the others the pipeline
    // parameters are not read.
    if (device_family == "Quorin 10") {
        input_pipeline = depth(text_flag(parameters, "input_pipeline_reg_used"));
        op1_pipeline = depth(text_flag(parameters, "addnsub1_pipeline_reg_used"));
        accum_pipeline = depth(text_flag(parameters, "accum_pipeline_reg_used"));
        negate_pipeline = depth(text_flag(parameters, "negate_pipeline_reg_used"));
        ena_input_pipeline = enable_number(parameters, "input_pipeline_reg_ena");
        ena_control_pipeline = enable_number(parameters, "input_pipeline_reg_ena");
    }
}

void VariablePrecisionConfig::read_operands(ParamMap const& parameters)
{
    a_inputs = text_flag(parameters, "A_inputs_exist");
    b_inputs = text_flag(parameters, "B_inputs_exist");
    c_inputs = text_flag(parameters, "C_inputs_exist");
    sel_inputs = text_flag(parameters, "coef_sel_inputs_exist");
    systolic = depth(text_flag(parameters, "systolic_regs_used"));
    scan = text_flag(parameters, "input_scan_used");
    // Without the scan chain neither of these two parameters is read, and scanout keeps its
    // default of false.
    if (scan) {
        parameters.get_bool("use_scanin_input"); // a dialog setting without effect on the values
        scanout = parameters.get_bool("use_scanout_output");
    }
    scan_delay_regs = text_flag(parameters, "input_scan_delay_regs_used");
    scan_delay_ay = text_flag(parameters, "input_scan_delay_ay_reg_used");
    coef_rom = text_flag(parameters, "coef_rom_used");
    preadder = text_flag(parameters, "preadder_used");
    // Any text other than ADD subtracts. With A = 5 and B = 3 the pre-adder then gives 2, or -2
    // where preadder_b_minus_a is set.
    preadder_adds = parameters.get_string("preadder_direction") == "ADD";
    // One family's pre-adder subtracts the other way round.
    preadder_b_minus_a = !preadder_adds && device_family == "Opalon V";
    square = text_flag(parameters, "square_mode_used");
}

void VariablePrecisionConfig::read_accumulator(ParamMap const& parameters)
{
    chain_in = text_flag(parameters, "chainout_input_used");
    chain_out = text_flag(parameters, "chainout_output_used");
    accum = text_flag(parameters, "accum_used");
    // Kept as a depth because it sizes the second accumulator register; nonzero also makes
    // accumulation feed back from that register instead of the output register.
    double_accum = depth(text_flag(parameters, "double_accum_used"));
    bool const negate_available = text_flag(parameters, "negate_available");
    rounding = text_flag(parameters, "rounding_constant_used");
    bool const op1_available = text_flag(parameters, "mult1_adder_available");
    std::string const op1 = parameters.get_string("mult1_direction");
    bool const op3_available = text_flag(parameters, "mult3_adder_available");
    std::string const op3 = parameters.get_string("mult3_direction");
    // While a variable flag is set, the registered control input decides in each step and the
    // matching op1_adds or op3_adds is ignored.
    variable_op1 = op1_available && op1 == "VARIABLE";
    op1_adds = op1 == "ADD";
    variable_op3 = op3_available && op3 == "VARIABLE";
    op3_adds = op3 == "ADD";
    std::string const operation = parameters.get_string("mult_add_operation");
    variable_negate = negate_available && operation == "VARIABLE";
    // The accumulator stage starts from this value and replaces it with the registered input when
    // variable_negate is set.
    fixed_negate = operation != "ADD";
}

void VariablePrecisionConfig::read_rounding_constant(ParamMap const& parameters)
{
    int bit = parameters.get_int("constant_value");
    // An illegal bit is a warning, not an error: 70 becomes 63, the sign bit, and so yields a
    // negative constant. This happens even when rounding is off, since the parameter is read
    // regardless.
    if (bit < 0 || bit > 63) {
        std::string const warning = "VariablePrecisionFENBlock " + block_name + " : " +
                                    "Received illegal value for rounding constant (" + std::to_string(bit) +
                                    "), assigning " + std::to_string(63);
        mexWarnMsgTxt(warning.c_str());
        bit = 63;
    }
    int const fraction = parameters.get_int("bwr_out_full_eval");
    // A 64-bit two's complement word with only that bit set, its binary point
    // before the last F bits when 1 <= F <= 63.
    int const point = fraction >= 1 && fraction <= 63 ? fraction : 0;
    // The shift may be negative. Bit 3 with 5 fraction bits gives 2^-2 = 0.25; bit 63 with 60
    // gives 8, which the next line turns into -8.
    sc_fxval const weight = sc_fxval(1) << (bit - point);
    rounding_constant = bit == 63 ? sc_fxval(-weight) : weight;
}

void VariablePrecisionConfig::check() const
{
    // The wide and complex modes always have their operand ports, so the operand rules further
    // down concern the normal mode alone.
    if (mode != Mode::normal) {
        require(block_name, !coef_rom, "the coefficient tables exist only in the normal mode");
        require(block_name, !scanout, "the scan-out output exists only in the normal mode");
        return;
    }
    // Every multiplier's operands must have inputs.
    require(block_name, b_inputs || (coef_rom && !preadder), "the multipliers need their B inputs");
    // The pre-adder uses up A and B for the first factor; the second must come from the sum
    // itself, a table or C.
    require(block_name, !preadder || square || coef_rom || c_inputs,
            "the pre-adders need the C inputs, the coefficient tables or the square mode");
    // Without selector inputs the selector registers would stay at 0 and every product would use
    // the first table entry.
    require(block_name, !coef_rom || sel_inputs, "the coefficient tables need the coefficient selector inputs");
    // C and selector registers take the A registers' depth and enable, so the
    // operands they meet must have them too.
    require(block_name, !(c_inputs && sel_inputs),
            "the C inputs and the coefficient selector inputs exclude each other");
    // With A depth 1 and B depth 0, a pre-adder would combine the previous step's A with the
    // current B. A selector without B inputs meets only A, so the depths may then differ.
    require(block_name, !(c_inputs || (sel_inputs && b_inputs)) || reg_inputs_A == reg_inputs_B,
            "the C or coefficient selector inputs need equal A and B input register depths");
    require(block_name, !(c_inputs || sel_inputs) || ena_A == ena_B,
            "the C or coefficient selector inputs need the A and B input registers on one enable");
    // The chain feeds each A register from the one before it; at depth 0 the multipliers could see
    // the same sample in one step.
    require(block_name, !scan || reg_inputs_A == 1, "the input scan chain needs the A input registers");
}

int VariablePrecisionConfig::a_register_depth(int i) const
{
    // Multiplier 2 gets the extra stage whenever the delay registers are used, 1 and 3 only with
    // scan_delay_ay. For four multipliers and A depth 1 the depths are 1, 1, 2, 1 without it and
    // 1, 2, 2, 2 with it.
    bool const scan_delay = i >= 1 && scan && scan_delay_regs && (scan_delay_ay || i == 2);
    return reg_inputs_A + (scan_delay ? 1 : 0);
}

// The sequence of take calls is the port layout: moving one shifts the positions of the signals
// after it.
VariablePrecisionPorts::VariablePrecisionPorts(VariablePrecisionConfig const& config)
{
    using Mode = VariablePrecisionConfig::Mode;
    InputIndices in(0);
    if (config.mode == Mode::complex) {
        for (int* port : {&complex_a[0], &complex_a[1], &complex_b[0], &complex_b[1]})
            *port = in.take(true);
    } else {
        chain_in = in.take(config.chain_in);
        if (config.mode == Mode::wide) {
            wide_a = in.take(true);
            wide_b = in.take(true);
            wide_c = in.take(true);
        } else {
            for (int i = 0; i < config.mults; ++i) {
                // Ports are interleaved per multiplier. Two multipliers with B inputs but a_inputs
                // off give A0 = 0, B0 = 1, A1 = -1, B1 = 2 when there is no chain-in, C or
                // selector.
                a.push_back(in.take(i == 0 || config.a_inputs));
                b.push_back(in.take(config.b_inputs));
                c.push_back(in.take(config.c_inputs));
                sel.push_back(in.take(config.sel_inputs));
            }
            op1 = in.take(config.variable_op1);
            op3 = in.take(config.variable_op3);
        }
        accum = in.take(config.accum);
        negate = in.take(config.variable_negate);
    }
    // The index stays the enable's number while positions close up: with only enables 0 and 2
    // used, enable[2] directly follows enable[0] and enable[1] is -1.
    for (int e = 0; e < 3; ++e)
        enable[e] = in.take(config.clock_ena_inputs && config.ena_used[e]);
    aclr[0] = in.take(config.async_clear_inputs);
    aclr[1] = in.take(config.async_clear_inputs);
    // The model checks this total, and the output total, against the block's real ports when it
    // starts.
    inputs = in.count();

    InputIndices out(0);
    result = out.take(true);
    if (config.mode == Mode::complex) {
        imaginary = out.take(true);
    } else {
        // Chain-out is output 1 without a scan-out and output 2 with one.
        scanout = out.take(config.scanout);
        chainout = out.take(config.chain_out);
    }
    outputs = out.count();
}

} // namespace arithmetic
