#pragma once
// Looking at schema entries and at the diagnostics that name them.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "config/registry.hpp"

namespace halvoren::test {

inline const registry::KeyDescription& entry(const std::vector<registry::KeyDescription>& list,
                                                    const std::string& path) {
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const registry::KeyDescription& d) { return d.path == path; });
    if (it == list.end()) throw std::runtime_error("no schema entry " + path);
    return *it;
}

// What one schema entry must say.
struct ExpectedEntry {
    std::string path;
    std::string_view type;
    std::optional<double> min, max;
    std::vector<std::string_view> values;
    std::string_view format;
    registry::Json defaultValue;
};

inline void expectEntries(const std::vector<registry::KeyDescription>& list,
                          const std::vector<ExpectedEntry>& expected) {
    for (const auto& e : expected) {
        const registry::KeyDescription d = entry(list, e.path);
        EXPECT_EQ(d.type, e.type) << e.path;
        EXPECT_EQ(d.min, e.min) << e.path;
        EXPECT_EQ(d.max, e.max) << e.path;
        EXPECT_EQ(d.values, e.values) << e.path;
        EXPECT_EQ(d.format, e.format) << e.path;
        EXPECT_EQ(d.defaultValue, e.defaultValue) << e.path;
    }
}

// The message names the key as a word of its own.
inline bool namesKey(const std::string& message, const std::string& path) {
    for (size_t at = message.find(path); at != std::string::npos; at = message.find(path, at + 1)) {
        bool before = at == 0 || message[at - 1] == ' ';
        size_t end = at + path.size();
        bool after = end == message.size() || message[end] == ' ';
        if (before && after) return true;
    }
    return false;
}

} // namespace halvoren::test
