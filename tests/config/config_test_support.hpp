#pragma once
// Small helpers shared by the configuration tests.

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.hpp>

#include "config/config_diagnostic.hpp"

namespace halvoren::test {

inline toml::table parseText(std::string_view text, std::string path = "test.toml") {
    return toml::parse(text, std::move(path));
}

inline std::vector<std::string> messages(const std::vector<ConfigDiagnostic>& diagnostics) {
    std::vector<std::string> out;
    for (const auto& d : diagnostics) out.push_back(d.message);
    return out;
}

// What was logged since the last call (the tests log into a scratch stream).
std::string takeLog();

// Sets or removes an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace halvoren::test
