#include "cyclar/messages.h"

#include <fileout/fileout.h>

#include <cstdarg>
#include <cstdio>

void postMessage(MessageSeverity severity, const std::string& text)
{
    messageQueue().push_back({static_cast<int32_t>(severity), text});
}

std::list<QueuedMessage>& messageQueue()
{
    static std::list<QueuedMessage> queue;
    return queue;
}

namespace {

constexpr int kMaxIndent = 32;

struct LogFile {
    std::FILE* file = nullptr;
    int indent = 0;
    bool failed = false;
};

LogFile& logFile()
{
    static LogFile log;
    return log;
}

}  // namespace

void log_write(const char* format, ...)
{
    LogFile& log = logFile();
    if (!log.file && !log.failed) {
        log.file = std::fopen("log.txt", "a");
        if (!log.file) {
            // The host process (MATLAB) must survive a log it cannot open:
            // say so once and drop the lines.
            std::printf("\n\nCRITICAL LOGFILE FAILURE (%s)\n\n", "log_data.fh[P_num]");
            std::fflush(stdout);
            log.failed = true;
        }
    }
    if (!log.file)
        return;
    for (int i = 0; i < log.indent; ++i)
        std::fputc('\t', log.file);
    va_list args;
    va_start(args, format);
    std::vfprintf(log.file, format, args);
    va_end(args);
    std::fputc('\n', log.file);
    if (std::fflush(log.file) != 0 || std::ferror(log.file)) {
        // A log that cannot be written is said once, as one that cannot be
        // opened is, and the lines after are dropped.
        const fileout::Failure failure = fileout::closeFile(log.file);
        std::printf("\n\nCRITICAL LOGFILE FAILURE (log.txt: %s)\n\n", failure.value_or("").c_str());
        std::fflush(stdout);
        log.file = nullptr;
        log.failed = true;
    }
}

void log_indent(unsigned n)
{
    LogFile& log = logFile();
    int next = log.indent + static_cast<int>(n & 0xFFu);
    log.indent = next > kMaxIndent ? kMaxIndent : next;
}

void log_unindent(unsigned n)
{
    LogFile& log = logFile();
    int next = log.indent - static_cast<int>(n & 0xFFu);
    log.indent = next < 0 ? 0 : next;
}
