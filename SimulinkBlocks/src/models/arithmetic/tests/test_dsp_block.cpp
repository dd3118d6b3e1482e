// The variable-precision DSP block against an exact reference over random
// streams (normal, wide and complex modes; pre-adder, coefficient tables,
// scan chain, systolic, pipeline and chain registers; accumulation with load,
// negation and the rounding constant; enables and clears), its worked
// examples, and what start reads, warns about and refuses.
#include "ArithmeticBlock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace arithtest;

namespace {

// The block's dialog.
struct Dsp {
    // The family picks two behaviours in the reference: whether pipeline registers exist at all,
    // and which way a subtracting pre-adder works. The default is the one family here that has
    // pipelines.
    std::string family = "Quorin 10";
    bool complex = false, wide = false;
    std::string mults = "2";
    bool clock_ena = false;
    // A number marked unused gets no port, even with clock_ena on, and registers assigned to it
    // then run in every step.
    bool ena_used[3] = {true, true, true};
    bool aclr = false;
    bool reg_A = false, reg_B = false, reg_joint = false, reg_cA = false, reg_cB = false, reg_out = false;
    bool reg_op1 = false, reg_op3 = false, reg_accum = false, reg_negate = false;
    // Enable numbers of the A, B, joint, complex A, complex B, output and
    // control registers, and of both pipelines.
    int ena_A = 0, ena_B = 0, ena_AB = 0, ena_cA = 0, ena_cB = 0, ena_out = 0, ena_ctrl = 0, ena_pipe = 0;
    bool in_pipe = false, op1_pipe = false, accum_pipe = false, negate_pipe = false;
    bool a_exist = true, b_exist = true, c_exist = false, sel_exist = false;
    bool systolic = false, scan = false, scanout = false, scan_delay = false, scan_delay_ay = false;
    bool coef_rom = false, preadder = false, square = false;
    std::string preadder_dir = "ADD";
    bool chain_in = false, chain_out = false, accum = false, double_accum = false, negate_avail = false;
    bool rounding = false;
    bool op1_avail = false, op3_avail = false;
    std::string op1_dir = "ADD", op3_dir = "ADD", operation = "ADD";
    int constant_value = 0, bwr = 0;
    std::vector<std::vector<double>> coeffs;

