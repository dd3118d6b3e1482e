// A block of the arithmetic library as the block set S-functions drive one,
// with steps of outputs() then update() whose port values are set and read
// as exact rationals, so tests compare them with references on GMP numbers;
// random stimuli in a port's format.
#pragma once

#include "FixedReference.h"
#include "ModelBlock.h"

#include <gmpxx.h>

#include <deque>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <testsupport/random.h>

namespace arithtest {

using modeltest::error_of;
using modeltest::Port;
using modeltest::RND;
using modeltest::SAT;
using modeltest::TRN;
using modeltest::TRN_ZERO;
using modeltest::WRAP;

// Formats by word length and fraction bits.
inline Port ufix(int wl, int fraction = 0, int quantisation = TRN, int overflow = WRAP)
{
    return Port{false, false, false, wl - fraction, fraction, overflow, quantisation};
}
inline Port sfix(int wl, int fraction = 0, int quantisation = TRN, int overflow = WRAP)
{
    return Port{false, true, false, wl - fraction, fraction, overflow, quantisation};
}
inline Port dbl() { return Port{true, true, false, 0, 0, WRAP, TRN}; }
inline Port complex_sfix(int wl) { return Port{false, true, true, wl, 0, WRAP, TRN}; }
inline Port complex_dbl() { return Port{true, true, true, 0, 0, WRAP, TRN}; }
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

// x * 2^e.
mpq_class times_power_of_two(mpq_class const& x, int e);
// What SystemC's default fixed-point format makes of a double: the largest
// integer not above it, wrapped into 32-bit two's complement.
mpq_class default_format(mpq_class const& x);

// The values a port's stimuli take: its own, or for a double port values of
// few bits, so that sums and products of them are exact in double.
Port values_of(Port const& p);

// A line of register stages in a reference model, the newest first. Values
// enter in the format given (exactly without one, or for a double port).
class ReferenceLine {
public:
    explicit ReferenceLine(std::size_t stages, mpq_class const& reset = 0, Port const* format = nullptr);

    // Writes the newest stage in place.
    void write(mpq_class const& x);
    mpq_class const& oldest() const { return stages.back(); }
    mpq_class const& stage(std::size_t i) const { return stages.at(i); }
    mpq_class const& reset_value() const { return reset; }
    std::size_t size() const { return stages.size(); }

    // One clock edge: a clear sets every stage to the reset value; else
    // with the enable the value enters as the newest stage and the oldest
    // drops out.
    void shift(mpq_class const& entering, bool enable, bool clear);
    // A register of depth size() - 1, its newest stage written in place:
    // the reset value enters; a register of depth 0 is never clocked.
    void clock(bool enable, bool clear);

private:
    Port const* format;
    mpq_class reset;
    std::deque<mpq_class> stages;
};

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

// A block of NorvaneArithmetic (the framework's test block, ModelBlock.h).
class Block : public modeltest::ModelBlock {
public:
    Block(std::string model, std::vector<Port> inputs_, std::vector<Port> outputs_, std::vector<Port> extras_ = {},
          std::string const& path = "top/arith")
        : ModelBlock("NorvaneArithmetic", ARITHMETIC_MODEL_DIR, std::move(model), std::move(inputs_),
                     std::move(outputs_), std::move(extras_), path)
    {}

    // One step: the inputs take the given values, then outputs() and
    // update(). Returns the values outputs() handed back.
    std::vector<mpq_class> step(std::vector<mpq_class> const& in);
    std::vector<double> step(std::vector<double> const& in);

    FENB_Type& input(int i) { return *inputs.at(i); }
    FENB_Type& extra(int i) { return *extras.at(i); }
};

} // namespace arithtest
