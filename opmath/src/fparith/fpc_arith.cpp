// The rounding decision of the FPC arithmetic.
#include "fparith/fpc_arith.h"

#include <unitcore/signalops.h>

namespace opmath {

mpfr_rnd_t roundingMode(int type) {
    static const mpfr_rnd_t kModes[] = {MPFR_RNDN, MPFR_RNDD, MPFR_RNDU, MPFR_RNDZ};
    return kModes[type];
}

Signal* roundUp(int type, Signal* sign, Signal* lsb, Signal* guard, Signal* sticky, Signal* en) {
    switch (type) {
        case 0:
            // Above the half, or exactly the half with an odd lsb.
            return And(guard, Or(lsb, sticky, en, "rndCond0"), en, "roundBit");
        case 1:
        case 2: {
            // Away from zero when inexact, for the magnitudes of the rounding's
            // side.
            Signal* inexact = Or(guard, sticky, en, "rndCond0");
            Signal* side = type == 1 ? sign : inv(sign, en, "notSign");
            return And(side, inexact, en, "roundBit");
        }
        default:
            return nullptr;
    }
}

}  // namespace opmath
