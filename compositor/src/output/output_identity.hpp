#pragma once
// Recognising a display: its connector name and its make-model-serial
// descriptor, the matching of configured names, virtual-output names, and the
// session's memory of outputs switched on or off through output management.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvoren {

// Borrowed views of one output's strings, built for one lookup.
struct OutputIdentity {
    std::string_view name; // connector name, or the name of a virtual output
    std::string_view make;
    std::string_view model;
    std::string_view serial;

    bool hasMakeModelOrSerial() const { return !make.empty() || !model.empty() || !serial.empty(); }
};

// Equal after folding ASCII capitals; other bytes compare as they are.
bool outputNamesEqual(std::string_view a, std::string_view b);
// Non-empty, only ASCII letters, digits, '-', '.' and '_'.
bool validVirtualOutputName(std::string_view name);
// "make model serial", each empty part written "Unknown".
std::string outputDescriptor(const OutputIdentity& identity);
// 1: `name` is the connector name; 2: it is the descriptor; 0: neither.
int outputNameMatch(const OutputIdentity& identity, std::string_view name);

class OutputEnableOverrides {
public:
    struct Entry {
        std::string connector;
        std::string descriptor; // empty for an output without make, model and serial
        bool enabled = false;
        bool ambiguous = false; // another entry has the same descriptor
    };

    void remember(const OutputIdentity& identity, bool enabled);
    // The remembered choice; follows a display that moved to another
    // connector (and then renames its entry).
    std::optional<bool> resolve(const OutputIdentity& identity);
    // Every remembered choice, so that the configuration decides again.
    void forget() { entries_.clear(); }

    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

} // namespace halvoren