    // std::stoi throws on text without a leading number, so malformed counts must not be put in
    // mults. The tests give them to the block as a replacement dialog text and leave this field
    // valid, since the port layout is computed from it.
    int count() const { return mults.empty() ? 0 : std::stoi(mults); }
    bool normal() const { return !complex && !wide; }
    // A direction of VARIABLE creates a control port only when the adder is also marked available.
    // Otherwise the operation is fixed by comparing the direction with "ADD".
    bool variable_op1() const { return op1_avail && op1_dir == "VARIABLE"; }
    bool variable_op3() const { return op3_avail && op3_dir == "VARIABLE"; }
    bool variable_negate() const { return negate_avail && operation == "VARIABLE"; }
    bool pipelines() const { return family == "Quorin 10"; }
};

std::string enable_name(int e) { return "ENABLE " + std::to_string(e); }

// Writes the whole dialog onto a block. Values placed earlier under the same name win, which is
// how a test replaces single texts. With with_pipeline_parameters false the five pipeline
// parameters stay absent, so a test can show who reads them.
void configure(Block& b, Dsp const& d, bool with_pipeline_parameters = true)
{
    // Some switches are written as the texts "1" and "0", others through flag(). The two are read
    // differently, so a parameter must keep its kind: a text such as "false" still counts as on.
    auto text_flag = [&](char const* name, bool on) { b.text(name, on ? "1" : "0"); };
    b.text("device_family", d.family);
    text_flag("in_25x18_complex_mode", d.complex);
    text_flag("in_18x18plus36_mode", d.wide);
    b.text("number_of_mults", d.mults).flag("clock_ena_inputs", d.clock_ena);
    text_flag("ena0_used", d.ena_used[0]);
    text_flag("ena1_used", d.ena_used[1]);
    text_flag("ena2_used", d.ena_used[2]);
    b.flag("async_clear_inputs", d.aclr).flag("reg_inputs_A", d.reg_A).flag("reg_inputs_B", d.reg_B);
    b.flag("reg_joint_A_B_input", d.reg_joint).flag("reg_complex_A", d.reg_cA).flag("reg_complex_B", d.reg_cB);
    b.flag("reg_output", d.reg_out).flag("reg_mult1_op_control", d.reg_op1).flag("reg_mult3_op_control", d.reg_op3);
    b.flag("reg_accum_control", d.reg_accum).flag("reg_negate_control", d.reg_negate);
    b.text("A_inputs_reg_ena", enable_name(d.ena_A)).text("B_inputs_reg_ena", enable_name(d.ena_B));
    b.text("A_B_input_reg_ena", enable_name(d.ena_AB)).text("A_complex_inputs_reg_ena", enable_name(d.ena_cA));
    b.text("B_complex_inputs_reg_ena", enable_name(d.ena_cB)).text("output_reg_ena", enable_name(d.ena_out));
    b.text("control_regs_ena", enable_name(d.ena_ctrl));
    if (with_pipeline_parameters) {
        text_flag("input_pipeline_reg_used", d.in_pipe);
        text_flag("addnsub1_pipeline_reg_used", d.op1_pipe);
        text_flag("accum_pipeline_reg_used", d.accum_pipe);
        text_flag("negate_pipeline_reg_used", d.negate_pipe);
        b.text("input_pipeline_reg_ena", enable_name(d.ena_pipe));
    }
    text_flag("A_inputs_exist", d.a_exist);
    text_flag("B_inputs_exist", d.b_exist);
    text_flag("C_inputs_exist", d.c_exist);
    text_flag("coef_sel_inputs_exist", d.sel_exist);
    text_flag("systolic_regs_used", d.systolic);
    text_flag("input_scan_used", d.scan);
    b.flag("use_scanin_input", d.scan).flag("use_scanout_output", d.scanout);
    text_flag("input_scan_delay_regs_used", d.scan_delay);
    text_flag("input_scan_delay_ay_reg_used", d.scan_delay_ay);
    text_flag("coef_rom_used", d.coef_rom);
    text_flag("preadder_used", d.preadder);
    b.text("preadder_direction", d.preadder_dir);
    text_flag("square_mode_used", d.square);
    text_flag("chainout_input_used", d.chain_in);
    text_flag("chainout_output_used", d.chain_out);
    text_flag("accum_used", d.accum);
    text_flag("double_accum_used", d.double_accum);
    text_flag("negate_available", d.negate_avail);
    text_flag("rounding_constant_used", d.rounding);
    text_flag("mult1_adder_available", d.op1_avail);
    b.text("mult1_direction", d.op1_dir);
    text_flag("mult3_adder_available", d.op3_avail);
    b.text("mult3_direction", d.op3_dir).text("mult_add_operation", d.operation);
    b.number("constant_value", d.constant_value).number("bwr_out_full_eval", d.bwr);
    // Each inner vector becomes one parameter, counted from mult0_coeffs. Multipliers past the end
    // of coeffs get no parameter at all.
    for (std::size_t k = 0; k < d.coeffs.size(); ++k)
        b.numbers("mult" + std::to_string(k) + "_coeffs", d.coeffs[k]);
}

// Port positions by the block's layout; -1 for a port it does not have.
struct DspPorts {
    // Numbers the ports in a fixed order, skipping absent ones, so each optional port shifts those
    // after it. With the defaults plus accum and aclr: A0 is 0, B0 is 1, A1 is 2, B1 is 3,
    // accumulate is 4, the clears are 5 and 6, and inputs becomes 7. The order of the take calls
    // is the layout and must not be changed on its own.
    explicit DspPorts(Dsp const& d)
    {
        int next = 0;
        auto take = [&](bool present) { return present ? next++ : -1; };
        // The complex mode has its four data inputs whatever the existence flags say, and no
        // chain, accumulate or negate port. Enables and clears follow as in the other modes.
        if (d.complex) {
            for (int& p : complex_in)
                p = next++;
        } else {
            chain = take(d.chain_in);
            if (d.wide) {
                wide[0] = next++, wide[1] = next++, wide[2] = next++;
            } else {
                for (int i = 0; i < d.count(); ++i) {
                    // Multiplier 0 keeps its A port even when a_exist is false, because a scan
                    // chain still needs a head. Three multipliers without A inputs therefore give
                    // A0, B0, B1, B2.
                    a.push_back(take(i == 0 || d.a_exist));
                    b.push_back(take(d.b_exist));
                    c.push_back(take(d.c_exist));
                    sel.push_back(take(d.sel_exist));
                }
                op1 = take(d.variable_op1());
                op3 = take(d.variable_op3());
            }
            accum = take(d.accum);
            negate = take(d.variable_negate());
        }
        // Without a port the entry stays -1, which the reference treats as permanently enabled.
        // With number 1 unused, enable 2 moves down into its place.
        for (int e = 0; e < 3; ++e)
            enable[e] = take(d.clock_ena && d.ena_used[e]);
        // One flag brings both clears, and clear 0 comes directly before clear 1.
        aclr[0] = take(d.aclr);
        aclr[1] = take(d.aclr);
        inputs = next;
        // The flags add up as 0 or 1. With both extra outputs there are three: the sum at 0,
        // scan-out at 1 and chain-out at 2. Chain-out alone sits at 1, which is why it is found
        // from the end.
        outputs = d.complex ? 2 : 1 + d.scanout + d.chain_out;
        scanout = d.scanout ? 1 : -1;
        chainout = d.chain_out ? outputs - 1 : -1;
    }
    int complex_in[4] = {-1, -1, -1, -1};
    int chain = -1, wide[3] = {-1, -1, -1};
    std::vector<int> a, b, c, sel;
    int op1 = -1, op3 = -1, accum = -1, negate = -1, enable[3] = {-1, -1, -1}, aclr[2] = {-1, -1};
    int inputs = 0, outputs = 0, scanout = -1, chainout = -1;
};

// The formats of one instantiation's ports and extra ports.
struct DspFormats {
    // One flag switches every format but the selector's between signed and unsigned, so each
    // configuration runs with the same widths under both number ranges.
    explicit DspFormats(bool is_signed)
    {
        auto f = [&](int wl, int fraction, int q, int o) {
            return is_signed ? sfix(wl, fraction, q, o) : ufix(wl, fraction, q, o);
        };
        // By position: 0 is the A registers, 1 the B registers, 2 the C and joint registers and
        // the coefficients, 3 the complex output registers, 4 the pre-adder result and 6 the chain
        // input. Only the first rounds and saturates, so a mix-up with another entry tends to show
        // in the values.
        extras = {f(7, 2, RND, SAT),  f(6, 1, TRN, WRAP), f(8, 3, TRN, WRAP), f(12, 2, TRN, WRAP),
                  f(7, 2, TRN, WRAP), f(4, 0, TRN, WRAP), f(10, 1, TRN, WRAP)};
        // The data ports are wider than their registers so that random data exercises the
        // conversions. In the signed case A arrives up to 31.875 but its register stops at 15.75
        // and saturates, while B can arrive as 20 and wraps in its 6 bits to 20 - 32 = -12.
        a = f(9, 3, TRN, WRAP), b = f(8, 2, TRN, WRAP), c = f(9, 4, TRN, WRAP), chain = f(14, 3, TRN, WRAP);
        out = f(40, 4, RND, SAT);
    }
    std::vector<Port> extras;
    Port a, b, c, chain, out;
    Port sel = ufix(4, 1); // selector values 0 to 7.5
    // The selectors' registers: 32 integer bits, truncation, wrap-around.
    Port selector_register() const { return extras[0].is_signed ? sfix(32) : ufix(32); }
};

// A register of the reference: depth d, d + 1 stages, the newest written in
// the step, the oldest read; a register of depth 0 is a wire the clear does
// not reach.
struct Reg : ReferenceLine {
    // Depth 0 gives a single stage, so a value written in a step is read back in the same step.
    // That lets the datapath be written once, with every optional register present as a Reg.
    Reg(int depth, mpq_class const& reset_ = 0, Port const* format_ = nullptr)
        : ReferenceLine(depth + 1, reset_, format_)
    {}
    // The clear acts on the value read in the same step, before any clocking. The stored contents
    // are dealt with separately when clock receives the same clear.
    mpq_class read(bool clear) const { return size() > 1 && clear ? reset_value() : oldest(); }
};

// The block's datapath from its description, in exact rationals: one
// evaluation per step, the outputs, then every register clocked.
class DspReference {
public:
    // Builds the registers of each multiplier at the depth its settings ask for, then the
    // coefficient tables and the rounding constant. The formats are taken from the member copy,
    // which lives as long as the registers that are handed pointers to it.
    DspReference(Dsp const& d_, DspFormats const& f_) : d(d_), f(f_), p(d_)
    {
        int const n = d_.count();
        Port const* e = this->f.extras.data();
        selector = this->f.selector_register();
        for (int i = 0; i < n; ++i) {
            // A scan chain with delay registers gives certain A registers a second stage. With the
            // ay flag that is every one after the first; without it, only A register 2. With four
            // multipliers and both flags, registers 1, 2 and 3 have depth 2 and register 0 has
            // depth 1.
            bool const delayed = i >= 1 && d_.scan && d_.scan_delay && (d_.scan_delay_ay || i == 2);
            a.emplace_back(d_.reg_A + delayed, 0, &e[0]);
            a_pipe.emplace_back(pipe(), 0, &e[0]);
            b.emplace_back(d_.reg_B, 0, &e[1]);
            b_pipe.emplace_back(pipe(), 0, &e[1]);
            // C and selector registers have no depth setting of their own: they follow the A
            // registers here and also share their enable and clear when clocked.
            c.emplace_back(d_.reg_A, 0, &e[2]);
            c_pipe.emplace_back(pipe(), 0, &e[2]);
            sel.emplace_back(d_.reg_A, 0, &selector);
            sel_pipe.emplace_back(pipe(), 0, &selector);
            std::vector<mpq_class> table(8, 0);
            // k_has must come first in the condition, because it guards the access to coeffs[i].
            // Tables have 8 entries: shorter lists leave zeros, so {-0.5, 0.25} fills entries 0
            // and 1 only, and values past the eighth are dropped.
            for (std::size_t j = 0; k_has(i) && j < d_.coeffs[i].size() && j < 8; ++j)
                table[j] = cast(mpq_class(d_.coeffs[i][j]), e[2]);
            coeffs.push_back(table);
        }
        // A bit position outside 0 to 63 is taken as 63, so both -1 and 64 select the negative
        // constant below.
        int const v = d_.constant_value < 0 || d_.constant_value > 63 ? 63 : d_.constant_value;
        // Fraction bits count only from 1 to 63; anything else means none. Bit 3 with 64 fraction
        // bits is therefore 8, not a tiny fraction.
        int const point = d_.bwr >= 1 && d_.bwr <= 63 ? d_.bwr : 0;
        // The constant is a single set bit of a 64-bit two's complement word, so bit 63 has
        // negative weight. Bit 3 with 1 fraction bit is 2^2 = 4; bit 63 with 60 fraction bits is
        // -2^3 = -8.
        rounding = times_power_of_two(mpq_class(v == 63 ? -1 : 1), v - point);
    }

