// Arranging a workspace: the layout computes one box per tiled window, the
// windows are asked for their sizes and presented at their places.

#include <algorithm>
#include <cmath>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "layout/layout_motion.hpp"
#include "layout/scrolling_layout.hpp"
#include "layout/view_constraints.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"
#include "ui/tab_presenter.hpp"
#include "view/border_ring.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"workspace"};

} // namespace

void Workspace::markArrange(bool animate) {
    if (!arrangePending)
        arrangeAnimate = animate;
    else
        arrangeAnimate = arrangeAnimate && animate;
    arrangePending = true;
    group->output.markDirty(ArrangeWorkspaces);
}

void Workspace::flushArrange() {
    if (arrangePending) arrange(arrangeAnimate);
}

wlr_box Workspace::tiledTargetBox(const View* view, const wlr_box& area, const Layout* from) const {
    const Layout& source = from ? *from : *layout;
    wlr_box box = source.targetBox(view);
    if (view && view->maximizedToEdges) {
        if (mode == LayoutMode::Scrolling) {
            const wlr_box inner = applyLayoutStruts(area, config.struts);
            if (config.scrollOrientation == kStripVertical) {
                box = {area.x, area.y + (box.y - inner.y), area.width, area.height};
            } else {
                box = {area.x + (box.x - inner.x), area.y, area.width, area.height};
            }
        } else {
            box = area;
        }
    }
    // The title bar takes the top of the tile.
    if (view && box.width > 0 && box.height > 0) box = contentBoxInTile(box, view->titleBarHeight());
    return box;
}

wlr_box Workspace::presentedTiledBox(const View* view, const Layout* from) const {
    return tiledTargetBox(view, usableArea(), from);
}

std::unique_ptr<Layout> Workspace::previewLayout() const {
    // The strip copies itself with its scroll position as it stands.
    if (const ScrollingLayout* scrolling = scrollingLayout()) return std::make_unique<ScrollingLayout>(*scrolling);
    const LayoutCapture capture = layout->captureState();
    std::unique_ptr<Layout> copy = createLayout(layout->mode());
    copy->config = &config;
    copy->constraints = viewLayoutConstraints;
    if (!capture.snapshot || !copy->restoreState(*capture.snapshot, capture.members)) {
        kLog.error("failed to restore layout preview");
        return nullptr;
    }
    return copy;
}

std::unique_ptr<Layout> Workspace::previewArrangedLayout() const {
    const wlr_box area = usableArea();
    if (area.width < 1 || area.height < 1) return nullptr;
    std::unique_ptr<Layout> copy = previewLayout();
    if (copy) copy->arrange(applyLayoutStruts(area, config.struts));
    return copy;
}

std::optional<Workspace::PreviewTile> Workspace::previewAttachedTile(View* view, const wlr_box& area,
                                                                     std::optional<std::string_view> name,
                                                                     std::optional<int32_t> order,
                                                                     bool maximized) const {
    // The capture keeps no places: arranged in the tiled area, the preview
    // has its tiles where the layout has them, which a split toward the
    // pointer asks.
    std::unique_ptr<Layout> preview = previewArrangedLayout();
    if (!preview) return std::nullopt;
    // Taken in where the mapping will put it, then maximized as the mapping
    // maximizes a tile: its column at the full width.
    const bool joined = insertAt(*preview, view, attachPlace(view, name, order));
    const int column = preview->columnOf(view);
    if (maximized && column >= 0 && !preview->isFullWidth(column)) preview->toggleFullWidth(column);
    preview->arrange(area);
    const wlr_box box = preview->targetBox(view);
    return PreviewTile{LayoutSize{box.width, box.height}, joined};
}

LayoutSize Workspace::initialMaximizedSize(View* view, const wlr_box& area) const {
    if (const auto tile = previewAttachedTile(view, area, std::nullopt, std::nullopt, true)) return tile->size;
    return layout->initialSize(area, true, std::nullopt, std::nullopt, focused);
}

