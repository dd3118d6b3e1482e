#include "ModelSupport.h"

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

} // namespace arithmetic
