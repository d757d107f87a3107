// The JSON schema and the per-section summary that "config schema" prints.

#include "config/config_schema.hpp"

#include <algorithm>
#include <cstdint>
#include <format>
#include <map>
#include <span>

#include "app/text_format.hpp"

namespace halvoren {
namespace {

using registry::Json;
using registry::KeyDescription;

// Turns a flat list of key descriptions into text, either a JSON document or a table of option
// counts. The JSON form sorts the descriptions by path and writes one object for each, while the
// summary leaves out container types and counts the rest by the first part of their path. Both
// only read the list they are given and keep no state between calls.
constexpr std::string_view kIntegerTypes[] = {"int", "int_array", "int_or_string", "int_or_string_array"};
constexpr std::string_view kContainerTypes[] = {"table", "map", "array_of_tables"};

bool oneOf(std::string_view word, std::span<const std::string_view> words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Bounds are held as doubles, so for integer types the value is cast and stored as a JSON integer.
// The cast drops any fraction: 2.5 would become 2.
Json bound(std::string_view type, double value) {
    if (oneOf(type, kIntegerTypes)) return Json(static_cast<int64_t>(value));
    return Json(value);
}

Json optionOf(const KeyDescription& d) {
    Json option = Json::object();
    option["path"] = d.path;
    option["type"] = std::string(d.type);
    if (!d.values.empty()) {
        Json values = Json::array();
        for (auto name : d.values) values.push_back(std::string(name));
        option["values"] = std::move(values);
    }
    // Absent bounds, formats and defaults are left out rather than written as null, so a reader
    // must test for the key.
    if (d.min) option["min"] = bound(d.type, *d.min);
    if (d.max) option["max"] = bound(d.type, *d.max);
    if (!d.format.empty()) option["format"] = std::string(d.format);
    if (!d.defaultValue.is_null()) option["default"] = d.defaultValue;
    return option;
}

} // namespace

std::string configSchemaJson(const std::vector<KeyDescription>& descriptions, std::string_view version,
                             std::optional<std::string_view> revision) {
    // Pointers are sorted so that the caller's list keeps its order and no description is copied.
    std::vector<const KeyDescription*> sorted;
    sorted.reserve(descriptions.size());
    for (const auto& d : descriptions) sorted.push_back(&d);
    std::sort(sorted.begin(), sorted.end(),
              [](const KeyDescription* a, const KeyDescription* b) { return a->path < b->path; });
    Json options = Json::array();
    for (const auto* d : sorted) options.push_back(optionOf(*d));
    Json document = Json::object();
    document["version"] = std::string(version);
    if (revision) document["revision"] = std::string(*revision);
    document["options"] = std::move(options);
    return document.dump(2) + "\n";
}

std::string configSchemaSummary(const std::vector<KeyDescription>& descriptions) {
    std::map<std::string, int32_t> sections;
    int32_t total = 0;
    for (const auto& d : descriptions) {
        if (oneOf(d.type, kContainerTypes)) continue;
        // Cuts at the first dot or bracket: "animation.workspaces.style" counts under "animation".
        // A path with neither gives npos, so the whole path becomes its own section.
        std::string name = d.path.substr(0, d.path.find_first_of("[."));
        ++sections[name];
        ++total;
    }
    std::string out =
        formatText("{} options in {} sections\n\n{:<24}{:>7}\n", total, sections.size(), "section", "options");
    for (const auto& [name, count] : sections) out += formatText("{:<24}{:>7}\n", name, count);
    return out;
}

} // namespace halvoren
