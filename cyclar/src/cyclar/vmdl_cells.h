// What the vastfunction nodes tell their model: parameter tables (model
// name, netlist key, kind, default) with the values read from the netlist,
// and port tables (role, name, width, what an unconnected input reads).
#pragma once

#include "cyclar/param_value.h"
#include "cyclar/sim_node.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Sim {

// A path is a text forwarded as it stands, an empty one included.
enum class ParamKind { Integer, Text, Path };

struct ParamSpec {
    const char* name;  // as the model is told
    const char* key;  // as the netlist gives it; null when it is the name
    ParamKind kind;
    int32_t number;  // the default's integer part
    const char* text;  // the default's text part

    const char* Key() const { return key ? key : name; }
};

// A text parameter whose default is the text t.
inline ParamSpec TextParam(const char* name, const char* t, const char* key = nullptr)
{
    return {name, key, ParamKind::Text, 0, t};
}

inline ParamSpec IntParam(const char* name, int32_t v, const char* key = nullptr)
{
    return {name, key, ParamKind::Integer, v, ""};
}

// One cell's parameters: each starts at its default; Read replaces integer
// and text of every one the netlist gives, in table order.
struct CellParams {
    explicit CellParams(std::vector<ParamSpec> table);

    void Read(const ParamSource& source);
    // The value of the row with that netlist key; a key missing from the
    // table is a fault of the table.
    QZC::ParamValue& ByKey(const std::string& key);
    int32_t Int(const std::string& key) { return ByKey(key).int_value; }
    // Leaves the row out of the forwarding.
    void Drop(const std::string& name);

    std::vector<ParamSpec> specs;
    std::vector<QZC::ParamValue> values;
};

enum class PortRole { Clock, Input, Output };

// A port whose width is the integer of the parameter with netlist key
// `width`, times that of `times` when given, or `fixed` without `width`.
struct PortSpec {
    PortRole role;
    const char* name;
    const char* width;
    const char* times;
    int32_t fixed;
    int kind;  // UnconnectedKind of an input
};

inline PortSpec ClockPort(const char* name)
{
    return {PortRole::Clock, name, nullptr, nullptr, 1, 0};
}

inline PortSpec In(const char* name, const char* width, int kind, const char* times = nullptr)
{
    return {PortRole::Input, name, width, times, 0, kind};
}

inline PortSpec Bits(const char* name, int32_t bits, int kind)
{
    return {PortRole::Input, name, nullptr, nullptr, bits, kind};
}

inline PortSpec Bit(const char* name, int kind)
{
    return Bits(name, 1, kind);
}

inline PortSpec Out(const char* name, const char* width, const char* times = nullptr)
{
    return {PortRole::Output, name, width, times, 0, 0};
}

inline PortSpec OutBits(const char* name, int32_t bits)
{
    return {PortRole::Output, name, nullptr, nullptr, bits, 0};
}

// The width a row asks for, as an exact product.
int64_t PortWidth(const PortSpec& port, CellParams& params);

}  // namespace Sim
