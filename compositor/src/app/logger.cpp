// The log sink: coloured console lines on standard error and the rotated log file.

#include "app/logger.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvoren {
namespace {

std::mutex gLogMutex;
FILE* gLogFile = nullptr;
std::string gLogPath;
std::string gBackupLogPath;
uint64_t gLogSizeBytes = 0;
uint64_t gBufferedFileLogLines = 0;
int64_t gLastFileFlushAt = 0;
std::string gLastMessage;
const char* gLastSection = nullptr;
LogLevel gLastLevel = Debug;
bool gHaveLastMessage = false;
uint64_t gSuppressedRepeats = 0;
int64_t gRepeatWindowStart = 0;
bool gRegisteredExitFlush = false;
FILE* gConsoleOverride = nullptr;

int64_t steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
detail::LogClock gClock = steadyNowNs;

constexpr int64_t kSecondNs = 1000000000;
constexpr int64_t kFlushIntervalNs = 500000000;
constexpr uint64_t kFlushLines = 64;

FILE* console() { return gConsoleOverride ? gConsoleOverride : stderr; }

struct WallTime {
    struct tm local;
    long millis;
};

WallTime wallTimeNow() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    WallTime w;
    localtime_r(&ts.tv_sec, &w.local);
    w.millis = ts.tv_nsec / 1000000;
    return w;
}

const char* levelColour(LogLevel level) {
    switch (level) {
    case Info: return "\033[32m";
    case Warning: return "\033[33m";
    case Error: return "\033[31m";
    default: return "";
    }
}

void appendTagField(std::string& prefix, const char* tag, bool colour) {
    if (tag && *tag) {
        prefix += " [";
        if (colour) prefix += "\033[34m";
        prefix += tag;
        if (colour) prefix += "\033[0m";
        prefix += "]";
    }
    prefix += ' ';
}

void openLogFileUnlocked() {
    gLogFile = fopen(gLogPath.c_str(), "ae");
    gLogSizeBytes = 0;
    if (gLogFile) {
        struct stat st;
        if (fstat(fileno(gLogFile), &st) == 0) gLogSizeBytes = uint64_t(st.st_size);
    }
    gBufferedFileLogLines = 0;
    gLastFileFlushAt = gClock();
}

void closeLogFileUnlocked() {
    if (gLogFile) {
        fflush(gLogFile);
        fclose(gLogFile);
        gLogFile = nullptr;
    }
}

void rotateLogFileUnlocked() {
    closeLogFileUnlocked();
    if (gLogPath.empty()) return;
    if (!gBackupLogPath.empty()) {
        unlink(gBackupLogPath.c_str());
        rename(gLogPath.c_str(), gBackupLogPath.c_str());
    }
    openLogFileUnlocked();
}

void flushUnlocked(int64_t now) {
    if (gLogFile) fflush(gLogFile);
    gBufferedFileLogLines = 0;
    gLastFileFlushAt = now;
}

void writeLineUnlocked(LogLevel level, const char* tag, std::string_view text, const WallTime& w, int64_t now) {
    char stamp[64];
    if (level > Debug) {
        snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03ld [%s%s\033[0m]", w.local.tm_hour, w.local.tm_min,
                 w.local.tm_sec, w.millis, levelColour(level), logLevelText(level));
        std::string prefix = stamp;
        appendTagField(prefix, tag, true);
        auto capped = detail::capMessageForLine(text, prefix.size());
        auto body = capped.text();
        FILE* out = console();
        fwrite(prefix.data(), 1, prefix.size(), out);
        fwrite(body.data(), 1, body.size(), out);
        fputc('\n', out);
    }
    if (!gLogFile) return;
    snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03ld [%s]", w.local.tm_year + 1900,
             w.local.tm_mon + 1, w.local.tm_mday, w.local.tm_hour, w.local.tm_min, w.local.tm_sec, w.millis,
             logLevelText(level));
    std::string prefix = stamp;
    appendTagField(prefix, tag, false);
    auto capped = detail::capMessageForLine(text, prefix.size());
    auto body = capped.text();
    uint64_t lineBytes = prefix.size() + body.size() + 1;
    if (gLogSizeBytes != 0 && gLogSizeBytes + lineBytes > detail::kLogRotateBytes) rotateLogFileUnlocked();
    if (!gLogFile) return;
    size_t written = fwrite(prefix.data(), 1, prefix.size(), gLogFile);
    written += fwrite(body.data(), 1, body.size(), gLogFile);
    if (fputc('\n', gLogFile) != EOF) written += 1;
    gLogSizeBytes += written;
    if (level >= Warning) {
        flushUnlocked(now);
        return;
    }
    ++gBufferedFileLogLines;
    if (gBufferedFileLogLines >= kFlushLines || now - gLastFileFlushAt >= kFlushIntervalNs) flushUnlocked(now);
}

void reportRepeatsUnlocked(const WallTime& w, int64_t now) {
    if (gSuppressedRepeats == 0) return;
    std::string text = formatText("last message repeated {} times", gSuppressedRepeats);
    gSuppressedRepeats = 0;
    writeLineUnlocked(gLastLevel, gLastSection, text, w, now);
}

