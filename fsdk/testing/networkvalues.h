// Exact values of the combinational networks the primitive decomposers and
// the floating-point fusions build, for checking a network against the
// definition of what it replaces. A wire's value is a rational, products
// and sums exact; its bits are its units in its inferred type, in two's
// complement sign-extended without end (the raw pattern for a
// floating-point source). Sources are the test's "typed" blocks.
#pragma once

#include <gmpxx.h>

#include <map>

#include "fsdk/design.h"
#include "fsdk/typeinferpass.h"
#include "fsdk/types.h"

namespace fsdk {
namespace test {

class NetworkValues {
public:
    explicit NetworkValues(GlobalTypePass& types) : mTypes(types) {}

    // The value of the source's wires; forgets every value worked out.
    void setSource(const Block& source, const mpq_class& value);
    // The wire's value, from the sources through the blocks that drive it.
    mpq_class valueOf(const Wire& wire);

private:
    mpq_class compute(const Wire& wire);
    mpq_class input(const Block& block, const PureValueRef& key);
    // The bits of a value on a wire of the type, and the value of bits.
    mpz_class bitsOf(const mpq_class& value, const NumTypeSpec& type) const;
    static mpq_class fromBits(const mpz_class& bits, const NumTypeSpec& type);
    NumTypeSpec typeOf(const Wire& wire) const;

    GlobalTypePass& mTypes;
    std::map<const Block*, mpq_class> mSources;
    std::map<const Wire*, mpq_class> mKnown;
};

// A fixed-point value of the type from its units (value × 2^fraction).
mpq_class unitsValue(const mpz_class& units, const NumTypeSpec& type);

// The value in units of 2^-fraction: rounded down (truncation of two's
// complement bits), or to nearest with ties up (biased) or to even
// (unbiased).
enum class Rounding { Truncate, TiesUp, TiesToEven };
mpz_class roundedUnits(const mpq_class& value, long fraction, Rounding mode);

}  // namespace test
}  // namespace fsdk
