// Errors as exceptions, shown messages, failed checks and the log.
#include "unitcore/messages.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

#include "mex.h"

#include <simulation/messages.h>

#include "base/message_table.h"
#include "unitcore/filewrites.h"

bool g_debug = false;
bool g_debug_internal_stms = false;

FENBAException::FENBAException(const std::string& key, const Params& params)
    : FENBAException(key, params, unitcore::formatMessage(key, params)) {}

FENBAException::FENBAException(const std::string& key, const Params& params, const std::string& message)
    : mKey(key), mParams(params), mMessage(message) {}

FENBAException FENBAException::fromText(const std::string& text) { return FENBAException("", {}, text); }

FENBAException::~FENBAException() = default;

void FENBAException::raise() const { throw *this; }

namespace unitcore {

namespace {

FENBAException::Params assertionParams(const char* condition, const char* file, unsigned line, const char* function,
                                       const char* message) {
    return {{"cond", condition ? condition : ""},
            {"file", file ? file : ""},
            {"line", std::to_string(line)},
            {"func", function ? function : ""},
            {"msg", message ? message : ""}};
}

}  // namespace

AssertionFailure::AssertionFailure(const char* condition, const char* file, unsigned line, const char* function,
                                   const char* message)
    : FENBAException("INTERNAL_ASSERTION", assertionParams(condition, file, line, function, message),
                     formatMessage("INTERNAL_ASSERTION", assertionParams(condition, file, line, function, message))) {}

AssertionFailure::~AssertionFailure() = default;

void AssertionFailure::raise() const { throw *this; }

}  // namespace unitcore

namespace {

FENBAExceptionErrorHandler& builtInErrorHandler() {
    static FENBAExceptionErrorHandler handler;
    return handler;
}

FENBAExceptionErrorHandler* sErrorHandler = nullptr;

// Hands the error to the installed handler and throws it should the handler
// return.
[[noreturn]] void raiseError(const FENBAException& error) {
    (sErrorHandler ? *sErrorHandler : builtInErrorHandler()).handleError(error);
    error.raise();
    __builtin_unreachable();  // raise() always throws; the compiler does not see through the virtual call
}

FENBAMessageHandler& builtInMessageHandler() {
    static FENBAMessageHandler handler;
    return handler;
}

FENBAMessageHandler* sMessageHandler = nullptr;

// The MATLAB command window of the host the calling module runs in.
class CommandWindowHandler : public FENBAMessageHandler {
public:
    void show(Severity severity, const std::string& text) override {
        if (severity == Warning)
            mexWarnMsgTxt(text.c_str());
        else
            mexPrintf("%s%s\n", severity == Error ? "Error: " : "", text.c_str());
    }
};

void showMessage(FENBAMessageHandler::Severity severity, const std::string& text) {
    FENBAMessageHandler::getMessageHandler()->show(severity, text);
}

std::string formatVarargs(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return std::string();
    std::string text(static_cast<std::size_t>(n), '\0');
    std::vsnprintf(&text[0], text.size() + 1, format, args);
    return text;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool sLogging = false;
std::unique_ptr<std::FILE, FileCloser> sLogFile;
std::string sLogPath;

}  // namespace

FENBAExceptionErrorHandler::~FENBAExceptionErrorHandler() = default;

void FENBAExceptionErrorHandler::handleError(const FENBAException& error) { error.raise(); }

FENBAExceptionErrorHandler* registerExceptionHandler(FENBAExceptionErrorHandler* handler) {
    FENBAExceptionErrorHandler* previous = sErrorHandler;
    sErrorHandler = handler;
    return previous;
}

void restoreExceptionHandler(FENBAExceptionErrorHandler* previous) { sErrorHandler = previous; }

FENBAMessageHandler::~FENBAMessageHandler() = default;

void FENBAMessageHandler::show(Severity severity, const std::string& text) {
    static const char* const kPrefix[] = {"Info: ", "Warning: ", "Error: "};
    std::fprintf(stderr, "%s%s\n", kPrefix[severity], text.c_str());
}

FENBAMessageHandler* FENBAMessageHandler::getMessageHandler() {
    return sMessageHandler ? sMessageHandler : &builtInMessageHandler();
}

FENBAMessageHandler* FENBAMessageHandler::setMessageHandler(FENBAMessageHandler* handler) {
    FENBAMessageHandler* previous = getMessageHandler();
    sMessageHandler = handler;
    return previous;
}

void FENBA_loadMessageHandler() {
    static CommandWindowHandler commandWindow;
    FENBAMessageHandler::setMessageHandler(&commandWindow);
    FENBA_routeEngineMessages();
}

void FENBA_routeEngineMessages() {
    using Handler = void (*)(const std::string&, const std::map<std::string, std::string>&);
    simulation::setMessageHandler(simulation::MT_ERROR, static_cast<Handler>(&FENBA_showErrorMessage));
    simulation::setMessageHandler(simulation::MT_WARNING, static_cast<Handler>(&FENBA_showWarningMessage));
    simulation::setMessageHandler(simulation::MT_INFO, &FENBA_showInfoMessage);
}

void FENBA_showErrorMessage(const std::string& key) { FENBA_showErrorMessage(key, {}); }

void FENBA_showErrorMessage(const std::string& key, const std::map<std::string, std::string>& params) {
    raiseError(FENBAException(key, params));
}

void FENBA_showWarningMessage(const std::string& key) { FENBA_showWarningMessage(key, {}); }

void FENBA_showWarningMessage(const std::string& key, const std::map<std::string, std::string>& params) {
    showMessage(FENBAMessageHandler::Warning, unitcore::formatMessage(key, params));
}

void FENBA_showInfoMessage(const std::string& key, const std::map<std::string, std::string>& params) {
    showMessage(FENBAMessageHandler::Info, unitcore::formatMessage(key, params));
}

void FENBA_showErrorMessageNoLookup(const std::string& text) { raiseError(FENBAException::fromText(text)); }

void FENBA_showWarningMessageNoLookup(const std::string& text) { showMessage(FENBAMessageHandler::Warning, text); }

void umbrel_assert_handler(const char* condition, const char* file, unsigned line, const char* function,
                           const char* message) {
    raiseError(unitcore::AssertionFailure(condition, file, line, function, message));
}

void umbrel_error_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formatVarargs(format, args);
    va_end(args);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    showMessage(FENBAMessageHandler::Error, text);
}

void umbrel_log_printf(const char* format, ...) {
    if (!sLogging) return;
    std::FILE* out = sLogFile ? sLogFile.get() : stderr;
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    std::fflush(out);
}

void mip_set_logging(bool on) { sLogging = on; }

bool umbrel_open_log_file(const std::string& path) {
    umbrel_close_log_file();
    sLogFile.reset(std::fopen(path.c_str(), "w"));
    sLogPath = path;
    if (!sLogFile) FENBA_showWarningMessage("LOG_FILE_NOT_OPENED", {{"file", path}});
    return static_cast<bool>(sLogFile);
}

void umbrel_close_log_file() {
    if (sLogFile) FileWriteCheck::close(sLogFile.release(), sLogPath);
}
