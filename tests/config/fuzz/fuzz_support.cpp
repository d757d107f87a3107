/*
 * Sends the logger's console to a /dev/null stream opened once per process, and empties a
 * directory while keeping the directory itself.
 */
#include "fuzz_support.hpp"

#include <cstdio>

#include "app/logger.hpp"

namespace halvoren::fuzz {

void quietLog() {
    static FILE* sink = std::fopen("/dev/null", "w");
    detail::setLogConsoleForTesting(sink);
}

void clearDirectory(const std::filesystem::path& directory) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(directory, ec))
        std::filesystem::remove_all(entry.path(), ec);
}

} // namespace halvoren::fuzz
