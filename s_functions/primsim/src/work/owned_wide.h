// A wide value that owns its integer: initialised when made, cleared when
// it goes (a plain simulation::WideTypedFormat leaves both to its owner).
#pragma once

#include <simulation/amath_types.h>

class OwnedWide : public simulation::WideTypedFormat {
public:
    OwnedWide() { mpz_init(value); }
    OwnedWide(const OwnedWide& other) : simulation::WideTypedFormat(other) {}
    OwnedWide& operator=(const OwnedWide& other) {
        simulation::WideTypedFormat::operator=(other);
        return *this;
    }
    // Takes the other word's value and type.
    OwnedWide& operator=(const simulation::WideTypedFormat& other) {
        simulation::WideTypedFormat::operator=(other);
        return *this;
    }
    ~OwnedWide() { mpz_clear(value); }
};

// Arrays of owned values go where arrays of wires are expected.
static_assert(sizeof(OwnedWide) == sizeof(simulation::WideTypedFormat), "an owned value is a wire word");
