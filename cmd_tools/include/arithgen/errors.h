// How a stage of the core generator ends the run on a user's error: it
// throws RunError with the text to print (exactly, line end included when it
// has one), and the driver prints it, with the line that points at the usage
// text after it when asked, and returns the status -1.
// Failed internal checks travel as the unit library's FENBAException
// instead (unitcore/messages.h).
#pragma once

#include <stdexcept>
#include <string>

namespace arithgen {

// What a usage error prints besides its text.
enum class UsageNote {
    kNone,
    kPointer,  // the line that points at --help, after the text
};

class RunError : public std::runtime_error {
public:
    explicit RunError(const std::string& text, UsageNote note = UsageNote::kNone)
        : std::runtime_error(text), mNote(note) {}
    UsageNote note() const { return mNote; }

private:
    UsageNote mNote;
};

// The error that ends a run whose file `path` was not written whole.
inline RunError fileNotWritten(const std::string& path, const std::string& reason) {
    return RunError("Error: cannot write '" + path + "': " + reason + "\n");
}

}  // namespace arithgen
