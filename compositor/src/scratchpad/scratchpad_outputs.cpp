// Scratchpads moving between outputs, following outputs that go away and
// come back, and members keeping their relative place when an output's
// usable area changes.

#include "scratchpad/scratchpad_manager.hpp"

#include "server/scene.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "layout/box_area.hpp"
#include "output/output.hpp"
#include "scratchpad/scratchpad_host.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

// Most geometry changes here end in remapViewGeometry, which carries a member and its restore
// boxes from an old reference box to a new one. refreshOutputGeometry calls it when an output's
// area changes, moveScratchpad when the scratchpad changes output; the other moving methods go
// through moveScratchpad and differ in what they remember or forget. The area stored in a
// scratchpad is the box its members were last fitted to, so it has to change together with them.
// displacedFrom and homePosition are taken at the first displacement and last until the return, or
// until a move that forgets them.
bool usable(const wlr_box& box) { return box.width >= 1 && box.height >= 1; }

// The maximum is applied after the minimum and so wins a conflict: with min 300 and max 200 the
// result is 200. A maximum of 0 or less sets no limit, and the result is at least 1.
int32_t clampSize(int64_t v, int32_t min, int32_t max) {
    v = std::clamp<int64_t>(v, 1, INT32_MAX);
    v = std::max<int64_t>(v, min);
    if (max > 0) v = std::min<int64_t>(v, max);
    return static_cast<int32_t>(v);
}

// The origin of a box of size (w, h) moved from area `from` to area `to`.
std::pair<int, int> remapOrigin(int x, int y, int w, int h, const wlr_box& from, const wlr_box& to) {
    // The offset is kept as a fraction of the old area: x 480 in an area 1920 wide at 0 becomes
    // 320 in one 1280 wide at 1920, so the origin is 2240. This divides by the old size, so
    // callers must rule out an empty `from`.
    const long rx = std::lround(static_cast<double>(x - from.x) / from.width * to.width);
    const long ry = std::lround(static_cast<double>(y - from.y) / from.height * to.height);
    // The upper limit is the last origin at which the box still fits: a box 1000 wide in an area
    // 1280 wide at 1920 stops at 2200. A box larger than the area is pinned to its left or top
    // edge.
    const long nx = std::min<long>(to.x + std::max(0, to.width - w), std::max<long>(to.x, to.x + rx));
    const long ny = std::min<long>(to.y + std::max(0, to.height - h), std::max<long>(to.y, to.y + ry));
    return {static_cast<int>(nx), static_cast<int>(ny)};
}

// Each axis scales on its own, so the aspect ratio may change: 800x600 going from 1920x1080 to
// 1280x1080 becomes 533x600 before the hints apply.
std::pair<int32_t, int32_t> scaledSize(int w, int h, const wlr_box& from, const wlr_box& to, const SizeHints& hints) {
    return {
        clampSize(std::llround(static_cast<double>(w) * to.width / from.width), hints.minWidth, hints.maxWidth),
        clampSize(std::llround(static_cast<double>(h) * to.height / from.height), hints.minHeight, hints.maxHeight)};
}

void remapRestoreBox(RestoreBox& restore, const wlr_box& from, const wlr_box& to, bool proportional,
                     const SizeHints& hints) {
    if (!restore.valid) return;
    // The size has to be scaled first, because the origin is then clamped against the new width
    // and height.
    if (proportional)
        std::tie(restore.width, restore.height) = scaledSize(restore.width, restore.height, from, to, hints);
    std::tie(restore.x, restore.y) = remapOrigin(restore.x, restore.y, restore.width, restore.height, from, to);
}

void placeAt(View* view, std::pair<int, int> origin) {
    view->cancelPositionAnimation();
    view->setPosition(origin.first, origin.second);
}

} // namespace

void ScratchpadManager::remapViewGeometry(View* view, const wlr_box& from, const wlr_box& to, Remap remap) {
    const auto [proportional, move] = remap;
    if (!view || !hasArea(from) || !hasArea(to)) return;
    const SizeHints hints = view->sizeHints();
    // Restore boxes are remapped even when the view itself does not move or is fullscreen or
    // maximized, so that leaving that state lands in the new area.
    view->remapRestoreBoxes([&](RestoreBox& restore) { remapRestoreBox(restore, from, to, proportional, hints); });
    const wlr_box geometry = view->geometryBox();
    const bool special = view->inFullscreen() || view->maximizedToEdges || view->floatingMaximized();
    // No size is requested on this path. For a fullscreen or maximized member of a proportional
    // scratchpad, the scaled size only serves to clamp the origin.
    if (special || !proportional) {
        if (!move) return;
        auto [w, h] = proportional ? scaledSize(geometry.width, geometry.height, from, to, hints)
                                   : std::pair<int32_t, int32_t>{geometry.width, geometry.height};
        placeAt(view, remapOrigin(view->layoutX(), view->layoutY(), w, h, from, to));
        return;
    }
    const auto floatingSize = view->floatingSize();
    const auto scaled = scaledSize(floatingSize.first, floatingSize.second, from, to, hints);
    if (move) placeAt(view, remapOrigin(view->layoutX(), view->layoutY(), scaled.first, scaled.second, from, to));
    if (scaled != floatingSize) {
        view->requestFloatingSize(scaled.first, scaled.second);
        view->beginResizeAnimation(scaled.first, scaled.second, false);
    }
}

