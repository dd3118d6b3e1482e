// The user-facing errors of the lab model library.
#pragma once

#include <exception>
#include <string>
#include <utility>

class NorvaneUserException : public std::exception {
public:
    explicit NorvaneUserException(std::string text) : message(std::move(text)) {}
    char const* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

// Every failure of the hardware-in-the-loop model and of its link.
class HILException : public NorvaneUserException {
public:
    using NorvaneUserException::NorvaneUserException;
};
