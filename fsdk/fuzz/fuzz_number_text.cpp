// libFuzzer target of the number text form and the conversions of the
// numbers it gives. A number read prints as a text that reads back as the
// same number, and its exact scaled integer form makes the same number
// again.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fsdk/context.h"
#include "fsdk/corevalues.h"
#include "simulation/amath.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fsdk::ContextMgr scope;
    fsdk::Context* ctx = scope.context();
    if (size < 1) return 0;
    // The first byte picks the scale of the scaled conversions.
    const int scale = static_cast<int>(data[0]) - 128;
    std::istringstream is(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    const auto value = fsdk::valueAs<fsdk::NumberValue>(fsdk::NumberValue::parse(ctx, is));
    if (!value.valid()) return 0;
    if (fsdk::Value::parse(value->toString(), ctx).get_ptr() != value.get_ptr()) __builtin_trap();

    value->toInt();
    value->toInt64(scale);
    value->toDouble();
    value->isInt();
    value->isInteger();
    value->getBitWidths();
    simulation::MPZ scaled;
    value->toScaledMPZ(scaled.value, scale);
    if (value->isSpecial()) return 0;
    simulation::MPZ exact;
    const int fractionBits = value->toUpscaledMPZ(exact.value, true);
    if (fsdk::NumberValue::fromMPZ(exact.value, fractionBits, ctx).get_ptr() != value.get_ptr()) __builtin_trap();
    return 0;
}
