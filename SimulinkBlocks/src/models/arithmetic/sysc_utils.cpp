#include "sysc_utils.h"

#include <stdexcept>

using sc_dt::sc_unsigned;

namespace arithmetic {

namespace {

// One Newton step toward the root: floor((floor(d / t) + t) / 2).
sc_unsigned newton_step(sc_unsigned const& d, sc_unsigned const& t, int width)
{
    sc_unsigned next(width);
    next = (d / t + t) >> 1;
    return next;
}

// t - x and x - t taken as signed integers: more than 1 apart.
bool apart(sc_unsigned const& t, sc_unsigned const& x) { return t > x ? t - x > 1 : x - t > 1; }

} // namespace

sc_ufix integer_sqrt(sc_ufix const& d)
{
    int const w = d.wl();
    if (d.iwl() != w)
        throw std::invalid_argument("Internal error: the square root needs an integer radicand (found " +
                                    std::to_string(w - d.iwl()) + " fraction bits)");
    sc_ufix root(w, w, sc_dt::SC_TRN, sc_dt::SC_WRAP);
    if (d == 0)
        return root;

    // One bit more than d: floor(d / t) + t reaches d + 1 for t = 1.
    int const width = w + 1;
    sc_unsigned radicand(width);
    radicand = d;

    int msb = w - 1;
    while (!d[msb])
        --msb;
    sc_unsigned t(width);
    t = 0;
    t[msb / 2] = 1;

    root = newton_root(radicand, t, width, newton_step);
    return root;
}

sc_unsigned newton_root(sc_unsigned const& d, sc_unsigned t, int width, NewtonStep step)
{
    // From a start within a factor of two of the root the error falls at
    // least by half each step, and the last estimate is at most one above
    // the root: both loops end long before `width` rounds.
    sc_unsigned x = step(d, t, width);
    for (int round = 0; apart(t, x); ++round) {
        if (round == width)
            throw std::logic_error("Internal error: the square root's Newton steps do not settle");
        t = x;
        x = step(d, t, width);
    }
    for (int round = 0; x * x > d; ++round) {
        if (round == width)
            throw std::logic_error("Internal error: the square root's correction does not settle");
        x = x - 1;
    }
    return x;
}

} // namespace arithmetic
