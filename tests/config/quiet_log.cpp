// Diagnostics are logged as they are made; the tests keep the console quiet
// by sending the log into a scratch stream that a test may read back.

#include <gtest/gtest.h>

#include <cstdio>

#include "app/logger.hpp"
#include "config_test_support.hpp"

namespace halvoren::test {

FILE* logCapture() {
    static FILE* stream = std::tmpfile();
    return stream;
}

std::string takeLog() {
    static long offset = 0;
    FILE* stream = logCapture();
    std::fflush(stream);
    std::fseek(stream, offset, SEEK_SET);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, n);
    offset = std::ftell(stream);
    return text;
}

namespace {

class QuietLog : public ::testing::Environment {
public:
    void SetUp() override { detail::setLogConsoleForTesting(logCapture()); }
    void TearDown() override { detail::setLogConsoleForTesting(nullptr); }
};

[[maybe_unused]] auto* const kQuietLog = ::testing::AddGlobalTestEnvironment(new QuietLog);

} // namespace
} // namespace halvoren::test
