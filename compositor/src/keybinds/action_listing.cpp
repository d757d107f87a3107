// The action listing of "msg --help", under the cheatsheet's group titles.

#include "keybinds/action_listing.hpp"

#include <algorithm>
#include <format>
#include <vector>

#include "app/text_format.hpp"
#include "keybinds/action_catalogue.hpp"
#include "keybinds/cheatsheet_groups.hpp"

namespace halvoren {
namespace {

// Builds the help text in one pass per cheatsheet group: it gathers the rows of the actions in
// that group, measures the widest label, then prints the rows with their descriptions aligned.
// Rows are held back until the group is complete because the padding depends on all of them.
struct ListingRow {
    std::string label;
    std::string_view description;
};

} // namespace

std::string actionListingText() {
    std::string text = "Usage: brivelwc msg <action> [args...]\n"
                       "\n"
                       "Send an action to the running compositor.\n"
                       "Arguments follow the action as separate words; `spawn` runs the remaining words as one "
                       "shell command.\n"
                       "Available actions, grouped as the cheatsheet groups them:\n";
    for (Group group : fixedGroupOrder()) {
        std::vector<ListingRow> rows;
        size_t width = 0;
        for (const auto& spec : actionSpecs()) {
            if (groupForAction(spec.id) != group) continue;
            std::string label(spec.name);
            if (!spec.usage.empty()) label += formatText(" {}", spec.usage);
            // Measured before the label is moved into its row. Labels of 6 and 14 bytes give a
            // width of 14, so the shorter one is padded by 8.
            width = std::max(width, label.size());
            rows.push_back({std::move(label), spec.description});
        }
        // A group without actions prints no title.
        if (rows.empty()) continue;
        text += formatText("\n{}\n", groupTitle(group));
        for (const auto& row : rows) text += formatText("  {:<{}}  {}\n", row.label, width, row.description);
    }
    return text;
}

} // namespace halvoren
