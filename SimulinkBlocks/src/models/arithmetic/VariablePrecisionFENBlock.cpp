// The variable-precision DSP block, cycle by cycle (the configuration and
// port layout are in VariablePrecisionConfig.h).
//
// Every register is a DelayLine whose newest stage the step writes and whose
// oldest stage it reads; a register of depth 0 is a wire that the
// asynchronous clear does not reach. Operands, products, sums and the
// accumulator are exact; a value is quantised only where it is written into
// a register or value of the block's type, in that register's format:
//   extra 0: the A registers, extra 1: the B registers, extra 2: the C and
//   joint registers and the coefficient tables, extra 3: the complex output
//   registers, extra 4: the pre-adder result, extra 6: the chain-in value.
// outputs() evaluates the multiplier stage and the accumulator stage and
// writes the results; update() evaluates the multiplier stage again, from the
// same inputs, and clocks every register.
#include <blockdossier/BlockDossier.h>

#include "ArithmeticFactories.h"
#include "DelayLine.h"
#include "ModelSupport.h"
#include "TypeDispatch.h"
#include "VariablePrecisionConfig.h"

#include "mex.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace arithmetic {

namespace {

constexpr int number_of_coeffs = 8;

// Each multiplier's table of coefficients, in the format of `format`.
template <class T>
std::vector<std::vector<T>> read_coefficient_tables(ParamMap const& parameters, VariablePrecisionConfig const& config,
                                                    T& format)
{
    std::string const prefix = "VariablePrecisionFENBlock " + config.block_name + " : ";
    std::vector<std::vector<T>> tables;
    for (int k = 0; k < config.mults; ++k) {
        format = 0;
        std::vector<T> table(number_of_coeffs, format);
        std::vector<double> const values = parameters.get_double_vector("mult" + std::to_string(k) + "_coeffs");
        std::size_t const n = values.size();
        if (n != number_of_coeffs) {
            std::string const warning = prefix + "The model expects " + std::to_string(number_of_coeffs) +
                                        " parameters, but got " + std::to_string(n) + "." +
                                        (n > number_of_coeffs ? " Additional values will be ignored."
                                                              : " Missing coefficients will be assigned 0.");
            mexWarnMsgTxt(warning.c_str());
        }
        int inexact = 0;
        for (std::size_t i = 0; i < n && i < number_of_coeffs; ++i) {
            table[i] = values[i];
            if (table[i] != values[i])
                ++inexact;
        }
        if (inexact > 0) {
            std::string const warning =
                prefix + std::to_string(inexact) +
                " coefficient value(s) specified by the MATLAB expression cannot be expressed exactly in the "
                "chosen data type." +
                " Data values that cannot be exactly represented are truncated to fit the data type";
            mexWarnMsgTxt(warning.c_str());
        }
        tables.push_back(std::move(table));
    }
    return tables;
}

// The two asynchronous clears of a step.
struct Clears {
    bool zero = false; // clear 0: input registers and control registers
    bool one = false; // clear 1: pipeline, systolic, output and accumulator registers
};

template <class A, class B, class C, class D>
class VariablePrecisionFENBlock : public Model {
    static_assert(std::is_same_v<A, B> && std::is_same_v<A, C> && std::is_same_v<A, D>,
                  "the block's registers are all signed or all unsigned");
    using T = A;
    using Config = VariablePrecisionConfig;
    using Mode = Config::Mode;
    using Value = DelayLine<T>;
    using Exact = DelayLine<sc_fxval>;
    using Flag = DelayLine<bool>;