void Workspace::refreshAloneRuleStates() {
    AloneState now;
    for (const Column& column : layout->columns())
        for (const View* row : column.rows)
            if (++now.tiledCount == 1) now.tiledView = row;
    if (now.tiledCount != 1) now.tiledView = nullptr;
    for (const View* view : views) {
        if (!view || !view->mapped || view->placementRoot()->pinned()) continue;
        if (++now.visibleCount == 1) now.visibleView = view;
    }
    if (now.visibleCount != 1) now.visibleView = nullptr;
    now.generation = configStore().generation;
    if (now == aloneState) return;
    aloneState = now;
    ::halvoren::refreshAloneRuleStates(group->server, this);
}

void Workspace::arrange(bool animate) {
    arrangePending = false;
    // Pinning, dragging or any change of the layout may have left a window
    // alone, or the only one, without telling it.
    refreshAloneRuleStates();
    const wlr_box area = usableArea();
    if (area.width < 1 || area.height < 1) return;
    layout->arrange(applyLayoutStruts(area, config.struts));
    group->server.scheduleIpcWindowsEvent();

    struct SizeRequest {
        View* view;
        int32_t width;
        int32_t height;
    };
    std::vector<SizeRequest> requests;
    for (View* view : views) {
        if (!view || !view->mapped) continue;
        if (view->scheduledFullscreen()) {
            // Fullscreen windows cover the output box, tiled or floating; a
            // tile grows to it over the resize timeline.
            view->resumeTiledOpening();
            if (animate && view->tiled && holds(view)) {
                const wlr_box output = group->output.layoutBox();
                view->beginResizeAnimation(output.width, output.height, true);
            }
            // Placed at once, a fullscreen tile glides no more; placed with
            // an animation, it glides with its column where that goes.
            if (!animate && view->fullscreenTile()) {
                const wlr_box target = fullscreenTargetBox(view);
                view->setPosition(target.x, target.y);
            }
            view->applyFullscreenLayout();
            continue;
        }
        if (!view->tiled) {
            view->refitFloatingMaximized();
            view->refitFloatingRegion();
            continue;
        }
        if (!holds(view)) continue;
        const wlr_box target = tiledTargetBox(view, area);
        int32_t width = target.width;
        int32_t height = target.height;
        if (!view->maximizedToEdges) {
            const SizeHints hints = view->sizeHints();
            width = std::max(width, hints.minWidth);
            if (hints.maxWidth > 0) width = std::min(width, hints.maxWidth);
            height = std::max(height, hints.minHeight);
            if (hints.maxHeight > 0) height = std::min(height, hints.maxHeight);
        }
        width = std::max(width, 1);
        height = std::max(height, 1);
        if (view->scheduledSize() != std::pair<int32_t, int32_t>{width, height})
            requests.push_back({view, width, height});
    }
    // A workspace sliding in, or shown in the overview, is placed as well.
    const bool overviewOpen = group->server.overview && group->server.overview->isOpen();
    if (active || switching || overviewOpen) {
        // Floating windows stay on an area that changed since the last time.
        const bool areaChanged = !wlr_box_equal(&area, &arrangedArea);
        arrangedArea = area;
        for (View* view : views) {
            if (!view || !view->mapped) continue;
            if (areaChanged && !holds(view) && !view->layoutFullscreen()) view->clampFloatingPosition();
            if (!holds(view) || view->layoutFullscreen()) syncViewPresentation(view);
        }
        std::vector<View*> sizeChanged;
        for (const SizeRequest& request : requests) sizeChanged.push_back(request.view);
        applyTiledMotion(area, animate, sizeChanged);
    }
    for (const SizeRequest& request : requests) request.view->requestTiledSize(request.width, request.height);
    tabPresenter->sync();
    if (group->server.overview) group->server.overview->onWorkspaceArranged(this);
}

