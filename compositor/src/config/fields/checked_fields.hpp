#pragma once
// Keys judged by hand-written readers, keyless passes over a table, and the
// strict wrapper that fails a field as soon as it reported anything.

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "config/registry.hpp"
#include "config/section.hpp"

namespace halvoren::registry {

template <typename T>
using NodeReader = std::function<bool(const toml::node&, const std::string&, T&, ReadContext&)>;
template <typename T>
using DefaultFunction = std::function<Json(const T&)>;

// `reader` gets the key's node (whatever its type) and dotted path and
// decides alone what is reported and whether the value is accepted.
template <typename T>
Field<T> checked(std::string_view key, KeyDescription description,
                 const std::type_identity_t<NodeReader<T>>& reader,
                 std::type_identity_t<DefaultFunction<T>> defaultValue = {},
                 std::vector<KeyDescription> children = {}) {
    Field<T> field;
    field.key = key;
    field.read = [key, reader](Section& section, T& record, ReadContext& context) {
        const toml::node* node = section.claim(key);
        if (!node) return true;
        return reader(*node, section.qualified(key), record, context);
    };
    field.describe = [description = std::move(description), defaultValue = std::move(defaultValue),
                      children = std::move(children)](const T& record, const std::string& path,
                                                      std::vector<KeyDescription>& out) {
        KeyDescription own = description;
        if (defaultValue) own.defaultValue = defaultValue(record);
        own.path = path;
        out.push_back(std::move(own));
        for (const auto& c : children) {
            out.push_back(c);
            out.back().path = path + "." + c.path;
        }
    };
    return field;
}

// A checked key whose reader never rejects.
template <typename T>
Field<T> custom(std::string_view key, KeyDescription description,
                std::type_identity_t<std::function<void(const toml::node&, const std::string&, T&, ReadContext&)>> reader,
                std::type_identity_t<DefaultFunction<T>> defaultValue = {},
                std::vector<KeyDescription> children = {}) {
    NodeReader<T> accepting = [reader = std::move(reader)](const toml::node& node, const std::string& path,
                                                           T& record, ReadContext& context) {
        reader(node, path, record, context);
        return true;
    };
    return checked<T>(key, std::move(description), accepting, std::move(defaultValue), std::move(children));
}

// A pass that runs at its place in a key list; it claims nothing and adds
// nothing to the schema.
template <typename T>
Field<T> step(std::type_identity_t<std::function<void(Section&, T&, ReadContext&)>> pass) {
    Field<T> field;
    field.read = [pass = std::move(pass)](Section& section, T& record, ReadContext& context) {
        pass(section, record, context);
        return true;
    };
    field.describe = [](const T&, const std::string&, std::vector<KeyDescription>&) {};
    return field;
}

// The same field, failing as soon as reading it reported anything.
template <typename T>
Field<T> strict(Field<T> field) {
    field.read = [inner = std::move(field.read)](Section& section, T& record, ReadContext& context) {
        size_t before = section.diagnostics().size();
        if (!inner(section, record, context)) return false;
        return section.diagnostics().size() == before;
    };
    return field;
}

} // namespace halvoren::registry
