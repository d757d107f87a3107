/*
 * Redirects the wlroots log into one mutex-guarded list, which takeCapturedLogs() hands out and
 * empties in a single step.
 */
#include "log_capture.hpp"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>

#include "fx.hpp"

namespace halvoren::test {
namespace {

std::mutex gLogMutex;
std::vector<std::string> gLogs;

void logCallback(wlr_log_importance, const char* fmt, va_list args) {
    char line[4096];
    // Cuts a longer line to 4095 characters, the last byte being the terminator.
    vsnprintf(line, sizeof(line), fmt, args);
    std::lock_guard lock(gLogMutex);
    gLogs.emplace_back(line);
}

} // namespace

void captureLogs() {
    static std::once_flag once;
    // wlroots has one log callback per process, so repeated calls install it just once.
    std::call_once(once, [] { wlr_log_init(WLR_DEBUG, logCallback); });
}

std::vector<std::string> takeCapturedLogs() {
    std::lock_guard lock(gLogMutex);
    return std::exchange(gLogs, {});
}

bool capturedLog(const std::string& text) {
    bool found = false;
    for (const auto& line : takeCapturedLogs()) {
        found = found || line.find(text) != std::string::npos;
    }
    return found;
}

} // namespace halvoren::test
