// Moving through the open overview without clicking: typed letters choose a
// card, Return closes onto the focused window, Escape closes, the arrows move
// the focus or step along the strip.

#include "overview/overview.hpp"

#include <algorithm>
#include <cmath>

#include <xkbcommon/xkbcommon.h>

#include "config/config_store.hpp"
#include "keybinds/keybind_action.hpp"
#include "output/output.hpp"
#include "overview/overview_host.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

// Decides what a key does in the open overview and reports whether it was used up.
// handleFallbackKey offers the key to handleShortcutKey first and only then looks at Return,
// Escape and the arrows. Letters typed so far are kept in lower case in shortcutInput_, which the
// steps share and clear when the key means something else. handleKeybindAction merely watches the
// focus actions to drop state they make stale, and returns false for each action.
char lowered(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Only the label is lowered here, so the prefix must be in lower case already. The label "AB"
// matches "a" unless exact is set.
bool labelStarts(const std::string& label, const std::string& prefix, bool exact) {
    if (label.size() < prefix.size() || (exact && label.size() != prefix.size())) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lowered(label[i]) != prefix[i]) return false;
    return true;
}

// The arrows: how each probes for a window before stepping along the strip.
struct ArrowKey {
    uint32_t keysym;
    bool vertical;
    int direction;
    KeybindAction action;
};
constexpr ArrowKey kArrowKeys[] = {
    {XKB_KEY_Left, false, -1, KeybindAction::WindowFocusLeft},
    {XKB_KEY_Right, false, 1, KeybindAction::WindowFocusRight},
    {XKB_KEY_Up, true, -1, KeybindAction::WindowFocusUp},
    {XKB_KEY_Down, true, 1, KeybindAction::WindowFocusDown},
};

// The focus actions that clear typed letters, or drop the close target.
bool isWindowFocusAction(KeybindAction action) {
    // These tests use the enum's numeric values, so renumbering KeybindAction changes which
    // actions match without any compile error.
    const auto id = static_cast<uint32_t>(action);
    return (id >= 8 && id <= 15) || id == 17 || id == 18;
}
bool isOutputFocusAction(KeybindAction action) {
    const auto id = static_cast<uint32_t>(action);
    return id >= 88 && id <= 91;
}

} // namespace

bool Overview::handleShortcutKey(uint32_t keysym) {
    const Config& cfg = config();
    if (!cfg.overview.shortcuts || dragCard_ || middlePressed_) return false;
    // Backspace and Escape edit the typed letters only while there are some. With none, Escape
    // falls through and handleFallbackKey closes the overview.
    if (!shortcutInput_.empty()) {
        if (keysym == XKB_KEY_BackSpace) {
            shortcutInput_.pop_back();
            refreshShortcutMatches();
            return true;
        }
        if (keysym == XKB_KEY_Escape) {
            clearShortcutInput();
            return true;
        }
    }
    char c = 0;
    // Keypad digits have keysyms of their own outside ASCII, so they are mapped to the plain
    // digits that labels contain.
    if (keysym >= XKB_KEY_KP_0 && keysym <= XKB_KEY_KP_9) {
        c = char('0' + (keysym - XKB_KEY_KP_0));
    } else {
        const uint32_t lower = xkb_keysym_to_lower(keysym);
        // Within 33 to 126 a keysym equals its ASCII code, which makes the cast to char exact;
        // space and control keys stay out.
        if (lower < 33 || lower > 126) return false;
        c = char(lower);
    }
    const std::string& alphabet = cfg.overview.shortcut_keys;
    if (alphabet.empty() || std::ranges::none_of(alphabet, [&](char a) { return lowered(a) == c; })) return false;

    std::string candidate = shortcutInput_ + c;
    // The first pass extends the typed letters, the second starts over with this letter alone.
    // With labels "as" and "f", typing "a" and then "f" finds nothing for "af", so the second pass
    // tries "f" and closes onto that card.
    for (int pass = 0; pass < 2; ++pass) {
        // Exact matches go first, so a label that begins a longer one wins as soon as it is typed.
        // A card whose window is unmapped is passed over here, but its label still counts as a
        // prefix below.
        for (const auto& state : outputs_)
            for (const auto& card : state->cards)
                if (card->view && card->view->mapped && labelStarts(card->label, candidate, true)) {
                    View* view = card->view;
                    closeToWorkspace(view->placementRoot()->workspace, view, true);
                    return true;
                }
        for (const auto& state : outputs_)
            for (const auto& card : state->cards)
                if (labelStarts(card->label, candidate, false)) {
                    shortcutInput_ = candidate;
                    refreshShortcutMatches();
                    return true;
                }
        // Without earlier letters the second pass would only repeat the same candidate.
        if (shortcutInput_.empty() || pass == 1) break;
        // A letter that continues no label may begin one of its own.
        shortcutInput_.clear();
        candidate = std::string(1, c);
    }
    // The letter belongs to the alphabet but fits no label, so it is still used up and the input
    // starts afresh.
    clearShortcutInput();
    return true;
}

bool Overview::handleFallbackKey(uint32_t keysym) {
    if (!open_ || closing_) return false;
    if (handleShortcutKey(keysym)) return true;
    if (keysym == XKB_KEY_Return || keysym == XKB_KEY_KP_Enter) {
        clearShortcutInput();
        Workspace* workspace = preferredWorkspace();
        closeToWorkspace(workspace, workspace ? workspace->focused : nullptr, false);
        return true;
    }
    if (keysym == XKB_KEY_Escape) {
        close();
        return true;
    }
    const auto arrow = std::ranges::find(kArrowKeys, keysym, &ArrowKey::keysym);
    if (arrow == std::end(kArrowKeys)) return false;
    Workspace* workspace = preferredWorkspace();
    if (!workspace) return true;
    // On a horizontal strip Right steps to the next workspace when no window lies that way, while
    // Down still runs its focus action; on a vertical strip it is the reverse.
    const bool horizontalStrip = workspace->group->workspaceAxis() == 1;
    // The probe only tells whether there is a window in that direction; the focus itself moves
    // through overviewRunAction.
    View* probe =
        arrow->vertical ? workspace->focusVertical(arrow->direction) : workspace->focusAdjacent(arrow->direction);
    // At the end of the strip's own direction the arrow moves to the neighbour.
    if (!probe && horizontalStrip != arrow->vertical) {
        clearShortcutInput();
        selectRelativeWorkspace(arrow->direction, &workspace->group->output);
        return true;
    }
    return host_.overviewRunAction(arrow->action);
}

bool Overview::handleKeybindAction(KeybindAction action) {
    if (isWindowFocusAction(action)) {
        // During the closing animation a focus action overrides the window the close was heading
        // for, so the stored target is dropped.
        if (closing_)
            closeTarget_ = nullptr;
        else if (open_ && !shortcutInput_.empty())
            clearShortcutInput();
    } else if (isOutputFocusAction(action) && closing_) {
        closeTarget_ = nullptr;
    }
    return false;
}

} // namespace halvoren
