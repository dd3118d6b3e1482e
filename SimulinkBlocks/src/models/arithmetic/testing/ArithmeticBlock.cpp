/*
 * Turns exact rationals into port values and back, and supplies the reference side of a comparison
 * with casts, overflow checks, register lines and random stimuli on GMP numbers. Values drawn from
 * Stimuli go to Block::step(), which writes them with assign(), reads the results with value() and
 * then updates the model. A ReferenceLine holds the delayed values expected of a register, so it
 * has to be advanced once for each step of the block.
 */
#include "ArithmeticBlock.h"

#include <algorithm>

namespace arithtest {

namespace {

// n must not be negative, as GMP takes the shift count as unsigned; for a negative exponent the
// callers negate it and divide.
mpz_class power_of_two(int n) { return mpz_class(1) << n; }

} // namespace

Port of_kind(int code, int wl)
{
    switch (code) {
    case 0: return ufix(wl);
    case 1: return sfix(wl);
    case 2: return Port{false, false, true, wl, 0, WRAP, TRN};
    case 3: return complex_sfix(wl);
    case 4: return dbl();
    default: return complex_dbl();
    }
}

mpq_class cast(mpq_class const& x, Port const& p)
{
    if (p.is_double)
        return mpq_class(x.get_d()); // exact for the values tests give doubles
    return fixedref::reference_cast(x, p.wl(), p.bwl, p.is_signed, p.overflow, p.quantisation);
}

// The check comes after quantisation, so rounding that carries out of the range counts: with RND,
// 255.5 into 8 unsigned bits becomes 256 and overflows. It has no case for a double port.
bool overflows(mpq_class const& x, Port const& p)
{
    mpz_class const k = fixedref::quantise(x, p.bwr, p.quantisation);
    return fixedref::overflow(k, p.wl(), p.is_signed, p.overflow) != k;
}

mpq_class value(FENB_Type const& v)
{
    if (auto const* d = dynamic_cast<FENB_Double const*>(&v))
        return mpq_class(d->value);
    int const wl = v.getWidth();
    mpz_class k = 0;
    for (int low = 0; low < wl; low += 16) {
        int const high = std::min(low + 15, wl - 1);
        k += mpz_class(v.getRange(low, high)) << low;
    }
    if (v.isSigned() && mpz_tstbit(k.get_mpz_t(), wl - 1))
        k -= power_of_two(wl);
    return fixedref::scaled(k, v.getBWR());
}

void assign(FENB_Type& v, mpq_class const& x)
{
    if (auto* d = dynamic_cast<FENB_Double*>(&v)) {
        d->value = x.get_d();
        return;
    }
    // The integer multiple of the format's unit, read by SystemC from decimal
    // text and scaled by a shift, both exact.
    int const f = v.getBWR();
    mpq_class k = f >= 0 ? mpq_class(x * power_of_two(f)) : mpq_class(x / power_of_two(-f));
    k.canonicalize();
    if (k.get_den() != 1)
        throw std::invalid_argument("not a value of the port's format: " + x.get_str());
    sc_fxval const n(k.get_num().get_str().c_str());
    v = f >= 0 ? sc_fxval(n >> f) : sc_fxval(n << -f);
    if (value(v) != x)
        throw std::invalid_argument("out of the port's range: " + x.get_str());
}

mpq_class times_power_of_two(mpq_class const& x, int e)
{
    mpq_class r = e >= 0 ? mpq_class(x * mpq_class(power_of_two(e))) : mpq_class(x / mpq_class(power_of_two(-e)));
    r.canonicalize();
    return r;
}

mpq_class default_format(mpq_class const& x)
{
    mpz_class k;
    mpz_fdiv_q(k.get_mpz_t(), x.get_num_mpz_t(), x.get_den_mpz_t());
    return fixedref::overflow(k, 32, true, WRAP);
}

// Twelve bits with 4 of them fraction bits give multiples of 1/16 from -128 to 127.9375; a product
// of two needs 24 bits, well within a double's 53.
Port values_of(Port const& p) { return p.is_double ? sfix(12, 4) : p; }

ReferenceLine::ReferenceLine(std::size_t count, mpq_class const& reset_, Port const* format_)
    : format(format_), reset(reset_), stages(count, reset_)
{}

void ReferenceLine::write(mpq_class const& x) { stages.front() = format ? cast(x, *format) : x; }

void ReferenceLine::shift(mpq_class const& entering, bool enable, bool clear)
{
    if (clear) {
        for (mpq_class& s : stages)
            s = reset;
    } else if (enable) {
        // The reset value only makes room; write() replaces it with the entering value in the
        // line's format. The oldest stage is dropped last, so `entering` may refer to it:
        // push_front on a deque leaves references valid.
        stages.push_front(reset);
        write(entering);
        stages.pop_back();
    }
}

void ReferenceLine::clock(bool enable, bool clear)
{
    // With 3 stages, a value put in by write() is the oldest after two enabled clocks. With a
    // single stage the written value is itself the oldest, and nothing may move it.
    if (stages.size() > 1)
        shift(reset, enable, clear);
}

mpq_class Stimuli::operator()(Port const& p)
{
    if (p.is_double) {
        mpz_class k;
        operands.signedOperand(k.get_mpz_t(), 40);
        return fixedref::scaled(k, 12);
    }
    mpz_class k;
    if (p.is_signed) {
        operands.signedOperand(k.get_mpz_t(), static_cast<unsigned>(p.wl()));
    } else {
        operands.signedOperand(k.get_mpz_t(), static_cast<unsigned>(p.wl() + 1));
        mpz_fdiv_r_2exp(k.get_mpz_t(), k.get_mpz_t(), static_cast<unsigned long>(p.wl()));
    }
    return fixedref::scaled(k, p.bwr);
}

std::vector<mpq_class> Block::step(std::vector<mpq_class> const& in)
{
    for (std::size_t i = 0; i < in.size(); ++i)
        assign(*inputs.at(i), in[i]);
    PortValues const& shown = model().outputs(inputs, outputs);
    std::vector<mpq_class> result;
    for (std::size_t i = 0; i < output_count(); ++i)
        result.push_back(value(*shown.at(i)));
    model().update(inputs);
    return result;
}

std::vector<double> Block::step(std::vector<double> const& in)
{
    std::vector<mpq_class> exact_in(in.begin(), in.end());
    std::vector<double> result;
    for (mpq_class const& v : step(exact_in))
        result.push_back(v.get_d());
    return result;
}

} // namespace arithtest
