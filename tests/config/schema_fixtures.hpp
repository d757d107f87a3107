#pragma once
// The checks of the two fixtures that every schema table keeps: one file
// setting every key to a value it accepts, one setting every key to a value
// it refuses or clamps.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.hpp>

#include "config/registry.hpp"
#include "load_fixture.hpp"

namespace halvoren::test {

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

// The schema row of a path.
inline const registry::KeyDescription& schemaRow(const std::vector<registry::KeyDescription>& rows,
                                                 const std::string& path) {
    auto it = std::find_if(rows.begin(), rows.end(), [&](const registry::KeyDescription& d) { return d.path == path; });
    if (it == rows.end()) throw std::runtime_error("no schema entry " + path);
    return *it;
}

// What one schema row must say.
struct ExpectedRow {
    std::string path;
    std::string_view type;
    std::optional<double> min, max;
    std::vector<std::string_view> values;
    std::string_view format;
    registry::Json defaultValue;
};

inline void expectRows(const std::vector<registry::KeyDescription>& rows, const std::vector<ExpectedRow>& expected) {
    for (const auto& e : expected) {
        const registry::KeyDescription& d = schemaRow(rows, e.path);
        EXPECT_EQ(d.type, e.type) << e.path;
        EXPECT_EQ(d.min, e.min) << e.path;
        EXPECT_EQ(d.max, e.max) << e.path;
        EXPECT_EQ(d.values, e.values) << e.path;
        EXPECT_EQ(d.format, e.format) << e.path;
        EXPECT_EQ(d.defaultValue, e.defaultValue) << e.path;
    }
}

// Every key must be set in the file.
inline void expectEveryKeyIn(const std::string& file, const std::vector<std::string>& keys) {
    auto table = toml::parse_file(file);
    for (const auto& key : keys) EXPECT_TRUE(table.at_path(key).node()) << key << " is not in " << file;
}

// Every key must be named by exactly one message; gives back the messages
// that name none of them.
inline std::vector<std::string> expectEachNamedOnce(const std::vector<std::string>& found,
                                                    const std::vector<std::string>& keys) {
    std::vector<std::string> rest = found;
    for (const auto& key : keys) {
        auto count = std::count_if(found.begin(), found.end(), [&](const std::string& m) { return namesKey(m, key); });
        EXPECT_EQ(count, 1) << key;
        std::erase_if(rest, [&](const std::string& m) { return namesKey(m, key); });
    }
    return rest;
}

class FixtureLoad : public ConfigLoad {
protected:
    explicit FixtureLoad(std::string directory) : directory_(std::move(directory)) {}
    std::string fixture(const std::string& name) const { return directory_ + "/" + name; }
    std::vector<std::string> loadFixture(const std::string& name) {
        loadConfig(fixture(name).c_str());
        return messages(configDiagnostics());
    }

private:
    std::string directory_;
};

} // namespace halvoren::test
