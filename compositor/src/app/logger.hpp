#pragma once
// The process-wide log sink: console lines on standard error and, when the
// compositor runs, a rotated log file in the user's cache directory.

#include <cstdarg>
#include <cstdint>
#include <format>
#include <string>
#include <string_view>

#include "app/text_format.hpp"

extern "C" {
#include <wlr/util/log.h>
}

namespace halvoren {

enum LogLevel : int { Debug = 0, Info = 1, Warning = 2, Error = 3 };

namespace detail {

void logMessage(LogLevel level, const char* tag, std::string_view text);

// The line limit for prefix plus message, without the newline.
inline constexpr size_t kLogLineLimit = 8191;
inline constexpr uint64_t kLogRotateBytes = 1048576;

struct CappedLogMessage {
    std::string replacement;
    std::string_view unchanged;
    bool truncated = false;
    std::string_view text() const { return truncated ? std::string_view(replacement) : unchanged; }
};
CappedLogMessage capMessageForLine(std::string_view text, size_t prefixLength);

// Test hooks: a replacement steady clock (nanoseconds) and console stream.
using LogClock = int64_t (*)();
void setLogClockForTesting(LogClock clock);
void setLogConsoleForTesting(FILE* console);
void resetLoggerForTesting();

} // namespace detail

const char* logLevelText(LogLevel level);

struct Logger {
    const char* tag;

    template <typename... Args>
    void debug(std::format_string<Args...> fmt, Args&&... args) const {
        detail::logMessage(Debug, tag, formatText(fmt, std::forward<Args>(args)...));
    }
    template <typename... Args>
    void info(std::format_string<Args...> fmt, Args&&... args) const {
        detail::logMessage(Info, tag, formatText(fmt, std::forward<Args>(args)...));
    }
    template <typename... Args>
    void warn(std::format_string<Args...> fmt, Args&&... args) const {
        detail::logMessage(Warning, tag, formatText(fmt, std::forward<Args>(args)...));
    }
    template <typename... Args>
    void error(std::format_string<Args...> fmt, Args&&... args) const {
        detail::logMessage(Error, tag, formatText(fmt, std::forward<Args>(args)...));
    }
};

// Opens the log file and redirects terminal output; only the compositor
// itself calls this, the client commands log to the console alone.
void initLogFile();

// The bridge handed to wlr_log_init().
void wlrLogHandler(wlr_log_importance importance, const char* format, va_list arguments);

} // namespace halvoren
