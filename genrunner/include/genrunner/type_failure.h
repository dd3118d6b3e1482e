// Why type inference left signals of a design without a type, as the
// design kit's diagnosis tells it: the likely causes grouped by model
// instance (a model input nothing types, a block whose inputs are typed
// but its outputs are not, a loop of blocks whose untyped inputs all come
// from each other). The first signal without a type that generation meets
// seldom lies where the types stop; this is what a front end shows instead.
#pragma once

#include <string>

namespace fsdk {
class Design;
}

namespace genrunner {

// The report of likely causes for the models of `design` that carry
// "synthOutputMode" and the instances below them, without its last line
// end; empty when inference types every block of them. Only reads types.
std::string typeInferenceFailure(const fsdk::Design& design);

}  // namespace genrunner
