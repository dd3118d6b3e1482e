// A block of the storage library as the block set S-functions drive one (the
// framework's test block, ModelBlock.h, over NorvaneStorage.so), with steps
// of outputs() then update() on double values, also as the multi-rate driver
// makes them.
#pragma once

#include "ModelBlock.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace storagetest {

using modeltest::error_of;
using modeltest::Port;
using modeltest::RND;
using modeltest::SAT;
using modeltest::TRN;
using modeltest::WRAP;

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

class Block : public modeltest::ModelBlock {
public:
    Block(std::string model, std::vector<Port> inputs_, std::vector<Port> outputs_, std::vector<Port> extras_,
          std::string path = "top/storage")
        : ModelBlock("NorvaneStorage", model_library_dir(), std::move(model), std::move(inputs_), std::move(outputs_),
                     std::move(extras_), path)
    {}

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
        PortValues const& shown = model().outputs(in_step, out_step);
        std::vector<double> result;
        for (FENB_Type const* v : shown)
            result.push_back(v ? v->toDouble() : absent);
        model().update(in_step);
        return result;
    }

private:
    static PortValues present(PortValues const& all, std::vector<bool> const& hits)
    {
        PortValues result = all;
        for (std::size_t i = 0; i < hits.size() && i < result.size(); ++i)
            if (!hits[i])
                result[i] = nullptr;
        return result;
    }
};

} // namespace storagetest
