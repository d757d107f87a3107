#pragma once
// Checks that a field list reads exactly the keys it describes: a document
// holding every described key is read with claims recorded; every described
// key must be asked for and none reported unknown, and every key asked for
// must be described. Rule lists ("[]") and maps ("<name>") are followed.

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.hpp>

#include "config/config.hpp"
#include "config/config_merge.hpp"
#include "config/effect_references.hpp"
#include "config/registry.hpp"
#include "config/section.hpp"
#include "text_patterns.hpp"

namespace halvoren::test {

struct Drift {
    std::vector<std::string> undescribed; // asked for, but not in the schema
    std::vector<std::string> unread;      // in the schema, but never asked for
    bool operator==(const Drift&) const = default;
};

namespace drift {

inline constexpr std::string_view kEntryName = "sample_entry";

inline bool isContainer(std::string_view type) { return type == "table" || type == "map" || type == "array_of_tables"; }

inline std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t dot = path.find('.', start);
        parts.push_back(path.substr(start, dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts;
}

// The table a segment leads into, created on the way.
inline toml::table& descend(toml::table& table, const std::string& segment) {
    if (segment.ends_with("[]")) {
        std::string key = segment.substr(0, segment.size() - 2);
        toml::node* node = table.get(key);
        if (!node || !node->is_array() || node->as_array()->empty() || !node->as_array()->front().is_table()) {
            table.insert_or_assign(key, toml::array{toml::table{}});
            node = table.get(key);
        }
        return *node->as_array()->front().as_table();
    }
    std::string key = segment == "<name>" ? std::string(kEntryName) : segment;
    toml::node* node = table.get(key);
    if (!node || !node->is_table()) {
        table.insert_or_assign(key, toml::table{});
        node = table.get(key);
    }
    return *node->as_table();
}

inline void insert(toml::table& root, const registry::KeyDescription& d) {
    auto parts = split(d.path);
    toml::table* table = &root;
    for (size_t i = 0; i + 1 < parts.size(); ++i) table = &descend(*table, parts[i]);
    const std::string& last = parts.back();
    if (d.type == "array_of_tables") {
        descend(*table, last + "[]");
    } else if (isContainer(d.type) || last.ends_with("[]")) {
        descend(*table, last);
    } else {
        std::string key = last == "<name>" ? std::string(kEntryName) : last;
        if (!table->contains(key)) table->insert(key, "sample");
    }
}

// Claimed paths in schema form: indices become "[]", map entries "<name>".
inline std::string normalise(std::string path, const std::vector<std::string>& maps) {
    path = replacePattern(path, R"(\[[0-9]+\])", "[]");
    for (const auto& map : maps) {
        std::string prefix = map + ".";
        if (!path.starts_with(prefix)) continue;
        size_t end = path.find('.', prefix.size());
        path = prefix + "<name>" + (end == std::string::npos ? "" : path.substr(end));
    }
    return path;
}

inline bool under(const std::string& path, const std::vector<std::string>& prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) {
        return path == p || path.starts_with(p + ".") || path.starts_with(p + "[");
    });
}

} // namespace drift

// `skip`: top-level keys consumed before the fields read (the include tables).
template <typename T>
Drift checkDrift(const registry::Fields<T>& fields, const T& defaults, Config& context,
                 const std::vector<std::string>& skip = {}) {
    std::vector<registry::KeyDescription> described;
    registry::describeFields(fields, defaults, "", described);

    std::set<std::string> paths;
    std::vector<std::string> maps;
    std::set<std::string> leaves; // paths that must be asked for
    for (const auto& d : described) {
        paths.insert(d.path);
        if (d.type == "map") maps.push_back(d.path);
    }
    toml::table document;
    for (const auto& d : described) {
        if (drift::under(d.path, skip)) continue;
        drift::insert(document, d);
        // Children of a key read by a hand-written reader are that reader's
        // business; so are the entries of maps.
        auto dot = d.path.rfind('.');
        std::string parent = dot == std::string::npos ? "" : d.path.substr(0, dot);
        if (parent.ends_with("[]")) parent.resize(parent.size() - 2);
        bool parentIsContainer = parent.empty();
        for (const auto& p : described)
            if (p.path == parent && drift::isContainer(p.type)) parentIsContainer = true;
        if (parentIsContainer && d.path.find("<name>") == std::string::npos) leaves.insert(d.path);
    }

    std::vector<std::string> claims;
    std::vector<ConfigDiagnostic> diagnostics;
    detail::setClaimLogForTesting(&claims);
    {
        std::vector<EffectReference> references;
        registry::ReadContext read{&context, &references};
        std::vector<configmerge::EffectDeclaration> none;
        read.presets = &none;
        read.pools = &none;
        T record = defaults;
        Section root(document, "", diagnostics);
        for (const auto& field : fields) field.read(root, record, read);
    }
    detail::setClaimLogForTesting(nullptr);

    std::set<std::string> claimed;
    for (const auto& c : claims) claimed.insert(drift::normalise(c, maps));
    Drift drift;
    for (const auto& c : claimed)
        if (!paths.contains(c)) drift.undescribed.push_back(c);
    std::set<std::string> unread;
    for (const auto& l : leaves)
        if (!claimed.contains(l)) unread.insert(l);
    for (const auto& d : diagnostics)
        if (d.message.starts_with("unknown key ")) {
            std::string key = drift::normalise(d.message.substr(12), maps);
            if (paths.contains(key)) unread.insert(key);
        }
    drift.unread.assign(unread.begin(), unread.end());
    return drift;
}

} // namespace halvoren::test