    // Runs one step: the stages write this step's inputs and read what the registers show, the
    // outputs are taken, and only then is everything clocked. Clocking earlier would make each
    // register look one step shorter.
    std::vector<mpq_class> step(std::vector<mpq_class> const& in)
    {
        // Clear 0 covers the input and first control registers, clear 1 the pipeline, systolic,
        // chain and output registers. Passing the wrong member to a read changes which step a
        // clear becomes visible in.
        Clears const k = {on(in, p.aclr[0]), on(in, p.aclr[1])};
        std::vector<mpq_class> shown(p.outputs);
        if (d.complex) {
            complex_stage(in, k);
            // The registers already hold these in the complex output format, so the results are
            // converted twice: first there, then to the port's format.
            shown = {cast(out_re.read(k.one), f.out), cast(out_im.read(k.one), f.out)};
        } else {
            accumulate(in, d.wide ? wide_stage(in, k) : normal_stage(in, k), k);
            shown[0] = cast(output.read(k.one), f.out);
            if (p.chainout != -1)
                shown[p.chainout] = shown[0];
            // Scan-out is taken before the pipeline register: from the extra delay register if the
            // chain has one, otherwise from the last A register. Both belong to clear 0.
            if (p.scanout != -1)
                shown[p.scanout] = cast((scan_delay() ? scan_delay_reg : a.back()).read(k.zero), f.out);
        }
        bool enable[3];
        // A missing port counts as on, so without clock enables all registers advance in every
        // step.
        for (int e = 0; e < 3; ++e)
            enable[e] = p.enable[e] == -1 || in[p.enable[e]] != 0;
        clock(enable, k);
        return shown;
    }

private:
    struct Clears {
        bool zero, one;
    };

    // Depth of the data pipeline registers, 0 or 1. The dialog flag has no effect in a family
    // without pipelines.
    int pipe() const { return d.pipelines() && d.in_pipe; }
    bool k_has(int k) const { return d.coef_rom && k < static_cast<int>(d.coeffs.size()); }
    // A chain of three multipliers has the final delay register even when the delay flag is off.
    bool scan_delay() const { return d.scan && (d.scan_delay || d.count() == 3); }
    static bool on(std::vector<mpq_class> const& in, int port) { return port != -1 && in[port] != 0; }

    // Computes the sum of products of the normal mode, before negation and accumulation. Each
    // value is written at its register's input before that register is read, working from the
    // ports towards the adders. A depth 0 register would otherwise deliver the previous step's
    // value.
    mpq_class normal_stage(std::vector<mpq_class> const& in, Clears k)
    {
        int const n = d.count();
        for (int i = 0; i < n; ++i) {
            if (p.a[i] != -1)
                a[i].write(in[p.a[i]]);
            if (p.b[i] != -1)
                b[i].write(in[p.b[i]]);
            if (p.c[i] != -1)
                c[i].write(in[p.c[i]]);
            if (p.sel[i] != -1)
                sel[i].write(in[p.sel[i]]);
        }
        // In a scan chain A register j is fed by register j - 1. These writes come after the port
        // writes, so they replace the data on A ports that still exist: the configuration with
        // four multipliers has such ports and their random values must not matter.
        if (d.scan) {
            for (int j = 1; j < n; ++j)
                a[j].write(a[j - 1].read(k.zero));
            if (scan_delay())
                scan_delay_reg.write(a[n - 1].read(k.zero));
        }
        // The change of clear happens at this boundary: the input register is read under clear 0,
        // while the pipeline register after it is read under clear 1.
        for (int i = 0; i < n; ++i) {
            a_pipe[i].write(a[i].read(k.zero));
            b_pipe[i].write(b[i].read(k.zero));
            c_pipe[i].write(c[i].read(k.zero));
            sel_pipe[i].write(sel[i].read(k.zero));
        }
        // The comparison is exact, so every other spelling subtracts, "Add" included.
        bool op1 = d.op1_dir == "ADD", op3 = d.op3_dir == "ADD";
        // The first pair's control passes a register and a pipeline register, and the second
        // pair's below passes only a register. With both flags on, op1 arrives two steps late but
        // op3 one step late.
        if (d.variable_op1()) {
            op1_reg.write(on(in, p.op1));
            op1_pipe.write(op1_reg.read(k.zero));
            op1 = op1_pipe.read(k.one) != 0;
        }
        if (d.variable_op3()) {
            op3_reg.write(on(in, p.op3));
            op3 = op3_reg.read(k.zero) != 0;
        }
        // Yields the two factors of multiplier m as they stand after the pipeline registers.
        // Multiplier 0 must call it once only and go through the systolic registers; the others
        // multiply directly.
        auto operands = [&](int m) {
            mpq_class const x = a_pipe[m].read(k.one);
            auto coefficient = [&] {
                mpq_class const s = sel_pipe[m].read(k.one);
                // Integer division of numerator by denominator drops any fraction of a nonnegative
                // selector: 11/4 gives entry 2. The selector port format ends at 7.5 here, so the
                // index stays within the 8 entries.
                return coeffs[m][s.get_num().get_ui() / s.get_den().get_ui()];
            };
            // Without the pre-adder the second factor is a coefficient or B. C inputs may exist in
            // this case but do not take part.
            if (!d.preadder)
                return std::pair<mpq_class, mpq_class>(x, d.coef_rom ? coefficient() : b_pipe[m].read(k.one));
            mpq_class const y = b_pipe[m].read(k.one);
            // Subtraction is b - a in one family and a - b in the others: with a = 5 and b = 2, -3
            // against 3. The explicit mpq_class around each branch is needed because GMP's sums
            // and differences are expression objects of different types.
            mpq_class const sum = d.preadder_dir == "ADD"  ? mpq_class(x + y)
                                  : d.family == "Opalon V" ? mpq_class(y - x)
                                                           : mpq_class(x - y);
            // The sum is brought into the pre-adder format before it is used, so the square mode
            // squares the converted value. In a signed 4-bit format 7 + 5 = 12 becomes -4.
            mpq_class const pre = cast(sum, f.extras[4]);
            // The second factor is chosen in this order: the square mode first, then the
            // coefficient table, then C.
            return std::pair<mpq_class, mpq_class>(pre, d.square     ? pre
                                                        : d.coef_rom ? coefficient()
                                                                     : c_pipe[m].read(k.one));
        };
        // The return type has to be spelled out. A deduced one would be GMP's expression object,
        // which refers to the local pair and would dangle after the return.
        auto product = [&](int m) -> mpq_class {
            auto const o = operands(m);
            return o.first * o.second;
        };
        // Only multiplier 0 has systolic registers on its factors. Without the systolic setting
        // their depth is 0 and the values pass straight through.
        auto const o0 = operands(0);
        systolic_x.write(o0.first);
        systolic_y.write(o0.second);
        mpq_class const p0 = systolic_x.read(k.one) * systolic_y.read(k.one);
        mpq_class s01 = p0;
        // Subtracting takes the first product from the second, not the other way round: factors 3,
        // 4, 5, 6 give 30 - 12 = 18.
        if (n > 1)
            s01 = op1 ? mpq_class(p0 + product(1)) : mpq_class(product(1) - p0);
        mpq_class s23 = 0;
        // With exactly three multipliers the third product is simply added, so op3 has no effect.
        // The four-multiplier case below starts from the same value.
        if (n > 2)
            s23 = product(2);
        // Again the later product minus the earlier one: with products 30 and 56 a subtracting
        // second pair gives 26.
        if (n == 4)
            s23 = op3 ? mpq_class(s23 + product(3)) : mpq_class(product(3) - s23);
        return s01 + s23;
    }

    // Wide mode is one product plus the joint input. The three operands have separate input
    // registers, which can sit on three different enables, followed by pipeline registers on a
    // common one.
    mpq_class wide_stage(std::vector<mpq_class> const& in, Clears k)
    {
        wide_a.write(in[p.wide[0]]);
        wide_b.write(in[p.wide[1]]);
        joint.write(in[p.wide[2]]);
        wide_a_pipe.write(wide_a.read(k.zero));
        wide_b_pipe.write(wide_b.read(k.zero));
        joint_pipe.write(joint.read(k.zero));
        return wide_a_pipe.read(k.one) * wide_b_pipe.read(k.one) + joint_pipe.read(k.one);
    }

