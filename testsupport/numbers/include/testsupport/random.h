// Random operands for tests that compare against a reference: integers of a
// two's complement width with a bias toward the edges of the range (0, +-1,
// the extremes), where carries and signs go wrong.
#pragma once

#include <gmp.h>

#include <random>

#include <testsupport/gmp.h>

namespace testsupport {

class RandomOperands {
public:
    // The same seed gives the same operands.
    explicit RandomOperands(unsigned long seed);
    ~RandomOperands();
    RandomOperands(const RandomOperands&) = delete;
    RandomOperands& operator=(const RandomOperands&) = delete;

    // One of -1, 0, +1, the most negative or the most positive value three
    // times in eight, else uniform over the signed range [-2^(w-1), 2^(w-1)).
    void signedOperand(mpz_ptr out, unsigned w);

    // The engine behind the choices, for a test's own draws.
    std::mt19937_64& engine() { return mEngine; }

private:
    std::mt19937_64 mEngine;
    gmp_randstate_t mState;
    Mpz mHalf;
};

}  // namespace testsupport
