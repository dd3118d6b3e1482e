// Explains why global type inference left ports or wires untyped: a report
// of likely causes grouped by model (an input of a model that nothing types,
// a block whose inputs are typed but its outputs are not, a loop of blocks
// whose untyped inputs all come from each other), and for one block a trace
// that follows its untyped inputs back to where the types stop. It only
// reads types; the analysis runs once, on first need, and is not refreshed.
#pragma once

#include <iosfwd>
#include <memory>

#include "fsdk/typeinferpass.h"

namespace fsdk {

class Design;

namespace internal {
class TypeInferDebugImpl;
}

class TypeInferDebug {
public:
    // Analyses the models of the design that carry "synthOutputMode" and the
    // model instances below them.
    TypeInferDebug(GlobalTypePass& pass, const Design& design);
    ~TypeInferDebug();

    TypeInferDebug(const TypeInferDebug&) = delete;
    TypeInferDebug& operator=(const TypeInferDebug&) = delete;

    bool invalidTypesPresent();
    void getLikelyFailureCause(std::ostream& os);
    // Writes nothing when the block is typed in the instance the chain names.
    void getLikelyFailureTrace(std::ostream& os, const Block& block, const RefChain& refChain);

private:
    std::unique_ptr<internal::TypeInferDebugImpl> mImpl;
};

}  // namespace fsdk
