#pragma once
// The typed reader of one TOML table. Getters claim their key, convert and
// range-check the value and word the standard diagnostics; when the section
// ends it reports every key of its table that nobody asked for.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/impl/forward_declarations.hpp>

#include "config/config_diagnostic.hpp"
#include "config/value_parsers.hpp"

namespace halvoren {

class Section {
public:
    Section(const toml::table& table, std::string path, std::vector<ConfigDiagnostic>& diagnostics);
    ~Section();
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

    // Records the key as read (also when absent) and returns its node.
    const toml::node* claim(std::string_view key);
    // Looks the key up without claiming it.
    const toml::node* peek(std::string_view key) const;
    // The dotted path of a key of this table.
    std::string qualified(std::string_view key) const;

    void report(ConfigDiagnostic::Severity severity, const toml::node& node, std::string message);
    void warn(const toml::node& node, std::string message);
    void error(const toml::node& node, std::string message);

    // Keys of this table are names chosen by the user: none is unknown.
    Section& freeform();
    bool allKeysKnown() const;

    // The sub-table under the key, or null (with a warning when the value is
    // not a table).
    const toml::table* nestedTable(std::string_view key);

    Section& integer(std::string_view key, int min, int max, std::optional<int>& out);
    Section& integer(std::string_view key, int min, int max, int& out);
    Section& real(std::string_view key, double min, double max, std::optional<double>& out);
    Section& real(std::string_view key, double min, double max, double& out);
    Section& text(std::string_view key, std::optional<std::string>& out);
    Section& text(std::string_view key, std::string& out);
    Section& boolean(std::string_view key, std::optional<bool>& out);
    Section& boolean(std::string_view key, bool& out);
    Section& color(std::string_view key, std::optional<Color>& out);
    Section& color(std::string_view key, Color& out);
    Section& strings(std::string_view key, std::vector<std::string>& out);

    const toml::table& table() const { return table_; }
    const std::string& path() const { return path_; }
    std::vector<ConfigDiagnostic>& diagnostics() const { return diagnostics_; }

private:
    const toml::table& table_;
    std::string path_;
    std::vector<ConfigDiagnostic>& diagnostics_;
    std::vector<std::string> claimed_;
    bool freeform_ = false;
};

// The text of a string node, or null for a node of any other type.
const std::string* stringValue(const toml::node& node);
// The whole number a node stands for: an integer, a finite float without a
// fraction inside the 64-bit range, or a boolean as 1 or 0; else nothing.
std::optional<int64_t> integerValue(const toml::node& node);
// The number a node stands for: a float other than NaN, or an integer within
// 2^53 of zero (converted exactly); else nothing.
std::optional<double> numberValue(const toml::node& node);

namespace detail {
// When set, every claim appends the key's dotted path here (the schema
// consistency checks use it to see what the readers ask for).
void setClaimLogForTesting(std::vector<std::string>* log);
} // namespace detail

} // namespace halvoren
