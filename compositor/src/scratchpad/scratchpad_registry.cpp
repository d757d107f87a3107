// The scratchpad records, their lookups, the focus bookkeeping and the
// placement of a shown member.

#include "scratchpad/scratchpad_manager.hpp"

#include "server/scene.hpp"

#include <algorithm>

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "config/config_store.hpp"
#include "layout/box_area.hpp"
#include "output/output.hpp"
#include "scratchpad/scratchpad_host.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

// How far the shell-parent chains are followed.
constexpr int kParentSteps = 8;

// This has to match the name reconcileConfig falls back to; otherwise a reload with no scratchpads
// configured would drop this record and empty it of its windows.
constexpr std::string_view kImplicitScratchpad = "default";

} // namespace

// A usable area smaller than one pixel either way gives way to the whole layout box. A null output
// gives an empty box, which callers have to test for.
wlr_box scratchpadReferenceBox(const Output* output) {
    if (!output) return {};
    const wlr_box usable = output->usableArea();
    return usable.width >= 1 && usable.height >= 1 ? usable : output->layoutBox();
}

ScratchpadManager::ScratchpadManager(ScratchpadHost& host, wlr_scene_tree* sceneTree)
    : host_(host), sceneTree_(sceneTree) {
    host_.registerAnimated(this);
    const auto& configured = config().scratchpads;
    if (configured.empty()) scratchpads_.try_emplace(std::string(kImplicitScratchpad));
    for (const auto& scratchpad : configured) scratchpads_.try_emplace(scratchpad.name);
}

ScratchpadManager::~ScratchpadManager() {
    // Pairs with the registration in the constructor and comes first, before the backdrop nodes
    // are torn down.
    host_.unregisterAnimated(this);
    for (auto& [output, backdrop] : backdrops_) {
        if (backdrop.dim) wlr_scene_node_destroy(&backdrop.dim->node);
        if (backdrop.blur) wlr_scene_node_destroy(&backdrop.blur->node);
    }
}

// Lookups ---------------------------------------------------------------------

ScratchpadManager::Scratchpad* ScratchpadManager::findScratchpad(std::string_view name) {
    auto it = scratchpads_.find(name);
    return it == scratchpads_.end() ? nullptr : &it->second;
}

const ScratchpadManager::Scratchpad* ScratchpadManager::findScratchpad(std::string_view name) const {
    auto it = scratchpads_.find(name);
    return it == scratchpads_.end() ? nullptr : &it->second;
}

// Matches the view exactly, without going to its placement root. The pointer leads into entries_,
// so it must not be used once that entry is erased.
ScratchpadManager::Entry* ScratchpadManager::findEntry(const View* view) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [view](const Entry& e) { return e.view == view; });
    return it == entries_.end() ? nullptr : &*it;
}

const ScratchpadManager::Entry* ScratchpadManager::findEntry(const View* view) const {
    return const_cast<ScratchpadManager*>(this)->findEntry(view);
}

bool ScratchpadManager::hasEntries(std::string_view name) const {
    return std::any_of(entries_.begin(), entries_.end(), [name](const Entry& e) { return e.scratchpad == name; });
}

// Goes through the placement root, so a view placed under a member counts as contained even though
// findEntry on the view itself finds nothing.
bool ScratchpadManager::contains(const View* view) const { return view && findEntry(view->placementRoot()); }

// The result points at the entry's own string; copy it before anything that may erase the entry.
// Empty means the view belongs to no scratchpad.
std::string_view ScratchpadManager::nameFor(const View* view) const {
    const Entry* entry = view ? findEntry(view->placementRoot()) : nullptr;
    return entry ? std::string_view(entry->scratchpad) : std::string_view();
}

Output* ScratchpadManager::outputFor(const View* view) const {
    const Entry* entry = view ? findEntry(view->placementRoot()) : nullptr;
    const Scratchpad* scratchpad = entry ? findScratchpad(entry->scratchpad) : nullptr;
    return scratchpad ? scratchpad->output : nullptr;
}

// Null also when the home output is recorded but not enabled now, so callers need a fallback.
Output* ScratchpadManager::restoreOutputFor(const View* view) const {
    const Entry* entry = view ? findEntry(view->placementRoot()) : nullptr;
    return entry ? host_.enabledOutputNamed(entry->homeOutput) : nullptr;
}

Output* ScratchpadManager::presentationOutput(std::string_view name, Output* fallback) const {
    const Scratchpad* scratchpad = findScratchpad(name);
    return scratchpad && scratchpad->visible && scratchpad->output ? scratchpad->output : fallback;
}

// Read from the configuration at each call rather than from the record, so a changed setting
// applies from the next use. A name that is not configured counts as not proportional.
bool ScratchpadManager::usesProportionalSize(std::string_view name) const {
    for (const auto& scratchpad : config().scratchpads)
        if (scratchpad.name == name) return scratchpad.proportionalSize;
    return false;
}

