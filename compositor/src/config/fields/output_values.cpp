// Readers of the output rule keys with compound values: workspaces, mode, position and colour depth.

#include "config/fields/output_values.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include <toml++/toml.hpp>

#include "config/config.hpp"
#include "config/diagnostics.hpp"
#include "config/rule_records.hpp"
#include "config/section.hpp"

namespace halvoren {
namespace {

// Turns the compound values of one output rule into fields of OutputRule. Each reader tries the
// accepted shapes in turn, writes its field only after the whole value has passed, and otherwise
// leaves the rule as it was and reports at the value's source. Workspace faults are reported as
// errors, while mode, position and colour depth faults are warnings. The readers share no state,
// so they may run in any order.
constexpr int64_t kMaxPosition = 100000;

// The names of a workspace array, or nothing after reporting every fault.
std::optional<std::vector<std::string>> workspaceNames(const toml::array& array, const std::string& path) {
    bool ok = true;
    // An oversized array is still walked, so its bad entries are reported in the same pass. An
    // empty one has no entries to check and returns at once.
    if (array.empty() || array.size() > kMaxWorkspacesPerOutput) {
        errorAt(array.source(), "{} must contain 1 to {} names", path, kMaxWorkspacesPerOutput);
        if (array.empty()) return std::nullopt;
        ok = false;
    }
    std::vector<std::string> names;
    for (const toml::node& element : array) {
        // Only accepted names enter the list, and the comparison is exact: ["a", "b", "a"] is
        // reported at its third entry, while "a" and "A" count as two names.
        const std::string* name = stringValue(element);
        if (!name || name->empty()) {
            errorAt(element.source(), "{} entries must be non-empty strings", path);
            ok = false;
        } else if (std::find(names.begin(), names.end(), *name) != names.end()) {
            errorAt(element.source(), "{} contains duplicate name '{}'", path, *name);
            ok = false;
        } else {
            names.push_back(*name);
        }
    }
    if (!ok) return std::nullopt;
    return names;
}

} // namespace

void readOutputWorkspaces(const toml::node& value, const std::string& path, OutputRule& rule, registry::ReadContext&) {
    if (auto count = integerValue(value)) {
        // The lower bound is tested before the cast, so a negative count never reaches the
        // unsigned comparison. Zero is refused as well.
        if (*count >= 1 && static_cast<uint64_t>(*count) <= kMaxWorkspacesPerOutput)
            rule.workspaces = static_cast<uint64_t>(*count);
        else
            errorAt(value.source(), "{} must be an integer from 1 to {}", path, kMaxWorkspacesPerOutput);
        return;
    }
    if (const toml::array* array = value.as_array()) {
        if (auto names = workspaceNames(*array, path)) rule.workspaces = std::move(*names);
        return;
    }
    // The word "dynamic" writes nothing, so rule.workspaces keeps the value it already had.
    if (const std::string* text = stringValue(value); text && *text == "dynamic") return;
    errorAt(value.source(), "{} must be a count, a name array, or \"dynamic\"", path);
}

void readOutputMode(const toml::node& value, const std::string& path, OutputRule& rule, registry::ReadContext&) {
    OutputMode mode;
    const std::string* text = stringValue(value);
    // Parsing goes into a local, so a failed parse cannot leave a half-filled mode in the rule.
    if (text && parseOutputMode(*text, mode)) {
        rule.mode = mode;
        return;
    }
    warnAt(value.source(), "ignoring {} (expected \"WIDTHxHEIGHT\" or \"WIDTHxHEIGHT@HZ\")", path);
}

void readOutputPosition(const toml::node& value, const std::string& path, OutputRule& rule, registry::ReadContext&) {
    const toml::array* array = value.as_array();
    if (array && array->size() == 2) {
        auto x = integerValue(*array->get(0));
        auto y = integerValue(*array->get(1));
        if (x && y) {
            // The clamp works on 64 bits before the value is narrowed: 5000000000 becomes 100000
            // instead of wrapping. It is silent, unlike a wrong shape, which warns.
            auto clamp = [](int64_t v) { return static_cast<int32_t>(std::clamp(v, -kMaxPosition, kMaxPosition)); };
            rule.position = {clamp(*x), clamp(*y)};
            return;
        }
    }
    warnAt(value.source(), "ignoring {} (expected [x, y] integers)", path);
}

void readOutputBitDepth(const toml::node& value, const std::string& path, OutputRule& rule, registry::ReadContext&) {
    // Booleans are turned away before the integer reader sees them, so true can never count as a
    // number here.
    auto depth = value.is_boolean() ? std::nullopt : integerValue(value);
    if (depth && (*depth == 8 || *depth == 10)) {
        rule.bit_depth = static_cast<int32_t>(*depth);
        return;
    }
    warnAt(value.source(), "ignoring {} (expected 8 or 10)", path);
}

} // namespace halvoren
