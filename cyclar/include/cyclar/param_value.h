// A netlist parameter value: an integer and a text, the text winning when it
// is not empty.
#pragma once

#include <cstdint>
#include <string>

namespace QZC {

class ParamValue {
public:
    ParamValue() = default;
    explicit ParamValue(int32_t v) : int_value(v) {}
    ParamValue(int32_t v, std::string t) : int_value(v), text(std::move(t)) {}

    // The text when it is not empty, else the integer in decimal.
    std::string ToString() const;
    // Texts are compared when this value's text is not empty, else integers.
    bool operator==(const ParamValue& other) const;
    bool operator!=(const ParamValue& other) const { return !(*this == other); }
    int32_t SetInt(int32_t v);
    std::string SetString(const std::string& t);

    int32_t int_value = 0;
    std::string text;
};

}  // namespace QZC
