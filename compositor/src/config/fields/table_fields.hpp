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

// Accessor form: `access` maps the parent record to the child record.
template <typename P, typename A, typename C = std::remove_reference_t<std::invoke_result_t<A, P&>>>
    requires(std::invocable<A, P&> && !std::is_member_pointer_v<A>)
Field<P> table(std::string_view key, A access, const Fields<C>& fields,
               const std::type_identity_t<AcceptFunction<C>>& accept = {}) {
    Field<P> field;
    field.key = key;
    field.read = [key, access, &fields, accept](Section& parent, P& record, ReadContext& context) {
        bool ok = true;
        if (const toml::table* sub = parent.nestedTable(key)) {
            Section child(*sub, parent.qualified(key), parent.diagnostics());
            C& target = access(record);
            for (const auto& f : fields) ok = f.read(child, target, context) && ok;
        }
        if (accept)
            if (const toml::node* node = parent.peek(key)) ok = accept(*node, access(record), context) && ok;
        return ok;
    };
    field.describe = [access, &fields](const P& record, const std::string& path, std::vector<KeyDescription>& out) {
        KeyDescription own;
        own.path = path;
        own.type = "table";
        out.push_back(std::move(own));
        const C& child = access(const_cast<P&>(record));
        describeFields(fields, child, path, out);
    };
    return field;
}

// Member form.
template <typename P, typename C>
Field<P> table(std::string_view key, C P::*member, const Fields<C>& fields,
               const std::type_identity_t<AcceptFunction<C>>& accept = {}) {
    return table<P>(key, [member](P& record) -> C& { return record.*member; }, fields, accept);
}

// A free-form table: `reader` walks the entries itself; the schema shows one
// entry pattern under ".<name>".
template <typename T>
Field<T> map(std::string_view key, KeyDescription entry,
             std::type_identity_t<std::function<void(Section&, T&, ReadContext&)>> reader,
             std::vector<KeyDescription> children, std::string_view typeWord) {
    Field<T> field;
    field.key = key;
    field.read = [key, reader = std::move(reader)](Section& parent, T& record, ReadContext& context) {
        if (const toml::table* sub = parent.nestedTable(key)) {
            Section child(*sub, parent.qualified(key), parent.diagnostics());
            child.freeform();
            reader(child, record, context);
        }
        return true;
    };
    field.describe = [entry = std::move(entry), children = std::move(children), typeWord](
                         const T&, const std::string& path, std::vector<KeyDescription>& out) {
        KeyDescription own;
        own.path = path;
        own.type = typeWord;
        out.push_back(std::move(own));
        std::string entryPath = path + ".<name>";
        out.push_back(entry);
        out.back().path = entryPath;
        for (const auto& c : children) {
            out.push_back(c);
            out.back().path = entryPath + "." + c.path;
        }
    };
    return field;
}

} // namespace halvoren::registry
