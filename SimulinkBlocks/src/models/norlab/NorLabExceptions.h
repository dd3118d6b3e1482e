// The user-facing errors of the lab model library.
#pragma once

#include <blockdossier/MatlabHelpers.h>

class NorvaneUserException : public NorvaneException {
public:
    using NorvaneException::NorvaneException;
};

// Every failure of the hardware-in-the-loop model and of its link.
class HILException : public NorvaneUserException {
public:
    using NorvaneUserException::NorvaneUserException;
};
