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

// v, just rounded with ternary `ternary`, rounded again onto the subnormal
// grid of the format of exponent width wE and v's precision (wF + 1). MPFR
// rounds onto subnormals only inside the format's own exponent range, from
// 2^(1 - bias - wF) up, so that range is set around the step and restored.
inline void subnormalizeInFormat(mpfr_ptr v, int ternary, unsigned wE, mpfr_rnd_t rounding) {
    const long bias = (1L << (wE - 1)) - 1;
    const mpfr_exp_t savedMin = mpfr_get_emin(), savedMax = mpfr_get_emax();
    mpfr_set_emin(2 - bias - (mpfr_get_prec(v) - 1));
    mpfr_set_emax(bias + 1);
    mpfr_subnormalize(v, mpfr_check_range(v, ternary, rounding), rounding);
    mpfr_set_emin(savedMin);
    mpfr_set_emax(savedMax);
}

// A reference result of ternary value `ternary` onto MPFR's subnormal grid
// (of its current exponent range) when the generator's options ask for
// subnormals.
inline void subnormalizeReference(const DecomposeMathFunc& generator, mpfr_ptr result, int ternary,
                                  mpfr_rnd_t rounding) {
    if (subnormalSupport(generator)) mpfr_subnormalize(result, ternary, rounding);
}

}  // namespace opmath
