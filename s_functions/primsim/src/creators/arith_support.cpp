// Shared parts of the arithmetic creators.
#include "arith_support.h"

#include <algorithm>

namespace arith {

const char kSource[] = "s_functions/primsim_ops";

Rep repOf(const PDataType& type) {
    if (type.isSingle()) return Rep::kSingle;
    if (type.isDouble()) return Rep::kDouble;
    if (type.isFloat()) return Rep::kVarFloat;
    return Rep::kFixed;
}

POperatorInfo outputDescription(const PBlockPortInfo& b, int flags) {
    POperatorInfo::initializeClass();
    POperatorInfo d;
    d.addVtOut(outType(b, 0), flags);
    return d;
}

Operation operationOf(const PBlockPortInfo& b) {
    const PDataType& out = outType(b, 0);
    // Only float inputs can make an operation mixed: a fixed-point input beside a double output
    // does not count, a single one does. A fixed-point output never does.
    const bool otherFormatIn = out.isFloat() && std::any_of(b.inputs.begin(), b.inputs.end(), [&](const auto& in) {
                                   return in.dataType.isFloat() && in.dataType.floatType != out.floatType;
                               });
    if (!otherFormatIn) return {repOf(out), outputDescription(b)};
    // The same flags go to the output and to every input, so all ports are described in their
    // variable-precision form, even an input that already has the output's format.
    const int flags = POperatorInfo::kFixedLegacy | POperatorInfo::kVariablePrecision;
    Operation mixed{Rep::kVarFloat, outputDescription(b, flags)};
    for (std::size_t k = 0; k < b.inputs.size(); ++k) mixed.description.addVtIn(inType(b, k), flags);
    return mixed;
}

int widthCode(const PDataType& type) { return type.hasSignedRange() ? -type.width : type.width; }

// A fraction length of -3 becomes 0, while 5 stays 5.
int alignedFraction(const PDataType& type) { return std::max(type.fractionBits, 0); }

std::unique_ptr<simulation::VarFloatType> temporaryFloat(int inWidth, int outWidth) {
    return std::make_unique<simulation::VarFloatType>("tmpFloat", 11, std::max(inWidth, outWidth), true);
}

POperatorInfo liftedDescription(int inFraction, int outFraction, int outWidth, const POperatorInfo& floatDescription) {
    POperatorInfo::initializeClass();
    POperatorInfo d;
    d.m_outTypes.push_back(&simulation::WideFixedType::legacy);
    // The wrapper reads these by position, so their order must not change.
    d.m_params = {inFraction, outFraction, outWidth};
    // Only the address is stored. The caller's float description must outlive every use of the
    // returned one.
    d.floatDescription = &floatDescription;
    return d;
}

}  // namespace arith
