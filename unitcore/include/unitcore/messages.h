// User messages, errors and failed checks of the functional-unit layer and of
// everything built on it.
//
// An error is a message key with named text parameters. It always travels as
// a FENBAException: FENBA_showErrorMessage never returns, and nothing in the
// layer ends the process, so a MATLAB host reports the exception as the
// block's error and a console tool catches it in main. Warnings and
// information messages are shown through the current FENBAMessageHandler and
// return. Message texts come from a built-in table of templates in which
// "%name%" stands for the parameter "name"; a key the table does not know is
// shown as "KEY (name=value, ...)".
//
// Failed internal checks (umbrel_assert_handler, and the restriction handlers
// of the simulation engine and the design kit, which the layer replaces when
// it loads) throw unitcore::AssertionFailure, a FENBAException with the key
// "INTERNAL_ASSERTION".
#pragma once

#include <exception>
#include <map>
#include <string>

class FENBAException : public std::exception {
public:
    using Params = std::map<std::string, std::string>;

    // The message of `key` with `params`, as the table formats it.
    FENBAException(const std::string& key, const Params& params);
    // A message given as text, looked up nowhere: the key is empty.
    static FENBAException fromText(const std::string& text);

    ~FENBAException() override;

    const std::string& getKey() const { return mKey; }
    const Params& getParams() const { return mParams; }
    const std::string& getMessage() const { return mMessage; }
    const char* what() const noexcept override { return mMessage.c_str(); }

    // Throws a copy of this exception as its own most derived class.
    [[noreturn]] virtual void raise() const;

protected:
    FENBAException(const std::string& key, const Params& params, const std::string& message);

private:
    std::string mKey;
    Params mParams;
    std::string mMessage;
};

namespace unitcore {

// A failed internal check. Parameters: "cond", "file", "line", "func", "msg"
// (an absent condition or message is empty).
class AssertionFailure : public FENBAException {
public:
    AssertionFailure(const char* condition, const char* file, unsigned line, const char* function, const char* message);
    ~AssertionFailure() override;
    [[noreturn]] void raise() const override;
};

}  // namespace unitcore

// Receives every error before it is thrown. The default implementation
// throws it; a handler that returns has the exception thrown for it, so an
// error never continues the code that raised it. Callbacks that a host enters
// install one for their duration (registerExceptionHandler, then
// restoreExceptionHandler with the previous one).
class FENBAExceptionErrorHandler {
public:
    FENBAExceptionErrorHandler() = default;
    FENBAExceptionErrorHandler(const FENBAExceptionErrorHandler&) = default;
    FENBAExceptionErrorHandler& operator=(const FENBAExceptionErrorHandler&) = default;
    virtual ~FENBAExceptionErrorHandler();

    virtual void handleError(const FENBAException& error);
};

// Installs `handler` (not owned; null selects the built-in one) and returns
// the handler it replaces.
FENBAExceptionErrorHandler* registerExceptionHandler(FENBAExceptionErrorHandler* handler);
// Puts back a handler that registerExceptionHandler returned.
void restoreExceptionHandler(FENBAExceptionErrorHandler* previous);

// Where shown messages go. The built-in handler writes "Info: ", "Warning: "
// or "Error: " and the text as one line to standard error.
class FENBAMessageHandler {
public:
    enum Severity { Info = 0, Warning = 1, Error = 2 };

    FENBAMessageHandler() = default;
    FENBAMessageHandler(const FENBAMessageHandler&) = default;
    FENBAMessageHandler& operator=(const FENBAMessageHandler&) = default;
    virtual ~FENBAMessageHandler();

    // One complete message, without a line end. An error shown here is only
    // reported; raising one is FENBA_showErrorMessage's business.
    virtual void show(Severity severity, const std::string& text);

    // The current handler; never null.
    static FENBAMessageHandler* getMessageHandler();
    // Installs `handler` (not owned; null selects the built-in one) and
    // returns the one it replaces.
    static FENBAMessageHandler* setMessageHandler(FENBAMessageHandler* handler);
};

// Makes the MATLAB command window the current message handler: warnings
// through mexWarnMsgTxt, information and reported errors through mexPrintf;
// the simulation engine's messages go there too (FENBA_routeEngineMessages).
// Callbacks entered by a MATLAB host call it before their work.
void FENBA_loadMessageHandler();

// Sends the simulation engine's errors, warnings and information to
// FENBA_showErrorMessage, FENBA_showWarningMessage and FENBA_showInfoMessage,
// installed in that order, so that they are shown with their texts.
void FENBA_routeEngineMessages();

// The forms with a parameter map have exactly the type of the simulation
// engine's message handlers, so they can be installed there.
[[noreturn]] void FENBA_showErrorMessage(const std::string& key);
[[noreturn]] void FENBA_showErrorMessage(const std::string& key, const std::map<std::string, std::string>& params);
void FENBA_showWarningMessage(const std::string& key);
void FENBA_showWarningMessage(const std::string& key, const std::map<std::string, std::string>& params);
void FENBA_showInfoMessage(const std::string& key, const std::map<std::string, std::string>& params);
[[noreturn]] void FENBA_showErrorMessageNoLookup(const std::string& text);
void FENBA_showWarningMessageNoLookup(const std::string& text);

// Reports a failed check by throwing unitcore::AssertionFailure; condition
// and message may be null.
[[noreturn]] void umbrel_assert_handler(const char* condition, const char* file, unsigned line, const char* function,
                                        const char* message);

// Routes the restriction handlers of the simulation engine and of the design
// kit to umbrel_assert_handler. Done when the layer loads; callers repeat it
// where another handler may have been installed meanwhile.
void replaceDefaultUnreachable();

// printf-style error report (shown as an error message, one trailing line end
// dropped); returns to its caller.
void umbrel_error_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// printf-style log text, written as given while logging is on: to the log
// file when one is open, else to standard error.
void umbrel_log_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void mip_set_logging(bool on);
// Opens (truncating) the log file; on failure warns with "LOG_FILE_NOT_OPENED"
// and returns false, and logging goes on to standard error.
bool umbrel_open_log_file(const std::string& path);
// Closes the log file; one not written whole is noted or warned about as
// FileWriteCheck::close says (unitcore/filewrites.h).
void umbrel_close_log_file();

// The debug switch: callers print their debug traces while it is set.
extern bool g_debug;
// The switch of internal test-bench records: while it is set, hosts write
// the records of every boundary unit they drive, not only those of the
// model's own ports.
extern bool g_debug_internal_stms;
