// What every storage model shares: typed access to the framework's port
// values, control inputs, the checks of the counts a block gives, and the
// conversion of an address into a word index.
#pragma once

#include <blockdossier/Model.h>
#include <blockdossier/ModelPorts.h>

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace storage {

// Base of the library's exceptions that carry one message.
class MessageException : public std::exception {
public:
    explicit MessageException(std::string text) : message(std::move(text)) {}
    char const* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

// A position outside a port vector, a stage line or a table.
[[noreturn]] inline void subscript_error() { throw std::out_of_range("invalid vector<T> subscript"); }

template <class V>
auto& checked_at(V& values, std::size_t index)
{
    if (index >= values.size())
        subscript_error();
    return values[index];
}

// The number held by a port value (ModelPorts.h).
template <class T>
T& number(FENB_Type* value)
{
    return port_value<T>(value);
}

template <class T>
T& number(PortValues const& values, std::size_t index)
{
    return number<T>(checked_at(values, index));
}

// A control input (enable, clear, load, request) is asserted when its whole
// value is not zero.
inline bool asserted(PortValues const& inputs, int index) { return number<sc_ufix>(inputs, index) != 0; }

// Counts below their minimum leave a model without stages or words; start
// refuses them (ModelPorts.h).
using ::require_at_least;
using ::require_in_range;

// The word an address selects: its integer part, in full. Addresses are
// unsigned; one at or past 2^64 saturates, which is out of range of any
// memory.
inline std::uint64_t word_index(sc_ufix const& address)
{
    double const value = address.to_double();
    if (!(value < 18446744073709551616.0))
        return UINT64_MAX;
    return static_cast<std::uint64_t>(value);
}

} // namespace storage