void ScratchpadManager::refreshOutputGeometry(Output* output) {
    if (!output) return;
    const wlr_box now = scratchpadReferenceBox(output);
    // An unusable box leaves the stored area alone, so the next usable one is compared with the
    // last good one.
    if (!usable(now)) return;
    bool backdrop = false;
    bool moved = false;
    for (auto& [name, scratchpad] : scratchpads_) {
        if (scratchpad.output != output) continue;
        if (!scratchpad.area) {
            scratchpad.area = now;
            continue;
        }
        const wlr_box old = *scratchpad.area;
        // Stored before the checks that may skip the remap, so an unusable old area is replaced
        // rather than compared again next time.
        scratchpad.area = now;
        if (wlr_box_equal(&old, &now) || !usable(old)) continue;
        backdrop = true;
        for (const Entry& entry : entries_) {
            if (entry.scratchpad != name || !entry.view || host_.draggingWindow(entry.view)) continue;
            // Only positions follow an area change on the same output; sizes stay, even in a
            // proportional scratchpad.
            remapViewGeometry(entry.view, old, now, {.proportional = false, .move = true});
            syncViewPresentation(entry.view, true);
            moved = true;
        }
    }
    if (backdrop) updateDimAndBlur(output);
    if (moved) host_.scheduleWindowsEvent();
}

// A null `output` leaves the scratchpad without one. `exempt` keeps its position but can still be
// resized, and `forgetHome` drops the way back to an earlier output.
void ScratchpadManager::moveScratchpad(std::string_view name, Output* output, View* exempt, bool forgetHome) {
    Scratchpad* scratchpad = findScratchpad(name);
    if (!scratchpad) return;
    Output* old = scratchpad->output;
    if (output == old) {
        if (old) refreshOutputGeometry(old);
        if (forgetHome) {
            scratchpad->displacedFrom.clear();
            for (Entry& entry : entries_)
                if (entry.scratchpad == name) entry.homePosition.reset();
        }
        return;
    }
    if (scratchpad->visible && output) {
        for (const auto& [other, record] : scratchpads_) {
            if (other == name || !record.visible || record.output != output) continue;
            // The name is copied and the loop left straight after the call, so the iteration does
            // not depend on what setVisible does to the records.
            const std::string hidden = other;
            setVisible(hidden, false, Fade::Animated);
            break;
        }
    }
    wlr_box from = old ? scratchpadReferenceBox(old) : wlr_box{};
    // The stored area is preferred because members were placed by it. It also outlives a spell
    // without an output, when there is no old output to ask.
    if (scratchpad->area) from = *scratchpad->area;
    const bool proportional = usesProportionalSize(name);
    wlr_box to{};
    if (output) {
        to = scratchpadReferenceBox(output);
        if (hasArea(to)) scratchpad->area = to;
    }
    // Set before the loop, since presents and syncViewPresentation both read the scratchpad's
    // output.
    scratchpad->output = output;
    if (forgetHome) scratchpad->displacedFrom.clear();
    const bool remap = (old || proportional) && output;

    for (Entry& entry : entries_) {
        View* view = entry.view;
        if (entry.scratchpad != name || !view) continue;
        if (forgetHome) entry.homePosition.reset();
        if (remap && hasArea(from) && hasArea(to))
            remapViewGeometry(view, from, to, {.proportional = proportional, .move = view != exempt});
        if (presents(*scratchpad, view)) {
            view->setSceneParent(view->homeTree());
            view->setOnActiveWorkspace(true);
            dropFadingOut(view);
            view->cancelFadeAnimation();
            if (view != exempt) syncViewPresentation(view, true);
        } else if (scratchpad->visible) {
            // Without an output presents is false for every member, so they are hidden here while
            // the scratchpad's visible flag stays set for its next output.
            view->setOnActiveWorkspace(false);
            hideMemberAtOnce(view);
        }
        view->enterForeignOutput(output);
        if (view->mapped) view->notifyOutputScale();
    }
    for (Output* o : {old, output}) {
        if (!o) continue;
        retargetBackdrop(o, visibleOn(o), true);
        updateDimAndBlur(o);
    }
    for (Output* o : {old, output}) {
        if (!o) continue;
        o->updateVrr();
        o->updateHdr();
    }
    host_.scheduleWindowsEvent();
}

