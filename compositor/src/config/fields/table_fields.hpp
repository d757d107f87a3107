#pragma once
// Keys whose value is a sub-table read with a child record's key list, and
// free-form tables of user-named entries.

#include <concepts>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "config/registry.hpp"
#include "config/section.hpp"

namespace halvoren::registry {

template <typename C>
using AcceptFunction = std::function<bool(const toml::node&, C&, ReadContext&)>;

namespace detail {

// Maps a parent record to the child record a table key fills.
using ErasedAccess = std::function<void*(void*)>;
using ErasedAccept = std::function<bool(const toml::node&, void*, ReadContext&)>;

ErasedField tableField(std::string_view key, ErasedAccess access, ErasedReader readChild, ErasedDescriber describeChild,
                       ErasedAccept accept);
ErasedAccess memberAccess(std::ptrdiff_t offset);

// Every field of the list over one child record, and their descriptions.
template <typename C>
ErasedReader readerOfAll(const Fields<C>& fields) {
    return [&fields](Section& section, void* record, ReadContext& context) {
        bool ok = true;
        for (const auto& f : fields) ok = f.read(section, *static_cast<C*>(record), context) && ok;
        return ok;
    };
}

template <typename C>
ErasedDescriber describerOfAll(const Fields<C>& fields) {
    return [&fields](const void* record, const std::string& path, std::vector<KeyDescription>& out) {
        describeFields(fields, *static_cast<const C*>(record), path, out);
    };
}

template <typename C>
ErasedAccept erasedAccept(const AcceptFunction<C>& accept) {
    if (!accept) return {};
    return [accept](const toml::node& node, void* record, ReadContext& context) {
        return accept(node, *static_cast<C*>(record), context);
    };
}

} // namespace detail

// Accessor form: `access` maps the parent record to the child record.
template <typename P, typename A, typename C = std::remove_reference_t<std::invoke_result_t<A, P&>>>
    requires(std::invocable<A, P&> && !std::is_member_pointer_v<A>)
Field<P> table(std::string_view key, A access, const Fields<C>& fields,
               const std::type_identity_t<AcceptFunction<C>>& accept = {}) {
    detail::ErasedAccess erasedAccess = [access](void* record) -> void* { return &access(*static_cast<P*>(record)); };
    return typedField<P>(key, detail::tableField(key, std::move(erasedAccess), detail::readerOfAll(fields),
                                                 detail::describerOfAll(fields), detail::erasedAccept(accept)));
}

// Member form.
template <typename P, typename C>
Field<P> table(std::string_view key, C P::* member, const Fields<C>& fields,
               const std::type_identity_t<AcceptFunction<C>>& accept = {}) {
    return typedField<P>(key, detail::tableField(key, detail::memberAccess(memberOffset(member)),
                                                 detail::readerOfAll(fields), detail::describerOfAll(fields),
                                                 detail::erasedAccept(accept)));
}

namespace detail {
ErasedField mapField(std::string_view key, KeyDescription entry, ErasedPass reader,
                     std::vector<KeyDescription> children, std::string_view typeWord);
}

// A free-form table: `reader` walks the entries itself; the schema shows one
// entry pattern under ".<name>".
template <typename T>
Field<T> map(std::string_view key, KeyDescription entry,
             std::type_identity_t<std::function<void(Section&, T&, ReadContext&)>> reader,
             std::vector<KeyDescription> children, std::string_view typeWord) {
    ErasedPass erased = [reader = std::move(reader)](Section& section, void* record, ReadContext& context) {
        reader(section, *static_cast<T*>(record), context);
    };
    return typedField<T>(key,
                         detail::mapField(key, std::move(entry), std::move(erased), std::move(children), typeWord));
}

} // namespace halvoren::registry