    // Every register of every mode; a mode leaves the others at their reset
    // values, so clocking them changes nothing.
    struct Registers {
        // Each register's reset value, 0, carries its format.
        Registers(Config const& k, T const& a_zero, T const& b_zero, T const& c_zero, T const& out_zero,
                  T const& sel_zero)
            : scan_delay(1, a_zero),
              op1(k.reg_op1, true),
              op1_pipe(k.op1_pipeline, true),
              op3(k.reg_op3, true),
              systolic_x(k.systolic, sc_fxval(0)),
              systolic_y(k.systolic, sc_fxval(0)),
              wide_a(k.reg_inputs_A, a_zero),
              wide_a_pipe(k.input_pipeline, a_zero),
              wide_b(k.reg_inputs_B, b_zero),
              wide_b_pipe(k.input_pipeline, b_zero),
              joint(k.reg_joint, c_zero),
              joint_pipe(k.input_pipeline, c_zero),
              a_re(k.reg_complex_A, a_zero),
              a_im(k.reg_complex_A, a_zero),
              b_re(k.reg_complex_B, b_zero),
              b_im(k.reg_complex_B, b_zero),
              out_re(k.reg_output, out_zero),
              out_im(k.reg_output, out_zero),
              chain_in(k.systolic, sc_fxval(0)),
              accum(k.reg_accum, false),
              accum_pipe(k.accum_pipeline, false),
              load(k.reg_accum, false),
              load_pipe(k.accum_pipeline, false),
              negate(k.reg_negate, false),
              negate_pipe(k.negate_pipeline, false),
              output(k.reg_output, sc_fxval(0)),
              double_accum(k.double_accum, sc_fxval(0))
        {
            for (int i = 0; i < k.mults; ++i) {
                a.emplace_back(k.a_register_depth(i), a_zero);
                a_pipe.emplace_back(k.input_pipeline, a_zero);
                b.emplace_back(k.reg_inputs_B, b_zero);
                b_pipe.emplace_back(k.input_pipeline, b_zero);
                // The C and selector registers go with the A registers.
                c.emplace_back(k.reg_inputs_A, c_zero);
                c_pipe.emplace_back(k.input_pipeline, c_zero);
                sel.emplace_back(k.reg_inputs_A, sel_zero);
                sel_pipe.emplace_back(k.input_pipeline, sel_zero);
            }
        }

        // Normal mode, one of each per multiplier.
        std::vector<Value> a, a_pipe, b, b_pipe, c, c_pipe, sel, sel_pipe;
        Value scan_delay;
        Flag op1, op1_pipe, op3; // true: the pair adds
        Exact systolic_x, systolic_y;
        // Wide mode.
        Value wide_a, wide_a_pipe, wide_b, wide_b_pipe, joint, joint_pipe;
        // Complex mode.
        Value a_re, a_im, b_re, b_im, out_re, out_im;
        // The accumulator stage.
        Exact chain_in;
        Flag accum, accum_pipe, load, load_pipe, negate, negate_pipe;
        Exact output, double_accum;
    };

public:
    void start(ParamMap const& parameters, PortValues&, ModelPortSetup const&, PortValues const& extras) override
    {
        auto k = std::make_unique<Config>(parameters);
        require_extras(extras, 7);
        for (int e = 0; e < 7; ++e) {
            // The pre-adder's format is read only for a block with pre-adders.
            extra[e] = e == 4 && !k->preadder ? nullptr : &port_value<T>(extras, e);
            if (extra[e])
                *extra[e] = 0;
        }
        coeffs = k->coef_rom ? read_coefficient_tables(parameters, *k, *extra[2]) : std::vector<std::vector<T>>();
        auto p = std::make_unique<VariablePrecisionPorts>(*k);
        require_ports(parameters, p->inputs, p->outputs);

        // The selectors' registers have the default format: 32 integer bits,
        // truncation, wrap-around.
        T selector(32, 32, sc_dt::SC_TRN, sc_dt::SC_WRAP);
        selector = 0;
        regs = std::make_unique<Registers>(*k, *extra[0], *extra[1], *extra[2], *extra[3], selector);
        config = std::move(k);
        ports = std::move(p);
    }

    PortValues const& outputs(PortValues const& inputs, PortValues const& outputs) override
    {
        Clears const clear = clears(inputs);
        Registers& r = *regs;
        if (config->mode == Mode::complex) {
            complex_stage(inputs, clear);
            port_value<T>(outputs, ports->result) = r.out_re.register_output(clear.one);
            port_value<T>(outputs, ports->imaginary) = r.out_im.register_output(clear.one);
            return outputs;
        }
        accumulator_stage(inputs, multiplier_stage(inputs, clear), clear);
        sc_fxval const& result = r.output.register_output(clear.one);
        port_value<T>(outputs, ports->result) = result;
        if (ports->chainout != -1)
            port_value<T>(outputs, ports->chainout) = result;
        if (ports->scanout != -1) {
            Value const& last = config->scan_delay_register() ? r.scan_delay : r.a.back();
            port_value<T>(outputs, ports->scanout) = last.register_output(clear.zero);
        }
        return outputs;
    }