    // Complex mode multiplies (ar + i ai) by (br + i bi). The inputs come in the order real and
    // imaginary part of A, then of B, and there are no pipeline registers between the input and
    // output registers.
    void complex_stage(std::vector<mpq_class> const& in, Clears k)
    {
        Reg* regs[] = {&a_re, &a_im, &b_re, &b_im};
        for (int i = 0; i < 4; ++i)
            regs[i]->write(in[p.complex_in[i]]);
        mpq_class const ar = a_re.read(k.zero), ai = a_im.read(k.zero), br = b_re.read(k.zero), bi = b_im.read(k.zero);
        // Both parts go into registers that have a format. For (1 + 2i)(3 + 4i) they are 3 - 8 =
        // -5 and 4 + 6 = 10.
        out_re.write(ar * br - ai * bi);
        out_im.write(ar * bi + ai * br);
    }

    // Turns the stage's value into the output sum. The order is fixed: negate, then add either the
    // feedback or the rounding constant, then add the chain input. Neither feedback, constant nor
    // chain is therefore ever negated here.
    void accumulate(std::vector<mpq_class> const& in, mpq_class v, Clears k)
    {
        mpq_class chain = 0;
        if (d.chain_in) {
            chain_reg.write(in[p.chain]);
            chain = cast(chain_reg.read(k.one), f.extras[6]);
        }
        // Without accumulation load stays true, so an enabled rounding constant is added in every
        // step.
        bool acc = false, load = true;
        if (d.accum) {
            bool const control = in[p.accum] != 0;
            accum_reg.write(control);
            accum_pipe.write(accum_reg.read(k.zero));
            acc = accum_pipe.read(k.one) != 0;
            // Load has registers of its own instead of being computed as the opposite of acc. Both
            // reset to 0, so under a clear both read false and neither feedback nor constant is
            // added, which a single shared register could not express.
            load_reg.write(!control);
            load_pipe.write(load_reg.read(k.zero));
            load = load_pipe.read(k.one) != 0;
        }
        // Any fixed text but an exact "ADD" negates, including "add".
        bool negate = d.operation != "ADD";
        if (d.variable_negate()) {
            negate_reg.write(in[p.negate] != 0);
            negate_pipe.write(negate_reg.read(k.zero));
            negate = negate_pipe.read(k.one) != 0;
        }
        // Negating before the feedback makes a negated accumulation count down: a constant product
        // of 2 gives -2, -4, -6.
        if (negate)
            v = -v;
        // This read must come before the write to output below. With an unregistered output it
        // then still finds the sum of the step before, which is what makes accumulation work
        // there: 17, 34, 51 for a constant 17.
        if (acc)
            v += (d.double_accum ? double_accum : output).read(k.one);
        else if (d.rounding && load)
            v += rounding;
        // The register has no format, so the reference keeps the running sum exact. Only the value
        // shown at the port is converted, and the feedback never sees that conversion.
        output.write(v + chain);
        // Reads the output register's present value, not the sum just written when the output is
        // registered. The feedback then comes from two steps back, so two independent
        // accumulations run interleaved on even and odd steps.
        if (d.double_accum)
            double_accum.write(output.read(k.one));
    }

    // Advances every register once, with the same clears that the reads of this step used. The
    // enable and clear chosen here must match the group a register was read in; a mismatch shows
    // only in streams where the enables differ or a clear is active.
    void clock(bool const (&enable)[3], Clears k)
    {
        bool const on_a = enable[d.ena_A], on_b = enable[d.ena_B], on_out = enable[d.ena_out];
        // The pipeline enable number is read only in the family with pipelines; elsewhere number 0
        // stands in for it.
        bool const on_pipe = enable[d.pipelines() ? d.ena_pipe : 0];
        // The control pipeline registers follow the data pipeline's enable, not the enable of the
        // control registers in front of them.
        bool const on_control = enable[d.ena_ctrl], on_control_pipe = on_pipe;
        for (std::size_t i = 0; i < a.size(); ++i) {
            a[i].clock(on_a, k.zero);
            b[i].clock(on_b, k.zero);
            c[i].clock(on_a, k.zero);
            sel[i].clock(on_a, k.zero);
            for (Reg* r : {&a_pipe[i], &b_pipe[i], &c_pipe[i], &sel_pipe[i]})
                r->clock(on_pipe, k.one);
        }
        // The scan delay register runs on the A enable.
        scan_delay_reg.clock(on_a, k.zero);
        for (Reg* r : {&op1_reg, &op3_reg, &accum_reg, &load_reg, &negate_reg})
            r->clock(on_control, k.zero);
        for (Reg* r : {&op1_pipe, &accum_pipe, &load_pipe, &negate_pipe})
            r->clock(on_control_pipe, k.one);
        // The systolic and chain registers have no enable setting of their own: they share the
        // output register's enable and clear 1.
        for (Reg* r : {&systolic_x, &systolic_y, &chain_reg, &output, &double_accum, &out_re, &out_im})
            r->clock(on_out, k.one);
        wide_a.clock(on_a, k.zero);
        wide_b.clock(on_b, k.zero);
        joint.clock(enable[d.ena_AB], k.zero);
        for (Reg* r : {&wide_a_pipe, &wide_b_pipe, &joint_pipe})
            r->clock(on_pipe, k.one);
        for (Reg* r : {&a_re, &a_im})
            r->clock(enable[d.ena_cA], k.zero);
        for (Reg* r : {&b_re, &b_im})
            r->clock(enable[d.ena_cB], k.zero);
    }

