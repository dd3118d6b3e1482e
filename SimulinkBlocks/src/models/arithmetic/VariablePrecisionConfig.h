// What the variable-precision DSP block takes from its dialog: the mode, the
// features and register depths, the clock enable each register group uses,
// the port layout, and the rounding constant. Independent of the value type,
// so the two instantiations of the block share it.
//
// Modes: the normal mode has one to four multipliers with input registers,
// input pipeline registers, pre-adders, coefficient tables, an input scan
// chain and systolic registers; the wide mode forms one product A * B plus a
// joint addend C; the complex mode one complex product. The normal and wide
// modes end in the accumulator stage (negation, accumulation, rounding
// constant, chain-in) and its output register.
#pragma once

#include <blockdossier/FENB_Type.h>
#include <parammap/ParamMap.h>

#include <string>
#include <vector>

namespace arithmetic {

struct VariablePrecisionConfig {
    enum class Mode { normal, wide, complex };

    std::string block_name;
    std::string device_family;
    Mode mode = Mode::normal;
    int mults = 0;

    // Enable inputs and the two asynchronous clears.
    bool clock_ena_inputs = false;
    bool ena_used[3] = {false, false, false};
    bool async_clear_inputs = false;

    // Register depths, 0 or 1. The pipeline depths are 0 outside the one
    // family that has pipeline registers.
    int reg_inputs_A = 0, reg_inputs_B = 0, reg_joint = 0, reg_complex_A = 0, reg_complex_B = 0, reg_output = 0;
    int reg_op1 = 0, reg_op3 = 0, reg_accum = 0, reg_negate = 0;
    int input_pipeline = 0, op1_pipeline = 0, accum_pipeline = 0, negate_pipeline = 0;
    int systolic = 0, double_accum = 0;

    // Which of the three enables (0, 1, 2) clocks each register group.
    int ena_A = 0, ena_B = 0, ena_AB = 0, ena_complex_A = 0, ena_complex_B = 0, ena_output = 0, ena_control = 0;
    int ena_input_pipeline = 0, ena_control_pipeline = 0;

    // Normal mode operands: multiplier 0 always has an A input, the others
    // with a_inputs; every multiplier has B, C and selector inputs with theirs.
    bool a_inputs = false, b_inputs = false, c_inputs = false, sel_inputs = false;
    bool scan = false, scanout = false, scan_delay_regs = false, scan_delay_ay = false;
    bool coef_rom = false;
    bool preadder = false, preadder_adds = false, preadder_b_minus_a = false, square = false;

    bool chain_in = false, chain_out = false, accum = false;
    bool variable_negate = false, fixed_negate = false, rounding = false;
    // Pairs of products: a fixed operation, or a variable one from an input.
    bool variable_op1 = false, op1_adds = true, variable_op3 = false, op3_adds = true;
    // Added where an accumulation starts: 2^(v - F) for the bit v of
    // "constant_value" and F fraction bits, bit 63 being the sign bit.
    sc_fxval rounding_constant;

    // Reads the dialog parameters in the block's order. A missing one fails
    // with undefined_param_exception; a configuration the datapath cannot
    // simulate (a count outside 1 to 4, a missing operand, registers that
    // would misalign operands) fails with std::invalid_argument.
    explicit VariablePrecisionConfig(ParamMap const& parameters);

    // The depth of A register i: the input register plus its scan delay.
    int a_register_depth(int i) const;
    bool scan_delay_register() const { return scan && (scan_delay_regs || mults == 3); }

private:
    void read_registers(ParamMap const& parameters);
    void read_operands(ParamMap const& parameters);
    void read_accumulator(ParamMap const& parameters);
    void read_rounding_constant(ParamMap const& parameters);
    void check() const;
};

// Input and output positions of every signal; -1 for a signal the block does
// not have.
struct VariablePrecisionPorts {
    explicit VariablePrecisionPorts(VariablePrecisionConfig const& config);

    int complex_a[2] = {-1, -1}, complex_b[2] = {-1, -1}; // real, imaginary
    int chain_in = -1;
    int wide_a = -1, wide_b = -1, wide_c = -1;
    std::vector<int> a, b, c, sel; // per multiplier
    int op1 = -1, op3 = -1, accum = -1, negate = -1;
    int enable[3] = {-1, -1, -1};
    int aclr[2] = {-1, -1};
    int inputs = 0;

    int result = 0, imaginary = -1, scanout = -1, chainout = -1;
    int outputs = 0;
};

} // namespace arithmetic
