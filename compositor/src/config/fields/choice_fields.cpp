// Fields that take one word of a table of names, and their warnings.

#include "config/fields/choice_fields.hpp"

#include <format>

#include "app/text_format.hpp"

namespace halvoren::registry::detail {
namespace {

// Matches a string node against a table of names, stores the value of the first match and turns
// stored values back into names for the schema. wideChoiceField does this for integral and
// enumerated members alike, with values widened to 64 bits and the member reached through the
// accessors in WideMember. Text that fits no name, or a node that is not a string, ends in
// warnChoice and leaves the member unchanged.
char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

bool choiceMatches(std::string_view text, std::string_view name, Case mode) {
    // Equal lengths let the loop below index both views with one counter.
    if (text.size() != name.size()) return false;
    if (mode == Case::Sensitive) return text == name;
    for (size_t i = 0; i < text.size(); ++i)
        if (foldAscii(text[i]) != foldAscii(name[i])) return false;
    return true;
}

void warnChoice(Section& section, const toml::node& node, const std::string& path,
                const std::vector<std::string_view>& names) {
    std::string valuePart;
    // Only a string is quoted back; for another node type the message holds just the path and the
    // expected names.
    if (const std::string* text = stringValue(node)) valuePart = formatText(" \"{}\"", *text);
    section.warn(node, formatText("ignoring {}{} (expected {})", path, valuePart, quotedList(names)));
}

ErasedField wideChoiceField(std::string_view key, std::ptrdiff_t offset, std::vector<WideChoice> table, Case mode,
                            WideMember member) {
    // Aliases are accepted when reading but left out of warnings and the schema. The views are
    // captured by the field, so the characters behind the key and the names must outlive it.
    std::vector<std::string_view> names;
    for (const auto& entry : table)
        if (!entry.alias) names.push_back(entry.name);
    ErasedField field;
    field.read = [key, offset, table, mode, member, names](Section& section, void* record, ReadContext&) {
        const toml::node* node = section.claim(key);
        if (!node) return true;
        if (const std::string* text = stringValue(*node))
            for (const auto& entry : table)
                if (choiceMatches(*text, entry.name, mode)) {
                    member.set(record, offset, entry.value);
                    return true;
                }
        warnChoice(section, *node, section.qualified(key), names);
        return true;
    };
    KeyDescription entry;
    entry.type = "enum";
    entry.values = names;
    field.describe = leaf(std::move(entry), [offset, table, member](const void* record) {
        std::optional<int64_t> value = member.get(record, offset);
        // An unset optional, or a value that only an alias carries, is described as null.
        if (value)
            for (const auto& choice : table)
                if (!choice.alias && choice.value == *value) return Json(std::string(choice.name));
        return Json();
    });
    return field;
}

} // namespace halvoren::registry::detail
