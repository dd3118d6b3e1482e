// What the native units' reference Functions share: reading their inputs
// and making their results.
#pragma once

#include <mpfr.h>

#include <vector>

#include "base/check.h"
#include "unitcore/generator.h"

namespace unitcore {
namespace detail {

// Input i of a reference computation; a missing one is a failed check.
inline mpfr_srcptr operand(const std::vector<NumValue>& in, size_t i) {
    UNITCORE_CHECK(i < in.size() && in[i].mpfr(), "Function: an input value is missing");
    return in[i].mpfr();
}

// Whether input i is not zero (a control input).
inline bool isSet(const std::vector<NumValue>& in, size_t i) { return mpfr_cmp_ui(operand(in, i), 0) != 0; }

// A new result at precisions[j].
inline mpfr_ptr result(std::vector<NumValue>& out, const std::vector<unsigned>& precisions, size_t j = 0) {
    UNITCORE_CHECK(j < precisions.size(), "Function: a result's precision is missing");
    return out.emplace_back(precisions[j]).mpfr();
}

// roundings[j], to nearest when none is given.
inline mpfr_rnd_t rounding(const std::vector<mpfr_rnd_t>& roundings, size_t j = 0) {
    return j < roundings.size() ? roundings[j] : MPFR_RNDN;
}

}  // namespace detail
}  // namespace unitcore

using unitcore::detail::isSet;
using unitcore::detail::operand;
using unitcore::detail::result;
using unitcore::detail::rounding;
