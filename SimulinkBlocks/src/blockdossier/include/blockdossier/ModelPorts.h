// What model libraries share to work on the values inside port values: the
// value type of each port kind (0 sc_ufix, 1 sc_fix, 4 double; the complex
// kinds have none), the tested access to the number a port value holds, and
// the switch that hands a factory the value type of a kind, so that it picks
// a model template's instantiation once, when the model is created.
#ifndef BLOCKDOSSIER_MODELPORTS_H
#define BLOCKDOSSIER_MODELPORTS_H

#include <blockdossier/Model.h>

#include <exception>
#include <typeinfo>

template <class T>
struct type_tag {
    using type = T;
};

// The port value kind that holds each value type.
template <class T> struct PortKind;
template <> struct PortKind<sc_ufix> { using type = FENB_Unsigned; };
template <> struct PortKind<sc_fix> { using type = FENB_Signed; };
template <> struct PortKind<double> { using type = FENB_Double; };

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
template <class T> char const* value_type_name();
template <> inline char const* value_type_name<sc_ufix>() { return "class sc_dt::sc_ufix"; }
template <> inline char const* value_type_name<sc_fix>() { return "class sc_dt::sc_fix"; }
template <> inline char const* value_type_name<double>() { return "double"; }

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

#endif
