/*
 * Hashes a byte string with OpenSSL's one-shot digest call and spells the result in lowercase hex,
 * high nibble first; a failed call throws instead of returning text.
 */
#include "polycache/digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace polycache {

std::string sha256Hex(const std::string& data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr))
        throw std::runtime_error("SHA-256 failed");
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

}  // namespace polycache