void ScratchpadManager::moveOutput(Output* from, Output* to) {
    if (from == to) return;
    std::vector<std::string> names;
    for (const auto& [name, scratchpad] : scratchpads_)
        if (scratchpad.output == from) names.push_back(name);
    for (const std::string& name : names) {
        Scratchpad* scratchpad = findScratchpad(name);
        // Only the first displacement is recorded: a scratchpad moved from A to B and then to C
        // still returns to A. Positions are saved as fractions of the layout box, before the move
        // changes them; x 480 on an output 1920 wide at 0 is saved as 0.25.
        if (scratchpad->displacedFrom.empty() && from && from->wlrOutput && from->wlrOutput->name) {
            scratchpad->displacedFrom = from->wlrOutput->name;
            const wlr_box box = from->layoutBox();
            for (Entry& entry : entries_) {
                if (entry.scratchpad != name || !entry.view || !hasArea(box)) continue;
                entry.homePosition = std::pair{static_cast<double>(entry.view->layoutX() - box.x) / box.width,
                                               static_cast<double>(entry.view->layoutY() - box.y) / box.height};
            }
        }
        moveScratchpad(name, to, nullptr, false);
    }
}

void ScratchpadManager::releaseOutput(Output* output) {
    std::vector<std::string> names;
    for (const auto& [name, scratchpad] : scratchpads_)
        if (scratchpad.output == output) names.push_back(name);
    // The scratchpads leave first, while the backdrop record for this output still exists; the
    // record, keyed by the output pointer, is erased last.
    for (const std::string& name : names) moveScratchpad(name, nullptr, nullptr, false);
    auto found = backdrops_.find(output);
    if (found == backdrops_.end()) return;
    if (found->second.dim) wlr_scene_node_destroy(&found->second.dim->node);
    if (found->second.blur) wlr_scene_node_destroy(&found->second.blur->node);
    backdrops_.erase(found);
}

// Returns the number of entries in scratchpads that changed output, not the number of scratchpads.
uint64_t ScratchpadManager::restoreDisplaced(Output* output) {
    if (!output) return 0;
    std::vector<std::string> names;
    for (const auto& [name, scratchpad] : scratchpads_)
        if (!scratchpad.displacedFrom.empty() || !scratchpad.output) names.push_back(name);
    uint64_t count = 0;
    for (const std::string& name : names) {
        Scratchpad* scratchpad = findScratchpad(name);
        if (!scratchpad) continue;
        Output* old = scratchpad->output;
        Output* home =
            scratchpad->displacedFrom.empty() ? nullptr : host_.enabledOutputNamed(scratchpad->displacedFrom);
        if (home) {
            // The home is not forgotten by this move, because the saved positions are read just
            // below and replace the remapped ones. A saved 0.25 on an output now 2560 wide puts
            // the view 640 from its left edge.
            if (home != old) moveScratchpad(name, home, nullptr, false);
            scratchpad = findScratchpad(name);
            const wlr_box box = home->layoutBox();
            for (Entry& entry : entries_) {
                View* view = entry.view;
                if (entry.scratchpad != name || !view) continue;
                const bool special = view->inFullscreen() || view->maximizedToEdges || view->floatingMaximized();
                if (!special && entry.homePosition && hasArea(box)) {
                    placeAt(view, {box.x + static_cast<int>(std::lround(box.width * entry.homePosition->first)),
                                   box.y + static_cast<int>(std::lround(box.height * entry.homePosition->second))});
                    if (scratchpad->visible) restorePresentation(view);
                }
                entry.homePosition.reset();
            }
            scratchpad->displacedFrom.clear();
        } else if (!scratchpad->output) {
            // Any displacedFrom survives this move, so a scratchpad given a substitute output can
            // still go home later.
            moveScratchpad(name, output, nullptr, false);
            scratchpad = findScratchpad(name);
        }
        if (scratchpad->output != old)
            count +=
                std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.scratchpad == name; });
    }
    return count;
}

void ScratchpadManager::finishMove(View* view, Output* output) {
    const Entry* entry = view ? findEntry(view) : nullptr;
    const Scratchpad* scratchpad = entry ? findScratchpad(entry->scratchpad) : nullptr;
    if (!scratchpad) return;
    // The moved view is exempt, so it stays where the move left it while the other members are
    // remapped. Moving to another output this way also makes the scratchpad forget its former
    // home.
    if (output && output != scratchpad->output) moveScratchpad(std::string(entry->scratchpad), output, view, true);
    restorePresentation(view);
}

} // namespace halvoren
