// What the primitive block library says of its kinds' inputs, for the
// unroll passes' checks: the kinds whose every input must be real, the
// inputs of other kinds that must be real, the kinds whose inputs' vector
// widths are not compared (they take apart or join vectors of any shape,
// or pass them across a model boundary), and the kinds whose inputs must
// all have the same vector widths.
#pragma once

#include <utility>
#include <vector>

#include "fsdk/staticstring.h"

namespace fsdk {
namespace internal {

const std::vector<const StaticString*>& realOnlyKinds();
// (kind, input key).
const std::vector<std::pair<const StaticString*, const StaticString*>>& realOnlyInputs();

const std::vector<const StaticString*>& vectorShapeFreeKinds();
const std::vector<const StaticString*>& equalVectorWidthKinds();

}  // namespace internal
}  // namespace fsdk
