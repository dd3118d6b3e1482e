/*
 * Draws integers from two generators started from one seed: mEngine picks the case and the small
 * values, GMP's state gives the uniform bits, so the same sequence of calls gives the same
 * operands. The width must be at least 1.
 */
#include "testsupport/random.h"

namespace testsupport {

RandomOperands::RandomOperands(unsigned long seed) : mEngine(seed) {
    gmp_randinit_mt(mState);
    gmp_randseed_ui(mState, seed);
}

RandomOperands::~RandomOperands() { gmp_randclear(mState); }

void RandomOperands::signedOperand(mpz_ptr out, unsigned w) {
    switch (mEngine() % 8) {
        case 0: {
            const long small = static_cast<long>(mEngine() % 3) - 1;
            mpz_set_si(out, w == 1 && small == 1 ? 0 : small);  // +1 needs two bits
            return;
        }
        case 1:  // most negative
            mpz_set_ui(out, 0);
            mpz_setbit(out, w - 1);
            mpz_neg(out, out);
            return;
        case 2:  // most positive
            mpz_set_ui(out, 0);
            mpz_setbit(out, w - 1);
            mpz_sub_ui(out, out, 1);
            return;
        default:
            mpz_urandomb(out, mState, w);
            // With w = 4, 0 to 15 less 8 gives -8 to 7.
            mpz_set_ui(mHalf, 0);
            mpz_setbit(mHalf, w - 1);
            mpz_sub(out, out, mHalf);
    }
}

}  // namespace testsupport
