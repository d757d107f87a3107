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

namespace detail {

using ErasedNodeReader = std::function<bool(const toml::node&, const std::string&, void*, ReadContext&)>;
using ErasedDefault = std::function<Json(const void*)>;

ErasedField checkedField(std::string_view key, KeyDescription description, ErasedNodeReader reader,
                         ErasedDefault defaultValue, std::vector<KeyDescription> children);
ErasedField stepField(ErasedPass pass);
ErasedReader strictReader(ErasedReader inner);

} // namespace detail

// `reader` gets the key's node (whatever its type) and dotted path and
// decides alone what is reported and whether the value is accepted.
template <typename T>
Field<T> checked(std::string_view key, KeyDescription description, const std::type_identity_t<NodeReader<T>>& reader,
                 std::type_identity_t<DefaultFunction<T>> defaultValue = {},
                 std::vector<KeyDescription> children = {}) {
    detail::ErasedNodeReader erasedReader = [reader](const toml::node& node, const std::string& path, void* record,
                                                     ReadContext& context) {
        return reader(node, path, *static_cast<T*>(record), context);
    };
    detail::ErasedDefault erasedDefault;
    if (defaultValue)
        erasedDefault = [defaultValue = std::move(defaultValue)](const void* record) {
            return defaultValue(*static_cast<const T*>(record));
        };
    return typedField<T>(key, detail::checkedField(key, std::move(description), std::move(erasedReader),
                                                   std::move(erasedDefault), std::move(children)));
}

// A checked key whose reader never rejects.
template <typename T>
Field<T>
custom(std::string_view key, KeyDescription description,
       std::type_identity_t<std::function<void(const toml::node&, const std::string&, T&, ReadContext&)>> reader,
       std::type_identity_t<DefaultFunction<T>> defaultValue = {}, std::vector<KeyDescription> children = {}) {
    NodeReader<T> accepting = [reader = std::move(reader)](const toml::node& node, const std::string& path, T& record,
                                                           ReadContext& context) {
        reader(node, path, record, context);
        return true;
    };
    return checked<T>(key, std::move(description), accepting, std::move(defaultValue), std::move(children));
}

// A pass that runs at its place in a key list; it claims nothing and adds
// nothing to the schema.
template <typename T>
Field<T> step(std::type_identity_t<std::function<void(Section&, T&, ReadContext&)>> pass) {
    return typedField<T>(
        {}, detail::stepField([pass = std::move(pass)](Section& section, void* record, ReadContext& context) {
            pass(section, *static_cast<T*>(record), context);
        }));
}

// The same field, failing as soon as reading it reported anything.
template <typename T>
Field<T> strict(Field<T> field) {
    field.read = RecordReader<T>(detail::strictReader(std::move(field.read).erased()));
    return field;
}

} // namespace halvoren::registry
