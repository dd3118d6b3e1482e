/*
 * Holds a parameter as text or integer: a non-empty text is the value, otherwise int_value is, so
 * each setter resets the other member.
 */
#include "cyclar/param_value.h"

#include "cyclar/text_utils.h"

namespace QZC {

std::string ParamValue::ToString() const
{
    return text.empty() ? intToString(int_value) : text;
}

bool ParamValue::operator==(const ParamValue& other) const
{
    return text.empty() ? int_value == other.int_value : text == other.text;
}

int32_t ParamValue::SetInt(int32_t v)
{
    int_value = v;
    text.clear();
    return v;
}

// An empty t leaves the integer 0.
std::string ParamValue::SetString(const std::string& t)
{
    int_value = 0;
    text = t;
    return text;
}

}  // namespace QZC
