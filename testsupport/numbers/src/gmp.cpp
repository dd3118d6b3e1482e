#include "testsupport/gmp.h"

#include <cstring>
#include <stdexcept>

namespace testsupport {

Mpz mpzOf(const char* text, int base) {
    Mpz value;
    if (mpz_set_str(value, text, base) != 0)
        throw std::invalid_argument(std::string("not an integer in base ") + std::to_string(base) + ": " + text);
    return value;
}

std::string hexOf(mpz_srcptr value) {
    // The digits are allocated by GMP's own allocator and released by it.
    char* digits = mpz_get_str(nullptr, 16, value);
    std::string text(digits);
    void (*release)(void*, size_t);
    mp_get_memory_functions(nullptr, nullptr, &release);
    release(digits, std::strlen(digits) + 1);
    return text;
}

}  // namespace testsupport
