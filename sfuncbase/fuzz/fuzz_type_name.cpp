// Fuzz target: any text is a type name or none, never a crash; a wide name
// reads back as the text that made it, and a type it names has widths that
// add up.
#include <sfuncbase/params.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const fsdk::NumTypeSpec type = parseTypeName(text);
    if (type.isFixed() && type.fixedBits() <= 0) std::abort();
    if (type.isFloat() && (type.significandWidth() <= 0 || type.exponentWidth() <= 0)) std::abort();
    bool isSigned = false;
    int width = 0, fraction = 0;
    if (getWideTypeInfo(text, &isSigned, &width, &fraction) && setWideTypeName(isSigned, width, fraction) != text)
        std::abort();
    return 0;
}
