// Reference values of block-value formats for the block set tests: stored
// integers quantised and overflowed as a format's modes say, computed with
// GMP from the definitions, and edge-biased stored integers of a type.
#pragma once

#include "RecordedBlock.h"

#include <testsupport/gmp.h>
#include <testsupport/random.h>

#include <string>
#include <vector>

namespace blocktest {

using testsupport::Mpz;

// x * 2^-fin in the block value's format: quantised by its mode, then
// overflowed by its mode, as the stored integer of the format.
inline Mpz quantise(Mpz const& x, int fin, Port const& f)
{
    Mpz y;
    int const shift = f.bwr - fin;
    if (shift >= 0) {
        mpz_mul_2exp(y, x, shift);
    } else if (f.quantisation == modeltest::TRN) {
        mpz_fdiv_q_2exp(y, x, -shift); // toward minus infinity
    } else {
        Mpz half;
        mpz_set_ui(half, 1);
        mpz_mul_2exp(half, half, -shift - 1);
        mpz_add(y, x, half); // half a step up, then down
        mpz_fdiv_q_2exp(y, y, -shift);
    }
    int const wl = f.wl();
    Mpz low, high;
    if (f.is_signed) {
        mpz_set_si(low, -1);
        mpz_mul_2exp(low, low, wl - 1);
        mpz_set_ui(high, 1);
        mpz_mul_2exp(high, high, wl - 1);
    } else {
        mpz_set_ui(high, 1);
        mpz_mul_2exp(high, high, wl);
    }
    mpz_sub_ui(high, high, 1);
    if (f.overflow == modeltest::SAT) {
        if (mpz_cmp(y, low) < 0)
            mpz_set(y, low);
        if (mpz_cmp(y, high) > 0)
            mpz_set(y, high);
        return y;
    }
    mpz_fdiv_r_2exp(y, y, wl);
    if (mpz_cmp(y, high) > 0 || (f.is_signed && mpz_tstbit(y, wl - 1))) {
        Mpz full;
        mpz_set_ui(full, 1);
        mpz_mul_2exp(full, full, wl);
        mpz_sub(y, y, full);
    }
    return y;
}

inline std::string decimal(mpz_srcptr v)
{
    std::vector<char> text(mpz_sizeinbase(v, 10) + 2);
    return mpz_get_str(text.data(), 10, v);
}

// Edge-biased stored integers of a type.
inline std::vector<Mpz> operands(testsupport::RandomOperands& random, bool is_signed, int wl, int count)
{
    std::vector<Mpz> values(count);
    for (Mpz& v : values) {
        random.signedOperand(v, wl);
        if (!is_signed) { // the signed range moved up onto [0, 2^wl)
            Mpz half;
            mpz_set_ui(half, 1);
            mpz_mul_2exp(half, half, wl - 1);
            mpz_add(v, v, half);
        }
    }
    return values;
}

inline std::string storedCell(std::vector<Mpz> const& values)
{
    std::string cell = "Stored={";
    for (std::size_t k = 0; k < values.size(); ++k)
        cell += (k ? ",'" : "'") + std::string(decimal(values[k])) + "'";
    return cell + "}";
}

} // namespace blocktest
