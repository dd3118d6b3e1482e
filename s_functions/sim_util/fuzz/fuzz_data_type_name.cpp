// Fuzz target: any text is a compiled data-type name or none, never a crash;
// a name that parses gives at least one bit, and a float its precision's.
#include <sim_util/port_types.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    dataType_t type;
    const int outcome = parseDataTypeName(text, type);
    if (outcome < -2 || outcome > 1) std::abort();
    if (outcome >= 0 && type.width < 1) std::abort();
    if (outcome >= 0 && type.floatType && type.floatType->getW() != type.width) std::abort();
    if (outcome == 1 && !type.floatType) std::abort();
    return 0;
}
