// The model's subnormal support as the floating-point operators read it.
#pragma once

#include <mpfr.h>

#include <unitcore/generator.h>
#include <unitcore/model.h>
#include <unitcore/modeloptions.h>

namespace opmath {

// In a reference model: the options the generator was given (none: off).
inline bool subnormalSupport(const DecomposeMathFunc& generator) {
    const CModelOptions* options = generator.getModelOptions();
    return options && options->subnormals;
}

// In a decomposition: the options of the unit's model.
inline bool subnormalSupport(CMathFunc* unit) {
    const CModelOptions* options = unit->getModel()->getOptions();
    return options && options->subnormals;
}

// A reference result of ternary value `ternary` onto MPFR's subnormal grid
// (of its current exponent range) when the generator's options ask for
// subnormals.
inline void subnormalizeReference(const DecomposeMathFunc& generator, mpfr_ptr result, int ternary,
                                  mpfr_rnd_t rounding) {
    if (subnormalSupport(generator)) mpfr_subnormalize(result, ternary, rounding);
}

}  // namespace opmath
