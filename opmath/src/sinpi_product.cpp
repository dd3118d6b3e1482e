// The product and rounding steps of sin(pi z).
#include "sinpi_product.h"

namespace opmath {
namespace sinpi {

// Selects the wF + 1 bits below a product's leading one, which normBit places at bit w - 1 or w -
// 2, and rounds by adding one unit of the last bit. Exponent and fraction are summed as one
// number, so a rounding carry moves into the exponent.
ProductBits productBits(Signal* product, int wF, Signal* en) {
    const int w = product->width();
    const FixedPoint* format = Fraction(wF + 1);
    Signal* normBit = of(product, w - 1, "normBit");
    Signal* high = range(product, w - 2, w - 2 - wF, format, "highRes");
    Signal* low = range(product, w - 3, w - 3 - wF, format, "lowRes");
    return {normBit, mux(low, high, normBit, en, "fracRCompPreRnd")};
}

Signal* roundWithExponent(Signal* expP, Signal* fraction, Signal* normUpdate, Signal* en, const RoundingNames& names) {
    Signal* joined = add(expP, fraction, en, names.joined);
    Signal* update = add(normUpdate, ulp(fraction, names.roundingBit), en, names.update);
    return add(joined, update, en, names.sum);
}

}  // namespace sinpi
}  // namespace opmath
