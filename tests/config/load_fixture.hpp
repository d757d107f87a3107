#pragma once
// Loads a configuration text through the store, the way the compositor
// starts, and gives back what the load said.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/config.hpp"
#include "config/config_store.hpp"
#include "config_test_support.hpp"
#include "process.hpp"

namespace halvoren::test {

class ConfigLoad : public ::testing::Test {
protected:
    void SetUp() override { detail::resetConfigStoreForTesting(); }
    void TearDown() override { detail::resetConfigStoreForTesting(); }

    // The messages of the load, in file order.
    std::vector<std::string> load(const std::string& text, const std::string& name = "config.toml") {
        dir.write(name, text);
        loadConfig(dir.file(name).c_str());
        return messages(configDiagnostics());
    }
    // The messages of a load of a file as it stands.
    std::vector<std::string> loadFile(const std::string& path) {
        loadConfig(path.c_str());
        return messages(configDiagnostics());
    }
    // The same without the notes about presets that have no shader.
    std::vector<std::string> loadShaderless(const std::string& text) {
        auto found = load(text);
        std::erase_if(found, [](const std::string& m) { return m.ends_with("has no shader; the preset is inert"); });
        return found;
    }
    const Config& loaded() const { return config(); }
    // Whether the last load reported an error (and so was not taken).
    bool loadHadErrors() const {
        return std::any_of(configDiagnostics().begin(), configDiagnostics().end(),
                           [](const ConfigDiagnostic& d) { return d.severity == ConfigDiagnostic::Error; });
    }

    TempDir dir{"brivel-sections"};
};

} // namespace halvoren::test