    // Members are initialised in the order declared here, and the register initialisers below read
    // d and f. These must therefore stay ahead of the registers.
    Dsp d;
    DspFormats f;
    DspPorts p;
    Port selector;
    std::vector<std::vector<mpq_class>> coeffs;
    mpq_class rounding;
    std::vector<Reg> a, a_pipe, b, b_pipe, c, c_pipe, sel, sel_pipe;
    // Always built with depth 1, but written and read only when the chain has a delay.
    Reg scan_delay_reg{1, 0, &f.extras[0]};
    // The pair operation registers reset to 1, so a cleared or freshly started control means
    // adding. The third one has no pipeline counterpart.
    Reg op1_reg{d.reg_op1, 1}, op1_pipe{d.pipelines() && d.op1_pipe, 1}, op3_reg{d.reg_op3, 1};
    // These hold the factors exactly, with no format, because any conversion has already happened
    // before them.
    Reg systolic_x{d.systolic}, systolic_y{d.systolic};
    Reg wide_a{d.reg_A, 0, &f.extras[0]}, wide_a_pipe{pipe(), 0, &f.extras[0]};
    Reg wide_b{d.reg_B, 0, &f.extras[1]}, wide_b_pipe{pipe(), 0, &f.extras[1]};
    Reg joint{d.reg_joint, 0, &f.extras[2]}, joint_pipe{pipe(), 0, &f.extras[2]};
    Reg a_re{d.reg_cA, 0, &f.extras[0]}, a_im{d.reg_cA, 0, &f.extras[0]};
    Reg b_re{d.reg_cB, 0, &f.extras[1]}, b_im{d.reg_cB, 0, &f.extras[1]};
    Reg out_re{d.reg_out, 0, &f.extras[3]}, out_im{d.reg_out, 0, &f.extras[3]};
    // The chain register delays by the systolic depth and stores the port's value as it comes; the
    // conversion to the chain format follows when it is read.
    Reg chain_reg{d.systolic};
    Reg accum_reg{d.reg_accum}, accum_pipe{d.pipelines() && d.accum_pipe};
    Reg load_reg{d.reg_accum}, load_pipe{d.pipelines() && d.accum_pipe};
    Reg negate_reg{d.reg_negate}, negate_pipe{d.pipelines() && d.negate_pipe};
    Reg output{d.reg_out}, double_accum{d.double_accum};
};

// Dialog texts given in place of the ones the dialog struct would write.
using Texts = std::vector<std::pair<std::string, std::string>>;

// A DSP block of the given dialog with the formats of one instantiation.
struct DspBlock {
    // Builds a block whose port formats follow the layout, then fills in its dialog. The layout
    // comes from d alone, so replacement texts that change the number of ports must be matched in
    // d by the caller.
    DspBlock(Dsp const& d, DspFormats const& f, Texts const& texts = {}, bool with_pipeline_parameters = true)
        : ports(d)
    {
        // Every port starts as a 1-bit unsigned control, and the data ports are given their
        // formats afterwards. Enables, clears and operation controls need no handling of their
        // own.
        std::vector<Port> in(ports.inputs, ufix(1));
        if (ports.chain != -1)
            in[ports.chain] = f.chain;
        for (int i : ports.complex_in)
            if (i != -1)
                in[i] = f.a;
        Port const wide_formats[] = {f.a, f.b, f.c};
        for (int j = 0; j < 3; ++j)
            if (ports.wide[j] != -1)
                in[ports.wide[j]] = wide_formats[j];
        for (std::size_t i = 0; i < ports.a.size(); ++i) {
            if (ports.a[i] != -1)
                in[ports.a[i]] = f.a;
            if (ports.b[i] != -1)
                in[ports.b[i]] = f.b;
            if (ports.c[i] != -1)
                in[ports.c[i]] = f.c;
            if (ports.sel[i] != -1)
                in[ports.sel[i]] = f.sel;
        }
        // Sum, scan-out, chain-out and both complex parts share one output format.
        block = std::make_unique<Block>("VariablePrecisionFENBlock", in, std::vector<Port>(ports.outputs, f.out),
                                        f.extras, "top/dsp");
        // A name's first value counts, so these come first.
        for (auto const& t : texts)
            block->text(t.first, t.second);
        configure(*block, d, with_pipeline_parameters);
    }
    DspPorts ports;
    std::unique_ptr<Block> block;
};

// Random inputs of one step: data in their formats, controls mostly as a
// block would drive them.
std::vector<mpq_class> random_inputs(DspPorts const& p, DspFormats const& f, Stimuli& random)
{
    // Absent ports have number -1 and are skipped, so they use up no random numbers.
    std::vector<mpq_class> in(p.inputs, 0);
    auto data = [&](int port, Port const& format) {
        if (port != -1)
            in[port] = random(format);
    };
    for (int i : p.complex_in)
        data(i, f.a);
    data(p.chain, f.chain);
    data(p.wide[0], f.a);
    data(p.wide[1], f.b);
    data(p.wide[2], f.c);
    for (std::size_t i = 0; i < p.a.size(); ++i) {
        data(p.a[i], f.a);
        data(p.b[i], f.b);
        data(p.c[i], f.c);
        data(p.sel[i], f.sel);
    }
    auto control = [&](int port, double p_true) {
        if (port != -1)
            in[port] = random.flip(p_true);
    };
    control(p.op1, 0.5);
    control(p.op3, 0.5);
    // Accumulate is on in 70% of the steps, which gives runs of a few accumulations broken by
    // loads.
    control(p.accum, 0.7);
    control(p.negate, 0.3);
    for (int e : p.enable)
        control(e, 0.85);
    // Clears are rare, about 9 each in 300 steps, so that the registers hold real data most of the
    // time while each clear still strikes repeatedly.
    for (int c : p.aclr)
        control(c, 0.03);
    return in;
}

} // namespace

// Runs the block and the reference side by side on the same random inputs. Each configuration is
// aimed at one group of registers or one option, and differing enable numbers within it reveal a
// register that is tied to the wrong enable.
TEST(VariablePrecisionFENBlock, ModesAndRegistersAgainstTheDatapathOverRandomStreams)
{
    mexhost::Host host;
    struct Config {
        char const* what;
        Dsp d;
    };
    std::vector<Config> configs;
    // Each configuration starts from a fresh default dialog, so the lambdas list only what
    // differs: two multipliers, both pairs adding, no registers.
    auto add = [&](char const* what, auto change) {
        Dsp d;
        change(d);
        configs.push_back({what, d});
    };
    // Holds negative values and values such as 0.3 that a binary format cannot hold, so the
    // conversion of the entries is tested along with their selection.
    std::vector<double> const table = {0.5, -1.25, 3, 0.3, -2, 1.875, 7, -0.1};
    add("four products, fixed pair operations",
        [](Dsp& d) { d.mults = "4", d.op3_dir = "SUB", d.reg_A = d.reg_B = d.reg_out = true; });
    add("variable pair operations through their registers and pipelines", [](Dsp& d) {
        d.mults = "4", d.op1_avail = d.op3_avail = true, d.op1_dir = d.op3_dir = "VARIABLE";
        d.reg_op1 = d.reg_op3 = d.op1_pipe = d.in_pipe = true, d.reg_A = d.reg_B = true;
        d.clock_ena = d.aclr = true, d.ena_A = 1, d.ena_B = 2, d.ena_ctrl = 2, d.ena_pipe = 1, d.ena_out = 0;
    });
    // The operands arrive at once, while the first pair's control is two steps late and the second
    // pair's one step late. An error in either delay shows directly.
    add("registered pair operations, unregistered operands", [](Dsp& d) {
        d.mults = "4", d.op1_avail = d.op3_avail = true, d.op1_dir = d.op3_dir = "VARIABLE";
        d.reg_op1 = d.reg_op3 = d.op1_pipe = true, d.aclr = true;
    });
    // Enable 2 is the output's number but has no port, so that path has to run in every step.
    add("pre-adder adding, C inputs", [](Dsp& d) {
        d.preadder = d.c_exist = true, d.reg_A = d.reg_B = true, d.clock_ena = d.aclr = true;
        d.ena_used[2] = false, d.ena_out = 2;
    });
    add("pre-adder subtracting b - a, coefficient tables", [&](Dsp& d) {
        d.family = "Opalon V", d.preadder = true, d.preadder_dir = "SUB", d.coef_rom = d.sel_exist = true;
        d.mults = "3", d.coeffs = {table, {1, 2, 3, 4, 5, 6, 7, 8}, {-0.5, 0.25}}, d.reg_A = d.reg_B = true;
    });
    add("pre-adder subtracting a - b, square mode",
        [](Dsp& d) { d.preadder = d.square = true, d.preadder_dir = "SUB", d.mults = "3", d.in_pipe = true; });
    add("coefficient tables without B inputs", [&](Dsp& d) {
        d.coef_rom = d.sel_exist = true, d.b_exist = false, d.mults = "2", d.coeffs = {table, table};
        d.reg_A = d.in_pipe = true, d.aclr = true;
    });
    // The selectors have registers but no pipelines here, so clear 0 turns a selector into 0
    // within the step and entry 0 is used.
    add("registered selectors without pipelines, clears", [&](Dsp& d) {
        d.family = "Opalon V", d.coef_rom = d.sel_exist = true, d.mults = "2", d.coeffs = {table, table};
        d.reg_A = d.reg_B = true, d.aclr = true;
    });
    add("systolic registers, chain-in and chain-out",
        [](Dsp& d) { d.systolic = d.chain_in = d.chain_out = true, d.reg_out = true, d.clock_ena = d.aclr = true; });
    // The constant is 2^(5 - 3) = 4.
    add("accumulation with load, variable negation and the rounding constant", [](Dsp& d) {
        d.accum = d.negate_avail = d.rounding = true, d.operation = "VARIABLE";
        d.reg_accum = d.reg_negate = d.accum_pipe = d.negate_pipe = d.reg_out = true;
        d.constant_value = 5, d.bwr = 3, d.clock_ena = d.aclr = true, d.ena_ctrl = 1;
    });
    add("accumulation through an unregistered output, fixed negation",
        [](Dsp& d) { d.accum = true, d.operation = "SUB", d.mults = "1", d.aclr = true; });
    // Bit 63 with 60 fraction bits gives the constant -8, so the negative case is loaded as well.
    add("double accumulation", [](Dsp& d) {
        d.accum = d.double_accum = d.reg_out = true, d.rounding = true, d.constant_value = 63, d.bwr = 60;
        d.family = "Opalon V", d.reg_accum = true;
    });
    // A and B share enable 1 because the delay register requires the two enables to agree; random
    // values on two different enables would stop the block with an error.
    add("scan chain with delay registers and scan-out", [](Dsp& d) {
        d.mults = "4", d.scan = d.scan_delay = d.scan_delay_ay = d.scanout = true, d.reg_A = d.reg_B = true;
        d.clock_ena = d.aclr = true, d.ena_A = d.ena_B = 1;
    });
    // The delay flag stays off: three multipliers alone bring the delay register. Only A0 has an A
    // port, and all three outputs exist.
    add("scan chain of three with its delay register", [](Dsp& d) {
        d.mults = "3", d.scan = d.scanout = true, d.reg_A = true, d.a_exist = false, d.chain_out = true;
    });
    add("scan chain of three, the delay on A register 2 only",
        [](Dsp& d) { d.mults = "3", d.scan = d.scan_delay = true, d.reg_A = true, d.clock_ena = true; });
    add("wide mode accumulating with chain-in and pipelines", [](Dsp& d) {
        d.wide = true, d.accum = d.chain_in = true, d.reg_A = d.reg_joint = d.in_pipe = d.reg_out = true;
        d.clock_ena = d.aclr = true, d.ena_AB = 2, d.ena_B = 1, d.ena_pipe = 2;
    });
    add("wide mode negated",
        [](Dsp& d) { d.wide = true, d.operation = "SUB", d.family = "Other", d.reg_B = true, d.aclr = true; });
    add("complex mode with registers", [](Dsp& d) {
        d.complex = true, d.reg_cA = d.reg_cB = d.reg_out = true, d.clock_ena = d.aclr = true;
        d.ena_cA = 1, d.ena_cB = 2, d.ena_out = 0;
    });
    add("complex mode, combinational", [](Dsp& d) { d.complex = true; });

    // One generator feeds all configurations in turn, so adding or moving one changes the streams
    // of those after it.
    Stimuli random(79);
    for (Config const& c : configs)
        for (bool is_signed : {true, false}) {
            DspFormats const f(is_signed);
            DspBlock block(c.d, f);
            block.block->start();
            DspReference reference(c.d, f);
            for (int step = 0; step < 300; ++step) {
                std::vector<mpq_class> const in = random_inputs(block.ports, f, random);
                // All outputs are compared as exact rationals, without a tolerance. The first
                // difference ends the whole test, so later configurations are not run then.
                ASSERT_EQ(block.block->step(in), reference.step(in))
                    << c.what << (is_signed ? ", signed" : ", unsigned") << ", step " << step;
            }
        }
}

