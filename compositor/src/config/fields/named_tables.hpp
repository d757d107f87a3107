#pragma once
// Top-level tables of user-named sub-tables ([output.<name>]): every entry is
// read into a fresh record with one key list and handed to an accept step
// that decides what the configuration keeps.

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <toml++/toml.hpp>

#include "config/registry.hpp"
#include "config/section.hpp"

namespace halvoren::registry {

// What a named table does with one filled entry: `name` is the entry's key
// (with its position), `entry` the entry's section, `value` its table.
template <typename C, typename T>
using NamedEntryAccept = std::function<void(const toml::key& name, Section& entry, const toml::node& value, T& record,
                                            C& target, ReadContext& context)>;

// Entries are visited in key order; the schema shows the entry pattern under
// ".<name>" with the defaults of a fresh T. `fields` must outlive the field.
template <typename C, typename T>
Field<C> namedTables(std::string_view key, const Fields<T>& fields,
                     std::type_identity_t<NamedEntryAccept<C, T>> accept) {
    Field<C> field;
    field.key = key;
    field.read = [key, &fields, accept = std::move(accept)](Section& parent, C& target, ReadContext& context) {
        const toml::table* tables = parent.nestedTable(key);
        if (!tables) return true;
        Section named(*tables, parent.qualified(key), parent.diagnostics());
        named.freeform();
        for (const auto& [name, value] : *tables) {
            std::string path = named.qualified(name.str());
            const toml::table* table = value.as_table();
            if (!table) {
                parent.warn(value, "ignoring " + path + " (expected table)");
                continue;
            }
            T record;
            Section entry(*table, std::move(path), parent.diagnostics());
            for (const auto& f : fields) f.read(entry, record, context);
            accept(name, entry, value, record, target, context);
        }
        return true;
    };
    field.describe = [&fields](const C&, const std::string& path, std::vector<KeyDescription>& out) {
        KeyDescription own;
        own.path = path;
        own.type = "map";
        out.push_back(own);
        own.path = path + ".<name>";
        own.type = "table";
        out.push_back(own);
        const T fresh{};
        describeFields(fields, fresh, own.path, out);
    };
    return field;
}

} // namespace halvoren::registry