void Workspace::applyTiledMotion(const wlr_box& area, bool animate, std::span<View* const> sizeChanged) {
    const Config::Animation& animation = ::halvoren::config().animation;
    const bool animated =
        animate && animation.enabled && animation.windows_move.enabled && animation.windows_move.duration_ms > 0;
    std::vector<MotionEntry> entries;
    for (View* view : views) {
        if (!view || !view->mapped || !view->tiled || !holds(view) || view->layoutFullscreen()) continue;
        const wlr_box target = tiledTargetBox(view, area);
        // A window without a place yet, or whose opening waits for one, is
        // put there at once.
        const bool immediate = !view->positioned() || view->presentedBox.width <= 0 || view->presentedBox.height <= 0 ||
                               view->openingWaitsForLayout();
        // An opening window moves from its box, not from its growing inset.
        wlr_box from = view->openingActive() ? view->tiledBox : view->presentedBox;
        wlr_box to = target;
        const auto running = std::ranges::find(motionEntries, view, &MotionEntry::view);
        if (!view->openingActive()) {
            if (!view->sizePresentationActive()) {
                // At rest it is shown at the size its client draws, which
                // may be smaller than its tile.
                const wlr_box content = view->committedContentBox();
                if (content.width > 0) from.width = std::min(from.width, content.width);
                if (content.height > 0) from.height = std::min(from.height, content.height);
            }
            if (running != motionEntries.end()) {
                // Moving already towards the same tile: it goes on as it goes.
                if (wlr_box_equal(&running->tile, &target)) to = running->to;
            } else if (std::ranges::find(sizeChanged, view) == sizeChanged.end()) {
                // Not asked for a new size: it moves at the size it is shown,
                // not stretched over a tile its client draws smaller.
                to.width = std::min(to.width, from.width);
                to.height = std::min(to.height, from.height);
            }
        }
        view->setLayoutTarget(target.x, target.y);
        if (target.width <= 0 || target.height <= 0) continue;
        if (!immediate && wlr_box_equal(&from, &to)) {
            // Already where it goes: its motion completes.
            std::erase_if(motionEntries, [view](const MotionEntry& entry) { return entry.view == view; });
            finishLayoutMotion({view, from, to, target});
            syncViewPresentation(view);
            continue;
        }
        if (immediate || !animated) {
            releaseLayoutMotion(view);
            view->endLayoutMotion();
            if (immediate) view->resumeTiledOpening();
            view->presentTiledBox(target);
            continue;
        }
        entries.push_back({view, from, to, target});
    }
    // The same targets as the running motion (its move or its resize, which
    // may run longer): it carries on.
    const bool same =
        (positionProgress.running || sizeProgress.running) && entries.size() == motionEntries.size() &&
        std::equal(entries.begin(), entries.end(), motionEntries.begin(),
                   [](const auto& a, const auto& b) { return a.view == b.view && wlr_box_equal(&a.to, &b.to); });
    if (same) return;
    // A window of the running motion that takes no part in the new one (a
    // tile made fullscreen on the way) is done moving: left marked, an X11
    // client would go on hearing the place the motion started from.
    for (const MotionEntry& running : motionEntries)
        if (std::none_of(entries.begin(), entries.end(),
                         [&running](const MotionEntry& entry) { return entry.view == running.view; }))
            running.view->endLayoutMotion();
    if (entries.empty()) {
        endLayoutMotion();
        return;
    }
    // A motion interrupted while it ran carries its speed into the new one.
    auto keyed = [](const std::vector<MotionEntry>& list) {
        std::vector<KeyedMotion> out;
        for (const MotionEntry& entry : list) out.push_back({entry.view, {entry.from, entry.to}});
        return out;
    };
    const std::vector<KeyedMotion> before = keyed(motionEntries), after = keyed(entries);
    auto carried = [&](const AnimatedValue& value, bool sizeAxis) {
        const double v = value.velocity;
        return value.running && std::isfinite(v) && v != 0.0 ? carriedProgressSpeed(before, after, v, sizeAxis) : 0.0;
    };
    const double positionSpeed = carried(positionProgress, false);
    const double sizeSpeed = carried(sizeProgress, true);
    for (MotionEntry& entry : entries) {
        const wlr_box& a = entry.from;
        const wlr_box& b = entry.to;
        entry.phase = b.x != a.x   ? (b.x < a.x ? -1.0f : 1.0f)
                      : b.y != a.y ? (b.y < a.y ? -1.0f : 1.0f)
                                   : (b.width < a.width ? -1.0f : 1.0f);
    }
    motionEntries = std::move(entries);
    auto start = [](AnimatedValue& value, bool& spring, MonotonicEasing& easing, const AnimationCurve& curve,
                    int durationMs, double speed) {
        value.snap(0.0);
        spring = curve.isSpring() && speed > 0.0;
        if (spring)
            value.settleSpring(1.0, curve.spring, speed);
        else
            value.retarget(1.0, durationMs, curve);
        easing.reset(curve);
    };
    start(positionProgress, positionSpring, positionEasing, animation.windows_move.curve,
          animation.windows_move.duration_ms, positionSpeed);
    // Sizes move with their own timeline, or jump when it is off.
    const auto& resize = animation.windows_resize;
    if (resize.enabled && resize.duration_ms > 0) {
        start(sizeProgress, sizeSpring, sizeEasing, resize.curve, resize.duration_ms, sizeSpeed);
    } else {
        sizeProgress.snap(1.0);
        sizeSpring = false;
    }
    // Of two windows whose paths cross, the focused one (else the one that
    // travels farther) passes above; the focused one is raised last.
    std::vector<MotionBox> paths;
    int focusedEntry = -1;
    for (const MotionEntry& entry : motionEntries) {
        if (entry.view == focused) focusedEntry = static_cast<int>(paths.size());
        paths.push_back({entry.from, entry.to});
    }
    const std::vector<bool> raise = crossingRaiseMarks(paths, focusedEntry);
    for (size_t i = 0; i < motionEntries.size(); ++i) {
        motionEntries[i].view->beginLayoutMotion(motionEntries[i].phase);
        motionEntries[i].view->presentTiledBox(motionEntries[i].from);
        if (raise[i] && static_cast<int>(i) != focusedEntry) motionEntries[i].view->raiseToTop();
    }
    if (focusedEntry >= 0 && raise[static_cast<size_t>(focusedEntry)]) focused->raiseToTop();
    if (group->output.wlrOutput) wlr_output_schedule_frame(group->output.wlrOutput);
}

