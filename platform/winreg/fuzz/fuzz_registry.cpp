// Fuzz target: registry file text must give a key or a RegistryError, never
// a crash or a hang.
#include "winreg/registry.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const auto key = winreg::Key::fromText(text, "fuzz.reg", "HKEY_LOCAL_MACHINE", "Software\\Vendor\\Cores");
        for (size_t k = 0; key && key->enumerate(k, 2000, 2000); ++k) key->query(*key->enumerate(k, 2000, 2000), 256);
    } catch (const winreg::RegistryError&) {
    }
    return 0;
}
