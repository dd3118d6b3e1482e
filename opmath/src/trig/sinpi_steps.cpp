// The shared steps of sin(pi z).
#include "trig/sinpi_steps.h"

#include <unitcore/model.h>

namespace opmath {
namespace sinpi {

Signal* fixedPoint(Signal* exponent, Signal* shiftBase, Signal* significand, int pad, int maxShift, Signal* en,
                   const FixedPointNames& names) {
    // An exponent below shiftBase wraps the difference, and its low bits still act as a shift
    // amount, so the caller must discard the result there.
    Signal* shift = sub(exponent, shiftBase, en, names.shift);
    const int n = static_cast<int>(simulation::bitsForValue(maxShift));
    Signal* shiftBits = range(shift, n - 1, 0, Unsigned(n), names.shiftBits);
    Signal* zeros = constant(exponent->net()->getModel(), Unsigned(pad), 0, names.pad, exponent->basename());
    Signal* extended = conc(zeros, significand, names.extended);
    return leftShift(extended, shiftBits, maxShift, en, names.result);
}

// The leading one sits in one of the top two bits, so a single mux normalises. The product needs
// at least wF + 3 bits. With wF = 2, 101101 takes high = 011 and 010110 takes low = 011.
ProductBits productBits(Signal* product, int wF, Signal* en) {
    const int w = product->width();
    const FixedPoint* format = Fraction(wF + 1);
    Signal* normBit = of(product, w - 1, "normBit");
    Signal* high = range(product, w - 2, w - 2 - wF, format, "highRes");
    Signal* low = range(product, w - 3, w - 3 - wF, format, "lowRes");
    return {normBit, mux(low, high, normBit, en, "fracRCompPreRnd")};
}

Signal* roundWithExponent(Signal* expP, Signal* fraction, Signal* normUpdate, Signal* en, const RoundingNames& names) {
    // The binary points align, so a carry runs from fraction to exponent: 5 and .111 join to
    // 5.111, and a rounding bit of .001 makes 6.000.
    Signal* joined = add(expP, fraction, en, names.joined);
    Signal* update = add(normUpdate, ulp(fraction, names.roundingBit), en, names.update);
    return add(joined, update, en, names.sum);
}

}  // namespace sinpi
}  // namespace opmath
