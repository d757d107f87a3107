/*
 * Points the logger's console at an unnamed temporary file for the lifetime of one object, with
 * the logger's state reset on both sides.
 */
#pragma once
// Collects the logger's console lines (info and above) during a test.

#include <cstdio>
#include <string>

#include "app/logger.hpp"

namespace halvoren::test {

class LogCapture {
public:
    LogCapture() : file_(tmpfile()) {
        detail::resetLoggerForTesting();
        detail::setLogConsoleForTesting(file_);
    }
    ~LogCapture() {
        // Detached before fclose, so the logger never holds a closed stream.
        detail::setLogConsoleForTesting(nullptr);
        detail::resetLoggerForTesting();
        fclose(file_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const {
        fflush(file_);
        std::string all;
        rewind(file_);
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, file_)) > 0) all.append(buffer, n);
        // Reading moved the shared position; from the end, later log lines append instead of
        // overwriting.
        fseek(file_, 0, SEEK_END);
        return all;
    }
    bool contains(const std::string& needle) const { return text().find(needle) != std::string::npos; }

private:
    FILE* file_;
};

} // namespace halvoren::test
