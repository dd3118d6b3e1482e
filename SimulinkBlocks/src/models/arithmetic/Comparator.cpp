// Compares its two inputs by their exact values, whatever their formats, with
// one relation from the dialog, and drives a one-bit result in the same step.
#include <blockdossier/BlockDossier.h>

#include "ArithmeticFactories.h"
#include "ModelSupport.h"
#include "TypeDispatch.h"

#include <string>

namespace arithmetic {

namespace {

enum Relation { equal, not_equal, less, less_equal, greater_equal, greater };

// Any other text compares for equality.
Relation relation_of(std::string const& text)
{
    static char const* const texts[] = {"a == b", "a ~= b", "a < b", "a <= b", "a >= b", "a > b"};
    for (int code = 0; code < 6; ++code)
        if (text == texts[code])
            return static_cast<Relation>(code);
    return equal;
}

// An unordered pair (a NaN on either side) differs and is neither less nor
// greater: only "a ~= b" holds, for sc_fxval as for two doubles.
template <class X, class Y>
bool holds(Relation relation, X const& a, Y const& b)
{
    switch (relation) {
    case not_equal: return a != b;
    case less: return a < b;
    case less_equal: return a <= b;
    case greater_equal: return a >= b;
    case greater: return a > b;
    case equal: break;
    }
    return a == b;
}

template <class A, class B>
class Comparator : public Model {
public:
    void start(ParamMap const& parameters, PortValues&, ModelPortSetup const&, PortValues const&) override
    {
        relation = relation_of(parameters.get_string("direction"));
        require_ports(parameters, 2, 1);
    }

    PortValues const& outputs(PortValues const& inputs, PortValues const& outputs) override
    {
        A const& a = port_value<A>(inputs, 0);
        B const& b = port_value<B>(inputs, 1);
        bool result;
        if constexpr (is_fixed<A> || is_fixed<B>)
            result = holds(relation, exact(a), exact(b));
        else
            result = holds(relation, a, b);
        port_value<sc_ufix>(outputs, 0) = result ? 1 : 0;
        return outputs;
    }

private:
    Relation relation = equal;
};

} // namespace

Model* ComparatorFactory::create(ParamMap&, BlockDossier* dossier)
{
    EPortType const a = dossier->get_input_port_type(0);
    EPortType const b = dossier->get_input_port_type(1);
    return create_instance<Comparator>(a, b);
}

} // namespace arithmetic
