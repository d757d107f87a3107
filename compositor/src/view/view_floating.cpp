// The box of a floating window: the area it may use, its maximized box,
// where it is placed, how the keyboard moves it, how its position is kept
// as a fraction of the area, and the sizes asked of its client.

#include <algorithm>
#include <cmath>
#include <vector>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_xdg_shell.h>
}

#include "config/config_store.hpp"
#include "config/workspace_resolution.hpp"
#include "layout/box_area.hpp"
#include "layout/layout.hpp"
#include "layout/layout_math.hpp"
#include "output/output.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "view/view_rules.hpp"
#include "workspace/workspace.hpp"
#include "xwayland/wlr_xwayland.hpp"

namespace halvoren {
namespace {

// The minimum is applied first and the maximum last, so a maximum below the minimum wins: 50 with
// limits 100 and 80 gives 80. A maximum of 0 or less means no upper limit, and the result is at
// least 1 even when the value and both hints are 0.
int32_t clampToHints(int32_t value, int32_t minimum, int32_t maximum) {
    value = std::max(value, minimum);
    if (maximum > 0) value = std::min(value, maximum);
    return std::max(value, 1);
}

} // namespace

// Areas ----------------------------------------------------------------------

wlr_box View::floatingUsableArea() const {
    // The order decides which output counts: the workspace first, then the output showing the
    // scratchpad, and only then the spot the window covers.
    if (workspace) return workspace->usableArea();
    // A scratchpad member uses the output its scratchpad shows it on.
    if (const Output* output = server.scratchpads ? server.scratchpads->outputFor(this) : nullptr)
        return output->usableArea();
    // The centre is taken from the layout target, not from where an animation has the window now,
    // so a window in flight already belongs to the area it is heading for.
    const wlr_box geometry = geometryBox();
    return server.usableAreaAt(layoutTargetX() + geometry.width / 2.0, layoutTargetY() + geometry.height / 2.0);
}

wlr_box View::floatingMarginArea(const wlr_box& area) const {
    // A window without a workspace has no resolved settings of its own, so the global layout is
    // resolved for it on each call.
    return floatingMarginArea(area, workspace ? workspace->config : resolveGlobalLayout(config()));
}

// Struts come off first, then the outer inset on each of the four sides: without struts, 1000x800
// and an inset of 10 leave 980x780 at an offset of 10,10. When nothing is left, as with an inset
// of 10 in an area 15 wide, the whole area is returned, struts included, so callers don't get a
// negative size.
wlr_box View::floatingMarginArea(const wlr_box& area, const ResolvedLayoutConfig& settings) {
    wlr_box inner = applyLayoutStruts(area, settings.struts);
    const int32_t margin = settings.outerInset;
    inner = {inner.x + margin, inner.y + margin, inner.width - 2 * margin, inner.height - 2 * margin};
    return hasArea(inner) ? inner : area;
}

// The result is the box of the content, with the title bar above it. With an area of 1000x800 at
// 0,0, maximized to the edges and a bar of 30, the content may use 1000x770 from y 30; a client
// whose maximum is 600x400 is centred in that at 200,215.
wlr_box View::floatingMaximizedBox(const wlr_box& area) const {
    if (!hasArea(area)) return area;
    const wlr_box base = maximizedToEdges ? area : floatingMarginArea(area);
    const int32_t bar = titleBarHeight();
    const wlr_box content{base.x, base.y + bar, base.width, std::max(0, base.height - bar)};
    const SizeHints hints = sizeHints();
    // The outer minimum makes the available space win over the client's minimum: a minimum width
    // of 1200 in 1000 pixels of content still yields 1000, which keeps the centring offsets below
    // from turning negative.
    const int32_t width = std::min(clampToHints(content.width, hints.minWidth, hints.maxWidth), content.width);
    const int32_t height = std::min(clampToHints(content.height, hints.minHeight, hints.maxHeight), content.height);
    return {content.x + (content.width - width) / 2, content.y + (content.height - height) / 2, width, height};
}

// Keeping the window on the area -----------------------------------------------

std::optional<wlr_box> View::floatingKeepingArea(int width, int height) const {
    // An attached window is placed by its parent.
    if (tiled || !mapped || attachParent || scheduledFullscreen() || inMaximize()) return std::nullopt;
    const wlr_box area = floatingUsableArea();
    if (!hasArea(area) || width <= 0 || height <= 0) return std::nullopt;
    return area;
}

// Returns a point only when the window has to move, so callers can act on any value they get. Pass
// forSize when the position is checked against a size just asked for; it adds the rule for windows
// that fill the area.
std::optional<FloatingPoint> View::floatingClampTarget(FloatingPoint p, int width, int height, bool forSize) const {
    // One the pointer moves or resizes stays where the pointer puts it until
    // it is let go.
    if (sizeGrabActive()) return std::nullopt;
    const std::optional<wlr_box> keeping = floatingKeepingArea(width, height);
    if (!keeping) return std::nullopt;
    const wlr_box& area = *keeping;
    FloatingPoint out = grabbableOrigin(p, width, height, area, titleBarHeight());
    if (forSize) {
        // A window that fills the area starts at its edge, below its title bar.
        const int32_t bar = titleBarHeight();
        // The title bar sits above the content, so it counts towards the height: in an area 800
        // high with a bar of 30, a height of 770 or more pins y to 30 below the top. Each axis is
        // tested on its own, and a pinned axis replaces what grabbableOrigin chose.
        if (height + bar >= area.height) out.y = area.y + bar;
        if (width >= area.width) out.x = area.x;
    }
    // An unchanged point is reported as no value, which spares callers an animation or a move to
    // the place the window already has.
    if (out == p) return std::nullopt;
    return out;
}

void View::clampFloatingPosition() {
    // floatingSize prefers a size already requested over the one drawn, so the clamp fits the
    // window as it is going to be.
    const auto [w, h] = floatingSize();
    // A window on its way somewhere is sent to the clamped end of its way.
    if (positionAnimating()) {
        if (auto target = floatingClampTarget({layoutTargetX(), layoutTargetY()}, w, h, false))
            animateTo(target->x, target->y);
        return;
    }
    // At rest there is no motion to redirect, so the window is put in place at once.
    if (auto target = floatingClampTarget({layoutTargetX(), layoutTargetY()}, w, h, false))
        setPosition(target->x, target->y);
}

// Sizes the client picks ------------------------------------------------------

void View::adoptFloatingClientSize() {
    if (!mapped || tiled || scheduledFullscreen() || inMaximize() || region_.regionActive()) return;
    // Until the client has answered, its geometry may still be the old size, and adopting that
    // would undo the size just requested.
    if (floating_.geometry().sizeRequestPending) return;
    const wlr_box geometry = geometryBox();
    if (geometry.width <= 0 || geometry.height <= 0) return;
    // The size the client settled on after it answered the last size asked
    // of it is the size to keep, larger than the usable area or not.
    if (scheduledSize() == std::pair<int32_t, int32_t>{geometry.width, geometry.height}) return;
    adoptScheduledSize(geometry.width, geometry.height);
    // This branch needs a stacking workspace, no remembered position and no parent. Other windows
    // keep their place and are only clamped.
    if (workspace && workspace->mode == LayoutMode::Stacking && !floating_.geometry().positionFraction.valid &&
        !transientParent()) {
        // Placed afresh once (asked to shrink when it does not fit); later
        // sizes of its own only keep it on the area.
        placeInUsableArea(std::nullopt, std::nullopt);
        // The remembered fraction is what sends later calls to the clamp below instead of placing
        // the window again.
        rememberFloatingPosition();
    } else {
        clampFloatingPosition();
    }
}

void View::setSurfaceTreeClip(const wlr_box* clip) {
    // A null clip lifts an earlier one. Without a surface node there is nothing to cut and the
    // call does nothing.
    if (wlr_scene_node* node = x11SurfaceNode()) wlr_scene_subsurface_tree_set_clip(node, clip);
}

// Cuts a client that draws larger than the size scheduled for it: with 800x600 scheduled and
// 820x600 drawn, the clip is 800x600 and the extra 20 columns stay hidden.
void View::syncFloatingSurfaceClip() {
    if (tiled || scheduledFullscreen()) return;
    const auto [scheduledWidth, scheduledHeight] = scheduledSize();
    const wlr_box geometry = geometryBox();
    // A scheduled side of 0 leaves that side to the client, so the bound becomes the drawn size
    // itself and that axis is not cut.
    const int32_t boundWidth = scheduledWidth > 0 ? scheduledWidth : geometry.width;
    const int32_t boundHeight = scheduledHeight > 0 ? scheduledHeight : geometry.height;
    if (boundWidth > 0 && boundHeight > 0 && (geometry.width > boundWidth || geometry.height > boundHeight)) {
        // The clip starts at the geometry's own offset, since the window's content need not begin
        // at 0,0 of its surface.
        const wlr_box clip{geometry.x, geometry.y, std::min(geometry.width, boundWidth),
                           std::min(geometry.height, boundHeight)};
        setSurfaceTreeClip(&clip);
    } else {
        // An old clip has to be lifted once the drawing fits, or it would go on cutting the window
        // at its former size.
        setSurfaceTreeClip(nullptr);
    }
    updateSurfaceEffects();
}

// Takes the size from the caller because the client has not drawn it yet and geometryBox would
// still give the old one. The move is animated, to go along with the resize.
void View::clampFloatingPositionForSize(int width, int height) {
    if (auto target = floatingClampTarget({layoutTargetX(), layoutTargetY()}, width, height, true))
        animateTo(target->x, target->y);
}

void View::rememberFloatingPosition() {
    if (tiled) return;
    // The layout target is stored, not the position on screen, so calling this in the middle of an
    // animation records where the window will end.
    floating_.rememberPositionFraction({layoutTargetX(), layoutTargetY()}, floatingUsableArea());
}

// With reRemember false the stored fraction stays as it was, so a window pushed aside by a small
// area can later return to its original place. With true, the place it gets now becomes the
// remembered one.
void View::restoreFloatingPosition(bool reRemember) {
    if (tiled) return;
    const wlr_box area = floatingUsableArea();
    if (auto origin = floating_.geometry().restoredOrigin(area)) {
        // The window travels to the same place in the new area, kept where
        // it can be grabbed.
        const wlr_box geometry = geometryBox();
        const FloatingPoint p = grabbableOrigin(*origin, geometry.width, geometry.height, area, titleBarHeight());
        animateTo(p.x, p.y);
    } else {
        // Without an origin to restore, the window stays where it is and is only brought back
        // within reach.
        clampFloatingPosition();
    }
    // This has to follow the move, because it reads the layout target that the move sets.
    if (reRemember) rememberFloatingPosition();
}

// Boxes kept for leaving another state were measured in the old area. Those of the floating state
// and the one of the region state go through the same mapping, so the window comes back to the
// matching place in the new area whichever state it leaves.
void View::carrySavedBoxes(const wlr_box& from, const wlr_box& to) {
    if (wlr_box_equal(&from, &to)) return;
    const int32_t bar = titleBarHeight();
    const auto carry = [&](RestoreBox& box) { box = carriedRestoreBox(box, from, to, bar); };
    floating_.remapRestoreBoxes(carry);
    region_.remapRestoreBox(carry);
}

// Keyboard moves -------------------------------------------------------------

bool View::centerFloating() {
    if (!mapped || tiled || scheduledFullscreen()) return false;
    const wlr_box area = floatingUsableArea();
    const wlr_box geometry = geometryBox();
    // The window needs a drawn size here; without one there is nothing to centre, and the region
    // state stays untouched.
    if (!hasArea(area) || !hasArea(geometry)) return false;
    clearRegionState();
    const int32_t bar = titleBarHeight();
    // Title bar and content are centred together, then the bar is added to reach the content's
    // origin. In 1000x800 at 0,0, a 400x300 window with a bar of 30 goes to 300,265: the bar
    // starts at 235, and 235 pixels remain below.
    animateTo(area.x + (area.width - geometry.width) / 2, area.y + (area.height - geometry.height - bar) / 2 + bar);
    rememberFloatingPosition();
    return true;
}

// Moves relative to the layout target, so quick repeated steps add up even while the window is
// still travelling. The result is true even when the clamp leaves no movement.
bool View::moveFloatingBy(int dx, int dy) {
    if (!mapped || tiled || scheduledFullscreen()) return false;
    const wlr_box area = floatingUsableArea();
    const wlr_box geometry = geometryBox();
    if (!hasArea(area) || !hasArea(geometry)) return false;
    clearRegionState();
    const int32_t w = geometry.width;
    const int32_t h = geometry.height;
    // Summed wide: a distance near the integer limits from a place off the
    // area's edge stays a distance, clamped like any other.
    const int64_t right = area.x + area.width - grabMargin(w);
    const int64_t bottom = area.y + area.height - grabMargin(h);
    // At least grabMargin pixels stay on the area at either side. With an area from 0 to 1000, a
    // 400 wide window and a margin of 50, x ranges from -350 to 950. The lower limit is applied
    // last and wins should the two cross.
    const int64_t x = std::max<int64_t>(std::min(int64_t{layoutTargetX()} + dx, right), area.x + grabMargin(w) - w);
    const int64_t y = std::max<int64_t>(std::min(int64_t{layoutTargetY()} + dy, bottom), area.y + grabMargin(h) - h);
    // Both values were clamped to limits near the area, so narrowing them back to 32 bits loses
    // nothing.
    animateTo(static_cast<int32_t>(x), static_cast<int32_t>(y));
    rememberFloatingPosition();
    return true;
}

// Changes one axis and keeps the other. The edges are those of the margin area, so struts and the
// outer inset stay free: with a margin area from 10 to 990, the right edge puts a 400 wide window
// at x 590.
bool View::moveFloatingToEdge(uint32_t edge) {
    if (!mapped || tiled || scheduledFullscreen()) return false;
    const wlr_box area = floatingUsableArea();
    const wlr_box geometry = geometryBox();
    if (!hasArea(area) || !hasArea(geometry)) return false;
    const wlr_box margin = floatingMarginArea(area);
    int32_t x = layoutTargetX();
    int32_t y = layoutTargetY();
    switch (edge) {
    case WLR_EDGE_TOP: y = margin.y; break;
    case WLR_EDGE_BOTTOM: y = margin.y + margin.height - geometry.height; break;
    case WLR_EDGE_LEFT: x = margin.x; break;
    case WLR_EDGE_RIGHT: x = margin.x + margin.width - geometry.width; break;
    // Takes exactly one edge; a corner such as top and left together ends here with nothing
    // changed.
    default: return false;
    }
    // Checked before the region state is cleared, so a window already at the edge loses nothing.
    if (x == layoutTargetX() && y == layoutTargetY()) return false;
    clearRegionState();
    animateTo(x, y);
    rememberFloatingPosition();
    return true;
}

bool View::moveFloatingTo(const FloatingAnchor& position) {
    if (!mapped || tiled || scheduledFullscreen()) return false;
    const wlr_box area = floatingUsableArea();
    if (!hasArea(area) || !hasArea(geometryBox())) return false;
    // Resolved before anything is changed: if the anchor yields no point, the window keeps its
    // region state and its place.
    const std::optional<FloatingPoint> p = getFloatingPosition(area, position, std::nullopt);
    if (!p) return false;
    clearRegionState();
    animateTo(p->x, p->y);
    rememberFloatingPosition();
    return true;
}

// Placement ------------------------------------------------------------------

bool View::openingRulesSizeFloating() const {
    const ResolvedWindowRule& opening = rules->openingRules;
    return opening.defaultFloatingWidthPx || opening.defaultFloatingWidth || opening.defaultFloatingHeightPx ||
           opening.defaultFloatingHeight;
}

// The size argument stands in for the geometry when a new size was requested but is not drawn yet;
// anchoring by the old size would put the window off its anchor.
std::optional<FloatingPoint> View::getFloatingPosition(const wlr_box& area,
                                                       const std::optional<FloatingAnchor>& position,
                                                       std::optional<std::array<int, 2>> size) const {
    const wlr_box geometry = geometryBox();
    const int32_t w = size ? (*size)[0] : geometry.width;
    const int32_t h = size ? (*size)[1] : geometry.height;
    return anchoredFloatingPosition(area, position, w, h, titleBarHeight());
}

// Fits the size first if need be, then picks the origin from the first that applies: the given
// position, the parent, or the cascade of a stacking workspace. Elsewhere the point from
// getFloatingPosition stands. The window is set there without animation.
void View::placeInUsableArea(const std::optional<FloatingAnchor>& position, std::optional<std::array<int, 2>> size) {
    const wlr_box area = floatingUsableArea();
    const bool stacking = workspace && workspace->mode == LayoutMode::Stacking;
    View* parent = transientParent();
    if (!size && !position && !parent && stacking && !scheduledFullscreen() && !scheduledMaximized()) {
        // A window larger than the margin area is shrunk to fit it, unless
        // its size is the one its opening rules give.
        const auto [w, h] = floatingSize();
        const wlr_box margin = floatingMarginArea(area);
        // The bar takes its height out of the margin area, and the floor of 1 keeps the scale
        // above zero when the bar fills it.
        const int32_t available = std::max(1, margin.height - titleBarHeight());
        if (!openingRulesSizeFloating() && w > 0 && h > 0 && (w > margin.width || h > available)) {
            // The smaller ratio serves both sides, which keeps the aspect: 2000x1000 in a margin
            // area of 1000x800 with a bar of 30 gives 0.5 for the width and 0.77 for the height,
            // so the request is 1000x500. Hints are applied afterwards and may push a side past
            // the margin area again.
            const double scale = std::min(static_cast<double>(available) / h, static_cast<double>(margin.width) / w);
            const SizeHints hints = sizeHints();
            const int32_t fitW = clampToHints(static_cast<int32_t>(w * scale), hints.minWidth, hints.maxWidth);
            const int32_t fitH = clampToHints(static_cast<int32_t>(h * scale), hints.minHeight, hints.maxHeight);
            requestFloatingSize(fitW, fitH);
            // The geometry still has the old size at this point, so the new one is handed on to
            // the placement below.
            size = std::array<int, 2>{fitW, fitH};
        }
    }
    std::optional<FloatingPoint> p = getFloatingPosition(area, position, size);
    if (!p) return;
    if (position) {
        floating_.rememberPositionFraction(*p, area);
    } else if (parent) {
        // Centred over the parent's box, on the area.
        wlr_box over = parent->targetBox();
        wlr_box bounds = area;
        if (parent->scheduledFullscreen()) {
            // A fullscreen parent covers the whole output, beyond the usable area, so its child is
            // centred on the output instead.
            if (Output* output = parent->currentOutput()) bounds = output->layoutBox();
            over = bounds;
        }
        wlr_box meet{};
        // Centring uses the part of the parent that lies within the bounds, so a parent hanging
        // half off the area doesn't drag its child along. With no overlap the bounds themselves
        // are used.
        if (!wlr_box_intersection(&meet, &over, &bounds)) meet = bounds;
        const wlr_box geometry = geometryBox();
        // A window that has not drawn yet counts as large as the bounds, which places it at their
        // origin.
        const int32_t w = size ? (*size)[0] : (geometry.width > 0 ? geometry.width : bounds.width);
        const int32_t h = size ? (*size)[1] : (geometry.height > 0 ? geometry.height : bounds.height);
        // Centres one axis and keeps it within the bounds: for a parent from 600 to 1000 in a span
        // of 1000, a side of 300 lands at 650, while a side of 600 would land at 500 and is held
        // at 400.
        auto centre = [](int32_t start, int32_t extent, int32_t side, int32_t lo, int32_t span) {
            // Needed before the clamp as well, since std::clamp is undefined when its upper limit
            // lies below the lower one.
            if (side >= span) return lo;
            return std::clamp(start + (extent - side) / 2, lo, lo + span - side);
        };
        p = FloatingPoint{centre(meet.x, meet.width, w, bounds.x, bounds.width),
                          centre(meet.y, meet.height, h, bounds.y, bounds.height)};
    } else if (stacking) {
        const int32_t b = borderInset();
        const int32_t t = titleBarHeight();
        // A step clears border and title bar so the bar of the window beneath stays visible: a
        // border of 2 and a bar of 30 give 37. It is at least 32.
        int32_t step = std::max(32, b + 5 + t);
        std::vector<wlr_box> occupied;
        for (auto it = workspace->views.rbegin(); it != workspace->views.rend(); ++it) {
            View* other = *it;
            if (other == this || !other->mapped || other->tiled || !other->positioned()) continue;
            // The placement root decides for the windows belonging to it, so a dialog of a pinned
            // or fullscreen window is skipped with it.
            const View* root = other->placementRoot();
            if (root->pinned() || root->scheduledFullscreen()) continue;
            const auto [ow, oh] = other->floatingSize();
            // The cascade compares outer boxes. A 400x300 window at 100,100 with a border of 2 and
            // a bar of 30 occupies 404x334 at 98,68.
            occupied.push_back({layout_math::saturate(int64_t{other->layoutTargetX()} - b),
                                layout_math::saturate(int64_t{other->layoutTargetY()} - t - b),
                                layout_math::saturate(int64_t{ow} + 2 * b),
                                layout_math::saturate(int64_t{oh} + t + 2 * b)});
            // One step serves the whole cascade, so it grows to the thickest frame among the
            // windows counted.
            step = std::max(step, other->borderInset() + 5 + other->titleBarHeight());
        }
        const auto [fw, fh] = floatingSize();
        const int32_t w = size ? (*size)[0] : fw;
        const int32_t h = size ? (*size)[1] : fh;
        // A client's size hints may ask for sizes at the limit of an int.
        CascadeInput input{area,
                           {layout_math::saturate(int64_t{p->x} - b), layout_math::saturate(int64_t{p->y} - t - b)},
                           layout_math::saturate(int64_t{w} + 2 * b),
                           layout_math::saturate(int64_t{h} + t + 2 * b),
                           step};
        const FloatingPoint c = cascadePosition(input, occupied);
        // The cascade answers with an outer corner; adding border and bar back gives the content
        // origin that setPosition takes.
        p = FloatingPoint{layout_math::saturate(int64_t{c.x} + b), layout_math::saturate(int64_t{c.y} + t + b)};
    }
    // Whichever way the point was chosen, the content starts at least one bar height below the
    // area's top, so the bar isn't cut off there.
    if (titleBarHeight() > 0) p->y = std::max(p->y, area.y + titleBarHeight());
    setPosition(p->x, p->y);
}

// Sizes ----------------------------------------------------------------------

uint32_t View::requestFloatingSize(int width, int height) {
    // An X11 client answers with a commit only; its size before tells whether it did.
    if (xwaylandSurface) x11SizeAtRequest = {geometryBox().width, geometryBox().height};
    const uint32_t serial = configureSize(width, height);
    // From here floatingSize can report the requested size, so further steps build on it before
    // the client has drawn.
    floating_.beginSizeRequest(serial, width, height);
    return serial;
}

std::pair<int32_t, int32_t> View::floatingSize() const {
    if (const RestoreBox& requested = floating_.geometry().requestedSize; requested.valid)
        return {requested.width, requested.height};
    const wlr_box geometry = geometryBox();
    return {geometry.width, geometry.height};
}

// Goes from the most deliberate size to the least: the stored restore size, what the client has
// drawn and confirmed, what is scheduled, and the window's box in the layout. A window that fits
// none of these gets its bare geometry, which may be 0x0.
std::pair<int32_t, int32_t> View::floatingRestoreSize() const {
    if (const RestoreBox& restore = floating_.geometry().restoreSize; restore.valid)
        return {restore.width, restore.height};
    const wlr_box geometry = geometryBox();
    if (geometry.width > 0 && geometry.height > 0 && toplevel && toplevel->current.width > 0 &&
        toplevel->current.height > 0)
        return {toplevel->current.width, toplevel->current.height};
    const auto [sw, sh] = scheduledSize();
    if (sw > 0 && sh > 0) return {sw, sh};
    if (workspace && workspace->holds(this)) {
        const wlr_box box = workspace->layout->targetBox(this);
        const SizeHints hints = sizeHints();
        // The layout box follows tiling, not the client, so it is brought within the size hints
        // before it serves as a floating size.
        if (box.width > 0 && box.height > 0)
            return {clampToHints(box.width, hints.minWidth, hints.maxWidth),
                    clampToHints(box.height, hints.minHeight, hints.maxHeight)};
    }
    return {geometry.width, geometry.height};
}

// Keyboard sizing ------------------------------------------------------------

namespace {

// Lower limit for resizing by an edge: shrinking stops at a tenth of the area, unless the client's
// hints say otherwise. Sizes set through resizeFloatingFractions are not held to it.
constexpr double kMinFloatingFraction = 0.1;
// Slightly above 1 so that a full size preset with a rounding error still counts, while one such
// as 1.5 is left out.
constexpr double kPresetCeiling = 1.0001;

// Rounds to the nearest pixel and stays between 1 and the area: a third of 1000 is 333, a fraction
// of 0 gives 1, and 1.5 gives 1000. The inner maximum keeps the limits in order for an empty area.
int32_t fractionOf(int32_t area, double fraction) {
    return std::clamp(static_cast<int32_t>(std::lround(area * fraction)), 1, std::max(area, 1));
}

} // namespace

// Gives the window's extent and the area's span on one axis, both above zero, so callers can
// divide by the second.
std::optional<std::pair<int32_t, int32_t>> View::floatingAxisBasis(bool horizontal) const {
    if (!mapped || tiled) return std::nullopt;
    const auto [width, height] = floatingSize();
    const wlr_box area = floatingUsableArea();
    const int32_t extent = horizontal ? width : height;
    const int32_t span = horizontal ? area.width : area.height;
    if (extent <= 0 || span <= 0) return std::nullopt;
    return std::pair{extent, span};
}

std::optional<double> View::floatingFraction(bool horizontal) const {
    const auto basis = floatingAxisBasis(horizontal);
    if (!basis) return std::nullopt;
    // May exceed 1 for a window larger than the area.
    return static_cast<double>(basis->first) / basis->second;
}

// An axis without a value keeps its current size in pixels, which is not passed through the hints
// again.
bool View::resizeFloatingFractions(const std::optional<double>& width, const std::optional<double>& height) {
    if (!mapped || tiled || scheduledFullscreen()) return false;
    const wlr_box area = floatingUsableArea();
    if (!hasArea(area)) return false;
    const SizeHints hints = sizeHints();
    auto [w, h] = floatingSize();
    if (width) w = clampToHints(fractionOf(area.width, *width), hints.minWidth, hints.maxWidth);
    if (height) h = clampToHints(fractionOf(area.height, *height), hints.minHeight, hints.maxHeight);
    // Only an axis left alone can fail here, when the window has no size yet; a clamped one is at
    // least 1.
    if (w <= 0 || h <= 0) return false;
    clearRegionState();
    // The maximized state goes before the clamp further down, because floatingKeepingArea refuses
    // a maximized window and the position would not be corrected.
    dropMaximizedForResize();
    requestFloatingSize(w, h);
    beginResizeAnimation(w, h, false);
    clampFloatingPositionForSize(w, h);
    // Stored as the size to return to; floatingRestoreSize looks at this before anything else.
    floating_.setRestoreSize({true, 0, 0, w, h});
    announce(StateChange::Listed);
    return true;
}

// Works on one axis per call. Given edges of both axes, the horizontal one wins and the height
// stays.
bool View::resizeFloatingEdge(uint32_t edges, double delta) {
    if (!mapped || tiled || scheduledFullscreen()) return false;
    const bool horizontal = edges & (WLR_EDGE_LEFT | WLR_EDGE_RIGHT);
    const auto fraction = floatingFraction(horizontal);
    if (!fraction) return false;
    const wlr_box area = floatingUsableArea();
    const SizeHints hints = sizeHints();
    // A step of 0.1 from 0.5 in a span of 1000 asks for 600 pixels. A window larger than the area
    // starts above 1 and comes down to 1 even when the step is positive.
    const double next = std::clamp(*fraction + delta, kMinFloatingFraction, 1.0);
    auto [w, h] = floatingSize();
    int32_t x = layoutTargetX(), y = layoutTargetY();
    // The edge that stays is held by a resize anchor until the client has
    // drawn its answer, whatever size it draws.
    floating_.beginResize(edges & (horizontal ? WLR_EDGE_LEFT | WLR_EDGE_RIGHT : WLR_EDGE_TOP | WLR_EDGE_BOTTOM),
                          {x, y, w, h});
    if (horizontal) {
        const int32_t width = clampToHints(fractionOf(area.width, next), hints.minWidth, hints.maxWidth);
        // Uses the width after the hints, so the right edge stays put: x 300 and width 500 growing
        // to 600 gives x 200, with the right edge still at 800.
        if (edges & WLR_EDGE_LEFT) x += w - width;
        w = width;
    } else {
        const int32_t height = clampToHints(fractionOf(area.height, next), hints.minHeight, hints.maxHeight);
        if (edges & WLR_EDGE_TOP) y += h - height;
        h = height;
    }
    clearRegionState();
    dropMaximizedForResize();
    requestFloatingSize(w, h);
    beginResizeAnimation(w, h, false);
    // The new origin is clamped here directly, because clampFloatingPositionForSize would start
    // from the old layout target and lose the shift of the left or top edge.
    const auto clamped = floatingClampTarget({x, y}, w, h, true);
    animateTo(clamped ? clamped->x : x, clamped ? clamped->y : y);
    floating_.endResize();
    // Follows animateTo so that the fraction is taken from the new origin.
    rememberFloatingPosition();
    floating_.setRestoreSize({true, 0, 0, w, h});
    announce(StateChange::Listed);
    return true;
}

bool View::cycleFloatingExtent(bool horizontal, const std::vector<double>& presets, int direction) {
    const auto basis = floatingAxisBasis(horizontal);
    if (!basis) return false;
    const auto [size, area] = *basis;
    std::vector<double> candidates;
    std::copy_if(presets.begin(), presets.end(), std::back_inserter(candidates),
                 [](double p) { return p <= kPresetCeiling; });
    // Compares in pixels because a fraction doesn't survive rounding: a third of 1000 is drawn as
    // 333, which reads back as 0.333, so a step up would find the same third again and the window
    // would not move.
    auto exact = std::find_if(candidates.begin(), candidates.end(),
                              [&, size = size, area = area](double p) { return fractionOf(area, p) == size; });
    // A size that matches no preset steps from its true fraction.
    const double current = exact != candidates.end() ? *exact : static_cast<double>(size) / area;
    const double target = steppedPreset(candidates, current, direction);
    return horizontal ? resizeFloatingFractions(target, std::nullopt) : resizeFloatingFractions(std::nullopt, target);
}

} // namespace halvoren
