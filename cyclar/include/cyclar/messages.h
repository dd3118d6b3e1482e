// Process-wide message queue and log file of the netlist simulator.
//
// Nothing in the simulator prints where a problem is found: every part posts
// (severity, text) here and the gateway drains the queue at fixed points.
// Each module that links the simulator has its own queue.
#pragma once

#include <cstdint>
#include <list>
#include <string>

enum class MessageSeverity : int32_t {
    Info = 0,
    Trace = 1,
    Warning = 2,
    Error = 3,
    FatalError = 4,
    InternalError = 5,
};

struct QueuedMessage {
    int32_t severity;
    std::string text;
};

// Appends (severity, copy of text) to the back of the queue; never prints.
void postMessage(MessageSeverity severity, const std::string& text);

// The queue itself, created empty on first use.
std::list<QueuedMessage>& messageQueue();

// Writes one line to "log.txt" in the working directory: the current indent as
// tab characters, then the formatted text and a line break; flushed at once.
void log_write(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Raise or lower the indent by n (only the low 8 bits count), kept in 0..32.
void log_indent(unsigned n);
void log_unindent(unsigned n);
