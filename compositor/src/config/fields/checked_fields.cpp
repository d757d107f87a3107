// Fields read by hand-written readers, keyless passes over a table and the strict wrapper.

#include "config/fields/checked_fields.hpp"

namespace halvoren::registry::detail {

// Wraps hand-written readers, keyless passes and a strictness check into the read and describe
// functions that a key list runs. A checked field claims its key and leaves the verdict to its
// reader, whereas a step claims nothing and always succeeds. strictReader goes around an existing
// reader and judges it by the diagnostics it adds.
ErasedField checkedField(std::string_view key, KeyDescription description, ErasedNodeReader reader,
                         ErasedDefault defaultValue, std::vector<KeyDescription> children) {
    ErasedField field;
    field.read = [key, reader = std::move(reader)](Section& section, void* record, ReadContext& context) {
        const toml::node* node = section.claim(key);
        // An absent key is a success and leaves the record untouched.
        if (!node) return true;
        return reader(*node, section.qualified(key), record, context);
    };
    field.describe = [description = std::move(description), defaultValue = std::move(defaultValue),
                      children = std::move(children)](const void* record, const std::string& path,
                                                      std::vector<KeyDescription>& out) {
        KeyDescription own = description;
        if (defaultValue) own.defaultValue = defaultValue(record);
        own.path = path;
        out.push_back(std::move(own));
        for (const auto& c : children) {
            out.push_back(c);
            // Child paths are relative: "c" under "a.b" becomes "a.b.c".
            out.back().path = path + "." + c.path;
        }
    };
    return field;
}

ErasedField stepField(ErasedPass pass) {
    ErasedField field;
    field.read = [pass = std::move(pass)](Section& section, void* record, ReadContext& context) {
        pass(section, record, context);
        return true;
    };
    // An explicit no-op, so a step can be described like other fields and adds no entry.
    field.describe = [](const void*, const std::string&, std::vector<KeyDescription>&) {};
    return field;
}

ErasedReader strictReader(ErasedReader inner) {
    return [inner = std::move(inner)](Section& section, void* record, ReadContext& context) {
        size_t before = section.diagnostics().size();
        if (!inner(section, record, context)) return false;
        // A mere warning fails the field too: with 2 diagnostics before and 3 after, the result is
        // false although the inner reader returned true. Whatever it stored in the record stays
        // there.
        return section.diagnostics().size() == before;
    };
}

} // namespace halvoren::registry::detail
