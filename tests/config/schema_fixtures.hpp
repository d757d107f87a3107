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
#include "schema_lookup.hpp"

namespace halvoren::test {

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
