// The functions of the cache files, evaluated in MPFR.
#pragma once

#include <mpfr.h>

#include <string>

namespace polycachegen {

// f(t) of a cache file, rounded to out's precision; t must be exact. The
// removable singularities (t = 0 of the "/t" functions, t = 1 of the
// "/(t-1)" ones) give the limit.
using FunctionEval = void (*)(mpfr_ptr out, mpfr_srcptr t);

FunctionEval functionOf(const std::string& stem);

}  // namespace polycachegen