bool ScratchpadManager::visibleOn(const Output* output) const {
    return std::any_of(scratchpads_.begin(), scratchpads_.end(),
                       [output](const auto& item) { return item.second.visible && item.second.output == output; });
}

std::string_view ScratchpadManager::activeOn(const Output* output) const {
    if (!output) return {};
    for (const auto& [name, scratchpad] : scratchpads_)
        if (scratchpad.output == output && scratchpad.visible && scratchpad.active) return name;
    return {};
}

// Clears only the active flag: the scratchpads stay visible, but activeOn no longer reports them.
void ScratchpadManager::deactivateOn(const Output* output) {
    for (auto& [name, scratchpad] : scratchpads_)
        if (scratchpad.output == output) scratchpad.active = false;
}

bool ScratchpadManager::presents(const Scratchpad& scratchpad, const View* view) {
    if (!scratchpad.visible || !scratchpad.output) return false;
    if (!scratchpad.soloMember) return true;
    const View* current = view;
    // With `<=` the view itself and up to eight parents are tested, so a dialog of the solo member
    // is shown along with it. The limit also ends the walk if the parents form a loop.
    for (int step = 0; current && step <= kParentSteps; ++step, current = current->shellParent())
        if (current == scratchpad.soloMember) return true;
    return false;
}

bool ScratchpadManager::ridesWithParent(const View* view, std::string_view name) const {
    if (!view || view->attachParent) return false;
    const View* parent = view->shellParent();
    const Entry* entry = parent ? findEntry(parent) : nullptr;
    return entry && entry->scratchpad == name;
}

// Climbs to the topmost parent reachable within the same scratchpad: for a dialog B of window A,
// both members, the result is A. A view that rides with no parent is returned as it is.
View* ScratchpadManager::memberFor(View* view, std::string_view name) const {
    View* current = view;
    for (int step = 0; current && step < kParentSteps && ridesWithParent(current, name); ++step)
        current = current->shellParent();
    return current;
}

void ScratchpadManager::forgetLastFocused(Scratchpad& scratchpad, std::string_view name, const View* view) {
    if (!view || scratchpad.lastFocused != view) return;
    scratchpad.lastFocused = nullptr;
    View* current = view->shellParent();
    // The nearest parent in the same scratchpad takes over, and parents outside it are stepped
    // over. Meeting the view again ends the walk, so a parent loop cannot bring back the view
    // being forgotten.
    for (int step = 0; current && current != view && step < kParentSteps; ++step, current = current->shellParent()) {
        const Entry* entry = findEntry(current);
        if (entry && entry->scratchpad == name) {
            scratchpad.lastFocused = current;
            return;
        }
    }
}

// Focus -----------------------------------------------------------------------

View* ScratchpadManager::focused(std::string_view name) const {
    const Scratchpad* scratchpad = findScratchpad(name);
    if (!scratchpad || !scratchpad->visible || !scratchpad->output) return nullptr;
    // The last focused view counts only while it is still a mapped member that is presented. After
    // it come the solo member and then the first mapped entry, in entry order.
    if (View* last = scratchpad->lastFocused) {
        const Entry* entry = findEntry(last);
        if (entry && entry->scratchpad == name && last->mapped && presents(*scratchpad, last)) return last;
    }
    if (scratchpad->soloMember) return scratchpad->soloMember;
    for (const Entry& entry : entries_)
        if (entry.scratchpad == name && entry.view && entry.view->mapped) return entry.view;
    return nullptr;
}

bool ScratchpadManager::hasFocus(std::string_view name) const {
    // focused(name) serves here only to check that the scratchpad has something to focus; what
    // decides is the member that really holds focus, which may be in another scratchpad.
    if (!focusedMember_ || !focused(name)) return false;
    const Entry* entry = findEntry(focusedMember_);
    return entry && entry->scratchpad == name;
}

View* ScratchpadManager::focusedOn(const Output* output) const {
    View* view = focusedMember_;
    if (!output || !view || !view->mapped) return nullptr;
    if (!view->inputDelegate()->acceptsKeyboardFocus()) return nullptr;
    if (!view->placementRoot()->reachable()) return nullptr;
    return outputFor(view) == output ? view : nullptr;
}

void ScratchpadManager::noteFocus(View* view) {
    // Cleared first, so that focus going to anything without an entry leaves no stale member
    // behind.
    focusedMember_ = nullptr;
    if (const Entry* entry = findEntry(view)) {
        if (Scratchpad* scratchpad = findScratchpad(entry->scratchpad)) {
            focusedMember_ = view;
            scratchpad->active = true;
            scratchpad->lastFocused = view;
            return;
        }
    }
    // A child of a member has no entry of its own but is contained, so focusing it leaves the
    // scratchpad active. Only focus on a view outside the scratchpads deactivates those on its
    // output.
    if (view && !contains(view)) deactivateOn(view->currentOutput());
}

