// The multiply-add DSP block of the third high-end generation: up to four
// products summed in pairs (the second of a pair added or subtracted), a
// second-stage adder over the pairs, an optional accumulator with a
// synchronous load, an optional chain-out adder for the previous block's
// result, a shift chain for the A operands, and the result rounded and
// saturated into its format with an overflow flag. A, B: the types of the A
// and B operands (extra ports 0 and 1 give their formats); C: the result's
// (extra port 2). One clock enable and one asynchronous clear serve every
// register.
//
// Register lines: the A and B input registers, one pair register per two
// multipliers, the adder register (the accumulator's total), then the output
// register, with the overflow, shift-out and load lines beside them. Every
// step writes each line's newest stage and reads its oldest; a line of depth
// 0 is a wire. Products and sums are exact; only the write into the output
// line rounds and saturates, by the chosen modes.
#include <blockdossier/BlockDossier.h>

#include "ArithmeticFactories.h"
#include "DelayLine.h"
#include "ModelSupport.h"
#include "TypeDispatch.h"

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace arithmetic {

namespace {

// Mode texts; a text the tables do not hold selects rounding to nearest and
// saturation.
sc_dt::sc_q_mode rounding_mode(std::string const& text)
{
    static std::map<std::string, sc_dt::sc_q_mode> const modes = {
        {"None (truncate)", sc_dt::SC_TRN}, {"Nearest Integer", sc_dt::SC_RND}, {"Nearest Even", sc_dt::SC_RND_CONV}};
    auto const m = modes.find(text);
    return m == modes.end() ? sc_dt::SC_RND : m->second;
}

sc_dt::sc_o_mode saturation_mode(std::string const& text)
{
    static std::map<std::string, sc_dt::sc_o_mode> const modes = {
        {"None (wrap)", sc_dt::SC_WRAP}, {"Asymmetric", sc_dt::SC_SAT}, {"Symmetric", sc_dt::SC_SAT_SYM}};
    auto const m = modes.find(text);
    return m == modes.end() ? sc_dt::SC_SAT : m->second;
}

// The block's options as start reads them, with the settings derived from them.
struct Options {
    explicit Options(ParamMap const& parameters)
    {
        mults = leading_integer(parameters.get_string("multipliers"));
        require_in_range(parameters, "multipliers", mults, 1, 4);
        shift_mode = parameters.get_bool("shift_mode");
        shiftout = parameters.get_bool("use_shiftout");
        shiftout_register = shiftout && parameters.get_bool("reg_shiftout");
        accumulator = parameters.get_bool("accumulator");
        accumulator_adds = parameters.get_string("accum_direction") == "ADD";
        load_input = accumulator && parameters.get_bool("use_accum_sload");
        std::string const round_type = parameters.get_string("output_round_type");
        rounding = parameters.get_string("output_rounding") == "0" ? sc_dt::SC_TRN : rounding_mode(round_type);
        std::string const saturate_type = parameters.get_string("output_saturate_type");
        saturation =
            parameters.get_string("output_saturation") == "0" ? sc_dt::SC_WRAP : saturation_mode(saturate_type);
        // "okForChainoutCalc" gates the chain-out path and the chain-out adder.
        chainout_used = text_flag(parameters, "okForChainoutCalc") && parameters.get_bool("use_chainout");
        chainout_adder = text_flag(parameters, "okForChainoutCalc") && parameters.get_bool("chainout_adder");
        overflow_output = parameters.get_bool("use_overflow") && saturation != sc_dt::SC_WRAP;
        adder_register = parameters.get_bool("register_adder") || accumulator;
        // The shift chain runs through the input registers.
        input_registers = parameters.get_bool("register_data_inputs") || shift_mode;
        pair_register = parameters.get_bool("register_multiplier");
        output_register = parameters.get_bool("reg_chainout") && (chainout_adder || chainout_used);
        clear_input = parameters.get_bool("use_aclr");
        enable_input = parameters.get_bool("use_ena");
        zero_chainout = chainout_used && output_register && parameters.get_bool("use_zero_chainout");
        adds.assign(static_cast<std::size_t>(mults), true);
        if (mults > 1)
            adds[1] = parameters.get_string("mult1_direction") == "ADD";
        if (mults > 3)
            adds[3] = parameters.get_string("mult3_direction") == "ADD";
    }

    int mults = 0;
    bool shift_mode = false, shiftout = false, shiftout_register = false;
    bool accumulator = false, accumulator_adds = true, load_input = false;
    sc_dt::sc_q_mode rounding = sc_dt::SC_TRN;
    sc_dt::sc_o_mode saturation = sc_dt::SC_WRAP;
    bool chainout_used = false, chainout_adder = false, overflow_output = false;
    bool adder_register = false, input_registers = false, pair_register = false, output_register = false;
    bool clear_input = false, enable_input = false, zero_chainout = false;
    std::vector<bool> adds; // per multiplier; only 1 and 3 can subtract
};

int depth(bool registered) { return registered ? 1 : 0; }

template <class A, class B, class C>
class MultiplyAddOpalonIII : public Model {
public:
    void start(ParamMap const& parameters, PortValues&, ModelPortSetup const&, PortValues const& extras) override
    {
        Options const o(parameters);
        require_extras(extras, 3);
        A& a_zero = port_value<A>(extras, 0);
        B& b_zero = port_value<B>(extras, 1);
        C& result_format = port_value<C>(extras, 2);
        a_zero = 0;
        b_zero = 0;
        result_format = 0;
        lay_out_ports(o);
        require_ports(parameters, input_count, output_count);
        build_lines(o, a_zero, b_zero, result_format);
        options = std::make_unique<Options const>(o);
    }

    PortValues const& outputs(PortValues const& inputs, PortValues const& outputs) override
    {
        bool const clear = asserted(inputs, clear_index);
        evaluate(inputs, clear);
        port_value<C>(outputs, 0) = output_line->output(clear);
        if (overflow_line)
            port_value<sc_ufix>(outputs, overflow_index) = overflow_line->output(clear) ? 1 : 0;
        if (shiftout_line)
            port_value<A>(outputs, shiftout_index) = shiftout_line->output(clear);
        return outputs;
    }

    void update(PortValues const& inputs) override
    {
        bool const clear = asserted(inputs, clear_index);
        evaluate(inputs, clear);
        bool const enable = enabled(inputs, enable_index);
        for (std::size_t k = 0; k < a_lines.size(); ++k) {
            a_lines[k].advance(enable, clear);
            b_lines[k].advance(enable, clear);
        }
        for (DelayLine<sc_fxval>& pair : pair_lines)
            pair.advance(enable, clear);
        if (load_line)
            load_line->advance(enable, clear);
        adder_line->advance(enable, clear);
        if (overflow_line)
            overflow_line->advance(enable, clear);
        if (shiftout_line)
            shiftout_line->advance(enable, clear);
        output_line->advance(enable, clear);
    }

private:
    void lay_out_ports(Options const& o)
    {
        InputIndices in(0);
        chain_index = in.take(o.chainout_adder);
        a_indices.clear();
        b_indices.clear();
        for (int i = 0; i < o.mults; ++i) {
            // In shift mode only multiplier 0 has an A input.
            if (i == 0 || !o.shift_mode)
                a_indices.push_back(in.take(true));
            b_indices.push_back(in.take(true));
        }
        zero_chainout_index = in.take(o.zero_chainout);
        load_index = in.take(o.load_input);
        enable_index = in.take(o.enable_input);
        clear_index = in.take(o.clear_input);
        input_count = in.count();

        InputIndices out(1);
        shiftout_index = out.take(o.shiftout);
        overflow_index = out.take(o.overflow_output);
        output_count = out.count();
    }

    void build_lines(Options const& o, A const& a_zero, B const& b_zero, C const& result_format)
    {
        int const inputs_depth = depth(o.input_registers);
        // New vectors: lines assigned in place would keep an earlier start's formats.
        auto const n = static_cast<std::size_t>(o.mults);
        a_lines = std::vector<DelayLine<A>>(n, DelayLine<A>(inputs_depth, a_zero));
        b_lines = std::vector<DelayLine<B>>(n, DelayLine<B>(inputs_depth, b_zero));
        pair_lines =
            std::vector<DelayLine<sc_fxval>>(n > 2 ? 2 : 1, DelayLine<sc_fxval>(depth(o.pair_register), sc_fxval(0)));
        adder_line = std::make_unique<DelayLine<sc_fxval>>(depth(o.adder_register), sc_fxval(0));
        int const output_depth = depth(o.output_register);
        overflow_line = o.overflow_output ? std::make_unique<DelayLine<bool>>(output_depth, false) : nullptr;
        shiftout_line = o.shiftout ? std::make_unique<DelayLine<A>>(depth(o.shiftout_register), a_zero) : nullptr;
        // The output line's stages round and saturate into the result format.
        C result(result_format.wl(), result_format.iwl(), o.rounding, o.saturation, 0);
        result = 0;
        output_line = std::make_unique<DelayLine<C>>(output_depth, result);
        // The load travels with the data up to the adder.
        load_line =
            o.load_input ? std::make_unique<DelayLine<bool>>(inputs_depth + depth(o.pair_register), false) : nullptr;
    }

    // One evaluation of the datapath from the inputs and the lines' oldest
    // stages, writing every line's newest stage.
    void evaluate(PortValues const& inputs, bool clear)
    {
        Options const& o = *options;
        for (std::size_t k = 0; k < a_indices.size(); ++k)
            a_lines[k].set_input(port_value<A>(inputs, a_indices[k]));
        if (o.shift_mode)
            for (std::size_t j = 1; j < a_lines.size(); ++j)
                a_lines[j].set_input(a_lines[j - 1].output(clear));
        for (std::size_t j = 0; j < b_lines.size(); ++j)
            b_lines[j].set_input(port_value<B>(inputs, b_indices[j]));

        // Pair 0 serves multipliers 0 and 1, pair 1 multipliers 2 and 3.
        for (std::size_t pair = 0; pair < pair_lines.size(); ++pair) {
            std::size_t const first = 2 * pair;
            sc_fxval sum = product_of(first, clear);
            if (first + 1 < a_lines.size())
                add_to(sum, product_of(first + 1, clear), o.adds[first + 1]);
            pair_lines[pair].set_input(sum);
        }
        if (load_line)
            load_line->set_input(asserted(inputs, load_index));
        bool const zero = asserted(inputs, zero_chainout_index);

        sc_fxval s(0);
        for (DelayLine<sc_fxval> const& pair : pair_lines)
            s += pair.output(clear);
        if (o.accumulator) {
            if (!o.accumulator_adds)
                s = -s;
            if (!(load_line && load_line->output(clear)))
                s += adder_line->output(clear);
        }
        adder_line->set_input(s);
        if (shiftout_line)
            shiftout_line->set_input(a_lines.back().output(clear));

        // The chain input joins after the adder register. Under the clear
        // the adder reads 0 and the output line its reset value, so only the
        // zero-chainout needs a test here. The write rounds and saturates;
        // its overflow flag is the block's.
        sc_fxval sum = adder_line->output(clear);
        if (o.chainout_adder)
            sum += exact(port_value<C>(inputs, chain_index));
        C written(output_line->reset_value());
        written = zero ? sc_fxval(0) : sum;
        output_line->set_input(written);
        if (overflow_line)
            overflow_line->set_input(written.overflow_flag());
    }

    sc_fxval product_of(std::size_t k, bool clear) const
    {
        return product(a_lines[k].output(clear), b_lines[k].output(clear));
    }

    std::unique_ptr<Options const> options;
    std::vector<int> a_indices, b_indices;
    int chain_index = -1, zero_chainout_index = -1, load_index = -1, enable_index = -1, clear_index = -1;
    int shiftout_index = -1, overflow_index = -1;
    int input_count = 0, output_count = 0;
    std::vector<DelayLine<A>> a_lines;
    std::vector<DelayLine<B>> b_lines;
    std::vector<DelayLine<sc_fxval>> pair_lines;
    std::unique_ptr<DelayLine<sc_fxval>> adder_line;
    std::unique_ptr<DelayLine<bool>> overflow_line;
    std::unique_ptr<DelayLine<A>> shiftout_line;
    std::unique_ptr<DelayLine<C>> output_line;
    std::unique_ptr<DelayLine<bool>> load_line;
};

} // namespace

Model* MultiplyAddOpalonIIIFactory::create(ParamMap&, BlockDossier* dossier)
{
    EPortType const c = dossier->get_extra_port_type(2);
    EPortType const b = dossier->get_extra_port_type(1);
    EPortType const a = dossier->get_extra_port_type(0);
    return create_fixed_instance<MultiplyAddOpalonIII, all_types_condition<same_three_types>>(a, b, c);
}

} // namespace arithmetic
