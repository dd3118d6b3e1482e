// Simplifies multiplications by constants once a design is typed and
// unrolled to scalars. A floating-point multiplier one of whose inputs comes
// straight from a constant block whose value is zero, infinite, not a
// number, or a power of two in magnitude, and whose other input has the
// result's floating-point format, gets a constant-multiplier block
// "constMult" holding the constant and fed by the other input. A
// fixed-point constant multiplier by zero gets a constant zero "const" of
// its output type. The replaced blocks keep their inputs but lose their
// consumers, for the late dead-block removal. Models without a single chain
// of references are left alone; a constant that is not a number is reported
// as "PRIM_BLOCK_INVALID_PARAMETER" and its multiplier stays.
#pragma once

#include <string>

#include "fsdk/corevalues.h"
#include "fsdk/pass.h"

namespace fsdk {

class NumTypeSpec;
class Wire;

class ConstMultPass : public Pass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    void apply(PassContext& context) override;
    // The type store, then the model tree.
    void declare(PassDeclarations& declarations) override;

private:
    // Whether the multiplier input on the wire is a constant it can become a
    // constant multiplier by; the constant goes to `constant`.
    bool isConstMult(Wire& input, const NumTypeSpec& inputType, const NumTypeSpec& otherType,
                     const NumTypeSpec& resultType, ValueRefBase<NumberValue>& constant) const;
};

}  // namespace fsdk
