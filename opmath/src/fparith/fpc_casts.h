// What the casts into and within FPC share.
#pragma once

#include <vector>

#include <unitcore/generator.h>

namespace opmath {

// The reference model of a cast into FPC: the value x at `precision`,
// rounded to nearest, and its exception code at precision 4.
void castToFPCReference(std::vector<NumValue>& out, mpfr_srcptr x, unsigned precision);

}  // namespace opmath
