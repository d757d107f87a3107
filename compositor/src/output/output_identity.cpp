// Recognising a display by connector or descriptor, virtual output names, and remembered enable states.

#include "output/output_identity.hpp"

#include <algorithm>

namespace halvoren {
namespace {

constexpr std::string_view kUnknown = "Unknown";

// Written out by hand so that it does not depend on the locale; bytes above ASCII, such as those
// of UTF-8 letters, pass through unchanged.
char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string_view partOrUnknown(std::string_view part) { return part.empty() ? kUnknown : part; }

bool validVirtualNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

} // namespace

bool outputNamesEqual(std::string_view a, std::string_view b) {
    // The size test has to come first: std::equal gets no end for `b` and would read past a
    // shorter one.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return foldAscii(x) == foldAscii(y); });
}

bool validVirtualOutputName(std::string_view name) {
    // all_of is true for an empty range, so emptiness is tested separately.
    return !name.empty() && std::all_of(name.begin(), name.end(), validVirtualNameByte);
}

std::string outputDescriptor(const OutputIdentity& identity) {
    std::string descriptor(partOrUnknown(identity.make));
    descriptor += ' ';
    descriptor += partOrUnknown(identity.model);
    descriptor += ' ';
    descriptor += partOrUnknown(identity.serial);
    return descriptor;
}

int outputNameMatch(const OutputIdentity& identity, std::string_view name) {
    // An output without a connector name must not match an empty configured name.
    if (!identity.name.empty() && outputNamesEqual(identity.name, name)) return 1;
    // Without this test, a display that reports nothing would match the text "Unknown Unknown
    // Unknown".
    if (!identity.hasMakeModelOrSerial()) return 0;
    // Parts may hold blanks themselves, so they are compared by position.
    std::string_view parts[] = {partOrUnknown(identity.make), partOrUnknown(identity.model),
                                partOrUnknown(identity.serial)};
    // The 2 counts the separating blanks. Make "Acme", model "X1" and no serial need 4 + 2 + 7 + 2
    // = 15 bytes, as in "Acme X1 Unknown". The exact total also keeps each substr and name[at]
    // below in range.
    if (name.size() != parts[0].size() + parts[1].size() + parts[2].size() + 2) return 0;
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        if (!outputNamesEqual(name.substr(at, parts[i].size()), parts[i])) return 0;
        at += parts[i].size();
        if (i < 2) {
            if (name[at] != ' ') return 0;
            ++at;
        }
    }
    return 2;
}

void OutputEnableOverrides::remember(const OutputIdentity& identity, bool enabled) {
    std::string descriptor = identity.hasMakeModelOrSerial() ? outputDescriptor(identity) : std::string();
    for (auto& entry : entries_) {
        // Connector and descriptor must both match, so another display on the same connector gets
        // an entry of its own.
        if (outputNamesEqual(entry.connector, identity.name) && outputNamesEqual(entry.descriptor, descriptor)) {
            entry.enabled = enabled;
            return;
        }
    }
    entries_.push_back({std::string(identity.name), descriptor, enabled, false});
    // Outputs without a descriptor all share the empty one, which says nothing about identical
    // displays.
    if (descriptor.empty()) return;
    auto sameDescriptor = [&](const Entry& e) { return outputNamesEqual(e.descriptor, descriptor); };
    if (std::count_if(entries_.begin(), entries_.end(), sameDescriptor) < 2) return;
    // The entries added earlier are marked too, not just the new one. The mark stays until
    // forget() empties the list.
    for (auto& entry : entries_)
        if (sameDescriptor(entry)) entry.ambiguous = true;
}

std::optional<bool> OutputEnableOverrides::resolve(const OutputIdentity& identity) {
    if (!identity.hasMakeModelOrSerial()) {
        for (const auto& entry : entries_)
            if (entry.descriptor.empty() && outputNamesEqual(entry.connector, identity.name)) return entry.enabled;
        return std::nullopt;
    }
    std::string descriptor = outputDescriptor(identity);
    Entry* moved = nullptr;
    int others = 0;
    for (auto& entry : entries_) {
        if (!outputNamesEqual(entry.descriptor, descriptor)) continue;
        // An exact match wins at once, even for an ambiguous entry, because the connector tells
        // identical displays apart.
        if (outputNamesEqual(entry.connector, identity.name)) return entry.enabled;
        ++others;
        moved = &entry;
    }
    // With exactly one entry on another connector, the display is taken to have moved. The count
    // is tested first because `moved` is null when it is 0.
    if (others != 1 || moved->ambiguous) return std::nullopt;
    // With the entry renamed, the next resolve() matches exactly and remember() updates this entry
    // instead of adding a second.
    moved->connector = std::string(identity.name);
    return moved->enabled;
}

} // namespace halvoren