bool Workspace::tickLayoutMotion(double nowMs) {
    // A motion whose last window left the layout (a tile floated while it
    // moved alone) ends at once: running on, it would ask its output for
    // frames that move nothing until its progress ran out.
    if (motionEntries.empty()) {
        if (positionProgress.running || sizeProgress.running) endLayoutMotion();
        return false;
    }
    positionProgress.tick(nowMs);
    sizeProgress.tick(nowMs);
    // A spring ends once what is left of it moves no window by a pixel.
    if (positionSpring || sizeSpring) {
        int along = 1, across = 1;
        for (const MotionEntry& entry : motionEntries) {
            along = std::max({along, std::abs(entry.to.x - entry.from.x), std::abs(entry.to.y - entry.from.y)});
            across = std::max(
                {across, std::abs(entry.to.width - entry.from.width), std::abs(entry.to.height - entry.from.height)});
        }
        if (positionSpring) positionProgress.finishSpringTail(along);
        if (sizeSpring) sizeProgress.finishSpringTail(across);
    }
    // A spring's value, kept between the two boxes; a timed curve by the
    // time it has run, through its monotonic form.
    auto progress = [](const AnimatedValue& value, bool spring, const MonotonicEasing& easing) {
        return spring ? std::clamp(value.current, 0.0, 1.0) : easing.value(value.linearProgress);
    };
    const double position = progress(positionProgress, positionSpring, positionEasing);
    const double size = sizeProgress.running ? progress(sizeProgress, sizeSpring, sizeEasing) : 1.0;
    for (const MotionEntry& entry : motionEntries) {
        if (!entry.view->mapped || !holds(entry.view)) continue;
        entry.view->presentTiledBox(interpolateBox(entry.from, entry.to, position, size));
    }
    if (positionProgress.running || sizeProgress.running) return true;
    // The tick that brought the windows to their places ends the motion:
    // nothing moves after it.
    std::vector<MotionEntry> finished = std::move(motionEntries);
    motionEntries.clear();
    for (const MotionEntry& entry : finished)
        if (entry.view->mapped && holds(entry.view)) finishLayoutMotion(entry);
    return false;
}

