// What the window rules say about a window's shortcut inhibitors.

#include <algorithm>

#include "config/config_store.hpp"
#include "config/rule_resolution.hpp"
#include "server/server.hpp"
#include "view/view.hpp"

namespace halvoren {

// Copies the window's present state into a rule state and resolves the window rules afresh on each
// call, so the answer follows focus, floating or pinning; with no rule deciding, inhibitors are
// allowed.
bool View::allowsShortcutsInhibit() const {
    WindowRuleState state;
    state.isFocused = borderFocused;
    state.isFloating = !tiled;
    state.isMaximizedToEdges = maximizedToEdges;
    state.isPinned = pinned;
    state.isScratchpad = inScratchpad;
    // A null id or title becomes nullopt, since a string_view must not be built from null.
    auto text = [](const char* value) { return value ? std::optional<std::string_view>(value) : std::nullopt; };
    const ResolvedWindowRule rule = resolveWindowRules(
        config(), text(appId()), text(title()), xdgTag ? std::optional<std::string_view>(*xdgTag) : std::nullopt,
        ContentType(contentType), state, static_cast<uint64_t>(std::max<int64_t>(server.uptimeMs(), 0)));
    return rule.allowShortcutsInhibit.value_or(true);
}

} // namespace halvoren
