#include <vastmodels/Model.h>

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <exception>
#include <stdexcept>

namespace vastmodels {

Model::~Model() = default;

void Model::addParameter(const std::string& name, const std::string& text) {
    mParameters[name] = Parameter{text, 0, true};
}

void Model::addParameter(const std::string& name, int32_t value) {
    mParameters[name] = Parameter{std::string(), value, false};
}

void Model::addPort(const std::string& name, int32_t width) {
    auto it = mPorts.find(name);
    if (it == mPorts.end())
        mPorts.emplace(name, Port{VLIB_UINTEGER(0u, width), false});
    else
        it->second.value = fitted(it->second.value, width, false);
}

Model::Port* Model::find(const std::string& name) {
    auto it = mPorts.find(name);
    return it == mPorts.end() ? nullptr : &it->second;
}

const Model::Port* Model::find(const std::string& name) const {
    auto it = mPorts.find(name);
    return it == mPorts.end() ? nullptr : &it->second;
}

const VLIB_UINTEGER* Model::value(const std::string& name) const {
    if (mFailed) return nullptr;
    const Port* port = find(name);
    return port ? &port->value : nullptr;
}

void Model::setValue(const std::string& name, const VLIB_UINTEGER& value) {
    // Assignment keeps the port's width.
    if (Port* port = find(name)) port->value = value;
}

void Model::init() {
    // No exception may cross the library's C entry points.
    try {
        start();
        mStarted = true;
        mFailed = false;
    } catch (const std::exception&) {
        mFailed = true;
    }
}

void Model::evaluate() {
    if (!mStarted && !mFailed) init();
    if (mFailed) return;
    try {
        compute();
    } catch (const std::exception&) {
        mFailed = true;
        return;
    }
    for (auto& entry : mPorts) entry.second.wasHigh = high(entry.first);
}

std::string Model::text(const std::string& name, const char* fallback) const {
    auto it = mParameters.find(name);
    if (it == mParameters.end()) return fallback;
    return it->second.isText ? it->second.text : std::to_string(it->second.number);
}

bool Model::textIs(const std::string& name, const char* fallback, const char* t) const {
    return strcasecmp(text(name, fallback).c_str(), t) == 0;
}

int32_t Model::integer(const std::string& name, int32_t fallback) const {
    auto it = mParameters.find(name);
    if (it == mParameters.end()) return fallback;
    if (!it->second.isText) return it->second.number;
    errno = 0;
    const long n = std::strtol(it->second.text.c_str(), nullptr, 10);
    return errno || n < INT32_MIN || n > INT32_MAX ? 0 : static_cast<int32_t>(n);
}

size_t Model::stages(const std::string& name, int32_t fallback) const {
    const int32_t n = integer(name, fallback);
    if (n > kMaxStages) throw std::length_error(name + " of " + std::to_string(n) + " stages");
    return static_cast<size_t>(std::max(0, n));
}

const VLIB_UINTEGER& Model::in(const std::string& name) const {
    static const VLIB_UINTEGER zero(0u, 1);
    const Port* port = find(name);
    return port ? port->value : zero;
}

bool Model::high(const std::string& name) const {
    const VLIB_UINTEGER& v = in(name);
    return v.get_flags() == 0 && !v.is_unknown(0) && v.bit(0) == 1;
}

void Model::out(const std::string& name, const VLIB_UINTEGER& value) {
    Port* port = find(name);
    if (!port) port = &mPorts.emplace(name, Port{VLIB_UINTEGER(0u, value.width()), false}).first->second;
    // Assignment cuts or zero-extends to the port's width, unknown bits too.
    port->value = value;
}

void Model::outBit(const std::string& name, bool bit) { out(name, VLIB_UINTEGER(bit ? 1u : 0u, 1)); }

bool Model::risen(const std::string& clock) const {
    const Port* port = find(clock);
    return port && !port->wasHigh && high(clock);
}

// ---------------------------------------------------------------------------

bool known(const VLIB_UINTEGER& v) {
    if (v.get_flags() != 0) return false;
    for (int i = 0; i < v.word_count(); ++i)
        if (v.get_unknown_word(i) != 0) return false;
    return true;
}

VLIB_UINTEGER unknown(int width) {
    VLIB_UINTEGER v(0u, width);
    v.set_undefined();
    return v;
}

VLIB_UINTEGER fitted(const VLIB_UINTEGER& v, int width, bool signExtend) {
    VLIB_UINTEGER r(0u, width);
    const int from = v.width();
    const unsigned top = signExtend ? v.bit(from - 1) : 0u;
    const bool topUnknown = signExtend && v.is_unknown(from - 1);
    for (int k = 0; k < r.word_count(); ++k) {
        uint32_t value = 0, unknownBits = 0;
        for (int b = 0; b < 32 && 32 * k + b < width; ++b) {
            const int at = 32 * k + b;
            const bool inside = at < from;
            if (inside ? (v.get_word(at / 32) >> (at % 32)) & 1u : top) value |= 1u << b;
            if (inside ? (v.get_unknown_word(at / 32) >> (at % 32)) & 1u : topUnknown) unknownBits |= 1u << b;
        }
        r.set_word(k, value);
        r.set_unknown_word(k, unknownBits);
    }
    r.set_flags(v.get_flags());
    return r;
}

VLIB_UINTEGER number(int64_t n, int width) {
    VLIB_UINTEGER r(0u, width);
    const uint64_t bits = static_cast<uint64_t>(n);
    const uint32_t fill = n < 0 ? ~0u : 0u;
    const int words = r.word_count();
    for (int k = 0; k < words; ++k) {
        uint32_t word = k == 0 ? uint32_t(bits) : k == 1 ? uint32_t(bits >> 32) : fill;
        // No bit at or above the width.
        if (k == words - 1 && r.width() % 32) word &= (1u << (r.width() % 32)) - 1;
        r.set_word(k, word);
    }
    return r;
}

bool smallValue(const VLIB_UINTEGER& v, uint64_t& n) {
    if (!known(v)) return false;
    for (int k = 2; k < v.word_count(); ++k)
        if (v.get_word(k) != 0) return false;
    n = v.get_word(0) | uint64_t(v.get_word(1)) << 32;
    return n < (uint64_t(1) << 62);
}

}  // namespace vastmodels
