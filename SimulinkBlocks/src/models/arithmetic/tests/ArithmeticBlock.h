// A block of the arithmetic library as the block set S-functions drive one: a
// dossier filled by a stand-in for the block's Java peer, dialog parameters
// as MATLAB arrays, the model created through the framework's registry (which
// loads NorvaneArithmetic.so by name), port values made by the dossier, and
// steps of outputs() then update(). Port values are set and read as exact
// rationals, so tests compare them with references on GMP numbers.
#pragma once

#include "BlockDossier.h"
#include "FakePeer.h"
#include "FixedReference.h"
#include "MATLABParamMap.h"

#include "mexhost/host.hpp"

#include <gmpxx.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <testsupport/random.h>

namespace arithtest {

// SystemC mode numbers.
enum { SAT = 0, WRAP = 3, RND = 0, TRN = 5, TRN_ZERO = 6 };

struct Port {
    bool is_double = false;
    bool is_signed = false;
    bool is_complex = false;
    int wl = 8;
    int fraction = 0; // bits right of the binary point
    int quantisation = TRN;
    int overflow = WRAP;
    bool simulink_typed = false;

    int iwl() const { return wl - fraction; }
};

inline Port ufix(int wl, int fraction = 0, int quantisation = TRN, int overflow = WRAP)
{
    return Port{false, false, false, wl, fraction, quantisation, overflow, false};
}
inline Port sfix(int wl, int fraction = 0, int quantisation = TRN, int overflow = WRAP)
{
    return Port{false, true, false, wl, fraction, quantisation, overflow, false};
}
inline Port dbl() { return Port{true, true, false, 0, 0, TRN, WRAP, false}; }
inline Port complex_sfix(int wl) { return Port{false, true, true, wl, 0, TRN, WRAP, false}; }
inline Port complex_dbl() { return Port{true, true, true, 0, 0, TRN, WRAP, false}; }
// The kind of a port by its port-type code (0, 1, 4 and the complex codes).
Port of_kind(int code, int wl = 16);

// x assigned into a port of that format (a double port: x rounded to double).
mpq_class cast(mpq_class const& x, Port const& p);
// Whether assigning x into the port had to apply its overflow mode.
bool overflows(mpq_class const& x, Port const& p);
// The exact value a port value holds, read from its bits for fixed point.
mpq_class value(FENB_Type const& v);
// Sets a port value to x, which its format must hold exactly.
void assign(FENB_Type& v, mpq_class const& x);

// Random values that a port's format holds exactly, a quarter of them at the
// edges of its range (0, one unit, the extremes).
class Stimuli {
public:
    explicit Stimuli(unsigned long seed) : operands(seed) {}
    mpq_class operator()(Port const& p);
    bool flip(double p_true) { return std::bernoulli_distribution(p_true)(operands.engine()); }
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(operands.engine()); }

private:
    testsupport::RandomOperands operands;
};

class Block {
public:
    Block(std::string model, std::vector<Port> inputs, std::vector<Port> outputs, std::vector<Port> extras = {},
          std::string path = "top/arith");
    ~Block();
    Block(Block const&) = delete;
    Block& operator=(Block const&) = delete;

    Block& flag(std::string const& name, bool on);
    Block& number(std::string const& name, double value);
    Block& text(std::string const& name, std::string const& value);

    // Only the factory's part of mdlStart: the dossier learns its ports and
    // creates the model through the registry.
    Model& create();
    // mdlStart: creates the model and its port values, and starts it.
    Model& start();
    // Starts the same model again, with the same port values.
    void restart();

    // One step: the inputs take the given values, then outputs() and
    // update(). Returns the values outputs() handed back.
    std::vector<mpq_class> step(std::vector<mpq_class> const& in);
    std::vector<double> step(std::vector<double> const& in);

    FENB_Type& input(int i) { return *inputs.at(i); }
    FENB_Type& extra(int i) { return *extras.at(i); }
    Model& model() { return *model_; }

    PortValues inputs, outputs, extras;

private:
    Block& param(std::string const& name, mxArray* value);
    void describe(BlockDossier& d, bool static_part) const;

    // The dialog parameters in the order they were given.
    class Params : public MATLABParamMap {
    public:
        Params(BlockDossier& d, std::vector<mexhost::ArrayPtr> const& arrays) : MATLABParamMap(d), arrays(arrays) {}
        mxArray const* param_by_index(int i) const override;
        mxArray const* param_array(std::string const& name) const override;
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

} // namespace arithtest
