// The bus probe: watches one fixed-point signal, keeps its smallest and
// largest value in the block's two extra ports, and when the simulation
// ends writes them and the number of bits their range needs into the
// block's parameters "min_value", "max_value" and "max_bits".
#include "NorLabFactories.h"

#include <blockdossier/BlockDossier.h>
#include <blockdossier/ModelPorts.h>
#include <parammap/ParamMap.h>

#include "mex.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// The bits above the fraction that a value's magnitude needs: up to the
// most significant bit that differs from its sign.
int bits(FENB_Type const& value, bool negative)
{
    int const wl = value.getWidth();
    int top = -1;
    for (int k = wl - 1; k >= 0 && top < 0; --k)
        if ((value.getRange(k, k) != 0) != negative)
            top = k;
    return std::max(0, top + 1 - value.getBWR());
}

template <class T>
class BusProbe : public Model {
public:
    void start(ParamMap const& parameters, PortValues&, ModelPortSetup const&, PortValues const& extras) override
    {
        minimum = &fixed(extras, 0);
        maximum = &fixed(extras, 1);
        minimumValue = extras[0];
        maximumValue = extras[1];
        seen = false;
        writer.reset(parameters.make_mutable());
    }

    void update(PortValues const& inputs) override
    {
        T const& v = fixed(inputs, 0);
        if (!seen || *minimum > v)
            *minimum = v;
        if (!seen || *maximum < v)
            *maximum = v;
        seen = true;
    }

    // The results go to the block while the model is destroyed; nothing may
    // escape from here, so a failure is printed.
    ~BusProbe() override
    {
        if (!writer)
            return;
        try {
            writer->set("min_value", seen ? minimumValue->toString() : "nan");
            writer->set("max_value", seen ? maximumValue->toString() : "nan");
            int count = 0;
            if (seen) {
                bool const negative = *minimum < 0;
                count = std::max(bits(*minimumValue, negative), bits(*maximumValue, *maximum < 0)) + negative;
            }
            writer->set("max_bits", std::to_string(count));
        } catch (std::exception const& e) {
            mexPrintf("%s\n", e.what());
        }
    }

private:
    // The probe needs one input and two extra ports of the input's kind.
    static T& fixed(PortValues const& values, std::size_t index)
    {
        try {
            return port_value<T>(values.at(index));
        } catch (std::exception const&) {
            throw std::invalid_argument("Internal error: the bus probe needs an input and two extra ports of the "
                                        "input's kind");
        }
    }

    T* minimum = nullptr;
    T* maximum = nullptr;
    FENB_Type const* minimumValue = nullptr;
    FENB_Type const* maximumValue = nullptr;
    bool seen = false;
    std::unique_ptr<MutableParamMap> writer;
};

} // namespace

Model* BusProbeFactory::create(ParamMap&, BlockDossier* dossier)
{
    return switch_port_kind<false>([](auto tag) -> Model* { return new BusProbe<typename decltype(tag)::type>; },
                                   dossier->get_input_port_type(0));
}
