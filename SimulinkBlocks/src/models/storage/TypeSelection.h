// How a factory picks the instantiation of a model template from the kinds of
// its block's ports (the switch over one kind is the framework's,
// ModelPorts.h). A functor receives the chosen value types as tags:
//   type_switch_floating(f, kind)            f(type_tag<T>), T from 0, 1 or 4
//   recursive_descent_floating(f, k1, k2)    f(type_tag<A>, type_tag<B>), k1 first
// The forms without "_floating" refuse the double kind as well.
#pragma once

#include <blockdossier/Model.h>
#include <blockdossier/ModelPorts.h>

#include "StorageSupport.h"

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

namespace storage {

template <class T>
struct is_unsigned : std::false_type {};
template <>
struct is_unsigned<sc_ufix> : std::true_type {};

class FENB_type_mismatch_exception : public MessageException {
public:
    using MessageException::MessageException;
};

namespace detail {

template <bool WithDouble, class F>
Model* descend(F const& f, EPortType first, EPortType second)
{
    return switch_port_kind<WithDouble>(
        [&](auto a) { return switch_port_kind<WithDouble>([&](auto b) { return f(a, b); }, second); }, first);
}

// Calls f when the checked value type satisfies Condition.
template <template <class> class Condition, class Checked, class F, class A, class B>
Model* call_if(F const& f, type_tag<A> a, type_tag<B> b)
{
    if constexpr (Condition<Checked>::value)
        return f(a, b);
    else
        throw FENB_type_mismatch_exception(std::string("Internal error: type violated assertion (found ") +
                                           value_type_name<Checked>() + ")");
}

} // namespace detail

template <class F>
Model* type_switch(F const& f, EPortType kind)
{
    return switch_port_kind<false>(f, kind);
}

template <class F>
Model* type_switch_floating(F const& f, EPortType kind)
{
    return switch_port_kind<true>(f, kind);
}

template <class F>
Model* recursive_descent(F const& f, EPortType first, EPortType second)
{
    return detail::descend<false>(f, first, second);
}

template <class F>
Model* recursive_descent_floating(F const& f, EPortType first, EPortType second)
{
    return detail::descend<true>(f, first, second);
}

// Wrap a two-type functor so that its first (or second) value type must
// satisfy Condition; checked once both kinds are resolved, so an unknown kind
// is reported before a mismatch.
template <template <class> class Condition, class F>
struct first_param_condition {
    F f;
    template <class A, class B>
    Model* operator()(type_tag<A> a, type_tag<B> b) const
    {
        return detail::call_if<Condition, A>(f, a, b);
    }
};

template <template <class> class Condition, class F>
struct second_param_condition {
    F f;
    template <class A, class B>
    Model* operator()(type_tag<A> a, type_tag<B> b) const
    {
        return detail::call_if<Condition, B>(f, a, b);
    }
};

// The factories hand the new model to the framework, which owns it.
template <template <class> class M>
struct construct_one_param_model {
    template <class T>
    Model* operator()(type_tag<T>) const
    {
        return new M<T>;
    }
};

template <template <class, class> class M>
struct construct_two_param_model {
    template <class A, class B>
    Model* operator()(type_tag<A>, type_tag<B>) const
    {
        return new M<A, B>;
    }
};

} // namespace storage
