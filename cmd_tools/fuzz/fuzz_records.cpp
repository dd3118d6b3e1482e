// Stimulus and response records from anywhere: every input is read or
// refused with the evaluation's error, never a crash, a hang or unbounded
// memory. The first byte chooses the layout: bit 0 valid and channel, bit 1
// an enable token, bits 2 and 3 one to four ports of the formats below in
// turn; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include <unitcore/types.h>

#include "arithgen/accuracy.h"
#include "arithgen/errors.h"
#include "arithgen/packing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Type* const types[] = {FloatingPoint::get(8, 23), FPLib::get(5, 10), FixedPoint::get(12, 4, true),
                                 Unsigned(1)};
    arithgen::RecordLayout layout{(data[0] & 1) != 0, {}, (data[0] & 2) != 0};
    std::vector<const Type*> ports;
    for (int k = 0; k <= (data[0] >> 2 & 3); ++k) {
        ports.push_back(types[k]);
        layout.widths.push_back(types[k]->width());
    }
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    arithgen::RecordReader reader(in, "fuzz.stm");
    arithgen::Record record;
    try {
        while (!reader.atEnd() && reader.read(layout, record))
            for (size_t k = 0; k < record.values.size(); ++k) arithgen::bitImageToValue(record.values[k], ports[k]);
    } catch (const arithgen::RunError&) {
    }
    return 0;
}
