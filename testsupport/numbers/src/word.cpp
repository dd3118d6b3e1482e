/*
 * Pairs mpz_init with mpz_clear, so the word's value lives exactly as long as its owner.
 */
#include "testsupport/word.h"

namespace testsupport {

OwnedWord::OwnedWord() { mpz_init(w.value); }

OwnedWord::OwnedWord(const simulation::VarType* type) : OwnedWord() { w.setVType(type); }

OwnedWord::~OwnedWord() { mpz_clear(w.value); }

}  // namespace testsupport
