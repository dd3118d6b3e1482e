// Reference values of the cache functions for the certifier, written from
// their definitions apart from the generator's: a long double form for the
// fast path and an MPFR form for arguments the fast path cannot decide.
#pragma once

#include <mpfr.h>

#include <string>

namespace polycachetest {

struct Reference {
    long double (*machine)(long double t);
    // f(t) at out's precision, within a few units of its last place.
    void (*precise)(mpfr_ptr out, mpfr_srcptr t);
};

const Reference& referenceOf(const std::string& stem);

}  // namespace polycachetest
