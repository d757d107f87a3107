// [[workspace]]: rules that pick one workspace of an output by name or by
// index, checked against each other, against the workspace inventories of
// the output rules and against the number of named workspaces an output can
// hold. Every problem the reader finds itself is an error.

#include <algorithm>
#include <cstdint>
#include <format>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.hpp>

#include "config/config.hpp"
#include "config/diagnostics.hpp"
#include "config/fields/checked_fields.hpp"
#include "config/fields/layout_tables.hpp"
#include "config/fields/table_fields.hpp"
#include "config/workspace_targets.hpp"
#include "output/output_identity.hpp"
#include "output/output_rule.hpp"

namespace halvoren {
namespace {

using registry::KeyDescription;

// Reads the workspace rules in two stages. Each table first becomes an entry in a pending list,
// together with its source region and array position for later messages; then the list is checked
// for duplicates, for targets that do not exist and for too many names. These checks compare
// entries with each other, so rules move into Config::workspace only after them. They also use the
// output rules and workspaces.empty_above, which therefore have to be in the config before this
// table is read.
struct WorkspaceRuleEntry {
    WorkspaceConfig rule;
    toml::source_region region;
    int32_t position = 0;
    bool valid = false; // exactly one selector
};

std::string entryPath(int32_t position) { return formatText("workspace[{}]", position); }

// A refused value leaves the member as it was, which is empty in a fresh rule. So name = ""
// without an index is reported twice: here, and again in readWorkspaces because the entry has
// neither selector.
registry::Field<WorkspaceConfig> workspaceSelector(std::string_view key, std::string WorkspaceConfig::* member) {
    KeyDescription description;
    description.type = "string";
    return registry::custom<WorkspaceConfig>(
        key, std::move(description),
        [member](const toml::node& node, const std::string& path, WorkspaceConfig& rule, registry::ReadContext&) {
            const std::string* text = stringValue(node);
            if (!text)
                errorAt(node.source(), "{} must be a string", path);
            else if (text->empty())
                errorAt(node.source(), "{} must not be empty", path);
            else
                rule.*member = *text;
        });
}

void readWorkspaceIndex(const toml::node& node, const std::string& path, WorkspaceConfig& rule,
                        registry::ReadContext&) {
    std::optional<int64_t> index = integerValue(node);
    // The range is tested on the 64-bit value before it is narrowed; otherwise 4294967297 would
    // wrap to 1 and pass as an index.
    if (index && *index >= 1 && *index <= kMaxWorkspacesPerOutput)
        rule.index = static_cast<int32_t>(*index);
    else
        errorAt(node.source(), "{} must be an integer from 1 to {}", path, kMaxWorkspacesPerOutput);
}

// Index 2 and the name "2" do not count as the same selector, even on one output. Names must match
// exactly, while outputs are compared by outputNamesEqual.
bool sameSelector(const WorkspaceConfig& a, const WorkspaceConfig& b) {
    if (!outputNamesEqual(a.output, b.output) || a.index.has_value() != b.index.has_value()) return false;
    return a.index ? *a.index == *b.index : a.name == b.name;
}

// Looks back only and stops at the first match, so of three equal rules the second and the third
// get one error each, and both point to the first.
void checkDuplicate(const std::vector<WorkspaceRuleEntry>& pending, size_t at) {
    const WorkspaceRuleEntry& entry = pending[at];
    for (size_t earlier = 0; earlier < at; ++earlier) {
        if (!sameSelector(pending[earlier].rule, entry.rule)) continue;
        errorAt(entry.region, "{} duplicates workspace rule {}", entryPath(entry.position), pending[earlier].position);
        return;
    }
}

// Expects a valid entry: with exactly one selector set, the presence of index is enough to choose
// which one the message shows.
void checkTarget(const Config& config, const WorkspaceRuleEntry& entry) {
    const WorkspaceConfig& rule = entry.rule;
    if (workspaceRuleTargetExists(config, rule)) return;
    std::string selector = rule.index ? formatText("index {}", *rule.index) : formatText("name '{}'", rule.name);
    if (rule.output.empty())
        errorAt(entry.region, "{}: {} does not match any workspace inventory", entryPath(entry.position), selector);
    else
        errorAt(entry.region, "{}: {} does not exist on output '{}'", entryPath(entry.position), selector, rule.output);
}

// An output without a rule counts as dynamic, and so does one whose rule leaves workspaces unset.
// The limit on names is checked per output just for these.
bool isDynamicOutput(const Config& config, std::string_view output) {
    const OutputRule* rule = findOutputRuleNamed(config.output, output);
    return !rule || !rule->workspaces;
}

struct NamedLimit {
    uint64_t limit = 0;
    // Completes the error message after the word "because". It is a view, so the text has to
    // outlive the check; the string literals used here do.
    std::string_view reason;
};

// Counts the distinct names of the valid name rules that reach the scope
// (no output, or also `output` when one is given); true when it reported
// the rule that went past the limit.
bool checkNamedWorkspaceLimit(const std::vector<WorkspaceRuleEntry>& pending, const NamedLimit& limit,
                              std::optional<std::string_view> output) {
    std::vector<std::string_view> names;
    for (const WorkspaceRuleEntry& entry : pending) {
        const WorkspaceConfig& rule = entry.rule;
        if (!entry.valid || rule.index) continue;
        if (!rule.output.empty() && !(output && outputNamesEqual(rule.output, *output))) continue;
        // A name given both without an output and for this output needs one workspace, so it is
        // counted once.
        if (std::find(names.begin(), names.end(), rule.name) != names.end()) continue;
        names.push_back(rule.name);
        // With a limit of 3, the fourth distinct name is reported and the function returns, so a
        // fifth gets no error of its own.
        if (names.size() <= limit.limit) continue;
        std::string scope =
            output ? formatText("dynamic output '{}'", *output) : std::string("unscoped dynamic outputs");
        errorAt(entry.region, "{} exceeds the limit of {} named workspaces for {} because {}",
                entryPath(entry.position), limit.limit, scope, limit.reason);
        return true;
    }
    return false;
}

void checkNamedWorkspaceLimits(const Config& config, const std::vector<WorkspaceRuleEntry>& pending) {
    bool twoHeldBack = config.workspaces.empty_above;
    // Were the maximum 10, the limit would be 9 names, or 8 with empty_above set. The number and
    // the reason are chosen by the same flag so that the message fits the limit.
    NamedLimit limit{static_cast<uint64_t>(kMaxWorkspacesPerOutput) - (twoHeldBack ? 2 : 1),
                     twoHeldBack ? "two workspace slots are reserved for empty sentinels"
                                 : "one workspace slot is reserved for the empty sentinel"};
    // Names without an output count on each dynamic output as well. If they alone exceed the
    // limit, the loop below would repeat the same problem for one output after another.
    if (checkNamedWorkspaceLimit(pending, limit, std::nullopt)) return;
    std::vector<std::string_view> handled;
    for (const WorkspaceRuleEntry& entry : pending) {
        const WorkspaceConfig& rule = entry.rule;
        if (rule.name.empty() || rule.output.empty()) continue;
        // Checks an output once, at its first named rule, and treats spellings that
        // outputNamesEqual takes as equal as one output.
        if (std::any_of(handled.begin(), handled.end(),
                        [&](std::string_view o) { return outputNamesEqual(o, rule.output); }))
            continue;
        // Keeps a view into pending, which must not change while this loop runs.
        handled.push_back(rule.output);
        if (isDynamicOutput(config, rule.output)) checkNamedWorkspaceLimit(pending, limit, rule.output);
    }
}

void readWorkspaces(Section& root, Config& config, registry::ReadContext& context) {
    const toml::node* node = root.claim("workspace");
    if (!node) return;
    const toml::array* array = node->as_array();
    if (!array) {
        errorAt(node->source(), "workspace must be a [[workspace]] array of tables");
        return;
    }
    std::vector<WorkspaceRuleEntry> pending;
    int32_t position = 0;
    for (const toml::node& element : *array) {
        // The position advances before the type test, so an element that is no table still uses up
        // a number: after a bad element 0, the next entry is workspace[1].
        int32_t at = position++;
        const toml::table* table = element.as_table();
        if (!table) {
            errorAt(element.source(), "workspace[{}] must be a table", at);
            continue;
        }
        WorkspaceRuleEntry entry;
        entry.region = table->source();
        entry.position = at;
        {
            Section section(*table, entryPath(at), root.diagnostics());
            // The results of read are not used. A field that fails does not drop the entry; the
            // selector test below decides whether it takes part in the checks.
            for (const auto& field : workspaceFields()) field.read(section, entry.rule, context);
        }
        // Index 2 together with the name "web" is invalid, and so is an entry with neither.
        entry.valid = entry.rule.index ? entry.rule.name.empty() : !entry.rule.name.empty();
        if (!entry.valid) errorAt(entry.region, "{} must set exactly one of name or index", entryPath(at));
        pending.push_back(std::move(entry));
    }
    for (size_t i = 0; i < pending.size(); ++i) {
        if (!pending[i].valid) continue;
        checkDuplicate(pending, i);
        checkTarget(config, pending[i]);
    }
    checkNamedWorkspaceLimits(config, pending);
    // Has to come last, since it moves the rules out of pending, which all the checks read.
    // Entries that were reported are moved as well.
    for (auto& entry : pending) config.workspace.push_back(std::move(entry.rule));
}

} // namespace

const registry::Fields<WorkspaceConfig>& workspaceFields() {
    static const registry::Fields<WorkspaceConfig> fields{
        workspaceSelector("name", &WorkspaceConfig::name),
        workspaceSelector("output", &WorkspaceConfig::output),
        registry::custom<WorkspaceConfig>(
            "index", KeyDescription{.type = "int", .min = 1, .max = kMaxWorkspacesPerOutput}, readWorkspaceIndex),
        registry::table("layout", &WorkspaceConfig::layout, layoutFields<WorkspaceLayoutOverrides>()),
    };
    return fields;
}

registry::Field<Config> workspaceRulesTable() {
    KeyDescription array;
    array.type = "array_of_tables";
    std::vector<KeyDescription> entries;
    // Describes a default rule with the same field list the reader uses, so a key added to
    // workspaceFields appears in the schema without a change here.
    registry::describeFields(workspaceFields(), WorkspaceConfig{}, "[]", entries);
    return registry::handRead<Config>("workspace", std::move(array), std::move(entries), readWorkspaces);
}

} // namespace halvoren
