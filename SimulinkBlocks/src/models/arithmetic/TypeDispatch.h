// How a factory picks the instantiation of a model family from the kinds of
// its block's ports. Types are resolved once, when the model is created: the
// per-cycle code of each instantiation works on concrete value types.
//
//   create_instance<Family, Condition>(dossier kinds k1 ... kn)
//
// maps each kind in order to a value type (0 sc_ufix, 1 sc_fix, and 4 double
// unless the family is non-floating), refusing any other kind at once with
// "Internal error: unrecognised port type", so an unaccepted kind at any
// position wins over the condition. With all types chosen the condition
// judges them; a refused combination throws FENB_type_mismatch_exception.
#pragma once

#include <blockdossier/MatlabHelpers.h>
#include <blockdossier/Model.h>
#include <blockdossier/ModelPorts.h>

#include <array>
#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>

namespace arithmetic {

class FENB_type_mismatch_exception : public NorvaneException {
public:
    using NorvaneException::NorvaneException;
};

// "A", "A and B", "A, B and C", ...
template <class First, class... Rest>
std::string type_list()
{
    std::string text = value_type_name<First>();
    std::size_t remaining = sizeof...(Rest);
    ((text += (--remaining == 0 ? " and " : ", "), text += value_type_name<Rest>()), ...);
    return text;
}

// Conditions: `holds` judges the chosen types, `found` names them for the
// mismatch message.
template <template <class...> class Predicate>
struct all_types_condition {
    template <class... T>
    static constexpr bool holds = Predicate<T...>::value;

    template <class... T>
    static std::string found()
    {
        return "Internal error: types violated assertion (found " + type_list<T...>() + ")";
    }
};

// Judges the second chosen type only.
template <template <class> class Predicate>
struct second_param_condition {
    template <class A, class B>
    static constexpr bool holds = Predicate<B>::value;

    template <class A, class B>
    static std::string found()
    {
        return std::string("Internal error: type violated assertion (found ") + value_type_name<B>() + ")";
    }
};

template <class... T>
struct any_types : std::true_type {};
using unconditional = all_types_condition<any_types>;

template <class T>
struct is_unsigned : std::is_same<T, sc_ufix> {};

template <class A, class B>
struct same_two_types : std::is_same<A, B> {};

// sc_fix and double mix freely; sc_ufix goes only with sc_ufix.
template <class... T>
struct same_three_types : std::bool_constant<(is_unsigned<T>::value && ...) || !(is_unsigned<T>::value || ...)> {};

template <class... T>
using same_four_types = same_three_types<T...>;

template <class... T>
struct all_unsigned : std::bool_constant<(is_unsigned<T>::value && ...)> {};

namespace detail {

template <bool Floating, std::size_t N, class F, class... Chosen>
Model* recursive_descent(F const& f, std::array<EPortType, N> const& kinds, type_tag<Chosen>... chosen)
{
    if constexpr (sizeof...(Chosen) == N)
        return f(chosen...);
    else
        return switch_port_kind<Floating>(
            [&](auto next) { return recursive_descent<Floating>(f, kinds, chosen..., next); },
            kinds[sizeof...(Chosen)]);
}

template <template <class...> class Family, class Condition>
struct construct {
    template <class... T>
    Model* operator()(type_tag<T>...) const
    {
        if constexpr (Condition::template holds<T...>)
            return new Family<T...>(); // the factory's caller owns the model
        else
            throw FENB_type_mismatch_exception(Condition::template found<T...>());
    }
};

template <template <class...> class Family, class Condition, bool Floating, std::size_t N>
Model* create_instance(std::array<EPortType, N> const& kinds)
{
    return recursive_descent<Floating>(construct<Family, Condition>(), kinds);
}

} // namespace detail

// A family over sc_ufix, sc_fix and double; kinds in the order of the
// family's type parameters.
template <template <class...> class Family, class Condition = unconditional, class... Kinds>
Model* create_instance(Kinds... kinds)
{
    return detail::create_instance<Family, Condition, true>(std::array<EPortType, sizeof...(Kinds)>{kinds...});
}

// A family over sc_ufix and sc_fix only.
template <template <class...> class Family, class Condition = unconditional, class... Kinds>
Model* create_fixed_instance(Kinds... kinds)
{
    return detail::create_instance<Family, Condition, false>(std::array<EPortType, sizeof...(Kinds)>{kinds...});
}

} // namespace arithmetic
