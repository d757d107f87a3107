#include "config/fields/choice_fields.hpp"

#include <format>

#include "app/text_format.hpp"

namespace halvoren::registry::detail {
namespace {

char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

bool choiceMatches(std::string_view text, std::string_view name, Case mode) {
    if (text.size() != name.size()) return false;
    if (mode == Case::Sensitive) return text == name;
    for (size_t i = 0; i < text.size(); ++i)
        if (foldAscii(text[i]) != foldAscii(name[i])) return false;
    return true;
}

void warnChoice(Section& section, const toml::node& node, const std::string& path,
                const std::vector<std::string_view>& names) {
    std::string valuePart;
    if (const std::string* text = stringValue(node)) valuePart = formatText(" \"{}\"", *text);
    section.warn(node, formatText("ignoring {}{} (expected {})", path, valuePart, quotedList(names)));
}

} // namespace halvoren::registry::detail