    void update(PortValues const& inputs) override
    {
        Clears const clear = clears(inputs);
        if (config->mode == Mode::complex)
            complex_stage(inputs, clear);
        else
            multiplier_stage(inputs, clear);
        bool enable[3];
        for (int e = 0; e < 3; ++e)
            enable[e] = enabled(inputs, ports->enable[e]);
        // The scan delay register follows the A registers and the B operands
        // it meets; the datapath holds only while both enables agree.
        if (config->mode == Mode::normal && config->scan_delay_register() &&
            enable[config->ena_A] != enable[config->ena_B])
            throw std::logic_error("Internal error: the input scan delay register needs the A and B input "
                                   "enables to agree in every step");
        clock_registers(enable, clear);
    }

private:
    Clears clears(PortValues const& inputs) const
    {
        return {asserted(inputs, ports->aclr[0]), asserted(inputs, ports->aclr[1])};
    }

    sc_fxval multiplier_stage(PortValues const& inputs, Clears clear)
    {
        return config->mode == Mode::wide ? wide_stage(inputs, clear) : normal_stage(inputs, clear);
    }

    // Input registers, scan chain, pipeline registers, the pair operations
    // and the products; returns the multiplier sum.
    sc_fxval normal_stage(PortValues const& inputs, Clears clear)
    {
        Registers& r = *regs;
        Config const& k = *config;
        int const n = k.mults;
        for (int i = 0; i < n; ++i) {
            if (ports->a[i] != -1)
                r.a[i].set_input(port_value<T>(inputs, ports->a[i]));
            if (k.b_inputs)
                r.b[i].set_input(port_value<T>(inputs, ports->b[i]));
            if (k.c_inputs)
                r.c[i].set_input(port_value<T>(inputs, ports->c[i]));
            if (k.sel_inputs)
                r.sel[i].set_input(port_value<sc_ufix>(inputs, ports->sel[i]));
        }
        if (k.scan) {
            for (int j = 1; j < n; ++j)
                r.a[j].set_input(r.a[j - 1].register_output(clear.zero));
            if (k.scan_delay_register())
                r.scan_delay.set_input(r.a[n - 1].register_output(clear.zero));
        }
        for (int i = 0; i < n; ++i) {
            r.a_pipe[i].set_input(r.a[i].register_output(clear.zero));
            r.b_pipe[i].set_input(r.b[i].register_output(clear.zero));
            r.c_pipe[i].set_input(r.c[i].register_output(clear.zero));
            r.sel_pipe[i].set_input(r.sel[i].register_output(clear.zero));
        }

        bool op1 = k.op1_adds;
        if (k.variable_op1) {
            r.op1.set_input(asserted(inputs, ports->op1));
            r.op1_pipe.set_input(r.op1.register_output(clear.zero));
            op1 = r.op1_pipe.register_output(clear.one);
        }
        bool op3 = k.op3_adds;
        if (k.variable_op3) {
            r.op3.set_input(asserted(inputs, ports->op3));
            op3 = r.op3.register_output(clear.zero);
        }

        // Multiplier 0's operands pass the systolic registers (wires at depth 0).
        Operands const o = operands(0, clear.one);
        r.systolic_x.set_input(o.x);
        r.systolic_y.set_input(o.y);
        sc_fxval const p0 = r.systolic_x.register_output(clear.one) * r.systolic_y.register_output(clear.one);
        // A pair that subtracts takes its first product from its second.
        sc_fxval s01 = p0;
        if (n > 1) {
            sc_fxval const p1 = product_of(1, clear.one);
            s01 = op1 ? p0 + p1 : p1 - p0;
        }
        sc_fxval s23(0);
        if (n > 2) {
            sc_fxval const p2 = product_of(2, clear.one);
            s23 = p2;
            if (n == 4) {
                sc_fxval const p3 = product_of(3, clear.one);
                s23 = op3 ? p2 + p3 : p3 - p2;
            }
        }
        return s01 + s23;
    }

