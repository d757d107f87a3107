// Fields whose value is a sub-table read with a child record's fields, and free-form tables of named entries.

#include "config/fields/table_fields.hpp"

namespace halvoren::registry::detail {

// Builds the type-erased fields behind registry::table and registry::map, whose own lambdas cast
// the void* records back to their types. Reading a field looks its key up in the parent section,
// opens a child Section that shares the parent's diagnostics and passes it to the child reader.
// Describing one adds a row for the table itself and then the rows below it. memberAccess supplies
// the step from a parent record to a child stored inside it at a fixed byte offset.
ErasedAccess memberAccess(std::ptrdiff_t offset) {
    return [offset](void* record) -> void* { return static_cast<std::byte*>(record) + offset; };
}

ErasedField tableField(std::string_view key, ErasedAccess access, ErasedReader readChild, ErasedDescriber describeChild,
                       ErasedAccept accept) {
    ErasedField field;
    field.read = [key, access, readChild = std::move(readChild),
                  accept = std::move(accept)](Section& parent, void* record, ReadContext& context) {
        bool ok = true;
        if (const toml::table* sub = parent.nestedTable(key)) {
            Section child(*sub, parent.qualified(key), parent.diagnostics());
            ok = readChild(child, access(record), context);
        }
        // Stands outside the table branch, so accept also sees a node for which nestedTable gave
        // no table. Calling accept on the left of && makes it run even when a child field has
        // already failed.
        if (accept)
            if (const toml::node* node = parent.peek(key)) ok = accept(*node, access(record), context) && ok;
        return ok;
    };
    field.describe = [access = std::move(access), describeChild = std::move(describeChild)](
                         const void* record, const std::string& path, std::vector<KeyDescription>& out) {
        KeyDescription own;
        own.path = path;
        own.type = "table";
        out.push_back(std::move(own));
        describeChild(access(const_cast<void*>(record)), path, out);
    };
    return field;
}

ErasedField mapField(std::string_view key, KeyDescription entry, ErasedPass reader,
                     std::vector<KeyDescription> children, std::string_view typeWord) {
    ErasedField field;
    field.read = [key, reader = std::move(reader)](Section& parent, void* record, ReadContext& context) {
        if (const toml::table* sub = parent.nestedTable(key)) {
            Section child(*sub, parent.qualified(key), parent.diagnostics());
            child.freeform();
            reader(child, record, context);
        }
        // The reader returns nothing, so a bad entry in a free-form table does not fail the parent
        // record.
        return true;
    };
    field.describe = [entry = std::move(entry), children = std::move(children),
                      typeWord](const void*, const std::string& path, std::vector<KeyDescription>& out) {
        KeyDescription own;
        own.path = path;
        own.type = typeWord;
        out.push_back(std::move(own));
        std::string entryPath = path + ".<name>";
        out.push_back(entry);
        out.back().path = entryPath;
        for (const auto& c : children) {
            out.push_back(c);
            // Child paths come without a leading dot, as it is added here: key path "a" and child
            // "b" give "a.<name>.b".
            out.back().path = entryPath + "." + c.path;
        }
    };
    return field;
}

} // namespace halvoren::registry::detail
