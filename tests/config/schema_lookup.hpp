#pragma once
// Looking things up in schema descriptions and in diagnostic messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"
#include "config/config_schema.hpp"
#include "config/registry.hpp"
#include "json_text.hpp"

namespace halvoren::test {

inline bool isContainerType(std::string_view type) {
    return type == "table" || type == "map" || type == "array_of_tables";
}

inline const registry::KeyDescription& schemaEntry(const std::vector<registry::KeyDescription>& list,
                                                   std::string_view path) {
    auto it = std::find_if(list.begin(), list.end(), [&](const registry::KeyDescription& d) { return d.path == path; });
    if (it == list.end()) throw std::runtime_error("no schema entry " + std::string(path));
    return *it;
}

// The message names the key's path as a word of its own (the path may end
// the message or stand before a blank or a colon).
inline bool namesKey(const std::string& message, const std::string& path) {
    for (size_t at = message.find(path); at != std::string::npos; at = message.find(path, at + 1)) {
        bool before = at == 0 || message[at - 1] == ' ';
        size_t end = at + path.size();
        bool after = end == message.size() || message[end] == ' ' || message[end] == ':';
        if (before && after) return true;
    }
    return false;
}

// The schema rows of the configuration whose top-level table is one of `tables`.
inline std::vector<registry::KeyDescription> describedTables(const std::set<std::string>& tables,
                                                             const Config& config = Config{}) {
    std::vector<registry::KeyDescription> out;
    for (auto& d : registry::describeConfig(config))
        if (tables.contains(d.path.substr(0, d.path.find_first_of(".[")))) out.push_back(std::move(d));
    return out;
}

// The options of the printed schema of a default configuration, by path.
class PrintedSchema {
public:
    PrintedSchema()
        : options_(halvoren::test::parseOrderedJson(
              configSchemaJson(registry::describeConfig(Config{}), "1", std::nullopt))["options"]) {}
    // The option of the path, or null.
    registry::Json operator()(const std::string& path) const {
        for (const auto& o : options_)
            if (o["path"] == path) return o;
        return registry::Json();
    }

private:
    registry::Json options_;
};

// What one schema entry must say, as plain data that a test keeps in a
// constant table: the allowed words joined by blanks, the default as JSON
// text (empty when the entry has none).
struct ExpectedEntry {
    std::string_view path;
    std::string_view type;
    std::optional<double> min, max;
    std::string_view values;
    std::string_view format;
    std::string_view defaultValue;
};

inline std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    for (size_t start = 0; start < text.size();) {
        size_t end = std::min(text.find(' ', start), text.size());
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

inline void expectEntries(const std::vector<registry::KeyDescription>& list, std::span<const ExpectedEntry> expected) {
    for (const auto& e : expected) {
        const registry::KeyDescription& d = schemaEntry(list, e.path);
        EXPECT_EQ(d.type, e.type) << e.path;
        EXPECT_EQ(d.min, e.min) << e.path;
        EXPECT_EQ(d.max, e.max) << e.path;
        EXPECT_EQ(d.values, words(e.values)) << e.path;
        EXPECT_EQ(d.format, e.format) << e.path;
        EXPECT_EQ(d.defaultValue,
                  e.defaultValue.empty() ? registry::Json() : halvoren::test::parseOrderedJson(e.defaultValue))
            << e.path;
    }
}

} // namespace halvoren::test