// A window that moved at the smaller size its client draws is not waiting
// for that client to draw its tile: it ends its motion shown at its own size
// in the tile. Any other completes its motion at its tile, stretched there
// while its client has not drawn the size it was asked.
void Workspace::finishLayoutMotion(const MotionEntry& entry) {
    if (wlr_box_equal(&entry.to, &entry.tile)) {
        entry.view->completeLayoutMotion(entry.to);
        return;
    }
    entry.view->endLayoutMotion();
    entry.view->presentTiledBox(entry.tile);
}

wlr_box Workspace::fullscreenTargetBox(const View* view) const {
    wlr_box box = group->output.layoutBox();
    const ScrollingLayout* scrolling = scrollingLayout();
    const int column = scrolling && view ? scrolling->columnOf(view) : -1;
    if (column < 0) return box;
    const int shift = scrolling->columnX(column, scrollViewportExtent()) + config.outerInset -
                      static_cast<int>(std::lround(scrolling->scroll()));
    if (config.scrollOrientation == kStripVertical)
        box.y += shift;
    else
        box.x += shift;
    return box;
}

void Workspace::endLayoutMotion() {
    positionProgress.snap(positionProgress.to);
    positionProgress.running = false;
    sizeProgress.snap(1.0);
    std::vector<MotionEntry> finished = std::move(motionEntries);
    motionEntries.clear();
    for (const MotionEntry& entry : finished) {
        if (!entry.view->mapped || !holds(entry.view)) continue;
        entry.view->endLayoutMotion();
        entry.view->presentTiledBox(entry.tile);
    }
}

void Workspace::releaseLayoutMotion(View* view) {
    const size_t before = motionEntries.size();
    std::erase_if(motionEntries, [view](const MotionEntry& entry) { return entry.view == view; });
    if (motionEntries.size() != before) view->endLayoutMotion();
}

void Workspace::applyVisibility() {
    // A workspace sliding in or out of a switch stays visible.
    const bool visible = active || switching;
    if (rootTree) wlr_scene_node_set_enabled(&rootTree->node, visible);
    if (fullscreenTree) wlr_scene_node_set_enabled(&fullscreenTree->node, visible);
    for (View* view : views) {
        view->setOnActiveWorkspace(active);
        view->setSlidingWithWorkspace(switching);
    }
    refreshPresentedWindows();
}

// Whether the windows are seen changes with the workspace's trees too:
// idle inhibition and suspension look again.
void Workspace::refreshPresentedWindows() {
    if (views.empty()) return;
    group->server.updateIdleInhibit();
    group->server.scheduleSuspensionSync();
}

void Workspace::syncViewPresentation(View* view) {
    if (!view || !view->mapped) return;
    const bool visible = view->placementRoot()->pinned() || active || switching;
    if (view->scheduledFullscreen()) {
        view->applyFullscreenLayout();
        return;
    }
    if (view->placementRoot()->pinned() || !view->tiled || !holds(view)) {
        // A floating window that is moving is placed by its animation.
        if (view->rootTree) view->presentFloatingHome();
        return;
    }
    if (!visible && !(group->server.overview && group->server.overview->isOpen())) return;
    // A window in the layout motion is presented by the motion.
    for (const MotionEntry& entry : motionEntries)
        if (entry.view == view) return;
    const wlr_box target = tiledTargetBox(view, usableArea());
    if (target.width > 0 && target.height > 0) view->presentTiledBox(target);
}

} // namespace halvoren
