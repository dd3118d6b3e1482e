// What the arithmetic models share: typed access to the framework's port
// values, the rule for control inputs, the indices of optional inputs, the
// checks of the ports and counts a block gives, and the conversions of
// doubles into fixed point.
//
// Fixed-point intermediate results are exact sc_fxval values; a value is
// quantised and overflowed only when it is assigned into a port value or a
// register, by that destination's own format.
#pragma once

#include <blockdossier/Model.h>
#include <blockdossier/ModelPorts.h>
#include <parammap/ParamMap.h>

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

namespace arithmetic {

template <class T>
constexpr bool is_fixed = !std::is_same_v<T, double>;

// The number inside a port value (ModelPorts.h), and that of port `index`.
using ::port_value;

template <class T>
T& port_value(PortValues const& values, int index)
{
    return port_value<T>(values.at(static_cast<std::size_t>(index)));
}

// Control inputs (enables, clears, set, load, direction) are unsigned fixed
// point and active when not 0. Index -1: the block has no such input.
inline bool control_active(PortValues const& inputs, int index, bool when_absent)
{
    return index == -1 ? when_absent : port_value<sc_ufix>(inputs, index) != 0;
}

// An enable: an absent one counts as active.
inline bool enabled(PortValues const& inputs, int index) { return control_active(inputs, index, true); }

// A clear, set, load or direction input: an absent one counts as inactive.
inline bool asserted(PortValues const& inputs, int index) { return control_active(inputs, index, false); }

// Gives the optional inputs of a block their indices, in the order a model
// lists them, counting up from the first index after the data inputs.
class InputIndices {
public:
    explicit InputIndices(int first) : next(first) {}

    // The next index for an input the block has; -1 for one it has not.
    int take(bool present) { return present ? next++ : -1; }
    // How many inputs the block needs for the indices given so far.
    int count() const { return next; }

private:
    int next;
};

// The optional enable ("use_ena") and the clear input that follows it, by
// the clear's dialog flag ("use_aclr" or "use_sclr"), read in that order.
inline void take_enable_and_clear(ParamMap const& parameters, InputIndices& indices, char const* clear_flag,
                                  int& enable, int& clear)
{
    enable = indices.take(parameters.get_bool("use_ena"));
    clear = indices.take(parameters.get_bool(clear_flag));
}

// The checks of ports, counts and lists at start (ModelPorts.h).
using ::require_at_least;
using ::require_in_range;
using ::require_ports;
using ::require_values;

// The block's input and output ports, as its parameter map counts them.
inline void require_ports(ParamMap const& parameters, int inputs, int outputs)
{
    require_ports("input", static_cast<std::size_t>(parameters.num_inputs()), inputs);
    require_ports("output", static_cast<std::size_t>(parameters.num_outputs()), outputs);
}

inline void require_extras(PortValues const& extras, int used) { require_ports("extra", extras.size(), used); }

// A count written as text, read as C's atoi reads it: leading white space, an
// optional sign, then the decimal digits up to the first other character; no
// digits give 0. A number past the range of int is held at its limit.
int leading_integer(std::string const& text);

// A dialog flag held as text: false exactly when the text is "0" (so "false"
// and an empty text are true).
inline bool text_flag(ParamMap const& parameters, char const* name) { return parameters.get_string(name) != "0"; }

// A fixed-point register set to one unit in its last place: 0, then its
// least significant bit 1 (2^-f for f fraction bits, 1 for an integer format).
inline void set_unit_in_last_place(sc_fxnum& value)
{
    value = 0;
    value[0] = true;
}

// The exact value of a fixed-point number or of a double.
inline sc_fxval exact(sc_fxnum const& value) { return sc_fxval(value); }

inline sc_fxval exact(double value) { return sc_fxval(value); }

inline sc_fxval const& exact(sc_fxval const& value) { return value; }

// A number as a model's arithmetic takes it: exact for fixed point, the
// double itself for double.
template <class T>
auto value_of(T const& value)
{
    if constexpr (is_fixed<T>)
        return exact(value);
    else
        return value;
}

// The product of two numbers as the models form it: the double product of
// two doubles, else the exact sc_fxval product (a double factor taken at its
// exact value).
template <class X, class Y>
auto product(X const& x, Y const& y)
{
    return value_of(x) * value_of(y);
}

inline double to_double(double value) { return value; }

inline double to_double(sc_fxval const& value) { return value.to_double(); }

// Adds (or subtracts) a term to a running sum held in a register: a
// fixed-point sum takes the exact result, quantised and overflowed in its own
// format, so its format acts on every partial sum; a double sum adds the term
// converted to double.
template <class S, class V>
void add_to(S& sum, V const& term, bool add = true)
{
    if constexpr (is_fixed<S>)
        sum = add ? exact(sum) + exact(term) : exact(sum) - exact(term);
    else
        sum = add ? sum + to_double(term) : sum - to_double(term);
}

// A double seen through SystemC's default fixed-point format (32 bits, all
// integer, SC_TRN, SC_WRAP): rounded toward minus infinity to an integer and
// wrapped into the 32-bit two's complement range. A NaN or an infinity fails
// with SystemC's "invalid fixed-point value".
inline sc_fxval default_format(double value) { return sc_fxval(sc_fix(value)); }

} // namespace arithmetic