// Checks the block against results worked out by hand. Unlike the random streams these do not
// depend on the reference, so a misreading shared by both would still show.
TEST(VariablePrecisionFENBlock, WorkedExamplesOfEachMode)
{
    mexhost::Host host;
    struct Case {
        char const* what;
        Dsp d;
        std::vector<std::vector<double>> in; // one vector per step
        std::vector<double> expected; // output 0 of each step
    };
    std::vector<Case> cases;
    auto add = [&](char const* what, auto change, std::vector<std::vector<double>> in, std::vector<double> expected) {
        Dsp d;
        change(d);
        cases.push_back({what, d, std::move(in), std::move(expected)});
    };
    // Normal mode inputs per multiplier: A, B (and C or the selector where present).
    add("two products added", [](Dsp&) {}, {{3, 4, 5, 6}}, {3 * 4 + 5 * 6});
    // The mixed-case "Add" is not "ADD", so the pair subtracts.
    add("the first product taken from the second", [](Dsp& d) { d.op1_dir = "Add"; }, {{3, 4, 5, 6}}, {5 * 6 - 3 * 4});
    // The products are 2, 12, 30 and 56, which gives 14 + 26 = 40.
    add("four products, second pair subtracting", [](Dsp& d) { d.mults = "4", d.op3_dir = "SUB"; },
        {{1, 2, 3, 4, 5, 6, 7, 8}}, {(2 + 12) + (56 - 30)});
    add("three products: no second pair operation", [](Dsp& d) { d.mults = "3", d.op3_dir = "SUB"; },
        {{1, 2, 3, 4, 5, 6}}, {2 + 12 + 30});
    add("pre-adder b - a",
        [](Dsp& d) { d.mults = "1", d.family = "Opalon V", d.preadder = d.c_exist = true, d.preadder_dir = "SUB"; },
        {{5, 2, 1}}, {-3});
    add("pre-adder a - b", [](Dsp& d) { d.mults = "1", d.preadder = d.c_exist = true, d.preadder_dir = "SUB"; },
        {{5, 2, 1}}, {3});
    add("pre-adder a - b in another family",
        [](Dsp& d) { d.mults = "1", d.family = "Other", d.preadder = d.c_exist = true, d.preadder_dir = "SUB"; },
        {{5, 2, 1}}, {3});
    // In the 4-bit format set below 7 + 5 = 12 is past the maximum of 7 and becomes 12 - 16 = -4.
    add("pre-adder result wraps in its format", [](Dsp& d) { d.mults = "1", d.preadder = d.c_exist = true; },
        {{7, 5, 1}}, {-4});
    add("square mode", [](Dsp& d) { d.mults = "1", d.preadder = d.square = true; }, {{3, 2}}, {25});
    add("selector 2.75 picks entry 2",
        [](Dsp& d) {
            d.mults = "1", d.coef_rom = d.sel_exist = true, d.b_exist = false, d.coeffs = {{0, 1, 2, 3, 4, 5, 6, 7}};
        },
        {{3, 2.75}}, {6});
    // B is unregistered and constant, so only A's delay shows. A = 1 of step 0 is multiplied in
    // step 1 and appears in step 2; A = 3 of step 1 gives the 6 in step 3.
    add("input and output registers: two steps", [](Dsp& d) { d.mults = "1", d.reg_A = d.reg_out = true; },
        {{1, 2}, {3, 2}, {3, 2}, {3, 2}}, {0, 0, 2, 6});
    // The sums are 2, 4, 6 and 8, each shown one step later because of the output register.
    add("accumulating while the control is held", [](Dsp& d) { d.mults = "1", d.accum = true, d.reg_out = true; },
        {{1, 2, 1}, {1, 2, 1}, {1, 2, 1}, {1, 2, 1}}, {0, 2, 4, 6});
    add("negated accumulation", [](Dsp& d) { d.mults = "1", d.accum = true, d.reg_out = true, d.operation = "SUB"; },
        {{1, 2, 1}, {1, 2, 1}, {1, 2, 1}}, {0, -2, -4});
    // With the control at 0 the constant 2^2 = 4 is loaded on top of the product 2.
    add("without the control the rounding constant",
        [](Dsp& d) { d.mults = "1", d.accum = d.rounding = true, d.constant_value = 2; }, {{1, 2, 0}}, {2 + 4});
    add("wide mode", [](Dsp& d) { d.wide = true; }, {{3, 4, 5}}, {17});
    add("wide mode negated", [](Dsp& d) { d.wide = true, d.operation = "add"; }, {{3, 4, 5}}, {-17});
    // The output is unregistered, so each sum shows in its own step and still serves as the
    // feedback of the next.
    add("wide mode accumulating", [](Dsp& d) { d.wide = true, d.accum = true; },
        {{3, 4, 5, 1}, {3, 4, 5, 1}, {3, 4, 5, 1}}, {17, 34, 51});
    for (Case const& c : cases) {
        DspFormats f(true);
        // Two fraction bits are needed to carry 2.75 to the block unchanged.
        f.sel = ufix(6, 2);
        f.extras[4] = sfix(4); // the pre-adder result: -8 to 7
        // Ports and registers share one format that is wide enough for the example operands, so no
        // conversion disturbs the results except the pre-adder's, which is kept narrow on purpose.
        f.a = f.b = f.c = sfix(12, 2);
        f.extras[0] = f.extras[1] = f.extras[2] = sfix(12, 2);
        DspBlock block(c.d, f);
        block.block->start();
        std::vector<double> seen;
        for (auto const& in : c.in)
            seen.push_back(block.block->step(in)[0]);
        EXPECT_EQ(seen, c.expected) << c.what;
    }

    // Complex mode: (1 + 2i)(3 + 4i) = -5 + 10i in the same step; with both
    // input registers and the output registers, two steps later.
    for (bool registered : {false, true}) {
        Dsp d;
        d.complex = true, d.reg_cA = d.reg_cB = d.reg_out = registered;
        DspFormats const f(true);
        DspBlock block(d, f);
        block.block->start();
        std::vector<std::vector<double>> seen;
        // The inputs stay constant, so the registered result can be looked up in step 2, after one
        // step in the input registers and one in the output registers.
        for (int step = 0; step < 3; ++step)
            seen.push_back(block.block->step(std::vector<double>{1, 2, 3, 4}));
        EXPECT_EQ(seen[registered ? 2 : 0], (std::vector<double>{-5, 10})) << registered;
    }
}

