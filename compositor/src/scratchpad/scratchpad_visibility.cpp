// Showing and hiding scratchpads: applying the visibility to the members and
// the backdrop, summoning onto an output, toggling and stepping through the
// members one at a time.

#include "scratchpad/scratchpad_manager.hpp"

#include <algorithm>

#include "config/config_store.hpp"
#include "output/output.hpp"
#include "scratchpad/scratchpad_host.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

// An empty scratchpad's command does not run again sooner than this.
constexpr std::chrono::seconds kSpawnPause{10};

// Where a member whose centre lies outside the area is put: centred in it.
int centredOffset(int room) { return room < 2 ? 0 : room / 2; }

// Halves towards negative infinity, where plain integer division rounds towards zero: 5 gives 2
// and -3 gives -2.
int floorHalf(int value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

// Moves a member only when its centre has left the area, so a window that merely hangs over an
// edge stays put. The right and bottom edges count as outside: in an area at x 0 that is 1000
// wide, a centre at 1000 is brought back and one at 999 is not. An empty window or area changes
// nothing, which covers a scratchpad without an output.
void recentre(View* view, const wlr_box& area) {
    const wlr_box geometry = view->geometryBox();
    const int w = geometry.width;
    const int h = geometry.height;
    if (w <= 0 || h <= 0 || area.width <= 0 || area.height <= 0) return;
    const int cx = view->layoutX() + floorHalf(w);
    const int cy = view->layoutY() + floorHalf(h);
    const bool inside = cx >= area.x && cx < area.x + area.width && cy >= area.y && cy < area.y + area.height;
    if (inside) return;
    view->cancelPositionAnimation();
    view->setPosition(area.x + centredOffset(area.width - w), area.y + centredOffset(area.height - h));
}

} // namespace

// Brings each member in line with the new flag. It is also called with true on a scratchpad that
// is already up, to apply a changed soloMember. An unknown name does nothing.
void ScratchpadManager::setVisible(std::string_view name, bool visible, Fade fadeChoice) {
    const bool animate = fadeChoice == Fade::Animated;
    Scratchpad* scratchpad = findScratchpad(name);
    if (!scratchpad) return;
    scratchpad->visible = visible;
    // Hiding forgets the single member being stepped through, so the next summon does not start
    // from an old choice.
    if (!visible) {
        scratchpad->soloMember = nullptr;
        scratchpad->active = false;
    }
    Output* output = scratchpad->output;
    const wlr_box area = output ? scratchpadReferenceBox(output) : wlr_box{};
    const bool fade = output && animate && fadesEnabled();
    const auto& timeline = config().animation.scratchpad;
    // visibleOn() is asked after the flag above has changed, so the backdrop heads for the new
    // state.
    retargetBackdrop(output, visibleOn(output), animate);

    for (const Entry& entry : entries_) {
        View* view = entry.view;
        if (entry.scratchpad != name || !view) continue;
        if (presents(*scratchpad, view)) {
            view->setOnActiveWorkspace(true);
            view->enterForeignOutput(output);
            dropFadingOut(view);
            view->cancelPositionAnimation();
            recentre(view, area);
            if (fade) {
                view->animateFadeTo(1.0, timeline.duration_ms, timeline.curve);
            } else {
                // The running fade is cancelled before the alpha is set, or its next step could
                // write over it.
                view->cancelFadeAnimation();
                view->setFadeAlpha(1.0f);
            }
            syncViewPresentation(view, true);
            continue;
        }
        view->setOnActiveWorkspace(false);
        view->enterForeignOutput(output);
        const bool fading = fadesOut(view);
        // A member that is already transparent and not fading out has nothing to fade and is
        // hidden at once below. One in the middle of its fade-out is only retargeted, so
        // beginFadingOut() is not called twice for the same fade.
        if (fade && !(view->effectiveOpacity() <= kGoneOpacity && !fading)) {
            // Still shown while it fades out.
            if (!fading) beginFadingOut(view);
            view->animateFadeTo(0.0, timeline.duration_ms, timeline.curve);
            continue;
        }
        hideMemberAtOnce(view);
    }
    updateDimAndBlur(output);
    host_.scheduleWindowsEvent();
}

void ScratchpadManager::hideAll() {
    // The names are collected first, so that setVisible() does not run while the map is being
    // walked.
    std::vector<std::string> shown;
    for (const auto& [name, scratchpad] : scratchpads_)
        if (scratchpad.visible) shown.push_back(name);
    for (const std::string& name : shown) setVisible(name, false, Fade::Instant);
}