bool ScratchpadManager::refocusActive(Output* output) {
    const std::string_view name = activeOn(output);
    if (name.empty()) return false;
    // True means the caller need not look for another focus target. A locked session therefore
    // counts as handled although nothing is focused.
    if (host_.sessionLocked()) return true;
    if (View* view = focused(name)) {
        if (!view->inputDelegate()->acceptsKeyboardFocus()) return false;
        host_.focusWindow(view, FocusReason::Startup);
        return true;
    }
    // An active scratchpad with nothing to focus still keeps focus from passing to a window of the
    // workspace, except when a layer holds the keyboard exclusively and the host chooses.
    if (host_.exclusiveKeyboardLayer())
        host_.refocusAnywhere();
    else
        host_.clearKeyboardFocus();
    return true;
}

bool ScratchpadManager::focusNext(std::string_view name) {
    const Scratchpad* scratchpad = findScratchpad(name);
    if (!scratchpad || !scratchpad->visible || !scratchpad->output) return false;
    std::vector<View*> candidates;
    for (const Entry& entry : entries_) {
        View* view = entry.view;
        if (entry.scratchpad != name || !view || !view->mapped) continue;
        if (!view->inputDelegate()->acceptsKeyboardFocus() || !presents(*scratchpad, view)) continue;
        candidates.push_back(view);
    }
    if (candidates.empty()) return false;
    auto it = std::find(candidates.begin(), candidates.end(), focused(name));
    // Wraps around: with A, B and C, C is followed by A. When the focused view is not a candidate
    // the cycle starts at the front, and a lone candidate is focused again.
    View* next = (it == candidates.end() || it + 1 == candidates.end()) ? candidates.front() : *(it + 1);
    host_.focusWindow(next, FocusReason::Directional);
    return true;
}

// Presentation ----------------------------------------------------------------

void ScratchpadManager::syncViewPresentation(View* view, bool refit) {
    // The pointer places a window it carries; one it resizes is shown at
    // each size its client draws.
    if (!view || !findEntry(view) || !view->mapped || host_.carryingWindow(view)) return;
    // Fullscreen comes before the maximized case, so a view that is both gets the fullscreen
    // layout and is not fitted to the usable area.
    if (view->scheduledFullscreen()) {
        view->applyFullscreenLayout();
        return;
    }
    const Scratchpad* scratchpad = findScratchpad(findEntry(view)->scratchpad);
    // Only a refit computes the maximized box anew. With `refit` false a maximized view is shown
    // with the geometry it has.
    if (refit && scratchpad && scratchpad->output && (view->maximizedToEdges || view->floatingMaximized())) {
        const wlr_box area = scratchpadReferenceBox(scratchpad->output);
        const wlr_box box = view->floatingMaximizedBox(area);
        if (!hasArea(box)) return;
        view->cancelPositionAnimation();
        view->placeFloatingMaximized(box, false);
        view->presentFloatingHome();
        return;
    }
    const wlr_box geometry = view->geometryBox();
    if (!hasArea(geometry)) return;
    view->presentFloatingHome();
}

void ScratchpadManager::refitMaximized() {
    for (const Entry& entry : entries_) {
        const Scratchpad* scratchpad = findScratchpad(entry.scratchpad);
        // Hidden scratchpads are passed over.
        if (entry.view && scratchpad && scratchpad->visible && entry.view->floatingMaximized())
            syncViewPresentation(entry.view, true);
    }
}

void ScratchpadManager::restorePresentation(View* view) {
    const Entry* entry = findEntry(view);
    const Scratchpad* scratchpad = entry ? findScratchpad(entry->scratchpad) : nullptr;
    if (!scratchpad || !scratchpad->output) return;
    // The scene parent, workspace flag and output are set before the sync, which presents the view
    // at its home. Passing false keeps the size of a maximized member.
    view->setSceneParent(view->homeTree());
    const bool shown = presents(*scratchpad, view);
    view->setOnActiveWorkspace(shown);
    view->enterForeignOutput(scratchpad->output);
    syncViewPresentation(view, false);
}

void ScratchpadManager::beginFadingOut(View* view) {
    // Keeps a view from being listed twice. The list and the view's own flag change together here
    // and in dropFadingOut, which clears the flag only for a view it really removed.
    if (fadesOut(view)) return;
    fadingOut_.push_back(view);
    view->setFadingOutOfScratchpad(true);
}

void ScratchpadManager::dropFadingOut(View* view) {
    if (std::erase(fadingOut_, view) > 0) view->setFadingOutOfScratchpad(false);
}

bool ScratchpadManager::fadesOut(const View* view) const {
    return std::find(fadingOut_.begin(), fadingOut_.end(), view) != fadingOut_.end();
}

bool ScratchpadManager::fadesEnabled() const {
    const auto& animation = config().animation;
    return animation.enabled && animation.scratchpad.enabled;
}

} // namespace halvoren
