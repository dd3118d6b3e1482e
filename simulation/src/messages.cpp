/*
 * Routes two kinds of reports to replaceable global handlers: restrictions, which carry a
 * condition and a source position, and keyed messages with named parameters. By default a
 * restriction is printed and ends the process; an error message ends it once its handler returns.
 * The handlers sit in plain globals without locking, so install them before other threads can
 * report.
 */
#include "simulation/messages.h"

#include <cstdio>
#include <cstdlib>

namespace simulation {

namespace {

UnreachableHandler g_defaultRestriction;
UnreachableHandler* g_restriction = &g_defaultRestriction;

// The map orders parameters by name: key K with time 5 and path top prints K{path=top;time=5;}.
void defaultMessageHandler(const std::string& key,
                           const std::map<std::string, std::string>& params) {
  std::string line = key + "{";
  for (const auto& p : params) line += p.first + "=" + p.second + ";";
  line += "}\n";
  std::fputs(line.c_str(), stderr);
}

// Indexed by message type, so MT_ERROR to MT_INFO have to lie within 0 to 2.
MessageHandler g_handlers[3] = {defaultMessageHandler, defaultMessageHandler,
                                defaultMessageHandler};

// Appending a null pointer to a std::string is undefined, so null texts become empty ones.
const char* orEmpty(const char* s) { return s ? s : ""; }

}  // namespace

std::string UnreachableHandler::formatRestriction(const char* condition, const char* file,
                                                  unsigned line, const char* function,
                                                  const char* message) {
  return std::string("Simulation restriction: '") + orEmpty(condition) + "'. " + orEmpty(message) +
         " in " + orEmpty(function) + " at " + orEmpty(file) + ":" + std::to_string(line) + ".";
}

void UnreachableHandler::operator()(const char* condition, const char* file, unsigned line,
                                    const char* function, const char* message) {
  std::fputs(formatRestriction(condition, file, line, function, message).c_str(), stderr);
  std::fflush(stderr);
  std::exit(1);
}

// Only the pointer is kept, so the handler must outlive its use. Null brings back the exiting
// default.
void UnreachableHandler::setUnreachableHandler(UnreachableHandler* handler) {
  g_restriction = handler ? handler : &g_defaultRestriction;
}

void ThrowingUnreachableHandler::operator()(const char* condition, const char* file, unsigned line,
                                            const char* function, const char* message) {
  throw RestrictionError(formatRestriction(condition, file, line, function, message));
}

void setMessageHandler(MessageType type, MessageHandler handler) {
  if (type < MT_ERROR || type > MT_INFO) return;
  g_handlers[type] = handler ? handler : defaultMessageHandler;
}

// Comes back if the installed handler returns, so callers need a fallback after reporting.
void reportRestriction(const char* condition, const char* file, unsigned line, const char* function,
                       const char* message) {
  (*g_restriction)(condition, file, line, function, message);
}

void reportMessage(int type, const std::string& key,
                   const std::map<std::string, std::string>& params) {
  if (type < MT_ERROR || type > MT_INFO) return;
  g_handlers[type](key, params);
  // A custom handler that returns does not prevent the exit; one that throws does.
  if (type == MT_ERROR) {
    std::fflush(stderr);
    std::exit(1);
  }
}

}  // namespace simulation
