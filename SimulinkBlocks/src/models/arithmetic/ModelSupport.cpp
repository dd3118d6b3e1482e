#include "ModelSupport.h"

#include <cctype>
#include <climits>
#include <stdexcept>

namespace arithmetic {

void require_ports(char const* kind, std::size_t available, int used, bool exactly)
{
    std::size_t const needed = static_cast<std::size_t>(used < 0 ? 0 : used);
    if (exactly ? available == needed : available >= needed)
        return;
    throw std::out_of_range("Internal error: the block has " + std::to_string(available) + " " + kind +
                            " port(s), the model uses " + std::to_string(used));
}

void require_at_least(char const* parameter, int value, int minimum)
{
    if (value >= minimum)
        return;
    throw std::invalid_argument("Internal error: parameter '" + std::string(parameter) + "' must be at least " +
                                std::to_string(minimum) + " (found " + std::to_string(value) + ")");
}

void require_values(char const* parameter, std::size_t available, int used)
{
    if (used <= 0 || available >= static_cast<std::size_t>(used))
        return;
    throw std::out_of_range("Internal error: parameter '" + std::string(parameter) + "' holds " +
                            std::to_string(available) + " value(s), the model uses " + std::to_string(used));
}

int leading_integer(std::string const& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool const negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    long long magnitude = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        if (magnitude <= INT_MAX)
            magnitude = magnitude * 10 + (text[i] - '0');
    long long const value = negative ? -magnitude : magnitude;
    return static_cast<int>(value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value);
}

} // namespace arithmetic
