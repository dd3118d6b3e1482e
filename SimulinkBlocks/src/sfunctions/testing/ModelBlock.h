// A block of a model library as the block set S-functions drive one: a
// dossier filled by a stand-in for the block's Java peer, dialog parameters
// as MATLAB arrays, the model created through the framework's registry (which
// loads the library by name from its directory), and the port values made by
// the dossier. The tests of each library add the steps they need.
#pragma once

#include <blockdossier/BlockDossier.h>
#include <parammap/MATLABParamMap.h>

#include "FakePeer.h"

#include "mexhost/host.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace modeltest {

// SystemC mode numbers.
enum { SAT = 0, WRAP = 3, RND = 0, TRN = 5, TRN_ZERO = 6 };

struct Port {
    bool is_double = false;
    bool is_signed = false;
    bool is_complex = false;
    int bwl = 8; // integer bits
    int bwr = 0; // fraction bits
    int overflow = WRAP;
    int quantisation = TRN;
    bool simulink_typed = false;
    bool no_feedthrough = false; // an input the outputs do not need
    bool logged = false; // an output to be logged
    double sample_time = 1.0;
    std::string name{}; // the port's type name

    int wl() const { return bwl + bwr; }
};

// A fixed-point port of bwl integer and bwr fraction bits.
inline Port fixed_port(bool is_signed, int bwl, int bwr, int overflow = WRAP, int quantisation = TRN)
{
    Port p;
    p.is_signed = is_signed;
    p.bwl = bwl;
    p.bwr = bwr;
    p.overflow = overflow;
    p.quantisation = quantisation;
    return p;
}

// What the Java peer describes of the ports: the static part (kinds and
// flags, formats unknown) or the complete one (the formats).
inline void describe_ports(BlockDossier& d, std::vector<Port> const (&ports)[3], bool static_part)
{
    InOut const lists[] = {INPORT, OUTPORT, EXTRAPORT};
    for (int l = 0; l < 3; ++l)
        for (std::size_t i = 0; i < ports[l].size(); ++i) {
            Port const& p = ports[l][i];
            int const port = static_cast<int>(i);
            if (static_part)
                d.set_static_port(lists[l], port, p.is_complex, p.no_feedthrough, p.simulink_typed, p.name,
                                  p.sample_time, p.is_double, p.logged);
            else
                d.set_port(lists[l], port, p.bwl, p.bwr, p.is_signed, p.name, p.sample_time, p.overflow, p.quantisation,
                           p.is_double, p.logged);
        }
}

class ModelBlock {
public:
    ModelBlock(std::string library, std::string directory, std::string model, std::vector<Port> in,
               std::vector<Port> out, std::vector<Port> ex, std::string const& path)
        : dossier(path.c_str(), &peer), ports{std::move(in), std::move(out), std::move(ex)}, params(dossier, arrays)
    {
        peer.dossier = &dossier;
        peer.library = std::move(library);
        peer.model = std::move(model);
        peer.directory = std::move(directory);
    }

    ~ModelBlock()
    {
        model_.reset();
        dossier.delete_input_port_types(inputs);
        dossier.delete_output_port_types(outputs);
        dossier.delete_extra_port_types(extras);
    }

    ModelBlock(ModelBlock const&) = delete;
    ModelBlock& operator=(ModelBlock const&) = delete;

    ModelBlock& flag(std::string const& name, bool on) { return param(name, mxCreateString(on ? "on" : "off")); }
    ModelBlock& number(std::string const& name, double value) { return param(name, mxCreateDoubleScalar(value)); }
    ModelBlock& text(std::string const& name, std::string const& value)
    {
        return param(name, mxCreateString(value.c_str()));
    }
    ModelBlock& numbers(std::string const& name, std::vector<double> const& values)
    {
        mxArray* a = mxCreateDoubleMatrix(1, values.size(), mxREAL);
        std::copy(values.begin(), values.end(), mxGetPr(a));
        return param(name, a);
    }

    // mdlStart: the dossier learns its ports, creates the model and its port
    // values, and the model starts.
    Model& start()
    {
        create();
        dossier.add_input_port_types(inputs);
        dossier.add_output_port_types(outputs);
        dossier.add_extra_port_types(extras);
        model_->start(params, outputs, dossier, extras);
        return *model_;
    }

    // Starts the same model again, with the same port values.
    void restart() { model_->start(params, outputs, dossier, extras); }

    // Only the factory's part of the start.
    Model& create()
    {
        std::vector<char const*> c_names;
        for (std::string const& n : names)
            c_names.push_back(n.c_str());
        dossier.setup(static_cast<int>(names.size()), static_cast<int>(ports[0].size()),
                      static_cast<int>(ports[1].size()), static_cast<int>(ports[2].size()), false);
        dossier.set_param_names(c_names.data());
        peer.static_ports = [this](BlockDossier& d) { describe_ports(d, ports, true); };
        peer.complete = [this](BlockDossier& d) { describe_ports(d, ports, false); };
        dossier.load_static_port_information();
        dossier.prepare_for_simulation(false);
        model_.reset(dossier.create_model(params));
        return *model_;
    }

    Model& model() { return *model_; }
    std::size_t output_count() const { return ports[1].size(); }

    PortValues inputs, outputs, extras;

private:
    ModelBlock& param(std::string const& name, mxArray* value)
    {
        names.push_back(name);
        arrays.emplace_back(value);
        return *this;
    }

    // The dialog parameters in the order they were given.
    class Params : public MATLABParamMap {
    public:
        Params(BlockDossier& d, std::vector<mexhost::ArrayPtr> const& arrays_) : MATLABParamMap(d), arrays(arrays_) {}
        mxArray const* param_by_index(int i) const override
        {
            return i < static_cast<int>(arrays.size()) ? arrays[i].get() : nullptr;
        }
        mxArray const* param_array(std::string const& name) const override
        {
            if (mxArray const* a = lookup(name))
                return a;
            throw undefined_param_exception(name);
        }
        mxArray const* find_param_array(std::string const& name) const override { return lookup(name); }
        MutableParamMap* make_mutable() const override { return nullptr; }

    private:
        std::vector<mexhost::ArrayPtr> const& arrays;
    };

    FakePeer peer;
    BlockDossier dossier;
    std::vector<Port> ports[3];
    std::vector<std::string> names;
    std::vector<mexhost::ArrayPtr> arrays;
    Params params;
    std::unique_ptr<Model> model_;
};

// The text of the exception that an action throws; empty when it throws none.
template <class F>
std::string error_of(F&& action)
{
    try {
        action();
    } catch (std::exception const& e) {
        return e.what();
    }
    return "";
}

} // namespace modeltest