// Brings the scratchpad up on the output, with `window` as the single member if one was being
// shown alone. A scratchpad that shows all its members keeps doing so. False without a scratchpad
// or output, or while the overview is open.
bool ScratchpadManager::summon(std::string_view name, Output* output, View* window) {
    Scratchpad* scratchpad = findScratchpad(name);
    if (!scratchpad || !output || host_.overviewActive()) return false;
    View* chosen = window ? memberFor(window, name) : nullptr;
    if (chosen && scratchpad->soloMember && scratchpad->soloMember != chosen) {
        scratchpad->soloMember = chosen;
        if (scratchpad->output == output) {
            setVisible(name, true, Fade::Animated);
            return true;
        }
    } else if (scratchpad->visible && scratchpad->output == output) {
        return true;
    }
    // Another scratchpad shown on this output makes way first. The loop ends after that one, and
    // its name is copied so that it does not refer into the map during the call.
    for (const auto& [other, record] : scratchpads_) {
        if (other == name || !record.visible || record.output != output) continue;
        const std::string hidden = other;
        setVisible(hidden, false, Fade::Animated);
        break;
    }
    if (scratchpad->output != output) {
        moveScratchpad(name, output, nullptr, true);
        // The record is looked up again after the move rather than trusting the old pointer.
        scratchpad = findScratchpad(name);
        if (!scratchpad) return false;
    }
    if (!scratchpad->visible) setVisible(name, true, Fade::Animated);
    return true;
}

bool ScratchpadManager::toggle(std::string_view name, Output* output) {
    Scratchpad* scratchpad = findScratchpad(name);
    if (!scratchpad || !output || host_.overviewActive()) return false;
    if (scratchpad->visible && scratchpad->output == output) {
        setVisible(name, false, Fade::Animated);
        host_.refocusOutput(output);
        return true;
    }
    if (!summon(name, output, nullptr)) return false;
    scratchpad = findScratchpad(name);
    scratchpad->active = true;
    refocusActive(output);
    if (hasEntries(name)) return true;

    const auto now = std::chrono::steady_clock::now();
    // The pause starts when a command is run. With one run at 0 s, a toggle at 4 s shows the empty
    // scratchpad without running it again, and one at 12 s runs it.
    if (scratchpad->spawnDeadline && *scratchpad->spawnDeadline > now) return true;
    const auto& configured = config().scratchpads;
    auto table = std::find_if(configured.begin(), configured.end(), [name](const auto& s) { return s.name == name; });
    if (table == configured.end() || table->spawnWhenEmpty.empty()) return true;
    scratchpad->spawnDeadline = now + kSpawnPause;
    host_.spawnCommand(table->spawnWhenEmpty.c_str(), "scratchpad.spawn_when_empty");
    return true;
}

// Steps to the previous (-1) or next (1) member and shows it alone. A scratchpad without entries
// is toggled instead; one whose entries offer no candidate returns false.
bool ScratchpadManager::showStep(std::string_view name, int step, Output* output) {
    Scratchpad* scratchpad = findScratchpad(name);
    if (!scratchpad || !output || (step != -1 && step != 1) || host_.overviewActive()) return false;
    if (!hasEntries(name)) return toggle(name, output);
    std::vector<View*> candidates;
    for (const Entry& entry : entries_)
        if (entry.scratchpad == name && entry.view && entry.view->mapped && !ridesWithParent(entry.view, name))
            candidates.push_back(entry.view);
    if (candidates.empty()) return false;

    if (scratchpad->visible && scratchpad->output == output) {
        View* current = memberFor(focused(name), name);
        auto it = std::find(candidates.begin(), candidates.end(), current);
        const int n = static_cast<int>(candidates.size());
        const int i = it == candidates.end() ? 0 : static_cast<int>(it - candidates.begin());
        // Adding n keeps the index from going negative, so the steps wrap: with three candidates,
        // -1 from index 0 gives 2 and 1 from index 2 gives 0. A current window that is no
        // candidate counts as index 0.
        View* chosen = candidates[static_cast<size_t>((i + step + n) % n)];
        scratchpad->soloMember = chosen;
        setVisible(name, true, Fade::Animated);
        host_.focusWindow(chosen, FocusReason::Startup);
        return true;
    }
    // Coming up from hidden, or from another output, takes no step: the last focused member
    // returns, or the first candidate if that one is gone.
    View* last = memberFor(scratchpad->lastFocused, name);
    View* chosen =
        std::find(candidates.begin(), candidates.end(), last) != candidates.end() ? last : candidates.front();
    // Set before summon(), so that the members are presented with the choice already made. A
    // failed summon takes it back.
    scratchpad->soloMember = chosen;
    if (!summon(name, output, chosen)) {
        if (Scratchpad* again = findScratchpad(name)) again->soloMember = nullptr;
        return false;
    }
    host_.focusWindow(chosen, FocusReason::Startup);
    return true;
}

} // namespace halvoren