// Traces a clear or a disabled enable step by step through a single multiplier, to show both when
// it takes effect and what it leaves alone.
TEST(VariablePrecisionFENBlock, ClearsAndEnablesReachOnlyTheirRegisters)
{
    mexhost::Host host;
    DspFormats const f(true);
    // Clear 1 with the output register: 0 in that very step, and the register
    // empty after it; without the output register it does not reach output 0.
    for (bool registered : {true, false}) {
        Dsp d;
        d.mults = "1", d.reg_out = registered, d.aclr = true;
        DspBlock block(d, f);
        block.block->start();
        std::vector<double> seen;
        // The inputs are A, B, clear 0 and clear 1, and the products are 2, 3, 4 and 5. With the
        // register, the 2 is hidden by the clear in step 1 and the 3 computed in that step is
        // lost, so the 4 is the first product to appear.
        for (std::vector<double> in : {std::vector<double>{1, 2, 0, 0}, {1, 3, 0, 1}, {1, 4, 0, 0}, {1, 5, 0, 0}})
            seen.push_back(block.block->step(in)[0]);
        std::vector<double> const expected =
            registered ? std::vector<double>{0, 0, 0, 4} : std::vector<double>{2, 3, 4, 5};
        EXPECT_EQ(seen, expected) << registered;
    }
    // The output register's enable held off: it keeps its value while the
    // input registers advance on their own enable ("" names enable 0).
    {
        Dsp d;
        d.mults = "1", d.reg_A = d.reg_out = true, d.clock_ena = true, d.ena_out = 1;
        DspBlock block(d, f, {{"A_inputs_reg_ena", ""}});
        block.block->start();
        // Inputs: A, B, enable 0, enable 1, enable 2.
        std::vector<std::vector<double>> const in = {{1, 1, 1, 1, 1}, {2, 1, 1, 1, 1}, {3, 1, 1, 0, 1},
                                                     {4, 1, 1, 0, 1}, {5, 1, 1, 1, 1}, {6, 1, 1, 1, 1}};
        std::vector<double> seen;
        for (auto const& i : in)
            seen.push_back(block.block->step(i)[0]);
        // The output register is off in steps 2 and 3 and keeps the 1. The input register goes on,
        // so the products 2 and 3 are lost, and step 4 stores the 4 seen in step 5.
        EXPECT_EQ(seen, (std::vector<double>{0, 0, 1, 1, 1, 4}));
    }
    // Clear 0 with the accumulate register and no pipeline register: the
    // accumulate and load controls both read false, so neither the feedback
    // nor the rounding constant is added in that step.
    {
        Dsp d;
        d.family = "Opalon V", d.mults = "1", d.accum = d.reg_accum = d.rounding = true, d.reg_out = true;
        // The constant is 2^4 = 16.
        d.constant_value = 4, d.aclr = true;
        DspBlock block(d, f);
        block.block->start();
        // Inputs: A, B, accumulate, clear 0, clear 1.
        std::vector<std::vector<double>> const in = {
            {1, 1, 0, 0, 0}, {1, 1, 1, 0, 0}, {1, 1, 1, 1, 0}, {1, 1, 1, 0, 0}, {0, 0, 0, 0, 0}};
        std::vector<double> seen;
        for (auto const& i : in)
            seen.push_back(block.block->step(i)[0]);
        // Step 2 would have added the feedback; under clear 0 its sum is the
        // product alone, shown in step 3.
        EXPECT_EQ(seen, (std::vector<double>{0, 1, 1 + 16, 1, 1}));
    }
}

// Pins how the block reads its dialog texts, including malformed ones, and which parameters it
// asks for.
TEST(VariablePrecisionFENBlock, DialogTextsCountsAndEnableNames)
{
    mexhost::Host host;
    DspFormats const f(true);
    // "3 " counts three multipliers; a text flag is false only as "0".
    Dsp d;
    // The layout of six inputs comes from this value, while the block reads the replacement text.
    // Both have to mean three multipliers for the ports to fit.
    d.mults = "3";
    DspBlock block(d, f, {{"number_of_mults", "3 "}, {"B_inputs_exist", "false"}, {"A_inputs_exist", ""}});
    block.block->start();
    EXPECT_EQ(block.block->step(std::vector<double>{1, 2, 3, 4, 5, 6})[0], 2 + 12 + 30);

    // Text that is not a number reads as 0 and is then refused by the range check, so the message
    // reports the number read and not the text.
    for (auto [count, read] : {std::pair{"0", 0}, {"5", 5}, {"many", 0}}) {
        Dsp none;
        DspBlock b(none, f, {{"number_of_mults", count}});
        EXPECT_EQ(error_of([&] { b.block->start(); }),
                  "Block 'top/dsp': parameter 'number_of_mults' is " + std::to_string(read) + "; it must be 1 to 4.")
            << count;
    }

    // Only one family reads the pipeline parameters.
    Dsp other;
    other.family = "Opalon V";
    DspBlock without(other, f, {}, false);
    EXPECT_EQ(error_of([&] { without.block->start(); }), "");
    // The default family has pipelines, so it looks the parameters up even though no pipeline is
    // wanted, and start fails on the first one missing.
    Dsp pipelined;
    DspBlock needs(pipelined, f, {}, false);
    EXPECT_EQ(error_of([&] { needs.block->start(); }),
              "Internal error: parameter 'input_pipeline_reg_used' does not exist");
}

// A list of the wrong length or with inexact values is accepted with a warning at start. The test
// then steps through all 8 entries to see what was really stored.
TEST(VariablePrecisionFENBlock, CoefficientTablesWarnAboutCountAndExactness)
{
    mexhost::Host host;
    std::string const prefix = "VariablePrecisionFENBlock top/dsp : ";
    struct Case {
        std::vector<double> values;
        Port format;
        std::vector<std::string> warnings;
    };
    std::vector<Case> const cases = {
        {{0, 1, 2, 3, 4, 5, 6, 7}, sfix(8, 1), {}},
        {{0.5, 1, 2, 3, 4, 5, 6},
         sfix(8, 1),
         {prefix + "The model expects 8 parameters, but got 7. Missing coefficients will be assigned 0."}},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         sfix(8, 1),
         {prefix + "The model expects 8 parameters, but got 10. Additional values will be ignored."}},
        {{0.1, 0.5, 0.3, 3, 4, 5, 6, 7},
         sfix(8, 1),
         {prefix + "2 coefficient value(s) specified by the MATLAB expression cannot be expressed exactly in the "
                   "chosen data type. Data values that cannot be exactly represented are truncated to fit the data "
                   "type"}},
    };
    for (Case const& c : cases) {
        // Warnings collect in the host, so they are cleared to compare only those of this case.
        host.clearTranscript();
        Dsp d;
        d.mults = "1", d.coef_rom = d.sel_exist = true, d.b_exist = false, d.coeffs = {c.values};
        DspFormats f(true);
        f.extras[2] = c.format;
        DspBlock block(d, f);
        block.block->start();
        EXPECT_EQ(host.warnings(), c.warnings);
        // Every entry in the table's format; missing ones 0.
        for (int s = 0; s < 8; ++s) {
            // The expected entry is the value converted to the table's format, or 0 past the end
            // of the list. With A = 1 and no registers, the output of the step is that entry in
            // the output format.
            mpq_class const entry = s < static_cast<int>(c.values.size()) ? cast(mpq_class(c.values[s]), c.format) : 0;
            EXPECT_EQ(block.block->step({mpq_class(1), mpq_class(s)})[0], cast(entry, f.out)) << s;
        }
    }
}

