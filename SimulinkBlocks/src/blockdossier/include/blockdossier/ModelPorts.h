// What model libraries share to work on the values inside port values: the
// value type of each port kind (0 sc_ufix, 1 sc_fix, 4 double; the complex
// kinds have none), the tested access to the number a port value holds, and
// the switch that hands a factory the value type of a kind, so that it picks
// a model template's instantiation once, when the model is created; and the
// checks of ports and counts at start.
#ifndef BLOCKDOSSIER_MODELPORTS_H
#define BLOCKDOSSIER_MODELPORTS_H

#include <blockdossier/Model.h>
#include <parammap/ParamMap.h>

#include <cstddef>
#include <exception>
#include <stdexcept>
#include <string>
#include <typeinfo>

template <class T>
struct type_tag {
    using type = T;
};

// The port value kind that holds each value type.
template <class T>
struct PortKind;
template <>
struct PortKind<sc_ufix> {
    using type = FENB_Unsigned;
};
template <>
struct PortKind<sc_fix> {
    using type = FENB_Signed;
};
template <>
struct PortKind<double> {
    using type = FENB_Double;
};

// The number inside a port value, assigned in place through the reference. A
// missing value (a port without a sample hit under the multi-rate driver) or
// one of another kind is a bad cast.
template <class T>
T& port_value(FENB_Type* value)
{
    if (!value)
        throw std::bad_cast();
    return dynamic_cast<typename PortKind<T>::type&>(*value).value;
}

// The value types as type-mismatch messages name them.
template <class T>
char const* value_type_name();
template <>
inline char const* value_type_name<sc_ufix>()
{
    return "class sc_dt::sc_ufix";
}
template <>
inline char const* value_type_name<sc_fix>()
{
    return "class sc_dt::sc_fix";
}
template <>
inline char const* value_type_name<double>()
{
    return "double";
}

// f(type_tag<T>()) with the value type of `kind`; double only when Floating.
// Any other kind is refused with "Internal error: unrecognised port type",
// by an exception type of each instantiation's own.
template <bool Floating, class F>
Model* switch_port_kind(F const& f, EPortType kind)
{
    struct unrecognised_type_exception : std::exception {
        char const* what() const noexcept override { return "Internal error: unrecognised port type"; }
    };
    if (kind == EPT_UNSIGNED)
        return f(type_tag<sc_ufix>());
    if (kind == EPT_SIGNED)
        return f(type_tag<sc_fix>());
    if constexpr (Floating)
        if (kind == EPT_DOUBLE)
            return f(type_tag<double>());
    throw unrecognised_type_exception();
}

// The checks a model makes at start of what its block gives, so that no step
// reads past a port vector or a list.

// A block must give every port its model uses (exactly that many when
// `exactly`). Fails with std::out_of_range.
inline void require_ports(char const* kind, std::size_t available, int used, bool exactly = false)
{
    std::size_t const needed = static_cast<std::size_t>(used < 0 ? 0 : used);
    if (exactly ? available == needed : available >= needed)
        return;
    throw std::out_of_range("Internal error: the block has " + std::to_string(available) + " " + kind +
                            " port(s), the model uses " + std::to_string(used));
}

// The dialog's values a model cannot take are the user's to mend: each
// fails with bad_param_value, naming the block, the parameter, the value
// and what is allowed.

// A count below its minimum.
inline void require_at_least(ParamMap const& parameters, char const* parameter, long long value, long long minimum)
{
    if (value < minimum)
        throw bad_param_value(parameters, parameter, "is " + std::to_string(value),
                              "it must be at least " + std::to_string(minimum));
}

// A value outside low to high.
inline void require_in_range(ParamMap const& parameters, char const* parameter, long long value, long long low,
                             long long high)
{
    if (value < low || value > high)
        throw bad_param_value(parameters, parameter, "is " + std::to_string(value),
                              "it must be " + std::to_string(low) + " to " + std::to_string(high));
}

// A list must hold a value for every term the model uses.
inline void require_values(ParamMap const& parameters, char const* parameter, std::size_t available, int used)
{
    if (used > 0 && available < static_cast<std::size_t>(used))
        throw bad_param_value(parameters, parameter, "holds " + std::to_string(available) + " value(s)",
                              "it must hold at least " + std::to_string(used));
}

#endif
