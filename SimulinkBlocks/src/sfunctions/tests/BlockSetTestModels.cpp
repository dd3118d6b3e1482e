// Models for the tests of the model-driving S-functions. Each reports what
// it is handed through mexPrintf, so a test reads the calls in the host's
// transcript:
//   Probe   prints "outputs in=<pattern> out=<pattern>" and "update
//           in=<pattern>", one character per entry ('-' for a null entry,
//           else the value's text; "[]" for an empty vector), and returns
//           new values of its own, one per output, holding the number of
//           outputs calls made so far (kept until the model ends, so a
//           value once published never changes);
//   Echo    copies input j into output j (both parts of complex values);
//   ComplexSource puts the parameters "re" and "im" on its complex double
//           output;
//   Thrower throws from the call named by its parameter "fail_in"
//           ("start", "outputs" or "update").
#include <blockdossier/Model.h>
#include <blockdossier/ModelRegistry.h>

#include <parammap/ParamMap.h>

#include "mex.h"

#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string text(FENB_Type const* value)
{
    if (!value)
        return "-";
    if (auto const* c = dynamic_cast<FENB_Double_Complex const*>(value))
        return std::to_string(c->real) + "," + std::to_string(c->imag);
    return value->toString();
}

std::string pattern(PortValues const& values)
{
    if (values.empty())
        return "[]";
    std::string p;
    for (FENB_Type const* v : values)
        p += (p.empty() ? "" : " ") + text(v);
    return p;
}

class Probe : public Model {
public:
    void start(ParamMap const&, PortValues&, ModelPortSetup const& setup, PortValues const&) override
    {
        port_setup = &setup;
    }
    ~Probe() override
    {
        for (PortValues const& values : returned)
            port_setup->delete_output_port_types(values);
    }
    PortValues const& outputs(PortValues const& in, PortValues const& out) override
    {
        mexPrintf("outputs in=%s out=%s\n", pattern(in).c_str(), pattern(out).c_str());
        returned.emplace_back();
        port_setup->add_output_port_types(returned.back());
        for (FENB_Type* v : returned.back())
            *v = static_cast<double>(returned.size());
        return returned.back();
    }
    void update(PortValues const& in) override { mexPrintf("update in=%s\n", pattern(in).c_str()); }

private:
    std::deque<PortValues> returned; // a deque keeps earlier values in place
    ModelPortSetup const* port_setup = nullptr;
};

class Echo : public Model {
    PortValues const& outputs(PortValues const& in, PortValues const& out) override
    {
        for (std::size_t j = 0; j < out.size() && j < in.size(); ++j)
            *out[j] = *in[j];
        return out;
    }
};

class ComplexSource : public Model {
public:
    void start(ParamMap const& parameters, PortValues&, ModelPortSetup const&, PortValues const&) override
    {
        re = parameters.get_double("re");
        im = parameters.get_double("im");
    }
    PortValues const& outputs(PortValues const&, PortValues const& out) override
    {
        auto& value = dynamic_cast<FENB_Double_Complex&>(*out.at(0));
        value.real = re;
        value.imag = im;
        return out;
    }

private:
    double re = 0, im = 0;
};

class Thrower : public Model {
public:
    void start(ParamMap const& parameters, PortValues&, ModelPortSetup const&, PortValues const&) override
    {
        fail_in = parameters.get_string("fail_in");
        fail("start");
    }
    PortValues const& outputs(PortValues const&, PortValues const& out) override
    {
        fail("outputs");
        return out;
    }
    void update(PortValues const&) override { fail("update"); }

private:
    void fail(char const* call) const
    {
        if (fail_in == call)
            throw std::runtime_error(std::string("the model failed in ") + call);
    }
    std::string fail_in;
};

template <class M>
class Factory : public ModelFactory {
    Model* create(ParamMap&, BlockDossier*) override { return new M; }
};

Factory<Probe> probe;
Factory<Echo> echo;
Factory<ComplexSource> complexSource;
Factory<Thrower> thrower;

} // namespace

void initialise_library()
{
    register_library("BlockSetTestModels");
    register_model_factory("BlockSetTestModels", "Probe", &probe);
    register_model_factory("BlockSetTestModels", "Echo", &echo);
    register_model_factory("BlockSetTestModels", "ComplexSource", &complexSource);
    register_model_factory("BlockSetTestModels", "Thrower", &thrower);
}
