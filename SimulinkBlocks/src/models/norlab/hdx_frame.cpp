#include "hdx_frame.h"

#include "NorLabExceptions.h"

#include <algorithm>
#include <string>

namespace {

// The bits the values take, refused when they reach the marker bit.
void checkFit(PortValues const& values, int frameBytes)
{
    long bits = 0;
    for (FENB_Type const* v : values) {
        if (!v)
            throw HILException("HIL ERROR: a port without a value cannot be exchanged");
        bits += v->getWidth();
    }
    long const room = 8L * frameBytes - 1;
    if (bits > room)
        throw HILException("HIL ERROR: the ports need " + std::to_string(bits) + " bits, more than the " +
                           std::to_string(room) + " bits of a frame below its marker");
}

// Walks the values' bits as runs that stay within one byte: f(value, first
// bit of the run in the value, last bit, byte, bit position in the byte).
template <class F>
void walk(PortValues const& values, F const& f)
{
    int byte = 0, b = 0;
    for (FENB_Type* v : values) {
        int const w = v->getWidth();
        for (int d = 0; d < w;) {
            int const c = std::min(d + 8 - b, w);
            f(*v, d, c - 1, byte, b);
            b += c - d;
            if (b == 8) {
                ++byte;
                b = 0;
            }
            d = c;
        }
    }
}

} // namespace

void pack_frame(PortValues const& values, std::uint8_t* frame, int frameBytes)
{
    checkFit(values, frameBytes);
    walk(values, [frame](FENB_Type const& v, int first, int last, int byte, int b) {
        frame[byte] = static_cast<std::uint8_t>(frame[byte] | v.getRange(first, last) << b);
    });
}

void unpack_frame(PortValues const& values, std::uint8_t const* frame, int frameBytes)
{
    checkFit(values, frameBytes);
    walk(values, [frame](FENB_Type& v, int first, int last, int byte, int b) {
        v.setRange(first, last, (frame[byte] >> b) & ((1u << (last - first + 1)) - 1));
    });
}
