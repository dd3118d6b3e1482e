// A block of the storage library as the block set S-functions drive one: a
// dossier filled by a stand-in for the block's Java peer, dialog parameters
// as MATLAB arrays, the model created through the framework's registry (which
// loads NorvaneStorage.so by name), port values made by the dossier, and
// steps of outputs() then update().
#pragma once

#include <blockdossier/BlockDossier.h>
#include <parammap/MATLABParamMap.h>

#include "FakePeer.h"

#include "mexhost/host.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace storagetest {

// SystemC mode numbers.
enum { SAT = 0, WRAP = 3, RND = 0, TRN = 5 };

struct Port {
    bool is_double = false;
    bool is_signed = false;
    bool is_complex = false;
    int bwl = 8;
    int bwr = 0;
    int overflow = WRAP;
    int quantisation = TRN;
};

inline Port ufix(int bwl, int bwr = 0, int quantisation = TRN, int overflow = WRAP)
{
    return Port{false, false, false, bwl, bwr, overflow, quantisation};
}
inline Port sfix(int bwl, int bwr = 0, int quantisation = TRN, int overflow = WRAP)
{
    return Port{false, true, false, bwl, bwr, overflow, quantisation};
}
inline Port dbl() { return Port{true, false, false, 0, 0, WRAP, TRN}; }
inline Port complex_double() { return Port{true, false, true, 0, 0, WRAP, TRN}; }
inline Port complex_ufix(int bwl) { return Port{false, false, true, bwl, 0, WRAP, TRN}; }

double const absent = std::numeric_limits<double>::quiet_NaN();

inline char const* model_library_dir() { return STORAGE_MODEL_DIR; }

class Block {
public:
    Block(std::string model, std::vector<Port> inputs, std::vector<Port> outputs, std::vector<Port> extras,
          std::string path = "top/storage")
        : dossier(path.c_str(), &peer), ports{std::move(inputs), std::move(outputs), std::move(extras)},
          params(dossier, arrays)
    {
        peer.dossier = &dossier;
        peer.library = "NorvaneStorage";
        peer.model = std::move(model);
        peer.directory = model_library_dir();
    }

    ~Block()
    {
        model.reset();
        dossier.delete_input_port_types(inputs);
        dossier.delete_output_port_types(outputs);
        dossier.delete_extra_port_types(extras);
    }

    Block(Block const&) = delete;
    Block& operator=(Block const&) = delete;

    Block& flag(std::string const& name, bool on) { return param(name, mxCreateString(on ? "on" : "off")); }
    Block& number(std::string const& name, double value) { return param(name, mxCreateDoubleScalar(value)); }
    Block& text(std::string const& name, std::string const& value) { return param(name, mxCreateString(value.c_str())); }
    Block& numbers(std::string const& name, std::vector<double> const& values)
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
        model->start(params, outputs, dossier, extras);
        return *model;
    }

    // Only the factory's part of the start.
    Model& create()
    {
        std::vector<char const*> names;
        for (auto const& n : names_)
            names.push_back(n.c_str());
        dossier.setup(static_cast<int>(names_.size()), static_cast<int>(ports[0].size()),
                      static_cast<int>(ports[1].size()), static_cast<int>(ports[2].size()), false);
        dossier.set_param_names(names.data());
        peer.static_ports = [this](BlockDossier& d) { describe(d, true); };
        peer.complete = [this](BlockDossier& d) { describe(d, false); };
        dossier.load_static_port_information();
        dossier.prepare_for_simulation(false);
        model.reset(dossier.create_model(params));
        return *model;
    }

    // One step with every port present: outputs() then update(). Returns the
    // outputs the model handed back.
    std::vector<double> step(std::vector<double> const& in) { return step(in, {}, {}); }

    // A step of the multi-rate driver: an input or output flagged false has
    // no hit in this step and is passed as a null entry (empty flag lists:
    // all present). Absent outputs read as `absent`.
    std::vector<double> step(std::vector<double> const& in, std::vector<bool> const& in_hits,
                             std::vector<bool> const& out_hits)
    {
        PortValues in_step = present(inputs, in_hits);
        PortValues out_step = present(outputs, out_hits);
        for (std::size_t i = 0; i < in.size() && i < in_step.size(); ++i)
            if (in_step[i])
                *in_step[i] = in[i];
        PortValues const& shown = model->outputs(in_step, out_step);
        std::vector<double> result;
        for (FENB_Type const* v : shown)
            result.push_back(v ? v->toDouble() : absent);
        model->update(in_step);
        return result;
    }

    PortValues inputs, outputs, extras;

private:
    Block& param(std::string const& name, mxArray* value)
    {
        names_.push_back(name);
        arrays.emplace_back(value);
        return *this;
    }

    void describe(BlockDossier& d, bool static_part) const
    {
        InOut const lists[] = {INPORT, OUTPORT, EXTRAPORT};
        for (int l = 0; l < 3; ++l)
            for (std::size_t i = 0; i < ports[l].size(); ++i) {
                Port const& p = ports[l][i];
                if (static_part)
                    d.set_static_port(lists[l], static_cast<int>(i), p.is_complex, false, false, "", 1.0, p.is_double,
                                      false);
                else
                    d.set_port(lists[l], static_cast<int>(i), p.bwl, p.bwr, p.is_signed, "", 1.0, p.overflow,
                               p.quantisation, p.is_double, false);
            }
    }

    static PortValues present(PortValues const& all, std::vector<bool> const& hits)
    {
        PortValues result = all;
        for (std::size_t i = 0; i < hits.size() && i < result.size(); ++i)
            if (!hits[i])
                result[i] = nullptr;
        return result;
    }

    // The dialog parameters in the order they were given.
    class Params : public MATLABParamMap {
    public:
        Params(BlockDossier& d, std::vector<mexhost::ArrayPtr> const& arrays) : MATLABParamMap(d), arrays(arrays) {}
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
    std::vector<std::string> names_;
    std::vector<mexhost::ArrayPtr> arrays;
    Params params;
    std::unique_ptr<Model> model;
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

} // namespace storagetest