TEST(VariablePrecisionFENBlock, RoundingConstantFromItsBitAndFractionBits)
{
    mexhost::Host host;
    struct Case {
        int bit, fraction;
        double expected;
        bool warns;
    };
    // Bit 62 with 60 fraction bits is 2^2 = 4. The illegal bits -1 and 64 become 63, giving -2^3
    // and -2^2. Illegal fraction counts, 64 and -1, quietly count as 0: only an illegal bit warns.
    std::vector<Case> const cases = {{0, 0, 1, false},    {3, 1, 4, false},   {62, 60, 4, false},
                                     {63, 60, -8, false}, {-1, 60, -8, true}, {64, 61, -4, true},
                                     {3, 64, 8, false},   {2, -1, 4, false},  {63, 63, -1, false}};
    for (Case const& c : cases) {
        host.clearTranscript();
        Dsp d;
        d.mults = "1", d.rounding = true, d.constant_value = c.bit, d.bwr = c.fraction;
        DspBlock block(d, DspFormats(true));
        block.block->start();
        // With zero operands the output is the constant alone, and without accumulation it is
        // added in every step.
        EXPECT_EQ(block.block->step(std::vector<double>{0, 0})[0], c.expected) << c.bit << " " << c.fraction;
        std::vector<std::string> const warning = {"VariablePrecisionFENBlock top/dsp : Received illegal value for "
                                                  "rounding constant (" +
                                                  std::to_string(c.bit) + "), assigning 63"};
        EXPECT_EQ(host.warnings(), c.warns ? warning : std::vector<std::string>{}) << c.bit;
    }
}

// Combinations of settings that lack an operand or contradict each other must stop at start with a
// message naming the need. Problems that depend on data or on enables can only be reported while
// stepping.
TEST(VariablePrecisionFENBlock, ConfigurationsWithoutTheirOperandsAreRefused)
{
    mexhost::Host host;
    struct Case {
        char const* what;
        Dsp d;
        std::string error;
    };
    std::vector<Case> cases;
    auto add = [&](char const* what, auto change, std::string const& error) {
        Dsp d;
        change(d);
        cases.push_back({what, d, "Block 'top/dsp': its settings cannot be combined: " + error + "."});
    };
    add(
        "multiplier without B inputs", [](Dsp& d) { d.b_exist = false; }, "the multipliers need their B inputs");
    // The square mode supplies the pre-adder's second factor, so the missing B input is the only
    // thing left to refuse.
    add(
        "pre-adder without B inputs", [](Dsp& d) { d.b_exist = false, d.preadder = true, d.square = true; },
        "the multipliers need their B inputs");
    add(
        "pre-adder without its second operand", [](Dsp& d) { d.preadder = true; },
        "the pre-adders need the C inputs, the coefficient tables or the square mode");
    add(
        "tables without selectors", [](Dsp& d) { d.coef_rom = true; },
        "the coefficient tables need the coefficient selector inputs");
    add(
        "C and selector inputs", [](Dsp& d) { d.c_exist = d.sel_exist = true; },
        "the C inputs and the coefficient selector inputs exclude each other");
    // C follows the A register's depth, which is 1 here while B's is 0.
    add(
        "C inputs with unequal register depths", [](Dsp& d) { d.c_exist = true, d.reg_A = true; },
        "the C or coefficient selector inputs need equal A and B input register depths");
    // The enable numbers alone decide: this is refused although no registers and no clock enables
    // are in use.
    add(
        "C inputs on another enable", [](Dsp& d) { d.c_exist = true, d.ena_B = 1; },
        "the C or coefficient selector inputs need the A and B input registers on one enable");
    add(
        "scan chain without A registers", [](Dsp& d) { d.scan = true; },
        "the input scan chain needs the A input registers");
    add(
        "tables in the wide mode", [](Dsp& d) { d.wide = true, d.coef_rom = true; },
        "the coefficient tables exist only in the normal mode");
    add(
        "scan-out in the complex mode", [](Dsp& d) { d.complex = true, d.scan = d.scanout = true; },
        "the scan-out output exists only in the normal mode");
    for (Case const& c : cases) {
        DspBlock block(c.d, DspFormats(true));
        EXPECT_EQ(error_of([&] { block.block->start(); }), c.error) << c.what;
    }

    // Too few ports for the layout, or too few extra ports.
    Dsp d;
    DspFormats f(true);
    // The default dialog needs A0, B0, A1 and B1, and this block has one port fewer.
    Block few_inputs("VariablePrecisionFENBlock", {f.a, f.b, f.a}, {f.out}, f.extras, "top/dsp");
    configure(few_inputs, d);
    EXPECT_EQ(error_of([&] { few_inputs.start(); }), "Internal error: the block has 3 input port(s), the model uses 4");
    std::vector<Port> six(f.extras.begin(), f.extras.begin() + 6);
    Block few_extras("VariablePrecisionFENBlock", {f.a, f.b, f.a, f.b}, {f.out}, six, "top/dsp");
    configure(few_extras, d);
    EXPECT_EQ(error_of([&] { few_extras.start(); }), "Internal error: the block has 6 extra port(s), the model uses 7");

    // A selector naming entry 8 or beyond is reported, never read.
    Dsp tables;
    tables.mults = "1", tables.coef_rom = tables.sel_exist = true, tables.b_exist = false;
    tables.coeffs = {{1, 2, 3, 4, 5, 6, 7, 8}};
    DspFormats wide_selector(true);
    // The usual selector format ends at 7.5 and could never name entry 8; this one reaches 31.
    wide_selector.sel = ufix(5);
    DspBlock block(tables, wide_selector);
    block.block->start();
    EXPECT_EQ(block.block->step(std::vector<double>{1, 7})[0], 8);
    // Start cannot foresee this, since the selector is data; the error comes from the step that
    // uses it.
    EXPECT_EQ(error_of([&] {
                  block.block->step(std::vector<double>{1, 8});
              }),
              "Internal error: coefficient selector 8 of multiplier 0 is past the 8 coefficients of its table");

    // The scan delay register needs the A and B enables to agree.
    Dsp scan;
    // A is on enable 0 and B on enable 1, and three multipliers bring the delay register. The
    // setting itself is accepted, and only a step in which the two enables differ fails.
    scan.mults = "3", scan.scan = scan.reg_A = true, scan.a_exist = false, scan.clock_ena = true, scan.ena_B = 1;
    DspBlock scanning(scan, DspFormats(true));
    scanning.block->start();
    // Inputs: A0, B0, B1, B2, enable 0, enable 1, enable 2.
    EXPECT_EQ(error_of([&] { scanning.block->step(std::vector<double>{1, 1, 1, 1, 1, 1, 1}); }), "");
    EXPECT_EQ(error_of([&] {
                  scanning.block->step(std::vector<double>{1, 1, 1, 1, 1, 0, 1});
              }),
              "Internal error: the input scan delay register needs the A and B input enables to agree in every step");
}
