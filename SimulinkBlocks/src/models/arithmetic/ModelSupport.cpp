/*
 * Parses in one left-to-right pass, accumulating in a wider type and clamping to int only at the
 * end.
 */
#include "ModelSupport.h"

#include <cctype>
#include <climits>
#include <stdexcept>

namespace arithmetic {

int leading_integer(std::string const& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool const negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    long long magnitude = 0;
    // Growth stops once the magnitude passes INT_MAX, so long long cannot overflow: 99999999999
    // stops at 9999999999 and is later clamped to 2147483647.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        if (magnitude <= INT_MAX)
            magnitude = magnitude * 10 + (text[i] - '0');
    long long const value = negative ? -magnitude : magnitude;
    return static_cast<int>(value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value);
}

} // namespace arithmetic