void flushLogFileAtExit() {
    std::lock_guard lock(gLogMutex);
    if (gLogFile) flushUnlocked(gClock());
}

void redirectStdioIfTty(const std::string& dir) {
    bool outTty = isatty(STDOUT_FILENO), errTty = isatty(STDERR_FILENO);
    if (!outTty && !errTty) return;
    int fd = -1;
    if (!dir.empty()) fd = open((dir + "/brivel-stderr.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    if (outTty) dup2(fd, STDOUT_FILENO);
    if (errTty) dup2(fd, STDERR_FILENO);
    close(fd);
}

} // namespace

const char* logLevelText(LogLevel level) {
    switch (level) {
    case Debug: return "DBG";
    case Info: return "INF";
    case Warning: return "WRN";
    case Error: return "ERR";
    }
    return "???";
}

namespace detail {

CappedLogMessage capMessageForLine(std::string_view text, size_t prefixLength) {
    CappedLogMessage result;
    if (prefixLength + 1 > kLogLineLimit) {
        result.truncated = true;
        return result;
    }
    size_t room = kLogLineLimit - prefixLength;
    if (text.size() <= room) {
        result.unchanged = text;
        return result;
    }
    result.truncated = true;
    std::string marker = formatText(" ... [truncated, original={} bytes]", text.size());
    if (marker.size() > room) {
        result.replacement = std::string_view(" ... [truncated]").substr(0, std::min<size_t>(room, 16));
        return result;
    }
    size_t keep = room - marker.size();
    while (keep > 0 && (uint8_t(text[keep]) & 0xC0) == 0x80) --keep;
    result.replacement.reserve(keep + marker.size());
    result.replacement.append(text.substr(0, keep));
    result.replacement.append(marker);
    return result;
}

void logMessage(LogLevel level, const char* tag, std::string_view text) {
    WallTime w = wallTimeNow();
    std::lock_guard lock(gLogMutex);
    int64_t now = gClock();
    bool repeat = gHaveLastMessage && text == gLastMessage && tag == gLastSection && level == gLastLevel;
    if (repeat && now - gRepeatWindowStart < kSecondNs) {
        ++gSuppressedRepeats;
        return;
    }
    reportRepeatsUnlocked(w, now);
    if (!repeat) {
        gLastMessage.assign(text);
        gLastSection = tag;
        gLastLevel = level;
        gHaveLastMessage = true;
    }
    gRepeatWindowStart = now;
    writeLineUnlocked(level, tag, text, w, now);
}

void setLogClockForTesting(LogClock clock) {
    std::lock_guard lock(gLogMutex);
    gClock = clock ? clock : steadyNowNs;
}

void setLogConsoleForTesting(FILE* stream) {
    std::lock_guard lock(gLogMutex);
    gConsoleOverride = stream;
}

void resetLoggerForTesting() {
    std::lock_guard lock(gLogMutex);
    closeLogFileUnlocked();
    gLogPath.clear();
    gBackupLogPath.clear();
    gLogSizeBytes = 0;
    gLastMessage.clear();
    gLastSection = nullptr;
    gHaveLastMessage = false;
    gSuppressedRepeats = 0;
    gRepeatWindowStart = 0;
}

} // namespace detail

void initLogFile() {
    std::string dir;
    if (const char* cache = getenv("XDG_CACHE_HOME"); cache && *cache)
        dir = std::string(cache) + "/brivel";
    else if (const char* home = getenv("HOME"); home && *home)
        dir = std::string(home) + "/.cache/brivel";
    if (!dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec || !std::filesystem::is_directory(dir, ec)) {
            redirectStdioIfTty({});
            return;
        }
    }
    redirectStdioIfTty(dir);
    if (dir.empty()) return;

    std::lock_guard lock(gLogMutex);
    closeLogFileUnlocked();
    gLogPath = dir + "/brivel.log";
    gBackupLogPath = dir + "/brivel.log.1";
    struct stat st;
    if (stat(gLogPath.c_str(), &st) == 0 && uint64_t(st.st_size) > detail::kLogRotateBytes)
        rotateLogFileUnlocked();
    else
        openLogFileUnlocked();
    if (gLogFile && !gRegisteredExitFlush) {
        atexit(flushLogFileAtExit);
        gRegisteredExitFlush = true;
    }
}

void wlrLogHandler(wlr_log_importance importance, const char* format, va_list arguments) {
    if (wlr_log_get_verbosity() < importance) return;
    char buffer[1024] = {};
    int n = vsnprintf(buffer, sizeof buffer, format, arguments);
    if (n < 0) return;
    std::string_view text(buffer, std::min<size_t>(size_t(n), sizeof buffer - 1));
    LogLevel level = importance == WLR_ERROR ? Error : importance == WLR_INFO ? Info : Debug;
    detail::logMessage(level, "wlr", text);
}

} // namespace halvoren