    struct Operands {
        sc_fxval x, y;
    };

    // What multiplier k multiplies, every register read under clear 1.
    Operands operands(int k, bool clear) const
    {
        Registers const& r = *regs;
        sc_fxval const a = exact(r.a_pipe[k].register_output(clear));
        if (!config->preadder)
            return {a, config->coef_rom ? coefficient(k, clear) : exact(r.b_pipe[k].register_output(clear))};
        sc_fxval const b = exact(r.b_pipe[k].register_output(clear));
        T sum(*extra[4]);
        sum = config->preadder_adds ? a + b : config->preadder_b_minus_a ? b - a : a - b;
        sc_fxval const x = exact(sum);
        if (config->square)
            return {x, x};
        return {x, config->coef_rom ? coefficient(k, clear) : exact(r.c_pipe[k].register_output(clear))};
    }

    sc_fxval product_of(int k, bool clear) const
    {
        Operands const o = operands(k, clear);
        return o.x * o.y;
    }

    // The entry of multiplier k's table that its selector names: the
    // selector truncated toward zero, its low 32 bits read unsigned.
    sc_fxval coefficient(int k, bool clear) const
    {
        auto const index = static_cast<std::uint32_t>(regs->sel_pipe[k].register_output(clear).to_int64());
        if (index >= number_of_coeffs)
            throw std::out_of_range("Internal error: coefficient selector " + std::to_string(index) +
                                    " of multiplier " + std::to_string(k) + " is past the " +
                                    std::to_string(number_of_coeffs) + " coefficients of its table");
        return exact(coeffs[k][index]);
    }

    // A * B + C through the wide mode's input and pipeline registers.
    sc_fxval wide_stage(PortValues const& inputs, Clears clear)
    {
        Registers& r = *regs;
        r.wide_a.set_input(port_value<T>(inputs, ports->wide_a));
        r.wide_b.set_input(port_value<T>(inputs, ports->wide_b));
        r.joint.set_input(port_value<T>(inputs, ports->wide_c));
        r.wide_a_pipe.set_input(r.wide_a.register_output(clear.zero));
        r.wide_b_pipe.set_input(r.wide_b.register_output(clear.zero));
        r.joint_pipe.set_input(r.joint.register_output(clear.zero));
        return exact(r.wide_a_pipe.register_output(clear.one)) * exact(r.wide_b_pipe.register_output(clear.one)) +
               exact(r.joint_pipe.register_output(clear.one));
    }

    // (ar + i ai)(br + i bi) into the complex output registers.
    void complex_stage(PortValues const& inputs, Clears clear)
    {
        Registers& r = *regs;
        r.a_re.set_input(port_value<T>(inputs, ports->complex_a[0]));
        r.a_im.set_input(port_value<T>(inputs, ports->complex_a[1]));
        r.b_re.set_input(port_value<T>(inputs, ports->complex_b[0]));
        r.b_im.set_input(port_value<T>(inputs, ports->complex_b[1]));
        sc_fxval const ar = exact(r.a_re.register_output(clear.zero)), ai = exact(r.a_im.register_output(clear.zero));
        sc_fxval const br = exact(r.b_re.register_output(clear.zero)), bi = exact(r.b_im.register_output(clear.zero));
        r.out_re.set_input(ar * br - ai * bi);
        r.out_im.set_input(ar * bi + ai * br);
    }

