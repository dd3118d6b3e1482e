/*
 * Turns MATLAB arguments into C++ strings and flags, and problems into MATLAB errors whose
 * identifier is the command name plus a suffix. The argument and file checks raise at once, and
 * mexErrMsgIdAndTxt does not return to them. parseFailure only builds a CommandError, so that a
 * command can first let its gateway and parser go and then pass it to raise.
 */
#include "mex_text.h"

#include "cyclar/gateway.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

std::string argumentText(const mxArray* array)
{
    // One byte more than the columns for the terminator: 'abc' needs 4. mxCalloc zeroes the
    // buffer, so it reads as an empty string if nothing is copied.
    const size_t n = mxGetN(array) + 1;
    char* buffer = static_cast<char*>(mxCalloc(n, 1));
    mxGetString(array, buffer, n);
    std::string text(buffer);
    mxFree(buffer);
    return text;
}

std::string pathArgument(const char* command, const char* name, int position, const mxArray* array)
{
    // Only more than one row is refused, so '' (0 by 0) passes and gives an empty text.
    if (!mxIsChar(array) || mxGetM(array) > 1) {
        const std::string id = std::string(command) + ":usage";
        mexErrMsgIdAndTxt(id.c_str(), "argument %d (%s) must be a character row naming a path; it is a %s.", position,
                          name, mxIsChar(array) ? "character matrix" : mxGetClassName(array));
    }
    return argumentText(array);
}

void refuseWrongCall(const char* command, const char* takes, int nrhs, int nlhs)
{
    // Returns normally for the bare call, so the caller needs its own return afterwards.
    if (nrhs == 0 && nlhs == 0)
        return;
    const std::string id = std::string(command) + ":usage";
    mexErrMsgIdAndTxt(id.c_str(), "takes %s; it was called with %d argument%s and %d result%s.", takes, nrhs,
                      nrhs == 1 ? "" : "s", nlhs, nlhs == 1 ? "" : "s");
}

void requireReadable(const char* command, const char* role, const std::string& path)
{
    int reason = 0;
    if (std::FILE* file = std::fopen(path.c_str(), "r")) {
        std::fclose(file);
        // A folder opens for reading on this platform but holds no text.
        std::error_code ignored;
        // The error_code overload does not throw; if the query itself fails it yields false and
        // the file counts as readable.
        if (!std::filesystem::is_directory(path, ignored))
            return;
        reason = EISDIR;
    } else {
        // Saved at once, because later library calls may change errno before the message is built.
        reason = errno;
    }
    const std::string id = std::string(command) + ":cannotOpenFile";
    mexErrMsgIdAndTxt(id.c_str(), "cannot open the %s '%s': %s.", role, path.c_str(), std::strerror(reason));
}

// An empty text becomes a lone full stop.
std::string sentence(const std::string& text)
{
    return !text.empty() && text.back() == '.' ? text : text + ".";
}

bool flagArgument(const char* command, const char* name, int position, const mxArray* array)
{
    const bool text = mxIsChar(array) && mxGetM(array) <= 1;
    const std::string value = text ? argumentText(array) : std::string();
    // Only these two spellings match: 'True' is refused, and so is a logical true, reported as "a
    // logical".
    if (value == "true" || value == "TRUE")
        return true;
    if (value == "false" || value == "FALSE")
        return false;
    const std::string id = std::string(command) + ":usage";
    const std::string given = text ? "'" + value + "'" : std::string("a ") + mxGetClassName(array);
    mexErrMsgIdAndTxt(id.c_str(), "argument %d (%s) must be the text 'true' or 'false'; it is %s.", position, name,
                      given.c_str());
    return false;
}

CommandError parseFailure(const char* command, const std::string& netlist, const std::string& map,
                          const CyclarC_Gateway& gateway)
{
    const CyclarC_Gateway::ParseFailure& failure = gateway.LastParseFailure();
    if (failure.stage == CyclarC_Gateway::ParseFailure::kParse)
        return {std::string(command) + ":cannotParse",
                sentence("cannot parse the netlist '" + netlist + "': " + failure.reason)};
    if (failure.stage == CyclarC_Gateway::ParseFailure::kNameMap)
        return {std::string(command) + ":cannotParse",
                sentence("the name map '" + map + "' is no name map of cell types: " + failure.reason)};
    // Every stage other than the two above ends here, with the gateway's reason as the whole text.
    return {std::string(command) + ":cannotWriteFile", sentence(failure.reason)};
}

void raise(const CommandError& error)
{
    // The text goes through "%s" because it can hold paths, where a percent sign would otherwise
    // be read as a conversion.
    mexErrMsgIdAndTxt(error.identifier.c_str(), "%s", error.text.c_str());
}
