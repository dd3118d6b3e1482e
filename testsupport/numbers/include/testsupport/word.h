// A wide word of the simulation engine for tests: a WideTypedFormat whose
// value is initialised when made and cleared when it goes, as the engine's
// owners of words do (the word itself does neither).
#pragma once

#include <simulation/amath_types.h>

namespace testsupport {

struct OwnedWord {
    // Of the legacy fixed-point type, or of `type`; the value is 0.
    OwnedWord();
    explicit OwnedWord(const simulation::VarType* type);
    ~OwnedWord();
    OwnedWord(const OwnedWord&) = delete;
    OwnedWord& operator=(const OwnedWord&) = delete;

    simulation::WideTypedFormat w;
};

}  // namespace testsupport