    // Negation, accumulation or the rounding constant, and the chain-in
    // value, into the output register.
    void accumulator_stage(PortValues const& inputs, sc_fxval v, Clears clear)
    {
        Registers& r = *regs;
        Config const& k = *config;
        *extra[3] = 0;
        *extra[6] = 0;
        T chain(*extra[6]);
        if (k.chain_in) {
            r.chain_in.set_input(exact(port_value<T>(inputs, ports->chain_in)));
            chain = r.chain_in.register_output(clear.one);
        }
        bool accumulate = false, load = true;
        if (k.accum) {
            bool const control = asserted(inputs, ports->accum);
            r.accum.set_input(control);
            r.accum_pipe.set_input(r.accum.register_output(clear.zero));
            accumulate = r.accum_pipe.register_output(clear.one);
            r.load.set_input(!control);
            r.load_pipe.set_input(r.load.register_output(clear.zero));
            load = r.load_pipe.register_output(clear.one);
        }
        bool negate = k.fixed_negate;
        if (k.variable_negate) {
            r.negate.set_input(asserted(inputs, ports->negate));
            r.negate_pipe.set_input(r.negate.register_output(clear.zero));
            negate = r.negate_pipe.register_output(clear.one);
        }
        if (negate)
            v = -v;
        if (accumulate)
            v += (k.double_accum ? r.double_accum : r.output).register_output(clear.one);
        else if (k.rounding && load)
            v += k.rounding_constant;
        v += exact(chain);
        r.output.set_input(v);
        if (k.double_accum)
            r.double_accum.set_input(r.output.register_output(clear.one));
    }

    void clock_registers(bool const (&enable)[3], Clears clear)
    {
        Registers& r = *regs;
        Config const& k = *config;
        bool const on_a = enable[k.ena_A], on_b = enable[k.ena_B], on_pipe = enable[k.ena_input_pipeline];
        bool const on_control = enable[k.ena_control], on_control_pipe = enable[k.ena_control_pipeline];
        bool const on_output = enable[k.ena_output];
        for (int i = 0; i < k.mults; ++i) {
            r.a[i].advance(on_a, clear.zero);
            r.b[i].advance(on_b, clear.zero);
            r.c[i].advance(on_a, clear.zero);
            r.sel[i].advance(on_a, clear.zero);
            for (Value* pipe : {&r.a_pipe[i], &r.b_pipe[i], &r.c_pipe[i], &r.sel_pipe[i]})
                pipe->advance(on_pipe, clear.one);
        }
        r.scan_delay.advance(on_a, clear.zero);
        for (Flag* control : {&r.op1, &r.op3, &r.accum, &r.load, &r.negate})
            control->advance(on_control, clear.zero);
        for (Flag* control : {&r.op1_pipe, &r.accum_pipe, &r.load_pipe, &r.negate_pipe})
            control->advance(on_control_pipe, clear.one);
        for (Exact* stage : {&r.systolic_x, &r.systolic_y, &r.chain_in, &r.output, &r.double_accum})
            stage->advance(on_output, clear.one);

        r.wide_a.advance(on_a, clear.zero);
        r.wide_b.advance(on_b, clear.zero);
        r.joint.advance(enable[k.ena_AB], clear.zero);
        for (Value* pipe : {&r.wide_a_pipe, &r.wide_b_pipe, &r.joint_pipe})
            pipe->advance(on_pipe, clear.one);

        for (Value* in : {&r.a_re, &r.a_im})
            in->advance(enable[k.ena_complex_A], clear.zero);
        for (Value* in : {&r.b_re, &r.b_im})
            in->advance(enable[k.ena_complex_B], clear.zero);
        for (Value* out : {&r.out_re, &r.out_im})
            out->advance(on_output, clear.one);
    }

    std::unique_ptr<Config const> config;
    std::unique_ptr<VariablePrecisionPorts const> ports;
    // The extra port values (the framework owns them); 4 only with pre-adders.
    T* extra[7] = {};
    std::vector<std::vector<T>> coeffs;
    std::unique_ptr<Registers> regs;
};

} // namespace

Model* VariablePrecisionFENBlockFactory::create(ParamMap&, BlockDossier* dossier)
{
    EPortType const d = dossier->get_extra_port_type(3);
    EPortType const c = dossier->get_extra_port_type(2);
    EPortType const b = dossier->get_extra_port_type(1);
    EPortType const a = dossier->get_extra_port_type(0);
    return create_fixed_instance<VariablePrecisionFENBlock, all_types_condition<same_four_types>>(a, b, c, d);
}

} // namespace arithmetic
