// The keys of [overview], and the reader of its card shortcut characters.

#include <format>

#include <toml++/toml.hpp>

#include "config/config.hpp"
#include "config/diagnostics.hpp"
#include "config/fields/checked_fields.hpp"
#include "config/fields/general_tables.hpp"
#include "config/fields/leaf_fields.hpp"
#include "config/fields/table_fields.hpp"

namespace halvoren {
namespace {

using Overview = Config::Overview;

// The characters of the card labels: at least two printable ASCII
// characters, none repeated when letter case is ignored. All or nothing.
void readShortcutKeys(const toml::node& node, const std::string& path, Overview& record, registry::ReadContext&) {
    const std::string* text = stringValue(node);
    if (!text) {
        warnAt(node.source(), "ignoring {} (expected string)", path);
        return;
    }
    // The size counts bytes, so one two-byte UTF-8 character passes this test and is refused by
    // the range check in the loop.
    if (text->size() < 2) {
        warnAt(node.source(), "ignoring {} (expected at least 2 characters)", path);
        return;
    }
    std::string seen;
    for (char c : *text) {
        // Plain char may be signed. The unsigned copy makes bytes from 0x80 up compare as larger
        // than 0x7e, and lets the message print them as two hex digits.
        auto byte = static_cast<unsigned char>(c);
        // The range leaves out the space (0x20) and DEL (0x7f), as well as control characters and
        // everything beyond ASCII.
        if (byte < 0x21 || byte > 0x7e) {
            emitDiag(ConfigDiagnostic::Warning, &node.source(),
                     formatText("ignoring {} (invalid character 0x{:02X})", path, static_cast<unsigned>(byte)));
            return;
        }
        // Folding is plain ASCII arithmetic and needs no locale: 'A' (65) becomes 'a' (97). The
        // string "abA" is therefore refused at its third character.
        char folded = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        if (seen.find(folded) != std::string::npos) {
            emitDiag(ConfigDiagnostic::Warning, &node.source(),
                     formatText("ignoring {} (duplicate key \"{}\" ignoring ASCII case)", path, c));
            return;
        }
        seen.push_back(folded);
    }
    // Reached only when every character has passed, so a refused string leaves the earlier keys in
    // place. The text is stored as written, with its letter case kept.
    record.shortcut_keys = *text;
}

// The list is built on the first call and the same object is returned from then on. The shortcut
// characters need a custom entry, with their own reader and a function that gives the record's
// value as JSON, because a plain string field would not check them.
const registry::Fields<Overview>& overviewFields() {
    static const registry::Fields<Overview> fields = [] {
        registry::KeyDescription keys;
        keys.type = "string";
        return registry::Fields<Overview>{
            registry::real("zoom", 0.1, 0.75, &Overview::zoom),
            registry::real("scroll_factor_horizontal", 0.1, 10.0, &Overview::scroll_factor_horizontal),
            registry::real("scroll_factor_vertical", 0.1, 10.0, &Overview::scroll_factor_vertical),
            registry::boolean("background_blur", &Overview::background_blur),
            registry::boolean("workspace_wallpaper", &Overview::workspace_wallpaper),
            registry::boolean("shortcuts", &Overview::shortcuts),
            registry::custom<Overview>("shortcut_keys", keys, readShortcutKeys,
                                       [](const Overview& record) { return registry::Json(record.shortcut_keys); }),
        };
    }();
    return fields;
}

} // namespace

registry::Field<Config> overviewTable() { return registry::table("overview", &Config::overview, overviewFields()); }

} // namespace halvoren
