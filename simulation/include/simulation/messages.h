// Restriction (consistency-check) and message handlers of the simulation
// engine. Both kinds of handler are process-wide and replaceable, so a host
// such as MATLAB can route failures into its own error reporting instead of
// having the process ended.
#ifndef SIMULATION_MESSAGES_H
#define SIMULATION_MESSAGES_H

#include <map>
#include <stdexcept>
#include <string>

namespace simulation {

// Receives failed consistency checks. The default instance writes the
// restriction text to stderr and ends the process with status 1; a replaced
// handler that returns lets the engine carry on after the check.
class UnreachableHandler {
 public:
  UnreachableHandler() = default;
  UnreachableHandler(const UnreachableHandler&) = default;
  UnreachableHandler& operator=(const UnreachableHandler&) = default;
  virtual ~UnreachableHandler() = default;

  virtual void operator()(const char* condition, const char* file, unsigned line,
                          const char* function, const char* message);

  // The handler is not owned and must outlive its installation. A null
  // pointer puts the built-in default back.
  static void setUnreachableHandler(UnreachableHandler* handler);

  // "Simulation restriction: '%s'. %s in %s at %s:%u." with null texts empty.
  static std::string formatRestriction(const char* condition, const char* file, unsigned line,
                                       const char* function, const char* message);
};

// Thrown by ThrowingUnreachableHandler; what() is the restriction text.
class RestrictionError : public std::runtime_error {
 public:
  explicit RestrictionError(const std::string& text) : std::runtime_error(text) {}
};

// A handler for hosts that must never be ended by a library call: every
// restriction becomes a RestrictionError.
class ThrowingUnreachableHandler : public UnreachableHandler {
 public:
  void operator()(const char* condition, const char* file, unsigned line, const char* function,
                  const char* message) override;
};

enum MessageType { MT_ERROR = 0, MT_WARNING = 1, MT_INFO = 2 };

typedef void (*MessageHandler)(const std::string& key,
                               const std::map<std::string, std::string>& params);

// Installs the handler of one message type; other types keep theirs. A type
// other than 0, 1, 2 changes nothing; a null handler restores the default.
void setMessageHandler(MessageType type, MessageHandler handler);

// Engine entry points. reportRestriction forwards to the installed handler;
// reportMessage ends the process with status 1 after an error message.
void reportRestriction(const char* condition, const char* file, unsigned line, const char* function,
                       const char* message);
void reportMessage(int type, const std::string& key,
                   const std::map<std::string, std::string>& params);

}  // namespace simulation

// Checks a condition of the engine; `text` is the condition as reported. The
// expression yields the condition so callers can skip work after a returning
// handler. Each source file defines kRestrictionSource (its module name).
#define SIMULATION_REQUIRE(cond, text, message)                                    \
  ((cond) ? true                                                                   \
          : (::simulation::reportRestriction((text), kRestrictionSource, __LINE__, \
                                             __PRETTY_FUNCTION__, (message)),      \
             false))

#define SIMULATION_UNREACHABLE()                                                              \
  ::simulation::reportRestriction(nullptr, kRestrictionSource, __LINE__, __PRETTY_FUNCTION__, \
                                  "Code should be unreachable")

#endif
