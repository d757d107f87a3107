// [drm]: the DRM devices the compositor leaves alone, by device path and by
// PCI address. Every malformed entry is an error, so a policy is applied
// whole or not at all; only a repeated entry is a mere warning.

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include <toml++/toml.hpp>

#include "config/config.hpp"
#include "config/diagnostics.hpp"
#include "config/fields/output_tables.hpp"
#include "config/section.hpp"

namespace halvoren {
namespace {

using EntryReader = std::optional<std::string> (*)(const toml::node&, const std::string&);

// Reads the drm table by hand into two lists of strings, one of device paths and one of PCI
// addresses. readDrm walks the table and looks each key up in kDrmKeys, which names the target
// list and the function that checks a single entry. readDrmSelectorList runs that function over
// the array, and drops entries that fail or repeat. drmTable registers the reader together with
// the descriptions of both keys.
std::optional<std::string> readDrmPath(const toml::node& element, const std::string& path) {
    const std::string* text = stringValue(element);
    if (!text) {
        errorAt(element.source(), "{} must be a string", path);
        return std::nullopt;
    }
    if (text->empty()) {
        errorAt(element.source(), "{} cannot be empty", path);
        return std::nullopt;
    }
    // A std::string can hold a NUL, but a path passed on as a C string would end there and name
    // something else.
    if (text->find('\0') != std::string::npos) {
        errorAt(element.source(), "{} cannot contain NUL", path);
        return std::nullopt;
    }
    // front() needs a non-empty string, so this test has to follow the one for empty text.
    if (text->front() != '/') {
        errorAt(element.source(), "{} must be an absolute path (got \"{}\")", path, *text);
        return std::nullopt;
    }
    return *text;
}

// domain:bus:slot.function, as in 0000:01:00.0.
bool isPciAddress(const std::string& text) {
    // The length is tested first because everything after it uses fixed positions. In 0000:01:00.0
    // the colons sit at 4 and 7 and the dot at 10.
    if (text.size() != 12 || text[4] != ':' || text[7] != ':' || text[10] != '.') return false;
    auto hex = [&](size_t i) {
        char c = text[i];
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    // Positions 8 and 11 are left out because they have narrower ranges, tested below.
    for (size_t i : {0, 1, 2, 3, 5, 6, 9})
        if (!hex(i)) return false;
    // A slot has five bits and a function three, so 0000:01:1f.7 passes while 0000:01:20.0 and
    // 0000:01:00.8 do not.
    return (text[8] == '0' || text[8] == '1') && text[11] >= '0' && text[11] <= '7';
}

std::optional<std::string> readDrmPciAddress(const toml::node& element, const std::string& path) {
    const std::string* text = stringValue(element);
    if (!text) {
        errorAt(element.source(), "{} entries must be strings", path);
        return std::nullopt;
    }
    if (!isPciAddress(*text)) {
        errorAt(element.source(),
                "invalid {} entry \"{}\" (expected domain:bus:slot.function, for example 0000:01:00.0)", path, *text);
        return std::nullopt;
    }
    // One spelling per address lets the duplicate test work on plain text: 0000:0A:00.0 and
    // 0000:0a:00.0 end up equal.
    return lowercase(*text);
}

void readDrmSelectorList(const toml::node& value, const std::string& path, std::vector<std::string>& out,
                         EntryReader readEntry) {
    const toml::array* array = value.as_array();
    if (!array) {
        errorAt(value.source(), "{} must be an array of strings", path);
        return;
    }
    for (const toml::node& element : *array) {
        std::optional<std::string> entry = readEntry(element, path);
        // The entry's reader has already reported the problem; going on lets one read report every
        // bad entry.
        if (!entry) continue;
        // The comparison uses the checked form against all that `out` holds, including entries
        // present before this call. Paths are compared letter by letter, so two spellings of one
        // device both stay.
        if (std::find(out.begin(), out.end(), *entry) != out.end()) {
            warnAt(element.source(), "ignoring duplicate {} entry \"{}\"", path, *entry);
            continue;
        }
        out.push_back(std::move(*entry));
    }
}

struct DrmKey {
    std::string_view key;
    std::vector<std::string> Config::Drm::* list;
    EntryReader read;
};

// A key added here also needs a description in drmTable, or it would be read without appearing in
// the schema.
const DrmKey kDrmKeys[] = {
    {"ignored_devices", &Config::Drm::ignored_devices, readDrmPath},
    {"ignored_pci_addresses", &Config::Drm::ignored_pci_addresses, readDrmPciAddress},
};

void readDrm(Section& root, Config& config, registry::ReadContext&) {
    const toml::node* node = root.claim("drm");
    // Without the table, config.drm keeps what it already holds.
    if (!node) return;
    const toml::table* table = node->as_table();
    if (!table) {
        errorAt(node->source(), "drm must be a table");
        return;
    }
    // Unknown keys are errors here, so the section itself reports none.
    Section drm(*table, root.qualified("drm"), root.diagnostics());
    drm.freeform();
    for (const auto& [key, value] : *table) {
        const auto* known =
            std::find_if(std::begin(kDrmKeys), std::end(kDrmKeys), [&](const DrmKey& k) { return k.key == key.str(); });
        if (known == std::end(kDrmKeys)) {
            errorAt(value.source(), "unknown key drm.{}", key.str());
            continue;
        }
        drm.claim(known->key);
        // The arrow binds tighter than the pointer-to-member operator, so this selects the member
        // of config.drm that known->list points to.
        readDrmSelectorList(value, drm.qualified(known->key), config.drm.*known->list, known->read);
    }
}

registry::KeyDescription described(std::string path, std::string_view type, std::string_view format = {}) {
    registry::KeyDescription d;
    d.path = std::move(path);
    d.type = type;
    d.format = format;
    return d;
}

} // namespace

// The child paths bring their own leading dot, unlike those given to checkedField, which inserts
// it.
registry::Field<Config> drmTable() {
    return registry::handRead<Config>("drm", described("", "table"),
                                      {described(".ignored_devices", "string_array", "path"),
                                       described(".ignored_pci_addresses", "string_array", "pci_address")},
                                      readDrm);
}

} // namespace halvoren
